#!/usr/bin/env bash
# The guide and the manual pages as HTML pages for readers who have neither
# man nor a Markdown viewer (the Windows archive):
#   bash packaging/html_pages.sh SOURCE_DIR OUT_DIR
# writes OUT_DIR/guide.html, plaxel.html, plaxel-db.html and
# plaxel-sample.html. Each page holds its own styles and links only to its
# own headings and to the three others: a manual page's plaxel-db(1) becomes
# plaxel-db.html, and so does the guide's link to ../man/plaxel-db.1.
set -euo pipefail

if [[ $# -ne 2 || ! -d $1 || ! -d $2 ]]; then
  echo "usage: bash $(basename "$0") SOURCE_DIR OUT_DIR" >&2
  exit 2
fi
source_dir=$1
out_dir=$2
for tool in mandoc cmark perl; do
  command -v "$tool" >/dev/null || {
    echo "html_pages.sh: $tool is not installed" >&2
    exit 1
  }
done

# A reference to a page of the system, flock(2) say, stays as text.
for page in plaxel plaxel-db plaxel-sample; do
  mandoc -T html -O man=%N.html "$source_dir/man/$page.1" |
    perl -pe 's{<a class="Xr" href="(?!(?:plaxel|plaxel-db|plaxel-sample)\.html")[^"]*">}{<a class="Xr">}g' \
      >"$out_dir/$page.html"
done

# cmark leaves raw HTML out (the guide's comments for its test) and gives
# headings no anchors: each gets the one a Markdown viewer would give it
# (lower case, punctuation dropped, blanks turned into hyphens).
{
  cat <<'HEAD'
<!DOCTYPE html>
<html lang="en">
<head>
  <meta charset="utf-8"/>
  <meta name="viewport" content="width=device-width, initial-scale=1.0"/>
  <style>
    body { max-width: 50em; margin: 1em auto; padding: 0 1em; font-family: sans-serif;
      line-height: 1.4; }
    pre { background: #f4f4f4; padding: 0.5em; overflow-x: auto; line-height: 1.2; }
    code { font-family: monospace; }
  </style>
  <title>plaxel: a user's guide</title>
</head>
<body>
HEAD
  cmark "$source_dir/docs/guide.md" | perl -CS -pe '
    s{<(h[1-6])>(.*?)</\1>}{
      my ($tag, $text) = ($1, $2);
      (my $id = lc $text) =~ s/<[^>]*>//g;
      $id =~ s/&[a-z]+;|&#\d+;//g;
      $id =~ s/[^\w\- ]//g;
      $id =~ s/ /-/g;
      "<$tag id=\"$id\">$text</$tag>"
    }ge;
    s{href="\.\./man/(plaxel|plaxel-db|plaxel-sample)\.1"}{href="$1.html"}g;
  '
  echo '</body>'
  echo '</html>'
} >"$out_dir/guide.html"
