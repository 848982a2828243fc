#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "editortest.h"
#include "qz_test_data.h"

namespace qz::test {

namespace {

plat::String Body(TEditorFixture& F)
{
    const plat::String h = F.Html();
    const size_t a = h.find(u"<body>"), b = h.rfind(u"</body>");
    return a == plat::String::npos || b == plat::String::npos ? h : h.substr(a + 6, b - a - 6);
}

void Select(TEditorFixture& F, const plat::String& From, int32_t FromPos, const plat::String& To, int32_t ToPos)
{
    TDocSelection& s = *F.Ed->Selection();
    F.Ed->CarettoElement(F.Text(From), FromPos, true, false);
    s.SetStartElement(F.Text(From));
    s.StartPos = FromPos;
    s.SetEndElement(F.Text(To));
    s.EndPos = ToPos;
}

std::string U8(const plat::String& S) { return plat::StringToUTF8(S); }

} // namespace

// Each change is one undo step that gives back the page byte for byte.
TEST(EditorFormatting, SettersOnTheSelection)
{
    struct TCase {
        const char* Name;
        const char16_t* Page;
        const char16_t *From, *To;
        int FromPos, ToPos;
        std::function<void(TQzEditorTextStyle&)> Change;
        const char16_t* Want;
    } cases[] = {
        { "bold inside a text", u"<p>abcdef</p>", u"abc", u"abc", 3, 5,
            [](TQzEditorTextStyle& s) { s.SetBold(true); }, u"<p>ab<b>cd</b>ef</p>" },
        { "bold across elements", u"<p>ab<i>cd</i>ef</p>", u"ab", u"ef", 2, 2,
            [](TQzEditorTextStyle& s) { s.SetBold(true); }, u"<p>a<b>b</b><i><b>cd</b></i><b>e</b>f</p>" },
        { "bold inside bold", u"<p><b>abc</b></p>", u"abc", u"abc", 1, 4,
            [](TQzEditorTextStyle& s) { s.SetBold(true); }, u"<p><b>abc</b></p>" },
        { "bold off in the middle", u"<p><b>abcdef</b></p>", u"abc", u"abc", 3, 5,
            [](TQzEditorTextStyle& s) { s.fBold = true, s.SetBold(false); }, u"<p><b>ab</b>cd<b>ef</b></p>" },
        { "bold off to the last character", u"<p><b>abcdef</b></p>", u"abc", u"abc", 2, 6,
            [](TQzEditorTextStyle& s) { s.fBold = true, s.SetBold(false); }, u"<p><b>a</b>bcde<b>f</b></p>" },
        { "bold off on the second text of a b", u"<p><b>one<span>two</span></b></p>", u"two", u"two", 1, 4,
            [](TQzEditorTextStyle& s) { s.fBold = true, s.SetBold(false); }, u"<p><b>one</b><span>two</span></p>" },
        { "strong counts as b", u"<p><strong>abc</strong></p>", u"abc", u"abc", 1, 4,
            [](TQzEditorTextStyle& s) { s.fBold = true, s.SetBold(false); }, u"<p>abc</p>" },
        { "bold off where a style sets it", u"<p style=\"font-weight: bold\">abc</p>", u"abc", u"abc", 2, 3,
            [](TQzEditorTextStyle& s) { s.fBold = true, s.SetBold(false); },
            u"<p style=\"font-weight: bold\">a<span style=\"font-weight: normal\">b</span>c</p>" },
        { "line-through off where a style sets it", u"<p style=\"text-decoration: line-through\">abc</p>", u"abc",
            u"abc", 1, 3, [](TQzEditorTextStyle& s) { s.fStrikeout = true, s.SetStrikeout(false); },
            u"<p style=\"text-decoration: line-through\"><span style=\"text-decoration: none\">ab</span>c</p>" },
        { "italic", u"<p>abc</p>", u"abc", u"abc", 1, 4, [](TQzEditorTextStyle& s) { s.SetItalic(true); },
            u"<p><i>abc</i></p>" },
        { "underline", u"<p>abc</p>", u"abc", u"abc", 1, 4, [](TQzEditorTextStyle& s) { s.SetUnderline(true); },
            u"<p><u>abc</u></p>" },
        { "italic and underline", u"<p>abc</p>", u"abc", u"abc", 1, 4,
            [](TQzEditorTextStyle& s) { s.SetItalic(true), s.SetUnderline(true); }, u"<p><i><u>abc</u></i></p>" },
        { "superscript replaces subscript", u"<p>a<sub>bc</sub></p>", u"bc", u"bc", 1, 3,
            [](TQzEditorTextStyle& s) { s.SetSuperscript(true); }, u"<p>a<sup>bc</sup></p>" },
        { "colour twice", u"<p>abc</p>", u"abc", u"abc", 1, 4,
            [](TQzEditorTextStyle& s) { s.SetColor(0xFFFF0000), s.SetColor(0x800000FF); },
            u"<p><span style=\"color: #0000ff80;\">abc</span></p>" },
        { "text transform in CSS words", u"<p>abc</p>", u"abc", u"abc", 1, 4,
            [](TQzEditorTextStyle& s) { s.SetTextTransform(cttUpperCase); },
            u"<p><span style=\"text-transform: uppercase\">abc</span></p>" },
    };
    // Chromium's answers: where the rules leave the result open, and for
    // the mended tail (a tail of one character keeps its format), ours
    // must be the same markup. Elsewhere the rules differ on purpose
    // (Chromium's bold toggles; it merges wrappers across elements).
    std::map<std::string, std::string> chromium;
    std::ifstream in(std::string(QZ_TEST_DATA) + "/editing/chromium_formatting.txt");
    ASSERT_TRUE(in) << "no recorded answers";
    for (std::string line; std::getline(in, line);)
        if (const size_t tab = line.find('\t'); tab != std::string::npos)
            chromium[line.substr(0, tab)] = line.substr(tab + 1);
    const std::set<std::string> likeChromium { "bold inside a text", "bold off in the middle",
        "bold off to the last character", "strong counts as b", "italic", "underline",
        "superscript replaces subscript" };
    for (const TCase& c : cases) {
        if (likeChromium.count(c.Name)) {
            EXPECT_EQ(chromium[c.Name], U8(c.Want)) << c.Name;
        }
        TEditorFixture f;
        f.Show(c.Page);
        const plat::String before = f.Html();
        Select(f, c.From, c.FromPos, c.To, c.ToPos);
        const plat::String selected = f.Ed->Selection()->Text();
        c.Change(f.Ed->TextStyle);
        EXPECT_EQ(U8(Body(f)), U8(plat::String(c.Want) + u"\r\n")) << c.Name;
        // The selection is what it was.
        EXPECT_EQ(U8(f.Ed->Selection()->Text()), U8(selected)) << c.Name;
        while (f.Ed->CanUndo())
            f.Ed->Undo();
        EXPECT_EQ(U8(f.Html()), U8(before)) << c.Name;
    }
}

TEST(EditorFormatting, FontNamesStayInsideTheirDeclaration)
{
    TEditorFixture f;
    f.Show(u"<p>abc</p>");
    Select(f, u"abc", 1, u"abc", 4);
    f.Ed->TextStyle.SetFontName(u"Evil'\"><script>x</script>; color: red");
    EXPECT_EQ(f.Doc().Body()->UpTo(u"script"), nullptr);
    TElement* span = ElementCast(f.Text(u"abc")->Parent());
    ASSERT_EQ(span->Tag(), u"span");
    // One declaration: the name did not end the string, the declaration or
    // the attribute.
    EXPECT_EQ(span->Attributes()->Count(), 1);
    EXPECT_EQ(span->BaseStyle()->TextColor(), f.Ed->LastStyle.fColor);
    EXPECT_NE(span->GetAttribute(u"style").find(u"font-family"), plat::String::npos);
}

TEST(EditorFormatting, CtrlBOnAWordAndTheStyleTypingApplies)
{
    TEditorFixture f;
    f.Show(u"<p>alpha beta</p>");
    f.Ed->CarettoElement(f.Text(u"alpha"), 3, true, false);
    const plat::String before = f.Html();
    f.Key(u'B', { plat::ssCtrl });
    EXPECT_EQ(U8(Body(f)), "<p><b>alpha</b>&nbsp;beta</p>\r\n");
    EXPECT_FALSE(f.Ed->Selected());
    EXPECT_EQ(f.CurrentContent(), u"alpha");
    EXPECT_EQ(f.Ed->Caret.CurrentChar, 3);
    EXPECT_TRUE(f.Ed->TextStyle.fBold);
    f.Key(u'B', { plat::ssCtrl });
    // The cut texts keep their edge blanks visible as no-break spaces.
    EXPECT_EQ(U8(Body(f)), "<p>alpha&nbsp;beta</p>\r\n");
    f.Ed->Undo();
    f.Ed->Undo();
    EXPECT_EQ(U8(f.Html()), U8(before));

    // Ctrl+= and Ctrl+Shift+= (the plus key): subscript, superscript.
    f.Ed->CarettoElement(f.Text(u"alpha"), 8, true, false);
    f.Key(plat::vk::OemPlus, { plat::ssCtrl });
    EXPECT_EQ(U8(Body(f)), "<p>alpha&nbsp;<sub>beta</sub></p>\r\n");
    f.Key(plat::vk::OemPlus, { plat::ssCtrl, plat::ssShift });
    EXPECT_EQ(U8(Body(f)), "<p>alpha&nbsp;<sup>beta</sup></p>\r\n");

    // Ctrl+I must not type the tab it is.
    TEditorFixture g;
    g.Show(u"<p>alpha</p>");
    g.Ed->CarettoElement(g.Text(u"alpha"), 3, true, false);
    g.Win().Stroke(u'I', { plat::ssCtrl }, 9);
    EXPECT_EQ(U8(Body(g)), "<p><i>alpha</i></p>\r\n");
}

// A format set where no word can take it waits for the next typing: the
// typed characters go into one element of that format, and undo gives the
// page back byte for byte.
TEST(EditorFormatting, APendingStyleGoesToTheTypedText)
{
    struct TCase {
        const char* Name;
        const char16_t* Page;
        // The caret: between a full stop and a blank no word can be selected.
        const char16_t* At;
        int Pos;
        std::function<void(TQzEditorTextStyle&)> Set;
        const char16_t* Want;
    } cases[] = {
        { "bold", u"<p>ab. cd</p>", u"ab", 4, [](TQzEditorTextStyle& s) { s.SetBold(true); },
            u"<p>ab.<b>xyz</b>&nbsp;cd</p>" },
        { "bold and italic", u"<p>ab. cd</p>", u"ab", 4,
            [](TQzEditorTextStyle& s) { s.SetBold(true), s.SetItalic(true); }, u"<p>ab.<b><i>xyz</i></b>&nbsp;cd</p>" },
        { "a font", u"<p>ab. cd</p>", u"ab", 4, [](TQzEditorTextStyle& s) { s.SetFontName(u"Courier"); },
            u"<p>ab.<span style=\"font-family: 'Courier'\">xyz</span>&nbsp;cd</p>" },
        { "a size", u"<p>ab. cd</p>", u"ab", 4, [](TQzEditorTextStyle& s) { s.SetFontSizeValue(20, muPX); },
            u"<p>ab.<span style=\"font-size: 20px\">xyz</span>&nbsp;cd</p>" },
        { "a colour", u"<p>ab. cd</p>", u"ab", 4, [](TQzEditorTextStyle& s) { s.SetColor(0xFFFF0000); },
            u"<p>ab.<span style=\"color: #ff0000\">xyz</span>&nbsp;cd</p>" },
        { "bold off inside bold", u"<p><b>ab. cd</b></p>", u"ab", 4, [](TQzEditorTextStyle& s) { s.SetBold(false); },
            u"<p><b>ab.</b>xyz<b>&nbsp;cd</b></p>" },
        { "at a text's end", u"<p>ab.</p>", u"ab", 4, [](TQzEditorTextStyle& s) { s.SetBold(true); },
            u"<p>ab.<b>xyz</b></p>" },
        { "an empty paragraph's placeholder goes", u"<p>ab</p><p>\u00A0</p>", u"\u00A0", 1,
            [](TQzEditorTextStyle& s) { s.SetBold(true); }, u"<p>ab</p><p><b>xyz</b></p>" },
    };
    // Chromium puts the typed run into the same markup; it keeps a plain
    // space where we keep the blank after the run visible.
    std::map<std::string, std::string> chromium;
    std::ifstream in(std::string(QZ_TEST_DATA) + "/editing/chromium_formatting.txt");
    ASSERT_TRUE(in) << "no recorded answers";
    for (std::string line; std::getline(in, line);)
        if (const size_t tab = line.find('\t'); tab != std::string::npos)
            chromium[line.substr(0, tab)] = line.substr(tab + 1);
    for (const char* name : { "bold", "bold and italic", "bold off inside bold" }) {
        const auto c = std::find_if(std::begin(cases), std::end(cases), [&](const TCase& k) { return k.Name == std::string(name); });
        ASSERT_NE(c, std::end(cases));
        std::string ours = U8(c->Want);
        for (size_t at; (at = ours.find("&nbsp;")) != std::string::npos;)
            ours.replace(at, 6, " ");
        EXPECT_EQ(chromium[std::string("pending ") + name], ours) << name;
    }
    for (const TCase& c : cases) {
        TEditorFixture f;
        f.Show(c.Page);
        f.Ed->CarettoElement(f.Text(c.At), c.Pos, true, false);
        const plat::String before = f.Html();
        c.Set(f.Ed->TextStyle);
        EXPECT_TRUE(f.Ed->TextStyle.fStyleChanged) << c.Name;
        EXPECT_EQ(U8(f.Html()), U8(before)) << c.Name;
        EXPECT_EQ(f.Ed->History->Count(), 0) << c.Name;
        f.Win().TypeText(u"xyz");
        EXPECT_EQ(U8(Body(f)), U8(plat::String(c.Want) + u"\r\n")) << c.Name;
        EXPECT_TRUE(f.Text(u"xyz")) << c.Name << ": one text for the typed run";
        EXPECT_EQ(f.CurrentContent(), u"xyz") << c.Name;
        EXPECT_EQ(f.Ed->Caret.CurrentChar, 4) << c.Name;
        f.Ed->Undo();
        EXPECT_EQ(U8(f.Html()), U8(before)) << c.Name;
    }
}

// Moving the caret drops the format that waited for typing.
TEST(EditorFormatting, ACaretMoveDropsThePendingStyle)
{
    TEditorFixture f;
    f.Show(u"<p>ab. cd</p>");
    f.Ed->CarettoElement(f.Text(u"ab"), 4, true, false);
    f.Ed->TextStyle.SetBold(true);
    f.Key(plat::vk::Right);
    f.Key(plat::vk::Left);
    EXPECT_FALSE(f.Ed->TextStyle.fStyleChanged);
    EXPECT_FALSE(f.Ed->TextStyle.fBold);
    f.Win().TypeText(u"x");
    EXPECT_EQ(U8(Body(f)), "<p>ab.x cd</p>\r\n");
}

TEST(EditorFormatting, FontSizes)
{
    TEditorFixture f;
    f.Show(u"<p>abc <span style=\"font-size: 12pt\">twelve</span></p>");
    f.Ed->CarettoElement(f.Text(u"abc"), 2, true, false);
    EXPECT_FLOAT_EQ(f.Ed->TextStyle.GetFontSizeValue(muPt), 12);
    EXPECT_FLOAT_EQ(f.Ed->TextStyle.GetFontSizeValue(muPercent), 100);
    // Already that size throughout: nothing changes, no step.
    Select(f, u"twelve", 1, u"twelve", 7);
    const plat::String before = f.Html();
    f.Ed->TextStyle.SetFontSizeValue(12, muPt);
    EXPECT_EQ(f.Html(), before);
    EXPECT_EQ(f.Ed->History->Count(), 0);
    Select(f, u"abc", 1, u"abc", 3);
    f.Ed->TextStyle.SetFontSizeValue(20, muPX);
    EXPECT_EQ(U8(Body(f)),
        "<p><span style=\"font-size:20px;\">ab</span>c&nbsp;<span style=\"font-size: 12pt\">twelve</span></p>\r\n");
    f.Ed->Undo();
    EXPECT_EQ(U8(f.Html()), U8(before));

    TEditorFixture g;
    g.Show(u"<p>x</p>");
    g.Ed->SetCurrent(nullptr);
    EXPECT_THROW(g.Ed->TextStyle.GetFontSizeValue(muPt), EHtmlEditorException);
}

TEST(EditorFormatting, SelectionCSSTurnsAWhollySelectedScriptIntoASpan)
{
    TEditorFixture f;
    f.Show(u"<p>a<sub>bc</sub>d</p>");
    Select(f, u"a", 1, u"d", 2);
    f.Ed->SetSelectionCSS(u"color: #00ff00");
    // The paragraph is wholly selected: it takes the declaration itself.
    EXPECT_EQ(U8(Body(f)), "<p style=\"color: #00ff00;\">a<span>bc</span>d</p>\r\n");
}

TEST(EditorFormatting, TheFormatPainterCopiesInlineFormatToTheNextMouseSelection)
{
    TEditorFixture f;
    f.Show(u"<p style=\"font-style: italic\"><span style=\"color: #ff0000\"><b>source</b></span> and target</p>");
    Select(f, u"source", 1, u"source", 4);
    f.Ed->GetFormatFromSelection();
    const std::string painter = U8(f.Ed->FFormatPainter);
    // The colour and weight of the inline ancestors; the paragraph's
    // italic is not theirs, so the gaps are filled as plain text.
    EXPECT_EQ(painter,
        "background:none;color:#ff0000;font-family:'Times New Roman';font-size:16px;font-style:normal;"
        "font-weight:bold;text-decoration:none;vertical-align:inherit;");
    const plat::String before = f.Html();
    f.Ed->ResetSelection();
    TTextElement* t = f.Text(u" and");
    // The last word's block, from its first character to its end.
    const plat::TRectF r = t->LineBlocks[t->LineBlocks.Count() - 1]->RealRect();
    const int y = int((r.Top + r.Bottom) / 2), x1 = int(r.Left) + 1, x2 = int(r.Right) - 1;
    f.Win().Click(x1, y);
    f.Win().MouseDown(plat::mbLeft, {}, x1, y);
    f.Win().MouseMove({ plat::ssLeft }, (x1 + x2) / 2, y);
    f.Win().MouseMove({ plat::ssLeft }, x2, y);
    f.Win().MouseUp(plat::mbLeft, {}, x2, y);
    EXPECT_EQ(U8(f.Ed->Selection()->Text()), "target");
    EXPECT_EQ(U8(Body(f)),
        "<p style=\"font-style: italic\"><span style=\"color: #ff0000\"><b>source</b></span>&nbsp;and&nbsp;<span "
        "style=\"" + painter + "\">target</span></p>\r\n");
    EXPECT_TRUE(f.Ed->FFormatPainter.empty());
    f.Ed->Undo();
    EXPECT_EQ(U8(f.Html()), U8(before));
}

} // namespace qz::test

