#!/usr/bin/env bash
# scripts/fuzz.sh <target> [seconds] [libFuzzer options...]: builds one
# libFuzzer target with clang and runs it for a bounded time (default
# 600 s), keeping its corpus in the build folder (corpus/<target>): not
# beside the sources, whose folders the build watches for new units.
# A run stops at the first sanitizer report and leaves the input that made
# it as crash-*, leak-*, timeout-* or oom-* in the current folder.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
target="$1"; seconds="${2:-600}"
shift $(( $# < 2 ? $# : 2 ))
"$here/scripts/install-deps.sh"
build="$here/build/fuzz"
CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQZ_BUILD_FUZZ=ON -DQZ_BUILD_TESTS=OFF -DQZ_BUILD_BENCH=OFF
cmake --build "$build" -j "$(nproc)" --target "$target"
corpus="$build/corpus/$target"
mkdir -p "$corpus"
seeds="$here/fuzz/$target/seeds"
args=("$corpus")
[ -d "$seeds" ] && args+=("$seeds")
exec "$build/fuzz/$target/$target" -max_total_time="$seconds" -print_final_stats=1 "$@" "${args[@]}"
