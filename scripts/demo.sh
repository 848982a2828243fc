#!/usr/bin/env bash
# Installs what the build needs, builds the demo application in release mode
# and starts it on the user's display. Without a display it says how to run
# it under a virtual X server (Xvfb) and, meanwhile, renders a real page
# (the Python tutorial's start, with its style sheets from the sibling
# folder) to a PNG picture and a PDF document with qzrender, naming both.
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
  # python3-doc, one of the packages install-deps.sh installs.
  docs=/usr/share/doc/python3/html
  page="$docs/tutorial/index.html"
  render="$build/tools/qzrender/qzrender"
  out="$build/demo-output"
  mkdir -p "$out"
  "$render" --width 1000 --height 1400 --base "$docs" "$page" "$out/python-tutorial.png"
  "$render" --base "$docs" "$page" "$out/python-tutorial.pdf"
  echo "Meanwhile qzrender rendered a real page, $page:"
  echo "    picture:  $out/python-tutorial.png"
  echo "    document: $out/python-tutorial.pdf"
  exit 0
fi
exec "$demo"
