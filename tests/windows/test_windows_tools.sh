# plaxel-sample.exe and plaxel-db.exe under wine do what the Linux builds do:
# the same sample database byte for byte, the same listings, checks and
# comparisons (with Windows' CRLF line ends), the same refusals and exit
# statuses, and a directory named with accented letters on the command line.
# Run under wine by tests/windows/run.sh.
source "$(dirname "$0")/../e2e/lib.sh" "$@"
source "$(dirname "$0")/lib.sh"

for program in plaxel-sample plaxel-db; do
  [[ -x $windows_bin/$program.exe ]] || e2e_fail "needs $windows_bin/$program.exe"
  [[ -x $linux_bin/$program ]] || e2e_fail "needs $linux_bin/$program"
done
cd "$E2E_DIR"

# Both systems give the same status, output and error for the arguments.
expect_same() {
  local program=$1
  shift
  run linux "$program" "$@"
  local status=$STATUS out=$OUT err=$ERR
  run windows "$program" "$@"
  [[ $STATUS == "$status" ]] || e2e_fail "$program $*: status $STATUS on Windows, $status on Linux"
  [[ $OUT == "$out" ]] ||
    e2e_fail "$program $*: output differs:
$(diff <(echo "$out") <(echo "$OUT") | head -20)"
  [[ $ERR == "${err//$linux_bin\/$program/$program}" || $ERR == "$err" ]] ||
    e2e_fail "$program $*: standard error \"$ERR\" on Windows, \"$err\" on Linux"
}

# The sample, written by each.
run windows plaxel-sample windows
[[ $STATUS == 0 ]] || e2e_fail "plaxel-sample.exe: status $STATUS: $ERR"
run linux plaxel-sample linux
for f in INDIV2.DAT MARR2.DAT NAME2.DAT; do
  cmp -s linux/$f windows/$f || e2e_fail "plaxel-sample.exe wrote another $f"
done
# A folder that holds a database is refused by both alike.
expect_same plaxel-sample windows
[[ $STATUS != 0 ]] || e2e_fail "plaxel-sample wrote over a database"

expect_same plaxel-sample --version
expect_same plaxel-db --version
expect_same plaxel-db --help
expect_same plaxel-db check windows
expect_same plaxel-db places --all windows
[[ $(wc -l <<<"$OUT") == 1320 ]] || e2e_fail "places --all gave $(wc -l <<<"$OUT") lines"
expect_same plaxel-db check nowhere
[[ $STATUS == 2 ]] || e2e_fail "check of a missing folder: status $STATUS"

# A changed database compared with the original, in both directions.
cp -r windows changed
printf 'X' | dd of=changed/INDIV2.DAT bs=1 seek=$((92 + 20)) conv=notrunc status=none
expect_same plaxel-db diff windows changed
expect_same plaxel-db diff changed windows

# Arguments reach the program as Unicode, whatever the code page.
accented="G$(printf '\xc3\xa9')n$(printf '\xc3\xa9')alogie"
run windows plaxel-sample "$accented"
[[ $STATUS == 0 && -f $accented/INDIV2.DAT ]] || e2e_fail "plaxel-sample.exe $accented: $STATUS $ERR"
expect_same plaxel-db check "$accented"
[[ $STATUS == 0 ]] || e2e_fail "plaxel-db.exe check $accented: status $STATUS"
echo "PASS"
