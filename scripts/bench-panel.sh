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
  echo "== first frame of $big ($(du -h "$big" | cut -f1))"
  "$here/scripts/bench-first-paint.sh" "$build" "$big" 5
fi
