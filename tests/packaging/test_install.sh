# cmake --install with a prefix and DESTDIR puts the programs, the gzipped
# manual pages and the documents where a Debian system looks for them, and
# nothing else anywhere; the pages are compressed as Debian compresses them.
source "$(dirname "$0")/lib.sh" "$@"
need cmake gzip

prefix=/opt/plaxel-test
root="$WORK_DIR/root"
DESTDIR="$root" cmake --install "$BUILD_DIR" --prefix "$prefix" >"$WORK_DIR/install.log" ||
  fail "cmake --install failed: $(cat "$WORK_DIR/install.log")"

expected="bin/plaxel
bin/plaxel-db
bin/plaxel-sample
share/doc/plaxel/LICENSE-gedcom-samples.txt
share/doc/plaxel/README.md.gz
share/doc/plaxel/changelog.gz
share/doc/plaxel/copyright
share/doc/plaxel/guide.md.gz
share/man/man1/plaxel-db.1.gz
share/man/man1/plaxel-sample.1.gz
share/man/man1/plaxel.1.gz"
found=$(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | sort)
[[ $found == "$(sed "s|^|${prefix#/}/|" <<<"$expected")" ]] ||
  fail "installed files differ:"$'\n'"$(diff <(sed "s|^|${prefix#/}/|" <<<"$expected") <(echo "$found"))"
cd "$root$prefix"

for program in plaxel plaxel-db plaxel-sample; do
  [[ -x bin/$program ]] || fail "bin/$program is not executable"
  out=$(bin/$program --version </dev/null | sed -n 1p) || fail "bin/$program --version failed"
  [[ $out == "$program $(release_version)" ]] || fail "bin/$program --version said: $out"
done

# Each page is its source, compressed with -9 and without a name or a time
# stamp: gzip's flag byte 0 (no name stored), time stamp 0, "maximum
# compression" in the extra flags.
check_gzip() {
  local file=$1 source=$2 header
  cmp -s <(gzip -dc "$file") "$source" || fail "$file is not $source compressed"
  header=$(od -An -tx1 -N10 "$file" | tr -d ' \n')
  [[ ${header:6:10} == 0000000000 ]] || fail "$file holds a name or time stamp: $header"
  [[ ${header:16:2} == 02 ]] || fail "$file is not compressed with -9: $header"
}
for page in plaxel plaxel-db plaxel-sample; do
  check_gzip "share/man/man1/$page.1.gz" "$SOURCE_DIR/man/$page.1"
done
check_gzip share/doc/plaxel/README.md.gz "$SOURCE_DIR/README.md"
check_gzip share/doc/plaxel/guide.md.gz "$SOURCE_DIR/docs/guide.md"
check_gzip share/doc/plaxel/changelog.gz "$SOURCE_DIR/packaging/changelog"
cmp -s share/doc/plaxel/copyright "$SOURCE_DIR/packaging/copyright" || fail "copyright differs"
cmp -s share/doc/plaxel/LICENSE-gedcom-samples.txt "$SOURCE_DIR/data/LICENSE-gedcom-samples.txt" ||
  fail "the data licence differs"
echo "PASS"
