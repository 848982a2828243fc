#!/bin/bash
# qzedit in a real window: a word selected with the mouse brings up the
# floating toolbar above it; its bold button makes the word bold, and the
# file saves it. Run under Xvfb:
#   qzedit_toolbar_test.sh QZEDIT [SHOT.xwd]
set -u
qzedit=$1 shot=${2:-}
. "$(dirname "$0")/qzedit_window.sh"

open_editor '<html><body><p>alpha beta gamma</p></body></html>' -w 400 -h 200
# "beta" (the page's margin is 8 pixels, "alpha " about 38 wide in the
# default font), selected by a drag.
drag_select 47 75 18

# The toolbar: a popup window of its own, above the selection and near it.
X=$bx Y=$by
[ "$Y" -lt "$ey" ] && [ $((ey - Y)) -lt 60 ] || fail "toolbar at $X,$Y, editor at $ex,$ey"
[ "$X" -ge "$ex" ] && [ $((X - ex)) -lt 80 ] || fail "toolbar at $X,$Y, editor at $ex,$ey"
if [ -n "$shot" ]; then xwd -root -silent > "$shot"; fi

# The bold button is the first, at the toolbar's left.
xdotool mousemove $((X + 12)) $((Y + 14)); sleep 0.3
xdotool click 1
sleep 0.5
if [ -n "$shot" ]; then xwd -root -silent > "$shot.after"; fi
save
grep -Eq "alpha(&nbsp;| )<b>beta</b>(&nbsp;| )gamma" "$dir/page.html" || fail "saved: $(cat "$dir/page.html")"
echo OK
