# A database one of whose files cannot be written is refused by plaxel.exe
# when it is opened, with the missing-files recovery, before the menu and
# before any byte is written: MARR2.DAT or NAME2.DAT read-only (wine gives a
# file without write permission the read-only attribute, as a copy from a CD
# has it on Windows) and a directory in MARR2.DAT's place. Not here: a
# folder that takes no new file (the tests run as root, whom a folder's mode
# does not bind) and a link that leads nowhere (wine shows a host's dangling
# link as no file at all, so that only opening it finds it out; Windows
# shows such a link as what it is).
# Run under wine by tests/windows/run.sh.
source "$(dirname "$0")/../e2e/lib.sh" "$@"

[[ -x $PLAXEL_SAMPLE_BIN ]] || e2e_fail "needs PLAXEL_SAMPLE_BIN"
cases=(
  "MARR2.DAT read-only|chmod 444 paf/MARR2.DAT"
  "NAME2.DAT read-only|chmod 444 paf/NAME2.DAT"
  "a directory named MARR2.DAT|rm paf/MARR2.DAT && mkdir paf/MARR2.DAT"
)
"$PLAXEL_SAMPLE_BIN" "$E2E_DIR/sample" >/dev/null

for c in "${cases[@]}"; do
  name=${c%%|*}
  chmod -R u+w "$E2E_DIR/paf" 2>/dev/null || true
  rm -rf "$E2E_DIR/paf"
  cp -r "$E2E_DIR/sample" "$E2E_DIR/paf"
  (cd "$E2E_DIR" && eval "${c#*|}")
  before=$(cd "$E2E_DIR/paf" && ls -l --time-style=+%s.%N && md5sum ./*.DAT 2>/dev/null || true)

  e2e_start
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
