#!/bin/sh
# wine-run.sh for a program whose output goes to files, not a terminal (the
# Windows build's test program, the tools the Windows tests compare): run
# once more when wine ended without the program printing a byte. On a
# loaded machine wine now and then fails to start a program at all: a
# status that is not 0, no output, a hundredth of a second. The programs
# run this way print before they can fail (the test program its first line
# before any test), so a program that ran is never run again.
here=$(dirname "$0")
out=$(mktemp) && err=$(mktemp) || exit 1
trap 'rm -f "$out" "$err"' EXIT
"$here/wine-run.sh" "$@" >"$out" 2>"$err"
status=$?
if [ "$status" -ne 0 ] && [ ! -s "$out" ] && [ ! -s "$err" ]; then
  note="wine-batch-run.sh: wine ended with status $status before $* printed anything; starting it again"
  echo "$note" >&2
  # ctest keeps a passing test's output to itself: the run's own list.
  [ -z "${PLAXEL_RESTARTS:-}" ] || echo "$note" >>"$PLAXEL_RESTARTS"
  "$here/wine-run.sh" "$@" >"$out" 2>"$err"
  status=$?
fi
cat "$out"
cat "$err" >&2
exit "$status"
