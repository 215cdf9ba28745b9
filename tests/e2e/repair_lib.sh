# shellcheck shell=bash
# Helpers for the end-to-end tests of the two repairs on the sample database,
# sourced after lib.sh. They find plaxel-db beside plaxel-sample, bring the
# program to its main menu on a database folder, and check what a repair
# changed against a pristine copy: which bytes of the record files, which
# places, which words, and that the files are still sound.

PLAXEL_DB_BIN=$(dirname "$PLAXEL_SAMPLE_BIN")/plaxel-db
[[ -x $PLAXEL_SAMPLE_BIN && -x $PLAXEL_DB_BIN ]] ||
  e2e_fail "needs plaxel-sample and plaxel-db beside it (got \"$PLAXEL_SAMPLE_BIN\")"

# shellcheck disable=SC2034  # read by the tests
MAIN_MENU_LAST="            Select by number..."
# shellcheck disable=SC2034
ALL_DONE="              All Done.  Do you want to <R>un again or <Q>uit ?"
# shellcheck disable=SC2034
NEW_OR_SAME="              <N>ew or <S>ame Data Base ?"

# Writes the sample database into E2E_DIR/NAME and a pristine copy of it
# into E2E_DIR/NAME.pristine.
make_sample() {
  "$PLAXEL_SAMPLE_BIN" "$E2E_DIR/$1" >/dev/null || e2e_fail "plaxel-sample $1 failed"
  cp -r "$E2E_DIR/$1" "$E2E_DIR/$1.pristine"
}

# Starts the program and answers the banner and the directory prompt with
# FOLDER (relative to E2E_DIR), up to the main menu.
start_at_menu() {
  e2e_start
  e2e_wait_row 9 "$(e2e_at 20 'Press any key to continue...')"
  e2e_keys Enter
  e2e_wait_row 3 "Enter drive:/path of PAF Data Files :"
  e2e_type "$1"
  e2e_keys Enter
  e2e_wait_row 8 "$MAIN_MENU_LAST"
}

# Types TEXT and Enter as one answer to a line input.
answer() {
  e2e_type "$1"
  e2e_keys Enter
}

# Fails unless OLD and NEW have the same length and every byte that differs
# lies in a record after the header, RECORD_LENGTH bytes each, at an offset
# within the record (0-based) that one of the RANGES ("a-b", inclusive)
# allows.
expect_bytes_only_at() {
  local old=$1 new=$2 record_length=$3
  shift 3
  [[ $(stat -c %s "$old") == $(stat -c %s "$new") ]] ||
    e2e_fail "$(basename "$new") changed length: $(stat -c %s "$old") -> $(stat -c %s "$new")"
  local differences stray
  differences=$(cmp -l "$old" "$new") || true
  stray=$(awk -v reclen="$record_length" -v ranges="$*" '
    BEGIN { n = split(ranges, r, " ") }
    NF == 0 { next }
    {
      record = int(($1 - 1) / reclen); offset = ($1 - 1) % reclen; ok = 0
      for (i = 1; i <= n; ++i) {
        split(r[i], ab, "-")
        if (offset >= ab[1] + 0 && offset <= ab[2] + 0) ok = 1
      }
      if ((record == 0 || !ok) && ++stray <= 10) printf "record %d offset %d; ", record + 1, offset
    }
    END { if (stray > 10) printf "and %d more", stray - 10 }' <<<"$differences")
  [[ -z $stray ]] || e2e_fail "$(basename "$new"): bytes changed outside the allowed levels: $stray"
}

# Fails unless `plaxel-db places --all NEW` equals that of OLD passed through
# the awk program EDIT (fields split at tabs, $1 kind, $2 number, $3 event,
# $4 to $7 the four levels).
expect_places() {
  local old=$1 new=$2 edit=$3 want got
  want=$("$PLAXEL_DB_BIN" places --all "$old" | awk -F'\t' -v OFS='\t' "$edit")
  got=$("$PLAXEL_DB_BIN" places --all "$new")
  [[ $got == "$want" ]] || e2e_fail "places of $(basename "$new") differ from those expected:
$(diff <(echo "$want") <(echo "$got") | head -20)"
}

# Fails unless `plaxel-db diff OLD NEW` lists exactly the added WORDS
# ("name-number word" each), no change outside the place levels but an
# insertion's, and its last line, the count of changed places, matches the
# glob SUMMARY.
expect_diff() {
  local old=$1 new=$2 summary=$3
  shift 3
  local out words want w
  out=$("$PLAXEL_DB_BIN" diff "$old" "$new")
  words=$(sed -n '/^Words added to NAME2.DAT: /,/^[^ ]/{/^  /p}' <<<"$out")
  want=$(for w in "$@"; do printf '  %s "%s"\n' "${w%% *}" "${w#* }"; done)
  [[ $words == "$want" ]] || e2e_fail "words added: \"$words\", expected \"$want\""
  grep -qx 'Other changes outside the place levels: 0' <<<"$out" ||
    e2e_fail "bytes changed outside the place levels:
$(sed -n '/^Other changes outside the place levels: /,/^Changed places:/p' <<<"$out")"
  # shellcheck disable=SC2053  # the summary is a pattern
  [[ $(tail -n 1 <<<"$out") == $summary ]] ||
    e2e_fail "diff summary \"$(tail -n 1 <<<"$out")\" does not match \"$summary\""
}

# Fails unless `plaxel-db check DIR` finds it sound, saying LINE.
expect_sound() {
  local out status=0
  out=$("$PLAXEL_DB_BIN" check "$1") || status=$?
  [[ $status == 0 && $out == "$2" ]] || e2e_fail "check of $(basename "$1") (status $status): $out"
}

# Fails unless the database directory DIR holds its three files and nothing
# else.
expect_only_the_database() {
  local listed
  listed=$(find "$1" -mindepth 1 -printf '%f\n' | sort | tr '\n' ' ')
  [[ $listed == "INDIV2.DAT MARR2.DAT NAME2.DAT " ]] || e2e_fail "$1 holds: $listed"
}

# Fails unless the three files of database AFTER are those of BEFORE, byte
# for byte.
expect_same() {
  local name
  for name in INDIV2.DAT MARR2.DAT NAME2.DAT; do
    cmp -s "$1/$name" "$2/$name" || e2e_fail "$2/$name is not as $1/$name: $(cmp "$1/$name" "$2/$name")"
  done
}
