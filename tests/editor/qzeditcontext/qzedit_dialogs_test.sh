#!/bin/bash
# qzedit in a real window: the toolbar's link button opens the link dialog,
# whose address, title and target typed by the user link the selected
# word; the picture button opens the image dialog, whose file chooser is
# answered by typing a path, and the picture lands embedded. Run under Xvfb:
#   qzedit_dialogs_test.sh QZEDIT [SHOT.xwd]
set -u
qzedit=$1 shot=${2:-}
dir=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

printf '<html><body><p>alpha beta gamma</p></body></html>' > "$dir/page.html"
# A picture to embed: 24 x 24 red pixels.
python3 - "$dir/dot.png" <<'PY'
import struct, sys, zlib
def chunk(t, d): return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d))
rows = b"".join(b"\0" + b"\xff\0\0" * 24 for _ in range(24))
open(sys.argv[1], "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 24, 24, 8, 2, 0, 0, 0))
    + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
PY
# Opens the page in a new editor window at 100, 100 (EX, EY; WIN: its id).
open_editor() {
    "$qzedit" -w 400 -h 200 "$dir/page.html" &
    WIN=$(timeout 20 xdotool search --sync --name 'page.html - qzedit' | head -1)
    [ -n "$WIN" ] || fail "no editor window"
    xdotool windowmove --sync "$WIN" 100 100
    sleep 0.5
    eval "$(xdotool getwindowgeometry --shell "$WIN")"
    ex=$X ey=$Y
}
# Saves the page and closes the window.
save_and_close() {
    xdotool windowfocus --sync "$WIN" key ctrl+s
    sleep 0.8
    kill %1 2>/dev/null
    wait 2>/dev/null
}

# Selects a word of the first line by a drag from FROM to TO (pixels from
# the editor's left) and waits for the toolbar; BX, BY: its corner.
select_word() {
    xdotool mousemove $((ex + $1)) $((ey + 18)) mousedown 1
    for dx in $(seq "$1" 8 "$2") "$2"; do xdotool mousemove $((ex + dx)) $((ey + 18)); sleep 0.03; done
    xdotool mouseup 1
    sleep 0.8
    bar=$(xdotool search --onlyvisible --name '^qzedit$' | head -1)
    [ -n "$bar" ] || fail "no toolbar"
    eval "$(xdotool getwindowgeometry --shell "$bar")"
    BX=$X BY=$Y
}
# Waits for the window of that title to show (DLG: its id).
dialog() {
    DLG=$(timeout 10 xdotool search --sync --onlyvisible --name "^$1" | head -1)
    [ -n "$DLG" ] || fail "no window $1"
    sleep 0.5
}

# "beta": the link and picture buttons come after the character formats.
open_editor
select_word 47 75
xdotool mousemove $((BX + 98)) $((BY + 13)); sleep 0.3
xdotool click 1
dialog 'Edit link$'
xdotool type --delay 20 'https://example.org/?a=1&b=2'
xdotool key Tab; xdotool type --delay 20 'Example "site"'
xdotool key Tab; xdotool type --delay 20 '_blank'
if [ -n "$shot" ]; then xwd -root -silent > "$shot"; fi
xdotool key Return
sleep 0.8
xdotool search --onlyvisible --name '^Edit link$' >/dev/null && fail "the link dialog stayed open"

save_and_close
saved=$(cat "$dir/page.html")
echo "$saved" | grep -Eq '<a href="https://example.org/\?a=1&amp;b=2" (target="_blank" title="Example &quot;site&quot;"|title="Example &quot;site&quot;" target="_blank")>beta</a>' \
    || fail "link: $saved"

# A new window, "alpha" selected: the picture button, then its chooser.
open_editor
select_word 2 36
xdotool mousemove $((BX + 122)) $((BY + 13)); sleep 0.3
if [ -n "$shot" ]; then xwd -root -silent > "$shot.bar"; fi
xdotool click 1
dialog 'Insert image$'
eval "$(xdotool getwindowgeometry --shell "$DLG")"
dx=$X dy=$Y
# The "..." button, then the embed box, at the form's places.
xdotool mousemove $((dx + 524)) $((dy + 44)) click 1
dialog 'Open'
# The location field (Ctrl+L), opened before the path is typed: a leading
# "/" would open it and lose the next letters meanwhile.
xdotool key ctrl+l
sleep 0.5
xdotool key ctrl+a
xdotool type --delay 20 "$dir/dot.png"
sleep 0.5
xdotool key Return
sleep 0.8
xdotool mousemove $((dx + 289)) $((dy + 140)) click 1
sleep 0.3
if [ -n "$shot" ]; then xwd -root -silent > "$shot.image"; fi
xdotool key Return
sleep 0.8
xdotool search --onlyvisible --name '^Insert image$' >/dev/null && fail "the image dialog stayed open"
# The picture shows in the page: red pixels inside the editor window (as
# the screen's colours make them, not quite pure).
xwd -root -silent > "$dir/done.xwd"
if [ -n "$shot" ]; then cp "$dir/done.xwd" "$shot.done"; fi
red=$(python3 - "$dir/done.xwd" "$ex" "$ey" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
f = struct.unpack(">25I", data[:100])
start, bpl, step = f[0] + f[19] * 12, f[12], f[11] // 8
x0, y0 = int(sys.argv[2]), int(sys.argv[3])
n = 0
for y in range(y0, y0 + 60):
    for x in range(x0, x0 + 300):
        at = start + y * bpl + x * step
        v = int.from_bytes(data[at:at + step], "little" if f[7] == 0 else "big") & 0xFFFFFF
        n += (v >> 16) > 200 and (v >> 8 & 255) < 60 and (v & 255) < 60
print(n)
PY
)
[ "$red" -ge 400 ] || fail "the picture does not show ($red red pixels)"

save_and_close
saved=$(cat "$dir/page.html")
echo "$saved" | grep -q '<img src="data:image/png;base64,iVBORw0KGgo' || fail "picture: $saved"
echo OK
