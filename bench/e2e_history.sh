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

# A list of N lines that move USA down a level and up again, in turn.
write_list() {
  local i
  for ((i = 0; i < $1; ++i)); do
    if ((i % 2 == 0)); then echo "move 3,4 USA,USA"; else echo "move 4,3 USA,USA"; fi
  done >"$E2E_DIR/list-$1.txt"
}

# One apply of the list of N lines, on a fresh sample and state folder; sets
# BENCH_TOOK (seconds).
time_apply() {
  rm -rf "$E2E_DIR/db" "$E2E_DIR/state"
  "$PLAXEL_SAMPLE_BIN" "$E2E_DIR/db" >/dev/null
  local start end
  start=$(bench_now)
  PLAXEL_STATE_DIR=$E2E_DIR/state "$PLAXEL_DB_BIN" apply "$E2E_DIR/db" "$E2E_DIR/list-$1.txt" \
    >/dev/null || e2e_fail "apply of $1 lines failed"
  end=$(bench_now)
  BENCH_TOOK=$(bench_elapsed "$start" "$end")
}

# N recorded repairs: one real log, then copies of it under the next
# numbers, and the counter.
record_repairs() {
  rm -rf "$E2E_DIR/hdb" "$E2E_DIR/hstate"
  "$PLAXEL_SAMPLE_BIN" "$E2E_DIR/hdb" >/dev/null
  PLAXEL_STATE_DIR=$E2E_DIR/hstate "$PLAXEL_DB_BIN" move "$E2E_DIR/hdb" 3,4 USA,USA >/dev/null ||
    e2e_fail "the repair to copy failed"
  local folder log i
  log=$(find "$E2E_DIR/hstate" -name 'repair-000001.log')
  [[ -f $log ]] || e2e_fail "no log of the repair to copy"
  folder=$(dirname "$log")
  for ((i = 2; i <= $1; ++i)); do cp "$log" "$folder/$(printf 'repair-%06d.log' "$i")"; done
  echo "$1" >"$folder/last-repair"
}

# One history of the N repairs recorded; sets BENCH_TOOK (seconds).
time_history() {
  local start end
  start=$(bench_now)
  PLAXEL_STATE_DIR=$E2E_DIR/hstate "$PLAXEL_DB_BIN" history "$E2E_DIR/hdb" >"$E2E_DIR/history" ||
    e2e_fail "history failed"
  end=$(bench_now)
  BENCH_TOOK=$(bench_elapsed "$start" "$end")
  local lines
  lines=$(wc -l <"$E2E_DIR/history")
  ((lines == $1)) || e2e_fail "history listed $lines repairs, not $1"
}

# The median of RUNS runs of COMMAND..., which sets BENCH_TOOK, into
# BENCH_MEDIAN; in this shell, so that a failure ends the script.
median_of() {
  local times=() r
  for ((r = 0; r < RUNS; ++r)); do
    "$@"
    times+=("$BENCH_TOOK")
  done
  BENCH_MEDIAN=$(bench_median "${times[@]}")
}

write_list 100
write_list 1000
median_of time_apply 100
apply_100=$BENCH_MEDIAN
median_of time_apply 1000
apply_1000=$BENCH_MEDIAN
record_repairs 100
median_of time_history 100
history_100=$BENCH_MEDIAN
record_repairs 3200
median_of time_history 3200
history_3200=$BENCH_MEDIAN

bench_row "apply of 100 lines, sample (x$RUNS)" "$apply_100" ""
bench_row "apply of 1,000 lines, sample" "$apply_1000" \
  "$(bench_ratio "$apply_1000" "$apply_100" 1) (target about 10 at most)"
bench_row "history of 100 repairs (x$RUNS)" "$history_100" ""
bench_row "history of 3,200 repairs" "$history_3200" \
  "$(bench_ratio "$history_3200" "$history_100" 1) (target about 30 at most)"
