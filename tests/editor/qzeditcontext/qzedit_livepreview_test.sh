#!/bin/bash
# qzedit in a real window: with the letter-case list open over a selected
# word of the second paragraph, resting on "AAAA" shows the word in capitals
# at once; leaving the list without a click shows the page as before and
# saves it unchanged; a click keeps the choice (the letters themselves). Run under Xvfb:
#   qzedit_livepreview_test.sh QZEDIT XWDPIXEL [SHOT.xwd]
set -u
qzedit=$1 pixel=$2 shot=${3:-}
. "$(dirname "$0")/qzedit_window.sh"

select_second_line_word

# The letter-case button ("Aa", the ninth item), its list below it.
before=$(line)
xdotool mousemove $((bx + 238)) $((by + 14)); sleep 0.3
xdotool click 1
sleep 0.8
list=$(xdotool search --onlyvisible --name '^qzedit$' | grep -v "^$bar\$" | head -1)
[ -n "$list" ] || fail "no letter-case list"
eval "$(xdotool getwindowgeometry --shell "$list")"
lx=$X ly0=$Y
snap open
# "AAAA AA AAA.", the third choice.
xdotool mousemove $((lx + 40)) $((ly0 + 61)); sleep 0.8
snap hover
[ "$(line)" != "$before" ] || fail "resting on a choice changes nothing on the page"
# Off the choices, then the button again closes the list.
xdotool mousemove $((lx + 40)) $((ly0 + 200)); sleep 0.3
xdotool mousemove $((bx + 238)) $((by + 14)); sleep 0.3
xdotool click 1
sleep 0.8
snap closed
[ "$(line)" = "$before" ] || fail "the page, its selection shown again, does not look as before the list opened"
save
grep -q "BETA" "$dir/page.html" && fail "saved a choice never clicked: $(cat "$dir/page.html")"

# Again, and a click keeps the choice.
xdotool mousemove $((bx + 238)) $((by + 14)); sleep 0.3
xdotool click 1
sleep 0.8
xdotool mousemove $((lx + 40)) $((ly0 + 61)); sleep 0.8
xdotool click 1
sleep 0.8
snap clicked
save
grep -Eq "alpha(&nbsp;| )BETA(&nbsp;| )gamma" "$dir/page.html" || fail "saved: $(cat "$dir/page.html")"
echo OK
