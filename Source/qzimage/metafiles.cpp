/*
 * Turns metafile bytes into one scalable SVG element and pulls the drawn text out of such markup.
 * The byte tests tell the kinds apart, and each converter repeats its own test before a library
 * sees the data. Both converters run their library into a memory buffer and pass the result
 * through Normalize, which rebuilds the outer tag and renames the ids. Compressed input has to go
 * through InflateGZip first, as the converters take plain bytes only. Bad input ends in
 * EImageError.
 */
#include "qzimage/metafiles.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>

#include <emf2svg.h>
#include <libwmf/api.h>
#include <libwmf/svg.h>

#include "platform/core/exceptions.h"
#include "platform/core/streams.h"
#include "qzutils/zstream.h"

namespace qz {

namespace {

// Does no range check: the caller must know that At + 3 lies inside B. Putting the value together
// byte by byte works at odd offsets and on hosts of either byte order.
uint32_t LE32(const TQzBytes& B, size_t At)
{
    return uint32_t(B[At]) | uint32_t(B[At + 1]) << 8 | uint32_t(B[At + 2]) << 16 | uint32_t(B[At + 3]) << 24;
}

uint16_t LE16(const TQzBytes& B, size_t At)
{
    return uint16_t(B[At] | B[At + 1] << 8);
}

[[noreturn]] void Fail(const char16_t* Message)
{
    throw plat::EImageError(plat::String(Message));
}

std::string Number(double V)
{
    // Six significant digits without trailing zeros: 96.0 gives "96" and 33.333333 gives
    // "33.3333".
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", V);
    return buf;
}

// The value of attribute Name in a start tag; empty when absent.
std::string_view Attribute(std::string_view Tag, std::string_view Name)
{
    for (size_t at = Tag.find(Name); at != std::string_view::npos; at = Tag.find(Name, at + 1)) {
        // White space must stand before the name and "=" right after it, so a search for "width"
        // passes over "stroke-width".
        const bool starts = at > 0 && (Tag[at - 1] == ' ' || Tag[at - 1] == '\n' || Tag[at - 1] == '\t');
        size_t i = at + Name.size();
        if (!starts || i >= Tag.size() || Tag[i] != '=')
            continue;
        if (++i >= Tag.size() || (Tag[i] != '"' && Tag[i] != '\''))
            continue;
        // The value ends at the same kind of quote that opened it; the other kind may occur
        // inside.
        const size_t end = Tag.find(Tag[i], i + 1);
        if (end == std::string_view::npos)
            return {};
        return Tag.substr(i + 1, end - i - 1);
    }
    return {};
}

// The double quote must be escaped because Normalize puts the result between double quotes.
// SVGTextAsHTML uses this for raw character data too.
std::string EscapeAttribute(std::string_view S)
{
    std::string r;
    for (char c : S) {
        switch (c) {
        case '&': r += "&amp;"; break;
        case '<': r += "&lt;"; break;
        case '>': r += "&gt;"; break;
        case '"': r += "&quot;"; break;
        default: r += c;
        }
    }
    return r;
}

// The search goes on behind the inserted text. Normalize inserts texts that contain the searched
// one, so starting again at the same place would never end.
void ReplaceAll(std::string& S, std::string_view From, std::string_view To)
{
    for (size_t at = S.find(From); at != std::string::npos; at = S.find(From, at + To.size()))
        S.replace(at, From.size(), To);
}

// The library's document made into the one scalable "svg" element.
std::string Normalize(std::string_view Raw, const TMetafileSVGOptions& Options)
{
    const size_t start = Raw.find("<svg");
    const size_t tagEnd = start == std::string_view::npos ? start : Raw.find('>', start);
    const size_t close = Raw.rfind("</svg>");
    // Also taken when "<svg" itself is absent, since tagEnd then carries npos over from start.
    if (tagEnd == std::string_view::npos)
        Fail(u"The metafile gave no picture");
    const std::string_view tag = Raw.substr(start, tagEnd - start);
    // atof stops at the first character that is not part of a number, so "200px" reads as 200. A
    // missing attribute reads as 0 and is refused below.
    const double w = std::atof(std::string(Attribute(tag, "width")).c_str());
    const double h = std::atof(std::string(Attribute(tag, "height")).c_str());
    if (!(w > 0) || !(h > 0))
        Fail(u"The metafile has no size");
    // Atomic, so conversions on several threads still draw different numbers. With serial 1,
    // id="a" becomes id="qzmf1-a" and url(#a) becomes url(#qzmf1-a); definitions and references
    // must change together or clips and fills lose their targets.
    static std::atomic<uint32_t> serial { 0 };
    const std::string prefix = "qzmf" + std::to_string(++serial) + "-";
    std::string body;
    // The tag view leaves out its ">", so a last character of "/" means a self-closed element,
    // which has no body.
    if (tag.back() != '/' && close != std::string_view::npos && close > tagEnd)
        body.assign(Raw.substr(tagEnd + 1, close - tagEnd - 1));
    ReplaceAll(body, "id=\"", "id=\"" + prefix);
    ReplaceAll(body, "url(#", "url(#" + prefix);
    ReplaceAll(body, "href=\"#", "href=\"#" + prefix);

    // The viewBox keeps the picture's own size while width and height take the wanted one, each
    // side by itself. A 200 x 100 picture with Width 400 and Height 0 becomes 400 x 100;
    // preserveAspectRatio "none" stretches it instead of leaving margins.
    std::string r = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                    "version=\"1.1\" viewBox=\"0 0 "
        + Number(w) + " " + Number(h) + "\" width=\"" + Number(Options.Width >= 1 ? Options.Width : w) + "\" height=\""
        + Number(Options.Height >= 1 ? Options.Height : h) + "\" preserveAspectRatio=\"none\"";
    if (!Options.Style.empty())
        r += " style=\"" + EscapeAttribute(Options.Style) + "\"";
    r += ">";
    r += body;
    r += "</svg>";
    return r;
}

// libwmf keeps no state between pictures, but its players share static
// tables; one picture at a time is the safe use.
std::mutex& WMFLock()
{
    static std::mutex m;
    return m;
}

// Destroys the API on each way out of WMFToSVGMarkup, including the exceptions Fail throws.
struct TWMFAPI {
    wmfAPI* API = nullptr;
    ~TWMFAPI()
    {
        if (API)
            wmf_api_destroy(API);
    }
};

} // namespace

bool IsEMF(const TQzBytes& Data)
{
    // The size test comes first because offset 40 is read without a check. The constant is the
    // bytes 20 45 4D 46, " EMF", read as a little-endian number.
    return Data.size() >= 88 && LE32(Data, 0) == 1 && LE32(Data, 40) == 0x464D4520u;
}

bool IsWMF(const TQzBytes& Data)
{
    if (Data.size() >= 22 && LE32(Data, 0) == 0x9AC6CDD7u)
        return true;
    // A plain header has no signature, so several fields must agree: type 1 or 2, a header length
    // of 9 words (the 18 bytes asked for) and one of the two version numbers.
    return Data.size() >= 18 && (LE16(Data, 0) == 1 || LE16(Data, 0) == 2) && LE16(Data, 2) == 9
        && (LE16(Data, 4) == 0x0100 || LE16(Data, 4) == 0x0300);
}

bool IsGZip(const TQzBytes& Data)
{
    // The two gzip signature bytes, then method 8, which is deflate.
    return Data.size() >= 3 && Data[0] == 0x1F && Data[1] == 0x8B && Data[2] == 8;
}

TQzBytes InflateGZip(const TQzBytes& Data, size_t Limit)
{
    if (!IsGZip(Data))
        Fail(u"The compressed metafile is no gzip data");
    TQzBytes out;
    try {
        plat::TMemoryStream source(std::string(Data.begin(), Data.end()));
        // In zlib's window-bits convention 31 is 15 + 16: the largest window, with a gzip wrapper
        // expected.
        TFixedZDecompressionStream z(source, 31);
        uint8_t block[65536];
        for (;;) {
            const int64_t n = z.Read(block, sizeof block);
            if (n <= 0)
                break;
            // Tested before the block is added, so out never grows past Limit; exactly Limit bytes
            // are still accepted.
            if (out.size() + size_t(n) > Limit)
                Fail(u"The compressed metafile inflates past the size a picture may have");
            out.insert(out.end(), block, block + n);
        }
    } catch (const plat::EZLibError& e) {
        throw plat::EImageError(u"The compressed metafile is damaged: " + e.Message());
    }
    return out;
}

std::string EMFToSVGMarkup(const TQzBytes& Data, const TMetafileSVGOptions& Options)
{
    if (!IsEMF(Data))
        Fail(u"The picture is no enhanced metafile");
    // The header's own record size and the file size it claims must fit the
    // bytes: libemf2svg trusts them.
    const uint32_t headerSize = LE32(Data, 4), claimed = LE32(Data, 48);
    if (headerSize < 88 || headerSize > Data.size() || claimed > Data.size())
        Fail(u"The enhanced metafile is damaged: it is shorter than its header says");
    generatorOptions o {};
    static char noNamespace[] = "";
    // The options hold a plain char pointer, hence a writable array instead of a literal; being
    // static it needs no release.
    o.nameSpace = noNamespace;
    // Asks for the enclosing svg element, without which Normalize would find no start tag.
    o.svgDelimiter = true;
    o.emfplus = true;
    std::string copy(Data.begin(), Data.end());
    char* out = nullptr;
    size_t length = 0;
    const int ok = emf2svg(copy.data(), copy.size(), &out, &length, &o);
    // Takes the library's malloc'ed buffer before the result is tested, so a failed conversion
    // frees it as well.
    std::unique_ptr<char, decltype(&std::free)> owned(out, &std::free);
    if (!ok || !out || length == 0)
        Fail(u"The enhanced metafile is damaged: its records cannot be read");
    return Normalize(std::string_view(out, length), Options);
}

std::string WMFToSVGMarkup(const TQzBytes& Data, const TMetafileSVGOptions& Options)
{
    if (!IsWMF(Data))
        Fail(u"The picture is no Windows metafile");
    // Declared before api and therefore released after it: the API is destroyed while the lock is
    // still held.
    std::lock_guard<std::mutex> lock(WMFLock());
    TWMFAPI api;
    wmfAPI_Options opt {};
    // Selects the SVG device; the library reads this field only because WMF_OPT_FUNCTION is among
    // the flags.
    opt.function = wmf_svg_function;
    // Errors come back as codes, never on standard error.
    const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    if (wmf_api_create(&api.API, flags, &opt) != wmf_E_None)
        Fail(u"The metafile reader cannot start");
    std::string copy(Data.begin(), Data.end());
    wmfD_Rect bbox {};
    wmf_error_t err = wmf_mem_open(api.API, reinterpret_cast<unsigned char*>(copy.data()), long(copy.size()));
    // The scan finds the picture's bounds, which the size calculation and the playing below both
    // need, so it must come first.
    if (err == wmf_E_None)
        err = wmf_scan(api.API, 0, &bbox);
    unsigned int w = 0, h = 0;
    if (err == wmf_E_None)
        err = wmf_display_size(api.API, &w, &h, 96, 96);
    if (err != wmf_E_None || w == 0 || h == 0)
        Fail(u"The metafile is damaged: its records cannot be read");
    wmf_svg_t* device = WMF_SVG_GetData(api.API);
    // Without a file the stream collects its output in memory; wmf_stream_destroy hands that
    // memory over.
    device->out = wmf_stream_create(api.API, nullptr);
    if (!device->out)
        Fail(u"The metafile reader cannot start");
    device->bbox = bbox;
    device->width = w;
    device->height = h;
    // Bitmaps are embedded in the markup, so the answer depends on no other file.
    device->flags |= WMF_SVG_INLINE_IMAGES;
    err = wmf_play(api.API, 0, &bbox);
    char* buffer = nullptr;
    unsigned long length = 0;
    wmf_stream_destroy(api.API, device->out, &buffer, &length);
    device->out = nullptr;
    // Copied before wmf_free, as the buffer comes from the library's own allocator. The play
    // result is tested only after this release.
    const std::string raw = buffer ? std::string(buffer, length) : std::string();
    wmf_free(api.API, buffer);
    if (err != wmf_E_None)
        Fail(u"The metafile is damaged: its records cannot be played");
    return Normalize(raw, Options);
}

// Walks the text elements in document order and joins their contents with "<br>". An element that
// is never closed ends the walk, keeping the lines found so far.
std::string SVGTextAsHTML(const std::string& SVG)
{
    std::string r;
    for (size_t at = SVG.find("<text"); at != std::string::npos; at = SVG.find("<text", at + 1)) {
        const size_t open = SVG.find('>', at);
        const size_t end = open == std::string::npos ? open : SVG.find("</text>", open);
        if (end == std::string::npos)
            break;
        std::string_view content(SVG.data() + open + 1, end - open - 1);
        std::string line;
        // Character data is written escaped; markup inside (spans) is dropped.
        for (size_t i = 0; i < content.size();) {
            // Must be tested before the plain "<", or the section would be dropped as a tag. Its
            // content is raw, so it is escaped here: <![CDATA[a<b]]> gives a&lt;b. The 9 is the
            // length of the opening mark.
            if (content.substr(i).starts_with("<![CDATA[")) {
                const size_t stop = content.find("]]>", i + 9);
                const std::string_view raw
                    = content.substr(i + 9, (stop == std::string_view::npos ? content.size() : stop) - i - 9);
                line += EscapeAttribute(raw);
                i = stop == std::string_view::npos ? content.size() : stop + 3;
            } else if (content[i] == '<') {
                const size_t stop = content.find('>', i);
                i = stop == std::string_view::npos ? content.size() : stop + 1;
            } else
                line += content[i++];
        }
        // A text of white space alone gives no line, and so no empty "<br>".
        if (line.find_first_not_of(" \t\r\n") == std::string::npos)
            continue;
        if (!r.empty())
            r += "<br>";
        r += line;
        at = end;
    }
    return r;
}

} // namespace qz
