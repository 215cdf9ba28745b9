# A file-size limit (ulimit -f) that a move pass runs into: the program shows
# the fatal message with code 61 and the statement of the record write, and
# ends normally instead of being killed by SIGXFSZ. The record the limit cuts
# through and every record after it are as they were, the records before it
# are repaired, and no file changes length. Under wine (a Windows build) the
# limit reaches the program as a device failure, code 57.
source "$(dirname "$0")/lib.sh" "$@"

limit_code=61
[[ $PLAXEL_BIN == *.exe ]] && limit_code=57

[[ -x $PLAXEL_SAMPLE_BIN ]] || e2e_fail "needs PLAXEL_SAMPLE_BIN"
"$PLAXEL_SAMPLE_BIN" "$E2E_DIR/paf" >/dev/null
cp -r "$E2E_DIR/paf" "$E2E_DIR/original"

# 16 KiB: inside record 179 of INDIV2.DAT (92-byte records, 301 of them).
limit_kib=16
cut_record_start=$(((limit_kib * 1024 / 92) * 92))
cat >"$E2E_DIR/run-limited" <<SCRIPT
#!/usr/bin/env bash
echo \$\$ >"$E2E_DIR/plaxel.pid"
# A Windows program cannot ignore SIGXFSZ itself; the ignoring is inherited.
trap '' XFSZ
ulimit -f $limit_kib
exec $PLAXEL_COMMAND
SCRIPT
chmod +x "$E2E_DIR/run-limited"

e2e_start_shell
e2e_shell_run ./run-limited
e2e_poll "the program to start" test -s "$E2E_DIR/plaxel.pid"
E2E_PIDS+=("$(e2e_pid)")
e2e_open_menu paf
e2e_move_request 3,4 USA,USA
e2e_type END
e2e_keys Enter
# The limit leaves no room for the undo log: the program says so before the
# pass and waits for a key.
notice_or_end() { e2e_shows "Press any key to continue..." || e2e_ended; }
e2e_poll "the notice that no undo log can be kept, or the end" notice_or_end
if e2e_shows "Press any key to continue..."; then
  e2e_shows "No undo log can be kept" || e2e_fail "another pause: $(e2e_screen)"
  # Found before the first write: the state folder has no room for the log.
  notice=$(e2e_screen | tr '\n' ' ' | tr -s ' ')
  [[ $notice == *"no room for this repair's undo log"* ]] ||
    e2e_fail "the notice does not say why: $notice"
  cmp -s "$E2E_DIR/paf/INDIV2.DAT" "$E2E_DIR/original/INDIV2.DAT" ||
    e2e_fail "INDIV2.DAT was written before the key"
  e2e_keys Space
elif [[ $PLAXEL_BIN != *.exe ]]; then
  e2e_fail "no notice that no undo log can be kept under the limit"
fi
e2e_wait_exit
[[ $E2E_EXIT == 0 ]] || e2e_fail "exit status $E2E_EXIT (the limit's signal ended the program?)"
[[ $E2E_KEPT == *$'\nUNKNOWN INTERNAL ERROR--Program Terminated\n '"$limit_code  3840"$'\n'* ]] ||
  e2e_fail "no fatal message: $E2E_KEPT"
# Once the terminal is back, where the repair stopped.
joined=$(tr -d '\n' <<<"$E2E_KEPT")
[[ $joined == *"plaxel: the repair stopped at record $((cut_record_start / 92 + 1)) of INDIV2.DAT: "* ]] ||
  e2e_fail "standard error does not say where the repair stopped: $E2E_KEPT"
e2e_stop

for f in INDIV2.DAT MARR2.DAT NAME2.DAT; do
  [[ $(stat -c %s "$E2E_DIR/paf/$f") == $(stat -c %s "$E2E_DIR/original/$f") ]] ||
    e2e_fail "$f changed length"
done
cmp -s "$E2E_DIR/paf/MARR2.DAT" "$E2E_DIR/original/MARR2.DAT" || e2e_fail "MARR2.DAT changed"
cmp -s "$E2E_DIR/paf/NAME2.DAT" "$E2E_DIR/original/NAME2.DAT" || e2e_fail "NAME2.DAT changed"
cmp -s <(tail -c +$((cut_record_start + 1)) "$E2E_DIR/paf/INDIV2.DAT") \
  <(tail -c +$((cut_record_start + 1)) "$E2E_DIR/original/INDIV2.DAT") ||
  e2e_fail "INDIV2.DAT changed from the record the limit cuts through on"
cmp -s <(head -c "$cut_record_start" "$E2E_DIR/paf/INDIV2.DAT") \
  <(head -c "$cut_record_start" "$E2E_DIR/original/INDIV2.DAT") &&
  e2e_fail "no record before the limit was repaired"
echo "PASS"
