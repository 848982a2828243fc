#!/usr/bin/env bash
# The panel's benchmarks: the headless host (Google Benchmark), wheel
# scrolling in a real window under Xvfb, and the time to the first frame of
# a large page in the viewer beside Chromium's time to its first headless
# screenshot of the same file (peak memory of each from /usr/bin/time).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build/release}"
book=/usr/share/doc/rust-doc/html/book/print.html
big=/usr/share/doc/nodejs/api/all.html
"$build/bench/htmlpanel/bench_htmlpanel" --benchmark_min_time=1
if [ -f "$book" ]; then
  echo "== wheel scrolling $book at 1920x1080 in a window (Xvfb)"
  xvfb-run -a -s "-screen 0 1920x1080x24" "$build/tools/qzview/qzview" -w 1920 -h 1080 --bench-wheel 60 "$book"
fi
if [ -f "$big" ]; then
  out="$(mktemp -d)"
  echo "== first frame of $big ($(du -h "$big" | cut -f1))"
  for i in 1 2 3; do
    /usr/bin/time -f "qzview: %e s wall, peak %M KB" xvfb-run -a -s "-screen 0 1920x1080x24" \
      "$build/tools/qzview/qzview" -w 1920 -h 1080 --first-paint "$big"
  done
  if command -v chromium > /dev/null; then
    for i in 1 2 3; do
      /usr/bin/time -f "chromium: %e s wall to the screenshot, peak %M KB (largest process)" \
        chromium --headless --no-sandbox --disable-gpu --window-size=1920,1080 \
        --screenshot="$out/shot.png" "file://$big" > /dev/null 2>&1 || true
    done
  fi
  rm -rf "$out"
fi
