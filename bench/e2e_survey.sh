#!/usr/bin/env bash
# The survey of a whole database against the lightest whole read of it: on
# the large database of plaxel-sample --large, plaxel-db survey DIR --plan
# FILE (with the reference data, as installed) against plaxel-db words DIR
# --used on the same files, each run RUNS times (default 5), the two in
# turn, their output into files. Prints the medians and their ratio as rows
# of the benchmark table; details go to stderr. The survey is to take at
# most 3 times as long.
#
#   bash bench/e2e_survey.sh BUILD_DIR [RUNS]
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh" "$@"
RUNS=${2:-5}

bench_make_database large
# The survey writes nothing to the database: it is read as written.
DB=$E2E_DIR/large.pristine

# One run of COMMAND..., its output into E2E_DIR/out; sets BENCH_TOOK.
timed() {
  local start end
  start=$(bench_now)
  "$@" >"$E2E_DIR/out" 2>"$E2E_DIR/err" || e2e_fail "$* failed: $(<"$E2E_DIR/err")"
  end=$(bench_now)
  BENCH_TOOK=$(bench_elapsed "$start" "$end")
}

survey_times=()
words_times=()
for ((i = 1; i <= RUNS; ++i)); do
  timed "$PLAXEL_DB_BIN" words "$DB" --used
  words_times+=("$BENCH_TOOK")
  timed "$PLAXEL_DB_BIN" survey "$DB" --plan "$E2E_DIR/plan.txt"
  survey_times+=("$BENCH_TOOK")
  echo "run $i: survey ${BENCH_TOOK}s, words --used ${words_times[-1]}s" >&2
done
head -n 1 "$E2E_DIR/out" >&2
grep -c '^move\|^county' "$E2E_DIR/plan.txt" | sed 's/^/plan lines: /' >&2

survey=$(bench_median "${survey_times[@]}")
words=$(bench_median "${words_times[@]}")
ratio=$(bench_ratio "$survey" "$words" 2)
bench_row "survey --plan, large database (x$RUNS)" "$survey" "$ratio to words --used (3 at most)"
bench_row "  plaxel-db words --used, same files" "$words" "1.00"
