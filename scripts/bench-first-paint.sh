#!/usr/bin/env bash
# Open to first paint of a large page: the viewer in a window under one Xvfb
# server against qzrender's picture of the same view (a PNG of WIDTH x
# HEIGHT) and, where it is installed, Chromium's headless time to its first
# screenshot of the same file; runs alternating, whole processes timed by
# /usr/bin/time (Chromium's peak is its largest process). Prints every run,
# the medians (wall, user, system, peak) and the load average before and
# after, and the viewer's median wall time over qzrender's. Pin it to cores
# with taskset: the programs it starts stay on them.
#
#     scripts/bench-first-paint.sh [BUILD] [FILE] [RUNS] [WIDTH] [HEIGHT]
#
# CHROMIUM=0 leaves Chromium out. Its exit gives back hundreds of
# megabytes, and the process that starts next (here the viewer) can spend
# a good part of a second in the kernel getting pages again: the pair of
# our two programs is compared more fairly without it.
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
  # A run that fails is shown with its error and left out of the medians.
  if DISPLAY="$display" /usr/bin/time -o "$out/time" -f "$fmt" "$viewer" -w "$width" -h "$height" --first-paint \
    "$page" > "$out/said" 2> "$out/error"; then
    echo "qzview $(cat "$out/time") | $(cat "$out/said")" | tee -a "$out/qzview"
  else
    echo "qzview failed: $(tail -n 1 "$out/error")"
  fi
  if /usr/bin/time -o "$out/time" -f "$fmt" "$renderer" --width "$width" --height "$height" "$page" "$out/view.png" \
    > /dev/null 2> "$out/error"; then
    echo "qzrender $(cat "$out/time")" | tee -a "$out/qzrender"
  else
    echo "qzrender failed: $(tail -n 1 "$out/error")"
  fi
  if [ "${CHROMIUM:-1}" != 0 ] && command -v chromium > /dev/null; then
    /usr/bin/time -o "$out/time" -f "$fmt" chromium --headless --no-sandbox --window-size="$width,$height" \
      --screenshot="$out/shot.png" "file://$page" > /dev/null 2>&1 || true
    echo "chromium $(cat "$out/time")" | tee -a "$out/chromium"
  fi
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$out" << 'EOF'
import os, statistics, sys
walls = {}
for who in ("qzview", "qzrender", "chromium"):
    path = os.path.join(sys.argv[1], who)
    if not os.path.exists(path):
        continue
    rows = [[float(x) for x in l.split()[1:5]] for l in open(path)]
    if not rows:
        continue
    wall, user, sys_, peak = (statistics.median(c) for c in zip(*rows))
    walls[who] = wall
    print(f"{who}: median of {len(rows)}: {wall:.2f} s wall, {user:.2f} s user, {sys_:.2f} s system, "
          f"peak {peak / 1024:.0f} MB")
if walls.get("qzview") and walls.get("qzrender"):
    print(f"qzview / qzrender, wall: {walls['qzview'] / walls['qzrender']:.2f}")
EOF
