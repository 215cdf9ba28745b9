# A terminal smaller than 80x25 shows a one-line notice instead of the
# screen until it is large enough. Keys typed at the notice are dropped, not
# kept to act unseen later; Ctrl+C there ends the program at once with the
# terminal restored: status 1 when the program had not started yet (a
# refusal to start), 130 later in the session, as Ctrl+C gives elsewhere.
source "$(dirname "$0")/lib.sh" "$@"

notice="plaxel needs a terminal of at least 80 columns and 25 rows"
banner_last="$(e2e_at 20 'Press any key to continue...')"
menu_last="            Select by number..."
e2e_make_database "$E2E_DIR/paf"

# The shell works again, in its own modes.
expect_shell_usable() {
  e2e_type 'echo "typed-$((6 * 7))"'
  e2e_keys Enter
  e2e_wait_for "typed-42"
}

# Too small from the start; keys typed at the notice are dropped.
e2e_start 70 20
e2e_count_bells
e2e_wait_row 1 "$notice"
e2e_expect_row 2 ""
e2e_type x
e2e_keys Escape
e2e_resize 80 25
e2e_wait_row 2 "$(e2e_at 30 PLAXEL)"
e2e_wait_row 9 "$banner_last"
e2e_keys_read
e2e_ended && e2e_fail "Esc typed at the notice ended the program"
e2e_expect_row 9 "$banner_last"
e2e_shows "Enter drive:/path" && e2e_fail "x typed at the notice answered the banner"

# One row short, then one column short: each shows the notice, and the
# banner comes back whole.
e2e_resize 80 24
e2e_wait_row 1 "$notice"
e2e_resize 80 25
e2e_wait_row 9 "$banner_last"
e2e_resize 79 25
e2e_wait_row 1 "$notice"
e2e_keys Escape
e2e_resize 80 25
e2e_wait_row 9 "$banner_last"
e2e_keys_read
e2e_ended && e2e_fail "Esc typed at the notice ended the program"
e2e_keys Escape
e2e_wait_exit
[[ $E2E_EXIT == 0 ]] || e2e_fail "exit status $E2E_EXIT after Esc"
e2e_expect_kept_tail "$banner_last"
e2e_stop

# A common default size, 80x24, from the start: Ctrl+C at the notice refuses
# to start.
e2e_start 80 24
e2e_wait_row 1 "$notice"
e2e_keys C-c
e2e_wait_exit
[[ $E2E_EXIT == 1 ]] || e2e_fail "exit status $E2E_EXIT after Ctrl+C at the first notice"
[[ $(tail -n 1 <<<"$E2E_KEPT") == "plaxel: "*"80 columns and 25 rows"* ]] ||
  e2e_fail "no message on the terminal: $(tail -n 1 <<<"$E2E_KEPT")"
grep -qF "$notice" <<<"$E2E_KEPT" && e2e_fail "the notice stayed on the terminal"
expect_shell_usable
e2e_stop

# A termination signal at the first notice ends the program as it does
# anywhere.
e2e_start 80 24
e2e_wait_row 1 "$notice"
kill -TERM "$(e2e_pid)"
e2e_wait_exit
[[ $E2E_EXIT == 143 ]] || e2e_fail "exit status $E2E_EXIT after SIGTERM at the first notice"
expect_shell_usable
e2e_stop

# Shrunk at the main menu: a key typed at the notice is dropped; Ctrl+C
# there ends the program as Ctrl+C at a menu does.
e2e_start
e2e_count_bells
e2e_open_menu paf
e2e_resize 80 24
e2e_wait_row 1 "$notice"
e2e_type 1
e2e_resize 80 25
e2e_wait_row 8 "$menu_last"
e2e_keys_read
e2e_shows "Enter levels to move" && e2e_fail "1 typed at the notice chose the move"
e2e_resize 80 24
e2e_wait_row 1 "$notice"
e2e_keys C-c
e2e_wait_exit
[[ $E2E_EXIT == 130 ]] || e2e_fail "exit status $E2E_EXIT after Ctrl+C at the notice"
expect_shell_usable
echo "PASS"
