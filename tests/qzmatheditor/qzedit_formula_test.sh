#!/bin/bash
# qzedit in a real window: a double click on a formula opens the equation
# editor over it; its toolbar's fraction, two typed digits and a click
# beside it put a fraction into the page, and Ctrl+Z brings the old
# formula back; a formula on the clipboard replaces it. Run under Xvfb:
#   qzedit_formula_test.sh QZEDIT [SHOT.xwd]
set -u
qzedit=$1 shot=${2:-}
dir=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

printf '<html><body><p><math><mi>x</mi></math> alpha</p><p>beta</p></body></html>' > "$dir/page.html"
"$qzedit" -w 500 -h 300 "$dir/page.html" &
xdotool search --sync --name 'page.html - qzedit' > "$dir/win" || fail "no editor window"
win=$(head -1 "$dir/win")
xdotool windowmove --sync "$win" 100 100
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$win")"
ex=$X ey=$Y

# The formula is the first thing of the page (its margin is 8 pixels).
xdotool mousemove $((ex + 13)) $((ey + 18)); sleep 0.2
xdotool click --repeat 2 --delay 80 1
sleep 0.8
if [ -n "$shot" ]; then xwd -root -silent > "$shot.open"; fi

# The equation editor spans the page's width, 160 pixels high from the
# top; its toolbar along its bottom edge: the fraction is the second
# button (its face about 65 pixels from the left, 30 above the bottom), the
# submenu opens below it with the bare fraction first.
xdotool mousemove $((ex + 65)) $((ey + 128)); sleep 0.3
xdotool click 1
sleep 0.8
sub=$(xdotool search --onlyvisible --name '^qzedit$' | head -1)
[ -n "$sub" ] || fail "no fraction submenu"
eval "$(xdotool getwindowgeometry --shell "$sub")"
xdotool mousemove $((X + 25)) $((Y + 25)); sleep 0.3
xdotool click 1
sleep 0.5
xdotool type --delay 80 12
sleep 0.3
if [ -n "$shot" ]; then xwd -root -silent > "$shot"; fi

# A click in the page below the equation editor ends the edit.
xdotool mousemove $((ex + 200)) $((ey + 260)); sleep 0.2
xdotool click 1
sleep 0.5
xdotool windowfocus --sync "$win" key ctrl+s
sleep 0.8
grep -Eq "<math><mfrac><mrow><m[in]>12</m[in]></mrow><mrow(/>|></mrow>)</mfrac><mi>x</mi></math>" "$dir/page.html" \
  || fail "saved: $(cat "$dir/page.html")"
if [ -n "$shot" ]; then xwd -root -silent > "$shot.after"; fi

xdotool key ctrl+z
sleep 0.3
xdotool key ctrl+s
sleep 0.8
grep -q "<math><mi>x</mi></math>" "$dir/page.html" || fail "after undo: $(cat "$dir/page.html")"
grep -q "mfrac" "$dir/page.html" && fail "after undo: $(cat "$dir/page.html")"

# A formula another program put on the clipboard pastes into the
# equation editor in place of the one it edits.
printf '<math xmlns="http://www.w3.org/1998/Math/MathML"><msqrt><mn>2</mn></msqrt></math>' > "$dir/formula.xml"
xclip -selection clipboard -t application/mathml+xml -i "$dir/formula.xml"
sleep 0.3
xdotool mousemove $((ex + 13)) $((ey + 18)); sleep 0.2
xdotool click --repeat 2 --delay 80 1
sleep 0.8
xdotool key ctrl+v
sleep 0.5
xdotool mousemove $((ex + 200)) $((ey + 260)); sleep 0.2
xdotool click 1
sleep 0.5
xdotool windowfocus --sync "$win" key ctrl+s
sleep 0.8
grep -q "<msqrt><mn>2</mn></msqrt>" "$dir/page.html" || fail "after paste: $(cat "$dir/page.html")"
grep -q "<mi>x</mi>" "$dir/page.html" && fail "after paste: $(cat "$dir/page.html")"
echo OK
