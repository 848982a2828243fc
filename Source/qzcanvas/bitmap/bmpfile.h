#pragma once
// BMP files: a file header in front of a device-independent bitmap. The
// reader takes uncompressed files of 1 to 32 bits a pixel (and 16 and 32
// bits with the standard masks); the writer writes 24 bits a pixel,
// bottom-up, the form every BMP reader knows.

#include "qzcanvas/bitmap/bitmapdata.h"
#include "qzcanvas/canvas/drawtypes.h"

namespace qz {

// The pixels of a BMP file as 32-bit data, top row first. EReadError for
// bytes that are no BMP file, compressed ones, or sizes past the bytes.
TQzBitmapData ReadBMPFile(const TQzBytes& FileBytes);
// A 24-bit BMP file of the data (converted to 32 bits first when it is
// not; alpha is dropped).
TQzBytes WriteBMP24(TQzBitmapData Data);

} // namespace qz
