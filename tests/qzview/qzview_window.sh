#!/usr/bin/env bash
# The viewer as a user meets it, on a virtual display (run under xvfb-run):
# xdotool drags, clicks and types, xclip reads the clipboard back, and the
# screen is read from the root window. Each fault gives a FAIL line.
#     qzview_window.sh QZVIEW
set -u
qzview="$1"
here="$(cd "$(dirname "$0")" && pwd)"
dir="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
  rm -rf "$dir"
}
trap cleanup EXIT
# With QZ_TEST_COMPOSITOR set a compositing manager draws the screen.
if [ -n "${QZ_TEST_COMPOSITOR:-}" ]; then
  xcompmgr &
  pids+=($!)
  sleep 0.5
fi
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A documentation set: the pages in one folder, their sheet and pictures in
# a sibling folder (as generated docs keep them).
mkdir -p "$dir/site/docs" "$dir/site/_static"
echo 'body { background: #abcdef }' > "$dir/site/_static/style.css"
python3 -c 'import struct, zlib, sys
def chunk(t, d): return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d))
sys.stdout.buffer.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0))
    + chunk(b"IDAT", zlib.compress(b"\x00\x10\x20\x30")) + chunk(b"IEND", b""))' > "$dir/site/_static/pic.png"
echo '<html><body>outside</body></html>' > "$dir/outside.html"
echo '<html><body style="margin:0;background:#ff00ff">framed</body></html>' > "$dir/site/_static/frame.html"
cat > "$dir/site/docs/page.html" <<'HTML'
<html><head><link rel="stylesheet" href="../_static/style.css"></head>
<body style="margin:0;font:20px sans-serif">
<div style="height:60px;background:#ff0000"></div>
<p style="margin:0;height:30px">alpha beta gamma</p>
<p style="margin:0;height:30px"><a href="#target" style="display:inline-block;width:100px">jump</a><a href="other.html" style="display:inline-block;width:100px">other</a><a href="../../outside.html" style="display:inline-block;width:100px">out</a></p>
<img src="../_static/pic.png" width="20" height="20">
<iframe src="../_static/frame.html" style="position:absolute;left:480px;top:150px;width:100px;height:60px;border:0"></iframe>
<div style="height:1500px"></div>
<div id="target" style="height:200px;background:#0000ff"></div>
<div style="height:1500px"></div>
<div style="height:200px;background:#00ff00"></div>
</body></html>
HTML
echo '<html><body style="background:#ffff00">the other page</body></html>' > "$dir/site/docs/other.html"

win=""
# start ARGS...: a viewer on the page, its window id in $win.
start() {
  "$qzview" -w 600 -h 400 "$@" "$dir/site/docs/page.html" > "$dir/stdout" 2> "$dir/stderr" &
  pids+=($!)
  win="$(timeout 20 xdotool search --sync --onlyvisible --name 'page.html - qzview' | head -n 1)"
  if [ -z "$win" ]; then
    fail "no viewer window for $*: $(cat "$dir/stderr")"
    exit 1
  fi
  xdotool windowmove --sync "$win" 0 0
  sleep 1
}
stop() {
  kill "${pids[-1]}" 2>/dev/null
  wait "${pids[-1]}" 2>/dev/null
}
# pixels X,Y ...: the screen's colours there.
pixels() {
  xwd -root -silent > "$dir/screen.xwd"
  python3 "$here/xwdpixel.py" "$dir/screen.xwd" "$@"
}
at() { xdotool mousemove --sync "$1" "$2"; }
copied() {
  xdotool key ctrl+c
  sleep 0.3
  xclip -o -selection clipboard 2>/dev/null
}

# Without --base the sibling folder is out of reach: one line each for the
# sheet, the picture and the frame, and the page is unstyled.
start
[ "$(pixels 300,100)" = "ffffff" ] || fail "unstyled page: $(pixels 300,100) at 300,100"
stop
grep -c 'refused ../_static/style.css' "$dir/stderr" | grep -qx 1 || fail "no one line for the sheet: $(cat "$dir/stderr")"
grep -c 'refused ../_static/pic.png' "$dir/stderr" | grep -qx 1 || fail "no one line for the picture: $(cat "$dir/stderr")"
grep -c 'refused ../_static/frame.html' "$dir/stderr" | grep -qx 1 || fail "no one line for the frame: $(cat "$dir/stderr")"

start --base "$dir/site"
[ "$(pixels 300,100)" = "abcdef" ] || fail "--base: the sheet did not apply ($(pixels 300,100))"
[ "$(pixels 530,180)" = "ff00ff" ] || fail "--base: the frame did not load ($(pixels 530,180))"
grep -q refused "$dir/stderr" && fail "--base: refused $(cat "$dir/stderr")"

# Selection: a drag over the line, a double click on a word, a triple
# click on the paragraph; Ctrl+C each time.
at 2 75
xdotool mousedown 1
at 150 76
at 400 76
xdotool mouseup 1
[ "$(copied)" = "alpha beta gamma" ] || fail "drag and Ctrl+C gave \"$(xclip -o -selection clipboard 2>/dev/null)\""
at 80 75
xdotool click --repeat 2 --delay 60 1
[ "$(copied)" = "beta" ] || fail "double click and Ctrl+C gave \"$(xclip -o -selection clipboard 2>/dev/null)\""
at 80 75
xdotool click --repeat 3 --delay 60 1
[ "$(copied | tr -d '\n')" = "alpha beta gamma" ] || fail "triple click and Ctrl+C gave \"$(xclip -o -selection clipboard 2>/dev/null)\""

# Keys: End shows the page's end, Home its start, Page Down the next page.
at 300 200
xdotool key End
sleep 0.5
[ "$(pixels 300,380)" = "00ff00" ] || fail "End: $(pixels 300,380) at the view's bottom"
xdotool key Home
sleep 0.5
[ "$(pixels 300,30)" = "ff0000" ] || fail "Home: $(pixels 300,30) at the top"
xdotool key Next
sleep 0.5
[ "$(pixels 300,30)" = "abcdef" ] || fail "Page Down: $(pixels 300,30) at the top"
xdotool key Home
sleep 0.5

# Ctrl+F opens the find dialog.
xdotool key ctrl+f
timeout 3 xdotool search --sync --limit 1 --onlyvisible --name '^Find$' > /dev/null 2>&1 || fail "Ctrl+F showed no find dialog"
find_win="$(xdotool search --onlyvisible --name '^Find$' | head -n 1)"
[ -n "$find_win" ] && xdotool windowunmap "$find_win"
xdotool windowactivate "$win" 2>/dev/null

# Links: "#target" scrolls to it; a file outside the base folder is not
# followed; a file inside opens in the same window.
at 50 105
xdotool click 1
sleep 0.5
[ "$(pixels 300,50)" = "0000ff" ] || fail "#target: $(pixels 300,50) at the top"
xdotool key Home
sleep 0.5
at 250 105
xdotool click 1
sleep 0.5
grep -q 'outside.html was not followed' "$dir/stderr" || fail "a link out of the base folder: $(cat "$dir/stderr")"
at 150 105
xdotool click 1
sleep 1
case "$(xdotool getwindowname "$win")" in
  *other.html\ -\ qzview) ;;
  *) fail "the file link: the window shows \"$(xdotool getwindowname "$win")\"" ;;
esac
[ "$(pixels 300,100)" = "ffff00" ] || fail "the file link: $(pixels 300,100) where the other page is yellow"
stop

[ "$failures" -eq 0 ] || exit 1
echo "all viewer checks passed"
