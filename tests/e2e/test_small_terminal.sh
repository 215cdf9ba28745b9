# A terminal smaller than 80x25 shows a one-line notice instead of the
# screen until it is large enough; a key typed meanwhile acts only once the
# screen can be seen again.
source "$(dirname "$0")/lib.sh" "$@"

notice="plaxel needs a terminal of at least 80 columns and 25 rows"
banner_last="$(e2e_at 20 'Press any key to continue...')"

e2e_start 70 20
e2e_wait_row 1 "$notice"
e2e_expect_row 2 ""
e2e_shows "PLAXEL" && e2e_fail "the banner is drawn in a 70x20 terminal"

e2e_resize 80 25
e2e_wait_row 2 "$(e2e_at 30 PLAXEL)"
e2e_wait_row 9 "$banner_last"

# One row short.
e2e_resize 80 24
e2e_wait_row 1 "$notice"
e2e_resize 80 25
e2e_wait_row 9 "$banner_last"

# One column short: Esc now would end the program unseen, so it waits.
e2e_resize 79 25
e2e_wait_row 1 "$notice"
e2e_keys Escape
sleep 0.5
e2e_ended && e2e_fail "Esc acted while the terminal was too small"
e2e_expect_row 1 "$notice"
e2e_resize 80 25
e2e_wait_exit
[[ $E2E_EXIT == 0 ]] || e2e_fail "exit status $E2E_EXIT"
e2e_expect_kept_tail "$banner_last"
echo "PASS"
