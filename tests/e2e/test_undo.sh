# A repair through the real terminal is recorded and taken back: the move
# of USA from level 3 to level 4 as the new word "United States" on the
# sample, then `plaxel-db history`, a dry run of `plaxel-db undo` that
# changes nothing, and the undo, after which the three files are the
# pristine ones byte for byte. The log is kept in the state folder, never in
# the database's directory. Then the same repair with no state folder to be
# had (no HOME, no PLAXEL_STATE_DIR), and with one that cannot be made (a
# file in its place): the screen says so, and why, below the dialogue, with
# nothing written until a key; then the repair runs as it always did, and
# leaves no entry.
source "$(dirname "$0")/lib.sh" "$@"
source "$(dirname "$0")/repair_lib.sh"

make_sample sample
db=$E2E_DIR/sample
old=$E2E_DIR/sample.pristine

# The move; with NOTICE (the first sentence of the notice that no log can be
# kept, as many rows as it takes) given, that notice before the pass, and
# then a key.
move_usa() {
  start_at_menu sample
  e2e_move_request 3,4 "USA,United States"
  answer END
  if (($# > 0)); then
    e2e_wait_row 23 "Press any key to continue..."
    local rows notice rest
    rows=$(e2e_screen | sed 's/[[:space:]]*$//' | sed -n '/^ 2 : END$/,/^Press any key/p')
    notice=$(sed -n '3,/^This repair/p' <<<"$rows" | sed '$d' | tr '\n' ' ' | sed 's/ $//')
    rest=$(sed -n '/^This repair/,$p' <<<"$rows" | tr '\n' '|')
    [[ $(sed -n 1,2p <<<"$rows" | tr '\n' '|') == " 2 : END||" && $notice == "$1" &&
      $rest == "This repair runs without one, so plaxel-db undo cannot take it back.||Press any key to continue...|" ]] ||
      e2e_fail "the notice reads \"$(tr '\n' '|' <<<"$rows")\", not \"$1\" and the rest"
    cmp -s "$old/NAME2.DAT" "$db/NAME2.DAT" || e2e_fail "NAME2.DAT was written before the key"
    e2e_type y
  fi
  e2e_wait_row 12 "$ALL_DONE"
  e2e_type q
  e2e_wait_exit
  [[ $E2E_EXIT == 0 ]] || e2e_fail "exit status $E2E_EXIT after q"
  e2e_stop
}

move_usa
expect_only_the_database "$db"
history=$("$PLAXEL_DB_BIN" history "$db")
IFS=$'\t' read -r number _ program request changed words state <<<"$history"
[[ $number == 1 && $program == plaxel && $request == 'move 3,4 "USA,United States"' &&
  $changed == "NAME2.DAT 2, INDIV2.DAT 39, MARR2.DAT 17" && $words == "1 word added" &&
  $state == complete ]] || e2e_fail "history: $history"
logs=$(find "$PLAXEL_STATE_DIR" -name 'repair-*.log' | wc -l)
((logs == 1)) || e2e_fail "$logs logs in the state folder, not 1"

file_state() { (cd "$db" && ls -l --time-style=+%s.%N && md5sum ./*); }
before=$(file_state)
shown=$("$PLAXEL_DB_BIN" undo "$db" --dry-run) || e2e_fail "undo --dry-run: status $?"
[[ $(head -n 1 <<<"$shown") == "Undoing repair 1 (plaxel, "*': move 3,4 "USA,United States") would change:' ]] ||
  e2e_fail "dry run: $(head -n 1 <<<"$shown")"
grep -qx 'Words removed from NAME2.DAT: 1' <<<"$shown" || e2e_fail "dry run: $shown"
[[ $(tail -n 1 <<<"$shown") == "Changed places: "*"; 57 in all" ]] || e2e_fail "dry run: $shown"
[[ $(file_state) == "$before" ]] || e2e_fail "the dry run changed a file"

undone=$("$PLAXEL_DB_BIN" undo "$db") || e2e_fail "undo: status $?"
[[ $undone == "Undid repair 1 (plaxel, "*': move 3,4 "USA,United States"): 2 records of NAME2.DAT, 39 of INDIV2.DAT and 17 of MARR2.DAT put back; 1 word removed.' ]] ||
  e2e_fail "undo said: $undone"
expect_same "$old" "$db"
expect_only_the_database "$db"
[[ $("$PLAXEL_DB_BIN" history "$db" | cut -f 7) == undone ]] || e2e_fail "not marked undone"
status=0
"$PLAXEL_DB_BIN" undo "$db" 2>"$E2E_DIR/err" || status=$?
if ((status != 1)) || ! grep -q "nothing to undo" "$E2E_DIR/err"; then
  e2e_fail "a second undo: status $status, $(cat "$E2E_DIR/err")"
fi

# Without a state folder the repair runs as before and is not recorded.
E2E_ENV="-u HOME -u PLAXEL_STATE_DIR -u XDG_STATE_HOME" move_usa \
  "No undo log can be kept: no state folder: set PLAXEL_STATE_DIR or HOME."
cmp -s "$old/INDIV2.DAT" "$db/INDIV2.DAT" && e2e_fail "the repair without a state folder did nothing"
expect_only_the_database "$db"
[[ $("$PLAXEL_DB_BIN" history "$db" | wc -l) == 1 ]] || e2e_fail "the repair without a log was recorded"

# Nor with a state folder that cannot be made.
cp "$old/"* "$db/"
touch "$E2E_DIR/no-state"
E2E_ENV="PLAXEL_STATE_DIR=$E2E_DIR/no-state" move_usa \
  "No undo log can be kept: $E2E_DIR/no-state: cannot be made: a folder on the way is missing or is a file."
cmp -s "$old/INDIV2.DAT" "$db/INDIV2.DAT" && e2e_fail "the repair without a log did nothing"
expect_only_the_database "$db"
[[ $("$PLAXEL_DB_BIN" history "$db" | wc -l) == 1 ]] || e2e_fail "the repair without a log was recorded"
echo "PASS"
