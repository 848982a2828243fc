#!/bin/bash
# qzedit in a real window pastes (Ctrl+V) what another program put on the
# X clipboard, and the saved page holds it. Run under Xvfb:
#   qzedit_paste_test.sh QZEDIT CLIPSOURCE DATA CASE [SHOT.xwd]
# DATA is the tests' data folder; CASE one of
#   chromium  Chromium's copy of a section of a local page (its text/html
#             and its source address, as Chromium offered them): the text,
#             the bold runs, the pictures resolved against that page;
#   rtf       a word processor's RTF under text/rtf: its text and bold,
#             its paragraphs after the one the caret was in, not inside it,
#             and a letter typed next lands after the last of them;
#   png       a picture under image/png: embedded as its own bytes.
set -u
qzedit=$1 clipsource=$2 data=$3 case=$4 shot=${5:-}
. "$(dirname "$0")/../qzeditcontext/qzedit_window.sh"
# Waits (up to about 10 s) until the command succeeds: a loaded machine
# takes longer than any fixed pause.
waitfor() { for _ in $(seq 50); do "$@" && return 0; sleep 0.2; done; return 1; }
has() { [[ "$saved" == *"$1"* ]] || { echo "missing: $1"; return 1; }; }

open_editor '<html><body><p>start</p></body></html>' -w 500 -h 300
typed=
case $case in
chromium)
    # xclip offers one target; Chromium offers the address beside the HTML.
    "$clipsource" text/html "$data/clipboard/chromium_section.html" \
        chromium/x-source-url "$data/clipboard/chromium_section_source.txt" > "$dir/owner" &
    waitfor grep -q ready "$dir/owner" || fail "no clipboard owner"
    check() {
        has "Birds</h2>" && has "The <b>heron</b> waits; the <b>kingfisher</b> dives." \
            && has 'src="file://WORK/pics/heron.png"' && has 'src="file://WORK/../shared/kingfisher.png"'
    } ;;
rtf)
    xclip -i -selection clipboard -t text/rtf < "$data/rtf/cases/prose.rtf"
    check() {
        has "<p>start</p>" && has "The quick brown fox jumps over the lazy dog." && has '<span style="font-weight:bold">bold words</span>' \
            && has '<span style="font-style:italic">italic ones</span>' && has "text-align:center\">A centred line."
    }
    typed='a tab inside.Z' ;;
png)
    png="$data/svg/units/rect.png"
    xclip -i -selection clipboard -t image/png < "$png"
    check() {
        local src
        src=$(grep -o 'src="data:image/png;base64,[^"]*"' <<< "$saved") || { echo "no embedded picture"; return 1; }
        src=${src#src=\"data:image/png;base64,}
        base64 -d <<< "${src%\"}" | cmp -s - "$png" || { echo "other bytes"; return 1; }
    } ;;
*) fail "no case $case" ;;
esac
sleep 0.3
xdotool windowfocus --sync "$win" key ctrl+End ctrl+v
sleep 0.5
snap "$case"
# Saved again until the save holds the paste (the paste waits for the
# other program's answer).
saved() {
    xdotool windowfocus --sync "$win" key ctrl+s
    sleep 0.3
    saved=$(cat "$dir/page.html")
    check > "$dir/missing"
}
waitfor saved || fail "$(cat "$dir/missing"): $saved"
grep -q '<script' "$dir/page.html" && fail "script pasted: $saved"
if [ -n "$typed" ]; then
    xdotool windowfocus --sync "$win" type Z
    sleep 0.3
    snap typed
    typed_saved() { saved && [[ "$saved" == *"$typed"* ]]; }
    waitfor typed_saved || fail "no $typed after the paste: $saved"
    [[ "$saved" != *startZ* ]] || fail "the letter landed before the paste: $saved"
fi
echo OK
