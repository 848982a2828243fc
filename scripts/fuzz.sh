#!/usr/bin/env bash
# scripts/fuzz.sh <target> [seconds]: builds the libFuzzer targets with clang
# and runs one for a bounded time (default 600 s), keeping its corpus under
# fuzz/corpus-<target>/ (not committed).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
target="$1"; seconds="${2:-600}"
"$here/scripts/install-deps.sh"
build="$here/build/fuzz"
CC=clang CXX=clang++ "$here/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQZ_BUILD_FUZZ=ON -DQZ_BUILD_TESTS=OFF -DQZ_BUILD_BENCH=OFF
corpus="$here/fuzz/corpus-$target"
mkdir -p "$corpus"
seeds="$here/fuzz/$target/seeds"
args=("$corpus")
[ -d "$seeds" ] && args+=("$seeds")
exec "$build/fuzz/$target/$target" -max_total_time="$seconds" -print_final_stats=1 "${args[@]}"
