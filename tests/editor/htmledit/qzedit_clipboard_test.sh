#!/bin/bash
# qzedit in a real window exchanges the clipboard with other programs
# (xclip): Ctrl+A and Ctrl+C put the page's text there, Ctrl+V takes HTML
# from there (cleaned of script), Ctrl+E centres the paragraph, and the
# saved page holds it all. Run under Xvfb:
#   qzedit_clipboard_test.sh QZEDIT [SHOT.xwd]
set -u
qzedit=$1 shot=${2:-}
dir=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
# Waits (up to about 10 s) until the command succeeds: a loaded machine
# takes longer than any fixed pause.
waitfor() { for _ in $(seq 50); do "$@" && return 0; sleep 0.2; done; return 1; }

printf '<html><body><p>alpha beta</p></body></html>' > "$dir/page.html"
"$qzedit" -w 400 -h 200 "$dir/page.html" &
xdotool search --sync --name 'page.html - qzedit' > "$dir/win" || fail "no editor window"
win=$(head -1 "$dir/win")
sleep 0.5
xdotool windowfocus --sync "$win" key ctrl+a ctrl+c
copied() { copied=$(xclip -o -selection clipboard -t UTF8_STRING 2>/dev/null); [[ "$copied" == *"alpha beta"* ]]; }
waitfor copied || fail "copied: $copied"

printf '<b>bold</b><script>document.title="x"</script>' \
  | xclip -i -selection clipboard -t text/html
sleep 0.3
xdotool windowfocus --sync "$win" key ctrl+End ctrl+v
sleep 0.5
xdotool windowfocus --sync "$win" key ctrl+e
sleep 0.5
if [ -n "$shot" ]; then xwd -root -silent > "$shot"; fi
# Saved again until the save holds the paste and the centring (the paste
# waits for the other program's answer).
saved() {
  xdotool windowfocus --sync "$win" key ctrl+s
  sleep 0.3
  saved=$(cat "$dir/page.html")
  [[ "$saved" == *"alpha beta<b>bold</b>"* && "$saved" == *"text-align:center"* ]]
}
waitfor saved || fail "saved: $saved"
[[ "$saved" != *"<script"* ]] || fail "script pasted: $saved"
echo OK
