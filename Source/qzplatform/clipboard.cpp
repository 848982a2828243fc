#include "qzplatform/clipboard.h"

#include <cstring>

#include "platform/host/host.h"
#include "platform/text/utf8sequence.h"
#include "qzcanvas/paint/image.h"
#include "qzplatform/cfhtml.h"
#include "qzutils/urlutils.h"

namespace qz {

namespace {

plat::IHostClipboard& Board() { return plat::WindowHost().Clipboard(); }

plat::TBytes Bytes(const std::string& s) { return plat::TBytes(s.begin(), s.end()); }

// UTF-8 without a broken sequence: such text is handed on as it is, while
// any other goes through decoding, which mends it.
bool ValidUTF8(std::string_view s)
{
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* e = p + s.size();
    while (p < e) {
        // ASCII runs, 8 bytes at a time.
        while (e - p >= 8) {
            uint64_t v;
            std::memcpy(&v, p, 8);
            if (v & 0x8080808080808080ull)
                break;
            p += 8;
        }
        if (p >= e)
            break;
        uint32_t cp;
        const int n = plat::ReadUTF8Sequence(p, e, cp);
        if (n == 0)
            return false;
        p += n;
    }
    return true;
}

// The bytes up to the first zero byte, as the clipboard's text formats end.
std::string UpToZero(const plat::TBytes& b)
{
    const auto* p = reinterpret_cast<const char*>(b.data());
    return std::string(p, strnlen(p, b.size()));
}

// Text from another program as UTF-8: UTF-8 as it came when it is sound,
// UTF-16 with its byte-order mark (as some browsers put HTML) encoded.
// Decoding a large selection and encoding it again cost more than reading
// it from the other program.
std::string TextAsUTF8(const plat::TBytes& b)
{
    if (!(b.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE)) {
        std::string s = UpToZero(b);
        return ValidUTF8(s) ? s : plat::StringToUTF8(plat::UTF8ToString(s));
    }
    plat::String s;
    s.reserve(b.size() / 2);
    for (size_t i = 2; i + 1 < b.size(); i += 2) {
        const char16_t c = char16_t(b[i] | b[i + 1] << 8);
        if (c == 0)
            break;
        s += c;
    }
    return plat::StringToUTF8(s);
}

bool HasAny(std::initializer_list<const char*> Formats)
{
    plat::IHostClipboard& b = Board();
    for (const char* f : Formats)
        if (b.HasFormat(f))
            return true;
    return false;
}

} // namespace

void TQzClipboard::SetHTML(const plat::String& AHTML, const plat::String& AText, const plat::String& ASourceFile)
{
    SetHTML(Board(), AHTML, AText, ASourceFile);
}

void TQzClipboard::SetHTML(
    plat::IHostClipboard& Target, const plat::String& AHTML, const plat::String& AText, const plat::String& ASourceFile)
{
    std::map<std::string, plat::TBytes> formats;
    if (!AHTML.empty()) {
        formats[clipformat::HTML] = Bytes(plat::StringToUTF8(AHTML));
        if (!ASourceFile.empty())
            formats[clipformat::SourceURL] = Bytes(plat::StringToUTF8(ASourceFile));
    }
    if (!AText.empty()) {
        // The text is encoded once (a whole page's is megabytes): the
        // Unicode forms are the same bytes, with a closing line break
        // when the text holds several lines.
        plat::TBytes text = Bytes(plat::StringToUTF8(AText));
        plat::TBytes unicode = text;
        if (AText.find(u"\r\n") != plat::String::npos && !AText.ends_with(u"\r\n"))
            unicode.insert(unicode.end(), { uint8_t('\r'), uint8_t('\n') });
        formats[clipformat::Text] = std::move(text);
        formats[clipformat::UTF8] = unicode;
        formats[clipformat::TextUTF8] = std::move(unicode);
    }
    Target.SetFormats(std::move(formats));
}

bool TQzClipboard::HasHTML() { return Board().HasFormat(clipformat::HTML); }

plat::String TQzClipboard::GetHTML() { return GetHTML(Board()); }

plat::String TQzClipboard::GetHTML(plat::IHostClipboard& b)
{
    if (!b.HasFormat(clipformat::HTML))
        return {};
    const std::string fragment = TextAsUTF8(b.GetFormat(clipformat::HTML));
    // Text that already carries the offset header (a program speaking the
    // other platform's format) is handed on as it is.
    if (fragment.starts_with("Version:") && fragment.find("StartFragment:") != std::string::npos)
        return plat::UTF8ToString(fragment);
    std::string source;
    const char* sourceFormat = b.HasFormat(clipformat::SourceURL) ? clipformat::SourceURL
        : b.HasFormat(clipformat::ChromiumSourceURL)                ? clipformat::ChromiumSourceURL
                                                                    : nullptr;
    if (sourceFormat) {
        source = UpToZero(b.GetFormat(sourceFormat));
        // Only the first line: some programs add the title after it.
        source = source.substr(0, source.find('\n'));
        // The header carries the address escaped, as the other platform's
        // programs write it.
        source = plat::StringToUTF8(URLEncodeUTF8(plat::UTF8ToString(source)));
    }
    return plat::UTF8ToString(BuildClipboardHTML(fragment, source));
}

bool TQzClipboard::HasText() { return HasAny({ clipformat::UTF8, clipformat::TextUTF8, clipformat::Text }); }

plat::String TQzClipboard::GetText() { return GetText(Board()); }

plat::String TQzClipboard::GetText(plat::IHostClipboard& b)
{
    for (const char* f : { clipformat::TextUTF8, clipformat::UTF8, clipformat::Text })
        if (b.HasFormat(f))
            return plat::UTF8ToString(UpToZero(b.GetFormat(f)));
    return {};
}

bool TQzClipboard::HasImage()
{
    return HasAny({ clipformat::BMP, clipformat::PNG, clipformat::JPEG, clipformat::GIF }) && !HasRTF();
}

TQzBytes TQzClipboard::GetImage()
{
    plat::IHostClipboard& b = Board();
    for (const char* f : { clipformat::JPEG, clipformat::PNG, clipformat::GIF })
        if (b.HasFormat(f))
            return b.GetFormat(f);
    return {};
}

TQzBytes TQzClipboard::GetBitmap()
{
    plat::IHostClipboard& b = Board();
    if (!b.HasFormat(clipformat::BMP))
        return {};
    plat::TBytes bytes = b.GetFormat(clipformat::BMP);
    // Linux programs put BMP files; a bare bitmap gets its file header.
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M')
        return bytes;
    return DIBtoBMP(bytes);
}

bool TQzClipboard::SetImage(TQzImage* AImage) { return SetImage(Board(), AImage); }

bool TQzClipboard::SetImage(plat::IHostClipboard& B, TQzImage* AImage)
{
    if (!AImage || !AImage->Loaded() || !AImage->GetStream())
        return false;
    const char* mime = nullptr;
    switch (AImage->Format) {
    case TQzImageFormat::ifBMP: mime = clipformat::BMP; break;
    case TQzImageFormat::ifJPEG: mime = clipformat::JPEG; break;
    case TQzImageFormat::ifPNG: mime = clipformat::PNG; break;
    case TQzImageFormat::ifGIF: mime = clipformat::GIF; break;
    default: return false;
    }
    B.SetFormats({ { mime, AImage->AsBytes() } });
    return true;
}

bool TQzClipboard::HasEMF() { return HasAny({ clipformat::EMF, clipformat::XEMF }); }

TQzBytes TQzClipboard::GetEMF()
{
    plat::IHostClipboard& b = Board();
    for (const char* f : { clipformat::EMF, clipformat::XEMF })
        if (b.HasFormat(f))
            return b.GetFormat(f);
    return {};
}

bool TQzClipboard::HasRTF() { return Board().HasFormat(clipformat::RTF); }

plat::String TQzClipboard::GetRTF()
{
    plat::IHostClipboard& b = Board();
    return b.HasFormat(clipformat::RTF) ? plat::UTF8ToString(UpToZero(b.GetFormat(clipformat::RTF))) : plat::String();
}

bool TQzClipboard::HasMathML() { return Board().HasFormat(clipformat::MathML); }

plat::String TQzClipboard::GetMathML()
{
    plat::IHostClipboard& b = Board();
    return b.HasFormat(clipformat::MathML) ? plat::UTF8ToString(UpToZero(b.GetFormat(clipformat::MathML))) : plat::String();
}

} // namespace qz
