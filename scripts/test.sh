#!/usr/bin/env bash
# Installs what the build needs, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every unit test.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/install-deps.sh"
build="${QZ_TEST_BUILD_DIR:-$here/build/asan}"
# Light optimisation and line tables only: on a two-core machine the full
# -O2 -g build alone took over an hour, and the tests run about as fast.
# The benchmarks are built (and run) by scripts/bench.sh in a release build.
# The test programs' own code is built without optimisation: that halves
# its compile time (two thirds of the build) and the tests run a fifth longer.
flags="-O1 -g1 -DNDEBUG"
"$here/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQZ_SANITIZE=ON -DQZ_BUILD_BENCH=OFF \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$flags" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$flags" \
  -DQZ_TEST_CODE_OPTIONS=-O0
# The fuzz targets are built into this build too: their entries replay
# every seed under the sanitizers (the fuzz_replay tests). Fuzzing itself
# needs clang's libFuzzer and runs through scripts/fuzz.sh.
cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 600
