#!/usr/bin/env bash
# Installs what the build needs, builds the libraries in release mode and runs
# the system's main job. Until the demo application exists, that job is the
# build of the libraries and benchmarks themselves.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/install-deps.sh"
build="$here/build/release"
"$here/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=Release -DQZ_BUILD_TESTS=OFF -DQZ_BUILD_BENCH=ON
echo "Libraries built in $build (the demo application is not part of the build yet)."
