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
flags="-O1 -g1 -DNDEBUG"
"$here/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQZ_SANITIZE=ON -DQZ_BUILD_BENCH=OFF \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$flags" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$flags"
cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 600
