#!/usr/bin/python3
"""Writes the box font QzBox that the layout oracles and our own tests share.

Every glyph is one em wide; the font's ascent is 0.8 em and its descent
0.2 em, with no line gap, so text measures the same in every engine:
"abc" at 16 px is 48 px wide, 12.8 px above and 3.2 px below the baseline.
Visible characters are a filled box from the descent to the ascent (text
shows as solid blocks in screenshots); space separators are blank. Each
character has its own glyph (all alike) so that text extracted from a PDF
comes back as the characters that were set.

Coverage: printable ASCII, Latin-1, Latin Extended-A and -B, Greek and
Coptic, Cyrillic, Hebrew letters and punctuation, the Arabic letters,
digits and punctuation without presentation forms (so no shaper can join
lam and alef into one glyph), general punctuation (dashes, quotes, spaces,
bullet, ellipsis), the euro sign and U+FFFD. Marks, controls and format
characters (soft hyphen aside) are left out: engines give them no advance
of their own whatever a font says.

Needs fontTools (Debian python3-fonttools). The output is the same bytes on
every run.

    scripts/oracle/make_box_font.py [output.ttf]
"""

import os
import sys
import unicodedata

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

FAMILY = "QzBox"
UNITS_PER_EM = 1000
ASCENT = 800
DESCENT = 200
ADVANCE = 1000
# A fixed date keeps the file identical from run to run (2024-01-01 in
# seconds since 1904, the font's epoch).
TIMESTAMP = 3786825600

RANGES = [
    (0x0020, 0x007E),  # printable ASCII
    (0x00A0, 0x00FF),  # Latin-1: NBSP, soft hyphen, letters, signs
    (0x0100, 0x024F),  # Latin Extended-A and -B (dotted/dotless i, digraphs)
    (0x0370, 0x03FF),  # Greek and Coptic
    (0x0400, 0x04FF),  # Cyrillic
    (0x05BE, 0x05BE),  # Hebrew maqaf
    (0x05C0, 0x05C0),  # Hebrew paseq
    (0x05C3, 0x05C3),  # Hebrew sof pasuq
    (0x05D0, 0x05EA),  # Hebrew letters
    (0x05F0, 0x05F4),  # Hebrew ligatures and punctuation
    (0x060C, 0x060C),  # Arabic comma
    (0x061B, 0x061B),  # Arabic semicolon
    (0x061F, 0x061F),  # Arabic question mark
    (0x0621, 0x064A),  # Arabic letters
    (0x0660, 0x066D),  # Arabic-Indic digits and signs
    (0x06F0, 0x06F9),  # Extended Arabic-Indic digits
    (0x1E9E, 0x1E9E),  # capital sharp s
    (0x2000, 0x200A),  # typographic spaces
    (0x2010, 0x2027),  # hyphens, dashes, quotes, bullet, ellipsis
    (0x202F, 0x202F),  # narrow no-break space
    (0x2030, 0x203A),  # per mille, primes, angle quotes
    (0x2044, 0x2044),  # fraction slash
    (0x205F, 0x205F),  # medium mathematical space
    (0x20AC, 0x20AC),  # euro sign
    (0x2122, 0x2122),  # trade mark
    (0xFFFD, 0xFFFD),  # replacement character
]

# Categories no engine draws with the font's advance.
SKIPPED_CATEGORIES = {"Cc", "Cf", "Cn", "Mn", "Me", "Mc"}
SOFT_HYPHEN = 0x00AD


def code_points():
    for first, last in RANGES:
        for cp in range(first, last + 1):
            if cp == SOFT_HYPHEN or unicodedata.category(chr(cp)) not in SKIPPED_CATEGORIES:
                yield cp


def is_blank(cp):
    return unicodedata.category(chr(cp)) == "Zs" or cp == SOFT_HYPHEN


def box_glyph(hollow):
    pen = TTGlyphPen(None)
    rect(pen, 0, -DESCENT, ADVANCE, ASCENT)
    if hollow:
        inset = 100
        # The inner contour runs the other way, leaving a frame.
        pen.moveTo((inset, -DESCENT + inset))
        pen.lineTo((inset, ASCENT - inset))
        pen.lineTo((ADVANCE - inset, ASCENT - inset))
        pen.lineTo((ADVANCE - inset, -DESCENT + inset))
        pen.closePath()
    return pen.glyph()


def rect(pen, x0, y0, x1, y1):
    # Clockwise, as TrueType's filled contours are.
    pen.moveTo((x0, y0))
    pen.lineTo((x1, y0))
    pen.lineTo((x1, y1))
    pen.lineTo((x0, y1))
    pen.closePath()


def blank_glyph():
    return TTGlyphPen(None).glyph()


def glyph_name(cp):
    return "space" if cp == 0x20 else "uni%04X" % cp


def build():
    cps = list(code_points())
    order = [".notdef"] + [glyph_name(cp) for cp in cps]
    glyphs = {".notdef": box_glyph(hollow=True)}
    for cp in cps:
        glyphs[glyph_name(cp)] = blank_glyph() if is_blank(cp) else box_glyph(hollow=False)

    fb = FontBuilder(UNITS_PER_EM, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({cp: glyph_name(cp) for cp in cps})
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics({name: (ADVANCE, 0) for name in order})
    fb.setupHorizontalHeader(ascent=ASCENT, descent=-DESCENT, lineGap=0)
    fb.setupHead(unitsPerEm=UNITS_PER_EM, created=TIMESTAMP, modified=TIMESTAMP, fontRevision=1.0)
    fb.setupNameTable({
        "familyName": FAMILY,
        "styleName": "Regular",
        "uniqueFontIdentifier": FAMILY + "-Regular-1.0",
        "fullName": FAMILY,
        "psName": FAMILY + "-Regular",
        "version": "Version 1.0",
        "description": "Test font: every glyph a box one em wide, ascent 0.8 em, descent 0.2 em.",
    })
    fb.setupOS2(
        version=4,
        usWeightClass=400,
        usWidthClass=5,
        fsSelection=(1 << 6) | (1 << 7),  # REGULAR, USE_TYPO_METRICS
        sTypoAscender=ASCENT,
        sTypoDescender=-DESCENT,
        sTypoLineGap=0,
        usWinAscent=ASCENT,
        usWinDescent=DESCENT,
        sxHeight=ASCENT,
        sCapHeight=ASCENT,
        xAvgCharWidth=ADVANCE,
        yStrikeoutSize=50,
        yStrikeoutPosition=300,
        achVendID="QZ  ",
        fsType=0,  # installable: PDF writers may embed it
    )
    fb.setupPost(isFixedPitch=1, underlinePosition=-100, underlineThickness=50)
    fb.setupMaxp()
    fb.font.recalcTimestamp = False
    return fb.font


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    default = os.path.join(here, "..", "..", "tests", "data", "fonts", FAMILY + ".ttf")
    out = os.path.normpath(argv[1] if len(argv) > 1 else default)
    os.makedirs(os.path.dirname(out), exist_ok=True)
    build().save(out)
    print(out)


if __name__ == "__main__":
    main(sys.argv)
