# A termination signal ends the program wherever it waits, restores the
# terminal and leaves the last screen above the shell prompt, exit status 128
# + the signal number.
source "$(dirname "$0")/lib.sh" "$@"

e2e_make_database "$E2E_DIR/paf"
banner_last="$(e2e_at 20 'Press any key to continue...')"
menu_last="            Select by number..."

# signal, where it arrives (menu: a wait without limit; banner: the timed
# waits between its repaints)
cases=(
  "TERM menu"
  "HUP menu"
  "INT menu"
  "TERM banner"
)
for c in "${cases[@]}"; do
  read -r signal place <<<"$c"
  e2e_start
  e2e_wait_row 9 "$banner_last"
  last=$banner_last
  if [[ $place == menu ]]; then
    e2e_keys Enter
    e2e_wait_row 3 "Enter drive:/path of PAF Data Files :"
    e2e_type 'paf'
    e2e_keys Enter
    e2e_wait_row 8 "$menu_last"
    last=$menu_last
  fi
  kill -"$signal" "$(e2e_pid)"
  e2e_wait_exit
  want=$((128 + $(kill -l "$signal")))
  [[ $E2E_EXIT == "$want" ]] || e2e_fail "SIG$signal at the $place: exit status $E2E_EXIT, not $want"
  e2e_expect_kept_tail "$last"
  # The shell is usable again: the terminal was given back in its own modes.
  e2e_type 'echo "typed-$((6 * 7))"'
  e2e_keys Enter
  e2e_wait_for "typed-42"
  e2e_stop
done
# The terminal goes away (its window is closed): the program ends too, and
# does not linger without a terminal.
e2e_start
e2e_wait_row 9 "$banner_last"
pid=$(e2e_pid)
e2e_stop
e2e_poll "the program to end with its terminal" eval "! kill -0 $pid 2>/dev/null"
echo "PASS"
