# A database file that is not a regular file (a FIFO, a link to a device) is
# refused as a missing one: the recovery screen comes at once, without the
# program waiting in the open, and it ends there by "q" or by a termination
# signal.
source "$(dirname "$0")/lib.sh" "$@"

e2e_make_database "$E2E_DIR/fifo"
rm "$E2E_DIR/fifo/INDIV2.DAT"
mkfifo "$E2E_DIR/fifo/INDIV2.DAT"
e2e_make_database "$E2E_DIR/device"
ln -sf /dev/zero "$E2E_DIR/device/INDIV2.DAT"

# folder, how the recovery is left, the exit status
cases=(
  "fifo TERM 143"
  "device q 0"
)
for c in "${cases[@]}"; do
  read -r folder way status <<<"$c"
  e2e_start
  e2e_wait_for "Press any key to continue..."
  e2e_keys Enter
  e2e_wait_row 3 "Enter drive:/path of PAF Data Files :"
  e2e_type "$folder"
  e2e_keys Enter
  e2e_wait_row 5 "PAF data files not found in $folder\\"
  e2e_expect_row 7 "Press <ENTER> to re-enter or <Q> to Quit"
  if [[ $way == q ]]; then e2e_keys q; else kill -"$way" "$(e2e_pid)"; fi
  e2e_wait_exit
  [[ $E2E_EXIT == "$status" ]] || e2e_fail "$folder: exit status $E2E_EXIT after $way, not $status"
  e2e_expect_kept_tail "Press <ENTER> to re-enter or <Q> to Quit"
  e2e_stop
done
[[ -p $E2E_DIR/fifo/INDIV2.DAT ]] || e2e_fail "the FIFO was replaced"
echo "PASS"
