#!/bin/sh
# Records what Chromium puts on the X clipboard when it copies a selection:
# the targets it offers, its text/html and its source address. Run from the
# repository's top folder; needs chromium, xvfb-run, xdotool and xclip.
# Writes tests/data/clipboard/chromium_*.txt, and chromium_section.html
# with chromium_section_source.txt: a section of a page holding bold runs
# and pictures addressed relative to the page, which Chromium leaves
# relative when the page is a local file.
set -e
out=tests/data/clipboard
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/page.html" <<'HTML'
<html><body><p>alpha <b>beta</b> gamma</p></body></html>
HTML
# The page selects its own section as it loads: the same selection on
# every run, whatever the window's layout.
mkdir -p "$work/pics"
cat > "$work/section.html" <<'HTML'
<html><body><h1>Field notes</h1>
<div id="section"><h2>Birds</h2>
<p>The <b>heron</b> waits; the <b>kingfisher</b> dives.</p>
<p><img src="pics/heron.png" alt="heron"> and <img src="../shared/kingfisher.png" alt="kingfisher"></p></div>
<p>Not copied.</p>
<script>getSelection().selectAllChildren(document.getElementById('section'));</script>
</body></html>
HTML
cat > "$work/copy.sh" <<SH
#!/bin/sh
chromium --no-sandbox --disable-gpu --no-first-run --user-data-dir="$work/profile" --window-size=800,600 "file://$work/page.html" >/dev/null 2>&1 &
pid=\$!
sleep 6
xdotool mousemove 200 200 click 1
sleep 0.5
xdotool key ctrl+a
sleep 0.5
xdotool key ctrl+c
sleep 1
xclip -selection clipboard -t TARGETS -o > "$work/targets.txt"
xclip -selection clipboard -t text/html -o > "$work/html.txt"
xclip -selection clipboard -t chromium/x-source-url -o > "$work/source.txt" || true
kill \$pid
wait \$pid 2>/dev/null || true
chromium --no-sandbox --disable-gpu --no-first-run --user-data-dir="$work/profile" --window-size=800,600 "file://$work/section.html" >/dev/null 2>&1 &
pid=\$!
sleep 6
xdotool key ctrl+c
sleep 1
xclip -selection clipboard -t text/html -o > "$work/section_html.txt"
xclip -selection clipboard -t chromium/x-source-url -o > "$work/section_source.txt"
kill \$pid
wait \$pid 2>/dev/null || true
SH
chmod +x "$work/copy.sh"
xvfb-run -a -s "-screen 0 1280x1024x24" "$work/copy.sh"
# The timestamp target and the profile's own folder name vary by run.
grep -v -e '^TIMESTAMP$' "$work/targets.txt" | sort > "$out/chromium_targets.txt"
cp "$work/html.txt" "$out/chromium_text_html.txt"
sed "s|$work|WORK|" "$work/source.txt" > "$out/chromium_source_url.txt"
sed "s|$work|WORK|g" "$work/section_html.txt" > "$out/chromium_section.html"
sed "s|$work|WORK|" "$work/section_source.txt" > "$out/chromium_section_source.txt"
