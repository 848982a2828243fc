# Sourced by the qzedit window tests: a scratch folder, the editor opened
# on a page there and placed at 100,100, and a word selected by a drag,
# which brings up the floating toolbar above it.
dir=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
# snap NAME: the screen as SHOT.NAME when the test was given a SHOT name.
snap() { if [ -n "${shot:-}" ]; then xwd -root -silent > "$shot.$1"; fi; }

# open_editor PAGE QZEDIT-OPTIONS...: the editor on PAGE (markup) saved as
# $dir/page.html: win, and its client origin ex, ey.
open_editor() {
    printf '%s' "$1" > "$dir/page.html"
    shift
    "$qzedit" "$@" "$dir/page.html" &
    xdotool search --sync --name 'page.html - qzedit' > "$dir/win" || fail "no editor window"
    win=$(head -1 "$dir/win")
    xdotool windowmove --sync "$win" 100 100
    sleep 0.5
    eval "$(xdotool getwindowgeometry --shell "$win")"
    ex=$X ey=$Y
}

# drag_select FROM TO Y: a drag from FROM to TO pixels of the editor's
# line at Y; the toolbar it brings up: bar, bx, by.
drag_select() {
    xdotool mousemove $((ex + $1)) $((ey + $3)) mousedown 1
    for dx in $(seq $(($1 + 8)) 10 "$2"); do xdotool mousemove $((ex + dx)) $((ey + $3)); sleep 0.05; done
    xdotool mousemove $((ex + $2)) $((ey + $3)); sleep 0.05
    xdotool mouseup 1
    sleep 0.8
    bar=$(xdotool search --onlyvisible --name '^qzedit$' | head -1)
    [ -n "$bar" ] || fail "no toolbar"
    eval "$(xdotool getwindowgeometry --shell "$bar")"
    bx=$X by=$Y
}

# The page's second line, "beta" on it selected by a drag (a paragraph's
# margins make lines 36 pixels apart): ly, and the toolbar.
select_second_line_word() {
    open_editor '<html><body><p>first line</p><p>alpha beta gamma</p><p>last line</p></body></html>' -w 400 -h 200
    ly=$((ey + 18 + 36))
    drag_select 47 75 $((18 + 36))
}

# grab: the screen's colours along the line at ly into $dir/line (read
# with the xwdpixel.py the test was given as $pixel); line: their digest.
grab() {
    xwd -root -silent > "$dir/screen.xwd"
    pts=$(for x in $(seq $((ex + 8)) 1 $((ex + 160))); do
        for y in $(seq $((ly - 8)) 2 $((ly + 8))); do printf '%d,%d ' "$x" "$y"; done
    done)
    # shellcheck disable=SC2086
    python3 "$pixel" "$dir/screen.xwd" $pts > "$dir/line"
}
line() { grab; md5sum < "$dir/line"; }

# save: Ctrl+S in the editor, and time for the file to be written.
save() {
    xdotool windowfocus --sync "$win" key ctrl+s
    sleep 0.8
}
