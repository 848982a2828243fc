#pragma once
// The byte formats the clipboard speaks that need exact assembly: the HTML
// clipboard text with its offset header, and BMP files made from device-
// independent bitmaps. Pure functions, so they are checked byte by byte.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qz {

// The clipboard HTML text of a UTF-8 fragment: the header (version, the
// unused -1 offsets, StartFragment, EndFragment with six digits, the
// source URL as given), the start marker, the fragment with CR LF, and the
// end marker without a line end. StartFragment points at the fragment's
// first byte and EndFragment at the "<" of the end marker.
std::string BuildClipboardHTML(std::string_view FragmentUTF8, std::string_view SourceURL);

// The fragment between the offsets of a clipboard HTML text (the trailing
// CR LF that the builder adds taken off); the whole text when it carries no
// usable offsets.
std::string ClipboardHTMLFragment(std::string_view CFHTML);

// A BMP file from a device-independent bitmap as the clipboard holds it
// (a 40-byte info header, the three colour masks with bit-field
// compression, a colour table for 8 bits and fewer, then the pixels). The
// pixel offset is 54, 66 with the masks (plus the colour table); the pixel
// size is the header's image size, or rows padded to 4 bytes when that is
// 0. Empty when the header is short or the pixels run past the block.
std::vector<uint8_t> DIBtoBMP(const std::vector<uint8_t>& DIB);

} // namespace qz
