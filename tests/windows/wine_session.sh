#!/usr/bin/env bash
# Runs a command in a wine session of its own, as the Windows tests need it:
#   bash tests/windows/wine_session.sh COMMAND [ARGUMENTS...]
# wine gets a prefix of its own in a temporary folder, made before the
# command starts (so that nothing of its making lands on a test's pane), and
# one wine server that stays up for the whole run (so that each program
# starts in a fraction of a second). The server is ended by its process id,
# and the prefix removed, however the run ends. The command's status is the
# session's.
set -euo pipefail

if [[ $# -lt 1 ]]; then
  echo "usage: bash $(basename "$0") COMMAND [ARGUMENTS...]" >&2
  exit 2
fi

WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/plaxel-wine.XXXXXX")
# wine's messages would land on the panes; the console speaks UTF-8.
export WINEPREFIX WINEDEBUG=-all LANG=C.UTF-8
server_pid=
end_session() {
  if [[ -n $server_pid ]]; then
    # The server ends the prefix's processes (its services) and itself.
    wineserver -k 2>/dev/null || kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$WINEPREFIX"
}
trap end_session EXIT

# The prefix, made by a server of its own that ends by itself once done.
if ! wineboot -u >"$WINEPREFIX.log" 2>&1; then
  cat "$WINEPREFIX.log" >&2
  rm -f "$WINEPREFIX.log"
  exit 1
fi
rm -f "$WINEPREFIX.log"
wineserver -w
# In the foreground of a background job, so that its process id is known.
wineserver -f -p &
server_pid=$!
# wine's services start with the first program and live as long as the
# server; started here, they hold no test's output open.
wineboot </dev/null >/dev/null 2>&1
# Temporary folders as short as /tmp on Linux: some tests show a folder's
# path on one screen row, which C:\users\NAME\Temp would overflow.
mkdir -p "$WINEPREFIX/drive_c/TEMP"
for variable in TEMP TMP; do
  wine reg add 'HKCU\Environment' /v "$variable" /d 'C:\TEMP' /f >/dev/null
done

"$@"
