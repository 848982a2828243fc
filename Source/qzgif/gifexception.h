#pragma once
// The error class of the GIF codec and its fixed messages.

#include "platform/core/exceptions.h"

namespace qz {

class EQzGIFException : public plat::Exception {
public:
    using Exception::Exception;
};

namespace gifmsg {
inline constexpr char16_t PrematureEnd[] = u"Premature end of data";
inline constexpr char16_t TooManyColors[] = u"Too many colors";
inline constexpr char16_t BadColorIndex[] = u"Bad color index";
inline constexpr char16_t EmptyGIF[] = u"Cannot save empty GIF";
inline constexpr char16_t BadSignature[] = u"Bad GIF signature";
inline constexpr char16_t ScreenBadColorSize[] = u"Bad number of colors specified in screen descriptor";
inline constexpr char16_t ImageBadColorSize[] = u"Bad number of colors specified in image descriptor";
inline constexpr char16_t UnknownExtension[] = u"Unknown extension type";
inline constexpr char16_t BadExtensionLabel[] = u"Bad extension introducer";
inline constexpr char16_t DecodeCircular[] = u"Circular decoder table entry";
inline constexpr char16_t ExtensionMismatch[] = u"Internal error: Extension Instance does not match Extension Label";
inline constexpr char16_t UnsupportedAppBlockSize[] = u"Unsupported Application Extension block size";
inline constexpr char16_t UnsupportedClass[] = u"Object type not supported for operation";
inline constexpr char16_t InvalidData[] = u"Invalid GIF data";
inline constexpr char16_t BadSize[] = u"Invalid image size";
inline constexpr char16_t NoColorTable[] = u"No global or local color table defined";
inline constexpr char16_t BadPixelCoordinates[] = u"Invalid pixel coordinates";
inline constexpr char16_t UnsupportedPixelFormat[] = u"Unsupported PixelFormat";
inline constexpr char16_t InvalidImageDimensions[] = u"Invalid image dimensions";
inline constexpr char16_t ColorNotInTable[] = u"Color not in color table";
inline constexpr char16_t InvalidBitsPerPixel[] = u"Invalid Bits Per Pixel value";
inline constexpr char16_t EmptyColorMap[] = u"Color table is empty";
inline constexpr char16_t EmptyImage[] = u"Image is empty";
inline constexpr char16_t IncompatibleTypes[] = u"Incompatible types";
// Beyond the codec's own table: input that would need more memory than
// there is, and bitmap headers the converter does not read.
inline constexpr char16_t OutOfMemory[] = u"Out of memory";
// More pixels than a decoder makes for a picture from outside.
inline constexpr char16_t TooLarge[] = u"Image too large";
inline constexpr char16_t UnsupportedBitmap[] = u"Unsupported bitmap format";
} // namespace gifmsg

[[noreturn]] void GIFError(const char16_t* message);

} // namespace qz
