#!/usr/bin/python3
"""Records what a device context reports of two faces realised at 1000
units to the em, read by fontTools (Debian python3-fonttools) straight from
the font tables, for the plain canvas's font metric tests.

For each face: the Windows ascent and descent of the OS/2 table and the
external leading (the horizontal header's line gap beyond them) in units of
1000 to the em, rounded; whether the face is fixed pitch; and the advances
of "i" and of the space at 1000 units, rounded.

    scripts/oracle/record_gdi_font_metrics.py > tests/data/fonts/gdi_metrics.tsv
"""

import os
import subprocess
import sys

from fontTools.ttLib import TTFont

HERE = os.path.dirname(os.path.abspath(__file__))
FACES = [
    ("QzBox", os.path.join(HERE, "..", "..", "tests", "data", "fonts", "QzBox.ttf")),
    ("DejaVu Sans", None),  # the installed face fontconfig picks
]


def installed(family):
    return subprocess.run(["fc-match", "-f", "%{file}", family], check=True, capture_output=True,
                          text=True).stdout


def units(value, upem):
    # Halves away from zero, as the library rounds font units.
    v = value * 1000.0 / upem
    return int(v + 0.5) if v >= 0 else -int(-v + 0.5)


def main():
    print("family\tascent\tdescent\texternal_leading\tfixed\tadvance_i\tadvance_space")
    for family, path in FACES:
        font = TTFont(path or installed(family))
        upem = font["head"].unitsPerEm
        os2 = font["OS/2"]
        hhea = font["hhea"]
        extra = hhea.lineGap - ((os2.usWinAscent + os2.usWinDescent) - (hhea.ascent - hhea.descent))
        cmap = font.getBestCmap()
        hmtx = font["hmtx"]
        advance = lambda ch: units(hmtx[cmap[ord(ch)]][0], upem)
        fixed = 1 if font["post"].isFixedPitch else 0
        print("\t".join(str(v) for v in (family, units(os2.usWinAscent, upem), units(os2.usWinDescent, upem),
                                          max(0, units(extra, upem)), fixed, advance("i"), advance(" "))))


if __name__ == "__main__":
    sys.exit(main())
