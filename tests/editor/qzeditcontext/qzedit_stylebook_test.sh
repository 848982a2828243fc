#!/bin/bash
# qzedit in a real window: the toolbar's text-style button opens the style
# gallery; resting on "Header 1" turns the paragraph into a heading at
# once, moving on to "Marked" takes that back and marks the selected word,
# a click keeps it, and the file saves it. Run under Xvfb:
#   qzedit_stylebook_test.sh QZEDIT [SHOT.xwd]
set -u
qzedit=$1 shot=${2:-}
dir=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
snap() { if [ -n "$shot" ]; then xwd -root -silent > "$shot$1"; fi; }

printf '<html><body><p>alpha beta gamma</p></body></html>' > "$dir/page.html"
"$qzedit" -w 400 -h 200 "$dir/page.html" &
xdotool search --sync --name 'page.html - qzedit' > "$dir/win" || fail "no editor window"
win=$(head -1 "$dir/win")
xdotool windowmove --sync "$win" 100 100
sleep 0.5

# "beta" selected by a drag (as in the toolbar test) brings the toolbar.
eval "$(xdotool getwindowgeometry --shell "$win")"
ex=$X ey=$Y
xdotool mousemove $((ex + 47)) $((ey + 18)) mousedown 1
for dx in 55 65 75; do xdotool mousemove $((ex + dx)) $((ey + 18)); sleep 0.05; done
xdotool mouseup 1
sleep 0.8
bar=$(xdotool search --onlyvisible --name '^qzedit$' | head -1)
[ -n "$bar" ] || fail "no toolbar"
eval "$(xdotool getwindowgeometry --shell "$bar")"
bx=$X by=$Y

# The pencil after bold, italic, underline, strike and a space.
xdotool mousemove $((bx + 101)) $((by + 14)); sleep 0.3
xdotool click 1
sleep 1
gallery=
for w in $(xdotool search --onlyvisible --name '^qzedit$'); do
  [ "$w" != "$bar" ] && gallery=$w
done
[ -n "$gallery" ] || fail "no gallery"
eval "$(xdotool getwindowgeometry --shell "$gallery")"
gx=$X gy=$Y
[ "$WIDTH" -gt 300 ] && [ "$HEIGHT" -gt 300 ] || fail "gallery ${WIDTH}x$HEIGHT"
snap .open

# Two entries a row: "Header 1" top right, "Marked" in the fifth row.
xdotool mousemove $((gx + 265)) $((gy + 31)); sleep 0.8
snap .h1
xdotool mousemove $((gx + 215)) $((gy + 301)); sleep 0.8
xdotool click 1
sleep 0.8
snap .marked
[ -z "$(xdotool search --onlyvisible --name '^qzedit$' | grep -x "$gallery")" ] || fail "gallery still open"
xdotool windowfocus --sync "$win" key ctrl+s
sleep 0.8
grep -Eq "<p>alpha(&nbsp;| )<mark>beta</mark>(&nbsp;| )gamma</p>" "$dir/page.html" || fail "saved: $(cat "$dir/page.html")"
grep -q "<h1" "$dir/page.html" && fail "the heading preview stayed: $(cat "$dir/page.html")"
echo OK
