#!/bin/bash
# qzedit --dock in a real window: the toolbar docked along the bottom edge
# shows while the editor has the focus; with "beta" selected, its bold
# button (the first, at the left of its first row) makes the word bold, and
# the file saves it. Run under Xvfb:
#   qzedit_dock_test.sh QZEDIT XWDPIXEL [SHOT.xwd]
set -u
qzedit=$1 pixel=$2 shot=${3:-}
dir=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
snap() { if [ -n "$shot" ]; then xwd -root -silent > "$shot.$1"; fi; }

printf '<html><body><p>alpha beta gamma</p></body></html>' > "$dir/page.html"
"$qzedit" --dock -w 900 -h 300 "$dir/page.html" &
xdotool search --sync --name 'page.html - qzedit' > "$dir/win" || fail "no editor window"
win=$(head -1 "$dir/win")
xdotool windowmove --sync "$win" 100 100
sleep 0.8
eval "$(xdotool getwindowgeometry --shell "$win")"
ex=$X ey=$Y eh=$HEIGHT
# The page's margin is 8 pixels, "alpha " about 38 wide in the default font.
xdotool mousemove $((ex + 100)) $((ey + 18)) click 1
sleep 0.5
xdotool mousemove $((ex + 47)) $((ey + 18)) mousedown 1
for dx in 55 65 75; do xdotool mousemove $((ex + dx)) $((ey + 18)); sleep 0.05; done
xdotool mouseup 1
sleep 0.8
snap selected

# The strip: the rows at the bottom that are not the page's white, read
# up the left edge.
xwd -root -silent > "$dir/screen.xwd"
pts=$(for y in $(seq $((ey + eh - 1)) -1 $((ey + eh / 2))); do printf '%d,%d ' $((ex + 2)) "$y"; done)
# shellcheck disable=SC2086
top=$(python3 "$pixel" "$dir/screen.xwd" $pts | python3 -c '
import sys
vals = sys.stdin.read().split()
top = None
for i, v in enumerate(vals):
    if v.lower().endswith("ffffff"):
        break
    top = i
print(-1 if top is None else top)')
[ "$top" -ge 20 ] || fail "no toolbar along the bottom edge (strip of $((top + 1)) rows)"
stripTop=$((ey + eh - 1 - top))

# Its bold button: the first, on its one row at this width, whose buttons
# sit on the row's baseline, a little below its middle.
xdotool mousemove $((ex + 10)) $((stripTop + top / 2 + 3)); sleep 0.3
snap hover
xdotool click 1
sleep 0.8
snap bold
xdotool windowfocus --sync "$win" key ctrl+s
sleep 0.8
grep -Eq "alpha(&nbsp;| )<b>beta</b>(&nbsp;| )gamma" "$dir/page.html" || fail "saved: $(cat "$dir/page.html")"
echo OK
