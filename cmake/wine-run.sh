#!/bin/sh
# The Windows build's emulator: wine, inside the session that
# tests/windows/wine_session.sh sets up (make test-windows, the release's
# test) and nowhere else, so that no test run makes or changes the user's
# own wine prefix.
if [ -z "${WINEPREFIX:-}" ]; then
  echo "wine-run.sh: WINEPREFIX is not set; run the Windows tests with make test-windows" >&2
  exit 1
fi
exec wine "$@"
