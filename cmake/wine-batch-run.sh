#!/bin/sh
# wine-run.sh for a program whose output goes to files, not a terminal (the
# Windows build's test program, the tools the Windows tests compare):
#   wine-batch-run.sh [--rerun-safe] PROGRAM [ARGUMENTS...]
# On a loaded machine wine now and then fails a program that is not at
# fault, in one of two ways:
# - it does not start it at all: a status that is not 0, no output, a
#   hundredth of a second. The programs run this way print before they can
#   fail (the test program its first line before any test), so such a run
#   is run again, and a program that ran never is;
# - the host's loader fails as wine itself ends, after the program did
#   ("Inconsistency detected by ld.so"), and the program's status is lost.
#   With --rerun-safe (the test program, whose runs change nothing that a
#   second run depends on) such a run is run again too; a tool's run, which
#   may have repaired a database, is not.
rerun_safe=0
if [ "${1:-}" = --rerun-safe ]; then
  rerun_safe=1
  shift
fi
here=$(dirname "$0")
out=$(mktemp) && err=$(mktemp) || exit 1
trap 'rm -f "$out" "$err"' EXIT
"$here/wine-run.sh" "$@" >"$out" 2>"$err"
status=$?
why=
if [ "$status" -ne 0 ]; then
  if [ ! -s "$out" ] && [ ! -s "$err" ]; then
    why="before $* printed anything"
  elif [ "$rerun_safe" = 1 ] && grep -q '^Inconsistency detected by ld.so' "$err"; then
    why="in the host's loader after $* ran"
  fi
fi
if [ -n "$why" ]; then
  note="wine-batch-run.sh: wine ended with status $status $why; starting it again"
  echo "$note" >&2
  # ctest keeps a passing test's output to itself: the run's own list.
  [ -z "${PLAXEL_RESTARTS:-}" ] || echo "$note" >>"$PLAXEL_RESTARTS"
  "$here/wine-run.sh" "$@" >"$out" 2>"$err"
  status=$?
fi
cat "$out"
cat "$err" >&2
exit "$status"
