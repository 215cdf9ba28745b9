#!/usr/bin/env bash
# The include check on small trees of its own: it names an include that runs
# upward, in quotes or in angle brackets, with its file and line and fails;
# it passes a tree whose includes run downward and leaves the system's
# headers alone; and it fails a tree with no C++ file rather than pass it.
#
#   bash tests/structure/test_check_includes.sh
set -euo pipefail
check=$(cd "$(dirname "$0")" && pwd)/check_includes.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/plaxel-includes.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A tree of two layers, flow above platform, as the build writes them down.
tree() {
  rm -rf "$work/tree"
  mkdir -p "$work/tree/src/platform" "$work/tree/src/flow"
  printf 'plaxel_layer(platform)\nplaxel_layer(flow platform)\n' >"$work/tree/CMakeLists.txt"
  printf '#include <vector>\n#include <gtest/gtest.h>\n' >"$work/tree/src/platform/file.h"
  printf '#include "platform/file.h"\n#include <flow/flow.h>\n' >"$work/tree/src/flow/flow.cc"
  printf '#pragma once\n' >"$work/tree/src/flow/flow.h"
}

tree
out=$(bash "$check" "$work/tree") || fail "a sound tree was refused: $out"
[[ $out == "check_includes: every include of 3 files runs downward" ]] || fail "a sound tree: $out"

tree
printf '#include <string>\n#include "flow/flow.h"\n#include <flow/flow.h>\n' >"$work/tree/src/platform/file.cc"
status=0
out=$(bash "$check" "$work/tree" 2>&1) || status=$?
expected='src/platform/file.cc:2: includes "flow/flow.h": src/platform may include only: platform
src/platform/file.cc:3: includes "flow/flow.h": src/platform may include only: platform
check_includes: 2 include(s) against the layers'
[[ $status == 1 && $out == "$expected" ]] || fail "upward includes (status $status): $out"

rm -rf "$work/tree/src"
mkdir -p "$work/tree/src"
status=0
out=$(bash "$check" "$work/tree" 2>&1) || status=$?
[[ $status == 1 && $out == *"no C++ file"* ]] || fail "a tree without C++ files (status $status): $out"
echo "PASS"
