/*
 * Tests how HTML from outside is cleaned and pasted into the editor. CleanOutsideHtml is checked
 * on its own, with fixed cases and with random fragments whose result is parsed again and searched
 * by FaultIn. AddHTMLAtCursor is then run on live pages, comparing the resulting body, the caret,
 * the layout and the history. A paste that inserts something must be a single history step, and
 * nearly every paste test ends by undoing it and comparing the markup with a copy taken
 * beforehand. Recorded files supply Chromium's answers and real clipboard content.
 */
#include <algorithm>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "editortest.h"
#include "qz_test_data.h"
#include "qzutils/urlutils.h"

namespace qz::test {

namespace {

// Trims line ends at the very end alone, so expected bodies can be written without them. Those
// between blocks stay, and an expected body has to spell them out.
plat::String Body(TEditorFixture& F)
{
    plat::String s = ElementCast(F.Doc().Body())->InnerHTML();
    while (!s.empty() && (s.back() == u'\n' || s.back() == u'\r'))
        s.pop_back();
    return s;
}

// Opened as binary so that the line ends arrive as stored. A file that cannot be read gives an
// empty string and no error, which the caller has to check for.
plat::String ReadData(const std::string& Name)
{
    std::ifstream in(std::string(QZ_TEST_DATA) + "/editing/paste/" + Name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return plat::UTF8ToString(s.str());
}

// What nothing cleaned may hold, anywhere in the tree its text reads back
// into; the first fault found, empty when none.
std::string FaultIn(const TQzNode& N)
{
    for (int i = 0; i < N.Count(); ++i) {
        const TQzNode& c = *N.GetNode(i);
        std::string tag = plat::StringToUTF8(c.Tag());
        // tolower is undefined for negative values, and bytes above 127 may be negative as a plain
        // char, hence the cast.
        for (char& ch : tag)
            ch = char(std::tolower(static_cast<unsigned char>(ch)));
        for (const char* bad : { "script", "style", "iframe", "object", "embed", "set", "animate", "meta", "link",
                 "base", "!" })
            if (tag == bad)
                return "element " + tag;
        if (const TQzAttributes* a = c.Attributes())
            for (int k = 0; k < a->Count(); ++k) {
                std::string name = plat::StringToUTF8(plat::String(a->GetName(k)));
                const plat::String& v = a->GetValue(k);
                std::string low = plat::StringToUTF8(v);
                for (char& ch : low)
                    ch = char(std::tolower(static_cast<unsigned char>(ch)));
                // The prefix covers every event handler without a list of their names.
                if (name.starts_with("on"))
                    return "attribute " + name;
                // The address is judged as it stands in the tree; the lowered copy is used for the
                // message.
                if ((name == "href" || name == "src" || name == "action" || name == "formaction") && !IsInertURL(v))
                    return name + "=" + low;
                // A plain search of the whole style text, so it also hits these words outside a
                // position or an image. None of the pieces below has them in another role.
                if (name == "style"
                    && (low.find("url(") != std::string::npos || low.find("fixed") != std::string::npos
                        || low.find("absolute") != std::string::npos || low.find("expression") != std::string::npos))
                    return "style " + low;
            }
        // Depth first: a fault found further down is passed up unchanged, and an empty answer lets
        // the loop go on to the next child.
        const std::string inner = FaultIn(c);
        if (!inner.empty())
            return inner;
    }
    return {};
}

} // namespace

// Fragments pieced together from what copies bring and what attacks try,
// nested, unclosed and misquoted at random: nothing of it survives the
// cleaning, even after the cleaned text is read again, and cleaning what is
// clean changes nothing.
TEST(OutsideHtml, GeneratedFragmentsCleanWhole)
{
    // Lone quotes, angle brackets and an opening comment are there to swallow or break up whatever
    // piece follows them. One address hides its letters behind a character reference and mixed
    // case: &#x53; is a capital S.
    const char16_t* pieces[] = { u"<p>", u"</p>", u"<b>", u"</b>", u"text ", u"&amp;", u"&lt;script&gt;",
        u"<script>alert(1)</script>", u"<script>", u"<style>p{}</style>", u"<a href=\"javascript:alert(1)\">",
        u"<a href=' JaVa&#x53;cript:x'>", u"<a href=\"https://example.org/?a=1&amp;b\">", u"</a>",
        u"<img src=\"data:text/html,x\" onerror=\"alert(1)\">", u"<img src=x.png>", u"<div style=\"position:fixed\">",
        u"<div style='color:red;background:url(\"x\")'>", u"</div>", u"<svg><set attributeName=href to=javascript:x>",
        u"</svg>", u"<iframe srcdoc=\"<script>x</script>\">", u"</iframe>", u"<!--", u"-->", u"<!-- c -->",
        u"<span onmouseover=x() style=\"Position : Absolute\">", u"</span>", u"<form action=javascript:x>",
        u"<button formaction=\"vbscript:y\">", u"<meta http-equiv=refresh content=0>", u"<base href=x>",
        u"<li>", u"<table><tr><td>", u"</td></tr></table>", u"\"", u"'", u">", u"<", u"<object data=x>",
        u"<noscript><p>n</p></noscript>", u"<textarea><script>x</script></textarea>", u"<title><b>t</b></title>" };
    // A check of the checker: FaultIn has to find something in these before cleaning, or its empty
    // answers further down would prove nothing.
    for (const char16_t* raw : { u"<a href=\" javascript:x\">l</a>", u"<p><b onclick=x>b</b></p>", u"<svg><set/></svg>" }) {
        THtmlNode n;
        n.Parse(raw);
        ASSERT_NE(FaultIn(n), "") << "the check misses " << plat::StringToUTF8(raw);
    }
    // The seed is fixed and this generator's sequence is laid down by the standard, so each run
    // builds the same fragments and a failure can be repeated.
    std::mt19937 rng(76);
    for (int round = 0; round < 400; ++round) {
        plat::String html;
        // Between 1 and 14 pieces.
        const int n = 1 + int(rng() % 14);
        for (int i = 0; i < n; ++i)
            html += pieces[rng() % std::size(pieces)];
        const plat::String clean = CleanOutsideHtml(html);
        THtmlNode again;
        again.Parse(clean);
        // The cleaned text is parsed anew, since a piece may look harmless in the first tree and
        // turn into something else once written out and read back.
        const std::string fault = FaultIn(again);
        EXPECT_EQ(fault, "") << plat::StringToUTF8(html) << "\n=> " << plat::StringToUTF8(clean);
        EXPECT_EQ(CleanOutsideHtml(clean), clean) << plat::StringToUTF8(html);
        // Stops at the first round with a fault, so the log shows one fragment and not hundreds.
        if (!fault.empty())
            break;
    }
}

// Tags count as equal when they show the same formatting, whatever their case: em and i, strong
// and b, ins and u, del and strike.
TEST(OutsideHtml, SameFormatTag)
{

    EXPECT_TRUE(SameFormatTag(u"EM", u"i"));
    EXPECT_TRUE(SameFormatTag(u"del", u"strike"));
    EXPECT_TRUE(SameFormatTag(u"B", u"strong"));
    EXPECT_TRUE(SameFormatTag(u"ins", u"U"));
    EXPECT_FALSE(SameFormatTag(u"b", u"i"));
    EXPECT_FALSE(SameFormatTag(u"s", u"u"));
}

TEST(OutsideHtml, CleaningKeepsTextAndFormattingAndDropsWhatRunsOrEscapes)
{
    // The result is compared character by character, quoting and closing slashes included. In a
    // style the single declaration goes and its neighbours stay: "color:red; position: FIXED;
    // top:0; background:url(x.png)" becomes "color:red; top:0". When no declaration is left, the
    // style attribute goes as well, as in the case of width:expression.
    struct TCase {
        const char16_t* In;
        const char16_t* Out;
    } cases[] = {
        { u"<p>a</p><script>alert(1)</script>", u"<p>a</p>" },
        { u"<b onclick=\"x()\" OnMouseOver='y()' class=\"k\">b</b>", u"<b class=\"k\">b</b>" },
        { u"<!--StartFragment--><i>i</i><!--EndFragment-->", u"<i>i</i>" },
        // Addresses that run script, however written; ordinary ones stay.
        { u"<a href=\" jav&#x61;script:alert(1)\">l</a>", u"<a>l</a>" },
        { u"<a href=\"JAVASCRIPT:x\">l</a><a href=\"https://example.org/a?b=1&amp;c\">m</a>",
            u"<a>l</a><a href=\"https://example.org/a?b=1&amp;c\">m</a>" },
        { u"<img src=\"data:text/html,<script>x</script>\" alt=\"a\"><img src=\"pic.png\">",
            u"<img alt=\"a\"/><img src=\"pic.png\"/>" },
        { u"<form action=\"javascript:x\"><button formaction=\"vbscript:y\">b</button></form>",
            u"<form><button>b</button></form>" },
        { u"<img srcset=\"a.png 1x, javascript:x 2x\" src=\"a.png\">", u"<img src=\"a.png\"/>" },
        // Frames, plug-ins and what a document's head brings.
        { u"<iframe src=\"https://example.org\"></iframe><object data=\"x.swf\"></object>t<embed src=\"x\">",
            u"t" },
        { u"<html><head><title>T</title><style>p{display:none}</style><link rel=\"stylesheet\" href=\"x.css\">"
          u"<base href=\"https://evil/\"><meta http-equiv=\"refresh\" content=\"0;url=x\"></head>"
          u"<body><p>x &amp; &lt;y&gt;</p></body></html>",
            u"<p>x &amp; &lt;y&gt;</p>" },
        // Styles: boxes that leave the editing area, loads and scripts go;
        // the rest of the declarations stay.
        { u"<p style=\"color:red; position: FIXED; top:0; background:url(x.png)\">p</p>",
            u"<p style=\"color:red; top:0\">p</p>" },
        { u"<div style=\"position:absolute;left:0\">d</div><div style=\"width:expression(alert(1))\">e</div>",
            u"<div style=\"left:0\">d</div><div>e</div>" },
        { u"<span style=\"color:blue;-moz-binding:url(x.xml#y);behavior:url(x.htc)\">s</span>",
            u"<span style=\"color:blue\">s</span>" },
        { u"<span style=\"font-family:&quot;A;B&quot;; background: u\\72l(x)\">s</span>",
            u"<span style=\"font-family:&quot;A;B&quot;\">s</span>" },
        { u"<p style=\"position:relative\">r</p>", u"<p style=\"position:relative\">r</p>" },
        // SVG animation can set an address to script.
        { u"<svg><a><set attributeName=\"href\" to=\"javascript:x\"/><text>t</text></a></svg>",
            u"<svg><a><text>t</text></a></svg>" },
        { u"<noscript><p>n</p></noscript><template><p>t</p></template>ok", u"ok" },
        { u"plain &lt;text&gt;", u"plain &lt;text&gt;" },
    };
    // Some inputs are disguised and have to be read as a browser reads them: &#x61; is the letter
    // a, \72 in a style is the letter r and so spells url, and a semicolon inside a quoted font
    // name does not end the declaration.
    for (const TCase& c : cases)
        EXPECT_EQ(CleanOutsideHtml(c.In), c.Out) << plat::StringToUTF8(c.In);
}

// The fragment at a caret in a page: the body after, where the caret ends,
// one undo step, and Undo gives the page back byte for byte.
TEST(OutsideHtml, InsertingAtTheCaret)
{
    struct TCase {
        const char* Name;
        const char16_t* Page;
        // Text by which the element that takes the caret is found.
        const char16_t* At;
        // Counts from 1: place 4 in "first" is after "fir", and place 6 is its end.
        int Pos;
        const char16_t* Fragment;
        const char16_t* Body;
        // Null leaves the caret unchecked for that case.
        const char16_t* CaretIn;
        // Counts from 1 within CaretIn. Pasting "abc" at place 4 of "first" gives "firabcst", with
        // the caret at 3 + 3 + 1 = 7.
        int CaretPos;
        // Sets the editor option that keeps a pasted block from merging into the paragraph around
        // the caret.
        bool NoJoin = false;
        // Chromium's rendered text of the same paste, recorded: the blanks
        // that show there show here (the blocks' bounds aside, which the
        // two editors draw apart).
        const char* Chromium = nullptr;
    } cases[] = {
        { "a paragraph into a paragraph's middle joins it", u"<p>first</p>", u"first", 4, u"<p>abc</p>",
            u"<p>firabcst</p>", u"firabcst", 7 },
        { "a paragraph at a paragraph's start stands before it", u"<p>first</p>", u"first", 1, u"<p>abc</p>",
            u"<p>abc</p><p>first</p>", u"first", 1 },
        { "no joining by option", u"<p>first</p>", u"first", 4, u"<p>abc</p>",
            u"<p>fir</p><p>abc</p><p>st</p>", u"abc", 4, true },
        { "plain text joins the text", u"<p>first</p>", u"first", 4, u"x y", u"<p>firx yst</p>", u"firx yst", 7 },
        { "blocks replace an empty paragraph", u"<p>a</p><p>&nbsp;</p>", u"\u00A0", 1, u"<p>x</p><p>y</p>",
            u"<p>a</p><p>x</p><p>y</p>", u"y", 2 },
        { "plain text replaces the placeholder", u"<p>a</p><p>&nbsp;</p>", u"\u00A0", 1, u"x",
            u"<p>a</p><p>x</p>", u"x", 2 },
        { "two paragraphs split the paragraph", u"<p>first</p>", u"first", 4, u"<p>a</p><p>b</p>",
            u"<p>fira</p><p>b</p><p>st</p>", u"st", 1 },
        { "a copy's line ends around blocks add nothing", u"<p>first</p>", u"first", 4,
            u"\r\n<p>a</p>\r\n<p>b</p>\r\n", u"<p>fira</p><p>b</p><p>st</p>", u"st", 1 },
        { "text and blocks", u"<p>first</p>", u"first", 4, u"<b>x</b><p>b</p>",
            u"<p>fir<b>x</b></p><p>b</p><p>st</p>", u"b", 2 },
        { "formatting the caret has is dropped", u"<p><b>bold</b></p>", u"bold", 3, u"<b>x</b> y",
            u"<p><b>box yld</b></p>", u"x y", 4 },
        { "equivalent formatting counts as the same", u"<p><strong>bold</strong></p>", u"bold", 3,
            u"<b>x</b> <em>y</em>", u"<p><strong>box <em>y</em>ld</strong></p>", u"y", 2 },
        { "a fragment that is only formatting keeps it", u"<p><b>bold</b></p>", u"bold", 3, u"<b>x</b>",
            u"<p><b>bo<b>x</b>ld</b></p>", u"x", 2 },
        { "loose items outside a list become one", u"<p>first</p>", u"first", 4, u"<li>a</li><li>b</li>",
            u"<p>fir</p><ul><li>a</li><li>b</li></ul><p>st</p>", u"b", 2 },
        { "paragraphs into an item become items", u"<ul><li>item</li></ul>", u"item", 3, u"<p>a</p><p>b</p>",
            u"<ul><li>it</li><li>a</li><li>b</li><li>em</li></ul>", u"b", 2 },
        { "a table stays whole, the caret at its end", u"<p>first</p>", u"first", 4,
            u"<table><tr><td>t</td></tr></table>",
            u"<p>fir</p><table><tbody><tr><td>t</td></tr></tbody></table><p>st</p>", u"t", 2 },
        { "a list pasted whole stays one list", u"<p>first</p>", u"first", 4, u"<ul><li>x</li></ul>",
            u"<p>fir</p><ul><li>x</li></ul><p>st</p>", u"x", 2 },
        { "rows without their table get one", u"<p>first</p>", u"first", 4, u"<tr><td>x</td></tr>",
            u"<p>fir</p><table><tbody><tr><td>x</td></tr></tbody></table><p>st</p>", u"x", 2 },
        { "cells without their row and table get both", u"<p>first</p>", u"first", 4, u"<td>x</td><td>y</td>",
            u"<p>fir</p><table><tbody><tr><td>x</td><td>y</td></tr></tbody></table><p>st</p>", u"y", 2 },
        { "blocks into a heading split it", u"<h1>head</h1>", u"head", 3, u"<p>x</p><p>y</p>",
            u"<h1>he</h1><p>x</p><p>y</p><h1>ad</h1>", u"y", 2 },
        { "into a cell a paragraph goes inline", u"<table><tr><td>cell</td></tr></table>", u"cell", 3,
            u"<p>a</p><p>b</p>", u"<table><tbody><tr><td>ce<p>a</p><p>b</p>ll</td></tr></tbody></table>", u"b", 2 },
        { "a box of paragraphs splits the paragraph", u"<p>first</p>", u"first", 4,
            u"<div class=\"part\"><p>a</p><p>b</p></div>", u"<p>fir</p><div class=\"part\"><p>a</p><p>b</p></div><p>st</p>", u"st", 1 },
        { "a box of paragraphs at a paragraph's end follows it", u"<p>first</p>", u"first", 6,
            u"<div class=\"part\"><p>a</p><p>b</p></div>", u"<p>first</p><div class=\"part\"><p>a</p><p>b</p></div>",
            u"b", 2 },
        { "a blank before bold in a pasted paragraph", u"<p>first</p>", u"first", 4,
            u"<p>with <b>bold</b> it</p><p>b</p>", u"<p>firwith <b>bold</b> it</p><p>b</p><p>st</p>", u"b", 2, false,
            "a blank before bold in a pasted paragraph" },
        { "a blank before inline content at the fragment's start", u"<p>first</p>", u"first", 4,
            u"lead <b>x</b><p>b</p>", u"<p>firlead <b>x</b></p><p>b</p><p>st</p>", u"b", 2, false,
            "a blank before inline content at the fragment's start" },
        { "a line end before inline content is one blank", u"<p>first</p>", u"first", 4, u"lead\r\n<b>x</b><p>b</p>",
            u"<p>firlead <b>x</b></p><p>b</p><p>st</p>", u"b", 2 },
        { "a blank after inline content at the fragment's end", u"<table><tr><td>cell</td></tr></table>", u"cell", 3,
            u"<p>a</p><b>bold</b> it", u"<table><tbody><tr><td>ce<p>a</p><b>bold</b> itll</td></tr></tbody></table>",
            nullptr, 0, false, "a blank after inline content at the fragment's end" },
        { "blanks facing blocks go", u"<p>first</p>", u"first", 4, u"x <p>b</p> y",
            u"<p>firx</p><p>b</p><p>yst</p>", u"yst", 1, false, "blanks facing blocks" },
        { "a script in the fragment never arrives", u"<p>first</p>", u"first", 4,
            u"<i onmouseover=\"alert(1)\">i</i><script>alert(2)</script>", u"<p>fir<i>i</i>st</p>", u"i", 2 },
    };
    std::map<std::string, plat::String> chromium;
    std::ifstream in(std::string(QZ_TEST_DATA) + "/editing/chromium_paste_blanks.txt");
    ASSERT_TRUE(in) << "no recorded answers";
    // Each line is a key, a tab and the recorded text. The key is the Chromium field of a case,
    // which need not be the same as its name.
    for (std::string line; std::getline(in, line);)
        if (const size_t tab = line.find('\t'); tab != std::string::npos)
            chromium[line.substr(0, tab)] = plat::UTF8ToString(line.substr(tab + 1));
    for (const TCase& c : cases) {
        // A new editor for each case, so that neither the option nor the history carries over.
        TEditorFixture f;
        f.Show(c.Page);
        if (c.NoJoin) {
            TQzEditorOptions o = f.Ed->Options();
            o.Include(eoDisableBlockJoinOnPaste);
            f.Ed->SetOptions(o);
        }
        ASSERT_TRUE(f.Text(c.At)) << c.Name;
        f.Ed->CarettoElement(f.Text(c.At), c.Pos, true, false);
        // Taken before the paste and from the editor itself, since this is the text that Undo has
        // to reproduce.
        const plat::String before = f.Html();
        EXPECT_NE(f.Ed->AddHTMLAtCursor(c.Fragment), nullptr) << c.Name;
        EXPECT_EQ(Body(f), c.Body) << c.Name;
        if (c.CaretIn) {
            EXPECT_EQ(f.CurrentContent(), c.CaretIn) << c.Name;
            EXPECT_EQ(f.Ed->Caret.CurrentChar, c.CaretPos) << c.Name;
        }
        if (c.Chromium) {
            ASSERT_TRUE(chromium.count(c.Chromium)) << c.Name;
            plat::String expected = chromium[c.Chromium], shown;
            // The bars in the recording stand where blocks meet, and those borders are not
            // compared.
            std::erase(expected, u'|');
            // The lines read below come from the layout, so it has to be brought up to date first.
            f.Win().Update();
            for (TElement* e = f.Doc().Body()->NextElement(); e; e = e->NextElement())
                if (e->IsText())
                    for (int i = 0; i < e->LineBlocks.Count(); ++i)
                        shown += e->LineBlocks.GetBlock(i)->Text();
            // The line ends of the page's own markup show nothing.
            std::erase_if(shown, [](char16_t c) { return c == u'\r' || c == u'\n'; });
            EXPECT_EQ(plat::StringToUTF8(shown), plat::StringToUTF8(expected)) << c.Name;
        }
        EXPECT_TRUE(f.Ed->Modified()) << c.Name;
        // Splitting the paragraph, joining, inserting and dropping a placeholder all have to land
        // in one step.
        EXPECT_EQ(f.Ed->History->Count(), 1) << c.Name;
        f.Ed->Undo();
        EXPECT_EQ(f.Html(), before) << c.Name;
    }
}

// Each kind of fragment pasted at the start, middle and end of a paragraph
// and of a list item: the caret ends just after what the paste added,
// whatever blocks it made, so the letter typed next lands where Chromium's
// editor puts it (its page text with the letter, recorded); undoing the
// letter and the paste gives the page back byte for byte.
TEST(OutsideHtml, TypingAfterAPasteFollowsThePaste)
{
    std::map<std::string, plat::String> recorded;
    std::ifstream in(std::string(QZ_TEST_DATA) + "/editing/chromium_pastes.txt");
    ASSERT_TRUE(in) << "no recorded answers";
    for (std::string line; std::getline(in, line);)
        if (const size_t tab = line.find('\t'); tab != std::string::npos)
            recorded[line.substr(0, tab)] = plat::UTF8ToString(line.substr(tab + 1));
    // The text of the whole body in document order, without block borders, to be compared with
    // Chromium's page text.
    const auto pageText = [](TEditorFixture& F) {
        plat::String s;
        TElement* body = F.Doc().Body();
        for (TElement* e = body->NextElement(); e; e = e->NextElement()) {
            // Climbs from the element towards the root; when the body is not met on the way, the
            // walk has left it and ends.
            const TQzNode* n = e;
            while (n && n != body)
                n = n->Parent();
            if (!n)
                break;
            if (e->IsText())
                s += static_cast<TTextElement*>(e)->Content();
        }
        // The line ends of the page's own markup show nothing.
        std::erase_if(s, [](char16_t c) { return c == u'\r' || c == u'\n'; });
        // The two editors may keep a blank as an ordinary or a non-breaking one, so both count as
        // the same.
        std::replace(s.begin(), s.end(), u'\u00A0', u' ');
        return s;
    };
    struct TAt {
        const char16_t* In;
        int Pos;
    };
    // The caret after the paste at the start, middle and end of "first",
    // in a paragraph and in an item (where pasted blocks become items).
    const struct {
        const char* What;
        const char16_t* Fragment;
        // The first index is the place, paragraph then item, and the second is start, middle, end.
        // They have to keep the order of places and ats below, which are read with the same
        // indices.
        TAt Caret[2][3];
    } fragments[] = {
        { "text", u"x y",
            { { { u"x yfirst", 4 }, { u"firx yst", 7 }, { u"firstx y", 9 } },
                { { u"x yfirst", 4 }, { u"firx yst", 7 }, { u"firstx y", 9 } } } },
        { "a paragraph", u"<p>abc</p>",
            { { { u"first", 1 }, { u"firabcst", 7 }, { u"firstabc", 9 } },
                { { u"first", 1 }, { u"st", 1 }, { u"abc", 4 } } } },
        { "two paragraphs", u"<p>a</p><p>b</p>",
            { { { u"b", 2 }, { u"st", 1 }, { u"b", 2 } }, { { u"b", 2 }, { u"b", 2 }, { u"b", 2 } } } },
        { "a box of paragraphs", u"<div><p>a</p><p>b</p></div>",
            { { { u"first", 1 }, { u"st", 1 }, { u"b", 2 } }, { { u"b", 2 }, { u"b", 2 }, { u"b", 2 } } } },
    };
    const struct {
        const char* Name;
        const char16_t* Page;
    } places[] = { { "a paragraph", u"<p>first</p>" }, { "an item", u"<ul><li>first</li></ul>" } };
    // The places in "first", counted from 1: before the f, between r and s, and after the t.
    const struct {
        const char* Where;
        int Pos;
    } ats[] = { { "start", 1 }, { "middle", 4 }, { "end", 6 } };
    for (const auto& fr : fragments)
        for (int p = 0; p < 2; ++p)
            for (int i = 0; i < 3; ++i) {
                const auto& place = places[p];
                // Builds the key of the recording, for example "two paragraphs at an item's
                // middle".
                const std::string name = std::string(fr.What) + " at " + place.Name + "'s " + ats[i].Where;
                SCOPED_TRACE(name);
                // Without this, operator[] would compare against an empty text when the recording
                // lacks the case.
                ASSERT_TRUE(recorded.count(name));
                TEditorFixture f;
                f.Show(place.Page);
                f.Ed->CarettoElement(f.Text(u"first"), ats[i].Pos, true, false);
                const plat::String before = f.Html();
                ASSERT_NE(f.Ed->AddHTMLAtCursor(fr.Fragment), nullptr);
                EXPECT_EQ(f.CurrentContent(), fr.Caret[p][i].In);
                EXPECT_EQ(f.Ed->Caret.CurrentChar, fr.Caret[p][i].Pos);
                // The letter shows where typing really goes on, which the caret's position alone
                // would not prove.
                f.Ed->AddChar(u'Z');
                EXPECT_EQ(pageText(f), recorded[name]);
                // Two steps to take back: the letter first, then the paste.
                f.Ed->Undo();
                f.Ed->Undo();
                EXPECT_EQ(f.Html(), before);
            }
}

// On a page of boxes of blocks a paste changes one box: only that box is
// styled and laid out again (the fragment's own parse aside), the page then
// looks as a fresh one of the same markup, and the undo gives the markup
// back byte for byte and the page's looks with it.
TEST(OutsideHtml, APasteLaysOutTheBoxItChangesAlone)
{
    // The rules depend on a paragraph's neighbours, so pasting changes the look of blocks that
    // were not touched themselves. One added paragraph, for instance, turns the even children
    // after it into odd ones. A partial layout has to catch those too.
    const plat::String css = u"<style>p { margin: 6px 0 } p + p { margin-top: 14px } p:last-of-type { color: red }"
                             u" div > p:nth-child(even) { margin-left: 20px }</style>";
    // The second box and the loose paragraphs are there to be left alone, or just moved, when the
    // paste falls in the first box.
    const plat::String content = u"<h2>title</h2><div><p>one</p><p>two two two</p><p>three</p></div>"
                                 u"<p>of the body</p><div><p>later</p></div><p>last</p>";
    const struct {
        const char* Name;
        const char16_t* At;
        int Pos;
        const char16_t* Fragment;
        // The body's blocks are all the page: it is laid out whole.
        bool Partial = true;
        // The page has a body element of its own.
        bool Body = false;
    } cases[] = {
        { "blocks split a paragraph", u"two", 5, u"<p>a</p><p>b b</p><p>c</p>" },
        { "blocks before a paragraph", u"three", 1, u"<p>a</p><p>b</p>" },
        { "a blank before bold in a pasted paragraph", u"two", 5, u"<p>with <b>bold</b> it</p><p>b</p>" },
        { "text then blocks", u"one", 2, u"lead <b>x</b><p>b</p>tail" },
        { "inline content", u"two", 5, u"<b>bold</b> and <i>italic</i>" },
        { "plain text", u"three", 3, u"plain words" },
        { "a table", u"one", 3, u"<table><tr><td>t</td><td>u</td></tr></table>" },
        { "blocks into a paragraph of the body", u"last", 3, u"<p>a</p><h3>b</h3>", false },
        // Of a body element, the paragraph and those pasted after it are
        // laid out again, and what follows moves.
        { "blocks into a paragraph of a body element", u"of the", 4, u"<p>a</p><h3>b</h3>", true, true },
        { "blocks into the last paragraph of a body element", u"last", 3, u"<p>a</p><h3>b</h3>", false, true },
        { "text and bold before blocks into a paragraph of a body element", u"of the", 4,
            u"<p>with <b>bold</b> it</p><p>b</p>", true, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TEditorFixture f(500, 400);
        // Without the Body flag the style and the blocks are shown as a bare fragment, with no
        // head or body tags of their own.
        f.Show(c.Body ? u"<html><head>" + css + u"</head><body>" + content + u"</body></html>" : css + content);
        // Settles the first layout, so that the counter read below is not raised by work that was
        // still pending.
        f.Win().Update();
        ASSERT_TRUE(f.Text(c.At));
        f.Ed->CarettoElement(f.Text(c.At), c.Pos, true, false);
        const plat::String before = f.Html();
        // The counter goes on growing over the document's life, so what matters is whether it
        // rises during the paste.
        const uint64_t partial = f.Doc().PartialLayouts;
        ASSERT_NE(f.Ed->AddHTMLAtCursor(c.Fragment), nullptr);
        // Where a whole layout is expected nothing is claimed about the counter; the looks are
        // compared all the same.
        if (c.Partial) {
            EXPECT_GT(f.Doc().PartialLayouts, partial);
        }
        // Nothing is left for the next layout to do.
        EXPECT_TRUE(f.Doc().LaidOutAsItStands());
        f.Win().Update();
        // Same window size and same markup, but laid out from nothing: any box the partial layout
        // missed shows up as a difference between the two.
        TEditorFixture fresh(500, 400);
        fresh.Show(f.Html());
        fresh.Win().Update();
        EXPECT_EQ(PageLooks(f.Doc()), PageLooks(fresh.Doc()));
        ASSERT_EQ(f.Ed->History->Count(), 1);
        // The step holds what the paste changed, not the box around it.
        EXPECT_EQ(f.Ed->History->Stack.back()->ElementCode.find(u"<div"), plat::String::npos);
        const plat::String after = f.Html();
        f.Ed->Undo();
        // Undo changes the tree, so the window is updated before its looks are compared with those
        // of a fresh page.
        f.Win().Update();
        EXPECT_EQ(f.Html(), before);
        TEditorFixture again(500, 400);
        again.Show(before);
        again.Win().Update();
        EXPECT_EQ(PageLooks(f.Doc()), PageLooks(again.Doc()));
        // Redo has to give the same markup as the paste did, although the undo has been laid out
        // in between.
        f.Ed->Redo();
        EXPECT_EQ(f.Html(), after);
    }
}

TEST(OutsideHtml, ASelectionIsReplacedInOneStep)
{
    TEditorFixture f;
    f.Show(u"<p>one two</p><p>three four</p>");
    const plat::String before = f.Html();
    TDocSelection& sel = *f.Doc().Selection;
    sel.SetStartElement(f.Text(u"one"));
    // In "one two" place 5 is just before "two", and below, in "three four", place 7 is just
    // before "four".
    sel.StartPos = 5;
    sel.SetEndElement(f.Text(u"three"));
    sel.EndPos = 7;
    f.Ed->AddHTMLAtCursor(u"<b>X</b>");
    // The two paragraphs become one. The blank after "one" would now stand at the end of its text,
    // and it is written as a non-breaking one.
    EXPECT_EQ(Body(f), u"<p>one&nbsp;<b>X</b>four</p>");
    EXPECT_FALSE(f.Ed->Selected());
    EXPECT_EQ(f.Ed->History->Count(), 1);
    f.Ed->Undo();
    EXPECT_EQ(f.Html(), before);
}

TEST(OutsideHtml, NothingIsInserted)
{
    TEditorFixture f;
    f.Show(u"<p>text</p><xtemplate name=\"t\"><p>in template</p></xtemplate>");
    const plat::String before = f.Html();
    EXPECT_EQ(f.Ed->AddHTMLAtCursor(u""), nullptr);
    // What cleaning leaves nothing of.
    EXPECT_EQ(f.Ed->AddHTMLAtCursor(u"<script>alert(1)</script><!--c-->"), nullptr);
    // The caret is put inside a template, where the editor takes no paste, even of plain
    // formatting.
    f.Ed->CarettoElement(f.Text(u"in template"), 2, true, false);
    EXPECT_EQ(f.Ed->AddHTMLAtCursor(u"<b>x</b>"), nullptr);
    EXPECT_EQ(f.Html(), before);
    // A refused paste must leave no empty step behind, or the next Undo would appear to do
    // nothing.
    EXPECT_EQ(f.Ed->History->Count(), 0);

    // A fixture that was never shown a page has no document, and that is an error to be thrown and
    // not a null result.
    TEditorFixture none;
    ASSERT_EQ(none.Ed->Document(), nullptr);
    EXPECT_THROW(none.Ed->AddHTMLAtCursor(u"x"), EHtmlEditorException);
}

TEST(OutsideHtml, WithoutACaretPlaceTheFragmentEndsTheBody)
{
    TEditorFixture f;
    f.Show(u"<hr><table><tr><td></td></tr></table>");
    // Neither the rule nor the empty cell holds a text for the caret to stand in, which is the
    // condition under test.
    ASSERT_EQ(f.Ed->Current(), nullptr);
    const plat::String before = f.Html();
    EXPECT_EQ(f.Ed->AddHTMLAtCursor(u"<p>x</p>"), f.Doc().Body());
    // The line end between the table and the paragraph is part of the result; Body trims just
    // those at the end.
    EXPECT_EQ(Body(f), u"<hr/><table><tbody><tr><td></td></tr></tbody></table>\r\n<p>x</p>");
    EXPECT_EQ(f.CurrentContent(), u"x");
    f.Ed->Undo();
    EXPECT_EQ(f.Html(), before);
}

// The cleaned fragment is analysed and inserted as the tree it was cleaned
// in: that tree must be the one its cleaned markup reads back to, or the
// paste would differ from a paste of that markup. What went leaves blanks
// first, texts side by side, a wrapper's content where the parser would
// not put it; a name the parser reads otherwise when written out.
TEST(OutsideHtml, APasteReadsItsCleanedTreeAsItsMarkupReads)
{
    // Several of these lose everything, or everything but blanks, when cleaned. Both ways of
    // pasting must then agree on that too, with "nil" for the returned element.
    const char16_t* fragments[] = {
        u"<!-- a note -->\r\n<p>joined</p>",
        u"<head><title>t</title></head>\n  <p>joined</p>\n",
        u"<li>a</li> <!-- c -->x<li>b</li>",
        u"<li>a</li> <script>x()</script> <li>b</li>",
        u"one<script>x()</script> two<p>block</p>",
        u"<table><html><body><td>cell</td></body></html></table>",
        u"<p>a<br/ >b <i>c</i></p><p>d</p>",
        u"x<br/ ><p>y</p>",
        u"<b/ >x<p>y</p>z",
        u"<i/ ><li>y</li>",
        u"<tr><td>row</td></tr><!-- c --><tr><td>next</td></tr>",
        u"<script>x()</script>",
        u"\r\n<iframe src=x></iframe>\r\n",
    };
    for (const char16_t* fragment : fragments) {
        // With Clean the editor gets the raw fragment and cleans it itself. Without it, the
        // fragment is cleaned beforehand and pasted as markup with the editor's own cleaning off.
        auto paste = [&](bool Clean) {
            TEditorFixture f;
            f.Show(u"<p>before after</p><ul><li>item</li></ul>");
            f.Ed->CarettoElement(f.Text(u"before"), 4, true, false);
            const plat::String page = f.Html();
            f.Ed->CleanPastedHTML = Clean;
            TElement* r = f.Ed->AddHTMLAtCursor(Clean ? plat::String(fragment) : CleanOutsideHtml(fragment));
            // Page, returned element, current text and caret are put into one string, so that a
            // difference in any of them fails the single comparison below.
            const plat::String result = f.Html() + u"|" + (r ? plat::String(r->Tag()) : plat::String(u"nil")) + u"|"
                + f.CurrentContent() + u"|" + plat::IntToStr(f.Ed->Caret.CurrentChar);
            // Undone on both paths, before the result is handed back.
            f.Ed->Undo();
            EXPECT_EQ(f.Html(), page) << plat::StringToUTF8(fragment);
            return result;
        };
        EXPECT_EQ(paste(true), paste(false)) << plat::StringToUTF8(fragment);
    }
}

TEST(OutsideHtml, TrustedCallersMayInsertTheirOwnHtml)
{
    TEditorFixture f;
    f.Show(u"<p>first</p>");
    // With cleaning off, the absolute position in the style comes through as written;
    // CleanOutsideHtml would have dropped it.
    f.Ed->CleanPastedHTML = false;
    f.Ed->CarettoElement(f.Text(u"first"), 4, true, false);
    f.Ed->AddHTMLAtCursor(u"<span style=\"position:absolute\">s</span>");
    EXPECT_EQ(Body(f), u"<p>fir<span style=\"position:absolute\">s</span>st</p>");
}

TEST(OutsideHtml, SchemaForbiddenTagsAreDissolved)
{
    TEditorFixture f;
    f.Show(u"<p>first</p>");
    // Allows a p holding text and b, and nothing else, so u is a tag the schema does not know.
    f.Ed->SetEditSchema(u"<?xml version=\"1.0\"?><xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
                        u"<xs:element name=\"p\"><xs:complexType mixed=\"true\"><xs:choice minOccurs=\"0\" "
                        u"maxOccurs=\"unbounded\"><xs:element ref=\"b\"/></xs:choice></xs:complexType></xs:element>"
                        u"</xs:schema>");
    f.Ed->CarettoElement(f.Text(u"first"), 4, true, false);
    f.Ed->AddHTMLAtCursor(u"<b>b</b><u>u</u>");
    // The tag goes and its text stays: the letter u joins the "st" that followed the caret, giving
    // "ust".
    EXPECT_EQ(Body(f), u"<p>fir<b>b</b>ust</p>");
}

// What Chromium puts on the clipboard when it copies a page, and what
// LibreOffice Writer writes as HTML, recorded by
// scripts/oracle/record_paste_sources.sh: cleaned as the reviewed files
// say, and pasted into a paragraph as one step that Undo takes back.
TEST(OutsideHtml, RealClipboardHtml)
{
    for (const char* source : { "chromium_copy", "libreoffice_writer" }) {
        const plat::String html = ReadData(std::string(source) + ".html");
        // ReadData returns an empty string for a file it cannot open, so a lost recording is
        // caught here.
        ASSERT_FALSE(html.empty()) << source;
        EXPECT_EQ(CleanOutsideHtml(html), ReadData(std::string(source) + ".cleaned.html")) << source;

        TEditorFixture f;
        f.Show(u"<p>before after</p>");
        // "before " has seven characters, so place 8 is just in front of "after".
        f.Ed->CarettoElement(f.Text(u"before"), 8, true, false);
        const plat::String page = f.Html();
        EXPECT_NE(f.Ed->AddHTMLAtCursor(html), nullptr) << source;
        const plat::String now = f.Html();
        // Searched for in the whole markup, text included, so the recorded pages must not use
        // these words in what they show.
        for (const char16_t* gone : { u"script", u"alert", u"onclick", u"onmouseover", u"fixed", u"<style", u"<title" })
            EXPECT_EQ(now.find(gone), plat::String::npos) << source << " " << plat::StringToUTF8(gone);
        // Text, formatting and a link from different parts of the copied page, to show that
        // cleaning did not take too much. The address is given as serialised, with &amp;.
        for (const char16_t* kept : { u"Release notes", u"<b>three</b>", u"https://example.org/notes?a=1&amp;b=2",
                 u"second item", u"cell two", u"End." })
            EXPECT_NE(now.find(kept), plat::String::npos) << source << " " << plat::StringToUTF8(kept);
        // The text before the caret stays at the start of its own paragraph.
        EXPECT_NE(now.find(u"<p>before"), plat::String::npos) << source;
        EXPECT_EQ(f.Ed->History->Count(), 1) << source;
        f.Ed->Undo();
        EXPECT_EQ(f.Html(), page) << source;
    }
}

} // namespace qz::test
