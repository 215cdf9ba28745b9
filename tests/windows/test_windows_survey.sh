# plaxel-db.exe survey under wine: with no iso-codes folder beside it, its
# first line says the findings rest on the database alone, and the rest of
# its report, and its plan, are the Linux build's with --no-reference; with
# PLAXEL_ISO_CODES naming the folder of Debian's iso-codes, they are the
# Linux build's with the reference data. Its plan runs with apply --dry-run
# under Windows. Run under wine by tests/windows/run.sh.
source "$(dirname "$0")/../e2e/lib.sh" "$@"
source "$(dirname "$0")/lib.sh"

[[ -x $windows_bin/plaxel-db.exe ]] || e2e_fail "needs $windows_bin/plaxel-db.exe"
[[ -x $linux_bin/plaxel-db ]] || e2e_fail "needs $linux_bin/plaxel-db"
iso_codes=/usr/share/iso-codes/json
[[ -f $iso_codes/iso_3166-2.json ]] || e2e_fail "needs iso-codes in $iso_codes"
cd "$E2E_DIR"
"$linux_bin/plaxel-sample" sample >/dev/null

# Runs plaxel-db of SYSTEM (linux or windows) with the arguments, which must
# succeed; sets OUT.
db() {
  local system=$1
  shift
  run "$system" plaxel-db "$@"
  [[ $STATUS == 0 ]] || e2e_fail "$system plaxel-db $*: status $STATUS: $ERR"
}

# The plan without its header's lines of time, command and reference data.
plan_body() { tr -d '\r' <"$1" | grep -v '^# \(Written\|Command\|Reference data\): '; }

db linux survey sample --plan linux.plan --no-reference
linux=$OUT
unset PLAXEL_ISO_CODES
db windows survey sample --plan windows.plan
first=$(head -n 1 <<<"$OUT")
[[ $first == "Reference data: none ("*"iso-codes\\iso_3166-1.json: no such directory); the findings rest on the database's own evidence alone" ]] ||
  e2e_fail "the first line on Windows without iso-codes: $first"
[[ $(tail -n +2 <<<"$OUT") == "$(tail -n +2 <<<"$linux" | sed 's/linux\.plan/windows.plan/g')" ]] ||
  e2e_fail "the report differs from Linux's without reference data:
$(diff <(tail -n +2 <<<"$linux") <(tail -n +2 <<<"$OUT") | head -20)"
[[ $(plan_body windows.plan) == "$(plan_body linux.plan | sed 's/linux\.plan/windows.plan/g')" ]] ||
  e2e_fail "the plan differs from Linux's: $(diff <(plan_body linux.plan) <(plan_body windows.plan) | head -20)"
db windows apply sample windows.plan --dry-run

# With the reference data named, as a Windows path.
db linux survey sample --plan linux.plan
linux=$OUT
PLAXEL_ISO_CODES=$(winepath -w "$iso_codes" 2>/dev/null) || e2e_fail "winepath cannot name $iso_codes"
export PLAXEL_ISO_CODES
db windows survey sample --plan windows.plan
[[ $(head -n 1 <<<"$OUT") == "Reference data: ISO 3166 codes from $PLAXEL_ISO_CODES" ]] ||
  e2e_fail "the first line on Windows with iso-codes: $(head -n 1 <<<"$OUT")"
[[ $(tail -n +2 <<<"$OUT") == "$(tail -n +2 <<<"$linux" | sed 's/linux\.plan/windows.plan/g')" ]] ||
  e2e_fail "the report differs from Linux's with reference data:
$(diff <(tail -n +2 <<<"$linux") <(tail -n +2 <<<"$OUT") | head -20)"
[[ $(plan_body windows.plan) == "$(plan_body linux.plan | sed 's/linux\.plan/windows.plan/g')" ]] ||
  e2e_fail "the plan with reference data differs from Linux's"
grep -q '^move 3,4 USA,USA$' windows.plan || e2e_fail "no move of USA in the plan"
db windows apply sample windows.plan --dry-run
grep -q "Changed places" <<<"$OUT" || e2e_fail "the dry run reported nothing: $OUT"
echo "PASS"