namespace qz::test {

// Bold over a selection that spans children of the body: the step holds
// those children, not the page; undo and redo give the markup back byte
// for byte, and the page looks as a fresh one with the same markup (the
// neighbours' place selectors answered anew) after the bold and after its
// undo, and the page's order as the indexes tell it holds. Over articles
// the bold lays out that run of the body's children alone, and so does its
// undo: where the page's widest lines lie elsewhere or in the run, far down
// a tall page, and beside or around a line that hangs out of the page.
TEST(EditorFormatting, BoldOverManyBlocksRecordsTheirSpanAlone)
{
    const plat::String head = u"<html><head><style>p + p { margin-top: 30px } p:last-child { color: red }"
                              u" p:nth-child(odd) { margin-left: 20px } .wide { white-space: nowrap }"
                              u"</style></head><body>";
    const plat::String rest = u"<h2>title</h2><p>one two</p><p>three four</p><div><p>five six</p></div><p>seven</p>"
                              u"<div class=a><h2>post</h2><p>alpha beta</p></div><div class=a><h2>next</h2>"
                              u"<p>gamma delta</p><ul><li>item</li></ul></div><p>a paragraph long enough to wrap in"
                              u" the view, whose lines are the widest of the page</p><p>last</p></body></html>";
    const plat::String page = head + rest;
    // The articles below a box so tall that single precision no longer
    // holds every 1/64 px where they stand.
    const plat::String tall = head + u"<div style=\"height: 300000px\"></div>" + rest;
    // An article with a line wider than the view: the page's content
    // reaches out beyond its box.
    const plat::String hanging = head
        + u"<h2>title</h2><p>zero</p><div class=a><h2>post</h2><p>alpha beta</p></div><div class=a><h2>wide</h2>"
          u"<p class=wide>this line does not wrap and is far wider than the view of the page</p></div>"
          u"<div class=a><h2>next</h2><p>gamma delta</p></div><p>last</p></body></html>";
    const struct {
        const char* Name;
        const plat::String& Page;
        const char16_t* From;
        int32_t FromPos;
        const char16_t* To;
        int32_t ToPos;
        // The bold, and its undo, lay out only the run.
        bool Partial = false;
    } cases[] = {
        { "paragraphs and a box", page, u"one", 5, u"five", 3 },
        { "whole paragraphs", page, u"three", 1, u"seven", 6 },
        { "within one paragraph", page, u"three", 2, u"three", 5 },
        { "paragraphs of the body", page, u"one", 5, u"three", 3 },
        { "to the paragraph before the last", page, u"three", 2, u"seven", 2 },
        // Boxes of blocks whose first margins meet the boxes' own.
        { "articles", page, u"alpha", 3, u"gamma", 3, true },
        { "a paragraph and an article", page, u"seven", 2, u"item", 3 },
        { "articles and the widest line", page, u"gamma", 3, u"a paragraph", 60, true },
        { "articles far down", tall, u"alpha", 3, u"gamma", 3, true },
        { "articles and a line out of the page", hanging, u"alpha", 3, u"gamma", 3, true },
        { "articles beside a line out of the page", hanging, u"zero", 2, u"alpha", 3, true },
    };
    // Indexes that say they hold give the page's order.
    const auto inOrder = [](TQzDocument& Doc) {
        if (Doc.IndexesStale)
            return true;
        for (TElement *e = &Doc, *n = e->NextElement(); n; e = n, n = n->NextElement())
            if (!(e->Index < n->Index))
                return false;
        return true;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TEditorFixture f(500, 400);
        f.Show(c.Page);
        f.Win().Update();
        // A page wider than the view is laid out for the view its scroll
        // bars leave on the layout after its first.
        f.Doc().Recalc();
        f.Win().Update();
        ASSERT_TRUE(f.Doc().LaidOutAsItStands());
        Select(f, c.From, c.FromPos, c.To, c.ToPos);
        const plat::String before = f.Html();
        f.Ed->TextStyle.fBold = false;
        uint64_t partial = f.Doc().PartialLayouts;
        f.Ed->TextStyle.SetBold(true);
        if (c.Partial) {
            EXPECT_EQ(f.Doc().PartialLayouts, partial + 1);
        }
        EXPECT_TRUE(f.Doc().LaidOutAsItStands());
        EXPECT_TRUE(inOrder(f.Doc()));
        const plat::String after = f.Html();
        ASSERT_NE(after, before);
        f.Win().Update();
        TEditorFixture bold(500, 400);
        bold.Show(after);
        bold.Win().Update();
        EXPECT_EQ(PageLooks(f.Doc()), PageLooks(bold.Doc()));
        EXPECT_EQ(f.Doc().ContentWidth, bold.Doc().ContentWidth);
        EXPECT_EQ(f.Doc().ContentHeight, bold.Doc().ContentHeight);
        ASSERT_EQ(f.Ed->History->Count(), 1);
        const plat::String& code = f.Ed->History->Stack.back()->ElementCode;
        EXPECT_EQ(code.find(u"title"), plat::String::npos) << U8(code);
        EXPECT_EQ(code.find(u"last"), plat::String::npos) << U8(code);
        partial = f.Doc().PartialLayouts;
        f.Ed->Undo();
        if (c.Partial) {
            EXPECT_EQ(f.Doc().PartialLayouts, partial + 1);
        }
        EXPECT_TRUE(inOrder(f.Doc()));
        f.Win().Update();
        EXPECT_EQ(f.Html(), before);
        TEditorFixture fresh(500, 400);
        fresh.Show(before);
        fresh.Win().Update();
        EXPECT_EQ(PageLooks(f.Doc()), PageLooks(fresh.Doc()));
        EXPECT_EQ(f.Doc().ContentWidth, fresh.Doc().ContentWidth);
        EXPECT_EQ(f.Doc().ContentHeight, fresh.Doc().ContentHeight);
        f.Ed->Redo();
        EXPECT_EQ(f.Html(), after);
        f.Ed->Undo();
        EXPECT_EQ(f.Html(), before);
    }
}

} // namespace qz::test

