#!/usr/bin/env python3
# Prints the colour (RRGGBB) of the screen at each X,Y given, read from an
# xwd dump of the root window: xwdpixel.py DUMP.xwd X,Y [X,Y ...]
import struct
import sys

data = open(sys.argv[1], "rb").read()
fields = struct.unpack(">25I", data[:100])
header_size, width, height = fields[0], fields[4], fields[5]
bits_per_pixel, bytes_per_line = fields[11], fields[12]
ncolors = fields[19]
order = fields[7]  # 0: least significant byte first
start = header_size + ncolors * 12
step = bits_per_pixel // 8
out = []
for point in sys.argv[2:]:
    x, y = (int(v) for v in point.split(","))
    at = start + y * bytes_per_line + x * step
    raw = data[at:at + step]
    value = int.from_bytes(raw, "little" if order == 0 else "big")
    out.append("%06x" % (value & 0xFFFFFF))
print(" ".join(out))
