#!/usr/bin/env bash
# Helpers for the end-to-end benchmarks, on top of the end-to-end tests'
# tmux harness. A script starts with
#   source "$(dirname "$0")/lib.sh" BUILD_DIR
# and gets PLAXEL_BIN, PLAXEL_SAMPLE_BIN, PLAXEL_DB_BIN, PLAXEL_FLOOR_BIN, a
# private tmux server and a scratch folder E2E_DIR, removed however the
# script ends.

BENCH_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BENCH_BUILD=$(realpath "${1:?usage: bash $0 BUILD_DIR}")
shift
PLAXEL_FLOOR_BIN=$BENCH_BUILD/bench/plaxel-floor
PLAXEL_DB_BIN=$BENCH_BUILD/plaxel-db
for bin in "$BENCH_BUILD/plaxel" "$BENCH_BUILD/plaxel-sample" "$PLAXEL_DB_BIN" "$PLAXEL_FLOOR_BIN"; do
  [[ -x $bin ]] || { echo "bench: $bin is not built" >&2; exit 1; }
done
# A whole move over a large database takes longer than any test step.
E2E_TIMEOUT=${E2E_TIMEOUT:-120}
# shellcheck source=tests/e2e/lib.sh
source "$BENCH_ROOT/tests/e2e/lib.sh" "$BENCH_BUILD/plaxel" "$BENCH_BUILD/plaxel-sample"

# Writes a large database into E2E_DIR/NAME.pristine with the sample
# generator's OPTIONS (the generator's summary goes to stderr).
bench_make_database() {
  local name=$1
  shift
  "$PLAXEL_SAMPLE_BIN" --large "$E2E_DIR/$name.pristine" "$@" >&2
}

# Puts E2E_DIR/NAME back as it was written and forces it onto the disk, so
# that every run starts from the same bytes with clean pages in the cache.
bench_restore() {
  local name=$1
  mkdir -p "$E2E_DIR/$name"
  cp "$E2E_DIR/$name.pristine/"* "$E2E_DIR/$name/"
  sync "$E2E_DIR/$name/"*
}

# Now, in seconds with microseconds, without starting a process.
bench_now() { echo "$EPOCHREALTIME"; }

# The seconds from START to END, two times of bench_now.
bench_elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.6f", b - a }'; }

# A over B with DIGITS decimals (4 unless given); 0 where B is 0.
bench_ratio() {
  awk -v a="$1" -v b="$2" -v d="${3:-4}" 'BEGIN { printf "%." d "f", (b > 0 ? a / b : 0) }'
}

# Polls the pane as fast as tmux answers until TEXT shows: for timing, where
# the 50 ms steps of e2e_wait_for are too coarse.
bench_wait_for() {
  local deadline=$((SECONDS + E2E_TIMEOUT))
  until e2e_shows "$1"; do
    ((SECONDS < deadline)) || e2e_fail "timed out after ${E2E_TIMEOUT}s waiting for \"$1\""
  done
}

# Starts the program and brings it to its main menu on the database in
# E2E_DIR/NAME.
bench_open_menu() {
  e2e_start 80 25
  e2e_open_menu "$1"
}

# From the main menu: the move USA,USA from level 3 to level 4 with no event
# excluded, the request every large database is made for. Times from the
# key that starts the pass to "All Done." on the screen: the Enter that ends
# the request, or, with --notice (a repair that keeps no undo log, whose
# notice waits for a key before the pass), the key after the notice. Sets
# BENCH_TOOK (seconds) and leaves the program at the completion prompt.
bench_move() {
  local notice=${1:-}
  e2e_move_request 3,4 USA,USA
  e2e_wait_for " 2 :"
  e2e_type END
  e2e_wait_for " 2 : END"
  if [[ $notice == --notice ]]; then
    e2e_keys Enter
    e2e_wait_for "Press any key to continue..."
  fi
  local start end
  start=$(bench_now)
  if [[ $notice == --notice ]]; then e2e_type y; else e2e_keys Enter; fi
  bench_wait_for "All Done."
  end=$(bench_now)
  # shellcheck disable=SC2034  # read by the scripts
  BENCH_TOOK=$(bench_elapsed "$start" "$end")
}

# Ends the program from the completion prompt and stops its tmux server.
bench_quit() {
  e2e_type q
  e2e_wait_exit
  e2e_stop
}

# The median of the numbers given.
bench_median() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 }
    END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.6f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# A row of the summary table: LABEL, SECONDS and the RATIO text.
bench_row() {
  awk -v label="$1" -v t="$2" -v ratio="$3" 'BEGIN {
    if (t >= 1) time = sprintf("%.3f s", t); else time = sprintf("%.2f ms", t * 1000)
    printf "%-40s %12s  %s\n", label, time, ratio }'
}
