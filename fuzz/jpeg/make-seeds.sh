#!/usr/bin/env bash
# fuzz/jpeg/make-seeds.sh: writes the JPEG seeds from PNG pictures of the
# test data (the tree has no JPEG files of its own) with libjpeg: grey and
# colour, baseline and progressive, at two qualities.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
tree="$here/../.."
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
cat > "$tmp/seed.c" <<'C'
#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <jpeglib.h>
int main(int argc, char** argv)
{
    png_image p;
    memset(&p, 0, sizeof p);
    p.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&p, argv[1]))
        return 1;
    const int grey = atoi(argv[3]), progressive = atoi(argv[4]), quality = atoi(argv[5]);
    p.format = grey ? PNG_FORMAT_GRAY : PNG_FORMAT_RGB;
    const int comps = grey ? 1 : 3;
    unsigned char* px = malloc((size_t)p.width * p.height * comps);
    if (!png_image_finish_read(&p, NULL, px, 0, NULL))
        return 1;
    struct jpeg_compress_struct c;
    struct jpeg_error_mgr e;
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    FILE* out = fopen(argv[2], "wb");
    jpeg_stdio_dest(&c, out);
    c.image_width = p.width;
    c.image_height = p.height;
    c.input_components = comps;
    c.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    if (progressive)
        jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = px + (size_t)c.next_scanline * p.width * comps;
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    fclose(out);
    return 0;
}
C
cc -O1 -o "$tmp/seed" "$tmp/seed.c" $(pkg-config --cflags --libs libpng libjpeg)
d="$tree/tests/data/svg"
"$tmp/seed" "$d/units/circle-ellipse.png" "$here/seeds/colour-baseline.jpg" 0 0 90
"$tmp/seed" "$d/units/stroke.png" "$here/seeds/colour-progressive.jpg" 0 1 50
"$tmp/seed" "$d/w3c/resources/20x20.png" "$here/seeds/grey-baseline.jpg" 1 0 75
"$tmp/seed" "$d/units/line.png" "$here/seeds/grey-progressive.jpg" 1 1 30
