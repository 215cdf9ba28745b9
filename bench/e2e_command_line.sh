#!/usr/bin/env bash
# The command-line move: plaxel-db move DIR 3,4 USA,USA over the large
# database, its undo log kept and its report (a line for each of the 44,000
# places it changes) written to a file, timed from the start of the process
# to its end, against plaxel-floor, the bare record rewrite, on the same
# files. The two alternate RUNS times (default 5), each on the database put
# back as written and flushed, the log's folder emptied. Prints the medians,
# the ratio to the floor (target at most 1.3) and the median of the paired
# ratios; details go to stderr.
#
#   bash bench/e2e_command_line.sh BUILD_DIR [RUNS]
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh" "$@"
RUNS=${2:-5}

bench_make_database large

move_times=()
floor_times=()
ratios=()
for ((i = 1; i <= RUNS; ++i)); do
  bench_restore large
  read -r floor_took records < <("$PLAXEL_FLOOR_BIN" "$E2E_DIR/large")
  floor_times+=("$floor_took")
  bench_restore large
  rm -rf "$PLAXEL_STATE_DIR"
  start=$(bench_now)
  "$PLAXEL_DB_BIN" move "$E2E_DIR/large" 3,4 USA,USA >"$E2E_DIR/report.txt" ||
    e2e_fail "plaxel-db move failed"
  end=$(bench_now)
  took=$(bench_elapsed "$start" "$end")
  move_times+=("$took")
  ratios+=("$(bench_ratio "$took" "$floor_took")")
  echo "run $i: move ${took}s, floor ${floor_took}s ($records records)," \
    "report $(wc -l <"$E2E_DIR/report.txt") lines" >&2
done
[[ $(tail -n 1 "$E2E_DIR/report.txt") == "Changed places: "*" in all" ]] ||
  e2e_fail "the report does not end as it should: $(tail -n 1 "$E2E_DIR/report.txt")"

move=$(bench_median "${move_times[@]}")
floor=$(bench_median "${floor_times[@]}")
bench_row "plaxel-db move, report to a file (x$RUNS)" "$move" \
  "$(bench_ratio "$move" "$floor" 2)"
bench_row "floor: plaxel-floor, same files" "$floor" "1.00"
printf '%-40s %12s  %.2f (target at most 1.3)\n' "  median of the $RUNS paired ratios" "" \
  "$(bench_median "${ratios[@]}")"
