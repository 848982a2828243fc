/*
 * Feeds small RTF texts to TRTFParser and compares the HTML, CSS, notes and image bytes that come
 * out. A parser is built on its input, given its options and hooks, run with Parse, and read
 * afterwards through Body, Style, HTML or Notes. Two helpers wrap that order for the table-driven
 * tests; tests that need a converter, a hook or a switch drive the parser themselves, since these
 * must be set before Parse. Cell edges and picture sizes are given in twips, 15 to the pixel, so
 * 1500 is expected as 100.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/graphics/imagecodecs.h"
#include "platform/text/ustring.h"
#include "qzimage/qzimage.h"
#include "qzrtf/qzrtf.h"
#include "qzutils/base64.h"

namespace qz {
namespace {

using plat::String;
using plat::StringView;

std::string Body(std::string_view rtf)
{
    TRTFParser p(rtf);
    p.Parse();
    std::string b = plat::StringToUTF8(p.Body());
    // Without the wrapper the cases read more easily.
    const std::string open = "<div class=\"part docbody\">";
    // The 6 is the length of the closing div tag. Output that lacks either end of the wrapper is
    // returned whole, so a case comparing against bare content then fails visibly.
    if (b.starts_with(open) && b.ends_with("</div>"))
        b = b.substr(open.size(), b.size() - open.size() - 6);
    return b;
}

std::string Style(std::string_view rtf)
{
    TRTFParser p(rtf);
    p.Parse();
    return plat::StringToUTF8(p.Style());
}

// The opening tag of a paragraph with no formatting of its own; the style attribute is written
// even when it is empty.
const std::string P = "<p class=\"MsoNormal\" style=\"\">";

TEST(RTFConverter, CharacterAndParagraphFormatting)
{
    struct Case {
        const char* Rtf;
        const char* Body;
    } cases[] = {
        { "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard Hello\\par}",
            "<p class=\"MsoNormal\" style=\"font-family:Arial;\">Hello</p>" },
        { "{\\rtf1 \\b bold\\b0  plain\\par}",
            "<p class=\"MsoNormal\" style=\"\"><span style=\"font-weight:bold;\">bold</span> plain</p>" },
        { "{\\rtf1 \\b1\\caps x\\par}",
            "<p class=\"MsoNormal\" style=\"\"><span style=\"font-weight:bold;text-transform:uppercase;\">x</span></p>" },
        { "{\\rtf1 H{\\sub 2}O\\par}", "<p class=\"MsoNormal\" style=\"\">H<sub>2</sub>O</p>" },
        { "{\\rtf1 {\\sub 2\\i x}\\par}",
            "<p class=\"MsoNormal\" style=\"\"><sub>2</sub><sub style=\"font-style:italic;\">x</sub></p>" },
        { "{\\rtf1 \\par\\par}", "<p class=\"MsoNormal\" style=\"\">&nbsp;</p><p class=\"MsoNormal\" style=\"\">&nbsp;</p>" },
        { "{\\rtf1 a{}b\\par}", "<p class=\"MsoNormal\" style=\"\">ab</p>" },
        { "{\\rtf1 {\\*\\generator x}y\\par}", "<p class=\"MsoNormal\" style=\"\">y</p>" },
        { "{\\rtf1 {\\*\\htmltag64 <td>}\\par}", "<p class=\"MsoNormal\" style=\"\"><td></p>" },
        { "{\\rtf1 a{\\deleted gone\\'e9}b\\par}", "<p class=\"MsoNormal\" style=\"\">ab</p>" },
        { "{\\rtf1 a<b & c\\par}", "<p class=\"MsoNormal\" style=\"\">a&lt;b &amp; c</p>" },
        { "{\\rtf1 a   b\\par}", "<p class=\"MsoNormal\" style=\"\">a&nbsp;&nbsp; b</p>" },
        // Markup in the pending text leaves its spaces alone.
        { "{\\rtf1 a  b\\tab c\\par}",
            "<p class=\"MsoNormal\" style=\"\">a  b<span style=\"font-family: Arial\">&nbsp; &nbsp; </span>c</p>" },
        { "{\\rtf1 \\qc\\li1440\\sb240 x\\par}",
            "<p class=\"MsoNormal\" style=\"margin-left:96px;margin-top:16px;text-align:center;\">x</p>" },
        { "{\\rtf1 \\sl-360 x\\par}", "<p class=\"MsoNormal\" style=\"line-height:150%;\">x</p>" },
        { "{\\rtf1 \\fs24\\up6 x\\par}",
            "<p class=\"MsoNormal\" style=\"\"><span style=\"font-size:12pt;position:relative;top:-3pt;;\">x</span></p>" },
        { "{\\rtf1 \\u8364?\\u-10179?\\u-8704?\\emdash\\par}",
            "<p class=\"MsoNormal\" style=\"\">&#8364;&#128512;&#8212;</p>" },
        { "{\\rtf1 a\\line b\\par}", "<p class=\"MsoNormal\" style=\"\">a<br/>b</p>" },
        { "{\\rtf1 {\\listtext 1.\\tab}x\\par}", "<p class=\"MsoNormal\" style=\"\">x</p>" },
    };
    // One blank after a control word belongs to the word, so the two blanks after \b0 leave one in
    // the text. Of several blanks in a row the last stays an ordinary one, which lets the line
    // still break there.
    for (const Case& c : cases)
        EXPECT_EQ(Body(c.Rtf), c.Body) << c.Rtf;
}

TEST(RTFConverter, ColourFontAndStyleTables)
{
    // The colour table opens with an empty entry, so \cf1 is black and \cf2 is red. Style 1 is
    // defined twice with different alignments to show which definition counts.
    const char* head = "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fcharset204 Times;}}"
                       "{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;}"
                       "{\\stylesheet{\\s1\\qc\\b Heading;}{\\s1\\qr Second;}}";
    // Black text gets no colour declaration, while a black highlight is written out. The highlight
    // joins the red that is still in force, so c carries both.
    EXPECT_EQ(Body(std::string(head) + "\\cf1 a\\cf2 b\\highlight1 c\\par}"),
        "<p class=\"MsoNormal\" style=\"\">a<span style=\"color:#ff0000;\">b</span><span "
        "style=\"background-color:#000000;color:#ff0000;\">c</span></p>");
    // A style gives its paragraph declarations only; the first definition wins.
    EXPECT_EQ(Body(std::string(head) + "\\s1 x\\par}"), "<p class=\"MsoNormal\" style=\"text-align:center;\">x</p>");
    // The font's character set decodes its escapes; after a nested group too.
    EXPECT_EQ(Body(std::string(head) + "{\\f1 \\'e0{\\b \\'e1}\\'e2}\\par}"),
        "<p class=\"MsoNormal\" style=\"\"><span style=\"font-family:'Times';\">\xD0\xB0</span><span "
        "style=\"font-family:'Times';font-weight:bold;\">\xD0\xB1</span><span "
        "style=\"font-family:'Times';\">\xD0\xB2</span></p>");
    // Without a font code page the language chooses.
    EXPECT_EQ(Body("{\\rtf1 \\lang1049\\'e0\\par}"), "<p class=\"MsoNormal\" style=\"\">\xD0\xB0</p>");
    // With neither a font character set nor a language, \ansicpg decides: byte E1 is the Greek
    // alpha in code page 1253, U+03B1, which is CE B1 in UTF-8.
    EXPECT_EQ(Body("{\\rtf1\\ansicpg1253 \\'e1\\par}"), "<p class=\"MsoNormal\" style=\"\">\xCE\xB1</p>");

    // The default font named by \deff becomes a rule for the whole document body instead of a
    // style on each paragraph.
    EXPECT_NE(Style("{\\rtf1\\deff0{\\fonttbl{\\f0 Arial;}}x}").find(".docbody {font-family: 'Arial'}"),
        std::string::npos);
    const std::string noFonts = Style("{\\rtf1 x}");
    EXPECT_EQ(noFonts.find(".docbody"), std::string::npos);
    // The input sets no margins, so these are the defaults. The 38 is the length of the expected
    // text.
    EXPECT_EQ(noFonts.substr(0, 38), "@page {margin: 96px 120px 96px 120px;}");
    // Counting closing braces counts the rules: without a font table there are two, the page rule
    // among them.
    EXPECT_EQ(std::count(noFonts.begin(), noFonts.end(), '}'), 2);
}

// A font name is the document's text: it lands in style attributes and the
// style element escaped, so it can end neither.
TEST(RTFConverter, FontNamesAreEscapedWhereTheyLand)
{
    // Font 0 is the default font, so its name lands in the style element, while font 1 is used for
    // b alone and lands in a span's attribute. That covers both places with one document.
    const std::string rtf = "{\\rtf1\\deff0{\\fonttbl{\\f0 Evil\"><script>alert(1)</script>;}"
                            "{\\f1 x'; background: url(javascript:y) </style><img src=x onerror=z>;}}"
                            "\\pard \\f0 a\\f1 b\\par}";
    TRTFParser p(rtf);
    p.Parse();
    const std::string html = plat::StringToUTF8(p.HTML());
    EXPECT_EQ(html.find("<script"), std::string::npos) << html;
    EXPECT_EQ(html.find("<img"), std::string::npos) << html;
    // The first and the last closing tag are at the same position, so a name cannot have added a
    // second one.
    EXPECT_EQ(html.find("</style>"), html.rfind("</style>")) << "one style element, closed once: " << html;
    // Special characters become a backslash, their hex code and a blank that ends the escape: the
    // quote turns into \27 and the slash into \2f. The semicolon inside the name is dropped, which
    // is why two blanks follow \27, one ending the escape and one from the name.
    EXPECT_NE(html.find("<span style=\"font-family:'x\\27  background: url(javascript:y) \\3c \\2f style\\3e "
                        "\\3c img src=x onerror=z\\3e ';\">b</span>"),
        std::string::npos)
        << html;
    EXPECT_NE(html.find(".docbody {font-family: 'Evil\\22 \\3e \\3c script\\3e alert(1)\\3c \\2f script\\3e '}"),
        std::string::npos)
        << html;
    // A plain name is written as before.
    EXPECT_EQ(Body("{\\rtf1{\\fonttbl{\\f0 Times New Roman;}}\\f0 x\\par}"),
        "<p class=\"MsoNormal\" style=\"\"><span style=\"font-family:'Times New Roman';\">x</span></p>");
}

// Encapsulated HTML (mail clients write their HTML into RTF so) keeps only
// what the allow-list lets through.
TEST(RTFConverter, EncapsulatedHTMLPassesAnAllowList)
{
    // What is refused differs by kind. A script, style, iframe or object goes with its content; an
    // anchor stays but loses an href that is not accepted; an img without an accepted source goes
    // altogether. The href cases with an entity or a leading blank show that spelling the scheme
    // differently does not get it through. A style attribute is kept for color:red and dropped
    // when it holds a url.
    struct Case {
        const char* Tags;
        const char* Kept;
    } cases[] = {
        { "{\\*\\htmltag <b class=\"x\" onclick=\"steal()\">}bold{\\*\\htmltag </b>}", "<b class=\"x\">bold</b>" },
        { "{\\*\\htmltag <SCRIPT>}{\\*\\htmltag alert(1)}{\\*\\htmltag </ScRiPt>}after", "after" },
        { "{\\*\\htmltag <style>p \\{color:red\\}</style>}x", "x" },
        { "{\\*\\htmltag <iframe src=\"file:///etc/passwd\"></iframe>}x", "x" },
        { "{\\*\\htmltag <object data=\"x.swf\"><embed src=\"x.swf\">fallback</object>}x", "x" },
        { "{\\*\\htmltag <a href=\"https://example.org/?a=1&amp;b=2\">}go{\\*\\htmltag </a>}",
            "<a href=\"https://example.org/?a=1&amp;b=2\">go</a>" },
        { "{\\*\\htmltag <a href=\"mailto:ann@example.org\" target=\"_blank\">}", "<a href=\"mailto:ann@example.org\">" },
        { "{\\*\\htmltag <a href=\"jav&#x61;script:alert(1)\">}", "<a>" },
        { "{\\*\\htmltag <a href=\" javascript:alert(1)\">}", "<a>" },
        { "{\\*\\htmltag <a href=\"file:///etc/passwd\">}", "<a>" },
        { "{\\*\\htmltag <a href=\"notes.html\">}{\\*\\htmltag <a href=\"#part\">}", "<a><a href=\"#part\">" },
        { "{\\*\\htmltag <img src=\"file:///home/x.png\">}{\\*\\htmltag <img src=\"cid:image001.png\">}x", "x" },
        { "{\\*\\htmltag <img src=\"data:image/png;base64,iVBORw0K\" onerror=\"x()\" width=\"20\">}",
            "<img src=\"data:image/png;base64,iVBORw0K\" width=\"20\">" },
        { "{\\*\\htmltag <img src=\"data:image/svg+xml,<svg onload=x>\">}x", "x" },
        { "{\\*\\htmltag <table border=\"1\"><tr><td style=\"color:red\" bgcolor=\"#fff\">}1{\\*\\htmltag </td>"
          "<td style=\"background:url(file:///x)\">}2{\\*\\htmltag </td></tr></table>}",
            "<table border=\"1\"><tr><td style=\"color:red\" bgcolor=\"#fff\">1</td><td>2</td></tr></table>" },
        { "{\\*\\htmltag <ul><li>}one{\\*\\htmltag </li></ul>}", "<ul><li>one</li></ul>" },
        // A tag split over two groups, comments and the document's frame.
        { "{\\*\\htmltag <a }{\\*\\htmltag href=\"https://x.example/\">}{\\*\\htmltag <!-- c -->}", "<a href=\"https://x.example/\">" },
        { "{\\*\\htmltag <html><head><title>T</title><meta charset=\"x\"></head><body>}x{\\*\\htmltag </body></html>}", "x" },
        { "{\\*\\htmltag a < b > c}", "a &lt; b &gt; c" },
    };
    // The fragment is set inside one paragraph, so the expected text needs the same paragraph
    // around it. Dropped tags must therefore leave the paragraph itself intact.
    for (const Case& c : cases)
        EXPECT_EQ(Body(std::string("{\\rtf1 ") + c.Tags + "\\par}"), P + c.Kept + "</p>") << c.Tags;

    TRTFParser p("{\\rtf1 {\\*\\htmltag <script>x</script><b onclick=\"y\">}z\\par}");
    p.Parse();
    const std::vector<String> notes = p.Notes();
    // The notes are searched, not compared by position, so their order and any further notes do
    // not matter here.
    EXPECT_NE(std::find(notes.begin(), notes.end(), u"The encapsulated HTML's script element was left out"), notes.end());
    EXPECT_NE(std::find(notes.begin(), notes.end(), u"The encapsulated HTML's onclick attribute was left out"), notes.end());
}

TEST(RTFConverter, Hyperlinks)
{
    // Four backslashes in the source are two in the RTF, which is an escaped backslash there; the
    // field instruction then reads \l or \o. The \l switch names a place in the document, so its
    // target gets a leading #. The tooltip after \o is not written, and a SYMBOL field yields its
    // character although its result group is empty.
    struct Case {
        const char* Rtf;
        const char* Body;
    } cases[] = {
        { "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \\\\l \"top\"}{\\fldrslt Top}}\\par}",
            "<p class=\"MsoNormal\" style=\"\"><a href=\"#top\">Top</a></p>" },
        // Word puts the instruction in a group of its own, with a tooltip.
        { "{\\rtf1 {\\field{\\*\\fldinst{\\f0 HYPERLINK \"http://a.example/?x=1&y=2\" \\\\o \"tip\"}}{\\fldrslt{go}}}"
          " after\\par}",
            "<p class=\"MsoNormal\" style=\"\"><a href=\"http://a.example/?x=1&amp;y=2\">go</a> after</p>" },
        { "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"JavaScript:alert(1)\"}{\\fldrslt x}}\\par}",
            "<p class=\"MsoNormal\" style=\"\"><a>x</a></p>" },
        { "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"file:///etc/passwd\"}{\\fldrslt x}}\\par}",
            "<p class=\"MsoNormal\" style=\"\"><a>x</a></p>" },
        { "{\\rtf1 {\\field{\\*\\fldinst SYMBOL 183 \\\\f \"Symbol\"}{\\fldrslt}}\\par}",
            "<p class=\"MsoNormal\" style=\"\"><span style=\"font-family: Symbol\">&#183;</span></p>" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Body(c.Rtf), c.Body) << c.Rtf;
}

// Opens the document group and leaves it open, so each case must bring the closing brace. Override
// 1 leads to list 7, whose level 0 has number type 23 and level 1 type 0; override 2 leads to list
// 99, which the list table does not define.
const char* kListHead = "{\\rtf1{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc23{\\leveltext \\'01\\u8226 ?;}}"
                        "{\\listlevel\\levelnfc0}\\listid7}}{\\*\\listoverridetable{\\listoverride\\listid7\\ls1}"
                        "{\\listoverride\\listid99\\ls2}}";

TEST(RTFConverter, ListsNestByLevel)
{
    // Numbered levels are ul elements too; list-style-type alone tells a bullet from a number. The
    // two values follow from the number types 23 and 0 in the list table.
    const std::string ul0 = "<ul class=\"MsoNormal\" style=\"list-style-type: disc;\">";
    const std::string ul1 = "<ul class=\"MsoNormal\" style=\"list-style-type: decimal;\">";
    const std::string li = "<li class=\"MsoNormal\" style=\"\">";
    // Whether a list closes depends on what follows. In the second case no list paragraph comes
    // after N, so both lists end before it; in the third, C belongs to the same list as A, so the
    // list stays open around N and C goes on in it. A first paragraph at level 2 opens one list,
    // not three, and so one is closed.
    struct Case {
        std::string Rtf;
        std::string Body;
    } cases[] = {
        { "\\pard\\ls1\\ilvl0 A\\par\\pard\\ls1\\ilvl1 B\\par\\pard\\ls1\\ilvl0 C\\par}",
            ul0 + li + "A" + ul1 + li + "B</li></ul>" + li + "C</li></ul>" },
        { "\\pard\\ls1\\ilvl0 A\\par\\pard\\ls1\\ilvl1 B\\par\\pard N\\par}",
            ul0 + li + "A" + ul1 + li + "B</li></ul></li></ul>" + P + "N</p>" },
        { "\\pard\\ls1 A\\par\\pard N\\par\\pard\\ls1 C\\par}",
            ul0 + li + "A</li>" + P + "N</p>" + li + "C</li></ul>" },
        // An override of an undefined list leaves plain paragraphs.
        { "\\pard\\ls2 A\\par\\pard\\ls5 B\\par}", P + "A</p>" + P + "B</p>" },
        // A run that starts deep still closes only what it opened.
        { "\\pard\\ls1\\ilvl2 A\\par}", ul0 + li + "A</li></ul>" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Body(kListHead + c.Rtf), c.Body) << c.Rtf;

    TRTFPara para;
    const std::pair<int, const char16_t*> types[] = { { 0, u"decimal" }, { 23, u"disc" }, { 255, u"none" },
        { 1, u"upper-roman" }, { 4, u"lower-alpha" } };
    // The same object is reused, so the answer has to follow the current ListStartType and not an
    // earlier one. The numbers are those of \levelnfc in the list table.
    for (auto [t, css] : types) {
        para.ListStartType = t;
        EXPECT_EQ(para.CSSListType(), css);
    }
}

TEST(RTFConverter, TablesSpanColumnsAndRows)
{
    // Cells ending at 100 and 200 px, then at 100, 150 and 200 px.
    const std::string two = "{\\rtf1\\trowd\\cellx1500\\cellx3000\\pard\\intbl a\\cell b\\cell\\row"
                            "\\trowd\\cellx1500\\cellx2250\\cellx3000\\pard\\intbl c\\cell d\\cell e\\cell\\row\\pard x\\par}";
    // b runs from 100 to 200 and the second row has an edge at 150, so b covers two grid columns.
    // The first row's colspan thus depends on a later row, and no row can be written before the
    // edges of the whole table are known.
    const std::string body = Body(two);
    EXPECT_EQ(body,
        "<table cellspacing=\"0\" style=\"border-collapse: collapse;clear:both\" ><tr><td width=\"100\">" + P
            + "a</p></td><td colspan=\"2\" width=\"100\">" + P + "b</p></td></tr><tr><td width=\"100\">" + P
            + "c</p></td><td width=\"50\">" + P + "d</p></td><td width=\"50\">" + P + "e</p></td></tr></table>" + P
            + "x</p>");

    // \clvmrg joins the second row's first cell to the one above. The first row carries no word
    // that announces the merge, so the rowspan of a has to be worked out from the row below it.
    const std::string merged = Body("{\\rtf1\\trowd\\cellx1500\\cellx3000\\pard\\intbl a\\cell b\\cell\\row"
                                    "\\trowd\\clvmrg\\cellx1500\\cellx3000\\pard\\intbl \\cell d\\cell\\row}");
    EXPECT_NE(merged.find("<td rowspan=\"2\" width=\"100\">" + P + "a</p></td>"), std::string::npos) << merged;
    // The merged cell writes no td of its own; a second one here would push d one column to the
    // right.
    EXPECT_NE(merged.find("<tr><td width=\"100\">" + P + "d</p></td></tr>"), std::string::npos) << merged;

    // Width type 2 counts fiftieths of a percent: 2500 / 50 = 50%. It takes precedence over the
    // 100 px that \cellx1500 would give.
    EXPECT_NE(Body("{\\rtf1\\trowd\\clftsWidth2\\clwWidth2500\\cellx1500\\pard\\intbl a\\cell\\row}").find(
                  "width=\"50%\""),
        std::string::npos);
    // Width type 3 is in twips: 1440 / 15 = 96, again used in place of the cell edge's 100.
    EXPECT_NE(Body("{\\rtf1\\trowd\\clftsWidth3\\clwWidth1440\\cellx1500\\pard\\intbl a\\cell\\row}").find(
                  "width=\"96\""),
        std::string::npos);
    // A right-aligned table is wrapped in a div, which must be closed after the table; a centred
    // one, checked next, carries the align attribute itself.
    const std::string right = Body("{\\rtf1\\trowd\\trqr\\cellx1500\\pard\\intbl a\\cell\\row}");
    EXPECT_TRUE(right.starts_with("<div align=\"right\"><table")) << right;
    EXPECT_TRUE(right.ends_with("</table></div>")) << right;
    EXPECT_NE(Body("{\\rtf1\\trowd\\trqc\\cellx1500\\pard\\intbl a\\cell\\row}").find("clear:both\"  align=\"center\">"),
        std::string::npos);
    // An empty cell stays empty.
    EXPECT_NE(Body("{\\rtf1\\trowd\\cellx1500\\pard\\intbl \\cell\\row}").find("<td width=\"100\">" + P + "</p></td>"),
        std::string::npos);
    // Borders and shading of a cell.
    EXPECT_NE(Body("{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\trowd\\clbrdrt\\brdrs\\brdrw30\\brdrcf1\\clcbpat1"
                   "\\cellx1500\\pard\\intbl a\\cell\\row}")
                  .find("style=\"background-color:#ff0000;border-top:solid #ff0000 2px;;\""),
        std::string::npos);
}

TEST(RTFConverter, TableOfOfficeColumns)
{
    TOfficeTable t;
    for (double v : { 100.0, 50.0, 101.5, 200.0, 0.0, 199.0 })
        t.AddColPos(v);
    // The edges come out sorted, and an edge close to a known one is not added: 101.5 falls to 100
    // and 199 to 200, the earlier arrival staying. Without this, rounding would create very narrow
    // columns and inflate the spans.
    EXPECT_EQ(t.Cols, (std::vector<double> { 0, 50, 100, 200 }));
    // Starting values that no check expects, so both must be set by the call.
    int index = -1, span = -1;
    // 50 is Cols[1], and 50 + 150 = 200 is Cols[3], two columns further on.
    t.GetColIndex(50, 150, index, span);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(span, 2);
    // 70 is no known edge. The result is then the last index of Cols, 3, with a span of 1, and
    // both overwrite what the call before left.
    t.GetColIndex(70, 10, index, span);
    EXPECT_EQ(index, 3);
    EXPECT_EQ(span, 1);
}

// Only the first 16 bytes of a PNG, not a whole picture. That is enough where the bytes are passed
// on as base64 without being decoded.
const char* kPng = "89504e470d0a1a0a0000000d49484452";

TEST(RTFConverter, Pictures)
{
    // The goal size gives the shown size: 150 / 15 = 10 px each way.
    const std::string png = std::string("{\\rtf1 {\\pict\\pngblip\\picw10\\pich10\\picwgoal150\\pichgoal150 ") + kPng
        + "}\\par}";
    EXPECT_EQ(Body(png),
        "<p class=\"MsoNormal\" style=\"\"><img src=\"data:image/png;base64,iVBORw0KGgoAAAANSUhEUg==\"  width=\"10\" "
        "height=\"10\"/></p>");
    // 3000 twips are 200 px, and the horizontal scale of 50 percent halves them to 100.
    EXPECT_NE(Body(std::string("{\\rtf1 {\\pict\\pngblip\\picscalex50\\picwgoal3000\\pichgoal300 ") + kPng + "}}")
                  .find("width=\"100\""),
        std::string::npos);
    // A shape places its picture.
    const std::string shape = std::string("{\\rtf1 {\\shp{\\*\\shpinst\\shpleft1500\\shptop1500{\\sp{\\sn fFlipH}{\\sv 0}}"
                                          "{\\sp{\\sn pib}{\\sv {\\pict\\pngblip\\picwgoal1500\\pichgoal1500 ")
        + kPng + "}}}}}x\\par}";
    EXPECT_NE(Body(shape).find("style=\"position: absolute; left: 50px; top: 50px;\"/>"), std::string::npos)
        << Body(shape);
    const std::string behind = std::string("{\\rtf1 {\\shp{\\*\\shpinst{\\sp{\\sn fBehindDocument}{\\sv 1}}"
                                           "{\\sp{\\sn pib}{\\sv {\\pict\\pngblip ")
        + kPng + "}}}}}x\\par}";
    // A picture behind the text is taken out of its paragraph: it follows the closed paragraph
    // although it stands before x in the input.
    EXPECT_TRUE(Body(behind).starts_with(P + "x</p><img")) << Body(behind);

    // A device-independent bitmap gets its file header, whose data offset
    // points past the bitmap's header; without a converter it is kept, not
    // shown. A 2 x 2 bitmap of 24 bits, bottom row first: blue, red; green,
    // white.
    const std::string dib2x2 = "{\\rtf1 {\\pict\\dibitmap0\\picwgoal300\\pichgoal300 "
                               "28000000020000000200000001001800000000000000000000000000000000000000000000000000"
                               "ff00000000ff0000 00ff00ffffff0000}\\par}";
    TRTFParser dib(dib2x2);
    std::vector<uint8_t> seen;
    // The hook receives the picture's bytes with the file header already in place, so copying them
    // here shows what the parser built.
    dib.OnPrepareImage = [&](TRTFParser&, std::vector<uint8_t>& b, String& ext, int, int, int) {
        seen = b;
        EXPECT_EQ(ext, u".bmp");
    };
    dib.Parse();
    // 14 bytes of file header, 40 of bitmap header and 16 of pixels: a row of two 3-byte pixels
    // takes 6 bytes and is padded to 8. The blank within the hex digits must not count.
    ASSERT_EQ(seen.size(), 70u);
    EXPECT_EQ(seen[0], 'B');
    EXPECT_EQ(seen[1], 'M');
    // The low byte of the file size, which is stored little-endian from byte 2.
    EXPECT_EQ(seen[2], 70);
    // The offset of the pixels: 14 + 40 = 54, as a 24-bit bitmap has no palette in between.
    EXPECT_EQ(seen[10], 54);
    EXPECT_EQ(dib.Body().find(u"<img"), String::npos);
    ASSERT_EQ(dib.Notes().size(), 1u);
    EXPECT_NE(dib.Notes()[0].find(u"left out"), String::npos);

    // With the image converter it lands as a PNG of the same pixels.
    QzImageEnsureStarted();
    // Both parsers below hold a plain pointer to this converter, so it has to outlive their Parse
    // calls.
    TQzImageConverter conv;
    TRTFParser shown(dib2x2);
    shown.ImageConverter = &conv;
    shown.Parse();
    const String body = shown.Body();
    const size_t src = body.find(u"src=\"data:image/png;base64,");
    ASSERT_NE(src, String::npos) << plat::StringToUTF8(body);
    // 27 is the length of the text searched for above, so start is the first base64 character; the
    // data runs up to the closing quote.
    const size_t start = src + 27;
    const std::vector<uint8_t> pngBytes = Base64ToBytes(StringView(body).substr(start, body.find(u'"', start) - start));
    const plat::TBitmap32 pixels = plat::DecodePNG(pngBytes.data(), pngBytes.size());
    ASSERT_EQ(pixels.Width(), 2);
    ASSERT_EQ(pixels.Height(), 2);
    // The stored rows run from the bottom up, so the top row is the second one stored, green and
    // white. The source has no alpha, and the PNG must come out fully opaque, hence the leading
    // FF.
    EXPECT_EQ(pixels.Pixel(0, 0), 0xFF00FF00u);
    EXPECT_EQ(pixels.Pixel(1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(pixels.Pixel(0, 1), 0xFF0000FFu);
    EXPECT_EQ(pixels.Pixel(1, 1), 0xFFFF0000u);
    // The shown size comes from the goal of 300 twips, not from the bitmap's 2 x 2 pixels.
    EXPECT_NE(body.find(u"width=\"20\" height=\"20\""), String::npos);
    EXPECT_TRUE(shown.Notes().empty());

    // A damaged metafile is left out, and the note says why.
    TRTFParser damaged("{\\rtf1 {\\pict\\emfblip 0100000058000000}x\\par}");
    damaged.ImageConverter = &conv;
    damaged.Parse();
    EXPECT_EQ(damaged.Body().find(u"<img"), String::npos);
    ASSERT_EQ(damaged.Notes().size(), 1u);
    EXPECT_NE(damaged.Notes()[0].find(u"was left out: The picture is no enhanced metafile"), String::npos)
        << plat::StringToUTF8(damaged.Notes()[0]);

    // Declared a PNG but holding other bytes: never written as an image.
    EXPECT_EQ(Body("{\\rtf1 {\\pict\\pngblip 0102030405060708}x\\par}"), P + "x</p>");

    TRTFParser off(png);
    off.LoadImages = false;
    off.Parse();
    EXPECT_EQ(off.Body().find(u"<img"), String::npos);
    // The picture is still counted when images are switched off.
    EXPECT_EQ(off.ImageIndex(), 1);

    TRTFParser bg("{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\*\\background{\\shp{\\*\\shpinst{\\sp{\\sn fillColor}{\\sv 255}}}}}x}");
    bg.Parse();
    // The fill colour is a number with red in its lowest byte, so 255 is pure red and not blue.
    EXPECT_EQ(bg.BodyBackground(), u"#ff0000");
    EXPECT_NE(bg.Style().find(u";background: #ff0000}"), String::npos);
}

TEST(RTFConverter, HostileInputStaysBounded)
{
    // Deep nesting, unbalanced braces, huge numbers: no crash, output in
    // proportion to the input.
    std::string deep(200000, '{');
    deep += "x";
    deep += std::string(200000, '}');
    // The input is 400,001 characters long, so even one short tag for each brace would go far past
    // this limit.
    EXPECT_LT(Body(deep).size(), 1000u);
    // Among these are numbers too large for 32 bits, a \bin length far beyond the remaining input,
    // a hex escape cut off after its quote and a negative colour index.
    for (const char* rtf : { "}}}}{\\rtf1 a}}}}", "{\\rtf1 \\ilvl999999999\\ls1 a\\par", "{\\pict\\bin999999999 ab",
             "{\\rtf1\\trowd\\cellx99999999999\\clvmrg\\row\\cell}", "{\\*\\fldinst{{{{HYPERLINK \"", "\\'",
             "{\\colortbl\\red999;}\\cf-5 x", "{\\field{\\*\\fldinst HYPERLINK}}" }) {
        TRTFParser p(rtf);
        p.Parse();
        // What comes out is not compared; returning from Parse with a short body is the whole
        // requirement.
        EXPECT_LT(p.Body().size(), 2000u) << rtf;
    }
}

TEST(RTFConverter, TextEntryPoint)
{
    // The text has é once as a character and once as a hex escape, and both must come out alike,
    // so the UTF-16 input cannot simply be cut down to bytes.
    const String html = RTFToHTML(plat::StringView(u"{\\rtf1 caf\u00e9 \\'e9\\par}"));
    EXPECT_NE(html.find(u"caf\u00e9 \u00e9</p>"), String::npos) << plat::StringToUTF8(html);
    EXPECT_TRUE(html.starts_with(u"<style>\r\n@page"));
}

} // namespace
} // namespace qz
