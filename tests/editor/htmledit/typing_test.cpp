#include <fstream>
#include <map>

#include "editortest.h"
#include "qz_test_data.h"
#include "qzeditcore/editservices.h"
#include "qztables/tableelement.h"
#include "htmldraw/element/flow.h"
#include "htmledit/edithelpers_p.h"

namespace qz::test {

namespace {

namespace vk = plat::vk;

// What the body holds, as the editor would save it.
plat::String Body(TEditorFixture& F)
{
    const plat::String h = F.Html();
    const size_t open = h.find(u"<body");
    const size_t start = h.find(u'>', open) + 1;
    plat::String b = h.substr(start, h.rfind(u"</body>") - start);
    while (!b.empty() && (b.back() == u'\n' || b.back() == u'\r'))
        b.pop_back();
    return b;
}

struct TEditCase {
    const char* Name;
    const char16_t* Before;
    // The caret: the first text that starts with At, at Pos.
    const char16_t* At;
    int Pos;
    // Typed as characters; 8 is Backspace, 127 Ctrl+Backspace and 0x7F00
    // the Delete key.
    std::u16string Keys;
    const char16_t* After;
    // The caret's text (its start) and position afterwards.
    const char16_t* CaretAt;
    int CaretPos;
};

constexpr char16_t kDel = 0x7F00;

// Runs the case, checks the result and that one undo gives back the page
// byte for byte.
void RunCase(const TEditCase& C)
{
    TEditorFixture f;
    f.Show(C.Before);
    TTextElement* t = f.Text(C.At);
    ASSERT_NE(t, nullptr) << C.Name;
    f.Ed->CarettoElement(t, C.Pos, true, false);
    const plat::String before = f.Html();
    for (char16_t k : C.Keys) {
        if (k == kDel)
            f.Key(vk::Delete);
        else
            f.Win().KeyPress(k);
    }
    EXPECT_EQ(Body(f), C.After) << C.Name;
    if (C.CaretAt) {
        EXPECT_EQ(f.CurrentContent().substr(0, plat::String(C.CaretAt).size()), C.CaretAt) << C.Name;
        EXPECT_EQ(f.Ed->Caret.CurrentChar, C.CaretPos) << C.Name;
    }
    if (plat::String(C.After) != Body(f) || before == f.Html())
        return;
    if (C.Keys.size() == 1) {
        EXPECT_EQ(f.Ed->History->Count(), 1) << C.Name;
    }
    while (f.Ed->CanUndo())
        f.Ed->Undo();
    EXPECT_EQ(f.Html(), before) << C.Name << " (undo)";
}

} // namespace

TEST(EditorTyping, CharactersAtTheCaret)
{
    const TEditCase cases[] = {
        { "middle", u"<p>abc</p>", u"abc", 2, u"xy", u"<p>axybc</p>", u"axybc", 4 },
        { "end", u"<p>abc</p>", u"abc", 4, u"d", u"<p>abcd</p>", u"abcd", 5 },
        { "start", u"<p>abc</p><p>next</p>", u"next", 1, u"N", u"<p>abc</p><p>Nnext</p>", u"Nnext", 2 },
        { "pair", u"<p>ab</p>", u"ab", 2, u"\U0001F600", u"<p>a&#x01F600;b</p>", u"a\U0001F600b", 4 },
        { "comma after a space", u"<p>word x</p>", u"word", 6, u",", u"<p>word,x</p>", u"word,x", 6 },
        { "placeholder", u"<p>&nbsp;</p>", u"\u00A0", 1, u"q", u"<p>q</p>", u"q", 2 },
        { "link end", u"<p><a href=\"u\">link</a></p>", u"link", 5, u"s", u"<p><a href=\"u\">link</a>s</p>", u"s", 2 },
        { "inside a link", u"<p><a href=\"u\">link</a></p>", u"link", 3, u"n", u"<p><a href=\"u\">linnk</a></p>", u"linnk", 4 },
        { "before a line break", u"<p>ab<br>cd</p>", u"cd", 1, u"x", u"<p>ab<br/>xcd</p>", u"xcd", 2 },
    };
    for (const TEditCase& c : cases)
        RunCase(c);
}

// The first key typed on a page just shown lays out the edited paragraph
// alone, as every later key does: a page taller or wider than its view
// settles its scroll bars when shown, not at the first edit. What the key
// leaves looks as a fresh page of the same markup.
TEST(EditorTyping, TheFirstKeyOnAShownPageIsLaidOutInPart)
{
    const struct {
        const char* Name;
        int LineWidth; // 0: none wider than the text
        bool Floats, Tall;
        int ShownWidth = 500; // then narrowed to 500
    } cases[] = {
        { "narrow", 0, false, true },
        { "narrow with floats", 0, true, true },
        { "wide", 900, false, true },
        { "wide with floats", 900, true, true },
        { "wide and short", 900, false, false },
        { "wide once narrowed", 600, false, true, 700 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const bool wide = c.LineWidth > 0;
        std::string html = wide ? "<div style=\"width: " + std::to_string(c.LineWidth) + "px\">a wide line</div>" : "";
        for (int i = 0; i < (c.Tall ? 60 : 3); ++i) {
            if (c.Floats && i % 10 == 0)
                html += "<div style=\"float: left; width: 120px; height: 90px\">box</div>";
            html += "<p>Paragraph " + std::to_string(i) + " holds words that wrap beside a float.</p>";
        }
        TEditorFixture f(c.ShownWidth, 400);
        f.Show(plat::UTF8ToString("<html><body>" + html + "</body></html>"));
        f.Win().Update();
        if (c.ShownWidth != 500) {
            f.Ed->SetBounds(500, 400);
            f.Host.ProcessMessages();
            f.Win().Update();
        }
        TTextElement* t = f.Text(c.Tall ? u"Paragraph 31 " : u"Paragraph 1 ");
        ASSERT_NE(t, nullptr);
        f.Ed->CarettoElement(t, t->LastChar() + 1, true, false);
        f.Win().Update();
        const uint64_t partial = f.Doc().PartialLayouts;
        f.Win().KeyPress(u'x');
        EXPECT_EQ(f.Doc().PartialLayouts, partial + 1);
        f.Win().Update();
        EXPECT_TRUE(f.Doc().LaidOutAsItStands());
        TEditorFixture fresh(500, 400);
        fresh.Show(f.Html());
        fresh.Win().Update();
        EXPECT_EQ(PageLooks(f.Doc()), PageLooks(fresh.Doc()));
        EXPECT_EQ(f.Doc().ContentWidth, fresh.Doc().ContentWidth);
        EXPECT_EQ(f.Doc().ContentHeight, fresh.Doc().ContentHeight);
        EXPECT_EQ(f.Doc().Scene.ViewPort, fresh.Doc().Scene.ViewPort);
        // A page no wider than its view is laid out once when shown, as
        // one forced layout lays out its boxes.
        if (!wide) {
            const uint64_t shown = fresh.Doc().BoxLayouts;
            fresh.Doc().Recalc();
            EXPECT_EQ(fresh.Doc().BoxLayouts - shown, shown);
        }
        // The first key after an undo takes the partial path too.
        f.Ed->Undo();
        f.Win().Update();
        f.Ed->CarettoElement(f.Text(c.Tall ? u"Paragraph 31 " : u"Paragraph 1 "), 1, true, false);
        f.Win().Update();
        const uint64_t undone = f.Doc().PartialLayouts;
        f.Win().KeyPress(u'y');
        EXPECT_EQ(f.Doc().PartialLayouts, undone + 1);
    }
}

// On a picture the caret stands before it (1) or after it (2), and what is
// typed lands on that side, in a text of its own.
TEST(EditorTyping, BesideAPictureOnTheCaretsSide)
{
    const struct {
        int32_t At;
        const char16_t* Want;
    } rows[] = { { 1, u"<p>abZ<img src=\"x.png\"/></p>" }, { 2, u"<p>ab<img src=\"x.png\"/>Z</p>" } };
    for (const auto& r : rows) {
        TEditorFixture f;
        f.Show(u"<p>ab<img src=\"x.png\"></p>");
        const plat::String before = f.Html();
        TElement* img = nullptr;
        for (TElement* e = &f.Doc(); e && !img; e = e->NextElement())
            if (e->Tag() == u"img")
                img = e;
        ASSERT_NE(img, nullptr);
        f.Ed->CarettoElement(img, r.At, true, false);
        f.Ed->AddChar(u'Z');
        EXPECT_EQ(f.BodyHtml(), plat::String(r.Want)) << r.At;
        f.Ed->AddChar(u'Y');
        EXPECT_NE(f.BodyHtml().find(u"ZY"), plat::String::npos) << r.At;
        while (f.Ed->CanUndo())
            f.Ed->Undo();
        EXPECT_EQ(f.Html(), before) << r.At;
    }
}

TEST(EditorTyping, ALoneHighSurrogateWaitsAndARunIsOneStep)
{
    TEditorFixture f;
    f.Show(u"<p>ab</p>");
    f.Ed->CarettoElement(f.Text(u"ab"), 3, true, false);
    const plat::String before = f.Html();
    // A low half alone is no character.
    f.Ed->AddChar(0xDE00);
    EXPECT_EQ(f.Html(), before);
    EXPECT_EQ(f.Ed->History->Count(), 0);
    f.Ed->AddChar(0xD83D);
    EXPECT_EQ(f.Html(), before);
    EXPECT_EQ(f.Ed->History->Count(), 0);
    f.Ed->AddChar(0xDE00);
    for (char16_t c : plat::String(u"cde"))
        f.Ed->AddChar(c);
    EXPECT_EQ(Body(f), u"<p>ab&#x01F600;cde</p>");
    EXPECT_EQ(f.Ed->History->Count(), 1);
    EXPECT_TRUE(f.Ed->Modified());
    f.Ed->Undo();
    EXPECT_EQ(f.Html(), before);
}

TEST(EditorTyping, RefusedWhereTheTextIsNotEditable)
{
    TEditorFixture f;
    f.Show(u"<p>ab</p><p contenteditable=\"false\">fixed</p><xtemplate><p>tpl</p></xtemplate>");
    for (const char16_t* at : { u"fixed", u"tpl" }) {
        if (!f.Text(at))
            continue;
        f.Ed->CarettoElement(f.Text(at), 2, true, false);
        const plat::String before = f.Html();
        f.Win().KeyPress(u'x');
        EXPECT_EQ(f.Html(), before);
        EXPECT_EQ(f.Ed->History->Count(), 0);
    }
}

TEST(EditorTyping, ReadOnlyEditorTypesNothing)
{
    TEditorFixture f;
    f.Show(u"<p>ab</p>");
    f.Ed->SetReadOnly(true);
    const plat::String before = f.Html();
    f.Win().KeyPress(u'x');
    f.Win().KeyPress(8);
    f.Key(vk::Delete);
    EXPECT_EQ(f.Html(), before);
}

TEST(EditorTyping, TypingReplacesTheSelection)
{
    TEditorFixture f;
    f.Show(u"<p>first line</p><p>second</p>");
    f.Ed->CarettoElement(f.Text(u"first"), 3, true, false);
    const plat::String before = f.Html();
    f.Ed->UpdateSelectionAnchor({ plat::ssShift });
    for (int i = 0; i < 3; ++i)
        f.Key(vk::Right, { plat::ssShift });
    EXPECT_EQ(f.Ed->Selection()->Text(), u"rst");
    f.Win().KeyPress(u'X');
    EXPECT_EQ(Body(f), u"<p>fiX line</p><p>second</p>");
    EXPECT_EQ(f.Ed->Caret.CurrentChar, 4);
    f.Ed->Undo();
    f.Ed->Undo();
    EXPECT_EQ(f.Html(), before);
}

namespace {

// Completes "predict" from any start of it, and records what it was asked.
struct TPredictor : IQzWordPredictor {
    std::vector<std::pair<plat::String, plat::String>> Asked;
    plat::String Predict(const plat::String& PreviousLine, const plat::String& Line) override
    {
        Asked.emplace_back(PreviousLine, Line);
        const plat::String word = u"predict";
        return !Line.empty() && word.starts_with(Line) ? word : plat::String();
    }
};

struct TPredictorSlot {
    std::shared_ptr<TPredictor> P = std::make_shared<TPredictor>();
    TPredictorSlot() { QzWordPredictor = P; }
    ~TPredictorSlot() { QzWordPredictor.reset(); }
};

} // namespace

// The word being typed at a line's end is completed by Tab, as one step;
// in the middle of a word, after a caret move or without a predictor
// nothing is proposed and Tab does what it does anyway.
TEST(EditorTyping, WordPredictionCompletesTheWordWithTab)
{
    {
        TPredictorSlot slot;
        TEditorFixture f;
        f.Show(u"<p>say </p>");
        f.Ed->CarettoElement(f.Text(u"say"), 5, true, false);
        const plat::String before = f.Html();
        for (char16_t c : plat::String(u"pre"))
            f.Win().KeyPress(c);
        EXPECT_EQ(f.Ed->PredictedWord(), u"predict");
        EXPECT_EQ(f.Ed->PredictedTail(), u"dict");
        ASSERT_FALSE(slot.P->Asked.empty());
        EXPECT_EQ(slot.P->Asked.back().second, u"pre");
        EXPECT_EQ(plat::Trim(slot.P->Asked.back().first), u"say");
        f.Win().KeyPress(9);
        EXPECT_EQ(Body(f), u"<p>say predict&nbsp;</p>");
        EXPECT_EQ(f.Ed->Caret.CurrentChar, 13);
        EXPECT_TRUE(f.Ed->PredictedTail().empty());
        f.Ed->Undo();
        EXPECT_EQ(Body(f), u"<p>say pre</p>");
        while (f.Ed->CanUndo())
            f.Ed->Undo();
        EXPECT_EQ(f.Html(), before);

        // Typed inside a word: the rest of the word follows the caret.
        f.Show(u"<p>prct</p>");
        f.Ed->CarettoElement(f.Text(u"prct"), 3, true, false);
        f.Win().KeyPress(u'e');
        EXPECT_TRUE(f.Ed->PredictedWord().empty());

        // A move leaves the proposal behind.
        f.Show(u"<p>x</p>");
        f.Ed->CarettoElement(f.Text(u"x"), 2, true, false);
        f.Win().KeyPress(u' ');
        f.Win().KeyPress(u'p');
        EXPECT_EQ(f.Ed->PredictedTail(), u"redict");
        f.Key(vk::Left);
        EXPECT_TRUE(f.Ed->PredictedTail().empty());
    }
    TEditorFixture f;
    f.Show(u"<p>pre</p>");
    f.Ed->CarettoElement(f.Text(u"pre"), 4, true, false);
    f.Win().KeyPress(u'd');
    EXPECT_TRUE(f.Ed->PredictedWord().empty());
}

// The untyped tail of the proposal shows faint right of the typed word,
// and goes with the proposal.
TEST(EditorTyping, APredictedWordShowsFaintAfterTheTypedPart)
{
    TPredictorSlot slot;
    TEditorFixture f;
    f.Show(u"<p style='font-size: 20px'>say </p>");
    f.Ed->CarettoElement(f.Text(u"say"), 5, true, false);
    for (char16_t c : plat::String(u"pre"))
        f.Win().KeyPress(c);
    ASSERT_EQ(f.Ed->PredictedTail(), u"dict");
    const plat::TRectF r = f.Ed->CurrentRun(true)->RealRect();
    const auto inkRight = [&] {
        f.Ed->Repaint();
        f.Host.ProcessMessages();
        const plat::TBitmap32& b = f.Win().BackBuffer();
        int ink = 0;
        uint32_t darkest = 0xFF;
        for (int y = int(r.Top); y < int(r.Bottom) && y < b.Height(); ++y)
            for (int x = int(r.Right) + 2; x < int(r.Right) + 60 && x < b.Width(); ++x) {
                const uint32_t p = b.Pixel(x, y), g = (p >> 8) & 0xFF;
                if (g < 0xF0)
                    ++ink, darkest = std::min(darkest, g);
            }
        return std::make_pair(ink, darkest);
    };
    const auto [ink, darkest] = inkRight();
    EXPECT_GT(ink, 20);
    // Faint: black text at 40 % is no darker than a mid grey.
    EXPECT_GT(darkest, 0x70u);
    f.Key(vk::Left);
    EXPECT_EQ(inkRight().first, 0);
}

TEST(EditorDeleting, DeleteKey)
{
    const TEditCase cases[] = {
        { "a character", u"<p>abc</p>", u"abc", 2, { kDel }, u"<p>ac</p>", u"ac", 2 },
        { "a pair", u"<p>a\U0001F600b</p>", u"a", 2, { kDel }, u"<p>ab</p>", u"ab", 2 },
        { "join the next paragraph", u"<p>ab</p><p>cd</p>", u"ab", 3, { kDel }, u"<p>abcd</p>", u"ab", 3 },
        { "join keeps formatting", u"<p>ab</p><p><b>cd</b> e</p>", u"ab", 3, { kDel }, u"<p>ab<b>cd</b> e</p>", u"ab", 3 },
        { "a line break", u"<p>ab<br>cd</p>", u"ab", 3, { kDel }, u"<p>abcd</p>", u"ab", 3 },
        { "the table after stays", u"<p>ab</p><table><tbody><tr><td>c</td></tr></tbody></table>", u"ab", 3, { kDel },
            u"<p>ab</p><table><tbody><tr><td>c</td></tr></tbody></table>", u"ab", 3 },
        { "not out of a cell", u"<table><tbody><tr><td>c</td><td>d</td></tr></tbody></table>", u"c", 2, { kDel },
            u"<table><tbody><tr><td>c</td><td>d</td></tr></tbody></table>", u"c", 2 },
        { "the last character keeps the paragraph", u"<p>x</p><p>y</p>", u"x", 1, { kDel }, u"<p>&nbsp;</p><p>y</p>",
            u"\u00A0", 1 },
        { "the end of the document", u"<p>ab</p>", u"ab", 3, { kDel }, u"<p>ab</p>", u"ab", 3 },
        { "a list item joins the next", u"<ul><li>one</li><li>two</li></ul>", u"one", 4, { kDel }, u"<ul><li>onetwo</li></ul>",
            u"one", 4 },
        { "a list of one empty item goes", u"<p>ab</p><ul><li>&nbsp;</li></ul><p>z</p>", u"ab", 3, { kDel },
            u"<p>ab</p><p>z</p>", u"ab", 3 },
        { "a list without items goes", u"<p>ab</p><ol></ol><p>z</p>", u"ab", 3, { kDel }, u"<p>ab</p><p>z</p>", u"ab", 3 },
        { "an empty first item goes", u"<p>ab</p><ul><li></li><li>c</li></ul>", u"ab", 3, { kDel },
            u"<p>ab</p><ul><li>c</li></ul>", u"ab", 3 },
        { "two lists of a kind merge", u"<ul><li>a</li></ul><ul><li>b</li><li>c</li></ul>", u"a", 2, { kDel },
            u"<ul><li>a</li><li>b</li><li>c</li></ul>", u"a", 2 },
        { "lists of two kinds do not merge", u"<ul><li>a</li></ul><ol><li>b</li></ol>", u"a", 2, { kDel },
            u"<ul><li>ab</li></ul>", u"a", 2 },
        { "the document's last letter takes its formatting along", u"<p><b>x</b></p>", u"x", 1, { kDel },
            u"<p>&nbsp;</p>", u"\u00A0", 1 },
        { "a bold letter before more text keeps its formatting", u"<p><b>x</b></p><p>y</p>", u"x", 1, { kDel },
            u"<p><b>&nbsp;</b></p><p>y</p>", u"\u00A0", 1 },
        { "a footnote goes whole", u"<p>ab<span class=\"footnote\">note</span>cd</p>", u"note", 2, { kDel },
            u"<p>abcd</p>", u"cd", 1 },
        { "a footnote right after the text goes whole", u"<p>ab<span class=\"footnote\"><i>n</i></span></p><p>c</p>",
            u"ab", 3, { kDel }, u"<p>ab</p><p>c</p>", u"ab", 3 },
    };
    for (const TEditCase& c : cases)
        RunCase(c);
}

TEST(EditorDeleting, Backspace)
{
    const TEditCase cases[] = {
        { "after three letters", u"<p>abc</p>", u"abc", 4, { 8 }, u"<p>ab</p>", u"ab", 3 },
        { "after a pair", u"<p>a\U0001F600b</p>", u"a", 4, { 8 }, u"<p>ab</p>", u"ab", 2 },
        { "join the previous paragraph", u"<p>ab</p><p>cd</p>", u"cd", 1, { 8 }, u"<p>abcd</p>", u"ab", 3 },
        { "the start of the document", u"<p>ab</p><p>cd</p>", u"ab", 1, { 8 }, u"<p>ab</p><p>cd</p>", u"ab", 1 },
        { "not into the previous cell", u"<table><tbody><tr><td>c</td><td>d</td></tr></tbody></table>", u"d", 1, { 8 },
            u"<table><tbody><tr><td>c</td><td>d</td></tr></tbody></table>", u"d", 1 },
        { "a rule before", u"<p>ab</p><hr><p>cd</p>", u"cd", 1, { 8 }, u"<p>ab</p><p>cd</p>", u"cd", 1 },
        { "the only character", u"<p>x</p>", u"x", 2, { 8 }, u"<p>&nbsp;</p>", u"\u00A0", 1 },
        { "Ctrl+Backspace after two words", u"<p>one two</p>", u"one", 8, { 127 }, u"<p>one&nbsp;</p>", u"one", 5 },
        { "Ctrl+Backspace over a split word", u"<p>ab <b>c</b>d</p>", u"d", 2, { 127 }, u"<p>ab&nbsp;</p>", u"ab", 4 },
        { "Ctrl+Backspace at a paragraph's start", u"<p>ab</p><p>cd</p>", u"cd", 1, { 127 }, u"<p>abcd</p>", u"ab", 3 },
        { "a first item's content goes before the list", u"<p>z</p><ul><li>a</li><li>b</li></ul>", u"a", 1, { 8 },
            u"<p>z</p>a<ul><li>b</li></ul>", u"a", 1 },
        { "an only item leaves the list as a paragraph", u"<p>z</p><ul><li><b>a</b>c</li></ul>", u"a", 1, { 8 },
            u"<p>z</p><p><b>a</b>c</p>", u"a", 1 },
        { "at the document's start too", u"<ol><li>a</li><li>b</li></ol>", u"a", 1, { 8 }, u"a<ol><li>b</li></ol>", u"a", 1 },
        { "a later item joins the one before", u"<ul><li>a</li><li>b</li></ul>", u"b", 1, { 8 }, u"<ul><li>ab</li></ul>",
            u"a", 2 },
        { "a nested first item moves up a level", u"<ul><li>a<ul><li>b</li></ul></li></ul>", u"b", 1, { 8 },
            u"<ul><li>a</li><li>b</li></ul>", nullptr, 0 },
        { "a footnote goes whole", u"<p>ab<span class=\"footnote\">note</span>cd</p>", u"note", 2, { 8 }, u"<p>abcd</p>",
            u"cd", 1 },
    };
    for (const TEditCase& c : cases)
        RunCase(c);
}

TEST(EditorDeleting, TheSelection)
{
    struct TRow {
        const char* Name;
        const char16_t* Before;
        const char16_t* From;
        int FromPos;
        const char16_t* To;
        int ToPos;
        char16_t Key;
        const char16_t* After;
    } rows[] = {
        { "in one text", u"<p>abcdef</p>", u"abc", 2, u"abc", 5, 8, u"<p>aef</p>" },
        { "across paragraphs", u"<p>abc</p><p>mid</p><p>def</p>", u"abc", 2, u"def", 3, kDel, u"<p>af</p>" },
        { "backwards", u"<p>abc</p><p>def</p>", u"def", 2, u"abc", 3, 8, u"<p>abef</p>" },
        { "a table wholly inside", u"<p>abc</p><table><tbody><tr><td>x</td></tr></tbody></table><p>def</p>", u"abc", 3,
            u"def", 2, 8, u"<p>abef</p>" },
        { "everything", u"<p>abc</p><ul><li>x</li></ul><p>def</p>", u"abc", 1, u"def", 4, kDel, u"<p>&nbsp;</p>" },
    };
    for (const TRow& r : rows) {
        TEditorFixture f;
        f.Show(r.Before);
        const plat::String before = f.Html();
        f.Ed->CarettoElement(f.Text(r.From), r.FromPos, true, false);
        TDocSelection& sel = *f.Doc().Selection;
        sel.SetStartElement(f.Text(r.From));
        sel.StartPos = r.FromPos;
        sel.SetEndElement(f.Text(r.To));
        sel.EndPos = r.ToPos;
        if (r.Key == kDel)
            f.Key(vk::Delete);
        else
            f.Win().KeyPress(r.Key);
        EXPECT_EQ(Body(f), r.After) << r.Name;
        EXPECT_FALSE(f.Ed->Selected()) << r.Name;
        EXPECT_EQ(f.Ed->History->Count(), 1) << r.Name;
        f.Ed->Undo();
        EXPECT_EQ(f.Html(), before) << r.Name << " (undo)";
    }
}

// A selection that ends in an item emptied by an earlier deletion: nothing
// of that item is left to join, and the paragraph after the list, which the
// selection never reached, stays where it is; the undo brings back the page
// as it was.
TEST(EditorDeleting, TheSelectionToAnEmptiedItem)
{
    TEditorFixture f;
    f.Show(u"<ul><li>item</li><li>next</li></ul><p>after</p>");
    const plat::String first = f.Html();
    f.Key(vk::Down);
    f.Key(vk::End, { plat::ssShift });
    f.Win().KeyPress(127);
    const plat::String emptied = f.Html();
    f.Key(vk::Up, { plat::ssCtrl, plat::ssShift });
    f.Win().KeyPress(8);
    EXPECT_EQ(Body(f), u"<ul><li>&nbsp;</li></ul><p>after</p>");
    f.Ed->Undo();
    EXPECT_EQ(f.Html(), emptied);
    f.Ed->Undo();
    EXPECT_EQ(f.Html(), first);
}

TEST(EditorDeleting, SelectedCellsAndAll)
{
    const char16_t* table = u"<table><tbody><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></tbody></table>";
    struct TRow {
        const char* Name;
        const char16_t* Before;
        // The cells the selection runs between (their texts).
        const char16_t* From;
        const char16_t* To;
        char16_t Key;
        const char16_t* After;
        const char16_t* CaretAt;
    } rows[] = {
        { "part of a table: the cells are emptied", table, u"a", u"b", kDel,
            u"<table><tbody><tr><td>&nbsp;</td><td>&nbsp;</td></tr><tr><td>c</td><td>d</td></tr></tbody></table><p>z</p>",
            u"\u00A0" },
        { "a column", table, u"b", u"d", 8,
            u"<table><tbody><tr><td>a</td><td>&nbsp;</td></tr><tr><td>c</td><td>&nbsp;</td></tr></tbody></table><p>z</p>",
            u"\u00A0" },
        { "the whole table goes", table, u"a", u"d", kDel, u"<p>z</p>", u"z" },
    };
    for (const TRow& r : rows) {
        TEditorFixture f;
        f.Show(plat::String(r.Before) + u"<p>z</p>");
        const plat::String before = f.Html();
        TDocSelection& sel = *f.Doc().Selection;
        sel.SetStartElement(f.Text(r.From)->Parent());
        sel.SetEndElement(f.Text(r.To)->Parent());
        ASSERT_TRUE(sel.CellMode) << r.Name;
        if (r.Key == kDel)
            f.Key(vk::Delete);
        else
            f.Win().KeyPress(r.Key);
        EXPECT_EQ(Body(f), r.After) << r.Name;
        EXPECT_EQ(f.CurrentContent(), r.CaretAt) << r.Name;
        EXPECT_FALSE(f.Ed->Selected()) << r.Name;
        EXPECT_EQ(f.Ed->History->Count(), 1) << r.Name;
        f.Ed->Undo();
        EXPECT_EQ(f.Html(), before) << r.Name << " (undo)";
    }

    // Ctrl+A and a typed letter: one paragraph of the letter.
    TEditorFixture f;
    f.Show(u"<h1>t</h1><p>ab</p><table><tbody><tr><td>c</td></tr></tbody></table>");
    const plat::String before = f.Html();
    f.Key(u'A', { plat::ssCtrl });
    f.Key(vk::Delete);
    EXPECT_EQ(Body(f), u"<p>&nbsp;</p>");
    EXPECT_EQ(f.CurrentContent(), u"\u00A0");
    f.Win().KeyPress(u'x');
    EXPECT_EQ(Body(f), u"<p>x</p>");
    while (f.Ed->CanUndo())
        f.Ed->Undo();
    EXPECT_EQ(f.Html(), before);
}

TEST(EditorDeleting, TableRows)
{
    const char16_t* page = u"<table><tbody><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></tbody></table><p>z</p>";
    struct TRow {
        const char* Name;
        const char16_t* Before;
        int Row;
        bool Track;
        const char16_t* After;
        // Where the caret stood (in the row) and went.
        const char16_t* CaretFrom;
        const char16_t* CaretTo;
    } rows[] = {
        { "first row", page, 0, false,
            u"<table><tbody><tr><td>c</td><td>d</td></tr></tbody></table><p>z</p>", u"b", u"c" },
        { "last row", page, 1, false,
            u"<table><tbody><tr><td>a</td><td>b</td></tr></tbody></table><p>z</p>", u"d", u"z" },
        { "the only row takes the table", u"<p>y</p><table><tbody><tr><td>a</td></tr></tbody></table>", 0, false,
            u"<p>y</p>", u"a", u"y" },
        { "tracked: marked, kept", page, 0, true,
            u"<table><tbody><tr class=\"_deleted\" title=\"&lt;b&gt;me&lt;/b&gt; 2026-12-25 10:30:00\"><td>a</td><td>b</td></tr>"
            u"<tr><td>c</td><td>d</td></tr></tbody></table><p>z</p>",
            u"a", u"c" },
    };
    for (const TRow& r : rows) {
        TEditorFixture f;
        f.Show(r.Before);
        f.Ed->TrackChanges = r.Track;
        f.Ed->Author = u"me";
        f.Ed->ChangeClock = [] { return plat::EncodeDate(2026, 12, 25) + plat::EncodeTime(10, 30, 0, 0); };
        f.Ed->CarettoElement(f.Text(r.CaretFrom), 1, true, false);
        const plat::String before = f.Html();
        auto* table = static_cast<TTableElement*>(ElementCast(f.Text(u"a")->UpTo(u"table")));
        f.Ed->DeleteTableRow(table, r.Row);
        EXPECT_EQ(Body(f), r.After) << r.Name;
        EXPECT_EQ(f.CurrentContent(), r.CaretTo) << r.Name;
        EXPECT_EQ(f.Ed->History->Count(), 1) << r.Name;
        f.Ed->Undo();
        EXPECT_EQ(f.Html(), before) << r.Name << " (undo)";
    }
    TEditorFixture f;
    f.Show(page);
    const plat::String before = f.Html();
    auto* table = static_cast<TTableElement*>(ElementCast(f.Text(u"a")->UpTo(u"table")));
    for (int row : { -1, 2 })
        EXPECT_THROW(f.Ed->DeleteTableRow(table, row), EHtmlEditorException) << row;
    EXPECT_EQ(f.Html(), before);
    EXPECT_EQ(f.Ed->History->Count(), 0);
}

TEST(EditorDeleting, TrailingEmptyParagraphs)
{
    const struct {
        const char16_t* Before;
        const char16_t* After;
        int Steps;
    } cases[] = {
        { u"<p>a</p><p>&nbsp;</p>\n<p><br></p>", u"<p>a</p>", 1 },
        // Not the default paragraph, or not empty: kept.
        { u"<p>a</p><div>&nbsp;</div>", u"<p>a</p><div>&nbsp;</div>", 0 },
        { u"<p>a</p><p>&nbsp;</p><p>b</p>", u"<p>a</p><p>&nbsp;</p><p>b</p>", 0 },
        // The page's only paragraph holds the caret.
        { u"<p>&nbsp;</p><p>&nbsp;</p>", u"<p>&nbsp;</p>", 1 },
    };
    for (const auto& c : cases) {
        TEditorFixture f;
        f.Show(c.Before);
        f.Ed->CaretEnd();
        const plat::String before = f.Html();
        f.Ed->RemoveTrailingEmptyPara();
        plat::String body = Body(f);
        EXPECT_EQ(body, c.After) << plat::StringToUTF8(c.Before);
        EXPECT_EQ(f.Ed->History->Count(), c.Steps) << plat::StringToUTF8(c.Before);
        ASSERT_NE(f.Ed->Current(), nullptr);
        EXPECT_TRUE(editdetail::IsInside(&f.Doc(), f.Ed->Current()));
        if (c.Steps) {
            f.Ed->Undo();
            EXPECT_EQ(f.Html(), before) << plat::StringToUTF8(c.Before) << " (undo)";
        }
    }
}

// Shift+Delete and Ctrl+X put the selection on the clipboard and delete it
// as one step; a read-only editor's cut only copies.
TEST(EditorDeleting, CutToTheClipboard)
{
    for (int way = 0; way < 3; ++way) {
        TEditorFixture f;
        f.Show(u"<p>abcdef</p>");
        f.Ed->SetReadOnly(way == 2);
        const plat::String before = f.Html();
        TDocSelection& sel = *f.Doc().Selection;
        sel.SetStartElement(f.Text(u"abc"));
        sel.StartPos = 2;
        sel.SetEndElement(f.Text(u"abc"));
        sel.EndPos = 4;
        if (way == 1)
            f.Key(u'X', { plat::ssCtrl });
        else if (way == 0)
            f.Key(vk::Delete, { plat::ssShift });
        else
            f.Ed->CutSelectiontoClipboard();
        const auto text = f.Host.Clipboard().GetFormat("text/plain;charset=utf-8");
        EXPECT_EQ(std::string(text.begin(), text.end()), "bc") << way;
        if (way == 2) {
            EXPECT_EQ(f.Html(), before);
            continue;
        }
        EXPECT_EQ(Body(f), u"<p>adef</p>") << way;
        EXPECT_EQ(f.Ed->History->Count(), 1) << way;
        f.Ed->Undo();
        EXPECT_EQ(f.Html(), before) << way;
    }
}

} // namespace qz::test

namespace qz::test {

TEST(EditorEnter, SplitsAndNewBlocks)
{
    const TEditCase cases[] = {
        { "between two letters", u"<p>ab</p>", u"ab", 2, u"\r", u"<p>a</p><p>b</p>", u"b", 1 },
        { "at the end", u"<p>ab</p>", u"ab", 3, u"\r", u"<p>ab</p><p>&nbsp;</p>", u"\u00A0", 1 },
        { "at the start", u"<p>ab</p>", u"ab", 1, u"\r", u"<p>&nbsp;</p><p>ab</p>", u"ab", 1 },
        { "a heading's end", u"<h1>ab</h1>", u"ab", 3, u"\r", u"<h1>ab</h1><p>&nbsp;</p>", u"\u00A0", 1 },
        { "a heading's middle", u"<h1>ab</h1>", u"ab", 2, u"\r", u"<h1>a</h1><h1>b</h1>", u"b", 1 },
        { "formatting goes along", u"<p class=\"c\">a<b>bc</b></p>", u"bc", 2, u"\r",
            u"<p class=\"c\">a<b>b</b></p><p class=\"c\"><b>c</b></p>", u"c", 1 },
        { "an item", u"<ul><li>ab</li></ul>", u"ab", 2, u"\r", u"<ul><li>a</li><li>b</li></ul>", u"b", 1 },
        { "an item's end", u"<ul><li>ab</li></ul>", u"ab", 3, u"\r", u"<ul><li>ab</li><li>&nbsp;</li></ul>", u"\u00A0", 1 },
        { "the empty last item leaves the list", u"<ul><li>ab</li><li>&nbsp;</li></ul>", u"\u00A0", 1, u"\r",
            u"<ul><li>ab</li></ul><p>&nbsp;</p>", u"\u00A0", 1 },
        { "a nested empty item moves up", u"<ul><li>a<ul><li>b</li><li>&nbsp;</li></ul></li></ul>", u"\u00A0", 1, u"\r",
            u"<ul><li>a<ul><li>b</li></ul></li><li>&nbsp;</li></ul>", u"\u00A0", 1 },
        { "the start of a table", u"<table><tbody><tr><td>a1</td><td>a2</td></tr></tbody></table>", u"a1", 1, u"\r",
            u"<p>&nbsp;</p><table><tbody><tr><td>a1</td><td>a2</td></tr></tbody></table>", u"\u00A0", 1 },
        { "in a cell", u"<table><tbody><tr><td>a1</td></tr></tbody></table>", u"a1", 2, u"\r",
            u"<table><tbody><tr><td>a<br/>1</td></tr></tbody></table>", u"1", 1 },
        { "type after Enter", u"<p>ab</p>", u"ab", 3, u"\rx", u"<p>ab</p><p>x</p>", u"x", 2 },
    };
    for (const TEditCase& c : cases)
        RunCase(c);
}

// Enter in a paragraph of the body: the step holds that paragraph alone
// (not the body), and undo and redo give the page back byte for byte.
TEST(EditorEnter, AtTheBodysLevelTheStepHoldsTheParagraphAlone)
{
    struct TCase {
        const char* Name;
        const char16_t* Text;
        int32_t Pos;
        const char16_t* After;
    } cases[] = {
        { "at the end", u"two", 4, u"<p>one</p><p>two</p><p>&nbsp;</p><p>three</p>" },
        { "in the middle", u"two", 2, u"<p>one</p><p>t</p><p>wo</p><p>three</p>" },
        { "at the end of the last", u"three", 6, u"<p>one</p><p>two</p><p>three</p><p>&nbsp;</p>" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TEditorFixture f;
        f.Show(u"<p>one</p><p>two</p><p>three</p>");
        f.Ed->CarettoElement(f.Text(c.Text), c.Pos, true, false);
        const plat::String before = f.Html();
        f.Win().KeyPress(13);
        EXPECT_EQ(Body(f), c.After);
        ASSERT_EQ(f.Ed->History->Count(), 1);
        const plat::String& code = f.Ed->History->Stack.back()->ElementCode;
        EXPECT_EQ(code.find(u"one"), plat::String::npos);
        EXPECT_NE(code.find(c.Text), plat::String::npos);
        const plat::String after = f.Html();
        f.Ed->Undo();
        EXPECT_EQ(f.Html(), before);
        EXPECT_EQ(f.CurrentContent(), c.Text);
        f.Ed->Redo();
        EXPECT_EQ(f.Html(), after);
        f.Ed->Undo();
        EXPECT_EQ(f.Html(), before);
        // Typed after the undo, in the paragraph it gave back.
        f.Win().KeyPress(u'x');
        EXPECT_NE(Body(f).find(u"x"), plat::String::npos);
    }
}

// Each element of the body with its box on the page and its colour.
std::string PageBoxes(TQzDocument& Doc)
{
    std::string out;
    // The body's own height follows the view in an editor.
    for (TElement* e = Doc.Body()->NextElement(); e; e = e->NextElement()) {
        if (e->IsText() || !e->BaseStyle())
            continue;
        const plat::TRectF r = e->OuterRect();
        out += plat::StringToUTF8(e->Tag()) + " " + std::to_string(e->RealLeft() + r.Left) + ","
            + std::to_string(e->RealTop() + r.Top) + " " + std::to_string(r.Right - r.Left) + "x"
            + std::to_string(r.Bottom - r.Top) + " " + std::to_string(e->BaseStyle()->TextColor()) + "\n";
    }
    return out;
}

// A paragraph added or taken away changes what its siblings match (the
// one after another, the last, those counted from either end): after
// Enter and after its undo they look and stand as on a page loaded with
// the same markup.
TEST(EditorEnter, TheNewParagraphAndItsSiblingsLookAsOnAFreshPage)
{
    const plat::String sibling = u"<style>p { margin: 4px 0 } p + p { margin-top: 20px } p:last-child { color: red;"
                                 u" padding-bottom: 9px } p:nth-child(even) { color: blue; margin-left: 30px }"
                                 u" p:first-child { color: green } p:last-of-type span { color: red }</style>";
    const plat::String fromTheEnd = u"<style>p:nth-last-child(odd) { margin-left: 40px; color: blue }</style>";
    const struct {
        const char* Name;
        plat::String Page;
    } pages[] = {
        { "sibling selectors", sibling + u"<p>one</p><p>two</p><p><span>three</span></p>" },
        { "white space between", sibling + u"<p>one</p>\n <p>two</p>\n <p><span>three</span></p>\n" },
        { "counted from the end", fromTheEnd + u"<p>one</p><p>two</p><p>three</p>" },
    };
    for (const auto& page : pages)
        for (const char16_t* at : { u"one", u"two", u"three" }) {
            SCOPED_TRACE(page.Name + std::string(" at ") + plat::StringToUTF8(at));
            TEditorFixture f;
            f.Show(page.Page);
            TTextElement* t = f.Text(at);
            ASSERT_NE(t, nullptr);
            f.Ed->CarettoElement(t, t->LastChar() + 1, true, false);
            const plat::String before = f.Html();
            f.Win().KeyPress(13);
            f.Win().Update();
            TEditorFixture fresh;
            fresh.Show(f.Html());
            EXPECT_EQ(PageBoxes(f.Doc()), PageBoxes(fresh.Doc()));
            f.Ed->Undo();
            f.Win().Update();
            EXPECT_EQ(f.Html(), before);
            TEditorFixture again;
            again.Show(before);
            EXPECT_EQ(PageBoxes(f.Doc()), PageBoxes(again.Doc()));
        }
}

// The half after the split keeps the block's class, and the rules on it
// reach it at once, not only once the page is read again.
TEST(EditorEnter, TheSecondHalfKeepsTheClassAndItsRules)
{
    for (const char16_t* page : { u"<style>.note { margin-left: 25px; color: red }</style><p class=\"note\">one two</p>",
             u"<style>.note { margin-left: 25px }</style><div><p class=\"note\">one two</p><p>x</p></div>" }) {
        SCOPED_TRACE(plat::StringToUTF8(page));
        TEditorFixture f;
        f.Show(page);
        f.Ed->CarettoElement(f.Text(u"one"), 4, true, false);
        f.Win().KeyPress(13);
        f.Win().Update();
        TEditorFixture fresh;
        fresh.Show(f.Html());
        EXPECT_EQ(PageBoxes(f.Doc()), PageBoxes(fresh.Doc()));
    }
}

// Enter in a paragraph of a box of blocks on a page: only that box is
// styled and laid out again, and the page looks as a fresh one with the
// same markup (the siblings' selectors answered anew), before and after
// the undo, which gives the markup back byte for byte.
TEST(EditorEnter, InABoxOfBlocksTheBoxAloneIsLaidOutAgain)
{
    const plat::String css = u"<style>p { margin: 6px 0 } p + p { margin-top: 14px } p:last-of-type { color: red }"
                             u" div > p:nth-child(even) { margin-left: 20px }</style>";
    const plat::String page = css + u"<h2>title</h2><div><p>one</p><p>two two two</p><p>three</p>end</div>"
                                    u"<div><p>later</p></div><p>last</p>";
    const struct {
        const char* Name;
        const char16_t* Text;
        int32_t Pos; // 0: at the text's end
    } cases[] = {
        { "at a paragraph's end", u"two", 0 },
        { "in the middle", u"two", 5 },
        { "at the last paragraph's end", u"three", 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TEditorFixture f(500, 400);
        f.Show(page);
        f.Win().Update();
        TTextElement* t = f.Text(c.Text);
        ASSERT_NE(t, nullptr);
        f.Ed->CarettoElement(t, c.Pos ? c.Pos : t->LastChar() + 1, true, false);
        const plat::String before = f.Html();
        const uint64_t partial = f.Doc().PartialLayouts;
        f.Win().KeyPress(13);
        EXPECT_EQ(f.Doc().PartialLayouts, partial + 1);
        f.Win().Update();
        TEditorFixture fresh(500, 400);
        fresh.Show(f.Html());
        fresh.Win().Update();
        EXPECT_EQ(PageLooks(f.Doc()), PageLooks(fresh.Doc()));
        f.Ed->Undo();
        f.Win().Update();
        EXPECT_EQ(f.Html(), before);
        TEditorFixture again(500, 400);
        again.Show(before);
        again.Win().Update();
        EXPECT_EQ(PageLooks(f.Doc()), PageLooks(again.Doc()));
    }
}

// The body's lines as line placement left them: place, height, collapsed
// margin, width and the box each holds.
std::string BodyFlowLines(TQzDocument& Doc)
{
    std::string out;
    const TFlow& f = *Doc.Body()->SelfFlow;
    for (const TQzLineInfo& l : f.Lines)
        out += std::to_string(l.Y) + " " + std::to_string(l.Height) + " " + std::to_string(l.Lift) + " "
            + std::to_string(l.Ascent) + " " + std::to_string(l.Width) + " " + std::to_string(l.LeftOffset) + " "
            + std::to_string(int(l.Align)) + " " + std::to_string(l.TopMargin) + " " + std::to_string(l.BottomMargin)
            + (l.IsBlock && l.FirstBox ? " " + plat::StringToUTF8(l.FirstBox->E->Tag()) : std::string(" inline"))
            + "\n";
    const plat::TRectF r = Doc.Body()->OuterRect();
    return out + "end " + std::to_string(f.Bottom) + " width " + std::to_string(f.ContentWidth) + " body "
        + std::to_string(r.Top) + ".." + std::to_string(r.Bottom) + "\n";
}

// What a whole page shows: the boxes and lines, the body's lines, the
// page's size and, with Scrolls, the vertical scroll range (a view
// scrolled down to the caret keeps a range of its own).
std::string PageView(TEditorFixture& F, bool Scrolls)
{
    const plat::TScrollInfo v = F.Win().GetScrollInfo(true);
    return PageLooks(F.Doc()) + BodyFlowLines(F.Doc()) + "page " + std::to_string(F.Doc().DocumentWidth) + "x"
        + std::to_string(F.Doc().DocumentHeight)
        + (Scrolls ? " scrolls " + std::to_string(v.Max - v.Min + 1 - v.Page) : std::string());
}

// The document order of the page's elements as their indexes tell it,
// which selections compare by: each comes after the one before it.
bool InDocumentOrder(TQzDocument& Doc)
{
    TElement* prev = nullptr;
    for (TElement* e = Doc.Body(); e; prev = e, e = e->NextElement())
        if (prev && Doc.CompareDocumentOrder(prev, e) >= 0)
            return false;
    return true;
}

std::string FreshView(const plat::String& Html, int W, int H, bool Scrolls)
{
    TEditorFixture fresh(W, H);
    fresh.Show(Html);
    fresh.Win().Update();
    return PageView(fresh, Scrolls);
}

// Enter in a paragraph that stands in the body itself lays out that
// paragraph and the new one alone and moves what follows: the page looks,
// measures and scrolls as a fresh one with the same markup, before and
// after the undo, which gives the markup back byte for byte and lays out
// the same run again, and so do the redo and the undos and redos after it. A paragraph that ends the body gives its margin to
// the body's end: the body is laid out whole there, as before.
TEST(EditorEnter, InAParagraphOfTheBodyTheParagraphsAloneAreLaidOut)
{
    const plat::String css = u"<style>p { margin: 6px 0 } p + p { margin-top: 14px } h2 { margin: 20px 0 }"
                             u" .tall { margin: 30px 0 } div { padding: 2px 0 }</style>";
    plat::String longPage;
    for (int i = 0; i < 120; ++i)
        longPage += u"<p>paragraph " + plat::IntToStr(i) + u" of the long page, long enough to wrap in the view"
            u" at least once or twice</p>\n";
    const struct {
        const char* Name;
        plat::String Body;
        const char16_t* Text;
        int32_t Pos; // 0: at the text's end
        bool Partial; // laid out without a whole layout of the page
        // The view stays at the page's top: its scroll range is compared.
        bool AtTop = false;
        // Only the changed run is laid out, not the body whole, by Enter
        // and by its undo.
        bool RunAlone = false;
    } cases[] = {
        { "at a paragraph's end",
            u"<h2>title</h2>\n<p>one</p>\n<p>two two two</p>\n<div><p>later</p></div>\n<p>last</p>" + longPage, u"two", 0,
            true, false, true },
        { "in the middle", u"<h2>title</h2><p>one</p><p>two two two</p><div><p>later</p></div><p>last</p>" + longPage,
            u"two", 5, true, false, true },
        { "before a block of other margins", u"<p>one</p><p>two</p><p class=tall>tall</p><p>last</p>" + longPage,
            u"two", 0, true, false, true },
        { "in a heading", u"<h2>title words</h2><p>one</p><p>last</p>" + longPage, u"title", 3, true, false, true },
        { "at the top of a long page", u"<p>first of all</p>\n" + longPage, u"first", 0, true, true, true },
        { "in the middle at the top of a long page", u"<p>first of all</p>\n" + longPage, u"first", 4, true, true, true },
        { "at the end of the body's last paragraph", longPage + u"<p>one</p><p>last</p>", u"last", 0, true },
        // Far down the page the box after the run is placed again from its
        // content rather than moved; its top margin took its heading's,
        // which the restyle of the box ("p + p" reaches it) must keep.
        { "far down, before a box whose heading's margin meets it",
            u"<div style='height: 300000px'></div><p>one</p><p>two two two</p><section><h2>t</h2><p>x</p></section>"
                + longPage,
            u"two", 0, true, false, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TEditorFixture f(500, 400);
        f.Show(u"<html><head>" + css + u"</head><body>" + c.Body + u"</body></html>");
        f.Win().Update();
        TTextElement* t = f.Text(c.Text);
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(t->Parent()->Parent(), f.Doc().Body());
        ASSERT_NE(f.Doc().Body(), &f.Doc());
        f.Ed->CarettoElement(t, c.Pos ? c.Pos : t->LastChar() + 1, true, false);
        const plat::String before = f.Html();
        const uint64_t partial = f.Doc().PartialLayouts;
        // A whole layout of the body lays out each of its 120 paragraphs.
        constexpr uint64_t kRunBoxes = 20;
        uint64_t boxes = f.Doc().BoxLayouts;
        f.Win().KeyPress(13);
        EXPECT_EQ(f.Doc().PartialLayouts, partial + (c.Partial ? 1 : 0));
        if (c.RunAlone) {
            EXPECT_LT(f.Doc().BoxLayouts - boxes, kRunBoxes);
        }
        f.Win().Update();
        const plat::String after = f.Html(), caretText = f.CurrentContent();
        const int32_t caretAt = f.Ed->Caret.CurrentChar;
        EXPECT_NE(after, before);
        EXPECT_TRUE(InDocumentOrder(f.Doc()));
        EXPECT_EQ(PageView(f, c.AtTop), FreshView(after, 500, 400, c.AtTop));
        if (c.AtTop) {
            EXPECT_EQ(f.Win().GetScrollInfo(true).Pos, 0);
        }
        // The undo lays out the same run again, and no more.
        const uint64_t undone = f.Doc().PartialLayouts;
        boxes = f.Doc().BoxLayouts;
        f.Ed->Undo();
        EXPECT_EQ(f.Doc().PartialLayouts, undone + (c.Partial ? 1 : 0));
        if (c.RunAlone) {
            EXPECT_LT(f.Doc().BoxLayouts - boxes, kRunBoxes);
        }
        f.Win().Update();
        EXPECT_EQ(f.Html(), before);
        EXPECT_TRUE(InDocumentOrder(f.Doc()));
        EXPECT_EQ(PageView(f, c.AtTop), FreshView(before, 500, 400, c.AtTop));
        // Redo and undo again, twice: each lays out the same run, and the
        // page is the one Enter made, then the one before it.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            const uint64_t redone = f.Doc().PartialLayouts;
            boxes = f.Doc().BoxLayouts;
            f.Ed->Redo();
            EXPECT_EQ(f.Doc().PartialLayouts, redone + (c.Partial ? 1 : 0));
            if (c.RunAlone) {
                EXPECT_LT(f.Doc().BoxLayouts - boxes, kRunBoxes);
            }
            f.Win().Update();
            EXPECT_EQ(f.Html(), after);
            EXPECT_EQ(f.CurrentContent(), caretText);
            EXPECT_EQ(f.Ed->Caret.CurrentChar, caretAt);
            EXPECT_TRUE(InDocumentOrder(f.Doc()));
            EXPECT_EQ(PageView(f, c.AtTop), FreshView(after, 500, 400, c.AtTop));
            const uint64_t undoneAgain = f.Doc().PartialLayouts;
            boxes = f.Doc().BoxLayouts;
            f.Ed->Undo();
            EXPECT_EQ(f.Doc().PartialLayouts, undoneAgain + (c.Partial ? 1 : 0));
            if (c.RunAlone) {
                EXPECT_LT(f.Doc().BoxLayouts - boxes, kRunBoxes);
            }
            f.Win().Update();
            EXPECT_EQ(f.Html(), before);
            EXPECT_EQ(PageView(f, c.AtTop), FreshView(before, 500, 400, c.AtTop));
        }
    }
}

// Enter in a paragraph of the body styles the new paragraph, the split
// one and the kept siblings the page's place rules reach from them alone;
// each sheet below reaches others (counted from the first, from the last,
// over "+" and "~", inside a paragraph, through ":not"), and the page
// looks as a fresh one of the same markup after Enter and after its undo.
// Where no rule reaches a sibling, the styling does not grow with the page.
TEST(EditorEnter, InTheBodyOnlyWhatThePlaceRulesReachIsStyledAgain)
{
    plat::String paragraphs;
    for (int i = 0; i < 60; ++i)
        paragraphs += u"<p>paragraph " + plat::IntToStr(i) + u" with <b>bold</b> and <span>more</span> words</p>\n";
    const plat::String body = u"<h2>title</h2>\n<p>one <b>bold</b></p>\n<p>two two two</p>\n<p>three <span>s</span></p>\n"
        + paragraphs + u"<div>end</div>";
    const struct {
        const char* Name;
        const char16_t* Css;
        int MostStyled; // 0: not bounded
    } sheets[] = {
        { "no place rules", u"p { margin: 6px 0 } b { color: green }", 8 },
        { "from the first", u"p:nth-child(odd) { color: red; margin-left: 6px } p:first-of-type b { color: blue }", 0 },
        { "from the last", u"p:nth-last-child(3n) { color: blue; padding-left: 8px } p:last-of-type { color: red }", 0 },
        { "over +", u"p + p { color: #080 } h2 + p + p b { color: red } p { margin: 4px 0 }", 14 },
        { "over ~", u"h2 ~ p span { color: red } p ~ div { margin-top: 30px }", 0 },
        { "through :not", u"p:not(:nth-child(2n+1)) { color: #00f } p:not(:last-child) { margin-bottom: 9px }", 0 },
    };
    const struct {
        const char* Name;
        const char16_t* Text;
        int32_t Pos; // 0: at the text's end
    } places[] = {
        { "at a paragraph's end", u"two", 0 },
        { "in the middle", u"two", 5 },
        { "with a span after", u"three", 3 },
        // The blank before the span ends the paragraph left behind.
        { "just before a span", u"three", 0 },
    };
    for (const auto& sheet : sheets)
        for (const auto& place : places) {
            SCOPED_TRACE(std::string(sheet.Name) + ", " + place.Name);
            const plat::String page
                = u"<html><head><style>" + plat::String(sheet.Css) + u"</style></head><body>" + body + u"</body></html>";
            TEditorFixture f(500, 400);
            f.Show(page);
            f.Win().Update();
            TTextElement* t = f.Text(place.Text);
            ASSERT_NE(t, nullptr);
            ASSERT_EQ(t->Parent()->Parent(), f.Doc().Body());
            f.Ed->CarettoElement(t, place.Pos ? place.Pos : t->LastChar() + 1, true, false);
            const plat::String before = f.Html();
            const int64_t styled = f.Doc().StyledElementCount;
            f.Win().KeyPress(13);
            if (sheet.MostStyled) {
                EXPECT_LE(f.Doc().StyledElementCount - styled, sheet.MostStyled);
            }
            f.Win().Update();
            EXPECT_NE(f.Html(), before);
            EXPECT_EQ(PageView(f, false), FreshView(f.Html(), 500, 400, false));
            f.Ed->Undo();
            f.Win().Update();
            EXPECT_EQ(f.Html(), before);
            EXPECT_EQ(PageView(f, false), FreshView(before, 500, 400, false));
        }
}

// A soft break in a line's middle and at its end: one undo step, the caret
// at the start of the new line below, which shows (at the end a break alone
// would end the line without opening another); the character typed next
// goes on that line (at the end in place of what made it show).
TEST(EditorEnter, ShiftEnterBreaksTheLine)
{
    const struct {
        int Pos;
        const char16_t* After;
        const char16_t* CaretAt;
        // After "x" is typed there.
        const char16_t* Typed;
    } places[] = {
        { 3, u"<p>ab<br/>cd</p>", u"cd", u"<p>ab<br/>xcd</p>" },
        { 5, u"<p>abcd<br/>&nbsp;</p>", u"\u00A0", u"<p>abcd<br/>x</p>" },
    };
    for (bool option : { false, true })
        for (const auto& place : places) {
            TEditorFixture f;
            f.Show(u"<p>abcd</p><p>next</p>");
            if (option) {
                TQzEditorOptions o = f.Ed->Options();
                o.Include(eoEnterSoftBreak);
                f.Ed->SetOptions(o);
            }
            f.Ed->CarettoElement(f.Text(u"abcd"), place.Pos, true, false);
            const plat::String before = f.Html();
            const int y = f.Ed->Caret.Y;
            const int line = f.Ed->Caret.Height;
            const int nextTop = int(f.Text(u"next")->FirstRun()->RealRect().Top);
            if (!option)
                f.Host.Keys.insert(vk::Shift);
            f.Win().KeyPress(13);
            f.Host.Keys.erase(vk::Shift);
            const std::string where = std::to_string(place.Pos) + (option ? " (option)" : "");
            EXPECT_EQ(Body(f), plat::String(place.After) + u"<p>next</p>") << where;
            EXPECT_EQ(f.CurrentContent(), place.CaretAt) << where;
            EXPECT_EQ(f.Ed->Caret.CurrentChar, 1) << where;
            EXPECT_EQ(f.Ed->History->Count(), 1) << where;
            // The new line lies below the old one and pushes what follows
            // down by a line.
            EXPECT_GE(f.Ed->Caret.Y, y + line - 2) << where;
            EXPECT_GE(int(f.Text(u"next")->FirstRun()->RealRect().Top), nextTop + line - 2) << where;
            const int x = f.Ed->Caret.X, cy = f.Ed->Caret.Y;
            f.Ed->Refresh(false);
            EXPECT_EQ(f.Ed->Caret.X, x) << where;
            EXPECT_EQ(f.Ed->Caret.Y, cy) << where;
            // Shift selects nothing: what is typed next goes on the new
            // line and leaves the break.
            EXPECT_FALSE(f.Ed->Selected()) << where;
            f.Win().KeyPress(u'x');
            EXPECT_EQ(Body(f), plat::String(place.Typed) + u"<p>next</p>") << where;
            f.Ed->Undo();
            f.Ed->Undo();
            EXPECT_EQ(f.Html(), before) << where;
        }
}

} // namespace qz::test


namespace qz::test {

namespace {

// The body's children as tag:text, joined by "|": the text with no-break
// spaces as spaces, trimmed (what the recorded answers hold).
std::string Blocks(TEditorFixture& F)
{
    std::string out;
    TElement* body = F.Doc().Body();
    for (int i = 0; i < body->Count(); ++i) {
        TElement* b = ElementCast(body->GetNode(i));
        if (!b || b->IsText())
            continue;
        plat::String text;
        const TElement* stop = b->Next();
        for (TElement* e = b->NextElement(); e && e != stop; e = e->NextElement())
            if (e->IsText() && !e->IsLineBreak())
                text += static_cast<TTextElement*>(e)->Content();
        for (char16_t& c : text)
            if (c == 0xA0)
                c = u' ';
        if (!out.empty())
            out += "|";
        out += plat::StringToUTF8(b->Tag()) + ":" + plat::StringToUTF8(plat::Trim(text));
    }
    return out;
}

} // namespace

// A character typed at a link's end lands right after the link, plain, as
// in Chromium (scripts/oracle/record_editing.py records it); a run typed
// there is one undo step.
TEST(EditorOracle, ChromiumTypingAtALinksEnd)
{
    const struct {
        const char* Name;
        const char16_t* Before;
        const char16_t* At;
        int Pos;
        const char16_t* Typed;
    } rows[] = {
        { "type at a link's end", u"<p><a href=\"u\">link</a></p>", u"link", 5, u"s" },
        { "type at a link's end before a text", u"<p><a href=\"u\">link</a> rest</p>", u"link", 5, u"st" },
        { "type at a link's end before a bold text", u"<p><a href=\"u\">link</a><b>bold</b></p>", u"link", 5, u"s" },
        { "type at a bold link's end", u"<p><a href=\"u\"><b>link</b></a> rest</p>", u"link", 5, u"s" },
        { "type at a link's end before a break", u"<p><a href=\"u\">link</a><br>next</p>", u"link", 5, u"s" },
        { "type between two links", u"<p><a href=\"u\">one</a><a href=\"v\">two</a></p>", u"one", 4, u"s" },
    };
    std::map<std::string, std::string> recorded;
    std::ifstream in(std::string(QZ_TEST_DATA) + "/editing/chromium_typing.txt");
    ASSERT_TRUE(in) << "no recorded answers";
    for (std::string line; std::getline(in, line);)
        if (const size_t tab = line.find('\t'); tab != std::string::npos)
            recorded[line.substr(0, tab)] = line.substr(tab + 1);
    for (const auto& r : rows) {
        ASSERT_TRUE(recorded.count(r.Name)) << r.Name;
        TEditorFixture f;
        f.Show(r.Before);
        f.Ed->CarettoElement(f.Text(r.At), r.Pos, true, false);
        const plat::String before = f.Html();
        for (char16_t c : plat::String(r.Typed))
            f.Win().KeyPress(c);
        std::string body = plat::StringToUTF8(Body(f));
        for (size_t at; (at = body.find("<br/>")) != std::string::npos;)
            body.replace(at, 5, "<br>");
        EXPECT_EQ(body, recorded[r.Name]) << r.Name;
        EXPECT_EQ(f.Ed->Current()->UpTo(u"a"), nullptr) << r.Name;
        EXPECT_EQ(f.Ed->History->Count(), 1) << r.Name;
        f.Ed->Undo();
        EXPECT_EQ(f.Html(), before) << r.Name;
    }
}

// The cases the editor's rules leave open or mend, against what Chromium's
// contenteditable does (scripts/oracle/record_editing.py records it).
TEST(EditorOracle, ChromiumEditing)
{
    struct TRow {
        const char* Name;
        const char16_t* Before;
        const char16_t* At;
        int Pos;
        char16_t Key;
        // Key 0: this HTML pasted at the caret.
        const char16_t* Html = nullptr;
    } rows[] = {
        { "delete before a table", u"<p>ab</p><table><tbody><tr><td>c</td></tr></tbody></table>", u"ab", 3, kDel },
        { "delete joins paragraphs", u"<p>ab</p><p>cd</p>", u"ab", 3, kDel },
        { "delete at a cell's end", u"<table><tbody><tr><td>c</td><td>d</td></tr></tbody></table>", u"c", 2, kDel },
        { "backspace at the document start", u"<p>ab</p><p>cd</p>", u"ab", 1, 8 },
        { "backspace joins paragraphs", u"<p>ab</p><p>cd</p>", u"cd", 1, 8 },
        { "backspace at a cell's start", u"<table><tbody><tr><td>c</td><td>d</td></tr></tbody></table>", u"d", 1, 8 },
        { "enter splits", u"<p>ab</p>", u"ab", 2, 13 },
        { "enter in a heading's middle", u"<h1>ab</h1>", u"ab", 2, 13 },
        { "soft break", u"<p>abcd</p>", u"abcd", 3, 10 },
        { "delete before a list", u"<p>ab</p><ul><li>cd</li></ul>", u"ab", 3, kDel },
        { "delete before an empty item", u"<p>ab</p><ul><li><br></li></ul><p>z</p>", u"ab", 3, kDel },
        { "delete between two lists", u"<ul><li>a</li></ul><ul><li>b</li></ul>", u"a", 2, kDel },
        { "delete the only bold letter", u"<p><b>x</b></p>", u"x", 1, kDel },
        { "backspace at a nested first item", u"<ul><li>a<ul><li>b</li></ul></li></ul>", u"b", 1, 8 },
        // Not compared: Backspace at a list's first item, which Chromium
        // joins to the paragraph before; the editor takes the item out
        // of the list (EditorDeleting.Backspace).
        { "paste a paragraph into a paragraph", u"<p>first</p>", u"first", 4, 0, u"<p>abc</p>" },
        { "paste a table into a paragraph", u"<p>first</p>", u"first", 4, 0,
            u"<table><tbody><tr><td>t</td></tr></tbody></table>" },
        { "paste two paragraphs into an empty one", u"<p>a</p><p>&nbsp;</p>", u"\u00A0", 1, 0, u"<p>x</p><p>y</p>" },
        // Not compared: two paragraphs into a paragraph, whose second
        // Chromium joins to the paragraph's second half, and loose items,
        // which Chromium leaves without a list; the editor makes "b" a
        // paragraph of its own and gathers the items into a list
        // (OutsideHtml.InsertingAtTheCaret).
    };
    std::map<std::string, std::string> recorded;
    std::ifstream in(std::string(QZ_TEST_DATA) + "/editing/chromium_edits.txt");
    ASSERT_TRUE(in) << "no recorded answers";
    for (std::string line; std::getline(in, line);)
        if (const size_t tab = line.find('\t'); tab != std::string::npos)
            recorded[line.substr(0, tab)] = line.substr(tab + 1);
    for (const TRow& r : rows) {
        ASSERT_TRUE(recorded.count(r.Name)) << r.Name;
        TEditorFixture f;
        f.Show(r.Before);
        f.Ed->CarettoElement(f.Text(r.At), r.Pos, true, false);
        if (r.Html)
            f.Ed->AddHTMLAtCursor(r.Html);
        else if (r.Key == kDel)
            f.Key(vk::Delete);
        else if (r.Key == 10) {
            f.Host.Keys.insert(vk::Shift);
            f.Win().KeyPress(13);
            f.Host.Keys.erase(vk::Shift);
        } else
            f.Win().KeyPress(r.Key);
        EXPECT_EQ(Blocks(f), recorded[r.Name]) << r.Name;
    }
}

} // namespace qz::test
