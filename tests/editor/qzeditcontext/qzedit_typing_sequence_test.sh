#!/bin/bash
# qzedit in a real window, a user's typing from start to save: two
# paragraphs with an emoji typed by xdotool, Shift+Enter at a line's end and
# a line typed after it, Enter in the middle of a word,
# Backspace across the join, Ctrl+Backspace, Delete at a list's end, three
# Ctrl+Z and Ctrl+S; the saved pages equal the expected ones (before and
# after the undos). Then with change tracking on (--track): typing and
# deleting leave "_added" and "_deleted" marks titled with the author
# (quotes and all, as an attribute value) and the time, and typing after
# select-all keeps the page in one mark. Run under Xvfb:
#   qzedit_typing_sequence_test.sh QZEDIT EXPECTED-DIR [SHOT.xwd]
set -u
qzedit=$1 expected=$2 shot=${3:-}
. "$(dirname "$0")/qzedit_window.sh"
keys() { xdotool windowfocus --sync "$win" key --delay 80 "$@"; sleep 0.3; }
typed() { xdotool windowfocus --sync "$win" type --delay 60 "$1"; sleep 0.3; }
body() { tr -d '\r\n' < "$dir/page.html" | sed -e 's/.*<body>//' -e 's/<\/body>.*//'; }

open_editor '<html><body><p>&nbsp;</p><ul><li>one</li><li>two</li></ul><p>after</p></body></html>' -w 500 -h 300
keys ctrl+Home
typed 'alpha 😀 beta'
# A soft break at the line's end, and the next line typed after it.
keys shift+Return
typed 'line'
keys Return
typed 'gammadelta'
# Enter between "gamma" and "delta", Backspace joins them again, and
# Ctrl+Backspace takes the word before the caret.
keys Left Left Left Left Left Return
keys BackSpace
keys ctrl+BackSpace
# The list's last item pulls the paragraph after the list into itself.
keys ctrl+End Up End Delete
snap typed
save
[ "$(body)" = "$(cat "$expected/typing_sequence_edited.html")" ] || fail "edited: $(body)"
keys ctrl+z ctrl+z ctrl+z
snap undone
save
[ "$(body)" = "$(cat "$expected/typing_sequence_undone.html")" ] || fail "after three undos: $(body)"
kill "$!"
wait "$!" 2>/dev/null

# With change tracking: two letters typed at the end, the first two
# deleted at the start.
open_editor '<html><body><p>plain text</p></body></html>' -w 500 -h 300 --track 'Ann "Q" <x>'
keys ctrl+End
typed 'xy'
keys ctrl+Home Delete Delete
snap tracked
save
title='title="&lt;b&gt;Ann &quot;Q&quot; &lt;x&gt;&lt;/b&gt; [0-9][0-9./-]+ [0-9][0-9:]+"'
want="<p><span class=\"_deleted\" $title>pl</span>ain text<span class=\"_added\" $title>xy</span></p>"
[[ "$(body)" =~ ^$want$ ]] || fail "tracked: $(body)"
# Select-all, then typing: the page stays inside one deleted mark and the
# typed text stands in a paragraph of its own before it.
keys ctrl+a
typed 'new'
snap tracked_all
save
deleted="<div class=\"_deleted\" $title>$want</div>"
want="<p><span class=\"_added\" $title>new</span></p>$deleted"
[[ "$(body)" =~ ^$want$ ]] || fail "tracked after select-all: $(body)"
echo OK
