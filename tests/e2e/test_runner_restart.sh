# The harness under a runner (wine, for the Windows build): a program that
# ends at once with a status that is not 0, having shown nothing, was never
# started, and e2e_start starts it again, once, on a cleared pane; one that
# showed anything before it ended is left as it ended. The runner here is a
# stand-in that fails once without a word, as wine now and then does.
source "$(dirname "$0")/lib.sh" "$@"

cat >"$E2E_DIR/runner" <<RUNNER
#!/bin/sh
echo started >>"$E2E_DIR/runs"
[ -f "$E2E_DIR/failed-once" ] || { touch "$E2E_DIR/failed-once"; exit 53; }
exec "\$@"
RUNNER
chmod +x "$E2E_DIR/runner"
E2E_RUNNER=$E2E_DIR/runner
PLAXEL_COMMAND="$E2E_RUNNER $(printf '%q' "$PLAXEL_BIN")"
runs() { wc -l <"$E2E_DIR/runs"; }

# The failed start is started again, and the program runs as if it had
# started the first time; the run's list of restarts names it.
export PLAXEL_RESTARTS=$E2E_DIR/restarts
e2e_start 2>"$E2E_DIR/note"
e2e_wait_row 2 "$(e2e_at 30 PLAXEL)"
e2e_expect_row 1 ""
[[ $(runs) == 2 ]] || e2e_fail "the runner ran $(runs) times, not 2"
[[ $(<"$E2E_DIR/note") == "e2e: "*" ended at once, with status 53, having shown nothing; starting it again" ]] ||
  e2e_fail "the note on stderr: $(<"$E2E_DIR/note")"
[[ $(<"$PLAXEL_RESTARTS") == "$(<"$E2E_DIR/note")" ]] || e2e_fail "the list of restarts: $(<"$PLAXEL_RESTARTS")"
e2e_keys Escape
e2e_wait_exit
[[ $E2E_EXIT == 0 ]] || e2e_fail "exit status $E2E_EXIT after Esc"
[[ $(e2e_scrollback | grep -c '^plaxel-exit=') == 1 ]] || e2e_fail "the failed start's exit line is still kept"
e2e_stop

# A program that said why it ended is not started again.
rm -f "$E2E_DIR/runs"
E2E_ENV="TERM=no-such-terminal" e2e_start 2>"$E2E_DIR/note"
e2e_wait_exit
[[ $E2E_EXIT == 1 && $(tail -n 1 <<<"$E2E_KEPT") == "plaxel: "*TERM* ]] ||
  e2e_fail "status $E2E_EXIT, kept: $E2E_KEPT"
[[ $(runs) == 1 && ! -s $E2E_DIR/note && $(wc -l <"$PLAXEL_RESTARTS") == 1 ]] ||
  e2e_fail "started $(runs) times: $(<"$E2E_DIR/note")"
echo "PASS"
