# plaxel-db.exe's repairs under wine do what the Linux plaxel-db's do, each on
# its own copy of the sample: the same lines printed and the same files byte
# for byte after a move and a county insertion that overwrites, and after a
# county insertion that asks on the console (--policy ask), answered y, n, y
# in the pane, or ended by Ctrl+C at a question (status 130, as SIGINT).
# Run under wine by tests/windows/run.sh.
source "$(dirname "$0")/../e2e/lib.sh" "$@"

windows_db="$(dirname "$PLAXEL_BIN")/plaxel-db.exe"
linux_db=$(realpath "$(dirname "$PLAXEL_SAMPLE_BIN")/plaxel-db")
[[ -x $windows_db && -x $linux_db ]] || e2e_fail "needs plaxel-db.exe and the Linux plaxel-db"
"$PLAXEL_SAMPLE_BIN" "$E2E_DIR/sample" >/dev/null || e2e_fail "plaxel-sample failed"
cd "$E2E_DIR"

# Runs plaxel-db of SYSTEM (linux or windows) on its copy of the database,
# SYSTEM.db; sets STATUS and OUT (carriage returns taken out, the copy's name
# as "DB").
db() {
  local system=$1 command=("$linux_db")
  shift
  [[ $system == windows ]] && command=($E2E_BATCH_RUNNER "$windows_db")
  local args=() arg
  for arg in "$@"; do args+=("${arg//DB/$system.db}"); done
  STATUS=0
  "${command[@]}" "${args[@]}" </dev/null >out 2>&1 || STATUS=$?
  OUT=$(tr -d '\r' <out)
  OUT=${OUT//$system.db/DB}
}

expect_same_repair() {
  db linux "$@"
  local status=$STATUS out=$OUT
  db windows "$@"
  [[ $STATUS == "$status" ]] || e2e_fail "$*: status $STATUS on Windows, $status on Linux"
  [[ $OUT == "$out" ]] || e2e_fail "$*: output differs:
$(diff <(echo "$out") <(echo "$OUT") | head -20)"
}

# The two copies hold the same bytes, and INDIV2.DAT has changed.
expect_same_files() {
  local f
  for f in INDIV2.DAT MARR2.DAT NAME2.DAT; do
    cmp -s "linux.db/$f" "windows.db/$f" || e2e_fail "$1: $f differs between Linux and Windows"
  done
  cmp -s sample/INDIV2.DAT windows.db/INDIV2.DAT && e2e_fail "$1: INDIV2.DAT did not change"
  return 0
}

cp -r sample linux.db
cp -r sample windows.db
expect_same_repair move DB 3,4 USA,USA Germany,Deutschland
[[ $STATUS == 0 && $OUT == *"61 in all" ]] || e2e_fail "the move: $STATUS $OUT"
expect_same_repair county DB Boston Suffolk Massachusetts --level 2 --policy overwrite
[[ $STATUS == 0 ]] || e2e_fail "the county insertion: $STATUS $OUT"
expect_same_files "a move and a county insertion"

# Asked on the console: plaxel-db of SYSTEM in the pane, each question
# answered with the next key of KEYS (tmux key names); the run must end with
# STATUS.
query="Do you want to replace Middlesex with Suffolk ?  [Y/N]"
questions_reach() { (($(e2e_scrollback | grep -cF "$query") >= $1)); }
ask() {
  local system=$1 status=$2 command=$linux_db
  shift 2
  [[ $system == windows ]] && command="$E2E_RUNNER $windows_db"
  rm -rf "$system.db"
  cp -r sample "$system.db"
  e2e_start_shell
  e2e_shell_run "$command county $system.db Boston Suffolk Massachusetts --level 2 --policy ask"
  local key n=0
  for key in "$@"; do
    n=$((n + 1))
    e2e_poll "question $n" questions_reach "$n"
    e2e_keys "$key"
  done
  e2e_wait_exit
  [[ $E2E_EXIT == "$status" ]] || e2e_fail "$system, keys $*: exit status $E2E_EXIT, not $status"
  grep -qF "RIN 90: Place is now Boston, Middlesex, Massachusetts" <<<"$E2E_KEPT" ||
    e2e_fail "$system: the first question does not name RIN 90: $E2E_KEPT"
  e2e_stop
}
ask linux 0 y n y
ask windows 0 y n y
expect_same_files "a county insertion answered on the console"

# Ctrl+C at the second question ends the run as SIGINT does, the places
# before it repaired and none after.
ask linux 130 y C-c
ask windows 130 y C-c
expect_same_files "a county insertion ended by Ctrl+C at a question"
echo "PASS"
