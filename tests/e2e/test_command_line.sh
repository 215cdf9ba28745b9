# --help and --version of every program answer on standard output with
# status 0 and no terminal at all (standard input from /dev/null, no
# controlling terminal); any other argument of plaxel is refused with one line
# of usage on standard error and status 2, before the terminal is looked at.
source "$(dirname "$0")/lib.sh" "$@"

bin_dir=$(dirname "$PLAXEL_BIN")
# The release number where it is set.
release=$(sed -nE 's/^project\(plaxel VERSION ([^ )]+).*/\1/p' "$(dirname "$0")/../../CMakeLists.txt")
[[ -n $release ]] || e2e_fail "no release number in CMakeLists.txt"
# The copyright line of the licence, which --version repeats.
copyright=$(grep -m 1 '^Copyright (c) ' "$(dirname "$0")/../../LICENSE")
[[ -n $copyright ]] || e2e_fail "no copyright line in LICENSE"

# Runs a program detached from any terminal; sets STATUS, OUT and ERR.
run_detached() {
  STATUS=0
  setsid -w "$@" </dev/null >"$E2E_DIR/out" 2>"$E2E_DIR/err" || STATUS=$?
  OUT=$(cat "$E2E_DIR/out")
  ERR=$(cat "$E2E_DIR/err")
}

for program in plaxel plaxel-db plaxel-sample; do
  run_detached "$bin_dir/$program" --version
  [[ $STATUS == 0 ]] || e2e_fail "$program --version: status $STATUS, $ERR"
  # The release, then the copyright and the licence it is passed on under.
  [[ $(head -n 1 <<<"$OUT") == "$program $release" ]] || e2e_fail "$program --version said: $OUT"
  [[ $(sed -n 2p <<<"$OUT") == "$copyright" && $(sed -n 3p <<<"$OUT") == *"MIT licence"* ]] ||
    e2e_fail "$program --version does not give LICENSE's copyright and licence: $OUT"
  [[ -z $ERR ]] || e2e_fail "$program --version wrote to standard error: $ERR"

  run_detached "$bin_dir/$program" --help
  [[ $STATUS == 0 ]] || e2e_fail "$program --help: status $STATUS, $ERR"
  [[ $OUT =~ ^usage:\ $program[[:space:]] ]] || e2e_fail "$program --help said: $OUT"
  grep -q -- "--version" <<<"$OUT" || e2e_fail "$program --help does not name --version"
  [[ -z $ERR ]] || e2e_fail "$program --help wrote to standard error: $ERR"
done

for args in "sample" "-x" "--help --version" "--version extra"; do
  # shellcheck disable=SC2086  # the words are the arguments
  run_detached "$PLAXEL_BIN" $args
  [[ $STATUS == 2 ]] || e2e_fail "plaxel $args: status $STATUS"
  [[ -z $OUT ]] || e2e_fail "plaxel $args wrote to standard output: $OUT"
  [[ $(wc -l <"$E2E_DIR/err") == 1 && $ERR == *"usage: plaxel [--help | --version]"* ]] ||
    e2e_fail "plaxel $args: not one line of usage: $ERR"
done

# A standard output that takes nothing is a failure, not a silent success.
status=0
"$PLAXEL_BIN" --version </dev/null >/dev/full 2>"$E2E_DIR/err" || status=$?
[[ $status == 1 ]] || e2e_fail "plaxel --version >/dev/full: status $status"

# With no argument the dialogue still wants its terminal.
run_detached "$PLAXEL_BIN"
[[ $STATUS == 1 && $ERR == *terminal* ]] || e2e_fail "plaxel with no terminal: $STATUS $ERR"
echo "PASS"
