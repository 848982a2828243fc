#!/bin/sh
# Records the HTML that other programs hand the editor when the user pastes:
# Chromium's text/html on the X clipboard after it copies a selection of a
# page, and LibreOffice Writer's HTML of a document. Both sources carry
# what a pasted fragment must not bring in (a script, event attributes, an
# address that runs script, a box fixed to the window, a style sheet).
# Run from the repository's top folder; needs chromium, libreoffice
# (writer), xvfb-run, xdotool and xclip. Writes tests/data/editing/paste/.
set -e
out=tests/data/editing/paste
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

cat > "$work/page.html" <<'HTML'
<html><head><style>.note { color: #804000 }</style>
<script>document.title = 'x';</script></head>
<body>
<h2>Release notes</h2>
<p class="note">Fixed <b>three</b> faults and <i>one</i> <a href="javascript:alert(1)">crash</a>.</p>
<p onclick="alert(2)">See <a href="https://example.org/notes?a=1&amp;b=2">the notes</a> &amp; the list:</p>
<ul><li>first <span style="position:fixed;top:0;color:green">item</span></li><li>second item</li></ul>
<table border="1"><tr><td>cell one</td><td onmouseover="alert(3)">cell two</td></tr></table>
<p>End.</p>
</body></html>
HTML
cat > "$work/copy.sh" <<SH
#!/bin/sh
chromium --no-sandbox --disable-gpu --no-first-run --user-data-dir="$work/profile" --window-size=800,600 "file://$work/page.html" >/dev/null 2>&1 &
pid=\$!
sleep 6
xdotool mousemove 200 300 click 1
sleep 0.5
xdotool key ctrl+a
sleep 0.5
xdotool key ctrl+c
sleep 1
xclip -selection clipboard -t text/html -o > "$work/chromium.html"
kill \$pid
wait \$pid 2>/dev/null || true
SH
chmod +x "$work/copy.sh"
xvfb-run -a -s "-screen 0 1280x1024x24" "$work/copy.sh"
cp "$work/chromium.html" "$out/chromium_copy.html"

# Writer reads the same page as a document and writes it as its own HTML.
cp "$work/page.html" "$work/notes.html"
libreoffice --headless -env:UserInstallation="file://$work/lo" --convert-to odt --outdir "$work" "$work/notes.html" >/dev/null
rm "$work/notes.html"
libreoffice --headless -env:UserInstallation="file://$work/lo" --convert-to html:"HTML (StarWriter)" --outdir "$work" "$work/notes.odt" >/dev/null
# The generator's version and the conversion's dates vary by run.
sed -e 's|<meta name="generator"[^>]*>||' -e 's|<meta name="created"[^>]*>||' -e 's|<meta name="changed"[^>]*>||' \
    "$work/notes.html" > "$out/libreoffice_writer.html"
