#!/bin/bash
# qzedit in a real window, keys typed as a user types them: Ctrl+B where no
# word can take it makes the letters typed next bold, in one element;
# three dashes and Enter give a rule; the saved page holds both. Run under
# Xvfb:
#   qzedit_typing_test.sh QZEDIT [SHOT.xwd]
set -u
qzedit=$1 shot=${2:-}
dir=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

printf '<html><body><p>ab. cd</p></body></html>' > "$dir/page.html"
"$qzedit" -w 400 -h 200 "$dir/page.html" &
xdotool search --sync --name 'page.html - qzedit' > "$dir/win" || fail "no editor window"
win=$(head -1 "$dir/win")
sleep 0.5
# Between the full stop and the blank no word can be selected.
xdotool windowfocus --sync "$win" key ctrl+Home Right Right Right ctrl+b
sleep 0.2
xdotool windowfocus --sync "$win" type --delay 50 xyz
sleep 0.3
xdotool windowfocus --sync "$win" key ctrl+End Return
xdotool windowfocus --sync "$win" key minus minus minus
xdotool windowfocus --sync "$win" key Return
xdotool windowfocus --sync "$win" type --delay 50 q
sleep 0.5
if [ -n "$shot" ]; then xwd -root -silent > "$shot"; fi
xdotool windowfocus --sync "$win" key ctrl+s
sleep 0.8
saved=$(cat "$dir/page.html")
[[ "$saved" == *"ab.<b>xyz</b>"* ]] || fail "not one bold run: $saved"
[[ "$saved" == *"<hr"*"<p>q</p>"* ]] || fail "no rule before the new line: $saved"
[[ "$saved" != *"---"* ]] || fail "dashes kept: $saved"
echo OK
