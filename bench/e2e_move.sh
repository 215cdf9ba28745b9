#!/usr/bin/env bash
# The whole move end to end: the real program in an 80x25 tmux pane, keys
# typed, timed from the key that starts the pass to "All Done." on the
# screen, progress screen and all; with its undo log (as it always runs),
# without one (a state folder that cannot be made: the key after the notice
# that says so starts the pass), and against
# plaxel-floor, the bare record rewrite, on the same files. The three
# alternate RUNS times (default 5), the floor first and the two moves in
# turn first after it, each on the database put back as written and
# flushed, the log's folder emptied. Prints the medians and their ratios
# to the floor as rows of the benchmark table, the median of the ratios
# within each group of neighbouring runs, which holds better when the
# machine's speed drifts during the runs, and the size of the log; details
# go to stderr.
#
#   bash bench/e2e_move.sh BUILD_DIR [RUNS]
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh" "$@"
RUNS=${2:-5}

bench_make_database large
LOGGED_STATE=$PLAXEL_STATE_DIR
# Where no folder can be made the program repairs without a log.
UNLOGGED_STATE=$E2E_DIR/no-state
touch "$UNLOGGED_STATE"

# One move over E2E_DIR/large with the state folder $1 (and bench_move's
# option $2); sets BENCH_TOOK.
timed_move() {
  export PLAXEL_STATE_DIR=$1
  bench_restore large
  bench_open_menu large
  bench_move "${2:-}"
  bench_quit
}


logged_times=()
unlogged_times=()
floor_times=()
logged_ratios=()
unlogged_ratios=()
log_bytes=0
for ((i = 1; i <= RUNS; ++i)); do
  bench_restore large
  read -r floor_took records < <("$PLAXEL_FLOOR_BIN" "$E2E_DIR/large")
  floor_times+=("$floor_took")

  # The two moves take turns at going first, so that neither always runs
  # on the disk as the floor's run just left it.
  for which in $( ((i % 2)) && echo logged unlogged || echo unlogged logged); do
    if [[ $which == logged ]]; then
      rm -rf "$LOGGED_STATE"
      timed_move "$LOGGED_STATE"
      logged_times+=("$BENCH_TOOK")
      logged_ratios+=("$(bench_ratio "$BENCH_TOOK" "$floor_took")")
      log_bytes=$(find "$LOGGED_STATE" -name 'repair-*.log' -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }')
      logged_took=$BENCH_TOOK
    else
      timed_move "$UNLOGGED_STATE" --notice
      unlogged_times+=("$BENCH_TOOK")
      unlogged_ratios+=("$(bench_ratio "$BENCH_TOOK" "$floor_took")")
      unlogged_took=$BENCH_TOOK
    fi
  done
  echo "run $i: with log ${logged_took}s, without ${unlogged_took}s," \
    "floor ${floor_took}s ($records records), log $log_bytes bytes" >&2
done
export PLAXEL_STATE_DIR=$LOGGED_STATE
((log_bytes > 0)) || e2e_fail "the program kept no undo log"

logged=$(bench_median "${logged_times[@]}")
unlogged=$(bench_median "${unlogged_times[@]}")
floor=$(bench_median "${floor_times[@]}")
bench_row "move end to end, tmux 80x25 (x$RUNS)" "$logged" \
  "$(bench_ratio "$logged" "$floor" 2)"
bench_row "  the same without the undo log" "$unlogged" \
  "$(bench_ratio "$unlogged" "$floor" 2)"
bench_row "floor: plaxel-floor, same files" "$floor" "1.00"
printf '%-40s %12s  %.2f\n' "  median of the $RUNS paired ratios" "" "$(bench_median "${logged_ratios[@]}")"
printf '%-40s %12s  %.2f\n' "  the same without the log" "" "$(bench_median "${unlogged_ratios[@]}")"
printf '  undo log of the move: %s bytes\n' "$log_bytes"
