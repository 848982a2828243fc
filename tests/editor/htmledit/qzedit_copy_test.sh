#!/bin/bash
# qzedit in a real window copies (Ctrl+A, Ctrl+C) for other programs: xclip
# reads the HTML and the plain text it offers on the X clipboard, and the
# HTML is what Chromium was given when a contenteditable page of it pasted
# the same copy (recorded, with what that page then held, by
# scripts/oracle/record_chromium_paste.py). A picture the caret stands on
# is offered as the picture's own bytes. Run under Xvfb:
#   qzedit_copy_test.sh QZEDIT DATA [SHOT.xwd]
set -u
qzedit=$1 data=$2 shot=${3:-}
. "$(dirname "$0")/../qzeditcontext/qzedit_window.sh"
waitfor() { for _ in $(seq 50); do "$@" && return 0; sleep 0.2; done; return 1; }
board() { xclip -o -selection clipboard -t "$1" 2>/dev/null; }

open_editor "$(cat "$data/clipboard/qzedit_copy.html")" -w 500 -h 300
editor=$!
xdotool windowfocus --sync "$win" key ctrl+a ctrl+c
offered() { board text/html > "$dir/offered.html" && cmp -s "$dir/offered.html" "$data/clipboard/qzedit_offered.html"; }
waitfor offered || fail "offered other HTML than Chromium was given (record again?): $(cat "$dir/offered.html")"
snap copy
text=$(board text/plain)
[[ "$text" == *"Buy fresh bread and milk."* && "$text" == *"pears"* ]] || fail "text: $text"
pasted=$(cat "$data/clipboard/chromium_pasted_qzedit.html")
for part in 'Shopping</h2>' '<b>fresh bread</b>' '<i>milk</i>' '<li>apples</li>'; do
    [[ "$pasted" == *"$part"* ]] || fail "Chromium's paste lacks $part: $pasted"
done
kill "$editor"
wait "$editor" 2>/dev/null

# A click on the picture puts the caret on it; a copy without a selection
# copies it.
cp "$data/svg/units/rect.png" "$dir/pic.png"
open_editor '<html><body><p>x<img src="pic.png" width="200" height="100">y</p></body></html>' -w 500 -h 300
xdotool mousemove $((ex + 100)) $((ey + 50)) click 1
sleep 0.3
xdotool windowfocus --sync "$win" key ctrl+c
picture() { board image/png > "$dir/copied.png" && cmp -s "$dir/copied.png" "$dir/pic.png"; }
waitfor picture || fail "picture: $(board TARGETS | tr '\n' ' ')"
echo OK
