#!/bin/bash
# qzedit in a real window takes what is dragged from another program (a
# small GTK drag source) at the drop point: plain text, markup (cleaned)
# and a picture file, showing the drop cursor while the drag is over it,
# and saves them. Run under Xvfb:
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
eval "$(xdotool getwindowgeometry --shell "$win")"

# Drags from a new source window to the editor's client point (DX, DY):
# drag DX DY PLAIN URILIST HTML [SHOT]
drag() {
  local tx=$((X + $1)) ty=$((Y + $2))
  "$source" 20 40 "$3" "$4" "$5" &
  xdotool search --sync --name 'qz drag source' > /dev/null || fail "no drag source"
  sleep 0.5
  xdotool mousemove 60 80 mousedown 1
  for x in 80 120 160 200 240 280; do xdotool mousemove $x 80; sleep 0.05; done
  xdotool mousemove $((tx - 20)) $ty; sleep 0.1
  xdotool mousemove $tx $ty; sleep 0.5
  if [ -n "${6:-}" ]; then xwd -root -silent > "$6"; fi
  xdotool mouseup 1
  sleep 0.8
}

# The point before "beta" (the page's margin is 8 pixels, "alpha " about 38
# wide in the default font).
drag 47 18 'dropped <b>text</b>' '' '' "$shot"
# Markup before the plain text offered with it, at the line's start; its
# script does not come along.
drag 9 18 'plain' '' '<i>it</i><script>alert(1)</script>'
# A picture file of this machine whose name holds a space, as a file
# manager offers it, inside the middle three fifths of the width (no
# float), at the line's end.
printf '\x89PNG\r\n\x1a\n' > "$dir/my pic.png"
drag 300 18 '' "file://$dir/my%20pic.png" ''
xdotool windowfocus --sync "$win" key ctrl+s
sleep 0.8
saved=$(cat "$dir/page.html")
grep -q "dropped &lt;b&gt;text&lt;/b&gt;beta" <<< "$saved" || fail "text: $saved"
grep -q "<p><i>it</i>alpha" <<< "$saved" || fail "markup: $saved"
grep -q -e "script" -e "alert" -e "plain" <<< "$saved" && fail "markup not cleaned: $saved"
grep -qF "beta<img src=\"file://$dir/my%20pic.png\"" <<< "$saved" || fail "picture: $saved"
echo OK
