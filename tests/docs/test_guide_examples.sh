# Every example of docs/guide.md runs on a fresh sample database as the guide
# shows it. The guide marks its examples so:
#   ```console          a session: each line that starts with "$ " is a
#   $ command           command, run with bash in the session's folder; the
#   what it prints      lines below it, up to the next command or the end of
#   ```                 the block, are what it prints (standard output and
#                       error as a terminal shows them);
#   ```text file=NAME   the lines of the block are written into NAME there;
#   <!-- guide test:    the commands of such a comment stand in for a
#   $ command           dialogue session that the guide shows as screens
#   -->                 (run, their output not compared: the dialogue and
#                       plaxel-db leave the same files, as other tests show).
# Other blocks (screens, Windows commands) are not run. Times (YYYY-MM-DD
# hh:mm) are compared as times, not as the guide's. The first difference
# fails the test, with the guide's line.
source "$(dirname "$0")/../packaging/lib.sh" "$@"

guide="$SOURCE_DIR/docs/guide.md"
[[ -f $guide ]] || fail "no $guide"
for program in plaxel plaxel-db plaxel-sample; do
  [[ -x $BUILD_DIR/$program ]] || fail "needs $BUILD_DIR/$program"
done
# The guide's survey shows Debian's reference data being read.
if [[ ! -f /usr/share/iso-codes/json/iso_3166-2.json ]]; then
  [[ ${CI:-} == true ]] && fail "iso-codes is not installed"
  echo "SKIP: iso-codes is not installed" >&2
  exit 77
fi
session="$WORK_DIR/session"
mkdir -p "$session" "$WORK_DIR/home"
# The programs as the guide names them, and the undo logs kept in the test's
# own home folder, as the guide finds them there, never in the state folder
# of whoever runs it.
export PATH="$BUILD_DIR:$PATH" HOME="$WORK_DIR/home"
export LC_ALL=C.UTF-8
unset XDG_STATE_HOME PLAXEL_STATE_DIR PLAXEL_ISO_CODES

stable_times() { sed -E 's/[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}/YYYY-MM-DD hh:mm/g'; }

commands=0
command=
command_line=0
expected=()

# Runs the pending command of a session and compares what it prints.
finish_command() {
  [[ -n $command ]] || return 0
  local actual
  actual=$(cd "$session" && bash -c "$command" </dev/null 2>&1) || true
  # Both as $(...) leaves them: without the line ends at the end.
  want=$(printf '%s\n' "${expected[@]}")
  if [[ $(stable_times <<<"$actual") != "$(stable_times <<<"$want")" ]]; then
    fail "docs/guide.md line $command_line: \$ $command"$'\n'"$(diff <(echo "$want") <(echo "$actual"))"
  fi
  commands=$((commands + 1))
  command=
}

# Runs a command that stands in for a dialogue session.
stand_in() {
  local output
  output=$(cd "$session" && bash -c "$1" </dev/null 2>&1) ||
    fail "docs/guide.md line $2: \$ $1 failed:"$'\n'"$output"
  commands=$((commands + 1))
}

mode=prose
number=0
while IFS= read -r line; do
  number=$((number + 1))
  case $mode in
    prose)
      if [[ $line == '```console' ]]; then
        mode=console
      elif [[ $line =~ ^'```text file='([A-Za-z0-9._-]+)$ ]]; then
        mode=file
        file="$session/${BASH_REMATCH[1]}"
        : >"$file"
      elif [[ $line == '```'* ]]; then
        mode=other
      elif [[ $line == '<!-- guide test:'* ]]; then
        [[ $line != *'-->'* ]] || fail "docs/guide.md line $number: a stand-in's commands go on lines of their own"
        mode=stand-in
      fi
      ;;
    console)
      if [[ $line == '```' ]]; then
        finish_command
        mode=prose
      elif [[ $line == '$ '* ]]; then
        finish_command
        command=${line#'$ '}
        command_line=$number
        expected=()
      elif [[ -z $command ]]; then
        fail "docs/guide.md line $number: output before any command"
      else
        expected+=("$line")
      fi
      ;;
    file)
      if [[ $line == '```' ]]; then mode=prose; else printf '%s\n' "$line" >>"$file"; fi
      ;;
    other)
      [[ $line != '```'* ]] || mode=prose
      ;;
    stand-in)
      if [[ $line == '-->' ]]; then
        mode=prose
      elif [[ $line == '$ '* ]]; then
        stand_in "${line#'$ '}" "$number"
      fi
      ;;
  esac
done <"$guide"
[[ $mode == prose ]] || fail "docs/guide.md ends inside a $mode block"
# A guide whose examples are no longer marked as this test reads them would
# pass with nothing run.
((commands >= 20)) || fail "only $commands examples found in docs/guide.md"
echo "ran $commands examples of docs/guide.md as shown"
echo "PASS"
