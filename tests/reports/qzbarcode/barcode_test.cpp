#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "qzbarcode/qzbarcode.h"
#include "qzxml/xmlnode.h"
#include "symbols.h"

using namespace qz;
using plat::String;
using plat::U;

namespace {

// The modules of a bar string ("1" dark), trailing light modules dropped.
std::string Modules(TBarCode& BC, const String& Bars)
{
    std::string r;
    for (char16_t c : Bars) {
        const bool space = c >= u'0' && c <= u'3';
        const int w = BC.M[space ? c - u'0' : c >= u'A' ? c - u'A' : c - u'5'];
        r.append(size_t(w), space ? '0' : '1');
    }
    while (!r.empty() && r.back() == '0')
        r.pop_back();
    return r;
}

std::vector<std::string> Split(const std::string& S, char Sep)
{
    std::vector<std::string> r;
    size_t start = 0;
    for (;;) {
        const size_t p = S.find(Sep, start);
        r.push_back(S.substr(start, p - start));
        if (p == std::string::npos)
            return r;
        start = p + 1;
    }
}

std::string Unescape(const std::string& S)
{
    std::string r;
    for (size_t i = 0; i < S.size(); ++i) {
        if (S[i] == '\\' && i + 1 < S.size()) {
            ++i;
            r += S[i] == 't' ? '\t' : S[i];
        } else
            r += S[i];
    }
    return r;
}

struct TZintCase {
    TBarcodeKind Kind;
    bool Check;
    float Ratio;
    String Code;
    std::string Text;
    std::vector<std::string> Rows;
    std::string Args;
};

std::vector<TZintCase> ZintCases()
{
    std::vector<TZintCase> r;
    for (const std::string& line : Split(symtest::ReadDataFile("reports/symbols/zint_barcodes.txt"), '\n')) {
        if (line.empty() || line[0] == '#')
            continue;
        const auto f = Split(line, '\t');
        r.push_back({ BarcodeKindFromName(U(f[0]).substr(2)), f[1] == "mod10", std::stof(f[2]), U(Unescape(f[3])),
            Unescape(f[4]), Split(f[5], ','), f[6] });
    }
    return r;
}

String Bars(TBarCode& BC, const TZintCase& C)
{
    BC.CheckSum = C.Check ? TBarcodeChecksum::bsModule10 : TBarcodeChecksum::bsNone;
    BC.BarRatio = C.Ratio;
    return BC.BarString(C.Kind, C.Code);
}

// zint's text line as the characters the symbol carries: without the
// frame of Code 39, the brackets of GS1 application identifiers and the
// blanks between EAN/UPC digit groups.
std::string ShownText(const std::string& T, TBarcodeKind Kind)
{
    const bool digits = Kind >= TBarcodeKind::bkCodeEAN8 && Kind <= TBarcodeKind::bkCodeUPC_Supp5;
    std::string r;
    for (char c : T)
        if (c != '*' && c != '(' && c != ')' && !(digits && c == ' '))
            r += c;
    return r;
}

TEST(Barcode, ModulesMatchZint)
{
    const auto cases = ZintCases();
    ASSERT_GE(cases.size(), 30u);
    std::map<TBarcodeKind, int> kinds;
    for (const TZintCase& c : cases) {
        TBarCode bc;
        const String bars = Bars(bc, c);
        ++kinds[c.Kind];
        if (c.Kind == TBarcodeKind::bkCodePostNet) {
            // zint draws the tall part of each bar in one row and the bars
            // in the next; its bars and gaps are one module each.
            std::string ours, theirs;
            for (char16_t b : bars)
                if (b == u'5' || b == u'A')
                    ours += b == u'5' ? 'T' : 's';
            for (size_t x = 0; x < c.Rows[1].size(); ++x)
                if (c.Rows[1][x] == '1')
                    theirs += x < c.Rows[0].size() && c.Rows[0][x] == '1' ? 'T' : 's';
            EXPECT_EQ(ours, theirs) << c.Args;
            continue;
        }
        ASSERT_EQ(c.Rows.size(), 1u) << c.Args;
        EXPECT_EQ(Modules(bc, bars), c.Rows[0]) << c.Args;
        EXPECT_EQ(bc.BarWidth(c.Kind, c.Code) >= int(c.Rows[0].size()), true) << c.Args;
    }
    // Every kind but Code 128 A/B and EAN-128 A/B, whose set choice zint
    // makes itself: zint reaches them through the texts it encodes in
    // those sets.
    EXPECT_GE(kinds.size(), 20u);
}

TEST(Barcode, TextAndCheckDigitsMatchZint)
{
    for (const TZintCase& c : ZintCases()) {
        using K = TBarcodeKind;
        // The extended kinds show the text before expansion, PostNet none.
        if (c.Kind == K::bkCode39Extended || c.Kind == K::bkCode93Extended || c.Kind == K::bkCodePostNet
            || c.Kind == K::bkCode128A)
            continue;
        TBarCode bc;
        bc.CheckSum = c.Check ? TBarcodeChecksum::bsModule10 : TBarcodeChecksum::bsNone;
        std::string ours = plat::StringToUTF8(bc.EncodedText(c.Kind, c.Code));
        // zint shows a UPC-E with its number system digit.
        if (c.Kind == K::bkCodeUPC_E0)
            ours = "0" + ours;
        if (c.Kind == K::bkCodeUPC_E1)
            ours = "1" + ours;
        EXPECT_EQ(ours, ShownText(c.Text, c.Kind)) << c.Args;
    }
}

TEST(Barcode, PartExamples)
{
    TBarCode bc;
    // Start A, the check symbol (103 mod 103: value 0) and the stop.
    EXPECT_EQ(bc.BarWidth(TBarcodeKind::bkCode128A, u""), 35);
    EXPECT_EQ(bc.BarString(TBarcodeKind::bkCode128A, u""), u"6053516061616270506");
    // The check digit appended, or the full number given with checking off.
    const String withCheck = bc.BarString(TBarcodeKind::bkCodeEAN13, u"400638133393");
    EXPECT_EQ(bc.EncodedText(TBarcodeKind::bkCodeEAN13, u"400638133393"), u"4006381333931");
    bc.CheckSum = TBarcodeChecksum::bsNone;
    EXPECT_EQ(bc.BarString(TBarcodeKind::bkCodeEAN13, u"4006381333931"), withCheck);
    bc.CheckSum = TBarcodeChecksum::bsModule10;
    EXPECT_EQ(bc.BarString(TBarcodeKind::bkCodeEAN13, u"4006381333931"), withCheck);
    // The SVG text: its start tag, the first bar, its end.
    EXPECT_EQ(bc.AsSVG(TBarcodeKind::bkCodeUPC_Supp2, u"12", 5, 5, 20).substr(0, 110),
        u"<svg width=\"20\" height=\"20\" shape-rendering=\"crispEdges\"><path fill=\"black\" stroke=\"none\" d=\"M0 0 h1 v20 h-1 z");
    const String svg = bc.AsSVG(TBarcodeKind::bkCodeUPC_Supp2, u"12", 0, 0, 20);
    EXPECT_EQ(svg.substr(svg.size() - 9), u"\"/></svg>");
    EXPECT_NE(svg.find(u"z\"/>"), String::npos);
}

TEST(Barcode, PostNetShortBarsEndAtTheBottom)
{
    TBarCode bc;
    const String svg = bc.AsSVG(TBarcodeKind::bkCodePostNet, u"123455", 0, 0, 50);
    // Full bars from 0 to 50, short ones from 30 to 50.
    EXPECT_NE(svg.find(u"M0 0 h1 v50 h-1 z"), String::npos);
    EXPECT_NE(svg.find(u" 30 h1 v20 h-1 z"), String::npos);
    EXPECT_EQ(svg.find(u"v30"), String::npos);
}

TEST(Barcode, ModuleWidthsFollowTheRatio)
{
    struct {
        TBarcodeKind Kind;
        float Ratio;
        TBarLineProps M;
        float Stored;
    } cases[] = {
        { TBarcodeKind::bkCode39, 1.5f, { 1, 2, 3, 4 }, 2.0f },
        { TBarcodeKind::bkCode39, 2.5f, { 1, 2, 3, 4 }, 2.5f }, // 2.5 rounds to even
        { TBarcodeKind::bkCode39, 9.0f, { 1, 3, 4, 6 }, 3.0f },
        { TBarcodeKind::bkCode25matrix, 1.0f, { 1, 2, 3, 4 }, 2.25f },
        { TBarcodeKind::bkCode128B, 1.5f, { 1, 2, 3, 4 }, 1.5f },
        { TBarcodeKind::bkCodeMSI, 3.5f, { 1, 4, 6, 8 }, 3.5f },
    };
    for (const auto& c : cases) {
        TBarCode bc;
        bc.BarRatio = c.Ratio;
        bc.BarString(c.Kind, u"1");
        EXPECT_EQ(bc.M, c.M) << int(c.Kind) << " " << c.Ratio;
        EXPECT_EQ(bc.BarRatio, c.Stored);
    }
}

TEST(Barcode, BadInputIsRefused)
{
    using K = TBarcodeKind;
    struct {
        K Kind;
        String Code;
        bool Check;
    } cases[] = {
        { K::bkCodeEAN13, u"40063813339A", true }, // a letter in a digits-only kind
        { K::bkCode25interleaved, u"12 34", true },
        { K::bkCodeMSI, u"-1", true },
        { K::bkCodeEAN13, u"40063813339312", true }, // too long
        { K::bkCodeEAN13, u"4006381333932", true }, // a wrong check digit
        { K::bkCodeEAN8, u"123456789", true },
        { K::bkCodeUPC_A, u"1234567890123", false },
        { K::bkCodeUPC_Supp2, u"123", true },
        { K::bkCodeUPC_E0, u"12345678", true },
        { K::bkCode128C, u"12AB", true }, // Code 128 C carries digits only
        { K::bkCode128A, u"abc", true }, // no lower case in set A
        { K::bkCode128B, u"caf\u00e9", true },
        { K::bkCode39, u"abc", true },
        { K::bkCode39, u"A*B", true }, // the frame character inside the data
        { K::bkCode39Extended, u"\u00e9", true },
        { K::bkCode93, u"abc", true },
        { K::bkCodeCodabar, u"12A34", true }, // a start character inside
        { K::bkCodeCodabar, u"12%", true },
        { K::bkCodeEAN128C, u"12AB", true },
        { K::bkCodeEAN128B, u"AB", true }, // the mod-10 check needs digits
        { K::bkCodePostNet, u"1234567890123", false }, // past the caps
        { K::bkCodeEAN128C, String(50, u'1'), false },
    };
    for (const auto& c : cases) {
        TBarCode bc;
        bc.CheckSum = c.Check ? TBarcodeChecksum::bsModule10 : TBarcodeChecksum::bsNone;
        try {
            bc.AsSVG(c.Kind, c.Code, 0, 0, 20);
            ADD_FAILURE() << "no error for " << plat::StringToUTF8(c.Code);
        } catch (const EBarcodeException& e) {
            EXPECT_EQ(e.Message(), u"Invalid barcode: " + c.Code);
        }
    }
    TBarCode bc;
    EXPECT_NO_THROW(bc.AsSVG(K::bkCode128B, String(128, u'x'), 0, 0, 20));
    EXPECT_THROW(bc.AsSVG(K::bkCode128B, String(129, u'x'), 0, 0, 20), EBarcodeException);
    try {
        bc.BarString(23, u"1");
        ADD_FAILURE();
    } catch (const EBarcodeException& e) {
        EXPECT_EQ(e.Message(), u"Invalid barcode type");
    }
}

TEST(Barcode, KindNames)
{
    using K = TBarcodeKind;
    struct {
        const char16_t* Name;
        K Kind;
    } cases[] = {
        { u"code39", K::bkCode39 },
        { u"Code-39", K::bkCode39 },
        { u"CodeEAN13", K::bkCodeEAN13 },
        { u"CodeUPC_A", K::bkCodeUPC_A },
        { u"code-128-c", K::bkCode128C },
        { u"ean13", K::bkCode128A }, // the kind is named CodeEAN13
        { u"", K::bkCode128A },
    };
    for (const auto& c : cases)
        EXPECT_EQ(BarcodeKindFromName(c.Name), c.Kind) << plat::StringToUTF8(c.Name);
}

// A tree whose "barcode" elements are the report element, as in a report.
struct TSymbolRoot : THtmlNode {
    TQzNodeClass GetElementClass(plat::StringView Tag, TQzNode* ARoot) override
    {
        if (Tag == u"barcode")
            return NodeClassOf<TBarcodeElement>();
        return THtmlNode::GetElementClass(Tag, ARoot);
    }
};

TEST(BarcodeElement, WritesItsSymbolOrItsChildren)
{
    struct {
        const char* Markup;
        const char* Starts;
    } cases[] = {
        { R"(<barcode code="12345678" type="Code128C" height="40"></barcode>)",
            R"(<svg width="79" height="40" shape-rendering="crispEdges"><path)" },
        { R"(<barcode code="ABC"></barcode>)", R"(<svg width="68" height="20")" },
        { R"(<barcode code="{{sku}}"><b>no code</b></barcode>)", "<b>no code</b>" },
    };
    for (const auto& c : cases) {
        TSymbolRoot root;
        root.Parse(U(c.Markup));
        const std::string html = plat::StringToUTF8(root.InnerHTML());
        EXPECT_EQ(html.rfind(c.Starts, 0), 0u) << html;
    }
}

// Every symbol a scanner knows, drawn through the default canvas, reads back
// as the text it carries.
TEST(Barcode, ScannersReadWhatWeDraw)
{
    if (!symtest::HaveScanners())
        GTEST_SKIP() << "zbarimg or ZXingReader is not installed";
    using K = TBarcodeKind;
    struct {
        K Kind;
        const char16_t* Code;
        const char* Zbar;  // what zbarimg reads; empty: it does not read the kind
        const char* ZXing; // what ZXingReader reads
    } cases[] = {
        { K::bkCode25interleaved, u"123456", "123456", "123456" },
        { K::bkCode39, u"REPORT-42", "REPORT-42G", "REPORT-42G" },
        { K::bkCode39Extended, u"Ab", "A+BJ", "A+BJ" },
        { K::bkCode128A, u"TAB\tHERE", "TAB\tHERE", "TAB\tHERE" },
        { K::bkCode128B, u"Invoice 2026/17", "Invoice 2026/17", "Invoice 2026/17" },
        { K::bkCode128C, u"0123456789", "0123456789", "0123456789" },
        { K::bkCodeEAN128C, u"011234567890123", "0112345678901230", "0112345678901230" },
        { K::bkCode93, u"CODE 93", "CODE 93", "CODE 93" },
        { K::bkCode93Extended, u"Low case!", "Low case!", "Low case!" },
        { K::bkCodeCodabar, u"40156", "A40156B", "40156" },
        { K::bkCodeEAN8, u"5512345", "55123457", "55123457" },
        { K::bkCodeEAN13, u"400638133393", "4006381333931", "4006381333931" },
        { K::bkCodeUPC_A, u"03600029145", "036000291452", "036000291452" },
        { K::bkCodeUPC_E0, u"123456", "01234565", "01234565" },
    };
    for (const auto& c : cases) {
        TBarCode bc;
        const auto svg = symtest::ReadSymbolSVG(bc.AsSVG(c.Kind, c.Code, 0, 0, 40));
        const std::string png = symtest::RenderPNG(svg.D, svg.Width, svg.Height, 3, 12, "barcode");
        EXPECT_EQ(symtest::Zbar(png, "-Sisbn10.disable -Sisbn13.disable -Supca.enable -Supce.enable"), c.Zbar)
            << plat::StringToUTF8(BarcodeKindName(c.Kind)) << " " << png;
        EXPECT_EQ(symtest::ZXing(png), c.ZXing) << plat::StringToUTF8(BarcodeKindName(c.Kind)) << " " << png;
        symtest::RemoveFile(png);
    }
}

} // namespace
