# Typed characters reach the program whole, in any locale. In an ASCII
# locale (LC_ALL=C) a non-ASCII key is refused with one beep, and the keys
# after it, Enter too, are all kept. In UTF-8 a letter followed by a
# combining mark ("Cafe" and U+0301) is the code page's accented letter
# (é, byte 130), shown and stored as such.
source "$(dirname "$0")/lib.sh" "$@"
source "$(dirname "$0")/repair_lib.sh"

directory_prompt="Enter drive:/path of PAF Data Files :"

# An ASCII locale: "München" and Enter typed at once.
# shellcheck disable=SC2034  # read by e2e_start
E2E_ENV="LC_ALL=C"
e2e_start
e2e_count_bells
e2e_wait_row 9 "$(e2e_at 20 'Press any key to continue...')"
e2e_keys Enter
e2e_wait_row 3 "$directory_prompt"
e2e_bytes "4d c3 bc 6e 63 68 65 6e 0d"
e2e_wait_row 5 'PAF data files not found in Mnchen\'
e2e_expect_row 3 "$directory_prompt Mnchen"
e2e_wait_bells 1
# Typed at a person's pace, each key a moment after the one before.
e2e_keys Enter
e2e_wait_row 3 "$directory_prompt"
for hex in 4d "c3 bc" 6e 63 68 65 6e 0d; do
  e2e_bytes "$hex"
  sleep 0.15
done
e2e_wait_row 5 'PAF data files not found in Mnchen\'
e2e_wait_bells 2
e2e_stop

# UTF-8: a move of Germany to a new word typed with a combining acute,
# levels 3 to 3, so that the four places of Germany now read Café.
# shellcheck disable=SC2034
E2E_ENV="LC_ALL=C.UTF-8"
make_sample sample
db=$E2E_DIR/sample
old=$E2E_DIR/sample.pristine
start_at_menu sample
e2e_count_bells
e2e_move_request 3,3
e2e_wait_row 20 " 1 :"
e2e_type "Germany,"
e2e_bytes "43 61 66 65 cc 81"
e2e_wait_row 20 " 1 : Germany,Café"
# No bell before the refused key's: the combining mark was taken.
e2e_keys_read
e2e_keys Enter
e2e_wait_row 21 " 2 :"
answer END
e2e_wait_for "$ALL_DONE"
e2e_type q
e2e_wait_exit
[[ $E2E_EXIT == 0 ]] || e2e_fail "exit status $E2E_EXIT after q"
# The word is stored in code page 437: C a f and byte 130.
LC_ALL=C grep -q $'Caf\x82' "$db/NAME2.DAT" || e2e_fail "NAME2.DAT does not hold Caf and byte 130"
# shellcheck disable=SC2016  # an awk program
expect_places "$old" "$db" '$6 == "Germany" { $6 = "Café" } { print }'
expect_diff "$old" "$db" "Changed places: * 4 in all" "116 Café"
echo "PASS"
