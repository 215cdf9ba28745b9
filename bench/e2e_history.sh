#!/usr/bin/env bash
# What the number of repairs recorded for a database costs: plaxel-db apply
# of 100 and of 1,000 lines on the sample (each line a move that changes 57
# places, so that each is recorded), and plaxel-db history with 100 and with
# 3,200 repairs recorded. The cost must grow at most linearly with the
# repairs: about ten times for ten times the lines, about thirty for 32
# times the repairs.
#
#   bash bench/e2e_history.sh BUILD_DIR [RUNS]
set -euo pipefail
BUILD=$(realpath "${1:-build}")
RUNS=${2:-5}

WORK=$(mktemp -d "${TMPDIR:-/tmp}/plaxel-bench-history.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
DB_TOOL=$BUILD/plaxel-db

# A list of N lines that move USA down a level and up again, in turn.
write_list() {
  local i
  for ((i = 0; i < $1; ++i)); do
    if ((i % 2 == 0)); then echo "move 3,4 USA,USA"; else echo "move 4,3 USA,USA"; fi
  done >"$WORK/list-$1.txt"
}

# Milliseconds of one run of the command, on a fresh sample and state folder.
time_apply() {
  rm -rf "$WORK/db" "$WORK/state"
  "$BUILD/plaxel-sample" "$WORK/db" >/dev/null
  local start end
  start=$(date +%s%N)
  PLAXEL_STATE_DIR=$WORK/state "$DB_TOOL" apply "$WORK/db" "$WORK/list-$1.txt" >/dev/null
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}

# N recorded repairs: one real log, then copies of it under the next
# numbers, and the counter.
record_repairs() {
  rm -rf "$WORK/hdb" "$WORK/hstate"
  "$BUILD/plaxel-sample" "$WORK/hdb" >/dev/null
  PLAXEL_STATE_DIR=$WORK/hstate "$DB_TOOL" move "$WORK/hdb" 3,4 USA,USA >/dev/null
  local folder log i
  log=$(find "$WORK/hstate" -name 'repair-000001.log')
  folder=$(dirname "$log")
  for ((i = 2; i <= $1; ++i)); do cp "$log" "$folder/$(printf 'repair-%06d.log' "$i")"; done
  echo "$1" >"$folder/last-repair"
}

time_history() {
  local start end lines
  start=$(date +%s%N)
  lines=$(PLAXEL_STATE_DIR=$WORK/hstate "$DB_TOOL" history "$WORK/hdb" | wc -l)
  end=$(date +%s%N)
  ((lines == $1)) || { echo "bench: history listed $lines repairs, not $1" >&2; exit 1; }
  echo $(((end - start) / 1000000))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

write_list 100
write_list 1000
apply_100=$(for ((r = 0; r < RUNS; ++r)); do time_apply 100; done | median)
apply_1000=$(for ((r = 0; r < RUNS; ++r)); do time_apply 1000; done | median)
record_repairs 100
history_100=$(for ((r = 0; r < RUNS; ++r)); do time_history 100; done | median)
record_repairs 3200
history_3200=$(for ((r = 0; r < RUNS; ++r)); do time_history 3200; done | median)

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", (b > 0 ? a / b : 0) }'; }
printf '%-44s %9s ms\n' "apply of 100 lines, sample (x$RUNS)" "$apply_100"
printf '%-44s %9s ms  %s (target about 10 at most)\n' "apply of 1,000 lines, sample" "$apply_1000" \
  "$(ratio "$apply_1000" "$apply_100")"
printf '%-44s %9s ms\n' "history of 100 repairs (x$RUNS)" "$history_100"
printf '%-44s %9s ms  %s (target about 30 at most)\n' "history of 3,200 repairs" "$history_3200" \
  "$(ratio "$history_3200" "$history_100")"
