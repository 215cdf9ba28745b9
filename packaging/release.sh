#!/usr/bin/env bash
# make release: the downloads of the commit checked out, made afresh in
# RELEASE_DIR (build-release):
#   plaxel-VERSION-windows-x64.zip  one folder plaxel-VERSION/: the three
#                                   programs, README.txt, the guide and the
#                                   manual pages as HTML, the licences, and
#                                   iso-codes/ (the survey's reference data
#                                   and its licence)
#   plaxel_VERSION_ARCH.deb         the Debian package (make package)
#   plaxel-VERSION.tar.gz           the source, as git archive makes it
#   SHA256SUMS                      over the three
# The programs are built from the source tarball itself, in RELEASE_DIR/work,
# so that they are what the tarball builds. Every time in them is the
# commit's (SOURCE_DATE_EPOCH) and every list is sorted, so that two runs on
# one commit give the same bytes.
#   RELEASE_DIR=... JOBS=... bash packaging/release.sh
set -euo pipefail
cd "$(dirname "$0")/.."

fail() {
  echo "make release: $*" >&2
  exit 1
}
for tool in git gzip tar zip mandoc cmark perl cmake ninja dpkg sha256sum; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (see the README's prerequisites)"
done

release_dir=${RELEASE_DIR:-build-release}
jobs=${JOBS:-$(nproc)}
iso_codes=/usr/share/iso-codes/json
iso_copyright=/usr/share/doc/iso-codes/copyright
lgpl=/usr/share/common-licenses/LGPL-2.1

git rev-parse --verify -q HEAD >/dev/null || fail "no commit to release here"
# What is released is the commit; a change not committed would be left out.
if [[ -n $(git status --porcelain --untracked-files=no) ]]; then
  fail "the working tree has changes that are not committed (git status); a release is made from a commit"
fi
version=$(sed -nE 's/^project\(plaxel VERSION ([^ )]+).*/\1/p' CMakeLists.txt)
[[ -n $version ]] || fail "no project(plaxel VERSION ...) in CMakeLists.txt"
for file in "$iso_codes/iso_3166-1.json" "$iso_codes/iso_3166-2.json" "$iso_copyright" "$lgpl"; do
  [[ -f $file ]] || fail "no $file: install Debian's iso-codes and base-files packages"
done
iso_version=$(dpkg-query -W -f '${Version}' iso-codes 2>/dev/null) || fail "Debian's iso-codes package is not installed"
iso_source=$(sed -n 's/^Source: //p' "$iso_copyright")
[[ -n $iso_source ]] || fail "$iso_copyright names no Source"

SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C.UTF-8
umask 022
name=plaxel-$version
arch=$(dpkg --print-architecture)

rm -rf "$release_dir"
mkdir -p "$release_dir/work"
release_dir=$(realpath "$release_dir")
work=$release_dir/work

echo "make release: $name from $(git rev-parse --short HEAD) into $release_dir"
git archive --format=tar --prefix="$name/" HEAD | gzip -9n >"$release_dir/$name.tar.gz"

# The package and the Windows programs, by the tarball's own Makefile. Paths
# of the build are mapped to the tarball's, so that the folder it is built
# in leaves no trace in the programs.
tar -xzf "$release_dir/$name.tar.gz" -C "$work"
source=$work/$name
env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -C "$source" package windows JOBS="$jobs" \
  CMAKE_FLAGS="-DPLAXEL_BENCH=OFF -DCMAKE_CXX_FLAGS=-ffile-prefix-map=$source=."
deb=plaxel_${version}_$arch.deb
cp "$source/build/$deb" "$release_dir/"

# The Windows archive: text with Windows' line ends, the HTML pages, the
# reference data with its licence and the note of where its source is.
stage=$work/zip/$name
mkdir -p "$stage/iso-codes"
cp "$source/build-windows/plaxel.exe" "$source/build-windows/plaxel-db.exe" \
  "$source/build-windows/plaxel-sample.exe" "$stage/"
crlf() { sed 's/\r$//; s/$/\r/' "$1" >"$2"; }
# The README's links lead to the files of the source; a note above it says
# what this folder holds instead.
{
  cat <<NOTE
This folder holds the three programs and, to read in a web browser, the
guide (guide.html) and the manual pages (plaxel.html, plaxel-db.html and
plaxel-sample.html). The README below names files of the source,
$name.tar.gz, which the release holds beside this archive.

NOTE
  cat "$source/README.md"
} >"$work/README.txt"
crlf "$work/README.txt" "$stage/README.txt"
crlf "$source/LICENSE" "$stage/LICENSE.txt"
crlf "$source/data/LICENSE-gedcom-samples.txt" "$stage/LICENSE-gedcom-samples.txt"
bash "$source/packaging/html_pages.sh" "$source" "$stage"
cp "$iso_codes/iso_3166-1.json" "$iso_codes/iso_3166-2.json" "$stage/iso-codes/"
{
  cat <<NOTE
iso_3166-1.json and iso_3166-2.json, in this folder, are the lists of the
countries and of their subdivisions of the iso-codes project, as Debian's
package iso-codes $iso_version installs them. plaxel-db.exe reads them for
its survey; plaxel changes nothing in them.

They are free software under the GNU Lesser General Public License, version
2.1 or (at your option) any later version. Their source is the iso-codes
project's, as Debian's copyright file for the package says:

    $iso_source

and Debian's source package iso-codes $iso_version. That copyright file and
the licence's text follow.

========================================================================
Debian's copyright file for iso-codes
========================================================================

NOTE
  cat "$iso_copyright"
  cat <<NOTE

========================================================================
GNU Lesser General Public License, version 2.1
========================================================================

NOTE
  cat "$lgpl"
} >"$work/iso-codes-licence"
crlf "$work/iso-codes-licence" "$stage/iso-codes/LICENSE.txt"

find "$stage" -type d -exec chmod 755 {} +
find "$stage" -type f -exec chmod 644 {} +
chmod 755 "$stage"/*.exe
find "$work/zip" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
# zip -X keeps no owner and no time beyond the DOS one, which TZ=UTC fixes.
(cd "$work/zip" && find "$name" | LC_ALL=C sort | zip -X -9 -q -@ "$release_dir/$name-windows-x64.zip")

(cd "$release_dir" && sha256sum "$name-windows-x64.zip" "$deb" "$name.tar.gz" >SHA256SUMS)
rm -rf "$work"
echo "make release: done"
(cd "$release_dir" && ls -l "$name-windows-x64.zip" "$deb" "$name.tar.gz" SHA256SUMS)
