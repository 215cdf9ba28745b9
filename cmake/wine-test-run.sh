#!/bin/sh
# The emulator of the Windows build's test program: wine-run.sh, and once
# more when wine ended without the program printing a byte. On a loaded
# machine wine now and then fails to start a program at all: a status that
# is not 0, no output, a hundredth of a second. The test program prints its
# first line before any test runs, so a test that ran and failed is never
# run again.
here=$(dirname "$0")
out=$(mktemp) && err=$(mktemp) || exit 1
trap 'rm -f "$out" "$err"' EXIT
"$here/wine-run.sh" "$@" >"$out" 2>"$err"
status=$?
if [ "$status" -ne 0 ] && [ ! -s "$out" ] && [ ! -s "$err" ]; then
  echo "wine-test-run.sh: wine ended with status $status before the program printed anything; starting it again" >&2
  "$here/wine-run.sh" "$@" >"$out" 2>"$err"
  status=$?
fi
cat "$out"
cat "$err" >&2
exit "$status"
