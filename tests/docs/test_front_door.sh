# What the README and the documents under docs/ promise about themselves:
# the README's prerequisites are the packages that CI installs (so that
# "make test" passes on a fresh Debian machine that has them), and every
# relative link of the README and of docs/*.md leads to a file of the tree,
# and to a heading of it where the link names one.
source "$(dirname "$0")/../packaging/lib.sh" "$@"
need perl
cd "$SOURCE_DIR"

# The packages of .ci/run: the words of its packages=( ... ) list.
ci_packages=$(sed -n '/^packages=(/,/)/p' .ci/run | sed -e 's/^packages=(//' -e 's/)$//' | tr -s ' \n' '\n' |
  sed '/^$/d')
[[ $(wc -l <<<"$ci_packages") -ge 10 ]] || fail "no package list found in .ci/run: $ci_packages"
# The README's install command: the lines of "## Prerequisites" up to the
# first line that does not end in a backslash.
prerequisites=$(awk '/^## /{in_section = ($0 == "## Prerequisites")} in_section' README.md |
  sed -n '/sudo apt-get install/,/[^\\]$/p')
[[ -n $prerequisites ]] || fail "README.md has no apt-get install line under Prerequisites"
readme_packages=$(sed -e 's/.*apt-get install//' -e 's/\\//g' <<<"$prerequisites" | tr -s ' \n' '\n' | sed '/^$/d')
# Whole words each way: g++ is not found inside g++-mingw-w64-x86-64-posix.
missing=$(comm -23 <(sort -u <<<"$ci_packages") <(sort -u <<<"$readme_packages"))
extra=$(comm -13 <(sort -u <<<"$ci_packages") <(sort -u <<<"$readme_packages"))
[[ -z $missing ]] || fail "README.md's prerequisites do not name what .ci/run installs: $missing"
[[ -z $extra ]] || fail "README.md's prerequisites name what .ci/run does not install: $extra"
echo "the README's prerequisites are the $(wc -l <<<"$ci_packages") packages of .ci/run"

# A heading's anchor, as GitHub makes it: lower case, punctuation dropped,
# blanks turned into hyphens.
anchors() {
  awk '/^```/ { fenced = !fenced; next } !fenced && sub(/^#+ /, "")' "$1" | perl -CS -ne 'chomp; $_ = lc; s/[^\w\- ]//g; s/ /-/g; print "$_\n"'
}

links=0
for document in README.md docs/*.md; do
  folder=$(dirname "$document")
  # Inline links outside code spans: [text](target).
  while IFS= read -r target; do
    [[ $target == *://* || $target == mailto:* ]] && continue
    path=${target%%#*}
    anchor=
    [[ $target == *#* ]] && anchor=${target#*#}
    file=$document
    if [[ -n $path ]]; then
      file=$folder/$path
      [[ -e $file ]] || fail "$document links to $target: no $file"
    fi
    if [[ -n $anchor ]]; then
      anchors "$file" | grep -qxF -- "$anchor" || fail "$document links to $target: no such heading in $file"
    fi
    links=$((links + 1))
  done < <(sed 's/`[^`]*`//g' "$document" | grep -oE '\]\([^) ]+\)' | sed -E 's/^\]\((.*)\)$/\1/')
done
((links >= 5)) || fail "only $links links found"
echo "$links relative links lead to their files and headings"
echo "PASS"
