# The Windows archive of a release, unpacked into a temporary folder as a
# user unpacks it: one folder plaxel-VERSION/ with exactly the files the
# README promises, its text files with Windows' line ends and the source's
# text, its HTML pages those the source makes, the survey's reference data
# Debian's; and, under wine, the programs in it run from there: the
# unpacked plaxel-sample.exe writes a sample, plaxel-db.exe checks it and
# surveys it with the reference data found beside it, and plaxel.exe goes in
# tmux at 80x25 from its banner to the main menu and out.
# Run in a wine session of its own, after make release:
#   bash tests/windows/wine_session.sh bash tests/release/test_windows_archive.sh build-release
set -euo pipefail

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
[[ $# == 1 && -f $1/SHA256SUMS ]] || fail "usage: bash $(basename "$0") RELEASE_DIR (a folder make release made)"
[[ -n ${WINEPREFIX:-} && -d $WINEPREFIX/drive_c ]] || fail "needs the wine session of tests/windows/wine_session.sh"
release=$(realpath "$1")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
version=$(sed -nE 's/^project\(plaxel VERSION ([^ )]+).*/\1/p' "$source_dir/CMakeLists.txt")
name=plaxel-$version
zip=$release/$name-windows-x64.zip
[[ -f $zip && -f $release/$name.tar.gz ]] || fail "no $name-windows-x64.zip and $name.tar.gz in $release"
(cd "$release" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not hold"

unpacked=$(mktemp -d "${TMPDIR:-/tmp}/plaxel-archive.XXXXXX")
trap 'rm -rf "$unpacked"' EXIT
(cd "$unpacked" && unzip -q "$zip") || fail "unzip failed"
# The release's own source, to compare the archive's documents with.
mkdir "$unpacked/source"
tar -xzf "$release/$name.tar.gz" -C "$unpacked/source"
source_tree=$unpacked/source/$name

expected="$name
$name/LICENSE-gedcom-samples.txt
$name/LICENSE.txt
$name/README.txt
$name/guide.html
$name/iso-codes
$name/iso-codes/LICENSE.txt
$name/iso-codes/iso_3166-1.json
$name/iso-codes/iso_3166-2.json
$name/plaxel-db.exe
$name/plaxel-db.html
$name/plaxel-sample.exe
$name/plaxel-sample.html
$name/plaxel.exe
$name/plaxel.html"
found=$(cd "$unpacked" && find "$name" | LC_ALL=C sort)
[[ $found == "$expected" ]] || fail "the archive holds other files:"$'\n'"$(diff <(echo "$expected") <(echo "$found"))"
folder=$unpacked/$name

# Text for Notepad: every line ends in CR LF, and the text is the source's.
for pair in README.txt:README.md LICENSE.txt:LICENSE LICENSE-gedcom-samples.txt:data/LICENSE-gedcom-samples.txt; do
  text=$folder/${pair%%:*}
  [[ $(grep -c $'\r$' "$text") == $(wc -l <"$text") && $(tail -c 2 "$text" | od -An -c | tr -d ' ') == '\r\n' ]] ||
    fail "${pair%%:*} has lines without Windows' line end"
  original=$source_tree/${pair#*:}
  # The README comes after a note on what the folder holds; the others are
  # their sources whole.
  lines=$(wc -l <"$text")
  [[ ${pair%%:*} == README.txt ]] && lines=$(wc -l <"$original")
  cmp -s <(tr -d '\r' <"$text" | tail -n "$lines") "$original" || fail "${pair%%:*} is not ${pair#*:}"
done
note=$(tr -d '\r' <"$folder/README.txt" | head -n -"$(wc -l <"$source_tree/README.md")")
for page in guide plaxel plaxel-db plaxel-sample; do
  grep -q "$page\.html" <<<"$note" || fail "README.txt's note does not name $page.html: $note"
done
mkdir "$unpacked/html"
bash "$source_tree/packaging/html_pages.sh" "$source_tree" "$unpacked/html" || fail "html_pages.sh failed"
for page in guide plaxel plaxel-db plaxel-sample; do
  cmp -s "$folder/$page.html" "$unpacked/html/$page.html" || fail "$page.html is not the one the source makes"
done

# The reference data, as Debian ships it, with its licence and its source.
for json in iso_3166-1.json iso_3166-2.json; do
  cmp -s "$folder/iso-codes/$json" "/usr/share/iso-codes/json/$json" || fail "iso-codes/$json is not Debian's"
done
licence=$(tr -d '\r' <"$folder/iso-codes/LICENSE.txt")
for words in "GNU Lesser General Public License, version" "GNU LESSER GENERAL PUBLIC LICENSE" "Version 2.1, February 1999" \
  "$(sed -n 's/^Source: //p' /usr/share/doc/iso-codes/copyright)"; do
  grep -qF -- "$words" <<<"$licence" || fail "iso-codes/LICENSE.txt does not say \"$words\""
done
echo "unpacked: $(wc -l <<<"$found") entries, as promised"

# The programs, run from the unpacked folder: the sample, written by
# plaxel-sample.exe there, is the one the e2e helpers' folder holds.
PLAXEL_BIN=$folder/plaxel.exe
export E2E_RUNNER=$source_dir/cmake/wine-run.sh E2E_BATCH_RUNNER=$source_dir/cmake/wine-batch-run.sh
source "$source_dir/tests/e2e/lib.sh" "$PLAXEL_BIN"
trap 'e2e_cleanup; rm -rf "$unpacked"' EXIT
unset PLAXEL_ISO_CODES
cd "$E2E_DIR"
for program in plaxel plaxel-db plaxel-sample; do
  out=$("$E2E_BATCH_RUNNER" "$folder/$program.exe" --version </dev/null | tr -d '\r' | sed -n 1p)
  [[ $out == "$program $version" ]] || e2e_fail "$program.exe --version said: $out"
done
out=$("$E2E_BATCH_RUNNER" "$folder/plaxel-sample.exe" sample </dev/null | tr -d '\r') ||
  e2e_fail "plaxel-sample.exe sample failed: $out"
out=$("$E2E_BATCH_RUNNER" "$folder/plaxel-db.exe" check sample </dev/null | tr -d '\r') ||
  e2e_fail "plaxel-db.exe check sample failed: $out"
[[ $out == "sound: 300 individuals, 120 marriages, 115 words, 338 places" ]] ||
  e2e_fail "plaxel-db.exe check sample said: $out"

# The survey, PLAXEL_ISO_CODES unset, finds the reference data beside the
# .exe, and says so on its first line, the folder as Windows names it.
beside=$(winepath -w "$folder/iso-codes" 2>/dev/null | tr -d '\r')
out=$("$E2E_BATCH_RUNNER" "$folder/plaxel-db.exe" survey sample --plan plan.txt </dev/null | tr -d '\r') ||
  e2e_fail "plaxel-db.exe survey sample failed: $out"
[[ $(sed -n 1p <<<"$out") == "Reference data: ISO 3166 codes from $beside" ]] ||
  e2e_fail "plaxel-db.exe survey did not find the reference data beside it: $(sed -n 1p <<<"$out")"
grep -q '^move 2,4 USA,USA' plan.txt || e2e_fail "the survey's plan lacks its country move: $(cat plan.txt)"
out=$("$E2E_BATCH_RUNNER" "$folder/plaxel-db.exe" apply sample plan.txt --dry-run </dev/null | tr -d '\r') ||
  e2e_fail "plaxel-db.exe apply of the survey's plan failed: $out"

e2e_start
e2e_open_menu sample
e2e_expect_row 4 "               1> Move names between place levels."
e2e_type 3
e2e_wait_exit
[[ $E2E_EXIT == 0 ]] || e2e_fail "plaxel.exe: exit status $E2E_EXIT after 3 at the main menu"
echo "run from the archive: plaxel-sample.exe, plaxel-db.exe, plaxel.exe to the main menu and out"
echo "PASS"
