# A county insertion typed into the real terminal on the sample database:
# Boston / Suffolk / Massachusetts at level 2, be queried. Eleven places
# without a county get Suffolk unasked; three hold Middlesex and are asked
# about with the bell: "y" (RIN 90), "n" (RIN 227), "y" (MRIN 90). Then the
# same request once more ("r", "s"): of the places it changed none is asked
# about again, only RIN 227, which still holds Middlesex; "n" again, and no
# byte changes. Last the bytes and places on disk.
source "$(dirname "$0")/lib.sh" "$@"
source "$(dirname "$0")/repair_lib.sh"

make_sample sample
db=$E2E_DIR/sample
old=$E2E_DIR/sample.pristine

query_place="$(e2e_at 21 'Place is now Boston, Middlesex, Massachusetts')"
query_question="$(e2e_at 17 'Do you want to replace Middlesex with Suffolk ?  [Y/N]')"

request() {
  e2e_type 2
  e2e_wait_row 10 "          Enter name of City:"
  e2e_expect_row 9 ""
  answer Boston
  e2e_wait_row 11 "          Enter name of County:"
  answer Suffolk
  e2e_wait_row 12 "          Enter name of State:"
  answer Massachusetts
  e2e_wait_row 14 "       Enter Place Level your County is in <2> or <3> :"
  e2e_type 2
  e2e_wait_row 22 "          Select by number..."
  e2e_expect_row 20 "             3> Be queried on Bypass or Overwrite."
  e2e_type 3
}

expect_progress_heading() {
  e2e_expect_row 5 "$(e2e_at 28 '******  STANDBY  *******')"
  e2e_expect_row 7 "$(e2e_at 24 'Inserting County Name "Suffolk"')"
  e2e_expect_row 8 "$(e2e_at 24 'Between "Boston" and "Massachusetts"')"
}

start_at_menu sample
e2e_count_bells
request

# RIN 90 (record 91), death place. Keys that are no answer leave it asked,
# and ring no bell: the refused key's is the next.
e2e_wait_row 12 "$query_place"
e2e_expect_row 13 "$query_question"
e2e_expect_row 10 "$(e2e_at 24 'Checking/Correcting RIN# 91')"
expect_progress_heading
e2e_wait_bells 1
e2e_type x
e2e_keys Enter Down
e2e_keys_read
e2e_expect_row 10 "$(e2e_at 24 'Checking/Correcting RIN# 91')"
e2e_expect_row 12 "$query_place"
e2e_expect_row 13 "$query_question"
e2e_type y

# RIN 227 (record 228), christening place.
e2e_wait_row 10 "$(e2e_at 24 'Checking/Correcting RIN# 228')"
e2e_wait_row 12 "$query_place"
e2e_expect_row 13 "$query_question"
e2e_wait_bells 3
e2e_type n

# MRIN 90 (record 91): the marriages' rows, below those of the individuals.
e2e_wait_row 12 "$(e2e_at 23 'Checking/Correcting MRIN# 91')"
e2e_wait_row 14 "$query_place"
e2e_expect_row 15 "$query_question"
e2e_expect_row 10 "$(e2e_at 24 'Checking/Correcting RIN# 301')"
e2e_expect_row 13 ""
e2e_wait_bells 4
e2e_type y

e2e_wait_row 14 "$ALL_DONE"
e2e_expect_row 12 "$(e2e_at 23 'Checking/Correcting MRIN# 121')"
e2e_expect_row 13 ""
e2e_expect_row 15 ""
expect_progress_heading

# The same request again, on the files as the first run left them.
e2e_type r
e2e_wait_row 16 "$NEW_OR_SAME"
cp -r "$db" "$E2E_DIR/after-first-run"
e2e_type s
e2e_wait_row 8 "$MAIN_MENU_LAST"
request
e2e_wait_row 12 "$query_place"
e2e_expect_row 10 "$(e2e_at 24 'Checking/Correcting RIN# 228')"
e2e_wait_bells 5
e2e_type n
e2e_wait_row 14 "$ALL_DONE"
e2e_expect_row 10 "$(e2e_at 24 'Checking/Correcting RIN# 301')"
e2e_expect_row 12 "$(e2e_at 23 'Checking/Correcting MRIN# 121')"
expect_progress_heading
# No other place was asked about: the refused key's bell is the next.
e2e_keys_read
e2e_type q
e2e_wait_exit
[[ $E2E_EXIT == 0 ]] || e2e_fail "exit status $E2E_EXIT after q"
expect_same "$E2E_DIR/after-first-run" "$db"  # the second run changed nothing

# Against the pristine sample: only county levels (level 2) changed, in the
# eleven empty places and the two Middlesex places answered "y".
expect_bytes_only_at "$old/INDIV2.DAT" "$db/INDIV2.DAT" 92 17-18 29-30 41-42 53-54
expect_bytes_only_at "$old/MARR2.DAT" "$db/MARR2.DAT" 28 12-13
cmp -s "$old/NAME2.DAT" "$db/NAME2.DAT" || e2e_fail "NAME2.DAT changed"
# shellcheck disable=SC2016  # an awk program
expect_places "$old" "$db" '
  $4 == "Boston" && $6 == "Massachusetts" &&
    ($5 == "" || $1 $2 $3 == "I90DEAT" || $1 $2 $3 == "M90MARR") { $5 = "Suffolk" }
  { print }'
expect_diff "$old" "$db" "Changed places: BIRT 3, CHR 0, DEAT 2, BURI 2, MARR 6; 13 in all"
expect_sound "$db" "sound: 300 individuals, 120 marriages, 115 words, 338 places"
echo "PASS"
