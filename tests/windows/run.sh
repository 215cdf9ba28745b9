#!/usr/bin/env bash
# Runs the tests of a Windows build under wine, in a wine session of their
# own (wine_session.sh):
#   bash tests/windows/run.sh BUILD_DIR [CTEST_ARGUMENTS...]
set -euo pipefail

if [[ $# -lt 1 || ! -f $1/CTestTestfile.cmake ]]; then
  echo "usage: bash $(basename "$0") BUILD_DIR [CTEST_ARGUMENTS...]" >&2
  exit 2
fi
build=$1
shift
# Every program that wine failed and that was started again is
# listed at the end, passing tests' too.
PLAXEL_RESTARTS=$(mktemp "${TMPDIR:-/tmp}/plaxel-restarts.XXXXXX")
export PLAXEL_RESTARTS
trap 'rm -f "$PLAXEL_RESTARTS"' EXIT
status=0
bash "$(dirname "$0")/wine_session.sh" ctest --test-dir "$build" --output-on-failure "$@" || status=$?
if [[ -s $PLAXEL_RESTARTS ]]; then
  echo "Programs that wine failed, started again: $(wc -l <"$PLAXEL_RESTARTS")"
  cat "$PLAXEL_RESTARTS"
else
  echo "Programs that wine failed: none"
fi
exit "$status"
