#!/usr/bin/python3
"""Records librsvg's pictures of the SVG length cases.

    scripts/oracle/record_svg_units.py

Each tests/data/svg/units/<case>.svg (small drawings of 200 x 100 whose
shapes are placed and sized by percentages, mostly under a view box of
0 0 50 100) is drawn by rsvg-convert on white into <case>.png beside it.
SOURCE.json there records the rsvg-convert version and the SHA-256 of every
case and picture. tests/qzsvg/units_test.cpp compares our painting with the
pictures; only someone who adds or changes a case runs this script (it needs
librsvg2-bin).
"""

import hashlib
import json
import os
import subprocess

import fixturefiles

FOLDER = os.path.join(fixturefiles.DATA, "svg", "units")


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def main():
    version = subprocess.run(["rsvg-convert", "--version"], check=True, capture_output=True,
                             text=True).stdout.strip()
    cases = sorted(f[:-4] for f in os.listdir(FOLDER) if f.endswith(".svg"))
    files = []
    for case in cases:
        svg = os.path.join(FOLDER, case + ".svg")
        png = os.path.join(FOLDER, case + ".png")
        subprocess.run(["rsvg-convert", "--background-color=white", "-o", png, svg], check=True)
        files.append({"case": case, "svgSha256": sha256(svg), "pngSha256": sha256(png)})
    with open(os.path.join(FOLDER, "SOURCE.json"), "w", encoding="utf-8") as f:
        json.dump({"recorder": version, "cases": files}, f, indent=1)
        f.write("\n")
    print("%s: %d cases" % (version, len(cases)))


if __name__ == "__main__":
    main()
