# Two programs on one database: while the first holds it (from the main menu
# on), a second one is told that the database is in use, goes back to the
# directory prompt and changes nothing; the first then repairs the database
# exactly as a program running alone does.
source "$(dirname "$0")/lib.sh" "$@"

[[ -x $PLAXEL_SAMPLE_BIN ]] || e2e_fail "needs PLAXEL_SAMPLE_BIN"
"$PLAXEL_SAMPLE_BIN" "$E2E_DIR/paf" >/dev/null
cp -r "$E2E_DIR/paf" "$E2E_DIR/original"
cp -r "$E2E_DIR/paf" "$E2E_DIR/alone"

# The second program runs in a session of its own on the same tmux server.
second() { e2e_tmux "$@"; }
second_shows() {
  local screen
  screen=$(second capture-pane -p -t second)
  grep -qF -- "$1" <<<"$screen"
}
second_wait_for() { e2e_poll "\"$1\" in the second session" second_shows "$1"; }

e2e_start
e2e_open_menu paf

second new-session -d -s second -x 80 -y 25 -c "$E2E_DIR" \
  env LC_ALL=C.UTF-8 HISTFILE=/dev/null PS1="$E2E_PROMPT " bash --norc --noprofile -i
second_wait_for "$E2E_PROMPT"
second send-keys -t second -l -- "$PLAXEL_COMMAND; echo \"second-exit=\$?\""
second send-keys -t second Enter
second_wait_for "Press any key to continue..."
second send-keys -t second Enter
second_wait_for "Enter drive:/path of PAF Data Files :"
second send-keys -t second -l paf
second send-keys -t second Enter
second_wait_for "The database in paf is in use by another program."
second_wait_for "Press any key to continue..."
second send-keys -t second Enter
second_wait_for "Enter drive:/path of PAF Data Files :"
# Enter tries the same directory again: still in use.
second send-keys -t second Enter
second_wait_for "The database in paf is in use by another program."
second send-keys -t second Enter
second_wait_for "Enter drive:/path of PAF Data Files :"
second send-keys -t second C-c
second_wait_for "second-exit=0"
diff -r "$E2E_DIR/paf" "$E2E_DIR/original" >/dev/null || e2e_fail "the second program changed files"

# The first one goes on: a move of USA from level 3 to level 4.
move() {
  e2e_move_request 3,4 USA,USA
  e2e_type END
  e2e_keys Enter
  e2e_wait_for "All Done."
  e2e_type q
  e2e_wait_exit
  [[ $E2E_EXIT == 0 ]] || e2e_fail "exit status $E2E_EXIT"
}
move
diff -r "$E2E_DIR/paf" "$E2E_DIR/original" >/dev/null && e2e_fail "the first program changed nothing"

# The same move by a program alone on a copy of the database.
e2e_shell_run "$PLAXEL_COMMAND"
e2e_open_menu alone
move
diff -r "$E2E_DIR/paf" "$E2E_DIR/alone" >/dev/null ||
  e2e_fail "the first program's repair differs from the same repair made alone"
e2e_stop
echo "PASS"
