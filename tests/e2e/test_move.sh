# A whole move typed into the real terminal on the sample database: levels 3
# to 4 after a refused "5,1", no exclusions, the pairs USA,USA (57 places),
# Atlantis,Nowhere (no Atlantis in the name file) and Germany,Deutschland
# (4 places; Deutschland is added). "ATLANTIS not found." stays on the
# screen, with nothing written yet, until a key typed once "Press any key to
# continue..." shows (one typed ahead with END does not pass it). Then the
# progress screen with the last RIN and MRIN and the completion prompt, "q",
# and what changed on disk: only the bytes of levels 3 and 4, exactly the
# expected places, one word of 21 bytes more in NAME2.DAT, and files that
# are still sound.
source "$(dirname "$0")/lib.sh" "$@"
source "$(dirname "$0")/repair_lib.sh"

make_sample sample
db=$E2E_DIR/sample
old=$E2E_DIR/sample.pristine

start_at_menu sample
e2e_type 1
e2e_wait_row 12 "Examples:   2,3     or   3,3"
e2e_expect_row 9 ""
e2e_expect_row 10 "Enter levels to move from and to separated by a comma"
e2e_expect_row 11 "To change a name without moving it enter the same level twice."
e2e_wait_row 13 "?"
# There is no level 5: asked again.
answer 5,1
e2e_wait_row 16 "?"
e2e_expect_row 13 "? 5,1"
e2e_expect_row 14 ""
e2e_expect_row 15 "Redo from start"
answer 3,4
e2e_wait_row 18 "Do you wish to exclude any events from these changes ? [Y/N]"
e2e_expect_row 16 "? 3,4"
e2e_expect_row 17 ""
# "n" skips the four event questions.
e2e_type n
e2e_wait_row 23 " 1 :"
e2e_expect_row 19 ""
e2e_expect_row 20 "Enter name to move and name to enter separated by a comma"
e2e_expect_row 21 "Examples:   Clark,Clarke    or     Douglas,Douglas"
e2e_expect_row 22 " Enter up to 10 moves.  Enter END (no comma) if less than ten."
answer USA,USA
e2e_wait_row 24 " 2 :"
answer Atlantis,Nowhere
e2e_wait_row 24 " 3 :"
answer Germany,Deutschland
e2e_wait_row 24 " 4 :"
e2e_expect_row 21 " 1 : USA,USA"
e2e_expect_row 22 " 2 : Atlantis,Nowhere"
e2e_expect_row 23 " 3 : Germany,Deutschland"
# "x" is typed ahead, with END: it must not pass over the missing word.
e2e_count_bells
e2e_type END
e2e_keys Enter x
e2e_wait_row 23 "Press any key to continue..."
e2e_keys_read
want_rows=(
  " 1 : USA,USA" " 2 : Atlantis,Nowhere" " 3 : Germany,Deutschland" " 4 : END"
  "ATLANTIS not found." "" "Press any key to continue..." ""
)
for r in "${!want_rows[@]}"; do e2e_expect_row $((r + 17)) "${want_rows[r]}"; done
expect_same "$old" "$db"  # nothing written before the key
e2e_type y

e2e_wait_row 12 "$ALL_DONE"
want_rows=(
  "" "" "" ""
  "$(e2e_at 28 '***** STANDBY *****')"
  "" ""
  "$(e2e_at 24 'Checking/Modifying RIN#  300')"
  ""
  "$(e2e_at 23 'Checking/Modifying MRIN#  120')"
  ""
  "$ALL_DONE"
  ""
)
for r in "${!want_rows[@]}"; do e2e_expect_row $((r + 1)) "${want_rows[r]}"; done
e2e_type q
e2e_wait_exit
[[ $E2E_EXIT == 0 ]] || e2e_fail "exit status $E2E_EXIT after q"
e2e_expect_kept_tail "$(e2e_at 23 'Checking/Modifying MRIN#  120')" "" "$ALL_DONE"

# Bytes: in every record after the header only levels 3 and 4 of a place.
expect_bytes_only_at "$old/INDIV2.DAT" "$db/INDIV2.DAT" 92 19-22 31-34 43-46 55-58
expect_bytes_only_at "$old/MARR2.DAT" "$db/MARR2.DAT" 28 14-17
grown=$(($(stat -c %s "$db/NAME2.DAT") - $(stat -c %s "$old/NAME2.DAT")))
((grown == 21)) || e2e_fail "NAME2.DAT grew by $grown bytes, not by one word of 21"

# Places: USA and Germany at level 3 over an empty level 4 went to level 4,
# Germany as Deutschland; nothing else moved.
moved=$("$PLAXEL_DB_BIN" places "$old" | awk -F'\t' '$6 == "USA" && $7 == ""' | wc -l)
((moved == 57)) || e2e_fail "the sample has $moved places to move USA from, not 57"
# shellcheck disable=SC2016  # an awk program
expect_places "$old" "$db" '
  ($6 == "USA" || $6 == "Germany") && $7 == "" { $7 = $6 == "USA" ? "USA" : "Deutschland"; $6 = "" }
  { print }'
expect_diff "$old" "$db" "Changed places: * MARR 17; 61 in all" "116 Deutschland"
expect_sound "$db" "sound: 300 individuals, 120 marriages, 116 words, 338 places"
echo "PASS"
