# The exit status of every way out of plaxel.exe, as on Linux: the ends the
# dialogue describes give 0; Ctrl+C where no line input takes it (typed, or
# sent as SIGINT, which wine hands to the program as the console's Ctrl+C
# event) gives 130, and in a pass it also says on standard error, after the
# console is given back, which record of which file the repair had reached,
# and the plaxel-db undo that takes it back.
# Run under wine by tests/windows/run.sh.
source "$(dirname "$0")/../e2e/lib.sh" "$@"

[[ -x $PLAXEL_SAMPLE_BIN ]] || e2e_fail "needs PLAXEL_SAMPLE_BIN"
e2e_make_database "$E2E_DIR/paf"
banner_last="$(e2e_at 20 'Press any key to continue...')"
menu_last="            Select by number..."

# Runs the program with its standard error kept in E2E_DIR/err.
start_keeping_errors() {
  cat >"$E2E_DIR/run-plaxel" <<SCRIPT
#!/bin/sh
echo \$\$ >"$E2E_DIR/plaxel.pid"
exec $PLAXEL_COMMAND 2>"$E2E_DIR/err"
SCRIPT
  chmod +x "$E2E_DIR/run-plaxel"
  e2e_start_shell
  e2e_shell_run ./run-plaxel
  e2e_poll "the program to start" test -s "$E2E_DIR/plaxel.pid"
  E2E_PIDS+=("$(e2e_pid)")
  e2e_wait_row 9 "$banner_last"
}

# Ends the run and checks its status, that nothing went to standard error,
# and that the shell has its terminal back.
expect_end() {
  local what=$1 status=$2
  e2e_wait_exit
  [[ $E2E_EXIT == "$status" ]] || e2e_fail "$what: exit status $E2E_EXIT, not $status"
  [[ ! -s $E2E_DIR/err ]] || e2e_fail "$what: standard error holds: $(cat "$E2E_DIR/err")"
  e2e_type 'echo "typed-$((6 * 7))"'
  e2e_keys Enter
  e2e_wait_for "typed-42"
  e2e_stop
}

to_menu() {
  e2e_keys Enter
  e2e_wait_row 3 "Enter drive:/path of PAF Data Files :"
  e2e_type "$1"
  e2e_keys Enter
  e2e_wait_row 8 "$menu_last"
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
e2e_wait_exit
e2e_expect_kept_tail "Enter drive:/path of PAF Data Files : pa*Break*"
expect_end "Ctrl+C in line input" 0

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
e2e_wait_exit
e2e_expect_kept_tail "$menu_last"
expect_end "Ctrl+C at the main menu" 130

start_keeping_errors
to_menu paf
kill -INT "$(e2e_pid)"
e2e_wait_exit
e2e_expect_kept_tail "$menu_last"
expect_end "SIGINT at the main menu" 130

# A pass long enough to be caught in the middle, and Ctrl+C typed during it.
"$PLAXEL_SAMPLE_BIN" --large "$E2E_DIR/big" --individuals 200000 --marriages 1000 >/dev/null
start_keeping_errors
to_menu big
e2e_move_request 3,4 USA,USA
e2e_type END
e2e_keys Enter
e2e_wait_for "Checking/Modifying RIN#"
e2e_keys C-c
e2e_wait_exit
[[ $E2E_EXIT == 130 ]] || e2e_fail "Ctrl+C in a pass: exit status $E2E_EXIT, not 130"
grep -q "All Done." <<<"$E2E_KEPT" && e2e_fail "the pass ended before Ctrl+C; make it longer"
err=$(tr -d '\r' <"$E2E_DIR/err")
[[ $err =~ ^"plaxel: the repair was interrupted at record "([0-9]+)" of INDIV2.DAT; the records before it are repaired, it and the rest are as they were; plaxel-db undo big takes the repair back"$ ]] ||
  e2e_fail "Ctrl+C in a pass: standard error holds \"$err\""
record=${BASH_REMATCH[1]}
((record >= 2 && record <= 200001)) || e2e_fail "record $record is not one of INDIV2.DAT's"
e2e_stop
echo "PASS"
