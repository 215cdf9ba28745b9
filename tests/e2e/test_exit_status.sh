# The exit status of every way out: the ends the dialogue describes give 0;
# an end asked for from outside gives 128 + the signal number (130 for
# Ctrl+C where no line input takes it), and one that lands in a pass says on
# standard error, after the terminal is restored, which record of which file
# the repair had reached and the plaxel-db undo that takes it back, which
# then gives back the files as they were.
source "$(dirname "$0")/lib.sh" "$@"

[[ -x $PLAXEL_SAMPLE_BIN ]] || e2e_fail "needs PLAXEL_SAMPLE_BIN"
e2e_make_database "$E2E_DIR/paf"
banner_last="$(e2e_at 20 'Press any key to continue...')"

# Runs the program with its standard error kept in E2E_DIR/err.
start_keeping_errors() {
  cat >"$E2E_DIR/run-plaxel" <<SCRIPT
#!/bin/sh
echo \$\$ >"$E2E_DIR/plaxel.pid"
exec "$PLAXEL_BIN" 2>"$E2E_DIR/err"
SCRIPT
  chmod +x "$E2E_DIR/run-plaxel"
  e2e_start_shell
  e2e_shell_run ./run-plaxel
  e2e_poll "the program to start" test -s "$E2E_DIR/plaxel.pid"
  E2E_PIDS+=("$(e2e_pid)")
  e2e_wait_row 9 "$banner_last"
}

# Ends the run and checks its status and that nothing went to standard error.
expect_end() {
  local what=$1 status=$2
  e2e_wait_exit
  [[ $E2E_EXIT == "$status" ]] || e2e_fail "$what: exit status $E2E_EXIT, not $status"
  [[ ! -s $E2E_DIR/err ]] || e2e_fail "$what: standard error holds: $(cat "$E2E_DIR/err")"
  e2e_stop
}

to_menu() {
  e2e_keys Enter
  e2e_wait_row 3 "Enter drive:/path of PAF Data Files :"
  e2e_type "$1"
  e2e_keys Enter
  e2e_wait_row 8 "            Select by number..."
}

start_keeping_errors
e2e_keys Escape
expect_end "Esc at the banner" 0

start_keeping_errors
to_menu paf
e2e_type 3
expect_end "3 at the main menu" 0

start_keeping_errors
e2e_keys Enter
e2e_wait_row 3 "Enter drive:/path of PAF Data Files :"
e2e_type 'pa'
e2e_keys C-c
expect_end "Ctrl+C in line input" 0
e2e_expect_kept_tail "Enter drive:/path of PAF Data Files : pa*Break*"

start_keeping_errors
e2e_keys Enter
e2e_wait_row 3 "Enter drive:/path of PAF Data Files :"
e2e_type 'nowhere'
e2e_keys Enter
e2e_wait_for "Press <ENTER> to re-enter or <Q> to Quit"
e2e_type q
expect_end "q at the missing-files recovery" 0

start_keeping_errors
to_menu paf
e2e_keys C-c
expect_end "Ctrl+C at the main menu" 130
e2e_expect_kept_tail "            Select by number..."

# A pass long enough to be caught in the middle.
"$PLAXEL_SAMPLE_BIN" --large "$E2E_DIR/big" --individuals 400000 --marriages 1000 >/dev/null
cp -r "$E2E_DIR/big" "$E2E_DIR/big.pristine"
start_keeping_errors
to_menu big
e2e_move_request 3,4 USA,USA
e2e_type END
e2e_keys Enter
e2e_wait_for "Checking/Modifying RIN#"
kill -TERM "$(e2e_pid)"
e2e_wait_exit
[[ $E2E_EXIT == 143 ]] || e2e_fail "SIGTERM in a pass: exit status $E2E_EXIT, not 143"
grep -q "All Done." <<<"$E2E_KEPT" && e2e_fail "the pass ended before the signal; make it longer"
err=$(cat "$E2E_DIR/err")
[[ $err =~ ^"plaxel: the repair was interrupted at record "([0-9]+)" of INDIV2.DAT; the records before it are repaired, it and the rest are as they were; plaxel-db undo big takes the repair back"$ ]] ||
  e2e_fail "SIGTERM in a pass: standard error holds \"$err\""
record=${BASH_REMATCH[1]}
((record >= 2 && record <= 400001)) || e2e_fail "record $record is not one of INDIV2.DAT's"
e2e_stop
# What the line says, typed where the program ran.
db_bin=$(realpath "$(dirname "$PLAXEL_SAMPLE_BIN")/plaxel-db")
(cd "$E2E_DIR" && "$db_bin" undo big >/dev/null) ||
  e2e_fail "plaxel-db undo big failed"
for f in INDIV2.DAT MARR2.DAT NAME2.DAT; do
  cmp -s "$E2E_DIR/big.pristine/$f" "$E2E_DIR/big/$f" || e2e_fail "$f is not as it was after the undo"
done

# A key typed during the pass does not answer the completion prompt, which
# waits for one typed once it shows.
start_keeping_errors
e2e_count_bells
to_menu big
e2e_move_request 3,4 USA,USA
e2e_type END
e2e_keys Enter
e2e_wait_for "Checking/Modifying RIN#"
e2e_type q
e2e_shows "All Done." && e2e_fail "the pass ended before q; make it longer"
e2e_wait_for "All Done."
e2e_keys_read
e2e_ended && e2e_fail "q typed during the pass answered the completion prompt"
e2e_type q
expect_end "q at the completion prompt" 0
echo "PASS"
