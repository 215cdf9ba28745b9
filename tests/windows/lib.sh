# shellcheck shell=bash
# Helpers of the Windows tests that hold a program under wine against the
# Linux build of the same sources, sourced after tests/e2e/lib.sh: the two
# builds' folders (PLAXEL_BIN's and PLAXEL_SAMPLE_BIN's), and one run of a
# tool of either.
windows_bin=$(dirname "$PLAXEL_BIN")
linux_bin=$(realpath "$(dirname "$PLAXEL_SAMPLE_BIN")")

# Runs PROGRAM (plaxel-sample or plaxel-db) of SYSTEM (linux or windows)
# with the arguments and nothing on its standard input, in the current
# folder; sets STATUS, OUT and ERR, carriage returns taken out.
run() {
  local system=$1 program=$2
  shift 2
  local command=("$linux_bin/$program")
  [[ $system == windows ]] && command=($E2E_BATCH_RUNNER "$windows_bin/$program.exe")
  STATUS=0
  "${command[@]}" "$@" </dev/null >out 2>err || STATUS=$?
  OUT=$(tr -d '\r' <out)
  ERR=$(tr -d '\r' <err)
}
