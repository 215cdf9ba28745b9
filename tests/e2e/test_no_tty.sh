# Without a terminal on standard input or standard output, or with a
# terminal type it cannot drive (unknown, or unable to place the cursor),
# the program refuses at once: status 1, one
# line on standard error saying why, nothing on standard output, no file
# touched.
source "$(dirname "$0")/lib.sh" "$@"

db="$E2E_DIR/db"
e2e_make_database "$db"
touch -d '2001-02-03 04:05:06' "$db" "$db"/*
(cd "$db" && md5sum ./*) >"$E2E_DIR/before.md5"

expect_untouched() {
  (cd "$db" && md5sum -c --quiet "$E2E_DIR/before.md5") || e2e_fail "$1: a file changed"
  [[ $(cd "$db" && echo *) == "INDIV2.DAT MARR2.DAT NAME2.DAT" ]] ||
    e2e_fail "$1: files appeared: $(cd "$db" && echo *)"
  [[ -z $(find "$db" -newermt '2001-02-03 04:05:07') ]] || e2e_fail "$1: the folder was touched"
}

# Standard input not a terminal (and here no terminal at all).
status=0
(cd "$db" && "$PLAXEL_BIN" </dev/null >"$E2E_DIR/out" 2>"$E2E_DIR/err") || status=$?
[[ $status == 1 ]] || e2e_fail "status $status with standard input from /dev/null"
[[ ! -s $E2E_DIR/out ]] || e2e_fail "something on standard output: $(cat "$E2E_DIR/out")"
[[ $(wc -l <"$E2E_DIR/err") == 1 ]] || e2e_fail "not one line on stderr: $(cat "$E2E_DIR/err")"
grep -q "terminal" "$E2E_DIR/err" || e2e_fail "stderr does not say why: $(cat "$E2E_DIR/err")"
expect_untouched "stdin from /dev/null"

# Standard input a terminal, standard output a file: the message appears on
# the terminal through standard error and the shell gets status 1.
e2e_start_shell
e2e_shell_run "(cd db && exec '$PLAXEL_BIN' >../out2)"
e2e_wait_exit
[[ $E2E_EXIT == 1 ]] || e2e_fail "status $E2E_EXIT with standard output to a file"
grep -q "plaxel: .*terminal" <<<"$E2E_KEPT" || e2e_fail "no message on the terminal"
[[ ! -s $E2E_DIR/out2 ]] || e2e_fail "something on standard output: $(cat "$E2E_DIR/out2")"
expect_untouched "stdout to a file"

# A terminal type without a description, and one that cannot place the
# cursor: refused before the screen changes, so that below the command line
# there is only the message.
ln -s "$PLAXEL_BIN" "$E2E_DIR/p"
for type in plaxel-unknown dumb; do
  command="(cd db && TERM=$type exec ../p)"
  e2e_shell_run "$command"
  e2e_wait_exit
  [[ $E2E_EXIT == 1 ]] || e2e_fail "status $E2E_EXIT with TERM=$type"
  [[ $(tail -n 1 <<<"$E2E_KEPT") == "plaxel: "*TERM* ]] || e2e_fail "TERM=$type: no message naming TERM"
  [[ $(tail -n 2 <<<"$E2E_KEPT" | head -n 1) == "$E2E_PROMPT ( $command; "* ]] ||
    e2e_fail "TERM=$type: the terminal shows more than the message: $(tail -n 3 <<<"$E2E_KEPT")"
  expect_untouched "TERM=$type"
done
echo "PASS"
