#!/bin/bash
# qzedit in a real window: a click on a misspelled word brings up the
# spelling toolbar with hunspell's suggestions below it; a click on the
# first puts it in place of the word, and one undo gives the page back as
# it was saved before. Run under Xvfb:
#   qzedit_spelling_test.sh QZEDIT [SHOT.xwd]
set -u
qzedit=$1 shot=${2:-}
dir=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

printf '<html><body><p>teh cat sat</p><p>second line</p></body></html>' > "$dir/page.html"
"$qzedit" -w 400 -h 200 "$dir/page.html" 2> "$dir/err" &
xdotool search --sync --name 'page.html - qzedit' > "$dir/win" || fail "no editor window"
win=$(head -1 "$dir/win")
xdotool windowmove --sync "$win" 100 100
sleep 0.5
grep -q "no spelling check" "$dir/err" && fail "$(cat "$dir/err")"

# The page as the editor saves it untouched.
xdotool windowfocus --sync "$win" key ctrl+s
sleep 0.8
cp "$dir/page.html" "$dir/before.html"

# "teh" begins the first line (the page's margin is 8 pixels).
eval "$(xdotool getwindowgeometry --shell "$win")"
ex=$X ey=$Y
xdotool mousemove $((ex + 16)) $((ey + 18)) click 1
sleep 0.8

# The spelling toolbar: a popup of its own, just below the word.
bar=$(xdotool search --onlyvisible --name '^qzedit$' | head -1)
[ -n "$bar" ] || fail "no spelling toolbar"
eval "$(xdotool getwindowgeometry --shell "$bar")"
[ "$Y" -gt $((ey + 18)) ] && [ $((Y - ey)) -lt 60 ] || fail "toolbar at $X,$Y, editor at $ex,$ey"
[ "$X" -ge "$ex" ] && [ $((X - ex)) -lt 40 ] || fail "toolbar at $X,$Y, editor at $ex,$ey"
# Suggestions, each on a row of its own, then the word to add.
[ "$HEIGHT" -gt 40 ] || fail "toolbar ${WIDTH}x$HEIGHT holds one row"
if [ -n "$shot" ]; then xwd -root -silent > "$shot"; fi

# hunspell's first suggestion for "teh" is "the".
xdotool mousemove $((X + 30)) $((Y + 10)); sleep 0.3
xdotool click 1
sleep 0.5
xdotool windowfocus --sync "$win" key ctrl+s
sleep 0.8
grep -Eq "<p>the(&nbsp;| )cat(&nbsp;| )sat</p>" "$dir/page.html" || fail "replaced: $(cat "$dir/page.html")"

# One step back is the page as it was.
xdotool windowfocus --sync "$win" key ctrl+z
sleep 0.3
xdotool key ctrl+s
sleep 0.8
cmp -s "$dir/before.html" "$dir/page.html" || fail "undone: $(cat "$dir/page.html")"
echo OK
