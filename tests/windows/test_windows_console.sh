# The Windows console as plaxel.exe meets it: no console at all, a window
# too small at the start, a database typed as C:\PAF\DATA (in any letter
# case, with or without the last backslash), and a letter followed by a
# combining mark. Run under wine by tests/windows/run.sh.
source "$(dirname "$0")/../e2e/lib.sh" "$@"

[[ -n ${WINEPREFIX:-} && -d $WINEPREFIX/drive_c ]] || e2e_fail "needs the wine session of run.sh"
[[ -x $PLAXEL_SAMPLE_BIN ]] || e2e_fail "needs PLAXEL_SAMPLE_BIN"
directory_prompt="Enter drive:/path of PAF Data Files :"
banner_last="$(e2e_at 20 'Press any key to continue...')"
menu_last="            Select by number..."

# Standard input not a console: refused at once with one line and status 1.
status=0
$PLAXEL_COMMAND </dev/null >"$E2E_DIR/out" 2>"$E2E_DIR/err" || status=$?
[[ $status == 1 ]] || e2e_fail "status $status with standard input from /dev/null"
[[ ! -s $E2E_DIR/out ]] || e2e_fail "something on standard output: $(cat "$E2E_DIR/out")"
[[ $(tr -d '\r' <"$E2E_DIR/err") == "plaxel: needs a console (standard input and output must be a console window)" ]] ||
  e2e_fail "standard error holds: $(cat "$E2E_DIR/err")"

# A window too small at the start: the notice alone; keys typed meanwhile
# are dropped (Esc would end the program unseen); Ctrl+C refuses the start
# with status 1 and says why, and the shell has its terminal back.
notice="plaxel needs a terminal of at least 80 columns and 25 rows"
e2e_start 70 20
e2e_wait_row 1 "$notice"
e2e_expect_row 2 ""
e2e_keys Escape
e2e_type q
sleep 0.5
e2e_ended && e2e_fail "a key acted while the window was too small"
e2e_shows "PLAXEL" && e2e_fail "the banner was drawn in a 70x20 window"
e2e_keys C-c
e2e_wait_exit
[[ $E2E_EXIT == 1 ]] || e2e_fail "exit status $E2E_EXIT after Ctrl+C at the notice, not 1"
grep -qF "plaxel: the console window is smaller than 80 columns and 25 rows" <<<"$E2E_KEPT" ||
  e2e_fail "no line saying why: $E2E_KEPT"
e2e_type 'echo "typed-$((6 * 7))"'
e2e_keys Enter
e2e_wait_for "typed-42"
e2e_stop

# C:\PAF\DATA, the folder users have: in the prefix's drive C.
paf="$WINEPREFIX/drive_c/PAF"
rm -rf "$paf"
"$PLAXEL_SAMPLE_BIN" "$paf/DATA" >/dev/null || e2e_fail "plaxel-sample failed"
for typed in 'C:\PAF\DATA' 'c:\paf\data\'; do
  e2e_start
  e2e_wait_row 9 "$banner_last"
  e2e_keys Enter
  e2e_wait_row 3 "$directory_prompt"
  e2e_type "$typed"
  e2e_keys Enter
  e2e_wait_row 8 "$menu_last"
  e2e_type 3
  e2e_wait_exit
  [[ $E2E_EXIT == 0 ]] || e2e_fail "$typed: exit status $E2E_EXIT after 3"
  e2e_stop
done
"$PLAXEL_SAMPLE_BIN" "$E2E_DIR/sample" >/dev/null
for f in INDIV2.DAT MARR2.DAT NAME2.DAT; do
  cmp -s "$paf/DATA/$f" "$E2E_DIR/sample/$f" || e2e_fail "$f changed"
done
rm -rf "$paf"

# "nowhere-e" and a combining acute, as an input method sends them: é.
e2e_start
e2e_wait_row 9 "$banner_last"
e2e_keys Enter
e2e_wait_row 3 "$directory_prompt"
e2e_type 'nowhere-e'
e2e_bytes "cc 81"
e2e_wait_row 3 "$directory_prompt nowhere-é"
e2e_keys Enter
e2e_wait_row 5 'PAF data files not found in nowhere-é\'
e2e_type q
e2e_wait_exit
[[ $E2E_EXIT == 0 ]] || e2e_fail "exit status $E2E_EXIT after q"
e2e_stop
echo "PASS"
