/*
 * Turns runs of bytes in a numbered code page into UTF-16. Append, Char and Decodes all go through
 * Page, which builds a decoder the first time a page is asked for and keeps it in FPages, with
 * FLast as a shortcut to the latest. It tries ICU, then iconv, then borrows the table of a related
 * page and records a note. Single-byte pages are read from a table, the others through a converter
 * that keeps state, so one object must not serve two threads at once.
 */
#include "qzrtf/rtfcodepage.h"

#include <iconv.h>
#include <unicode/ucnv.h>

#include <array>
#include <cerrno>
#include <string>

#include "platform/text/codepage.h"
#include "platform/text/format.h"

namespace qz {

namespace {

// The Adobe Symbol encoding from 0x20 to 0xFF, its private-use characters
// replaced by the standard ones that show the same glyph. 0 keeps the byte.
constexpr std::array<char16_t, 224> kSymbolHigh = [] {
    // Slots are counted from 0x20, so byte 0x22 sits in slot 2. Slots left at 0 mean that the byte
    // has no replacement.
    std::array<char16_t, 224> t {};
    auto set = [&t](int b, char16_t c) { t[size_t(b - 0x20)] = c; };
    set(0x22, 0x2200);
    set(0x24, 0x2203);
    set(0x27, 0x220D);
    set(0x2A, 0x2217);
    set(0x2D, 0x2212);
    set(0x40, 0x2245);
    const char16_t upper[] = { 0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393, 0x0397, 0x0399, 0x03D1, 0x039A,
        0x039B, 0x039C, 0x039D, 0x039F, 0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9, 0x039E, 0x03A8,
        0x0396 };
    for (int i = 0; i < 26; ++i)
        set(0x41 + i, upper[i]);
    set(0x5C, 0x2234);
    set(0x5E, 0x22A5);
    const char16_t lower[] = { 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3, 0x03B7, 0x03B9, 0x03D5, 0x03BA,
        0x03BB, 0x03BC, 0x03BD, 0x03BF, 0x03C0, 0x03B8, 0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03D6, 0x03C9, 0x03BE, 0x03C8,
        0x03B6 };
    for (int i = 0; i < 26; ++i)
        set(0x61 + i, lower[i]);
    set(0x7E, 0x223C);
    const char16_t a1[] = { 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x00CA, 0x2663, 0x2666, 0x2665, 0x2660, 0x2194,
        0x2190, 0x2191, 0x2192, 0x2193, 0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022, 0x00F7, 0x2260,
        0x2261, 0x2248, 0x2026, 0x23D0, 0x23AF, 0x21B5, 0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229,
        0x222A, 0x2283, 0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209, 0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F,
        0x221A, 0x22C5, 0x27A2, 0x2227, 0x2228, 0x21D4, 0x21D0, 0x21D1, 0x21D2, 0x21D3, 0x25CA, 0x2329, 0x00AE, 0x00A9,
        0x2122, 0x2211, 0x239B, 0x239C, 0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7, 0x23A8, 0x23A9, 0x23AA, 0x20AC, 0x232A,
        0x222B, 0x00F3, 0x23AE, 0x2321, 0x239E, 0x239F, 0x23A0, 0x23A4, 0x23A5, 0x23A6, 0x23AB, 0x23AC, 0x23AD };
    // The 94 entries fill 0xA1 to 0xFE in sequence. Inserting or dropping one would shift the
    // meaning of every byte after it.
    for (int i = 0; i < int(std::size(a1)); ++i)
        set(0xA1 + i, a1[i]);
    return t;
}();

struct TCodePageInfo {
    int CodePage;
    const char16_t* Name;
    const char* ICU; // nullptr: "windows-N", "ibm-N"
    const char* Iconv; // nullptr: "CPN"
    int Relative; // read as this page when no converter has it; 0: none
};

// With null names, page 1252 is tried as "windows-1252" and "ibm-1252" in ICU, then as "CP1252" in
// iconv.
constexpr TCodePageInfo kPages[] = {
    { 437, u"OEM United States", nullptr, nullptr, 0 },
    { 850, u"OEM Multilingual Latin 1", nullptr, nullptr, 0 },
    { 874, u"Thai (Windows)", nullptr, nullptr, 0 },
    { 932, u"Japanese (Shift-JIS)", nullptr, nullptr, 0 },
    { 936, u"Chinese Simplified (GBK)", nullptr, nullptr, 0 },
    { 949, u"Korean (Unified Hangul Code)", nullptr, nullptr, 0 },
    { 950, u"Chinese Traditional (Big5)", nullptr, nullptr, 0 },
    { 1250, u"Central European (Windows)", nullptr, nullptr, 0 },
    { 1251, u"Cyrillic (Windows)", nullptr, nullptr, 0 },
    { 1252, u"Western European (Windows)", nullptr, nullptr, 0 },
    { 1253, u"Greek (Windows)", nullptr, nullptr, 0 },
    { 1254, u"Turkish (Windows)", nullptr, nullptr, 0 },
    { 1255, u"Hebrew (Windows)", nullptr, nullptr, 0 },
    { 1256, u"Arabic (Windows)", nullptr, nullptr, 0 },
    { 1257, u"Baltic (Windows)", nullptr, nullptr, 0 },
    { 1258, u"Vietnamese (Windows)", nullptr, nullptr, 0 },
    { 1361, u"Korean (Johab)", "johab", "JOHAB", 949 },
    { 10000, u"Western European (Mac)", "macintosh", "MACINTOSH", 1252 },
    { 10001, u"Japanese (Mac)", "x-mac-japanese", nullptr, 932 },
    { 10002, u"Chinese Traditional (Mac)", "x-mac-chinesetrad", nullptr, 950 },
    { 10003, u"Korean (Mac)", "x-mac-korean", nullptr, 949 },
    { 10004, u"Arabic (Mac)", "x-mac-arabic", nullptr, 1256 },
    { 10005, u"Hebrew (Mac)", "x-mac-hebrew", nullptr, 1255 },
    { 10006, u"Greek (Mac)", "x-mac-greek", nullptr, 1253 },
    { 10007, u"Cyrillic (Mac)", "x-mac-cyrillic", "MAC-CYRILLIC", 1251 },
    { 10008, u"Chinese Simplified (Mac)", "x-mac-chinesesimp", nullptr, 936 },
    { 10021, u"Thai (Mac)", "x-mac-thai", nullptr, 874 },
    { 10029, u"Central European (Mac)", "x-mac-centraleurroman", "MAC-CENTRALEUROPE", 1250 },
    { 10081, u"Turkish (Mac)", "x-mac-turkish", nullptr, 1254 },
    { 20936, u"Chinese Simplified (GB2312)", "GB2312", "GB2312", 936 },
};

const TCodePageInfo* Info(int cp)
{
    for (const TCodePageInfo& i : kPages)
        if (i.CodePage == cp)
            return &i;
    return nullptr;
}

// The caller owns the converter and must close it. Mere ICU warnings do not count as failure.
UConverter* OpenICU(const std::string& name)
{
    UErrorCode err = U_ZERO_ERROR;
    UConverter* c = ucnv_open(name.c_str(), &err);
    if (U_FAILURE(err)) {
        if (c)
            ucnv_close(c);
        return nullptr;
    }
    return c;
}

} // namespace

char16_t SymbolToUnicode(char16_t C)
{
    // The range test also keeps the index inside the table, since C may be any UTF-16 unit. Byte
    // 0x22 gives U+2200, while 0x31 has no entry and comes back as the digit 1.
    if (C < 0x20 || C > 0xFE || (C >= 0x7F && C <= 0xA0))
        return C;
    const char16_t m = kSymbolHigh[size_t(C - 0x20)];
    return m ? m : C;
}

plat::StringView CodePageName(int CodePage)
{
    const TCodePageInfo* i = Info(CodePage);
    return i ? plat::StringView(i->Name) : plat::StringView();
}

// One decoder: the table serves single bytes, and at most one of the two converters is open. The
// destructor closes it, so a page must not be copied.
struct TRTFCodePages::TPage {
    int CodePage = 0;
    bool Symbol = false;
    // When true, Append uses Table alone and no converter is needed.
    bool SingleByte = true;
    bool Own = true; // a converter of its own (not a relative)
    std::array<char16_t, 256> Table {};
    UConverter* ICU = nullptr;
    // iconv_t(-1) is what iconv_open returns on failure; here it means none.
    iconv_t Iconv = iconv_t(-1);

