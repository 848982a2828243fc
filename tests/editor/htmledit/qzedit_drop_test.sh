#!/bin/bash
# qzedit in a real window takes text dragged from another program (a small
# GTK drag source) at the drop point, shows the drop cursor while the drag
# is over it, and saves the text. Run under Xvfb:
#   qzedit_drop_test.sh QZEDIT DRAGSOURCE [SHOT.xwd]
set -u
qzedit=$1 source=$2 shot=${3:-}
dir=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

printf '<html><body><p>alpha beta</p></body></html>' > "$dir/page.html"
"$qzedit" -w 400 -h 200 "$dir/page.html" &
xdotool search --sync --name 'page.html - qzedit' > "$dir/win" || fail "no editor window"
win=$(head -1 "$dir/win")
xdotool windowmove --sync "$win" 300 40
"$source" 20 40 'dropped <b>text</b>' 'file:///tmp/x.png' &
xdotool search --sync --name 'qz drag source' > /dev/null || fail "no drag source"
sleep 0.5

# The point before "beta" in the editor (the page's margin is 8 pixels,
# "alpha " about 38 wide in the default font).
eval "$(xdotool getwindowgeometry --shell "$win")"
tx=$((X + 47)) ty=$((Y + 18))
xdotool mousemove 60 80 mousedown 1
for x in 80 120 160 200 240 280; do xdotool mousemove $x 80; sleep 0.05; done
xdotool mousemove $((tx - 20)) $ty; sleep 0.1
xdotool mousemove $tx $ty; sleep 0.5
if [ -n "$shot" ]; then xwd -root -silent > "$shot"; fi
xdotool mouseup 1
sleep 0.8
xdotool windowfocus --sync "$win" key ctrl+s
sleep 0.8
grep -q "alpha dropped &lt;b&gt;text&lt;/b&gt;beta" "$dir/page.html" \
  || fail "saved: $(cat "$dir/page.html")"
echo OK
