#!/usr/bin/env bash
# Builds in release mode and runs every benchmark program (not part of CI).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/install-deps.sh"
build="$here/build/release"
"$here/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=Release -DQZ_BUILD_TESTS=OFF -DQZ_BUILD_BENCH=ON
# Mustache.js, the template benchmark's peer, from the npm registry when npm
# is there (the benchmark skips it otherwise).
mustache="$here/tests/data/templates/mustache"
if command -v npm > /dev/null && [ ! -d "$mustache/node_modules/mustache" ]; then
  (cd "$mustache" && npm install --no-audit --no-fund > /dev/null) || true
fi
for b in "$build"/bench/*/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  (cd "$here" && "$b" "$@")
done
