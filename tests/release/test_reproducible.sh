# Two runs of make release on one commit give the same bytes: the Windows
# archive, the Debian package, the source tarball and SHA256SUMS compare
# equal with cmp, though the two are made in folders of different paths.
# Given the folder of a release made before, the test makes one more and
# compares the two; else it makes both. Each run builds everything afresh,
# which takes minutes: .ci/run runs this test, make test does not.
#   bash tests/release/test_reproducible.sh [RELEASE_DIR]
set -euo pipefail

repository=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/plaxel-release.XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# make release into FOLDER; its output, long, is shown only when it fails.
release() {
  make -C "$repository" release RELEASE_DIR="$1" ${JOBS:+JOBS=$JOBS} >"$work/release.log" 2>&1 ||
    fail "make release RELEASE_DIR=$1 failed:"$'\n'"$(tail -n 30 "$work/release.log")"
}

first=${1:-}
if [[ -z $first ]]; then
  first=$work/first
  release "$first"
fi
[[ -f $first/SHA256SUMS ]] || fail "no release in $first"
first=$(realpath "$first")
second=$work/second
release "$second"

files=$(cd "$first" && ls)
[[ $(cd "$second" && ls) == "$files" ]] || fail "the two releases hold other files: $files; $(ls "$second")"
# The three downloads, each named in SHA256SUMS with its sum.
[[ $(wc -l <<<"$files") == 4 ]] || fail "a release holds four files, not: $files"
(cd "$first" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not hold"
[[ $(awk '{ print $2 }' "$first/SHA256SUMS" | sort) == "$(grep -vx SHA256SUMS <<<"$files" | sort)" ]] ||
  fail "SHA256SUMS does not name the three downloads: $(cat "$first/SHA256SUMS")"

# Where the archives differ, the files inside them that differ are named.
inner_differences() {
  local file=$1 a=$work/a b=$work/b
  rm -rf "$a" "$b"
  mkdir "$a" "$b"
  case $file in
    *.zip) (cd "$a" && unzip -q "$first/$file") && (cd "$b" && unzip -q "$second/$file") ;;
    *.deb) dpkg-deb -x "$first/$file" "$a" && dpkg-deb -x "$second/$file" "$b" ;;
    *.tar.gz) tar -xzf "$first/$file" -C "$a" && tar -xzf "$second/$file" -C "$b" ;;
  esac
  if diff -rq "$a" "$b"; then
    echo "(the same files inside: the archive's own times, order or modes differ)"
  fi
}
# The downloads first, then their sums, so that a difference is named where
# it is.
for file in $(grep -vx SHA256SUMS <<<"$files") SHA256SUMS; do
  cmp -s "$first/$file" "$second/$file" ||
    fail "$file differs between two runs of make release:"$'\n'"$(inner_differences "$file")"
  echo "the same: $file"
done
echo "PASS"
