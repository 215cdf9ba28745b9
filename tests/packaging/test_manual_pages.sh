# The manual pages: each is lint-clean for mandoc and for groff (as man -l
# renders it), and each names every command and option that its program's
# --help names, so that a page left behind by a new command fails here.
source "$(dirname "$0")/lib.sh" "$@"
need mandoc groff

pages=("$SOURCE_DIR"/man/*.1)
[[ ${#pages[@]} == 3 ]] || fail "expected three manual pages, found: ${pages[*]}"

for page in "${pages[@]}"; do
  name=$(basename "$page")
  # Warnings and worse; style hints such as a page not yet installed for an
  # .Xr are not faults of the page.
  lint=$(mandoc -T lint -W warning "$page" 2>&1) || true
  [[ -z $lint ]] || fail "mandoc -T lint -W warning $name:"$'\n'"$lint"
  # What man -l runs, with every groff warning on, at the width of a terminal.
  rendered=$(groff -mandoc -ww -z -Tutf8 -rLL=80n "$page" 2>&1) || true
  [[ -z $rendered ]] || fail "groff -ww $name:"$'\n'"$rendered"
  echo "lint-clean: $name"
done

# Every "usage:" line of a program's --help names a command (plaxel-db) or
# options (all three); each must stand in the page as .Cm or .Fl.
for program in plaxel plaxel-db plaxel-sample; do
  page="$SOURCE_DIR/man/$program.1"
  help=$("$BUILD_DIR/$program" --help </dev/null)
  usage=$(sed -n '/^usage:/,/^$/p' <<<"$help")
  [[ -n $usage ]] || fail "$program --help has no usage lines"
  if [[ $program == plaxel-db ]]; then
    for command in $(sed -E 's/^(usage:)? +//' <<<"$usage" | awk '$1 == "plaxel-db" && $2 !~ /^-/ {print $2}'); do
      grep -qx "\.Cm $command" "$page" || fail "$program.1 does not document the command $command"
    done
  fi
  for option in $(grep -oE -- '--[a-z][a-z-]*' <<<"$usage" | sort -u); do
    # A hyphen inside an option's name stands escaped in the page too.
    escaped=${option#--}
    escaped=${escaped//-/\\\\-}
    grep -qE "^\\..*Fl .*\\\\-${escaped}( |\$)" "$page" ||
      fail "$program.1 does not document $option"
  done
  echo "documents its usage: $program"
done
echo "PASS"
