# The undo logs through the real plaxel-db: each directory has its own logs
# however it is typed, and two directories whose names differ in letter
# case are two databases; a request of any length is logged and undone; a
# log that was damaged, removed or renamed is named as such and stops the
# undo before anything is written, and no number is given twice; a state
# folder inside the database, or one given relative to where the program
# runs, is refused before anything is made, and no home folder is made.
source "$(dirname "$0")/lib.sh" "$@"
source "$(dirname "$0")/repair_lib.sh"

cd "$E2E_DIR" || e2e_fail "no test folder"

# Runs plaxel-db; sets STATUS, OUT and ERR.
db() {
  STATUS=0
  "$PLAXEL_DB_BIN" "$@" >"$E2E_DIR/out" 2>"$E2E_DIR/err" || STATUS=$?
  OUT=$(cat "$E2E_DIR/out")
  ERR=$(cat "$E2E_DIR/err")
}

expect_status() {
  [[ $STATUS == "$1" ]] || e2e_fail "$2: status $STATUS, $ERR"
}

# --- Two directories, one letter case apart ---
make_sample Cx
cp -r Cx cx
cp -r Cx cx.pristine
db move Cx 3,4 USA,USA
expect_status 0 "move Cx"
db history cx
[[ $OUT == "No repairs are recorded for cx." ]] || e2e_fail "history cx after a repair of Cx: $OUT"
db undo cx
expect_status 1 "undo cx with nothing recorded for it"
expect_same cx.pristine cx
for typed in Cx Cx/ ./Cx "$E2E_DIR/Cx"; do
  db history "$typed"
  [[ $(wc -l <<<"$OUT") == 1 && $(cut -f 4 <<<"$OUT") == "move 3,4 USA,USA" ]] ||
    e2e_fail "history $typed: $OUT"
done
db move cx 3,4 England,England
expect_status 0 "move cx"
for typed in cx cx/ ./cx "$E2E_DIR/cx"; do
  db history "$typed"
  [[ $(wc -l <<<"$OUT") == 1 && $(cut -f 4 <<<"$OUT") == "move 3,4 England,England" ]] ||
    e2e_fail "history $typed: $OUT"
done
db undo ./cx/
expect_status 0 "undo ./cx/"
expect_same cx.pristine cx
db history Cx
[[ $(cut -f 7 <<<"$OUT") == complete ]] || e2e_fail "Cx's repair after the undo of cx's: $OUT"
db undo Cx
expect_status 0 "undo Cx"
expect_same Cx.pristine Cx

