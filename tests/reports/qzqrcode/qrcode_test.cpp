/*
 * Checks the QR code encoder from its arithmetic up to symbols that real scanners read back.
 * Stored qrencode matrices serve as the reference: each case is encoded at the same version, level
 * and mask, turned into rows of '0' and '1' and compared with them. Further tests cover
 * capacities, the choice of segment mode and level, error messages, the shared caches, the SVG
 * text and the report element. The tests that need xmllint or the scanners skip themselves where
 * those tools are not installed.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <thread>

#include "platform/text/codepage.h"
#include "qzqrcode/qzqrcode.h"
#include "symbols.h"
#include "xmllint.h"

using namespace qz;
using plat::String;
using plat::U;

namespace {

// Keeps empty fields: "a,,b" gives "a", "" and "b", and an empty string gives one empty field, so
// the result never has zero entries.
std::vector<std::string> Split(const std::string& S, char Sep)
{
    std::vector<std::string> r;
    size_t start = 0;
    for (;;) {
        const size_t p = S.find(Sep, start);
        // Without a further separator p is npos, and the huge count is cut by substr to the rest
        // of the string.
        r.push_back(S.substr(start, p - start));
        if (p == std::string::npos)
            return r;
        start = p + 1;
    }
}

// Every letter but L, Q and H means Medium, so 'M' has no case of its own.
TQRCodeEcc Level(char L)
{
    switch (L) {
    case 'L':
        return TQRCodeEcc::eccLow;
    case 'Q':
        return TQRCodeEcc::eccQuartile;
    case 'H':
        return TQRCodeEcc::eccHigh;
    default:
        return TQRCodeEcc::eccMedium;
    }
}

// The outer index of the result is y and the inner one x, the reverse of GetModule's argument
// order.
std::vector<std::string> Rows(const TQrCode& Q)
{
    std::vector<std::string> r;
    for (int y = 0; y < Q.GetSize(); ++y) {
        std::string row;
        for (int x = 0; x < Q.GetSize(); ++x)
            row += Q.GetModule(x, y) ? '1' : '0';
        r.push_back(row);
    }
    return r;
}

// The mask a symbol's format bits name (first copy, beside the top-left
// finder pattern).
int MaskOf(const std::vector<std::string>& R)
{
    // Takes x before y, as GetModule does, and swaps them for the row-first strings.
    const auto at = [&](int x, int y) { return R[size_t(y)][size_t(x)] == '1' ? 1 : 0; };
    int bits = 0;
    // Bits 0 to 5 run down column 8. Row 6 belongs to the timing pattern, so bit 6 continues at
    // row 7; along row 8 column 6 is left out for the same reason.
    for (int i = 0; i <= 5; ++i)
        bits |= at(8, i) << i;
    bits |= at(8, 7) << 6 | at(8, 8) << 7 | at(7, 8) << 8;
    for (int i = 9; i < 15; ++i)
        bits |= at(14 - i, 8) << i;
    // The format bits are stored XORed with 0x5412. Once that is undone, the mask is in bits 10 to
    // 12, above the ten check bits. For 1-M with mask 2 the stored value is 0x5E7C; the XOR gives
    // 0x0A6E, and shifting that by 10 leaves 2.
    return ((bits ^ 0x5412) >> 10) & 7;
}

// One reference symbol. Its rows have the form that Rows() produces, so the two can be compared
// directly.
struct TQrencodeCase {
    int Version;
    char Level;
    std::string Text;
    std::vector<std::string> Rows;
};

std::vector<TQrencodeCase> QrencodeCases()
{
    std::vector<TQrencodeCase> r;
    for (const std::string& line : Split(symtest::ReadDataFile("reports/symbols/qrencode.txt"), '\n')) {
        // The empty field that Split returns after a final newline is dropped here together with
        // the '#' lines.
        if (line.empty() || line[0] == '#')
            continue;
        // Each data line needs four tab-separated fields: version, level letter, text and the
        // comma-separated rows. The text itself can therefore hold no tab.
        const auto f = Split(line, '\t');
        r.push_back({ std::stoi(f[0]), f[1][0], f[2], Split(f[3], ',') });
    }
    return r;
}

// The version is pinned by passing it as both minimum and maximum, and the level by switching the
// boost off, so only the mask is left open. A Mask of -1 lets the encoder choose it.
IQrCode Ours(const TQrencodeCase& C, int Mask)
{
    // qrencode takes the text as UTF-8 bytes.
    const String text = U(C.Text);
    return TQrCode::EncodeSegments(
        TQrSegment::MakeSegments(text, plat::CP_UTF8), Level(C.Level), C.Version, C.Version, Mask, false);
}

// The standard's own example (its Annex I): "01234567" as 1-M.
TEST(QrCode, StandardExample)
{
    // Its data code words, and the ten error correction code words the
    // standard gives for them.
    const TQRCodeGenLibByteArray data
        = { 0x10, 0x20, 0x0C, 0x56, 0x61, 0x80, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11 };
    // The first six data words hold mode 0001, the ten-bit count 8, the digit groups 012, 345 and
    // 67 in 10, 10 and 7 bits, the terminator and zero bits up to the byte. The other ten are the
    // alternating pads 0xEC and 0x11.
    uint8_t ecc[10];
    TReedSolomonGenerator::GetInstance(10)->GetRemainder(data.data(), 0, 16, ecc);
    EXPECT_EQ(std::vector<uint8_t>(ecc, ecc + 10),
        (std::vector<uint8_t> { 0xA5, 0x24, 0xD4, 0xC1, 0xED, 0x36, 0xC7, 0x87, 0x2C, 0x55 }));
    // The symbol module for module with the example's mask (010), which
    // qrencode chooses too. Deliberately different: the penalty rules here
    // rate mask 0 lowest (297 against 397 for mask 2), so left to choose,
    // the encoder takes mask 0.
    const TQrencodeCase c = QrencodeCases().at(0);
    // The case is taken by position, so these two checks stop the test if the data file no longer
    // begins with this symbol.
    ASSERT_EQ(c.Text, "01234567");
    ASSERT_EQ(MaskOf(c.Rows), 2);
    const TQRSegmentArray segs = TQrSegment::MakeSegments(u"01234567", 28591);
    EXPECT_EQ(Rows(*TQrCode::EncodeSegments(segs, TQRCodeEcc::eccMedium, 1, 1, 2, false)), c.Rows);
    EXPECT_EQ(TQrCode::EncodeSegments(segs, TQRCodeEcc::eccMedium, 1, 1, -1, false)->GetMask(), 0);
}

// Encodes every case twice: with qrencode's mask forced, so that a differing module cannot come
// from the mask choice, and with a free choice, to compare the masks themselves.
TEST(QrCode, MatricesMatchQrencode)
{
    // The cases where our penalty rules pick another mask than qrencode's,
    // whose rules differ (it counts finder-like patterns by run lengths,
    // reaching into the light border): deliberate, failing when one starts
    // to agree.
    const std::set<std::string> otherMask
        = { "01234567", "HELLO WORLD", "Hello, world!", "https://example.org/", "Grüße aus Köln" };
    for (const TQrencodeCase& c : QrencodeCases()) {
        const int mask = MaskOf(c.Rows);
        IQrCode q = Ours(c, mask);
        ASSERT_EQ(q->GetVersion(), c.Version);
        EXPECT_EQ(Rows(*q), c.Rows) << c.Version << c.Level << " " << c.Text.substr(0, 20);
        const int own = Ours(c, -1)->GetMask();
        // Works in both directions: a listed text must get another mask than qrencode's, and an
        // unlisted one must get the same.
        EXPECT_EQ(own != mask, otherMask.count(c.Text.substr(0, 20)) > 0)
            << c.Version << c.Level << " " << c.Text.substr(0, 20) << ": ours " << own << ", qrencode " << mask;
    }
}

TEST(QrCode, Capacities)
{
    struct {
        int Version;
        TQRCodeEcc Level;
        int DataCodewords;
    } cases[] = {
        { 1, TQRCodeEcc::eccLow, 19 },
        { 1, TQRCodeEcc::eccMedium, 16 },
        { 1, TQRCodeEcc::eccQuartile, 13 },
        { 1, TQRCodeEcc::eccHigh, 9 },
        { 7, TQRCodeEcc::eccMedium, 124 },
        { 40, TQRCodeEcc::eccLow, 2956 },
        { 40, TQRCodeEcc::eccMedium, 2334 },
        { 40, TQRCodeEcc::eccQuartile, 1666 },
        { 40, TQRCodeEcc::eccHigh, 1276 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(TQrCode::GetNumDataCodeWords(c.Version, c.Level), c.DataCodewords) << c.Version;
    // In 40-L, 2953 bytes need 4 mode bits, 16 count bits and 23624 data bits, 23644 in all, and
    // 2956 code words hold 23648. One more byte makes 23652 bits and no larger version exists.
    EXPECT_EQ(TQrCode::EncodeBinary(TQRCodeGenLibByteArray(2953, 'a'), TQRCodeEcc::eccLow)->GetVersion(), 40);
    try {
        TQrCode::EncodeBinary(TQRCodeGenLibByteArray(2954, 'a'), TQRCodeEcc::eccLow);
        ADD_FAILURE();
    } catch (const EArgumentOutOfRangeQRCodeGenLibException& e) {
        EXPECT_EQ(e.Message(), u"Data too long");
    }
}

TEST(QrCode, SegmentsAndBoost)
{
    struct {
        const char16_t* Text;
        TQrSegment::TMode Mode;
    } cases[] = {
        { u"12345", TQrSegment::Numeric },
        { u"HELLO WORLD", TQrSegment::AlphaNumeric },
        { u"Hello", TQrSegment::Byte },
    };
    // Each text must become a single segment in the densest mode that holds all its characters;
    // the lower-case letters of "Hello" rule out alphanumeric.
    for (const auto& c : cases) {
        const TQRSegmentArray s = TQrSegment::MakeSegments(c.Text, 28591);
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s[0]->FMode, c.Mode);
    }
    EXPECT_TRUE(TQrSegment::MakeSegments(u"", 28591).empty());
    // An empty code: version 1, raised to High, only terminator and pads.
    IQrCode empty = TQrCode::EncodeText(u"", TQRCodeEcc::eccLow, 28591);
    EXPECT_EQ(empty->GetVersion(), 1);
    EXPECT_EQ(empty->GetErrorCorrectionLevel(), TQRCodeEcc::eccHigh);
    // Five alphanumeric characters take 4 + 9 + 28 = 41 bits, which still fit the 72 bits of 1-H,
    // so the level rises without a larger version.
    EXPECT_EQ(TQrCode::EncodeText(u"HELLO", TQRCodeEcc::eccQuartile, 28591)->GetErrorCorrectionLevel(),
        TQRCodeEcc::eccHigh);
    // Without the boost the level stays.
    EXPECT_EQ(TQrCode::EncodeSegments({}, TQRCodeEcc::eccLow, 1, 40, -1, false)->GetErrorCorrectionLevel(),
        TQRCodeEcc::eccLow);
}

TEST(QrCode, ArgumentErrors)
{
    // Turns a call into its error text, so that each check is one line. An exception of another
    // type is not caught and fails the test.
    const auto message = [](auto&& F) -> std::string {
        try {
            F();
        } catch (const EQRCodeGenLibException& e) {
            return plat::StringToUTF8(e.Message());
        }
        return "no error";
    };
    const TQRSegmentArray none;
    EXPECT_EQ(message([&] { TQrCode::EncodeSegments(none, TQRCodeEcc::eccLow, 2, 1, -1, true); }), "Invalid value");
    EXPECT_EQ(message([&] { TQrCode::EncodeSegments(none, TQRCodeEcc::eccLow, 1, 41, -1, true); }), "Invalid value");
    EXPECT_EQ(message([&] { TQrCode::EncodeSegments(none, TQRCodeEcc::eccLow, 1, 40, 8, true); }), "Invalid value");
    EXPECT_EQ(message([&] { TQrCode::EncodeSegments({ nullptr }, TQRCodeEcc::eccLow); }),
        "Segment instance cannot be nil");
    EXPECT_EQ(message([&] { TQrCode(0, TQRCodeEcc::eccLow, {}, -1); }), "Value out of range");
    // 19 code words are exactly the capacity of 1-L, so only the mask is wrong here; the next call
    // has a valid mask and one code word too few.
    EXPECT_EQ(message([&] { TQrCode(1, TQRCodeEcc::eccLow, TQRCodeGenLibByteArray(19), 9); }), "Mask out of range");
    EXPECT_EQ(message([&] { TQrCode(1, TQRCodeEcc::eccLow, TQRCodeGenLibByteArray(18), 0); }), "Invalid value");
    EXPECT_EQ(message([&] { TQrTemplate::GetInstance(41); }), "Version out of range");
    EXPECT_EQ(message([&] { TReedSolomonGenerator::GetInstance(31); }), "Degree out of range");
    // The value 4 needs three bits and is given two. In the next call only the top four bits of
    // the 32-bit word count, and the 1 sits in the lowest.
    EXPECT_EQ(message([&] { TBitBuffer().AppendBits(4, 2); }), "Value out of range");
    EXPECT_EQ(message([&] { TBitBuffer().AppendBits(TQRCodeGenLibInt32Array { 1 }, 4); }),
        "Last word must have low bits clear");
    EXPECT_EQ(message([&] { TQrSegment(TQrSegment::Byte, -1, {}, 0); }), "Invalid value");
    IQrCode q = TQrCode::EncodeText(u"x", TQRCodeEcc::eccLow, 28591);
    // 1 << 30 times the symbol's size goes far beyond a 32-bit int, while 10 and 10 give a side of
    // (21 + 20) * 10 = 410.
    EXPECT_EQ(message([&] { q->ValidateImageDimensions(1 << 30, 10); }), "Scale or border too large");
    EXPECT_EQ(message([&] { q->ValidateImageDimensions(10, 10); }), "no error");
}

// Eight threads ask for the same version at once, and all must get the same template, whichever of
// them built it.
TEST(QrCode, CachesBuildOncePerEntry)
{
    std::vector<IQrTemplate> seen(8);
    std::vector<std::thread> threads;
    // The index is captured by value because the loop goes on changing it. Each thread writes only
    // its own slot of a vector that is never resized, so no lock is needed.
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = TQrTemplate::GetInstance(33); });
    for (auto& t : threads)
        t.join();
    for (const IQrTemplate& t : seen)
        EXPECT_EQ(t, seen[0]);
    EXPECT_EQ(TReedSolomonGenerator::GetInstance(22), TReedSolomonGenerator::GetInstance(22));
}

TEST(QrCode, SvgText)
{
    IQrCode q = TQrCode::EncodeText(u"01234567", TQRCodeEcc::eccMedium, 28591);
    const String svg = q->ToSvgString(1, 100, u"", u"", 0xFF000000u);
    // rfind with position 0 can match only at the start, so this is a prefix test. The view box is
    // 21 modules plus a border of 1 on both sides, 23.
    EXPECT_EQ(svg.rfind(u"<svg stroke=\"none\" shape-rendering=\"crispEdges\" viewBox=\"0 0 23 23\" width=\"100\" "
                        u"height=\"100\">\r\n<rect x=\"0\" y=\"0\" width=\"23\" height=\"23\" ",
                  0),
        0u);
    EXPECT_NE(svg.find(u"fill=\"#ffffff\"/>"), String::npos);
    EXPECT_NE(svg.find(u"fill=\"#000000\""), String::npos);
    // The border shifts the modules, so the finder pattern's corner module is drawn at 1,1 and not
    // at 0,0.
    EXPECT_NE(svg.find(u"d=\"M1 1h1 v1 h-1 zM2 1h1 v1 h-1 z"), String::npos);
    EXPECT_EQ(svg.substr(svg.size() - 9), u"\"/></svg>");
    const String styled = q->ToSvgString(4, 64, u"qr", u"margin:0", 0x80FF0000u);
    EXPECT_NE(styled.find(u" class=\"qr\" style=\"margin:0\" viewBox=\"0 0 29 29\""), String::npos);
    // The colour goes in as alpha, red, green, blue and comes out with the alpha last: 0x80FF0000
    // becomes #ff000080.
    EXPECT_NE(styled.find(u"fill=\"#ff000080\""), String::npos);
}

// A root that knows the qrcode tag and leaves other tags to the base class, so the element can be
// tested without a whole report.
struct TSymbolRoot : THtmlNode {
    TQzNodeClass GetElementClass(plat::StringView Tag, TQzNode* ARoot) override
    {
        if (Tag == u"qrcode")
            return NodeClassOf<TQRCodeElement>();
        return THtmlNode::GetElementClass(Tag, ARoot);
    }
};

String ElementHTML(const char* Markup)
{
    TSymbolRoot root;
    root.Parse(U(Markup));
    return root.InnerHTML();
}

TEST(QrCodeElement, WritesItsSymbol)
{
    // A code that still holds a {{...}} placeholder draws no symbol; only the element's children
    // are written.
    EXPECT_EQ(ElementHTML(R"(<qrcode code="{{url}}"><i>later</i></qrcode>)"), u"<i>later</i>");
    const String red = ElementHTML(R"(<qrcode code="HELLO" color="#ff0000" width="50" ecc="quartile"></qrcode>)");
    EXPECT_NE(red.find(u"fill=\"#ff0000\""), String::npos);
    EXPECT_NE(red.find(u"width=\"50\" height=\"50\""), String::npos);
    EXPECT_NE(red.find(u"viewBox=\"0 0 23 23\""), String::npos);
    // Letter case and the hyphen in "lo-w" make no difference, and an unknown name falls back to
    // Medium instead of failing.
    EXPECT_EQ(QRCodeEccFromName(u"quartile"), TQRCodeEcc::eccQuartile);
    EXPECT_EQ(QRCodeEccFromName(u"High"), TQRCodeEcc::eccHigh);
    EXPECT_EQ(QRCodeEccFromName(u"lo-w"), TQRCodeEcc::eccLow);
    EXPECT_EQ(QRCodeEccFromName(u"best"), TQRCodeEcc::eccMedium);
    EXPECT_THROW(ElementHTML(R"(<qrcode code="x" width="wide"></qrcode>)"), plat::EConvertError);

    // The skip leaves the test at this point, so the checks above run even without xmllint.
    xmltest::TXmllint lint;
    if (!lint.Available())
        GTEST_SKIP() << "xmllint is not installed";
    std::string errors;
    const String svg = ElementHTML(R"(<qrcode code="a &amp; b &lt;c&gt;" style="width:3cm"></qrcode>)");
    EXPECT_TRUE(lint.WellFormed(plat::StringToUTF8(svg), errors)) << errors;
}

// Symbols of every version, drawn through the default canvas, read back.
TEST(QrCode, ScannersReadEveryVersion)
{
    if (!symtest::HaveScanners())
        GTEST_SKIP() << "zbarimg or ZXingReader is not installed";
    // The fixed seed gives the same texts on every run, so a version that fails can be reproduced.
    std::mt19937 random(40);
    const TQRCodeEcc levels[] = { TQRCodeEcc::eccLow, TQRCodeEcc::eccMedium, TQRCodeEcc::eccQuartile, TQRCodeEcc::eccHigh };
    for (int v = 1; v <= 40; ++v) {
        const TQRCodeEcc level = levels[v % 4];
        // Text that fills most of the version.
        const int bytes = TQrCode::GetNumDataCodeWords(v, level) - 3 - (v > 1 ? random() % 3 : 0);
        // The three code words held back above cover the segment header, which takes at most 4 +
        // 16 bits. Version 1 at Medium thus gets 16 - 3 = 13 letters; larger versions lose up to
        // two more at random.
        std::string text;
        for (int i = 0; i < bytes; ++i)
            text += char('a' + random() % 26);
        IQrCode q = TQrCode::EncodeSegments(TQrSegment::MakeSegments(U(text), 28591), level, v, v, -1, false);
        // With no border and the width set to the module count, one SVG unit is one module.
        const auto svg = symtest::ReadSymbolSVG(q->ToSvgString(0, q->GetSize(), u"", u"", 0xFF000000u));
        const std::string png = symtest::RenderPNG(svg.D, svg.Width, svg.Height, 3, 4, "qr");
        EXPECT_EQ(symtest::Zbar(png), text) << "version " << v;
        EXPECT_EQ(symtest::ZXing(png), text) << "version " << v;
        symtest::RemoveFile(png);
    }
}

// Text outside ASCII: ISO-8859-1 when it holds every character, else UTF-8;
// both scanners give back the same text.
TEST(QrCode, TextBeyondAscii)
{
    if (!symtest::HaveScanners())
        GTEST_SKIP() << "zbarimg or ZXingReader is not installed";
    // The euro sign is missing from ISO-8859-1, so the first text needs UTF-8 although its umlauts
    // and the multiplication sign would fit.
    struct {
        const char* Text;
        int CodePage;
    } cases[] = {
        { "Grüße aus Köln, 3 × 5 €", plat::CP_UTF8 },
        { "Straße Nr. 5, Zürich", 28591 },
        { "東京都 千代田区 ☃", plat::CP_UTF8 },
        { "Ελληνικά και русский", plat::CP_UTF8 },
    };
    for (const auto& c : cases) {
        const String text = U(c.Text);
        EXPECT_EQ(QrCodePageForText(text), c.CodePage) << c.Text;
        IQrCode q = TQrCode::EncodeText(text, TQRCodeEcc::eccMedium, QrCodePageForText(text));
        const auto svg = symtest::ReadSymbolSVG(q->ToSvgString(0, q->GetSize(), u"", u"", 0xFF000000u));
        const std::string png = symtest::RenderPNG(svg.D, svg.Width, svg.Height, 4, 4, "qr");
        // The scanners' output is compared with the UTF-8 source text even where the symbol stores
        // ISO-8859-1.
        EXPECT_EQ(symtest::Zbar(png), c.Text);
        EXPECT_EQ(symtest::ZXing(png), c.Text);
        symtest::RemoveFile(png);
    }
}

} // namespace
