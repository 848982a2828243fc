#!/usr/bin/env python3
"""Makes the pictures of the editor's emoji drop-down from Debian's colour
emoji font (fonts-noto-color-emoji: the font under the SIL OFL 1.1, its artwork
under the Apache License 2.0):

    scripts/gen_emoji.py FONT.ttf Source/editor/qzeditcontext/emoji

The font keeps each picture as a PNG in its colour bitmap tables (CBLC,
CBDT); the 42 faces U+1F600 to U+1F629 are copied out as they are, one
file a picture named after the resource it becomes ("X62976.png" to
"X63017.png", numbered as the drop-down numbers them), with the font's
licence beside them.
"""
import os
import struct
import sys

FIRST, COUNT, FIRST_RESOURCE = 0x1F600, 42, 62976


def tables(data):
    num = struct.unpack_from(">H", data, 4)[0]
    out = {}
    for i in range(num):
        tag, _, off, length = struct.unpack_from(">4sIII", data, 12 + 16 * i)
        out[tag.decode()] = data[off:off + length]
    return out


def cmap_glyphs(cmap):
    # Format 12 (full Unicode) subtable.
    n = struct.unpack_from(">H", cmap, 2)[0]
    for i in range(n):
        _, _, off = struct.unpack_from(">HHI", cmap, 4 + 8 * i)
        if struct.unpack_from(">H", cmap, off)[0] != 12:
            continue
        groups = struct.unpack_from(">I", cmap, off + 12)[0]
        glyphs = {}
        for g in range(groups):
            start, end, gid = struct.unpack_from(">III", cmap, off + 16 + 12 * g)
            for c in range(start, end + 1):
                glyphs[c] = gid + c - start
        return glyphs
    sys.exit("no format 12 cmap")


def png_locations(cblc):
    # The first strike's index subtables: glyph id -> (offset, format) in CBDT.
    locs = {}
    strike = 8
    index_off, _, tables_count = struct.unpack_from(">III", cblc, strike)
    for t in range(tables_count):
        first, last, add = struct.unpack_from(">HHI", cblc, index_off + 8 * t)
        sub = index_off + add
        index_format, image_format, image_off = struct.unpack_from(">HHI", cblc, sub)
        if index_format == 1:
            for g in range(first, last + 1):
                a, b = struct.unpack_from(">II", cblc, sub + 8 + 4 * (g - first))
                if b > a:
                    locs[g] = (image_off + a, image_format)
        elif index_format == 3:
            for g in range(first, last + 1):
                a, b = struct.unpack_from(">HH", cblc, sub + 8 + 2 * (g - first))
                if b > a:
                    locs[g] = (image_off + a, image_format)
    return locs


def png_at(cbdt, off, fmt):
    # Formats 17 (small metrics), 18 (big metrics), 19 (no metrics).
    skip = {17: 5, 18: 8, 19: 0}.get(fmt)
    if skip is None:
        sys.exit("bitmap format %d is not PNG" % fmt)
    length = struct.unpack_from(">I", cbdt, off + skip)[0]
    png = cbdt[off + skip + 4:off + skip + 4 + length]
    if png[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit("not a PNG at %d" % off)
    return png


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    font, out = sys.argv[1], sys.argv[2]
    with open(font, "rb") as f:
        t = tables(f.read())
    glyphs = cmap_glyphs(t["cmap"])
    locs = png_locations(t["CBLC"])
    os.makedirs(out, exist_ok=True)
    for i in range(COUNT):
        gid = glyphs[FIRST + i]
        off, fmt = locs[gid]
        with open(os.path.join(out, "X%d.png" % (FIRST_RESOURCE + i)), "wb") as f:
            f.write(png_at(t["CBDT"], off, fmt))
    with open(os.path.join(out, "LICENSE.txt"), "w") as f:
        f.write("The pictures are the faces U+1F600 to U+1F629 of Noto Color Emoji\n"
                "(Debian package fonts-noto-color-emoji), copied out of the font's\n"
                "colour bitmap tables unchanged. The font is under the SIL Open\n"
                "Font License 1.1 (its artwork under the Apache License 2.0), as\n"
                "the package's copyright file states.\n")


if __name__ == "__main__":
    main()
