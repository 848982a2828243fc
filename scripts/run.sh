#!/usr/bin/env bash
# Installs what the build needs, builds the libraries and tools in release
# mode and runs the system's main job: a page of the Python documentation
# (Debian's python3-doc, which install-deps.sh installs) rendered to a PNG
# picture by the command-line renderer: the main job on a machine without a
# display (scripts/demo.sh starts the demo application on one).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/install-deps.sh"
build="$here/build/release"
"$here/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=Release -DQZ_BUILD_TESTS=OFF -DQZ_BUILD_BENCH=ON
docs=/usr/share/doc/python3-doc/html
out="$build/python-tutorial.png"
"$build/tools/qzrender/qzrender" --width 1000 --base "$docs" "$docs/tutorial/introduction.html" "$out"
echo "Rendered $docs/tutorial/introduction.html to $out"
