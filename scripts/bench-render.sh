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
# run <file> <command...>: appends "wall peak-KB user system" for one run.
# The shell's own clock gives milliseconds: /usr/bin/time's hundredths are
# a tenth of our whole run. /usr/bin/time still gives the peak memory.
run() {
  local file="$1" t
  shift
  t=$( { TIMEFORMAT='%3R %3U %3S'; time /usr/bin/time -f "%M" -o "$out/m" "$@" > /dev/null 2>&1; } 2>&1 )
  set -- $t
  echo "$1 $(cat "$out/m") $2 $3" >> "$file"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
for page in "${pages[@]}"; do
  [ -f "$page" ] || { echo "missing $page"; continue; }
  : > "$out/ours"; : > "$out/chromium"
  for ((i = 0; i < runs; i++)); do
    run "$out/ours" "$render" --width 1000 --height 1400 "$page" "$out/ours.png"
    run "$out/chromium" chromium --headless "${sandbox[@]}" --disable-gpu --no-first-run \
      --disable-background-networking --disable-component-update --disable-sync --hide-scrollbars \
      --user-data-dir="$out/profile" --window-size=1000,1400 --screenshot="$out/chromium.png" "file://$page"
  done
  cpu() { awk '{ print $3 + $4 }' "$1" | median; }
  ow=$(cut -d' ' -f1 "$out/ours" | median); om=$(cut -d' ' -f2 "$out/ours" | median); oc=$(cpu "$out/ours")
  cw=$(cut -d' ' -f1 "$out/chromium" | median); cm=$(cut -d' ' -f2 "$out/chromium" | median); cc=$(cpu "$out/chromium")
  echo "$(basename "$page"): ours ${ow} s (processor ${oc} s) ${om} KB, chromium ${cw} s (processor ${cc} s) ${cm} KB;" \
    "chromium/ours time $(awk "BEGIN { printf \"%.1f\", $cw / $ow }") (processor $(awk "BEGIN { printf \"%.1f\", $cc / $oc }"))," \
    "ours/chromium memory $(awk "BEGIN { printf \"%.2f\", $om / $cm }") (medians of $runs, load $(cut -d' ' -f1 /proc/loadavg))"
done