    ~TPage()
    {
        if (ICU)
            ucnv_close(ICU);
        if (Iconv != iconv_t(-1))
            iconv_close(Iconv);
    }

    // A double-byte run through the converter; bytes it cannot take become
    // U+FFFD, so that the rest of the run still decodes.
    void Decode(plat::String& out, std::string_view b)
    {
        // Existing text in out is kept; the decoded run is written after it.
        const size_t at = out.size();
        if (ICU) {
            out.resize(at + b.size() + 2);
            UErrorCode err = U_ZERO_ERROR;
            ucnv_reset(ICU);
            const int32_t n = ucnv_toUChars(ICU, reinterpret_cast<UChar*>(out.data() + at), int32_t(b.size() + 2),
                b.data(), int32_t(b.size()), &err);
            // On failure the text is cut back to its old length, so the run adds nothing.
            out.resize(U_FAILURE(err) ? at : at + size_t(n));
            return;
        }
        out.resize(at + b.size() + 2);
        // The call with null buffers returns the converter to its initial state, so nothing
        // carries over from an earlier run.
        iconv(Iconv, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(b.data());
        size_t inLeft = b.size();
        char* o = reinterpret_cast<char*>(out.data() + at);
        // iconv counts room in bytes, two for each UTF-16 unit.
        size_t oLeft = (b.size() + 2) * 2;
        while (inLeft > 0) {
            // iconv moves both pointers as far as it got, so what precedes a bad byte is already
            // written. A lead byte cut off at the end of the run gives one U+FFFD and leaves
            // inLeft at 0.
            if (iconv(Iconv, &in, &inLeft, &o, &oLeft) != size_t(-1))
                break;
            if (errno == E2BIG || oLeft < 2)
                break;
            // An invalid or cut-off sequence: one replacement, one byte on.
            *reinterpret_cast<char16_t*>(o) = 0xFFFD;
            o += 2;
            oLeft -= 2;
            ++in;
            --inLeft;
        }
        // o marks the end of what was written; the unused room is cut off.
        out.resize(size_t(reinterpret_cast<char16_t*>(o) - out.data()));
    }
};

TRTFCodePages::TRTFCodePages() = default;
TRTFCodePages::~TRTFCodePages() = default;

// The reference stays valid while more pages are added, because FPages holds pointers and the
// pages themselves do not move.
TRTFCodePages::TPage& TRTFCodePages::Page(int CodePage)
{
    if (CodePage == 0)
        CodePage = plat::SystemCodePage();
    if (FLast && FLast->CodePage == CodePage)
        return *FLast;
    for (auto& p : FPages)
        if (p->CodePage == CodePage)
            return *(FLast = p.get());

    auto p = std::make_unique<TPage>();
    p->CodePage = CodePage;
    // Starting from each byte's own value makes ASCII right at once; the code below replaces only
    // the upper half, or the whole table for the symbol page and for a borrowed one.
    for (int b = 0; b < 256; ++b)
        p->Table[size_t(b)] = char16_t(b);
    if (CodePage == 2) {
        p->Symbol = true;
        for (int b = 0; b < 256; ++b)
            p->Table[size_t(b)] = SymbolToUnicode(char16_t(b));
        FPages.push_back(std::move(p));
        return *(FLast = FPages.back().get());
    }

    const TCodePageInfo* info = Info(CodePage);
    const std::string num = std::to_string(CodePage);
    if (info && info->ICU)
        p->ICU = OpenICU(info->ICU);
    if (!p->ICU && CodePage != 1361)
        for (const char* prefix : { "windows-", "ibm-" })
            if ((p->ICU = OpenICU(prefix + num)))
                break;
    if (!p->ICU) {
        // Page 10000 is tried as "MACINTOSH", then as "CP10000".
        for (const std::string& name : { std::string(info && info->Iconv ? info->Iconv : ""), "CP" + num }) {
            if (name.empty())
                continue;
            // UTF-16LE writes no byte order mark. Decode stores the result directly as char16_t,
            // which relies on a little-endian machine.
            p->Iconv = iconv_open("UTF-16LE", name.c_str());
            if (p->Iconv != iconv_t(-1))
                break;
        }
    }
    // ICU reports the longest character of a page; for iconv the double-byte pages have to be
    // listed by number.
    if (p->ICU)
        p->SingleByte = ucnv_getMaxCharSize(p->ICU) == 1;
    else if (p->Iconv != iconv_t(-1))
        p->SingleByte = !(CodePage == 1361 || CodePage == 932 || CodePage == 936 || CodePage == 949
            || CodePage == 950 || CodePage == 20936);

    if (!p->ICU && p->Iconv == iconv_t(-1)) {
        // No converter: the page's relative, or the system code page.
        const int instead = info && info->Relative ? info->Relative : 1252;
        plat::String name(CodePageName(CodePage));
        // The page is stored afterwards, so the note is made once per page, not once per run. Page
        // 10001, for instance, is reported as read as 932.
        FNotes.push_back(plat::Format(u"Code page %d%s cannot be decoded here; its text was read as code page %d",
            { CodePage, name.empty() ? plat::String() : u" (" + name + u")", instead }));
        TPage& rel = Page(instead == CodePage ? 1252 : instead);
        p->SingleByte = rel.SingleByte;
        p->Table = rel.Table;
        p->Own = false;
        if (!rel.SingleByte) {
            // A converter of its own: pages never share one.
            p->ICU = OpenICU("windows-" + std::to_string(instead));
            // Without a converter Decode cannot run, so the page is then read byte by byte from
            // the borrowed table.
            p->SingleByte = p->ICU == nullptr;
        }
        FPages.push_back(std::move(p));
        return *(FLast = FPages.back().get());
    }

    // The single-byte meaning of every byte (ASCII stays as it is).
    for (int b = 0x80; b < 256; ++b) {
        const char c = char(b);
        plat::String one;
        p->Decode(one, std::string_view(&c, 1));
        // A byte that does not give exactly one unit by itself, such as the lead byte of a
        // double-byte character, is entered as U+FFFD.
        p->Table[size_t(b)] = one.size() == 1 ? one[0] : char16_t(0xFFFD);
    }
    FPages.push_back(std::move(p));
    return *(FLast = FPages.back().get());
}

// Each call decodes its bytes from a fresh state, so a double-byte character must not be split
// between two calls.
void TRTFCodePages::Append(plat::String& Out, std::string_view Bytes, int CodePage)
{
    TPage& p = Page(CodePage);
    if (p.SingleByte) {
        const size_t at = Out.size();
        Out.resize(at + Bytes.size());
        char16_t* o = Out.data() + at;
        for (unsigned char b : Bytes)
            *o++ = p.Table[b];
        return;
    }
    // ASCII runs need no converter.
    bool ascii = true;
    for (unsigned char b : Bytes)
        if (b >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) {
        // On a double-byte page, bytes below 0x80 keep their ASCII meaning: 0x5C stays a backslash
        // whatever the converter would make of it.
        Out.append(Bytes.begin(), Bytes.end());
        return;
    }
    p.Decode(Out, Bytes);
}

char16_t TRTFCodePages::Char(uint8_t Byte, int CodePage)
{
    // Sees one byte only, so a lead byte of a double-byte page comes out as U+FFFD.
    return Page(CodePage).Table[Byte];
}

bool TRTFCodePages::Decodes(int CodePage)
{
    // Asking builds the page if it is new and may thereby add a note. The symbol page counts as
    // decoded, as its table is its own.
    return Page(CodePage).Own;
}

} // namespace qz
