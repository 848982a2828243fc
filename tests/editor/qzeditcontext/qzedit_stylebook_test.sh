#!/bin/bash
# qzedit in a real window: the toolbar's text-style button opens the style
# gallery; resting on "Header 1" turns the paragraph into a heading at
# once, moving on to "Marked" takes that back and marks the selected word,
# a click keeps it, and the file saves it. Then a style is made from a red
# word (named in the input dialog) and given to another word. Run under
# Xvfb:
#   qzedit_stylebook_test.sh QZEDIT [SHOT.xwd]
set -u
qzedit=$1 shot=${2:-}
. "$(dirname "$0")/qzedit_window.sh"

open_editor '<html><body><p>alpha beta gamma</p></body></html>' -w 400 -h 200

# The pencil after bold, italic, underline, strike and a space opens the
# gallery: gallery, gx, gy.
open_gallery() {
  xdotool mousemove $((bx + 143)) $((by + 14)); sleep 0.3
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
}
shown() { xdotool search --onlyvisible --name '^qzedit$' | grep -qx "$1"; }

# "beta" (as in the toolbar test).
drag_select 47 75 18
open_gallery
snap open

# Two entries a row: "Header 1" top right, "Marked" in the fifth row.
xdotool mousemove $((gx + 265)) $((gy + 31)); sleep 0.8
snap h1
xdotool mousemove $((gx + 215)) $((gy + 301)); sleep 0.8
xdotool click 1
sleep 0.8
snap marked
shown "$gallery" && fail "gallery still open"
save
grep -Eq "<p>alpha(&nbsp;| )<mark>beta</mark>(&nbsp;| )gamma</p>" "$dir/page.html" || fail "saved: $(cat "$dir/page.html")"
grep -q "<h1" "$dir/page.html" && fail "the heading preview stayed: $(cat "$dir/page.html")"
kill %1; wait 2>/dev/null

# A new style from the red "beta": the create entry below the last row,
# the name typed into the dialog; the entry comes before the create entry
# (the gallery scrolled to it). Then "gamma" takes it.
printf '<html><body><p>alpha <span style="color: #ff0000">beta</span> gamma</p></body></html>' > "$dir/page.html"
"$qzedit" -w 400 -h 200 "$dir/page.html" &
xdotool search --sync --name 'page.html - qzedit' > "$dir/win" || fail "no editor window"
win=$(head -1 "$dir/win")
xdotool windowmove --sync "$win" 100 100
sleep 0.5
drag_select 47 75 18
open_gallery
xdotool mousemove $((gx + 175)) $((gy + 352)); sleep 0.5
xdotool click 1
xdotool search --sync --onlyvisible --name '^Create style$' > /dev/null || fail "no name dialog"
sleep 0.5
snap dialog
xdotool type --delay 50 "Red"; sleep 0.3
xdotool key Return; sleep 1
xdotool search --onlyvisible --name '^Create style$' && fail "the dialog stayed"
shown "$gallery" || fail "the gallery closed"
# Resting on entries while the wheel turns previews them; the button
# closes the gallery and takes that back.
xdotool mousemove $((gx + 200)) $((gy + 200)); xdotool click 5 click 5 click 5; sleep 0.8
snap created
xdotool mousemove $((bx + 143)) $((by + 14)); sleep 0.3
xdotool click 1; sleep 0.8
drag_select 76 124 18
open_gallery
xdotool mousemove $((gx + 200)) $((gy + 200)); xdotool click 5 click 5 click 5; sleep 0.8
xdotool mousemove $((gx + 20)) $((gy + 301)); sleep 0.8
xdotool click 1; sleep 0.8
snap applied
save
saved=$(cat "$dir/page.html")
echo "$saved" | grep -Eq "<span style=\"color: ?#ff0000;?\">beta</span>(&nbsp;| )<span style=\"color: ?#ff0000;?\">gamma</span>" \
  || fail "saved: $saved"
echo "$saved" | grep -Eq "<h[1-5]" && fail "a preview stayed: $saved"
echo OK
