# A database one of whose files cannot be written is refused when it is
# opened, with the missing-files recovery, before the menu and before any
# byte is written: a read-only MARR2.DAT (copied from a CD), a directory or
# a dangling link in its place, a read-only NAME2.DAT, a read-only folder
# without MARR2.DAT.
source "$(dirname "$0")/lib.sh" "$@"

[[ -x $PLAXEL_SAMPLE_BIN ]] || e2e_fail "needs PLAXEL_SAMPLE_BIN"
# The files must be refused to the user the program runs as: as root, that
# is nobody, whom the mode bits bind.
run_as=()
if [[ $(id -u) == 0 ]]; then
  command -v setpriv >/dev/null || e2e_fail "needs setpriv to run as an unprivileged user"
  run_as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
chmod 755 "$E2E_DIR"

# Each case: a name and the shell commands that spoil a fresh copy in ./paf.
cases=(
  "MARR2.DAT read-only|chmod 444 paf/MARR2.DAT"
  "NAME2.DAT read-only|chmod 444 paf/NAME2.DAT"
  "a directory named MARR2.DAT|rm paf/MARR2.DAT && mkdir paf/MARR2.DAT"
  "a dangling link named MARR2.DAT|rm paf/MARR2.DAT && ln -s gone paf/MARR2.DAT"
  "a read-only folder without MARR2.DAT|rm paf/MARR2.DAT && chmod 555 paf"
)
"$PLAXEL_SAMPLE_BIN" "$E2E_DIR/sample" >/dev/null
cat >"$E2E_DIR/run-plaxel" <<SCRIPT
#!/bin/sh
echo \$\$ >"$E2E_DIR/plaxel.pid"
exec ${run_as[*]} "$PLAXEL_BIN"
SCRIPT
chmod 755 "$E2E_DIR/run-plaxel"

for c in "${cases[@]}"; do
  name=${c%%|*}
  chmod -R u+w "$E2E_DIR/paf" 2>/dev/null || true
  rm -rf "$E2E_DIR/paf"
  cp -r "$E2E_DIR/sample" "$E2E_DIR/paf"
  chmod 755 "$E2E_DIR/paf"
  chmod 666 "$E2E_DIR"/paf/*
  (cd "$E2E_DIR" && eval "${c#*|}")
  before=$(cd "$E2E_DIR/paf" && ls -l --time-style=+%s.%N && md5sum ./*.DAT 2>/dev/null || true)

  e2e_start_shell
  e2e_shell_run ./run-plaxel
  e2e_poll "the program to start" test -s "$E2E_DIR/plaxel.pid"
  E2E_PIDS+=("$(e2e_pid)")
  e2e_wait_for "Press any key to continue..."
  e2e_keys Enter
  e2e_wait_row 3 "Enter drive:/path of PAF Data Files :"
  e2e_type paf
  e2e_keys Enter
  e2e_wait_row 5 'PAF data files not found in paf\'
  e2e_expect_row 7 "Press <ENTER> to re-enter or <Q> to Quit"
  e2e_type q
  e2e_wait_exit
  [[ $E2E_EXIT == 0 ]] || e2e_fail "$name: exit status $E2E_EXIT"
  after=$(cd "$E2E_DIR/paf" && ls -l --time-style=+%s.%N && md5sum ./*.DAT 2>/dev/null || true)
  [[ $after == "$before" ]] || e2e_fail "$name: the database changed:
$before
---
$after"
  e2e_stop
done
chmod -R u+w "$E2E_DIR/paf" 2>/dev/null || true
echo "PASS"
