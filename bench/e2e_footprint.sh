#!/usr/bin/env bash
# What the real program costs while it waits and how much memory a move
# takes, in an 80x25 tmux pane:
#   - the CPU it uses in 10 seconds at the banner and at the main menu
#     (utime + stime from /proc/PID/stat, and the scheduler's exact figure
#     from /proc/PID/schedstat), as a share of one core;
#   - its peak resident size (VmHWM of /proc/PID/status) at the completion
#     prompt after a whole move over a database of 100,000 individuals and
#     over one of 1,000.
# Prints one line per figure; details go to stderr.
#
#   bash bench/e2e_footprint.sh BUILD_DIR [SECONDS]
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh" "$@"
WAIT=${2:-10}
TICKS_PER_SECOND=$(getconf CLK_TCK)

# CPU time of process PID so far: "TICKS NANOSECONDS".
cpu_of() {
  local stat fields
  stat=$(<"/proc/$1/stat")
  # The command name, in parentheses, may hold blanks: fields count from
  # after it (utime is field 14, stime 15).
  read -r -a fields <<<"${stat##*) }"
  local ns
  read -r ns _ <"/proc/$1/schedstat"
  echo "$((fields[11] + fields[12])) $ns"
}

# The share of one core that the program used during WAIT seconds of
# waiting where it stands: "PERCENT_FROM_TICKS PERCENT_FROM_SCHEDSTAT".
idle_share() {
  local pid before after start end
  pid=$(e2e_pid)
  start=$(bench_now)
  before=$(cpu_of "$pid")
  sleep "$WAIT"
  after=$(cpu_of "$pid")
  end=$(bench_now)
  awk -v b="$before" -v a="$after" -v s="$start" -v e="$end" -v hz="$TICKS_PER_SECOND" 'BEGIN {
    split(b, x, " "); split(a, y, " "); wall = e - s
    printf "%.3f %.4f\n", 100 * (y[1] - x[1]) / hz / wall, 100 * (y[2] - x[2]) / 1e9 / wall }'
}

share_row() {
  read -r ticks exact <<<"$2"
  printf '%-40s %11s%%  (%s%% by ticks; target below 1%%)\n' "$1" "$exact" "$ticks"
}

peak_kib() { awk '/^VmHWM:/ { print $2 }' "/proc/$(e2e_pid)/status"; }

bench_make_database large
bench_make_database small --individuals 1000 --marriages 400 --words 330

# Waiting at the banner, then at the main menu.
bench_restore large
e2e_start 80 25
e2e_wait_for "Press any key to continue..."
banner=$(idle_share)
e2e_open_menu large
menu=$(idle_share)
bench_move
peak_large=$(peak_kib)
bench_quit

bench_restore small
bench_open_menu small
bench_move
peak_small=$(peak_kib)
bench_quit

share_row "CPU waiting at the banner, ${WAIT} s" "$banner"
share_row "CPU waiting at the main menu, ${WAIT} s" "$menu"
printf '%-40s %9s KiB\n' "peak resident, move of 100,000 indiv." "$peak_large"
printf '%-40s %9s KiB\n' "peak resident, move of 1,000 indiv." "$peak_small"
printf '%-40s %9s KiB  (target within 1024 KiB)\n' "difference" "$((peak_large - peak_small))"
