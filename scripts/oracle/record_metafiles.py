#!/usr/bin/python3
"""Makes the metafile fixtures of the image converter's tests.

The metafiles are written by LibreOffice (headless Draw) from the drawings in
tests/data/metafiles/sources/, so that nobody here wrote them:

  <case>.emf   enhanced metafile          (draw_emf_Export)
  <case>.wmf   Windows metafile, placeable (draw_wmf_Export)
  <case>.wmz   the .wmf gzip-compressed (Python's gzip, no time stamp)
  <case>.bmp   the drawing as a bitmap    (draw_bmp_Export)
  <case>.png   librsvg's rsvg-convert of the source drawing: the picture the
               converted metafile is compared with

tests/qzimage/metafile_test.cpp converts each metafile to SVG, renders that
with rsvg-convert and compares where each colour of the drawing lies. Run
from the repository (developers only; CI reads the committed files):

    apt-get install -y libreoffice-draw-nogui librsvg2-bin
    scripts/oracle/record_metafiles.py
"""

import gzip
import os
import shutil
import subprocess
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FOLDER = os.path.join(ROOT, "tests", "data", "metafiles")
SOURCES = os.path.join(FOLDER, "sources")


def convert(sources, fmt):
    profile = tempfile.mkdtemp(prefix="lo-profile-")
    try:
        subprocess.run(["soffice", "--headless", "-env:UserInstallation=file://" + profile,
                        "--convert-to", fmt, "--outdir", FOLDER] + sources,
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
    finally:
        shutil.rmtree(profile, ignore_errors=True)


def main():
    sources = sorted(os.path.join(SOURCES, f) for f in os.listdir(SOURCES) if f.endswith(".svg"))
    for fmt in ("emf", "wmf", "bmp"):
        convert(sources, fmt)
    for src in sources:
        case = os.path.splitext(os.path.basename(src))[0]
        base = os.path.join(FOLDER, case)
        with open(base + ".wmf", "rb") as f:
            wmf = f.read()
        with open(base + ".wmz", "wb") as f:
            f.write(gzip.compress(wmf, mtime=0))
        subprocess.run(["rsvg-convert", "-b", "white", "-o", base + ".png", src], check=True)
        print(case, "done")


if __name__ == "__main__":
    main()
