# Helpers for the end-to-end tests: the real program runs in an interactive
# shell inside a private, detached tmux server whose one pane is exactly the
# size asked for (80x25 unless told otherwise).
#
# A test starts with
#   source "$(dirname "$0")/lib.sh" "$@"
# where the arguments are PLAXEL_BIN and PLAXEL_SAMPLE_BIN. When E2E_RUNNER
# is set, it is the command the program runs under ("wine" for a Windows
# build), and E2E_BATCH_RUNNER the one for a run whose output goes to files
# (E2E_RUNNER unless set); PLAXEL_COMMAND is the program's whole command
# line, as a shell takes it. Every helper fails the test (exit status 1, a message and the
# screen on stderr) when what it waits for does not come within E2E_TIMEOUT
# seconds. The tmux server and the temporary folder are removed however the
# test ends.

set -euo pipefail

if [[ $# -lt 1 || ! -x $1 ]]; then
  echo "FAIL: usage: bash $(basename "$0") PLAXEL_BIN [PLAXEL_SAMPLE_BIN]" >&2
  exit 1
fi
PLAXEL_BIN=$(realpath "$1")
E2E_RUNNER=${E2E_RUNNER:-}
E2E_BATCH_RUNNER=${E2E_BATCH_RUNNER:-$E2E_RUNNER}
PLAXEL_COMMAND="${E2E_RUNNER:+$E2E_RUNNER }$(printf '%q' "$PLAXEL_BIN")"
# shellcheck disable=SC2034  # for tests that want a generated sample database
PLAXEL_SAMPLE_BIN=${2:-}
E2E_TIMEOUT=${E2E_TIMEOUT:-10}
E2E_PROMPT='e2e$'
E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/plaxel-e2e.XXXXXX")
# Repairs keep their undo logs here, never in the state folder of whoever
# runs the tests; the tmux server hands it on to the program.
export PLAXEL_STATE_DIR="$E2E_DIR/state"
E2E_SOCKET="plaxel-e2e-$$-$RANDOM"
E2E_SOCKET_PATH="${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$E2E_SOCKET"
E2E_STARTED=0
unset TMUX

e2e_tmux() { tmux -L "$E2E_SOCKET" -f /dev/null "$@"; }

E2E_PIDS=()
E2E_RUNS_BEFORE=0

# A program that outlived its terminal (a fault under test) is ended by its
# own process id, so that no test leaves one behind.
e2e_cleanup() {
  if [[ $E2E_STARTED == 1 ]]; then e2e_tmux kill-server >/dev/null 2>&1 || true; fi
  # A killed server leaves its socket behind.
  rm -f "$E2E_SOCKET_PATH"
  local pid
  for pid in "${E2E_PIDS[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
  rm -rf "$E2E_DIR"
}
trap e2e_cleanup EXIT

# The visible pane, one line per row, trailing blanks trimmed by tmux.
e2e_screen() { e2e_tmux capture-pane -p -t e2e; }

# The whole pane history of the shell's screen, kept screens included.
e2e_scrollback() { e2e_tmux capture-pane -p -S - -E - -t e2e; }

e2e_fail() {
  echo "FAIL: $*" >&2
  if [[ $E2E_STARTED == 1 ]]; then
    echo "---- screen ----" >&2
    e2e_screen >&2 || true
    echo "----------------" >&2
  fi
  exit 1
}

# Row N (1-based) of the visible pane, without trailing blanks.
e2e_row() { e2e_screen | sed -n "$1p" | sed 's/[[:space:]]*$//'; }

# Polls the pane every 50 ms until `test_fn ARGS...` succeeds.
e2e_poll() {
  local what=$1
  shift
  local deadline=$((SECONDS + E2E_TIMEOUT))
  until "$@"; do
    ((SECONDS < deadline)) || e2e_fail "timed out after ${E2E_TIMEOUT}s waiting for $what"
    sleep 0.05
  done
}

# Captures first and greps after: grep -q on a pipe could cut tmux short, and
# pipefail would then turn a match into a miss.
e2e_shows() {
  local screen
  screen=$(e2e_screen)
  grep -qF -- "$1" <<<"$screen"
}
e2e_row_is() { [[ "$(e2e_row "$1")" == "$2" ]]; }

# Waits until TEXT appears anywhere on the pane.
e2e_wait_for() { e2e_poll "\"$1\" on the screen" e2e_shows "$1"; }

# Waits until row N reads exactly TEXT (trailing blanks aside).
e2e_wait_row() { e2e_poll "row $1 to read \"$2\"" e2e_row_is "$1" "$2"; }

# Checks at once that row N reads exactly TEXT (trailing blanks aside).
e2e_expect_row() {
  local got
  got=$(e2e_row "$1")
  [[ $got == "$2" ]] || e2e_fail "row $1 reads \"$got\", expected \"$2\""
}

# Keys by tmux name (Enter, Escape, F1, Up, C-c, ...).
e2e_keys() { e2e_tmux send-keys -t e2e "$@"; }

# Literal text, one key per character.
e2e_type() { e2e_tmux send-keys -t e2e -l -- "$1"; }

# Bytes as the terminal sends them, each given in hex ("1b 5b 41"), in one
# write: what a key that sends a sequence or a character of several bytes
# does.
e2e_bytes() {
  local hex
  read -ra hex <<<"$*"
  e2e_tmux send-keys -t e2e -H "${hex[@]}"
}

# Starts an interactive shell in a fresh WIDTHxHEIGHT pane (default 80x25)
# whose working folder is E2E_DIR, and waits for its prompt.
e2e_start_shell() {
  local width=${1:-80} height=${2:-25}
  E2E_STARTED=1
  e2e_tmux new-session -d -s e2e -x "$width" -y "$height" -c "$E2E_DIR" \
    env LC_ALL=C.UTF-8 HISTFILE=/dev/null PS1="$E2E_PROMPT " bash --norc --noprofile -i \; \
    set-option -g status off
  local size
  size=$(e2e_tmux display-message -p -t e2e '#{pane_width}x#{pane_height}')
  [[ $size == "${width}x${height}" ]] || e2e_fail "pane is $size, wanted ${width}x${height}"
  e2e_wait_for "$E2E_PROMPT"
}

# Types COMMAND LINE into the shell, followed by a report of its status:
# when it ends the shell prints "plaxel-exit=STATUS" and its prompt. Both run
# in one subshell, so that a program stopped with Ctrl+Z stops the report
# with it and `fg` continues both.
e2e_shell_run() {
  E2E_RUNS_BEFORE=$(e2e_exit_count)
  e2e_type "( $1; echo \"plaxel-exit=\$?\" )"
  e2e_keys Enter
}

# e2e_start_shell, then runs the program in it, with the variables of
# E2E_ENV ("NAME=value ...", if set) in its environment. The program's
# process id lands in E2E_DIR/plaxel.pid.
e2e_start() {
  cat >"$E2E_DIR/run-plaxel" <<SCRIPT
#!/bin/sh
echo \$\$ >"$E2E_DIR/plaxel.pid"
exec env ${E2E_ENV:-} $PLAXEL_COMMAND
SCRIPT
  chmod +x "$E2E_DIR/run-plaxel"
  e2e_start_shell "$@"
  e2e_shell_run ./run-plaxel
  e2e_poll "the program to start" test -s "$E2E_DIR/plaxel.pid"
  if [[ -n $E2E_RUNNER ]]; then
    # Under wine a program now and then does not start at all: it ends at
    # once with a status that is not 0, having shown nothing. It is started
    # again, once, on a cleared pane; a program that showed anything never
    # is.
    e2e_poll "the program to show anything or end" e2e_shown_or_ended
    if ! e2e_shown && [[ $(e2e_last_status) != 0 ]]; then
      local note
      note="e2e: $PLAXEL_COMMAND ended at once, with status $(e2e_last_status), having shown nothing; starting it again"
      echo "$note" >&2
      # ctest keeps a passing test's output to itself: the run's own list.
      [[ -z ${PLAXEL_RESTARTS:-} ]] || echo "$note" >>"$PLAXEL_RESTARTS"
      rm -f "$E2E_DIR/plaxel.pid"
      e2e_type clear
      e2e_keys Enter
      e2e_poll "the pane to be cleared" e2e_pane_is_prompt
      e2e_tmux clear-history
      e2e_shell_run ./run-plaxel
      e2e_poll "the program to start" test -s "$E2E_DIR/plaxel.pid"
    fi
  fi
  E2E_PIDS+=("$(e2e_pid)")
}

# Whether the pane shows anything but the shell's own lines: its prompt and
# command lines and the exit lines of e2e_shell_run.
e2e_shown() { [[ -n $(e2e_screen | grep -v -e '^$' -e '^e2e\$' -e '^plaxel-exit=[0-9]*$') ]]; }
e2e_shown_or_ended() { e2e_shown || e2e_ended; }
e2e_pane_is_prompt() { [[ $(e2e_screen | sed '/^$/d') == "$E2E_PROMPT" ]]; }
# The status of the last run that ended.
e2e_last_status() { e2e_scrollback | sed -n 's/^plaxel-exit=\([0-9][0-9]*\)$/\1/p' | tail -n 1; }

# Ends the tmux server of the last e2e_start, so that another can begin.
e2e_stop() {
  e2e_tmux kill-server >/dev/null 2>&1 || true
  rm -f "$E2E_SOCKET_PATH"
  E2E_STARTED=0
  rm -f "$E2E_DIR/plaxel.pid"
}

# The program's process id.
e2e_pid() { cat "$E2E_DIR/plaxel.pid"; }

# Resizes the pane's window.
e2e_resize() { e2e_tmux resize-window -t e2e -x "$1" -y "$2"; }

# How many runs of e2e_shell_run have ended so far in this shell.
e2e_exit_count() {
  local all
  all=$(e2e_scrollback)
  grep -c '^plaxel-exit=[0-9][0-9]*$' <<<"$all" || true
}
e2e_ended() { (($(e2e_exit_count) > E2E_RUNS_BEFORE)); }
# The line below the last exit line, which is the prompt once the shell is back.
e2e_prompt_after_exit() {
  local all
  all=$(e2e_scrollback)
  [[ $(awk '/^plaxel-exit=[0-9]+$/ { n = NR } { line[NR] = $0 } END { print line[n + 1] }' \
    <<<"$all") == "$E2E_PROMPT"* ]]
}

# Waits until the last run has ended and the shell's prompt is back on the
# line below its exit line. Sets E2E_EXIT to the run's exit status and
# E2E_KEPT to the lines above that exit line (the kept screen at their end).
e2e_wait_exit() {
  e2e_poll "the program to end" e2e_ended
  e2e_poll "the shell prompt below the kept screen" e2e_prompt_after_exit
  local all
  all=$(e2e_scrollback)
  # shellcheck disable=SC2034  # read by the tests
  E2E_EXIT=$(sed -n 's/^plaxel-exit=\([0-9][0-9]*\)$/\1/p' <<<"$all" | tail -n 1)
  E2E_KEPT=$(awk '/^plaxel-exit=[0-9]+$/ { n = NR } { line[NR] = $0 }
                  END { for (i = 1; i < n; ++i) print line[i] }' <<<"$all" |
    sed 's/[[:space:]]*$//')
}

# Checks that the kept screen ends with exactly these lines.
e2e_expect_kept_tail() {
  local want got
  want=$(printf '%s\n' "$@")
  got=$(tail -n "$#" <<<"$E2E_KEPT")
  [[ $got == "$want" ]] || e2e_fail "kept screen ends with
$got
expected
$want"
}

# A tiny database in folder DIR: five individual records and a header record
# in each of the other two files, all zeros.
e2e_make_database() {
  mkdir -p "$1"
  head -c $((5 * 92)) /dev/zero >"$1/INDIV2.DAT"
  head -c 28 /dev/zero >"$1/MARR2.DAT"
  head -c 21 /dev/zero >"$1/NAME2.DAT"
}

# With the program started: past the banner, FOLDER (relative to E2E_DIR) at
# the directory prompt, on to the main menu.
e2e_open_menu() {
  e2e_wait_for "Press any key to continue..."
  e2e_keys Enter
  e2e_wait_for "Enter drive:/path of PAF Data Files :"
  e2e_type "$1"
  e2e_keys Enter
  e2e_wait_for "Select by number..."
}

# From the main menu: menu choice 1, the levels LEVELS, no event excluded,
# then each PAIR typed with Enter. Leaves the program at the next pair's
# prompt, so that the caller types END (and times it, or not).
e2e_move_request() {
  local levels=$1
  shift
  e2e_type 1
  e2e_wait_for "Examples:   2,3     or   3,3"
  e2e_type "$levels"
  e2e_keys Enter
  e2e_wait_for "Do you wish to exclude any events"
  e2e_type n
  e2e_wait_for "Enter up to 10 moves."
  local pair
  for pair in "$@"; do
    e2e_type "$pair"
    e2e_keys Enter
  done
}

# TEXT preceded by blanks so that it starts in column N, as the screen rows
# are given: by column and text.
e2e_at() { printf '%*s%s' "$(($1 - 1))" '' "$2"; }

# Counts the bells the program rings from now on: every BEL byte written to
# the pane, as tmux copies its output to a file. (tmux's bell hook would run
# once for bells that come close together.)
e2e_count_bells() {
  : >"$E2E_DIR/output"
  e2e_tmux pipe-pane -t e2e -o "cat >>'$E2E_DIR/output'"
}
e2e_bells() { tr -cd '\a' <"$E2E_DIR/output" | wc -c; }
e2e_bells_reach() { (($(e2e_bells) >= $1)); }

# Waits for bell number N, and fails when more have rung by then.
e2e_wait_bells() {
  e2e_poll "bell number $1" e2e_bells_reach "$1"
  local rung
  rung=$(e2e_bells)
  ((rung == $1)) || e2e_fail "$rung bells, expected $1"
}

# Shows that the program has read every key typed so far, for a check that
# they did nothing: types a character that code page 437 lacks, which the
# program refuses with a beep once it reads it, and waits for that bell
# (and no other). Needs e2e_count_bells.
e2e_keys_read() {
  local next
  next=$(($(e2e_bells) + 1))
  e2e_type '€'
  e2e_wait_bells "$next"
}
