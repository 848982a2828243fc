#!/usr/bin/env bash
# The command-line renderer as a user meets it: a picture for a good page,
# and for each mistake a message, a non-zero exit and no file left behind.
set -u
qzrender="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cat > "$dir/page.html" <<'HTML'
<html><head><link rel="stylesheet" href="s.css"></head>
<body><h1>Hello</h1><p>A page of two lines of text.</p></body></html>
HTML
echo 'body { background: #eef }' > "$dir/s.css"

# expect CODE MESSAGE-PATTERN OUTPUT ARGS...: the exit code, a line of
# standard error, and that OUTPUT does not exist afterwards.
expect() {
  local code="$1" pattern="$2" out="$3"
  shift 3
  "$qzrender" "$@" > "$dir/stdout" 2> "$dir/stderr"
  local rc=$?
  [ "$rc" -eq "$code" ] || fail "$*: exit $rc, wanted $code"
  grep -q -- "$pattern" "$dir/stderr" || fail "$*: no \"$pattern\" in: $(cat "$dir/stderr")"
  [ ! -e "$out" ] || fail "$*: left $out"
  [ -z "$(ls "$dir" | grep '\.part$')" ] || fail "$*: left a partial file"
}

"$qzrender" --width 400 "$dir/page.html" "$dir/view.png" || fail "view: exit $?"
[ "$(head -c 8 "$dir/view.png" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "view.png is no PNG"
"$qzrender" --width 400 --height 300 --scale 2 "$dir/page.html" "$dir/scaled.png" || fail "scaled: exit $?"
# The PNG header holds the width and height (big-endian) at bytes 16 to 23.
[ "$(od -An -tu1 -j16 -N8 "$dir/scaled.png" | tr -s ' ' | sed 's/^ //')" = "0 0 3 32 0 0 2 88" ] \
  || fail "scaled.png is not 800 x 600"
"$qzrender" --page 1 "$dir/page.html" "$dir/page1.png" || fail "page 1: exit $?"
"$qzrender" "$dir/page.html" "$dir/page.svg" || fail "svg: exit $?"
grep -q '<svg ' "$dir/page.svg" || fail "page.svg holds no svg element"
# Inline SVG is drawn: its rectangle's colour reaches the output.
printf '%s' '<html><body><svg width="40" height="20"><rect width="40" height="20" fill="#00ff00"/></svg></body></html>' \
  > "$dir/inline.html"
"$qzrender" "$dir/inline.html" "$dir/inline.svg" || fail "inline svg: exit $?"
grep -qi '00ff00\|rgb(0, *255, *0)' "$dir/inline.svg" || fail "inline.svg does not draw the page's svg rectangle"

# PDF: every printed page, or a range of them (pdfinfo reads the count).
printf '%s' '<html><head><style>@page { size: 300px 200px; margin: 10px }</style></head><body>
<p>one</p><p style="page-break-before: always">two</p><p style="page-break-before: always">three</p></body></html>' \
  > "$dir/three.html"
"$qzrender" "$dir/three.html" "$dir/all.pdf" || fail "pdf: exit $?"
[ "$(head -c 5 "$dir/all.pdf")" = "%PDF-" ] || fail "all.pdf is no PDF"
if command -v pdfinfo > /dev/null; then
  pages() { pdfinfo "$1" | sed -n 's/^Pages: *//p'; }
  [ "$(pages "$dir/all.pdf")" = 3 ] || fail "all.pdf has $(pages "$dir/all.pdf") pages, wanted 3"
  "$qzrender" --pages 2-3 "$dir/three.html" "$dir/range.pdf" || fail "pdf range: exit $?"
  [ "$(pages "$dir/range.pdf")" = 2 ] || fail "range.pdf has $(pages "$dir/range.pdf") pages, wanted 2"
  "$qzrender" --page 3 "$dir/three.html" "$dir/one.pdf" || fail "pdf page: exit $?"
  [ "$(pages "$dir/one.pdf")" = 1 ] || fail "one.pdf has $(pages "$dir/one.pdf") pages, wanted 1"
fi
expect 1 "Page 4 is out of range: the document has 3 pages" "$dir/b.pdf" --pages 2-4 "$dir/three.html" "$dir/b.pdf"
expect 1 "the pages must be A-B" "$dir/b.pdf" --pages 3-2 "$dir/three.html" "$dir/b.pdf"
expect 1 "--pages is for PDF output" "$dir/b.png" --pages 1-2 "$dir/three.html" "$dir/b.png"

expect 1 "cannot read $dir/missing.html" "$dir/a.png" "$dir/missing.html" "$dir/a.png"
expect 1 "cannot read $dir: it is a folder" "$dir/a.png" "$dir" "$dir/a.png"
expect 1 'unknown output type ".bmp"' "$dir/a.bmp" "$dir/page.html" "$dir/a.bmp"
expect 1 "Page 7 is out of range: the document has 1 page" "$dir/a.png" --page 7 "$dir/page.html" "$dir/a.png"
expect 1 "the scale must be a number" "$dir/a.png" --scale 0 "$dir/page.html" "$dir/a.png"
expect 1 "the width must be" "$dir/a.png" --width x "$dir/page.html" "$dir/a.png"
expect 1 "exclude each other" "$dir/a.png" --height 10 --full-page "$dir/page.html" "$dir/a.png"
expect 1 "is not a folder" "$dir/a.png" --base "$dir/nowhere" "$dir/page.html" "$dir/a.png"
expect 2 "usage:" "$dir/a.png" "$dir/page.html"
expect 2 "usage:" "$dir/a.png" --colour red "$dir/page.html" "$dir/a.png"
# A font service that finds no font at all: the renderer says so, although
# the fonts are set up beside reading and parsing the page.
printf '%s\n' '<?xml version="1.0"?>' "<fontconfig><cachedir>$dir/fccache</cachedir></fontconfig>" > "$dir/nofonts.conf"
FONTCONFIG_FILE="$dir/nofonts.conf" expect 1 "not supported" "$dir/a.png" "$dir/page.html" "$dir/a.png"
if [ -w / ] || [ "$(id -u)" -eq 0 ]; then
  expect 1 "cannot write" "$dir/no/such/folder/a.png" "$dir/page.html" "$dir/no/such/folder/a.png"
fi

[ "$failures" -eq 0 ] && echo "all passed"
exit "$failures"
