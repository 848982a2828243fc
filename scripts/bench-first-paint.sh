#!/usr/bin/env bash
# Open to first paint of a large page: the viewer in a window under one Xvfb
# server against qzrender's picture of the same view (a PNG of WIDTH x
# HEIGHT) and, where it is installed, Chromium's headless time to its first
# screenshot of the same file; runs alternating, whole processes timed by
# /usr/bin/time (Chromium's peak is its largest process). Prints every run,
# the medians (wall, user, system, peak) and the load average before and
# after. Pin it to cores with taskset: the programs it starts stay on them.
#
#     scripts/bench-first-paint.sh [BUILD] [FILE] [RUNS] [WIDTH] [HEIGHT]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build/release}"
page="${2:-/usr/share/doc/nodejs/api/all.html}"
runs="${3:-5}"
width="${4:-1000}"
height="${5:-1400}"
viewer="$build/tools/qzview/qzview"
renderer="$build/tools/qzrender/qzrender"
out="$(mktemp -d)"
trap 'kill "$xvfb" 2> /dev/null || true; rm -rf "$out"' EXIT
display=":$((100 + RANDOM % 800))"
Xvfb "$display" -screen 0 "$((width + 100))x$((height + 100))x24" -nolisten tcp > /dev/null 2>&1 &
xvfb=$!
sleep 1
fmt="%e %U %S %M"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for i in $(seq "$runs"); do
  DISPLAY="$display" /usr/bin/time -o "$out/time" -f "$fmt" "$viewer" -w "$width" -h "$height" --first-paint "$page" \
    > "$out/said" 2> /dev/null
  echo "qzview $(cat "$out/time") | $(cat "$out/said")" | tee -a "$out/qzview"
  /usr/bin/time -o "$out/time" -f "$fmt" "$renderer" --width "$width" --height "$height" "$page" "$out/view.png" \
    > /dev/null 2>&1
  echo "qzrender $(cat "$out/time")" | tee -a "$out/qzrender"
  if command -v chromium > /dev/null; then
    /usr/bin/time -o "$out/time" -f "$fmt" chromium --headless --no-sandbox --window-size="$width,$height" \
      --screenshot="$out/shot.png" "file://$page" > /dev/null 2>&1 || true
    echo "chromium $(cat "$out/time")" | tee -a "$out/chromium"
  fi
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
for who in qzview qzrender chromium; do
  [ -f "$out/$who" ] || continue
  python3 - "$out/$who" "$who" << 'EOF'
import statistics, sys
rows = [l.split()[1:5] for l in open(sys.argv[1])]
cols = list(zip(*[[float(x) for x in r] for r in rows]))
wall, user, sys_, peak = (statistics.median(c) for c in cols)
print(f"{sys.argv[2]}: median of {len(rows)}: {wall:.2f} s wall, {user:.2f} s user, {sys_:.2f} s system, "
      f"peak {peak / 1024:.0f} MB")
EOF
done
