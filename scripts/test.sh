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
# The libFuzzer targets are compiled (not run) with clang, in a build of
# their own without optimisation or debug information: compiling them is
# what keeps them building, and it costs the least so.
fuzzbuild="${QZ_FUZZ_BUILD_DIR:-$here/build/fuzz-ci}"
CC=clang CXX=clang++ cmake -S "$here" -B "$fuzzbuild" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQZ_BUILD_FUZZ=ON \
  -DQZ_BUILD_TESTS=OFF -DQZ_BUILD_BENCH=OFF "-DCMAKE_CXX_FLAGS_DEBUG=-O0 -g0" "-DCMAKE_C_FLAGS_DEBUG=-O0 -g0"
cmake --build "$fuzzbuild" -j "$(nproc)" --target fuzz_targets
cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 600
