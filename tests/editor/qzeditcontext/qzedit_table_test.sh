#!/bin/bash
# qzedit in a real window: the toolbar's table button opens the grid;
# resting the pointer on the grid shows the table on the page, a click
# keeps it around the caret's paragraph; then the row button adds a row
# below the caret's row, and the file saves both. Run under Xvfb:
#   qzedit_table_test.sh QZEDIT [SHOT.xwd]
set -u
qzedit=$1 shot=${2:-}
dir=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
rows() { grep -o '<tr>' "$dir/page.html" | wc -l; }

printf '<html><body><p>alpha beta gamma</p></body></html>' > "$dir/page.html"
"$qzedit" -w 500 -h 300 "$dir/page.html" &
xdotool search --sync --name 'page.html - qzedit' > "$dir/win" || fail "no editor window"
win=$(head -1 "$dir/win")
xdotool windowmove --sync "$win" 100 100
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$win")"
ex=$X ey=$Y

# A word selected by a drag brings up the toolbar above it.
select_word() {
  xdotool mousemove $((ex + $1)) $((ey + $2)) mousedown 1
  for dx in 8 18 28; do xdotool mousemove $((ex + $1 + dx)) $((ey + $2)); sleep 0.05; done
  xdotool mouseup 1
  sleep 0.8
  bar=$(xdotool search --onlyvisible --name '^qzedit$' | head -1)
  [ -n "$bar" ] || fail "no toolbar"
  eval "$(xdotool getwindowgeometry --shell "$bar")"
  bx=$X by=$Y
}
# The n-th popup of the editor (toolbar first, then its drop-down).
popup() { xdotool search --onlyvisible --name '^qzedit$' | sed -n "$1p"; }

select_word 47 18
# The table button follows the formatting, alignment and indent buttons.
xdotool mousemove $((bx + 429)) $((by + 12)); sleep 0.3
xdotool click 1
sleep 0.8
grid=$(popup 2)
[ -n "$grid" ] || fail "no grid"
eval "$(xdotool getwindowgeometry --shell "$grid")"
gx=$X gy=$Y
# Grid cells are 18 pixels apart across and 20 down, the first one at
# 11,36 in the drop-down: rest on column 2, row 2, then click it.
xdotool mousemove $((gx + 11)) $((gy + 36)); sleep 0.2
xdotool mousemove $((gx + 29)) $((gy + 56)); sleep 0.6
if [ -n "$shot" ]; then xwd -root -silent > "$shot"; fi
xdotool click 1
sleep 0.8
[ -z "$(popup 2)" ] || fail "the grid stayed open"

# A word of the first cell (away from the table's left edge, where the
# pointer offers the editor's own row marks), then the row button right
# of the table button.
select_word 47 18
xdotool mousemove $((bx + 459)) $((by + 12)); sleep 0.3
xdotool click 1
sleep 0.5
if [ -n "$shot" ]; then xwd -root -silent > "$shot.after"; fi
xdotool windowfocus --sync "$win" key ctrl+s
sleep 0.8
grep -q '<table' "$dir/page.html" || fail "saved: $(cat "$dir/page.html")"
# The paragraph is the first cell, and the new row came below it.
grep -Eq '<tbody><tr><td>alpha beta gamma</td>' "$dir/page.html" || fail "saved: $(cat "$dir/page.html")"
[ "$(rows)" = 3 ] || fail "$(rows) rows saved: $(cat "$dir/page.html")"
echo OK
