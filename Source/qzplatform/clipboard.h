#pragma once
// The library's clipboard: a class of class functions over the window
// host's clipboard (the process's host; the headless one in tests).
//
// Other Linux programs exchange MIME types, so the formats map to them:
// HTML is "text/html" holding the plain fragment (what Linux programs
// put there and expect) with its source address under
// "text/x-moz-url-priv"; GetHTML hands callers the clipboard HTML text with
// its offset header built around that fragment. The Unicode text goes
// under "UTF8_STRING" and "text/plain;charset=utf-8", the 8-bit text under
// "text/plain"; RTF under "text/rtf"; images under their own image types;
// MathML under "application/mathml+xml"; an enhanced metafile under
// "image/emf" (its registered type) or "image/x-emf".

#include <vector>

#include "platform/host/host.h"
#include "platform/text/ustring.h"
#include "qzcanvas/canvas/drawtypes.h"

namespace qz {

class TQzImage;

namespace clipformat {
inline constexpr const char* HTML = "text/html";
inline constexpr const char* SourceURL = "text/x-moz-url-priv";
// Where Chromium puts the address of what it copied.
inline constexpr const char* ChromiumSourceURL = "chromium/x-source-url";
inline constexpr const char* UTF8 = "UTF8_STRING";
inline constexpr const char* TextUTF8 = "text/plain;charset=utf-8";
inline constexpr const char* Text = "text/plain";
inline constexpr const char* RTF = "text/rtf";
inline constexpr const char* PNG = "image/png";
inline constexpr const char* JPEG = "image/jpeg";
inline constexpr const char* GIF = "image/gif";
inline constexpr const char* BMP = "image/bmp";
inline constexpr const char* MathML = "application/mathml+xml";
inline constexpr const char* EMF = "image/emf";
inline constexpr const char* XEMF = "image/x-emf";
} // namespace clipformat

class TQzClipboard {
public:
    TQzClipboard() = delete;

    // HTML (when not empty) and its plain text (when not empty); the
    // Unicode text gets CR LF at its end when it holds line breaks but
    // does not end with one. Replaces what the clipboard held.
    static void SetHTML(const plat::String& AHTML, const plat::String& AText, const plat::String& ASourceFile);
    // The same on a given host's clipboard (a control of another host).
    static void SetHTML(
        plat::IHostClipboard& Board, const plat::String& AHTML, const plat::String& AText, const plat::String& ASourceFile);
    static bool HasHTML();
    // The clipboard HTML text, header included; empty when absent.
    static plat::String GetHTML();
    // The same from a given host's clipboard.
    static plat::String GetHTML(plat::IHostClipboard& Board);
    static bool HasText();
    // The Unicode text, else the 8-bit text; empty when neither.
    static plat::String GetText();
    static plat::String GetText(plat::IHostClipboard& Board);
    // An image format is present and RTF is not (word processors put a
    // picture of the text beside their RTF).
    static bool HasImage();
    // The bytes of the first of JPEG, PNG and GIF present; empty when none.
    static TQzBytes GetImage();
    // The bitmap as a BMP file; empty when absent.
    static TQzBytes GetBitmap();
    // Puts one loaded image with a source stream under its own format
    // (BMP, JPEG, PNG, GIF); other formats put nothing. True when it put it.
    static bool SetImage(TQzImage* AImage);
    // The same on a given host's clipboard.
    static bool SetImage(plat::IHostClipboard& Board, TQzImage* AImage);
    static bool HasEMF();
    // The metafile's bytes; empty when absent.
    static TQzBytes GetEMF();
    static bool HasRTF();
    static plat::String GetRTF();
    static bool HasMathML();
    static plat::String GetMathML();
};

} // namespace qz
