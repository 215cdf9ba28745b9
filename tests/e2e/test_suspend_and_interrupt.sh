# Ctrl+Z suspends the program as any terminal program is suspended: the
# shell gets its terminal back, `fg` brings the screen back whole, and the
# key is never an answer. Ctrl+C typed during a pass ends the program as
# SIGINT does (status 130); neither key is kept to answer a later question.
# Typed ahead into line input, Ctrl+C is still the line's "*Break*".
source "$(dirname "$0")/lib.sh" "$@"
source "$(dirname "$0")/repair_lib.sh"

stopped() { e2e_shows "Stopped"; }
resume() {
  e2e_type fg
  e2e_keys Enter
}
menu=("" "            Would you like to:" ""
  "               1> Move names between place levels."
  "               2> Insert missing county names."
  "               3> Quit" "" "$MAIN_MENU_LAST" "")
expect_menu() {
  local r
  for r in "${!menu[@]}"; do e2e_expect_row $((r + 1)) "${menu[r]}"; done
}

# A line and Ctrl+C typed in one go at the directory prompt.
directory_prompt="Enter drive:/path of PAF Data Files :"
e2e_start
e2e_wait_row 9 "$(e2e_at 20 'Press any key to continue...')"
e2e_keys Enter
e2e_wait_row 3 "$directory_prompt"
e2e_tmux send-keys -t e2e -l 'C:\PAF' \; send-keys -t e2e C-c
e2e_wait_exit
[[ $E2E_EXIT == 0 ]] || e2e_fail "exit status $E2E_EXIT after Ctrl+C typed ahead in line input"
e2e_expect_kept_tail "$directory_prompt C:\\PAF*Break*"
e2e_stop

# At the main menu: stopped, continued, the menu drawn again and working.
make_sample sample
start_at_menu sample
e2e_keys C-z
e2e_poll "the shell to report the program stopped" stopped
e2e_shows "$MAIN_MENU_LAST" && e2e_fail "the menu is still on the screen while stopped"
resume
e2e_wait_row 8 "$MAIN_MENU_LAST"
expect_menu
e2e_type 3
e2e_wait_exit
[[ $E2E_EXIT == 0 ]] || e2e_fail "exit status $E2E_EXIT after 3 at the menu"
e2e_stop

# A database large enough for a pass that lasts.
"$PLAXEL_SAMPLE_BIN" --large "$E2E_DIR/large" --individuals 400000 >/dev/null ||
  e2e_fail "plaxel-sample --large failed"
standby="$(e2e_at 28 '***** STANDBY *****')"
start_pass() {
  start_at_menu large
  e2e_move_request 3,4 USA,USA
  answer END
  e2e_wait_row 5 "$standby"
}

# Ctrl+Z during the pass: the pass stops with the program and goes on after
# `fg`; the completion prompt then waits for its own answer.
start_pass
e2e_count_bells
e2e_keys C-z
e2e_poll "the shell to report the program stopped" stopped
resume
e2e_wait_row 5 "$standby"
e2e_wait_for "$ALL_DONE"
e2e_keys_read
e2e_shows "$NEW_OR_SAME" && e2e_fail "Ctrl+Z answered the completion prompt"
e2e_type q
e2e_wait_exit
[[ $E2E_EXIT == 0 ]] || e2e_fail "exit status $E2E_EXIT after q"
e2e_stop

# Ctrl+C during the pass ends the program before the completion prompt.
start_pass
e2e_keys C-c
e2e_wait_exit
[[ $E2E_EXIT == 130 ]] || e2e_fail "exit status $E2E_EXIT after Ctrl+C during the pass"
grep -qF "All Done." <<<"$E2E_KEPT" && e2e_fail "the pass went on to the completion prompt"
grep -qF "<N>ew or <S>ame" <<<"$E2E_KEPT" && e2e_fail "Ctrl+C answered the completion prompt"
grep -qF "plaxel: the repair was interrupted at record " <<<"$E2E_KEPT" ||
  e2e_fail "no line saying where the repair was interrupted"
echo "PASS"
