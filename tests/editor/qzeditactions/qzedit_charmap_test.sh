#!/bin/bash
# qzedit in a real window: the font list above the page shows the family at
# the caret; the toolbar's symbol button opens the character map, which is
# switched to DejaVu Sans, a cell is clicked and OK inserts the character in
# that font, after the preview below the table has shown it; the file
# saves it. Run under Xvfb:
#   qzedit_charmap_test.sh QZEDIT XWDPIXEL [SHOT.xwd]
set -u
qzedit=$1 pixel=$2 shot=${3:-}
dir=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
snap() { if [ -n "$shot" ]; then xwd -root -silent > "$shot.$1"; fi; }

printf '<html><body><p>alpha beta <span style="font-family: %s">gamma</span></p></body></html>' \
    "'DejaVu Serif'" > "$dir/page.html"
"$qzedit" --fonts -w 800 -h 240 "$dir/page.html" &
xdotool search --sync --name 'page.html - qzedit' > "$dir/win" || fail "no editor window"
win=$(head -1 "$dir/win")
xdotool windowmove --sync "$win" 100 100
sleep 0.8
eval "$(xdotool getwindowgeometry --shell "$win")"
ex=$X ey=$Y
# The page starts 30 pixels down, below the font list; its margin is 8.
xdotool mousemove $((ex + 100)) $((ey + 48)) click 1
sleep 0.5
snap caret-serif

# "beta" selected by a drag brings up the toolbar.
xdotool mousemove $((ex + 47)) $((ey + 48)) mousedown 1
for dx in 55 65 75; do xdotool mousemove $((ex + dx)) $((ey + 48)); sleep 0.05; done
xdotool mouseup 1
sleep 0.8
snap caret-beta
bar=$(xdotool search --onlyvisible --name '^qzedit$' | head -1)
[ -n "$bar" ] || fail "no toolbar"
eval "$(xdotool getwindowgeometry --shell "$bar")"
# The symbol button, after the colour buttons on the toolbar's one row.
xdotool mousemove $((X + 526)) $((Y + 16)); sleep 0.3
snap toolbar
xdotool click 1
timeout 20 xdotool search --sync --onlyvisible --name '^Symbol$' > "$dir/map" || fail "no character map"
map=$(head -1 "$dir/map")
sleep 1
eval "$(xdotool getwindowgeometry --shell "$map")"
mx=$X my=$Y mw=$WIDTH mh=$HEIGHT
snap map-first

# DejaVu Sans in the font list: its place among the favourites, the
# separator and the installed families, sorted without regard to case.
n=$(fc-list -f '%{fontformat}\t%{family}\n' :scalable=true | python3 -c '
import sys
names = {}
for line in sys.stdin:
    fmt, _, fams = line.rstrip("\n").partition("\t")
    if fmt not in ("TrueType", "CFF"):
        continue
    for f in fams.split(","):
        names.setdefault(f.lower(), f)
fav = ["!Arial", "!Calibri", "!Courier New", "!Segoe UI", "!Tahoma", "!Times New Roman", "!Verdana", "!Z"]
items = sorted(fav + list(names.values()), key=str.lower)
print(items.index("DejaVu Sans"))')
xdotool mousemove $((mx + 100)) $((my + 20)) click 1
sleep 0.5
xdotool key Home
for _ in $(seq "$n"); do xdotool key Down; done
xdotool key Return
# The table of about 6,000 cells takes a while to lay out (longer under
# the sanitizers).
sleep 4
snap map-dejavu

# The preview: 52 x 50 pixels centred in the bottom frame of 60, 5 down;
# the stem of "!" stands in its middle columns. Dark pixels there (none
# before the click) show that the window painted the chosen character.
px=$((mx + mw / 2 - 25 + 26)) py0=$((my + mh - 60 + 5 + 12)) py1=$((my + mh - 60 + 5 + 38))
stem() {
    xwd -root -silent > "$dir/screen.xwd"
    pts=$(for x in $(seq $((px - 6)) $((px + 6))); do
        for y in $(seq "$py0" 3 "$py1"); do printf '%d,%d ' "$x" "$y"; done
    done)
    # shellcheck disable=SC2086
    python3 "$pixel" "$dir/screen.xwd" $pts | python3 -c '
import sys
dark = [v for v in sys.stdin.read().split() if all(int(v[i:i + 2], 16) < 96 for i in (0, 2, 4))]
sys.exit(len(dark) < 3)'
}
stem && fail "the preview shows a character before any click"
# The first cell, "!", of the table: 10 pixels of margin below the list.
xdotool mousemove $((mx + 27)) $((my + 38 + 22)); sleep 0.3
xdotool click 1
# The click restyles the hovered cell of a long table: a while under the
# sanitizers.
shown=0
for _ in $(seq 40); do
    sleep 0.5
    if stem; then shown=1; break; fi
done
snap map-chosen
[ "$shown" = 1 ] || fail "the preview of the chosen character stays blank"
# OK: in the frame of 220 pixels at the bottom right.
xdotool mousemove $((mx + mw - 220 + 25 + 37)) $((my + mh - 60 + 22 + 10)) click 1
# A loaded machine (and the sanitizers) may keep the map busy a while.
for _ in $(seq 30); do
    xdotool search --onlyvisible --name '^Symbol$' > /dev/null || break
    sleep 0.5
done
xdotool search --onlyvisible --name '^Symbol$' > /dev/null && fail "the map is still open"
snap inserted
xdotool windowfocus --sync "$win" key ctrl+s
for _ in $(seq 20); do
    grep -Eq "<span style=\"font-family: 'DejaVu Sans'\">!</span>" "$dir/page.html" && break
    sleep 0.5
done
grep -Eq "<span style=\"font-family: 'DejaVu Sans'\">!</span>" "$dir/page.html" || fail "saved: $(cat "$dir/page.html")"
echo OK
