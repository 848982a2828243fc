#!/usr/bin/env bash
# The demo's benchmarks: start-up to the first painted frame and the first
# switch to every page in a real window under Xvfb (three runs), then the
# headless benchmark program (first switches, the dock's pointer move).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build/release}"
for i in 1 2 3; do
  echo "== run $i"
  xvfb-run -a -s "-screen 0 1400x900x24" "$build/demo/qzdemo" --first-paint
done
"$build/bench/demo/bench_demo" --benchmark_min_time=0.2
