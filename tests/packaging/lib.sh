# Helpers for the packaging tests. A test starts with
#   source "$(dirname "$0")/lib.sh" "$@"
# where the arguments are the source folder and the build folder. A tool the
# test needs that is not installed skips the test (status 77), except in CI
# (CI=true), where it fails it: CI installs every one of them.

set -euo pipefail

if [[ $# -lt 2 || ! -d $1 || ! -d $2 ]]; then
  echo "FAIL: usage: bash $(basename "$0") SOURCE_DIR BUILD_DIR" >&2
  exit 1
fi
SOURCE_DIR=$(realpath "$1")
BUILD_DIR=$(realpath "$2")
WORK_DIR=$(mktemp -d -t plaxel-packaging.XXXXXX)
trap 'rm -rf "$WORK_DIR"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

need() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null && continue
    [[ ${CI:-} == true ]] && fail "$tool is not installed"
    echo "SKIP: $tool is not installed" >&2
    exit 77
  done
}

# The release number, as the built program gives it on its first line.
release_version() {
  local line
  line=$("$BUILD_DIR/plaxel" --version </dev/null | sed -n 1p)
  [[ $line =~ ^plaxel\ ([0-9][0-9A-Za-z.+~]*)$ ]] || fail "plaxel --version said: $line"
  echo "${BASH_REMATCH[1]}"
}
