# The HTML pages of the Windows archive (packaging/html_pages.sh): each is a
# whole page with its styles in it and no link to anything outside itself
# but the other pages (no script, image, style sheet or address of the
# web); every link leads to a heading that is there; every manual page's
# HTML has the sections and subsections of its source, in order, and links
# its cross-references; the guide's has the guide's headings and its links
# to the manual pages.
source "$(dirname "$0")/lib.sh" "$@"
need mandoc cmark perl

pages=(guide plaxel plaxel-db plaxel-sample)
out="$WORK_DIR/html"
mkdir "$out"
bash "$SOURCE_DIR/packaging/html_pages.sh" "$SOURCE_DIR" "$out" || fail "html_pages.sh failed"
[[ $(cd "$out" && ls | sort | tr '\n' ' ') == "guide.html plaxel-db.html plaxel-sample.html plaxel.html " ]] ||
  fail "html_pages.sh wrote: $(ls "$out")"

# The ids of a page, one per line.
ids() { grep -oE ' id="[^"]*"' "$out/$1.html" | sed -E 's/ id="(.*)"/\1/'; }
# The text of a page's headings whose tag matches TAG (and whose attributes
# ATTRIBUTES), in order: headings PAGE TAG [ATTRIBUTES].
headings() {
  TAG=$2 ATTRIBUTES=${3:-} perl -CS -0777 -ne '
    while (m{<($ENV{TAG})\b([^>]*)>(.*?)</\1>}gs) {
      my ($attributes, $t) = ($2, $3);
      next if index($attributes, $ENV{ATTRIBUTES}) < 0;
      $t =~ s/<[^>]*>//g; $t =~ s/&amp;/&/g; $t =~ s/&#x27;|&#39;/\x27/g; $t =~ s/\s+/ /g;
      print "$t\n";
    }' "$out/$1.html"
}

for page in "${pages[@]}"; do
  html="$out/$page.html"
  head -n 1 "$html" | grep -qix '<!DOCTYPE html>' || fail "$page.html is not a whole page"
  grep -q '<title>' "$html" && grep -q '<style>' "$html" || fail "$page.html has no title or no styles of its own"
  if grep -qiE '<(link|script|img|iframe|object|embed|base)\b|\bsrc=|@import|url\(' "$html"; then
    fail "$page.html loads something from outside: $(grep -iE '<(link|script|img|iframe|object|embed|base)\b|\bsrc=|@import|url\(' "$html" | head -3)"
  fi
  while IFS= read -r target; do
    file=${target%%#*}
    anchor=
    [[ $target == *#* ]] && anchor=${target#*#}
    linked=$page
    if [[ -n $file ]]; then
      [[ $file =~ ^(guide|plaxel|plaxel-db|plaxel-sample)\.html$ ]] ||
        fail "$page.html links outside the archive's pages: $target"
      linked=${file%.html}
    fi
    [[ -z $anchor ]] || ids "$linked" | grep -qxF -- "$anchor" ||
      fail "$page.html links to $target, which has no such heading"
  done < <(grep -oE 'href="[^"]*"' "$html" | sed -E 's/href="(.*)"/\1/')
done
echo "self-contained: ${pages[*]/%/.html}"

# Each manual page's sections and subsections, as its source names them.
for page in plaxel plaxel-db plaxel-sample; do
  source_page="$SOURCE_DIR/man/$page.1"
  for macro in Sh Ss; do
    tag=h1
    [[ $macro == Ss ]] && tag=h2
    want=$(sed -n "s/^\.$macro //p" "$source_page" | tr -d '"')
    got=$(headings "$page" "$tag" "class=\"$macro\"")
    [[ $got == "$want" ]] || fail "$page.html's .$macro headings differ from its source's:"$'\n'"$(diff <(echo "$want") <(echo "$got"))"
  done
  # Every cross-reference of the source is a link to that page.
  for other in $(sed -n 's/^\.Xr \([a-z-]*\) 1.*/\1/p' "$source_page" | sort -u); do
    grep -q "<a class=\"Xr\" href=\"$other.html\">" "$out/$page.html" ||
      fail "$page.html does not link its reference to $other(1) to $other.html"
  done
  echo "$page.html has the $(grep -c '^\.S[hs] ' "$source_page") headings of man/$page.1"
done

# The guide's headings, and its links to the manual pages.
want=$(awk '/^```/ { fenced = !fenced; next } !fenced && sub(/^#+ /, "")' "$SOURCE_DIR/docs/guide.md" | sed 's/`//g')
got=$(headings guide 'h[1-6]')
[[ $got == "$want" ]] || fail "guide.html's headings differ from docs/guide.md's:"$'\n'"$(diff <(echo "$want") <(echo "$got"))"
links=$(grep -oE '\]\(\.\./man/[a-z-]+\.1\)' "$SOURCE_DIR/docs/guide.md" | wc -l)
((links > 0)) || fail "docs/guide.md links to no manual page"
[[ $(grep -oE 'href="plaxel(-db|-sample)?\.html"' "$out/guide.html" | wc -l) == "$links" ]] ||
  fail "guide.html does not link the guide's $links references to the manual pages"
echo "guide.html has the guide's headings and its $links links to the manual pages"
echo "PASS"