namespace qz::test {

// A format put on text inside some blocks finds the caret and the
// selection again from the first block's start. They must land where the page-wide
// positions the editor keeps elsewhere put them, the boundary rules
// included: a caret at the selection's start goes right of a boundary,
// a selection's end stays left of it.
TEST(EditorFormatting, AFormatInBlocksKeepsCaretAndSelectionAsPageWidePositions)
{
    const struct {
        const char* Name;
        const char16_t* Page;
        const char16_t *From, *To;
        int32_t FromPos, ToPos;
        // The caret's text and character.
        const char16_t* At;
        int32_t AtPos;
    } cases[] = {
        { "caret at the word's start, after a text ending where the block starts",
            u"<p>one two</p><p>three four</p>", u"three", u"three", 1, 6, u"three", 1 },
        { "caret in the word's middle", u"<p>one two</p><p>three four</p>", u"three", u"three", 1, 6, u"three", 3 },
        { "caret at the word's end", u"<p>one two</p><p>three four</p>", u"three", u"three", 1, 6, u"three", 6 },
        { "backward selection", u"<p>one two</p><p>three four</p>", u"three", u"three", 6, 1, u"three", 1 },
        { "selection ending at the block's end", u"<p>one</p><p>three four</p><p>five</p>", u"three", u"three",
            7, 11, u"three", 11 },
        { "word of the first block of the page", u"<p>alpha beta</p><p>gamma</p>", u"alpha", u"alpha", 1, 6,
            u"alpha", 1 },
        { "word in a nested inline", u"<p>a <b><i>word</i></b> b</p>", u"word", u"word", 1, 5, u"word", 1 },
        { "word over two inlines", u"<p>x <b>wo</b><i>rd</i> y</p>", u"wo", u"rd", 1, 3, u"rd", 3 },
        { "word in a list item", u"<ul><li>item one</li><li>item two</li></ul>", u"item two", u"item two", 6, 9,
            u"item two", 6 },
        { "word at a list item's start", u"<ul><li>item one</li><li>item two</li></ul>", u"item two", u"item two", 1,
            5, u"item two", 1 },
        { "word in a table cell", u"<table><tr><td>cell one</td><td>cell two</td></tr></table>", u"cell two",
            u"cell two", 1, 5, u"cell two", 1 },
        { "selection over two paragraphs", u"<p>one two</p><p>three four</p><p>five</p>", u"one", u"three", 5, 6,
            u"three", 6 },
        { "selection over three blocks, caret at its start", u"<p>one two</p><ul><li>three</li></ul><p>five six</p>",
            u"one", u"five", 5, 5, u"one", 5 },
        { "selection from a list item out of its list", u"<p>zero</p><ul><li>three four</li></ul><p>five</p>",
            u"three", u"five", 1, 3, u"three", 1 },
        { "word after an image block", u"<p><img width=\"10\" height=\"10\"></p><p>gamma</p>", u"gamma", u"gamma",
            2, 5, u"gamma", 2 },
    };
    const auto setUp = [](TEditorFixture& f, const auto& c) {
        f.Show(c.Page);
        TDocSelection& sel = *f.Ed->Selection();
        f.Ed->CarettoElement(f.Text(c.At), c.AtPos, true, false);
        sel.SetStartElement(f.Text(c.From));
        sel.StartPos = c.FromPos;
        sel.SetEndElement(f.Text(c.To));
        sel.EndPos = c.ToPos;
        return !sel.Empty();
    };
    for (const auto& c : cases) {
        TEditorFixture f;
        ASSERT_TRUE(setUp(f, c)) << c.Name;
        TDocSelection& sel = *f.Ed->Selection();
        // The page-wide positions, taken as the editor takes them.
        f.Ed->SaveCaret();
        const bool right = f.Ed->Caret.SelectRight;
        sel.SaveSelection();
        f.Ed->TagSelection(u"span", u"style=\"color: red\"");
        const TElement* cur = f.Ed->Current();
        const int32_t ch = f.Ed->Caret.CurrentChar;
        const TElement *s = sel.StartElement, *e = sel.EndElement;
        const int32_t sp = sel.StartPos, ep = sel.EndPos;
        f.Ed->Caret.SelectRight = right;
        f.Ed->RestoreCaret();
        sel.RestoreSelection();
        EXPECT_EQ(cur, f.Ed->Current()) << c.Name;
        EXPECT_EQ(ch, f.Ed->Caret.CurrentChar) << c.Name;
        EXPECT_EQ(s, sel.StartElement) << c.Name;
        EXPECT_EQ(sp, sel.StartPos) << c.Name;
        EXPECT_EQ(e, sel.EndElement) << c.Name;
        EXPECT_EQ(ep, sel.EndPos) << c.Name;
        EXPECT_FALSE(f.Ed->Caret.SelectRight) << c.Name;
    }
    // The colour of the toolbar keeps the selection around its change the
    // same way.
    for (const auto& c : cases) {
        TEditorFixture f;
        ASSERT_TRUE(setUp(f, c)) << c.Name;
        TDocSelection& sel = *f.Ed->Selection();
        sel.SaveSelection();
        const plat::String before = f.Html();
        f.Ed->TextStyle.SetColor(0xFF00FF00);
        ASSERT_NE(U8(f.Html()), U8(before)) << c.Name;
        const TElement *s = sel.StartElement, *e = sel.EndElement;
        const int32_t sp = sel.StartPos, ep = sel.EndPos;
        sel.RestoreSelection();
        EXPECT_EQ(s, sel.StartElement) << c.Name;
        EXPECT_EQ(sp, sel.StartPos) << c.Name;
        EXPECT_EQ(e, sel.EndElement) << c.Name;
        EXPECT_EQ(ep, sel.EndPos) << c.Name;
    }
}

} // namespace qz::test
