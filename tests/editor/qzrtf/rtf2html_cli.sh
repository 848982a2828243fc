#!/usr/bin/env bash
# rtf2html as a user meets it: a whole UTF-8 document, WordPad's list
# markers and pictures kept, what was left out named on standard error.
set -u
rtf2html="$1"
data="$2"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

"$rtf2html" "$data/lists.rtf" "$dir/lists.html" 2> "$dir/stderr" || fail "lists: exit $?"
[ "$(head -n 1 "$dir/lists.html")" = "<!DOCTYPE html>" ] || fail "lists: no doctype"
grep -q '<meta charset="utf-8">' "$dir/lists.html" || fail "lists: no charset"
for marker in '•' '3.' 'b)' 'II.' '5.'; do
  grep -qF ">$marker<" "$dir/lists.html" || fail "lists: marker $marker missing"
done
[ ! -s "$dir/stderr" ] || fail "lists: notes: $(cat "$dir/stderr")"

"$rtf2html" "$data/pictures.rtf" > "$dir/pictures.html" 2> "$dir/stderr" || fail "pictures: exit $?"
[ "$(grep -o '<img src="data:image/svg+xml;base64,' "$dir/pictures.html" | wc -l)" -eq 2 ] || fail "pictures: not two SVG pictures"
[ "$(grep -o '<img src="data:image/png;base64,' "$dir/pictures.html" | wc -l)" -eq 2 ] || fail "pictures: not two PNG pictures"
[ ! -s "$dir/stderr" ] || fail "pictures: notes: $(cat "$dir/stderr")"

printf '{\\rtf1 {\\pict\\emfblip 0100000058000000}x\\par}' > "$dir/damaged.rtf"
"$rtf2html" "$dir/damaged.rtf" "$dir/damaged.html" 2> "$dir/stderr" || fail "damaged: exit $?"
grep -q '^rtf2html: Picture 1 (.emf, 8 bytes) was left out: The picture is no enhanced metafile' "$dir/stderr" \
  || fail "damaged: note: $(cat "$dir/stderr")"
grep -q '<img' "$dir/damaged.html" && fail "damaged: an image was written"
"$rtf2html" -q "$dir/damaged.rtf" "$dir/damaged.html" 2> "$dir/stderr" || fail "quiet: exit $?"
grep -q 'rtf2html:' "$dir/stderr" && fail "quiet: notes written"

"$rtf2html" "$dir/missing.rtf" > /dev/null 2> "$dir/stderr" && fail "missing: exit 0"
grep -q '^rtf2html: ' "$dir/stderr" || fail "missing: no message"

[ "$failures" -eq 0 ] && echo "rtf2html: all checks passed"
exit "$failures"
