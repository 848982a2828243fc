#!/bin/bash
# qzedit in a real window: with the text-colour palette open over a selected
# word, resting on a cell shows the word in that colour at once, for each
# cell tried; leaving the palette without a click shows the page as before
# and saves it unchanged; a click keeps the colour, and one Ctrl+Z takes it
# back. Run under Xvfb:
#   qzedit_colorhover_test.sh QZEDIT XWDPIXEL [SHOT.xwd]
set -u
qzedit=$1 pixel=$2 shot=${3:-}
. "$(dirname "$0")/qzedit_window.sh"

select_second_line_word

# count CHANNEL: how many of the line's pixels are mostly of CHANNEL (0
# red, 1 green, 2 blue).
count() {
    python3 - "$1" "$dir/line" <<'PY'
import sys
c = int(sys.argv[1])
n = 0
for v in open(sys.argv[2]).read().split():
    rgb = [int(v[i:i + 2], 16) for i in (0, 2, 4)]
    others = [rgb[i] for i in range(3) if i != c]
    if rgb[c] >= 100 and all(rgb[c] - o >= 50 for o in others):
        n += 1
print(n)
PY
}

openpalette() {
    xdotool mousemove $((bx + 470)) $((by + 14)); sleep 0.3
    xdotool click 1
    sleep 0.8
    pal=$(xdotool search --onlyvisible --name '^qzedit$' | grep -v "^$bar\$" | head -1)
    [ -n "$pal" ] || fail "no colour palette"
    eval "$(xdotool getwindowgeometry --shell "$pal")"
    px=$X py=$Y
}

before=$(line)
openpalette
snap open
# Red, green and blue of the palette's bottom row.
for cell in "27 0 red" "99 1 green" "135 2 blue"; do
    set -- $cell
    xdotool mousemove $((px + $1)) $((py + 112)); sleep 0.8
    snap "hover-$3"
    grab
    n=$(count "$2")
    [ "$n" -ge 10 ] || fail "resting on $3 shows no $3 text ($n pixels)"
done
# Off the cells, then the button again closes the palette.
xdotool mousemove $((px + 90)) $((py + 300)); sleep 0.3
xdotool mousemove $((bx + 470)) $((by + 14)); sleep 0.3
xdotool click 1
sleep 0.8
snap closed
[ "$(line)" = "$before" ] || fail "the page does not look as before the palette opened"
save
grep -qi "color" "$dir/page.html" && fail "saved a colour never clicked: $(cat "$dir/page.html")"
grep -q "alpha beta gamma" "$dir/page.html" || fail "saved: $(cat "$dir/page.html")"
cp "$dir/page.html" "$dir/left.html"

# A click on red keeps it; one Ctrl+Z takes it back.
openpalette
xdotool mousemove $((px + 27)) $((py + 112)); sleep 0.8
xdotool click 1
sleep 0.8
snap clicked
save
grep -Eqi "color" "$dir/page.html" || fail "the click saved no colour: $(cat "$dir/page.html")"
grep -q "beta" "$dir/page.html" || fail "the word is gone: $(cat "$dir/page.html")"
xdotool windowfocus --sync "$win" key ctrl+z
sleep 0.5
save
snap undone
cmp -s "$dir/page.html" "$dir/left.html" || fail "one undo left: $(cat "$dir/page.html")"
echo OK
