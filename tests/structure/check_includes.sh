#!/usr/bin/env bash
# The layers, as the build writes them down: every #include "..." of every
# C++ file of the tree (tests, tools, benchmarks and fuzzers too) must name
# a header of its own folder's layer or of one below it. A file that
# includes upward or sideways is named with its line and the rule it
# breaks, and the check fails.
#
#   bash tests/structure/check_includes.sh [SOURCE_DIR]
set -euo pipefail
cd "${1:-$(dirname "$0")/../..}"

# What the sources of each folder may include, by the first part of the
# path included ("platform/x.h" is in src/platform, "tools/plaxel_db/x.h" in
# that tool). Headers of the build itself (plaxel_version.h) are no layer's.
# The layers of src/ and the layers each links, read from the build's own
# plaxel_layer(LAYER BELOW...) lines, so that the two cannot differ.
declare -A below=()
all_layers=
while read -r layer rest; do
  below[$layer]=$rest
  all_layers+="${all_layers:+ }$layer"
done < <(sed -nE 's/^plaxel_layer\(([a-z_]+)( [a-z_ ]+)?\)$/\1\2/p' CMakeLists.txt)
[[ -v below[platform] && -v below[flow] ]] || {
  echo "structure: no plaxel_layer lines for platform and flow in CMakeLists.txt" >&2
  exit 1
}

# The folders a file may include from: its layer and those below it, and
# for tests the test library (never a shipped program's).
allowed_for() {
  local file=$1 test=0
  # A test, or a header that only tests include (NAME_test_support.h).
  [[ $file == *_test.cc || $file == *_test_support.h ]] && test=1
  case $file in
    src/main.cc) echo "$all_layers" ;;
    src/*)
      local layer=${file#src/}
      layer=${layer%%/*}
      [[ -v below[$layer] ]] || { echo "?"; return; }
      echo "$layer${below[$layer]:+ ${below[$layer]}}$( ((test)) && echo " testing")"
      ;;
    testing/*) echo "$all_layers testing" ;;
    tools/*)
      local tool=${file#tools/}
      tool=tools/${tool%%/*}
      if ((test)); then
        echo "$all_layers $tool testing tools/plaxel_sample"
      else
        echo "$all_layers $tool"
      fi
      ;;
    tests/*) echo "$all_layers testing tools/plaxel_db tools/plaxel_sample" ;;
    bench/*) echo "$all_layers testing bench tools/plaxel_sample" ;;
    fuzz/*) echo "$all_layers testing" ;;
    *) echo "?" ;;
  esac
}

# The folder an included path lies in, as allowed_for names folders.
folder_of() {
  case $1 in
    tools/*/*) local rest=${1#tools/}; echo "tools/${rest%%/*}" ;;
    */*) echo "${1%%/*}" ;;
    *) echo "" ;;
  esac
}

# Every C++ file of the tree's folders, tracked or not yet: a file not yet
# added to git is built all the same.
files=()
for folder in src testing tools tests bench fuzz; do
  [[ -d $folder ]] || continue
  while IFS= read -r file; do files+=("$file"); done < <(find "$folder" \( -name '*.cc' -o -name '*.h' \) -type f | LC_ALL=C sort)
done
((${#files[@]} > 0)) || {
  echo "check_includes: no C++ file under src, testing, tools, tests, bench or fuzz" >&2
  exit 1
}
# The project's own folders: an include in angle brackets that names one is
# held to the layers too (src is an include root); others are the system's.
own_folders=" $all_layers testing bench fuzz tests "

failures=0
for file in "${files[@]}"; do
  allowed=$(allowed_for "$file")
  if [[ $allowed == "?" ]]; then
    echo "$file: not in any layer (the check knows src/LAYER, testing, tools, tests, bench and fuzz)"
    failures=$((failures + 1))
    continue
  fi
  while IFS=: read -r line quote included; do
    folder=$(folder_of "$included")
    [[ -z $folder ]] && continue
    [[ $quote == '<' && $folder != tools/* && $own_folders != *" $folder "* ]] && continue
    if [[ " $allowed " != *" $folder "* ]]; then
      echo "$file:$line: includes \"$included\": $(dirname "$file") may include only: $allowed"
      failures=$((failures + 1))
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "$file" |
    sed -E 's/^([0-9]+):[^"<]*([<"])([^">]*)[">].*/\1:\2:\3/')
done

if ((failures > 0)); then
  echo "check_includes: $failures include(s) against the layers" >&2
  exit 1
fi
echo "check_includes: every include of ${#files[@]} files runs downward"
