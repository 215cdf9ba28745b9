#!/usr/bin/env bash
# The whole move end to end: the real program in an 80x25 tmux pane, keys
# typed, timed from the Enter that ends the request to "All Done." on the
# screen, progress screen and all; against plaxel-floor, the bare record
# rewrite, on the same files. The two alternate RUNS times (default 5), each
# on the database put back as written and flushed. Prints the two medians
# and their ratio as rows of the benchmark table, and the median of the
# ratios within each pair of neighbouring runs, which holds better when the
# machine's speed drifts during the runs; details go to stderr.
#
#   bash bench/e2e_move.sh BUILD_DIR [RUNS]
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh" "$@"
RUNS=${2:-5}

bench_make_database large
program_times=()
floor_times=()
pair_ratios=()
for ((i = 1; i <= RUNS; ++i)); do
  bench_restore large
  read -r floor_took records < <("$PLAXEL_FLOOR_BIN" "$E2E_DIR/large")
  floor_times+=("$floor_took")

  bench_restore large
  bench_open_menu large
  bench_move
  program_times+=("$BENCH_TOOK")
  bench_quit
  pair_ratios+=("$(awk -v p="$BENCH_TOOK" -v f="$floor_took" 'BEGIN { printf "%.4f", p / f }')")
  echo "run $i: program ${BENCH_TOOK}s, floor ${floor_took}s ($records records)" >&2
done

program=$(bench_median "${program_times[@]}")
floor=$(bench_median "${floor_times[@]}")
ratio=$(awk -v p="$program" -v f="$floor" 'BEGIN { printf "%.2f", p / f }')
bench_row "move end to end, tmux 80x25 (x$RUNS)" "$program" "$ratio"
bench_row "floor: plaxel-floor, same files" "$floor" "1.00"
printf '%-40s %12s  %.2f\n' "  median of the $RUNS paired ratios" "" "$(bench_median "${pair_ratios[@]}")"
