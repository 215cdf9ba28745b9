# The Debian package: made by CPack from the build folder, it holds the three
# programs under /usr with their manual pages, the README and the guide, the
# copyright file and the changelog; its dependencies are computed; lintian
# finds no error and no warning in it; and the programs unpacked from it run.
source "$(dirname "$0")/lib.sh" "$@"
need cpack dpkg dpkg-deb dpkg-shlibdeps lintian

version=$(release_version)
arch=$(dpkg --print-architecture)
cpack --config "$BUILD_DIR/CPackConfig.cmake" -B "$WORK_DIR/out" >"$WORK_DIR/cpack.log" 2>&1 ||
  fail "cpack failed: $(cat "$WORK_DIR/cpack.log")"
deb="$WORK_DIR/out/plaxel_${version}_${arch}.deb"
[[ -f $deb ]] || fail "no $(basename "$deb"): $(ls "$WORK_DIR/out")"

# The contents: exactly these paths, owned by root, with Debian's modes.
listing=$(dpkg-deb -c "$deb")
echo "$listing"
expected="./usr/
./usr/bin/
./usr/bin/plaxel
./usr/bin/plaxel-db
./usr/bin/plaxel-sample
./usr/share/
./usr/share/doc/
./usr/share/doc/plaxel/
./usr/share/doc/plaxel/LICENSE-gedcom-samples.txt
./usr/share/doc/plaxel/README.md.gz
./usr/share/doc/plaxel/changelog.gz
./usr/share/doc/plaxel/copyright
./usr/share/doc/plaxel/guide.md.gz
./usr/share/man/
./usr/share/man/man1/
./usr/share/man/man1/plaxel-db.1.gz
./usr/share/man/man1/plaxel-sample.1.gz
./usr/share/man/man1/plaxel.1.gz"
paths=$(awk '{print $NF}' <<<"$listing" | sort)
[[ $paths == "$expected" ]] || fail "the package's paths differ:"$'\n'"$(diff <(echo "$expected") <(echo "$paths"))"
while read -r mode owner _ _ _ path; do
  case $path in
    */) want=drwxr-xr-x ;;
    ./usr/bin/*) want=-rwxr-xr-x ;;
    *) want=-rw-r--r-- ;;
  esac
  [[ $mode == "$want" && $owner == root/root ]] || fail "$path is $mode $owner, not $want root/root"
done <<<"$listing"

# The control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == plaxel && $(field Version) == "$version" && $(field Architecture) == "$arch" ]] ||
  fail "control fields: $(dpkg-deb -f "$deb")"
[[ -n $(field Maintainer) && -n $(field Description) ]] || fail "no maintainer or description"
[[ $(field Depends) == *libc6* && $(field Depends) == *libncursesw6* ]] ||
  fail "dependencies not computed: $(field Depends)"
# plaxel-db survey's reference data.
[[ ,$(field Depends | tr -d ' '), == *,iso-codes,* ]] || fail "no dependency on iso-codes: $(field Depends)"

# The changelog's newest entry is this release.
dpkg-deb -x "$deb" "$WORK_DIR/root"
top=$(gzip -dc "$WORK_DIR/root/usr/share/doc/plaxel/changelog.gz" | head -n 1)
[[ $top == "plaxel ($version) "* ]] || fail "the changelog's newest entry is not $version: $top"
head -n 1 "$WORK_DIR/root/usr/share/doc/plaxel/copyright" |
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not in the machine-readable format"
# The programs' own paragraph gives LICENSE's licence (MIT, Expat to Debian).
head -n 1 "$SOURCE_DIR/LICENSE" | grep -qx 'MIT License' || fail "LICENSE is not the MIT licence"
sed -n '/^Files: \*$/,/^$/p' "$WORK_DIR/root/usr/share/doc/plaxel/copyright" | grep -qx 'License: Expat' ||
  fail "the copyright file does not give the programs the MIT (Expat) licence"

# The unpacked programs run, with no terminal.
for program in plaxel plaxel-db plaxel-sample; do
  out=$("$WORK_DIR/root/usr/bin/$program" --version </dev/null | sed -n 1p) || fail "unpacked $program --version failed"
  [[ $out == "$program $version" ]] || fail "unpacked $program --version said: $out"
done
echo "unpacked: plaxel --version says $("$WORK_DIR/root/usr/bin/plaxel" --version </dev/null)"

# Lintian: an error or a warning fails the test; everything it says is shown.
status=0
lintian --pedantic -I --fail-on error,warning "$deb" >"$WORK_DIR/lintian.log" 2>&1 || status=$?
grep -vx 'running with root privileges is not recommended!' "$WORK_DIR/lintian.log" || true
[[ $status == 0 ]] || fail "lintian ended with status $status"
echo "PASS"
