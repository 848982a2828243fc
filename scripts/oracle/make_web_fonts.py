#!/usr/bin/python3
"""Writes the box font as web fonts: tests/data/fonts/QzBox.woff and QzBox.woff2.

The same font as QzBox.ttf (run make_box_font.py first when that changes),
packed as a page's "@font-face" serves it: WOFF (zlib) and WOFF2 (brotli).
The tests load them as a page does and check that text comes out in the
box font, not in a fallback.

Needs fontTools and brotli (Debian python3-fonttools, python3-brotli). The
output is the same bytes on every run.

    scripts/oracle/make_web_fonts.py
"""

import os

from fontTools.ttLib import TTFont

FONTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "data", "fonts")


def main():
    source = os.path.join(FONTS, "QzBox.ttf")
    for flavor in ("woff", "woff2"):
        font = TTFont(source)
        font.flavor = flavor
        target = os.path.join(FONTS, "QzBox." + flavor)
        font.save(target, reorderTables=False)
        print("wrote %s (%d bytes)" % (os.path.normpath(target), os.path.getsize(target)))


if __name__ == "__main__":
    main()
