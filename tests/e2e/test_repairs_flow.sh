# Repairs one after another in one run of the program: a county insertion,
# then ("r", "s", "1") a move whose to word Deutschland is missing, which is
# added as in any move (the county insertion's messages for a missing word
# never appear), then ("r", "n", Enter at the directory prompt) a rename on
# the same directory. All three reach the same files.
source "$(dirname "$0")/lib.sh" "$@"
source "$(dirname "$0")/repair_lib.sh"

make_sample sample
db=$E2E_DIR/sample
old=$E2E_DIR/sample.pristine

# Types a move request: LEVELS, no exclusions, one PAIR.
move() {
  e2e_type 1
  e2e_wait_row 13 "?"
  answer "$1"
  e2e_wait_row 15 "Do you wish to exclude any events from these changes ? [Y/N]"
  e2e_type n
  e2e_wait_row 20 " 1 :"
  answer "$2"
  e2e_wait_row 21 " 2 :"
  answer END
}

move_ended() { e2e_shows "All Done." || e2e_shows "Both City and State"; }

start_at_menu sample
# Boston / Suffolk / Massachusetts at level 2, bypass: no question.
e2e_type 2
e2e_wait_row 10 "          Enter name of City:"
answer Boston
answer Suffolk
answer Massachusetts
e2e_wait_row 14 "       Enter Place Level your County is in <2> or <3> :"
e2e_type 2
e2e_wait_row 22 "          Select by number..."
e2e_type 1
e2e_wait_row 14 "$ALL_DONE"
e2e_type r
e2e_wait_row 16 "$NEW_OR_SAME"
e2e_type s
e2e_wait_row 8 "$MAIN_MENU_LAST"

move 3,4 Germany,Deutschland
e2e_poll "the move to end" move_ended
e2e_shows "Both City and State" && e2e_fail "the move ran in county mode"
e2e_expect_row 12 "$ALL_DONE"
e2e_type r
e2e_wait_row 14 "$NEW_OR_SAME"
e2e_type n
e2e_wait_row 3 "Enter drive:/path of PAF Data Files :"
e2e_keys Enter
e2e_wait_row 8 "$MAIN_MENU_LAST"

move 2,2 Berkshsire,Berkshire
e2e_wait_row 12 "$ALL_DONE"
e2e_type q
e2e_wait_exit
[[ $E2E_EXIT == 0 ]] || e2e_fail "exit status $E2E_EXIT after q"

expect_bytes_only_at "$old/INDIV2.DAT" "$db/INDIV2.DAT" 92 15-22 27-34 39-46 51-58
expect_bytes_only_at "$old/MARR2.DAT" "$db/MARR2.DAT" 28 10-17
# shellcheck disable=SC2016  # an awk program
expect_places "$old" "$db" '
  $4 == "Boston" && $5 == "" && $6 == "Massachusetts" { $5 = "Suffolk" }
  $6 == "Germany" && $7 == "" { $6 = ""; $7 = "Deutschland" }
  $5 == "Berkshsire" { $5 = "Berkshire" }
  { print }'
# 11 county places, 4 moved, 4 renamed.
expect_diff "$old" "$db" "Changed places: * 19 in all" "116 Deutschland"
expect_sound "$db" "sound: 300 individuals, 120 marriages, 116 words, 338 places"
echo "PASS"
