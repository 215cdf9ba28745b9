# The directory prompt: a folder without the database gives the recovery
# screen naming it as typed (characters shown through code page 437, a
# character it lacks refused), "q" there quits; a folder with the database
# reaches the main menu, which ignores keys it does not know and quits on "3".
source "$(dirname "$0")/lib.sh" "$@"

directory_prompt="Enter drive:/path of PAF Data Files :"
workdir_listing() { (cd "$E2E_DIR" && find . | sort); }

# Missing folder, typed with a mistake taken back with Backspace, an accented
# letter and a euro sign: the euro has no code page 437 byte and is refused;
# the accented letter goes through.
before=$(workdir_listing)
e2e_start
e2e_wait_row 9 "$(e2e_at 20 'Press any key to continue...')"
e2e_keys Enter
e2e_wait_row 3 "$directory_prompt"
e2e_type 'no€wherX'
e2e_keys BSpace
e2e_type 'e-é'
e2e_wait_row 3 "$directory_prompt nowhere-é"
e2e_keys Enter
e2e_wait_row 5 'PAF data files not found in nowhere-é\'
e2e_expect_row 4 ""
e2e_expect_row 6 ""
e2e_expect_row 7 "Press <ENTER> to re-enter or <Q> to Quit"
e2e_keys q
e2e_wait_exit
[[ $E2E_EXIT == 0 ]] || e2e_fail "exit status $E2E_EXIT after q"
e2e_expect_kept_tail \
  "$directory_prompt nowhere-é" \
  "" \
  'PAF data files not found in nowhere-é\' \
  "" \
  "Press <ENTER> to re-enter or <Q> to Quit"
e2e_stop
after=$(workdir_listing)
[[ $after == "$before"$'\n'./run-plaxel ]] || e2e_fail "files appeared: $after"

# A folder with the database: the main menu; unknown keys change nothing
# (once a refused key's beep shows that they were read) and "3" quits
# without changing a byte of the files.
e2e_make_database "$E2E_DIR/paf"
cp -r "$E2E_DIR/paf" "$E2E_DIR/paf-copy"
menu=(
  ""
  "            Would you like to:"
  ""
  "               1> Move names between place levels."
  "               2> Insert missing county names."
  "               3> Quit"
  ""
  "            Select by number..."
)
e2e_start
e2e_wait_row 9 "$(e2e_at 20 'Press any key to continue...')"
e2e_keys Enter
e2e_wait_row 3 "$directory_prompt"
e2e_type 'paf'
e2e_keys Enter
e2e_wait_row 8 "${menu[7]}"
e2e_count_bells
for r in "${!menu[@]}"; do e2e_expect_row $((r + 1)) "${menu[r]}"; done
e2e_keys 4 x Enter Up F1 Escape
e2e_type 'Q'
e2e_keys_read
for r in "${!menu[@]}"; do e2e_expect_row $((r + 1)) "${menu[r]}"; done
for r in $(seq 9 25); do e2e_expect_row "$r" ""; done
e2e_keys 3
e2e_wait_exit
[[ $E2E_EXIT == 0 ]] || e2e_fail "exit status $E2E_EXIT after 3"
e2e_expect_kept_tail "${menu[@]:1}"
diff -r "$E2E_DIR/paf" "$E2E_DIR/paf-copy" >/dev/null || e2e_fail "the database changed"
e2e_stop
echo "PASS"
