# The banner: its rows, Esc ending the program with the screen kept above the
# shell prompt, other keys (a function key too) leading on, Enter at the first
# directory prompt coming back to it, and Ctrl+C in line input.
source "$(dirname "$0")/lib.sh" "$@"

expect_banner() {
  e2e_wait_row 2 "$(e2e_at 30 PLAXEL)"
  e2e_expect_row 1 ""
  e2e_expect_row 3 "$(e2e_at 25 'Version 2.3a, 6 Dec 1995')"
  [[ $(e2e_row 4) == "$(e2e_at 15 '')"[!\ ]* ]] || e2e_fail "no authorship line at row 4, column 15"
  e2e_expect_row 5 ""
  e2e_expect_row 6 "$(e2e_at 15 'Moves PAF names between place name levels')"
  e2e_expect_row 7 "$(e2e_at 17 'with possible name change during move.')"
  e2e_expect_row 8 ""
  e2e_wait_row 9 "$(e2e_at 20 'Press any key to continue...')"
  e2e_expect_row 10 ""
}

directory_prompt="Enter drive:/path of PAF Data Files :"

# Esc ends at once; the banner stays above the exit line and the prompt.
e2e_start
expect_banner
authorship=$(e2e_row 4)
e2e_keys Escape
e2e_wait_exit
[[ $E2E_EXIT == 0 ]] || e2e_fail "exit status $E2E_EXIT after Esc"
e2e_expect_kept_tail \
  "$(e2e_at 30 PLAXEL)" \
  "$(e2e_at 25 'Version 2.3a, 6 Dec 1995')" \
  "$authorship" \
  "" \
  "$(e2e_at 15 'Moves PAF names between place name levels')" \
  "$(e2e_at 17 'with possible name change during move.')" \
  "" \
  "$(e2e_at 20 'Press any key to continue...')"
e2e_stop

# F12 (an extended key) goes on; Enter with nothing typed comes back to the
# banner; F1 goes on again; Ctrl+C in the line ends the program.
e2e_start
expect_banner
e2e_keys F12
e2e_wait_row 3 "$directory_prompt"
e2e_expect_row 1 ""
e2e_expect_row 2 ""
e2e_keys Enter
expect_banner
e2e_keys F1
e2e_wait_row 3 "$directory_prompt"
e2e_type 'C:\PAF'
e2e_wait_row 3 "$directory_prompt C:\\PAF"
e2e_keys C-c
e2e_wait_exit
[[ $E2E_EXIT == 0 ]] || e2e_fail "exit status $E2E_EXIT after Ctrl+C"
e2e_expect_kept_tail "" "" "$directory_prompt C:\\PAF*Break*"
e2e_stop
echo "PASS"
