#!/usr/bin/python3
"""Records librsvg's pictures of the small SVG cases.

    scripts/oracle/record_svg_units.py

Each <case>.svg of tests/data/svg/units (small drawings of 200 x 100 whose
shapes are placed and sized by percentages, mostly under a view box of
0 0 50 100) and of tests/data/svg/painting (drawings of the same size, each
of a way painting went wrong once) is drawn by rsvg-convert on white into
<case>.png beside it. SOURCE.json in each folder records the rsvg-convert
version and the SHA-256 of every case and picture. tests/qzsvg/units_test.cpp
and tests/qzsvg/reference_test.cpp compare our painting with the pictures;
only someone who adds or changes a case runs this script (it needs
librsvg2-bin).
"""

import hashlib
import json
import os
import subprocess

import fixturefiles

FOLDERS = [os.path.join(fixturefiles.DATA, "svg", name) for name in ("units", "painting")]


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def record(folder, version):
    cases = sorted(f[:-4] for f in os.listdir(folder) if f.endswith(".svg"))
    files = []
    for case in cases:
        svg = os.path.join(folder, case + ".svg")
        png = os.path.join(folder, case + ".png")
        subprocess.run(["rsvg-convert", "--background-color=white", "-o", png, svg], check=True)
        files.append({"case": case, "svgSha256": sha256(svg), "pngSha256": sha256(png)})
    with open(os.path.join(folder, "SOURCE.json"), "w", encoding="utf-8") as f:
        json.dump({"recorder": version, "cases": files}, f, indent=1)
        f.write("\n")
    print("%s: %s, %d cases" % (version, os.path.basename(folder), len(cases)))


def main():
    version = subprocess.run(["rsvg-convert", "--version"], check=True, capture_output=True,
                             text=True).stdout.strip()
    for folder in FOLDERS:
        record(folder, version)


if __name__ == "__main__":
    main()
