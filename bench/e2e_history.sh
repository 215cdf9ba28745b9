#!/usr/bin/env bash
# What the number of repairs recorded for a database costs: plaxel-db apply
# of 100 and of 1,000 lines on the sample (each line a move that changes 57
# places, so that each is recorded), and plaxel-db history with 100 and with
# 3,200 repairs recorded. The cost must grow at most linearly with the
# repairs: about ten times for ten times the lines, about thirty for 32
# times the repairs.
#
#   bash bench/e2e_history.sh BUILD_DIR [RUNS]
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh" "$@"
RUNS=${2:-5}

WORK=$E2E_DIR
BUILD=$BENCH_BUILD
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
  start=$(bench_now)
  PLAXEL_STATE_DIR=$WORK/state "$DB_TOOL" apply "$WORK/db" "$WORK/list-$1.txt" >/dev/null
  end=$(bench_now)
  bench_elapsed "$start" "$end"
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
  start=$(bench_now)
  lines=$(PLAXEL_STATE_DIR=$WORK/hstate "$DB_TOOL" history "$WORK/hdb" | wc -l)
  end=$(bench_now)
  ((lines == $1)) || e2e_fail "history listed $lines repairs, not $1"
  bench_elapsed "$start" "$end"
}

# The median of RUNS runs of COMMAND...
median_of() {
  local times=() r
  for ((r = 0; r < RUNS; ++r)); do times+=("$("$@")"); done
  bench_median "${times[@]}"
}

write_list 100
write_list 1000
apply_100=$(median_of time_apply 100)
apply_1000=$(median_of time_apply 1000)
record_repairs 100
history_100=$(median_of time_history 100)
record_repairs 3200
history_3200=$(median_of time_history 3200)

bench_row "apply of 100 lines, sample (x$RUNS)" "$apply_100" ""
bench_row "apply of 1,000 lines, sample" "$apply_1000" \
  "$(bench_ratio "$apply_1000" "$apply_100" 1) (target about 10 at most)"
bench_row "history of 100 repairs (x$RUNS)" "$history_100" ""
bench_row "history of 3,200 repairs" "$history_3200" \
  "$(bench_ratio "$history_3200" "$history_100" 1) (target about 30 at most)"
