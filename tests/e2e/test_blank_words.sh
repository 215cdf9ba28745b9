# No word of nothing or of blanks reaches the name file or a place: at the
# county prompt a bare Enter or blanks ask for the county again, and a move
# pair with nothing but blanks after its comma is answered "Re-Enter : ".
# The repairs then typed change exactly what they would have changed.
source "$(dirname "$0")/lib.sh" "$@"
source "$(dirname "$0")/repair_lib.sh"

make_sample sample
db=$E2E_DIR/sample
old=$E2E_DIR/sample.pristine
county_prompt="          Enter name of County:"

start_at_menu sample
e2e_type 2
e2e_wait_row 10 "          Enter name of City:"
answer Boston
e2e_wait_row 11 "$county_prompt"
answer ""
e2e_wait_row 12 "$county_prompt"
answer "   "
e2e_wait_row 13 "$county_prompt"
e2e_expect_row 11 "$county_prompt"
e2e_expect_row 12 "$county_prompt"
answer Suffolk
e2e_wait_row 14 "          Enter name of State:"
answer Massachusetts
e2e_wait_for "Enter Place Level your County is in <2> or <3> :"
e2e_type 2
e2e_wait_for "3> Be queried on Bypass or Overwrite."
e2e_type 1
e2e_wait_for "$ALL_DONE"
e2e_type r
e2e_wait_for "$NEW_OR_SAME"
e2e_type s
e2e_wait_row 8 "$MAIN_MENU_LAST"

e2e_move_request 3,4 "USA,"
reenters() { [[ $(e2e_screen | grep -c "^Re-Enter :") == "$1" ]]; }
e2e_poll "a Re-Enter" reenters 1
e2e_expect_row 20 " 1 : USA,"
answer "USA,    "
e2e_poll "a second Re-Enter" reenters 2
answer "USA,USA"
e2e_wait_for " 2 :"
answer END
e2e_wait_for "$ALL_DONE"
e2e_type q
e2e_wait_exit

# The eleven Boston places got Suffolk and USA moved in 57: no word added.
expect_diff "$old" "$db" "Changed places: *; 68 in all"
expect_sound "$db" "sound: 300 individuals, 120 marriages, 115 words, 338 places"
echo "PASS"
