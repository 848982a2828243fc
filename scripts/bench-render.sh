#!/usr/bin/env bash
# HTML to PNG of real documentation pages at 1000x1400: the command-line
# renderer beside headless Chromium's screenshot of the same file, each a
# whole process, taken in turns so that both see the same machine. Prints
# the medians of the wall time and of the peak memory (of the largest
# process, as /usr/bin/time reports it) and the ratios. On a loaded machine
# the wall time mostly measures the wait for a processor: the processor
# time (user + system, of all the processes waited for) is printed beside it.
# scripts/bench-render.sh [<release build>] [runs]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build/release}"
runs="${2:-5}"
render="$build/tools/qzrender/qzrender"
pages=(
  /usr/share/doc/rust-doc/html/book/ch03-02-data-types.html
  /usr/share/doc/nodejs/api/fs.html
  /usr/share/doc/python3-doc/html/library/stdtypes.html
)
command -v chromium > /dev/null || { echo "chromium is not installed (Debian package chromium)"; exit 1; }
[ -x "$render" ] || { echo "build $render first (a release build)"; exit 1; }
sandbox=()
# Chromium will not start as root with its sandbox; users run it with one.
[ "$(id -u)" -eq 0 ] && sandbox=(--no-sandbox)
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
for page in "${pages[@]}"; do
  [ -f "$page" ] || { echo "missing $page"; continue; }
  : > "$out/ours"; : > "$out/chromium"
  for ((i = 0; i < runs; i++)); do
    /usr/bin/time -f "%e %M %U %S" -o "$out/t" "$render" --width 1000 --height 1400 "$page" "$out/ours.png" > /dev/null
    cat "$out/t" >> "$out/ours"
    /usr/bin/time -f "%e %M %U %S" -o "$out/t" chromium --headless "${sandbox[@]}" --disable-gpu --no-first-run \
      --disable-background-networking --disable-component-update --disable-sync --hide-scrollbars \
      --user-data-dir="$out/profile" --window-size=1000,1400 --screenshot="$out/chromium.png" "file://$page" \
      > /dev/null 2>&1
    cat "$out/t" >> "$out/chromium"
  done
  cpu() { awk '{ print $3 + $4 }' "$1" | median; }
  ow=$(cut -d' ' -f1 "$out/ours" | median); om=$(cut -d' ' -f2 "$out/ours" | median); oc=$(cpu "$out/ours")
  cw=$(cut -d' ' -f1 "$out/chromium" | median); cm=$(cut -d' ' -f2 "$out/chromium" | median); cc=$(cpu "$out/chromium")
  echo "$(basename "$page"): ours ${ow} s (processor ${oc} s) ${om} KB, chromium ${cw} s (processor ${cc} s) ${cm} KB;" \
    "chromium/ours time $(awk "BEGIN { printf \"%.1f\", $cw / $ow }") (processor $(awk "BEGIN { printf \"%.1f\", $cc / $oc }"))," \
    "ours/chromium memory $(awk "BEGIN { printf \"%.2f\", $om / $cm }") (medians of $runs, load $(cut -d' ' -f1 /proc/loadavg))"
done
