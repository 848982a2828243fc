// The CSS of today's documentation pages on whole documents: the encodings
// of linked sheets and scripts, logical properties in the cascade,
// comparison functions and font- and view-relative units, and the rank of
// presentational attributes.

#include <unistd.h>

#include <filesystem>

#include "docs.h"
#include "paintlog.h"
#include "htmldraw/document/linkedtext.h"
#include "qzutils/textfiles.h"

namespace qz::test {
namespace {

// Returns the cascaded value of one property of the element with the given id, in pixels. The
// cascade tests call it right after MakeDoc, with no layout pass, so it suits values that need no
// box to resolve.
float Own(TQzDocument& Doc, const char* Id, TCSSProperty Prop)
{
    TElementStyle& s = *ById(Doc, Id).Style();
    switch (Prop) {
    // Just these two border sides have a case here; a table row that names another border width
    // would fall to the default branch and be read as a plain length.
    case cspBorderLeftWidth: return s.BorderLeftWidthPx();
    case cspBorderBottomWidth: return s.BorderBottomWidthPx();
    default: return s.GetOwnLengthPx(Prop);
    }
}

// One declaration block, the physical property to read back, and the pixels expected there in each
// direction. An expected 0 says that the declaration must leave that side alone.
struct TLogicalCase {
    const char16_t* Css;
    TCSSProperty Prop;
    float LTR, RTL;
};

TEST(LogicalProperties, MapToThePhysicalSideByDirection)
{
    // With "margin-inline: 3px 9px" the start is 3 and the end 9, so the left margin is 3 in LTR
    // and 9 in RTL. Block-axis rows and the inset shorthand, whose four values are physical (top,
    // right, bottom, left), expect the same number twice. The last row checks that a logical
    // property still finds its side when its value comes from a variable.
    const TLogicalCase cases[] = {
        { u"margin-inline-start: 7px", cspMarginLeft, 7, 0 },
        { u"margin-inline-start: 7px", cspMarginRight, 0, 7 },
        { u"margin-inline-end: 7px", cspMarginRight, 7, 0 },
        { u"margin-inline: 3px 9px", cspMarginLeft, 3, 9 },
        { u"margin-inline: 3px", cspMarginRight, 3, 3 },
        { u"margin-block: 4px 6px", cspMarginBottom, 6, 6 },
        { u"margin-block-start: 5px", cspMarginTop, 5, 5 },
        { u"padding-inline-start: 8px", cspPaddingRight, 0, 8 },
        { u"padding-block: 2px", cspPaddingTop, 2, 2 },
        { u"inset: 1px 2px 3px 4px", cspLeft, 4, 4 },
        { u"inset-inline-start: 11px", cspRight, 0, 11 },
        { u"inset-block-end: 12px", cspBottom, 12, 12 },
        { u"inline-size: 120px", cspWidth, 120, 120 },
        { u"block-size: 30px", cspHeight, 30, 30 },
        { u"max-inline-size: 50px", cspMaxWidth, 50, 50 },
        { u"min-block-size: 5px", cspMinHeight, 5, 5 },
        { u"border-inline-start: 3px solid red", cspBorderLeftWidth, 3, 0 },
        { u"border-inline-end-width: 4px; border-inline-end-style: solid", cspBorderLeftWidth, 0, 4 },
        { u"border-block: 2px solid; border-block-end-width: 5px", cspBorderBottomWidth, 5, 5 },
        { u"--m: 13px; margin-inline-start: var(--m)", cspMarginRight, 0, 13 },
    };
    for (const auto& c : cases)
        for (const bool rtl : { false, true }) {
            const plat::String css = plat::String(u"#a { ") + c.Css + u" }";
            // The dir attribute stands on the parent, so the side must follow the direction that
            // #a inherits, not an attribute of its own.
            auto doc = MakeDoc(rtl ? u"<div dir=rtl><div id=a>x</div></div>" : u"<div><div id=a>x</div></div>", css);
            EXPECT_FLOAT_EQ(Own(*doc, "a", c.Prop), rtl ? c.RTL : c.LTR) << U8(c.Css) << (rtl ? " rtl" : " ltr");
        }
}

TEST(LogicalProperties, CascadeInDeclarationOrderWithThePhysicalOnes)
{
    // A logical and a physical declaration for the same side compete as if they were one property.
    // In #a the logical one comes last and gives 2, in #b the physical one comes last and gives 1.
    auto doc = MakeDoc(u"<p id=a>x</p><p id=b>x</p><p id=c style='margin-inline-start: 4px'>x</p>"
                       u"<p id=d dir=rtl>x</p>",
        u"#a { margin-left: 1px; margin-inline-start: 2px } #b { margin-inline-start: 2px; margin-left: 1px }"
        u"p#c { margin-left: 3px } #d { margin-inline: auto 6px; margin-left: 1px; direction: ltr }");
    EXPECT_FLOAT_EQ(Own(*doc, "a", cspMarginLeft), 2);
    EXPECT_FLOAT_EQ(Own(*doc, "b", cspMarginLeft), 1);
    // The style attribute's logical margin beats the physical 3px, although p#c is more specific
    // than a plain id rule.
    EXPECT_FLOAT_EQ(Own(*doc, "c", cspMarginLeft), 4);
    // The rule's own direction decides, over the attribute's.
    EXPECT_FLOAT_EQ(Own(*doc, "d", cspMarginLeft), 1);
    // This is the check that shows the direction used: under ltr the 6px end margin is the right
    // one. Under the attribute's rtl the right margin would be auto, while the left would be 1
    // either way. The direction is declared after the margins, so sides can be settled only once
    // the whole rule is known.
    EXPECT_FLOAT_EQ(Own(*doc, "d", cspMarginRight), 6);
}

TEST(LogicalProperties, AutoInlineMarginsCentreTheColumn)
{
    auto doc = MakeDoc(u"<div id=col>text</div>",
        u"body { margin: 0 } #col { max-inline-size: 400px; margin-inline-start: auto; margin-inline-end: auto }");
    RunLayout(*doc, 1000);
    const plat::TRectF r = DocRect(ById(*doc, "col"));
    // Auto margins get their size in layout. Of 1000 pixels the column takes 400, and the
    // remaining 600 is split into 300 on each side; the body margin is zeroed so that it adds
    // nothing.
    EXPECT_FLOAT_EQ(r.Left, 300);
    EXPECT_FLOAT_EQ(r.Right - r.Left, 400);
}

TEST(PresentationalAttributes, RankBelowEveryAuthorRule)
{
    auto doc = MakeDoc(u"<body leftmargin=3><table id=t width=300 bgcolor=red><tr><td>x</td></tr></table>"
                       u"<img id=i width=40 style='width: 20px'><div id=u align=center>y</div></body>",
        u"table { width: 0 } * { text-align: left }");
    // A bare type selector is enough to override the width attribute's 300.
    EXPECT_FLOAT_EQ(Own(*doc, "t", cspWidth), 0);
    // Over the built-in sheet's body margin, under the style attribute.
    EXPECT_FLOAT_EQ(doc->Body()->Style()->MarginLeftPx(), 3);
    EXPECT_FLOAT_EQ(Own(*doc, "i", cspWidth), 20);
    // The universal selector has no specificity at all and still beats align=center, so attributes
    // must rank below author rules even where the weights are equal.
    EXPECT_EQ(ById(*doc, "u").Style()->TextAlign(), thLeft);
}

TEST(ComparisonFunctions, InLengthsOfTheCascade)
{
    // The theme sheet of a generated API reference sets its body font so.
    auto doc = MakeDoc(u"<body><p id=p>x</p><div id=w>y</div></body>",
        u":root { --scale: 1 } body { margin: 0; font-size: calc(var(--scale) * clamp(16px, 1vw, 18px)) }"
        u" #w { width: min(100% - 20px, 300px); padding-left: max(2ch, 1ex) }");
    RunLayout(*doc, 1000);
    // In a view 1000 wide, 1vw is 10px, which the clamp raises to its lower bound of 16; the scale
    // of 1 keeps it there.
    EXPECT_FLOAT_EQ(ById(*doc, "p").Style()->FontSize().AsPixels(), 16);
    // The percentage resolves against the 1000 pixel body: min(980, 300) is 300. The width covers
    // the content box alone, so the 16px of padding comes on top.
    EXPECT_FLOAT_EQ(DocRect(ById(*doc, "w")).Right - DocRect(ById(*doc, "w")).Left, 300 + 16);
    // The 16 depends on the test's measuring class: 2ch has to come to 16px at this font size, and
    // 1ex must not exceed it.
    EXPECT_FLOAT_EQ(Own(*doc, "w", cspPaddingLeft), 16);
}

// What the tools that show web pages read ahead of a page's own sheets.
TEST(BrowserDefaultSheet, RanksBelowThePageAndItsAttributes)
{
    // Builds the document by hand to get a default sheet in below the page's own. Both sheets are
    // parsed before the markup.
    const auto make = [](plat::StringView Html, plat::StringView Css) {
        auto doc = std::make_unique<TQzDocument>(MeasureClass());
        // The added rule is more specific than the page's "p" rule, so the 2px expected below can
        // win only by the rank of its sheet.
        doc->ParseDefaultStyles(BrowserDefaultStyleSheet() + u" #d p { margin-left: 9px }");
        doc->ParseStyles(plat::String(Css));
        doc->Parse(plat::String(Html));
        return doc;
    };
    auto doc = make(u"<body><div id=d><p id=p>x</p></div><h1 id=h>t</h1><ul><li id=li>a</li></ul>"
                    u"<dl><dd id=dd>b</dd></dl><p id=hid hidden>c</p></body>",
        u"p { margin-left: 2px }");
    EXPECT_FLOAT_EQ(doc->Body()->Style()->MarginLeftPx(), 8);
    // Any rule of the page beats the default sheet's, whatever the weight.
    EXPECT_FLOAT_EQ(Own(*doc, "p", cspMarginLeft), 2);
    // The heading is compared with the div's font size, not with a fixed number, so the test holds
    // for whatever base size the document has.
    EXPECT_FLOAT_EQ(ById(*doc, "h").Style()->FontSize().AsPixels(), 2 * ById(*doc, "d").Style()->FontSize().AsPixels());
    EXPECT_FLOAT_EQ(Own(*doc, "dd", cspMarginLeft), 40);
    EXPECT_EQ(ById(*doc, "hid").Style()->Display(), dsNone);
    auto attrs = make(u"<body leftmargin=3><p>x</p></body>", u"");
    // The attribute replaces the default sheet's 8px, so attributes rank above that sheet although
    // they rank below the page's rules.
    EXPECT_FLOAT_EQ(attrs->Body()->Style()->MarginLeftPx(), 3);
}

TEST(MediaFeatures, ADarkSchemeBlockStaysOutOnALightHost)
{
    auto doc = MakeDoc(u"<p id=p>x</p>",
        u"p { color: black } @media (prefers-color-scheme: dark) { p { color: white } }"
        u" @media screen and (prefers-reduced-motion: no-preference) { p { margin-left: 5px } }");
    // The mask drops the alpha byte. Black leaves 0; had the dark block applied, the result would
    // be 0xFFFFFF.
    EXPECT_EQ(ById(*doc, "p").Style()->TextColor() & 0xFFFFFF, 0u);
    // The second block must apply, which shows that media blocks are evaluated and not simply
    // skipped.
    EXPECT_FLOAT_EQ(Own(*doc, "p", cspMarginLeft), 5);
}

// The drawn text of a one-line box, cut with a "…" where it overflows a box
// that clips; the cut is made before any canvas draws it.
TEST(TextOverflow, EllipsisEndsTextThatAClippingBoxCutsOff)
{
    // The rows rely on the paint canvas measuring ten letters wider than the 100px box and three
    // letters narrower.
    const struct {
        const char16_t* Style;
        const char* Text;
        bool Cut;
    } cases[] = {
        { u"overflow: hidden; text-overflow: ellipsis", "abcdefghij", true },
        { u"overflow: hidden; text-overflow: ellipsis", "abc", false },
        // Nothing is cut off where nothing clips.
        { u"text-overflow: ellipsis", "abcdefghij", false },
        { u"overflow: hidden", "abcdefghij", false },
    };
    for (const auto& c : cases) {
        auto doc = PaintDoc(u"<div style='width: 100px; white-space: nowrap; " + plat::String(c.Style) + u"'>"
            + plat::UTF8ToString(c.Text) + u"</div>");
        Paint(*doc);
        // The text may reach the canvas in several calls, so the pieces are joined. The prefix
        // "DrawString " is 11 characters long, hence the substr(11).
        std::string drawn;
        for (const std::string& line : TPaintLogCanvas::Log)
            if (line.rfind("DrawString ", 0) == 0)
                drawn += line.substr(11);
        const std::string ellipsis = "\xE2\x80\xA6";
        if (c.Cut) {
            // Stops here when fewer than the ellipsis's three bytes were drawn, since the
            // subtraction in the next line would wrap around.
            ASSERT_GE(drawn.size(), ellipsis.size()) << U8(c.Style);
            EXPECT_EQ(drawn.substr(drawn.size() - ellipsis.size()), ellipsis) << drawn;
            // Searching backwards from position 0 is a starts-with test: what stands before the
            // ellipsis must be an unchanged beginning of the text.
            EXPECT_EQ(std::string(c.Text).rfind(drawn.substr(0, drawn.size() - ellipsis.size()), 0), 0u) << drawn;
            // Sizes are in bytes and the ellipsis takes three, so for ten letters at most six may
            // remain.
            EXPECT_LT(drawn.size(), std::string(c.Text).size()) << drawn;
        } else
            EXPECT_EQ(drawn, c.Text) << U8(c.Style);
    }
}

// A UTF-8 sheet as documentation generators write it, a generated arrow and
// accented letter and a font family with a non-ASCII name, linked from a
// page read from a file (so in the system's code page unless it says).
TEST(LinkedFiles, SheetsAreDecodedByMarkCharsetRuleLinkAndPage)
{
    namespace fs = std::filesystem;
    // The process id keeps test runs that go on at the same time out of each other's folder;
    // leftovers under the same name are removed first.
    const fs::path base = fs::temp_directory_path() / ("qzcharsets-" + std::to_string(::getpid()));
    fs::remove_all(base);
    fs::create_directories(base);
    const std::string rules = "#p::before { content: \"\xE2\x86\x92 \xC3\xA9\" } #p { font-family: \"Libert\xC3\xA9\" }";
    // Name becomes the name of both files, Link is extra text for the link tag and Head extra
    // markup before it. Utf8 tells whether the sheet's bytes must be read as UTF-8 or as
    // windows-1252.
    const struct {
        const char* Name;
        std::string Sheet;
        const char* Link;
        const char* Head;
        bool Utf8;
    } cases[] = {
        { "mark", "\xEF\xBB\xBF" + rules, "", "", true },
        { "rule", "@charset \"utf-8\";\n" + rules, "", "", true },
        // The rule counts only as the file's first bytes, written exactly.
        { "late", "\n@charset \"utf-8\";\n" + rules, "", "", false },
        { "link", rules, " charset=utf-8", "", true },
        { "page", rules, "", "<meta charset=utf-8>", true },
        // The mark beats everything after it.
        { "markfirst", "\xEF\xBB\xBF@charset \"windows-1252\";" + rules, " charset=windows-1252",
            "<meta charset=windows-1252>", true },
        // An 8-bit page's encoding is the sheet's without one of its own.
        { "legacy", rules, "", "", false },
        { "legacyrule", "@charset \"iso-8859-1\";" + rules, " charset=utf-8", "", false },
    };
    // Together the rows fix the order: byte order mark, then @charset rule, then the link's
    // charset, then the page's encoding. In "legacyrule" the sheet's own rule wins over the link's
    // utf-8.
    for (const auto& c : cases) {
        const fs::path sheet = base / (std::string(c.Name) + ".css");
        SaveRawStringToFile(c.Sheet, plat::UTF8ToString(sheet.string()));
        const fs::path page = base / (std::string(c.Name) + ".html");
        // The href is unquoted and Link is appended straight to it, so a Link value needs its
        // leading space to start a new attribute.
        SaveRawStringToFile(std::string("<html><head>") + c.Head + "<link rel=stylesheet href=" + c.Name + ".css"
                + c.Link + "></head><body><p id=p>x</p></body></html>",
            plat::UTF8ToString(page.string()));
        TQzDocument doc(MeasureClass());
        doc.LoadfromFile(plat::UTF8ToString(page.string()));
        TElement* before = ById(doc, "p").BeforeElement();
        ASSERT_TRUE(before) << c.Name;
        const std::string content = U8(before->Content());
        const std::string family = U8(ById(doc, "p").Style()->FontFamily());
        if (c.Utf8) {
            EXPECT_EQ(content, "\xE2\x86\x92 \xC3\xA9") << c.Name;
            EXPECT_EQ(family, "Libert\xC3\xA9") << c.Name;
        } else {
            // Each byte a windows-1252 character.
            EXPECT_EQ(content, "\xC3\xA2\xE2\x80\xA0\xE2\x80\x99 \xC3\x83\xC2\xA9") << c.Name;
            // The two bytes C3 A9 become two characters, which take four bytes when written back
            // as UTF-8. A sheet labelled iso-8859-1 is expected to read the same way, as
            // windows-1252.
            EXPECT_EQ(family, "Libert\xC3\x83\xC2\xA9") << c.Name;
        }
    }
    fs::remove_all(base);
}

TEST(LinkedFiles, CharsetLabelsAndFallbacks)
{
    // Labels are matched without regard to case or surrounding blanks.
    EXPECT_EQ(CharsetLabelCodePage(u" UTF-8 "), 65001);
    // A UTF-16 label yields UTF-8, as in the web's rule for sheets: a label that could be read as
    // ASCII cannot stand in UTF-16 text.
    EXPECT_EQ(CharsetLabelCodePage(u"utf-16le"), 65001);
    EXPECT_EQ(CharsetLabelCodePage(u"windows-1251"), 1251);
    EXPECT_EQ(CharsetLabelCodePage(u"latin1"), 1252);
    // Zero means an unknown label, and LinkedFileCodePage then falls back to the page's encoding,
    // as the "bogus" line below shows with 1251.
    EXPECT_EQ(CharsetLabelCodePage(u"no-such-thing"), 0);
    EXPECT_EQ(LinkedFileCodePage(u"koi8-r", THtmlEncoding::heUTF8, 0), 20866);
    EXPECT_EQ(LinkedFileCodePage(u"bogus", THtmlEncoding::heANSI, 1251), 1251);
    // Without a label, a file linked from a UTF-16 page is read as UTF-8, not as UTF-16.
    EXPECT_EQ(LinkedFileCodePage({}, THtmlEncoding::heUTF16, 0), 65001);
    EXPECT_EQ(U8(DecodeScriptBytes("var s = '\xC3\xA9';", 65001)), "var s = '\xC3\xA9';");
    // A script has no charset rule: the fallback reads it.
    EXPECT_EQ(U8(DecodeScriptBytes("@charset \"utf-8\"; \xC3\xA9", 1252)), "@charset \"utf-8\"; \xC3\x83\xC2\xA9");
    // The mark FF FE selects little-endian UTF-16 over the fallback 1252 and is not part of the
    // result. The length is given because the text holds a zero byte, and the literal is split so
    // that the "a" is not taken as another digit of the hex escape.
    EXPECT_EQ(U8(DecodeStyleSheetBytes(std::string_view("\xFF\xFE" "a\0", 4), 1252)), "a");
}

} // namespace
} // namespace qz::test
