#!/usr/bin/env bash
# make bench: the in-process benchmarks and the end-to-end ones, then one
# short table: each case, its median time and its ratio to its I/O floor,
# and what the real program costs while waiting and in memory. The detailed
# output of every part is kept in BUILD_DIR/bench/*.log.
#
#   bash bench/run.sh BUILD_DIR        (BENCH_RUNS: runs of each case, default 5)
set -euo pipefail
BUILD=$(realpath "${1:-build}")
HERE=$(cd "$(dirname "$0")" && pwd)
RUNS=${BENCH_RUNS:-5}
LOGS=$BUILD/bench

# Without Google Benchmark the build leaves the benchmarks out; say so.
if [[ ! -x $BUILD/bench/plaxel-bench ]]; then
  echo "bench: $BUILD/bench/plaxel-bench was not built: install Google Benchmark" \
    "(Debian: sudo apt-get install libbenchmark-dev) and run make bench again" >&2
  exit 1
fi

run_part() {
  local log=$LOGS/$1.log
  shift
  if ! "$@" 2>"$log"; then
    echo "bench: $* failed; see $log" >&2
    tail -n 20 "$log" >&2
    exit 1
  fi
}

echo "plaxel benchmarks: $(nproc) cores, $(uname -sr), $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "median of $RUNS runs; a floor makes the same reads, writes and fsyncs bare"
run_part passes "$BUILD/bench/plaxel-bench" --benchmark_repetitions="$RUNS" \
  --benchmark_enable_random_interleaving=true
run_part e2e_move bash "$HERE/e2e_move.sh" "$BUILD" "$RUNS"
run_part e2e_survey bash "$HERE/e2e_survey.sh" "$BUILD" "$RUNS"
echo
run_part e2e_command_line bash "$HERE/e2e_command_line.sh" "$BUILD" "$RUNS"
echo
run_part e2e_history bash "$HERE/e2e_history.sh" "$BUILD" "$RUNS"
echo
run_part e2e_footprint bash "$HERE/e2e_footprint.sh" "$BUILD"
