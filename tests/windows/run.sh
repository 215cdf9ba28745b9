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
exec bash "$(dirname "$0")/wine_session.sh" ctest --test-dir "$build" --output-on-failure "$@"
