# An escape sequence is one key wherever it arrives, also one that the
# terminal description does not name (F1 to F4 as some terminals send them,
# F13, Ctrl+F1, ESC [ 9 9 ; 9 ~): an extended key, never Esc and never
# typed text. At the banner it goes on as any key; at the main menu, the
# level question, a pair line, the county level question and the policy menu
# it is ignored, and the database stays exactly as it was.
source "$(dirname "$0")/lib.sh" "$@"
source "$(dirname "$0")/repair_lib.sh"

# An xterm-family terminal, whose description names none of these but
# Ctrl+F1.
# shellcheck disable=SC2034  # read by e2e_start
E2E_ENV="TERM=xterm-256color"
make_sample sample
db=$E2E_DIR/sample
old=$E2E_DIR/sample.pristine

sequences=(
  "1b 5b 31 31 7e"       # ESC [ 1 1 ~   F1
  "1b 5b 31 32 7e"       # ESC [ 1 2 ~   F2
  "1b 5b 31 34 7e"       # ESC [ 1 4 ~   F4
  "1b 5b 32 35 7e"       # ESC [ 2 5 ~   F13
  "1b 5b 31 3b 35 50"    # ESC [ 1 ; 5 P Ctrl+F1
  "1b 5b 39 39 3b 39 7e" # ESC [ 9 9 ; 9 ~
)

# Sends every sequence, one key each, and waits until the program has read
# them.
send_sequences() {
  local s
  for s in "${sequences[@]}"; do e2e_bytes "$s"; done
  e2e_keys_read
}

# Fails unless the rows from row FROM on read as the ROWS given.
expect_rows() {
  local r=$1
  shift
  local row
  for row in "$@"; do
    e2e_expect_row "$r" "$row"
    ((++r))
  done
}

e2e_start
e2e_count_bells
e2e_wait_row 9 "$(e2e_at 20 'Press any key to continue...')"
e2e_bytes "1b 5b 39 39 3b 39 7e"
e2e_wait_row 3 "Enter drive:/path of PAF Data Files :"
answer sample
e2e_wait_row 8 "$MAIN_MENU_LAST"

# The main menu.
menu=("" "            Would you like to:" ""
  "               1> Move names between place levels."
  "               2> Insert missing county names."
  "               3> Quit" "" "$MAIN_MENU_LAST" "")
send_sequences
expect_rows 1 "${menu[@]}"

# The level question of the move.
e2e_type 1
e2e_wait_row 13 "?"
send_sequences
e2e_expect_row 13 "?"
e2e_expect_row 14 ""
answer 3,3
e2e_wait_row 15 "Do you wish to exclude any events from these changes ? [Y/N]"
e2e_expect_row 13 "? 3,3"
e2e_type n

# A pair line.
e2e_wait_row 20 " 1 :"
send_sequences
e2e_expect_row 20 " 1 :"
e2e_expect_row 21 ""
# With no pair the pass changes nothing; run again on the same database.
answer END
e2e_wait_for "$ALL_DONE"
e2e_type r
e2e_wait_for "$NEW_OR_SAME"
e2e_type s
e2e_wait_row 8 "$MAIN_MENU_LAST"

# The county dialogue: its level question and its policy menu.
e2e_type 2
e2e_wait_row 10 "          Enter name of City:"
answer Boston
e2e_wait_row 11 "          Enter name of County:"
answer Suffolk
e2e_wait_row 12 "          Enter name of State:"
answer Massachusetts
e2e_wait_row 14 "       Enter Place Level your County is in <2> or <3> :"
send_sequences
e2e_expect_row 15 ""
e2e_shows "1> Bypass if county name already entered." &&
  e2e_fail "a sequence answered the county level question"
e2e_type 2
e2e_wait_row 22 "          Select by number..."
policy=("          Would you like to:" ""
  "             1> Bypass if county name already entered."
  "             2> Overwrite if county name already entered."
  "             3> Be queried on Bypass or Overwrite." ""
  "          Select by number..." "")
send_sequences
expect_rows 16 "${policy[@]}"

# Nothing ran: the files are as they were.
kill -TERM "$(e2e_pid)"
e2e_wait_exit
[[ $E2E_EXIT == 143 ]] || e2e_fail "exit status $E2E_EXIT after SIGTERM"
expect_same "$old" "$db"
echo "PASS"
