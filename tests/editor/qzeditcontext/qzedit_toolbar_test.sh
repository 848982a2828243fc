#!/bin/bash
# qzedit in a real window: a word selected with the mouse brings up the
# floating toolbar above it; its bold button makes the word bold, and the
# file saves it. Run under Xvfb:
#   qzedit_toolbar_test.sh QZEDIT [SHOT.xwd]
set -u
qzedit=$1 shot=${2:-}
dir=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

printf '<html><body><p>alpha beta gamma</p></body></html>' > "$dir/page.html"
"$qzedit" -w 400 -h 200 "$dir/page.html" &
xdotool search --sync --name 'page.html - qzedit' > "$dir/win" || fail "no editor window"
win=$(head -1 "$dir/win")
xdotool windowmove --sync "$win" 100 100
sleep 0.5

# "beta" (the page's margin is 8 pixels, "alpha " about 38 wide in the
# default font), selected by a drag.
eval "$(xdotool getwindowgeometry --shell "$win")"
ex=$X ey=$Y
xdotool mousemove $((ex + 47)) $((ey + 18)) mousedown 1
for dx in 55 65 75; do xdotool mousemove $((ex + dx)) $((ey + 18)); sleep 0.05; done
xdotool mouseup 1
sleep 0.8

# The toolbar: a popup window of its own, above the selection and near it.
bar=$(xdotool search --onlyvisible --name '^qzedit$' | head -1)
[ -n "$bar" ] || fail "no toolbar"
eval "$(xdotool getwindowgeometry --shell "$bar")"
[ "$Y" -lt "$ey" ] && [ $((ey - Y)) -lt 60 ] || fail "toolbar at $X,$Y, editor at $ex,$ey"
[ "$X" -ge "$ex" ] && [ $((X - ex)) -lt 80 ] || fail "toolbar at $X,$Y, editor at $ex,$ey"
if [ -n "$shot" ]; then xwd -root -silent > "$shot"; fi

# The bold button is the first, at the toolbar's left.
xdotool mousemove $((X + 12)) $((Y + 14)); sleep 0.3
xdotool click 1
sleep 0.5
if [ -n "$shot" ]; then xwd -root -silent > "$shot.after"; fi
xdotool windowfocus --sync "$win" key ctrl+s
sleep 0.8
grep -Eq "alpha(&nbsp;| )<b>beta</b>(&nbsp;| )gamma" "$dir/page.html" || fail "saved: $(cat "$dir/page.html")"
echo OK
