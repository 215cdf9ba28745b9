# The same repairs through plaxel.exe under wine and through the Linux build,
# each on its own copy of the sample database, leave the two copies byte for
# byte the same: a move (levels 3 to 4, USA,USA and Germany,Deutschland, a
# word added) and then, on the same database, a county insertion (Boston /
# Suffolk / Massachusetts at level 2, be queried, answered y, n, y).
# Run under wine by tests/windows/run.sh.
source "$(dirname "$0")/../e2e/lib.sh" "$@"
source "$(dirname "$0")/../e2e/repair_lib.sh"

linux_plaxel=$(realpath "$(dirname "$PLAXEL_SAMPLE_BIN")/plaxel")
[[ -x $linux_plaxel ]] || e2e_fail "needs the Linux plaxel beside plaxel-sample"
windows_command=$PLAXEL_COMMAND

query_question="$(e2e_at 17 'Do you want to replace Middlesex with Suffolk ?  [Y/N]')"

# Both repairs, typed into the program that PLAXEL_COMMAND runs, on FOLDER.
repair() {
  start_at_menu "$1"
  e2e_move_request 3,4 USA,USA Germany,Deutschland
  answer END
  e2e_wait_row 12 "$ALL_DONE"
  e2e_type r
  e2e_wait_row 14 "$NEW_OR_SAME"
  e2e_type s
  e2e_wait_row 8 "$MAIN_MENU_LAST"
  e2e_type 2
  e2e_wait_row 10 "          Enter name of City:"
  answer Boston
  answer Suffolk
  answer Massachusetts
  e2e_wait_row 14 "       Enter Place Level your County is in <2> or <3> :"
  e2e_type 2
  e2e_wait_row 22 "          Select by number..."
  e2e_type 3
  e2e_wait_row 10 "$(e2e_at 24 'Checking/Correcting RIN# 91')"
  e2e_wait_row 13 "$query_question"
  e2e_type y
  e2e_wait_row 10 "$(e2e_at 24 'Checking/Correcting RIN# 228')"
  e2e_wait_row 13 "$query_question"
  e2e_type n
  e2e_wait_row 12 "$(e2e_at 23 'Checking/Correcting MRIN# 91')"
  e2e_wait_row 15 "$query_question"
  e2e_type y
  e2e_wait_row 14 "$ALL_DONE"
  e2e_type q
  e2e_wait_exit
  [[ $E2E_EXIT == 0 ]] || e2e_fail "$1: exit status $E2E_EXIT after q"
  e2e_stop
}

make_sample windows
cp -r "$E2E_DIR/windows.pristine" "$E2E_DIR/linux"
PLAXEL_COMMAND=$windows_command
repair windows
PLAXEL_COMMAND=$(printf '%q' "$linux_plaxel")
repair linux

for f in INDIV2.DAT MARR2.DAT NAME2.DAT; do
  cmp "$E2E_DIR/linux/$f" "$E2E_DIR/windows/$f" >&2 ||
    e2e_fail "$f differs between the Linux and the Windows repair"
  cmp -s "$E2E_DIR/windows.pristine/$f" "$E2E_DIR/windows/$f" && e2e_fail "$f did not change"
done
# And the repairs are the ones asked for: 61 places moved and 13 counties.
expect_diff "$E2E_DIR/windows.pristine" "$E2E_DIR/windows" "Changed places: * 74 in all" \
  "116 Deutschland"
echo "PASS"