# --- A request of any length ---
pairs=(USA,USA)
for ((i = 0; i < 5100; ++i)); do pairs+=("Nowhere-$i,Somewhere-$i"); done
db move Cx 3,4 "${pairs[@]}"
expect_status 0 "a move of 5101 pairs"
db history Cx
newest=$(head -n 1 <<<"$OUT")
request=$(cut -f 4 <<<"$newest")
((${#request} > 65535)) || e2e_fail "the request is only ${#request} bytes: the test proves nothing"
[[ $request == "move 3,4 USA,USA Nowhere-0,Somewhere-0 "*" Nowhere-5099,Somewhere-5099" ]] ||
  e2e_fail "the request as logged: ${request:0:80}...${request: -40}"
[[ $(cut -f 1,5,7 <<<"$newest") == $'2\tINDIV2.DAT 39, MARR2.DAT 17\tcomplete' ]] ||
  e2e_fail "history of the long request: $(cut -f 1,5,6,7 <<<"$newest")"
db undo Cx
expect_status 0 "undo of the long request"
expect_same Cx.pristine Cx

# --- Logs that cannot be trusted ---
make_sample logs
state_of() { "$PLAXEL_DB_BIN" history logs | awk -F'\t' -v n="$1" '$1 == n { print $7 }'; }
db move logs 3,4 USA,USA
expect_status 0 "the first repair of logs"
db move logs 2,2 Berkshsire,Berkshire
expect_status 0 "the second repair of logs"
mkdir -p logs.two && cp logs/*.DAT logs.two/
log=$(find "$PLAXEL_STATE_DIR" -path "*logs-*/repair-000002.log")
[[ -f $log ]] || e2e_fail "no second log for logs: '$log'"
folder=$(dirname "$log")
cp "$folder/repair-000002.log" "$E2E_DIR/log2"

# One byte changed in the middle of the newest, complete log.
size=$(stat -c %s "$folder/repair-000002.log")
printf '\x55' | dd of="$folder/repair-000002.log" bs=1 seek=$((size / 2)) conv=notrunc status=none
[[ $(state_of 2) == "damaged ("* ]] || e2e_fail "a changed byte: state $(state_of 2)"
db undo logs
expect_status 1 "undo over a damaged log"
[[ $ERR == *"repair-000002.log is damaged"*"Nothing was changed."* ]] || e2e_fail "undo said: $ERR"
expect_same logs.two logs

# The newest log removed: known from the counter.
rm "$folder/repair-000002.log"
[[ $(state_of 2) == "missing ("*"repair-000002.log)" ]] || e2e_fail "a removed log: $(state_of 2)"
db undo logs
expect_status 1 "undo over a missing log"
[[ $ERR == *"repair-000002.log is missing"* ]] || e2e_fail "undo said: $ERR"
expect_same logs.two logs

# The header made unreadable.
cp "$E2E_DIR/log2" "$folder/repair-000002.log"
printf '\xff\xff' | dd of="$folder/repair-000002.log" bs=1 seek=12 conv=notrunc status=none
[[ $(state_of 2) == "damaged (its header cannot be read)" ]] || e2e_fail "a header: $(state_of 2)"
db undo logs
expect_status 1 "undo over a damaged header"
expect_same logs.two logs

# Put back, it is undone; the oldest removed, the next repair takes a new
# number and the history still shows the gap.
cp "$E2E_DIR/log2" "$folder/repair-000002.log"
db undo logs
expect_status 0 "undo of the log put back"
rm "$folder/repair-000001.log"
db move logs 3,4 England,England
expect_status 0 "a repair after the oldest log was removed"
db history logs
[[ $(cut -f 1,7 <<<"$OUT" | tr '\t\n' ' ') == "3 complete 2 undone 1 missing ("*"repair-000001.log) " ]] ||
  e2e_fail "history after the oldest log was removed: $OUT"
db undo logs
expect_status 0 "undo of repair 3"
db undo logs
expect_status 1 "undo down to the missing log"
[[ $ERR == "plaxel-db: cannot undo repair 1: its log "*"repair-000001.log is missing"* ]] || e2e_fail "undo said: $ERR"

# --- State folders that are refused ---
make_sample sd1
PLAXEL_STATE_DIR=$E2E_DIR/sd1 db move sd1 3,4 USA,USA
expect_status 2 "a state folder inside the database"
[[ $ERR == *"lies inside the database directory"* ]] || e2e_fail "said: $ERR"
expect_only_the_database sd1
expect_same sd1.pristine sd1
PLAXEL_STATE_DIR=sd2 db move sd1 3,4 USA,USA
expect_status 2 "a relative state folder"
[[ $ERR == *"PLAXEL_STATE_DIR is not an absolute path (sd2)"* ]] || e2e_fail "said: $ERR"
[[ ! -e sd2 ]] || e2e_fail "the relative state folder was made"
env -u PLAXEL_STATE_DIR -u XDG_STATE_HOME HOME="$E2E_DIR/nonexistent" \
  "$PLAXEL_DB_BIN" move sd1 3,4 USA,USA 2>"$E2E_DIR/err" >/dev/null && e2e_fail "a missing home folder"
grep -q "home folder $E2E_DIR/nonexistent is not there" "$E2E_DIR/err" || e2e_fail "said: $(cat "$E2E_DIR/err")"
[[ ! -e nonexistent ]] || e2e_fail "a home folder was made"
expect_same sd1.pristine sd1
echo "PASS"
