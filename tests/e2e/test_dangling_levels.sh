# A place level that holds a name number no word has yet would be taken
# over by the next word added: a move or a county insertion that would add
# that word is refused before any write, names the first such place and
# points to plaxel-db check; the menu follows.
source "$(dirname "$0")/lib.sh" "$@"
source "$(dirname "$0")/repair_lib.sh"

make_sample sample
db=$E2E_DIR/sample
# The sample has 115 words: the next word added takes name number 116. RIN 5
# (record 6) gets it at level 2 of its christening place (bytes 30 and 31).
printf '\x74\x00' | dd of="$db/INDIV2.DAT" bs=1 seek=$((5 * 92 + 29)) conv=notrunc status=none
cp "$db"/*.DAT "$E2E_DIR/sample.pristine/"
old=$E2E_DIR/sample.pristine

refused_rows=(
  "1 place holds a name number that no word of NAME2.DAT has yet and that a word"
  "added now would take (the first: RIN 5 CHR level 2). Run plaxel-db check sample"
  "to see where."
  ""
  "Nothing has been changed."
  ""
  "Press any key to continue..."
)
expect_refusal() {
  e2e_wait_for "Press any key to continue..."
  local screen first
  screen=$(e2e_screen)
  first=$(grep -n "^1 place holds" <<<"$screen" | cut -d: -f1)
  [[ -n $first ]] || e2e_fail "$1: no refusal on the screen"
  local i
  for i in "${!refused_rows[@]}"; do e2e_expect_row $((first + i)) "${refused_rows[i]}"; done
  e2e_keys Enter
  e2e_wait_row 8 "$MAIN_MENU_LAST"
  expect_same "$old" "$db"
}

start_at_menu sample
e2e_move_request 4,4 "USA,Adopted"
answer END
expect_refusal "the move"

e2e_type 2
e2e_wait_row 10 "          Enter name of City:"
answer Warwick
answer Warwickshire
answer Eng
e2e_wait_for "Enter Place Level your County is in <2> or <3> :"
e2e_type 3
e2e_wait_for "3> Be queried on Bypass or Overwrite."
e2e_type 1
expect_refusal "the county insertion"

# A request that adds no word is not asked about: USA is there.
e2e_move_request 3,4 "USA,USA"
answer END
e2e_wait_for "$ALL_DONE"
e2e_type q
e2e_wait_exit
expect_diff "$old" "$db" "Changed places: *; 57 in all"
echo "PASS"
