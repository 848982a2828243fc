#!/usr/bin/env bash
# Installs what the build needs, builds the demo application in release mode
# and starts it on the user's display. Without a display it says so and
# shows how to run it under a virtual X server (Xvfb).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/install-deps.sh"
build="$here/build/release"
"$here/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=Release -DQZ_BUILD_TESTS=OFF -DQZ_BUILD_BENCH=ON
demo="$build/demo/qzdemo"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "The demo is built ($demo), but there is no display to show it on (DISPLAY is not set)."
  echo "Run it under a virtual X server, for example with a capture of what it shows:"
  echo "    xvfb-run -a -s \"-screen 0 1400x900x24\" $demo --first-paint"
  exit 1
fi
exec "$demo"
