// The text element: white-space preparation into blocks, line breaks,
// edited content with protected spaces, text-transform, templates, font
// selection and measuring, block splitting, text access and serialisation.
// Text is set in the box font, so every character is one em (20 px here).

#include "docs.h"

#include "qzutils/faststring.h"

namespace qz::test {
namespace {

using enum TQzTextRunFlag;

// "a/20 _/20c b/20": each block's text (spaces as "_", line ends as "^"),
// its width, and c (collapsible), L (line break), h (hidden).
std::string Describe(TTextElement& T)
{
    std::string s;
    for (int i = 0; i < T.LineBlocks.Count(); ++i) {
        const TQzLineBlock& b = *T.LineBlocks[i];
        if (!s.empty())
            s += ' ';
        for (char16_t c : b.Text())
            s += c == u' ' ? '_' : (c == u'\n' || c == u'\r') ? '^' : c == u'\t' ? 't' : char(c);
        char w[16];
        std::snprintf(w, sizeof w, "/%g", b.LogicalWidth);
        s += w;
        if (b.Has(trfCollapsible))
            s += 'c';
        if (b.Has(trfLineBreak))
            s += 'L';
        if (b.Has(trfHidden))
            s += 'h';
    }
    return s;
}

TEST(TextElement, WhiteSpaceGivesBlocksByTheStyle)
{
    const struct {
        const char16_t* WhiteSpace;
        const char16_t* Text;
        const char* Blocks;
    } cases[] = {
        // One run of three spaces: one space block of one character.
        { u"normal", u"a   b", "a/20 _/20c b/20" },
        { u"pre", u"a   b", "a/20 ___/60 b/20" },
        { u"nowrap", u"a   b", "a/20 _/20c b/20" },
        { u"pre-wrap", u"a   b", "a/20 ___/60 b/20" },
        // A line end is a space under normal, a break under pre-line and
        // pre (of no width there).
        { u"normal", u"a\nb", "a/20 ^/20c b/20" },
        { u"pre-line", u"a\nb", "a/20 ^/20cL b/20" },
        { u"pre", u"a\nb", "a/20 ^/0L b/20" },
        // Blanks around a line end collapse under pre-line; every line end
        // stays a break (the blank before one hangs at the line's end).
        { u"pre-line", u"a \n  b", "a/20 _/20c ^/0cL b/20" },
        { u"pre-line", u"a\n\nb", "a/20 ^/20cL ^/0cL b/20" },
        { u"normal", u"a \n  b", "a/20 _/20c b/20" },
        // No-break spaces are no blanks: each takes its room and stays.
        { u"normal", u"a\u00A0\u00A0b", "a/20 \xA0\xA0/40 b/20" },
    };
    for (const auto& c : cases) {
        auto doc = LaidOut(plat::String(u"<p id=p>") + c.Text + u"</p>", u"#p { white-space: " + plat::String(c.WhiteSpace) + u" }");
        EXPECT_EQ(Describe(TextOf(*doc, "p")), c.Blocks) << U8(c.WhiteSpace) << " " << U8(c.Text);
    }
}

TEST(TextElement, ANewWhiteSpaceStyleSeesEveryRunAgain)
{
    // Under normal the blanks after the first are hidden; under pre each
    // one is back.
    auto doc = LaidOut(u"<p id=p>a \n b</p>", u".pre { white-space: pre }");
    TTextElement& t = TextOf(*doc, "p");
    EXPECT_EQ(Describe(t), "a/20 _/20c b/20");
    ById(*doc, "p").SetStyleClass(u"pre");
    doc->RecalcStyles();
    BoxPass(*doc);
    EXPECT_EQ(Describe(t), "a/20 _/20 ^/0L _/20 b/20");
}

TEST(TextElement, BlanksAtBlockEdgesGiveNoBlocks)
{
    auto doc = LaidOut(u"<p id=p>a<i id=i> \t </i>b</p>");
    TTextElement& t = TextOf(*doc, "i");
    EXPECT_EQ(t.LineBlocks.Count(), 1);
    // Between two block edges nothing of it is left, and the block of the
    // pass before goes too.
    t.TextFlags.Include(tfLeftIsBlock);
    t.TextFlags.Include(tfRightIsBlock);
    BoxPass(*doc);
    EXPECT_EQ(t.LineBlocks.Count(), 0);
    EXPECT_TRUE(t.Empty);
    EXPECT_EQ(t.FirstRunIndex, t.LastRunIndex + 1);
    // A blank text between blocks is not even prepared into blocks.
    t.TextFlags.Include(tfNearBlock);
    BoxPass(*doc);
    EXPECT_TRUE(t.TextFlags.Contains(tfSpaceElement));
    EXPECT_FALSE(t.Visible());
}

TEST(TextElement, BlanksCollapsedAwayKeepNothingAndComeBackAsFresh)
{
    // The blank at the start of the box (its inline box is not shown) keeps
    // neither blocks nor runs; a white-space that keeps it, or a neighbour
    // shown before it, gives it what a fresh layout gives it.
    const plat::String css = u".pre { white-space: pre } .pl { white-space: pre-line } .none { display: none }";
    const auto html = [](plat::StringView D, plat::StringView A) {
        return u"<div id=d class='" + plat::String(D) + u"'><b id=a class='" + plat::String(A)
            + u"'>a</b> \n <p>b</p></div>";
    };
    auto doc = LaidOut(html(u"", u"none"), css);
    TTextElement& t = TextOf(*doc, "d", 1);
    EXPECT_EQ(Describe(t), "");
    EXPECT_EQ(t.Runs, nullptr);
    const struct {
        const char16_t* D;
        const char16_t* A;
    } steps[] = { { u"pre", u"none" }, { u"", u"none" }, { u"", u"" }, { u"pl", u"none" }, { u"", u"none" } };
    for (const auto& s : steps) {
        ById(*doc, "d").SetStyleClass(s.D);
        ById(*doc, "a").SetStyleClass(s.A);
        doc->RecalcStyles();
        BoxPass(*doc);
        auto fresh = LaidOut(html(s.D, s.A), css);
        EXPECT_EQ(Describe(t), Describe(TextOf(*fresh, "d", 1))) << U8(s.D) << " " << U8(s.A);
    }
    EXPECT_EQ(Describe(t), "");
    EXPECT_EQ(t.Runs, nullptr);
}

TEST(TextElement, LeadingWhiteSpaceOfAParagraphIsDropped)
{
    auto doc = LaidOut(u"<p id=p>  a <b id=b> b</b></p>");
    // The run after "a " collapses into it (the flow drops it: no block).
    EXPECT_EQ(Describe(TextOf(*doc, "p")), "a/20 _/20c");
    EXPECT_EQ(Describe(TextOf(*doc, "b")), "b/20");
    EXPECT_EQ(U8(TextOf(*doc, "p").VisibleText()), "a ");
}

TEST(TextElement, ALineBreakElement)
{
    auto doc = LaidOut(u"<p id=p>a<br id=br>b</p>");
    auto& br = dynamic_cast<TTextElement&>(ById(*doc, "br"));
    EXPECT_TRUE(br.Flags.Contains(efLineBreak));
    EXPECT_EQ(br.Content(), u"\n");
    EXPECT_EQ(br.WhiteSpace(), wsPreLine);
    EXPECT_EQ(Describe(br), "^/1L");
    EXPECT_EQ(br.LineBlocks[0]->Count, 1);
    EXPECT_EQ(br.InnerText(), u"\r\n");
    EXPECT_EQ(br.RawInnerText(), u"\r\n");
    EXPECT_EQ(br.AbsolutePositionDelta(), 2);
    TFastString fs(64);
    br.FastInnerHTML(fs);
    EXPECT_EQ(fs.AsString(), u"<br/>");
    // Positions count through the break.
    EXPECT_EQ(TextOf(*doc, "p", 2).AbsoluteLinePosition(), 3);
}

TEST(TextElement, TabsUnderTabStopsAre24PixelsAndStay)
{
    auto doc = LaidOut(u"<p id=p>a\t\tb</p><p id=q>a\t\tb</p>", u"#p { tab-stops: 100px }");
    EXPECT_EQ(Describe(TextOf(*doc, "p")), "a/20 tt/48c b/20");
    // Without stops a tab run collapses like any blank.
    EXPECT_EQ(Describe(TextOf(*doc, "q")), "a/20 t/20c b/20");
}

// A kept tab reaches the next multiple of tab-size (spaces, or a length)
// from the line's start, skipping a stop closer than half a space; under
// tab stops or collapsing white-space the tab keeps its old rules.
TEST(TextElement, KeptTabsReachTheNextTabSizeStop)
{
    const struct {
        const char16_t* Css;
        const char16_t* Text;
        const char* Blocks;
    } cases[] = {
        { u"", u"a\tb", "a/20 t/140 b/20" },
        { u"p { tab-size: 4 }", u"a\tb", "a/20 t/60 b/20" },
        { u"p { tab-size: 4 }", u"a\t\tb", "a/20 tt/140 b/20" },
        { u"p { tab-size: 25px }", u"a\tb", "a/20 t/30 b/20" },
        { u"div { tab-size: 2 }", u"abc\tb", "abc/60 t/20 b/20" },
        { u"p { tab-size: 0 }", u"a\tb", "a/20 t/0 b/20" },
    };
    for (const auto& c : cases) {
        auto doc = LaidOut(plat::String(u"<div><p id=p style='white-space: pre'>") + c.Text + u"</p></div>",
            c.Css);
        EXPECT_EQ(Describe(TextOf(*doc, "p")), c.Blocks) << U8(c.Css) << " " << U8(c.Text);
    }
}

TEST(TextElement, TextTransformMapsCaseAndKeepsTheLength)
{
    const struct {
        const char16_t* Transform;
        const char16_t* Content;
        const char16_t* Text;
    } cases[] = {
        { u"uppercase", u"abc def", u"ABC DEF" },
        // Dotted capital I lowers to two characters in most locales: the
        // character maps alone.
        { u"lowercase", u"ABC \u0130", u"abc i" },
        { u"capitalize", u"abc def", u"abc def" },
        // The full mapping of sharp s is two letters: the character maps
        // alone and the length holds.
        { u"uppercase", u"stra\u00DFe", u"STRA\u00DFE" },
    };
    for (const auto& c : cases) {
        auto doc = LaidOut(u"<p id=p>" + plat::String(c.Content) + u"</p>",
            u"#p { text-transform: " + plat::String(c.Transform) + u" }");
        const TTextElement& t = TextOf(*doc, "p");
        EXPECT_EQ(U8(t.Text), U8(c.Text)) << U8(c.Transform);
        EXPECT_EQ(t.Content(), c.Content);
    }
}

// The text of a raised inline box is raised with it: by a length as it
// stands, by a percentage (in calc() too) of the text's line height.
TEST(TextElement, TheTextOfARaisedBoxIsRaisedWithIt)
{
    const struct {
        const char16_t* Html;
        float Raise;
    } cases[] = {
        { u"<span id=s style='vertical-align: 4px'>x</span>", 4 },
        { u"<span id=s style='vertical-align: 50%; line-height: 30px'>x</span>", 15 },
        { u"<span id=s style='vertical-align: calc(50% + 1px); line-height: 30px'>x</span>", 16 },
        { u"<span style='vertical-align: 10px'><span id=s style='vertical-align: 25%; line-height: 40px'>x</span></span>",
            20 },
        { u"<span id=s style='vertical-align: top; line-height: 30px'>x</span>", 0 },
    };
    for (const auto& c : cases) {
        auto doc = LaidOut(u"<p>a " + plat::String(c.Html) + u" b</p>");
        const TQzLineBlock* b = TextOf(*doc, "s").FirstRun();
        ASSERT_TRUE(b) << U8(c.Html);
        EXPECT_FLOAT_EQ(b->Raise(), c.Raise) << U8(c.Html);
    }
}

TEST(TextElement, AChangedTransformNeedsNoNewRuns)
{
    auto doc = LaidOut(u"<p id=p class=up>abc</p>", u".up { text-transform: uppercase }");
    TTextElement& t = TextOf(*doc, "p");
    EXPECT_EQ(t.Text, u"ABC");
    const TQzTextRun* run = t.Runs->GetRun(0);
    ById(*doc, "p").SetStyleClass(u"");
    doc->RecalcStyles();
    BoxPass(*doc);
    EXPECT_EQ(t.Text, u"abc");
    EXPECT_EQ(t.Runs->GetRun(0), run);
}

TEST(TextElement, TemplateTextComesFromTheHost)
{
    auto doc = MakeDoc(u"<xtemplate id=x>name</xtemplate>", BoxFontCss());
    std::vector<std::string> asked;
    plat::String value = u"Ada";
    doc->OnGetParam = [&](const TElement*, const plat::String& Param) {
        asked.push_back(U8(Param));
        return value;
    };
    BoxPass(*doc);
    TTextElement& t = TextOf(*doc, "x");
    EXPECT_EQ(t.Template(), u"name");
    EXPECT_EQ(t.Content(), u"Ada");
    EXPECT_EQ(Describe(t), "Ada/60");
    value = u"Grace";
    BoxPass(*doc);
    EXPECT_EQ(t.Template(), u"name");
    EXPECT_EQ(Describe(t), "Grace/100");
    // The template is what the text stands for.
    EXPECT_EQ(t.InnerText(), u"name");
    TFastString fs(64);
    t.FastInnerHTML(fs);
    EXPECT_EQ(fs.AsString(), u"name");
    EXPECT_FALSE(asked.empty());
}

TEST(TextElement, EditedContentProtectsSpaces)
{
    const struct {
        const char16_t* Old;
        const char16_t* Typed;
        const char16_t* Stored;
    } cases[] = {
        { u"x", u" a", u"\u00A0a" }, // at a paragraph's start
        { u"x", u"a  b", u"a\u00A0 b" }, // a second space after a space
        { u"x", u"a   b", u"a\u00A0\u00A0 b" },
        { u"x", u"a ", u"a\u00A0" }, // before the block's end
        // The space typed last at the end, now followed by a letter.
        { u"a\u00A0", u"a\u00A0b", u"a b" },
        { u"a\u00A0c", u"a\u00A0bc", u"a bc" },
        // A no-break space away from the change, or the one typed, stays.
        { u"10\u00A0km", u"10\u00A0kms", u"10\u00A0kms" },
        { u"ab", u"a\u00A0b", u"a\u00A0b" },
        { u"x", u"a\u00A0b", u"a\u00A0b" },
    };
    for (const auto& c : cases) {
        auto doc = LaidOut(u"<p id=p>x</p>");
        TTextElement& t = TextOf(*doc, "p");
        t.SetContent(c.Old);
        t.SetAndPrepareContent(c.Typed);
        EXPECT_EQ(U8(t.Content()), U8(c.Stored)) << U8(c.Old) << " -> " << U8(c.Typed);
        EXPECT_EQ(t.Text, t.Content());
        EXPECT_FALSE(t.TextFlags.Contains(tfTextPrepared));
    }
    // Inside a line, between other text, a space stays a space; under pre
    // nothing is rewritten.
    auto doc = LaidOut(u"<p id=p>a<b id=b>x</b>c</p><pre id=pre>x</pre>");
    TextOf(*doc, "b").SetAndPrepareContent(u" x ");
    EXPECT_EQ(TextOf(*doc, "b").Content(), u" x ");
    TextOf(*doc, "pre").SetAndPrepareContent(u"  ");
    EXPECT_EQ(TextOf(*doc, "pre").Content(), u"  ");
}

TEST(TextElement, SplitBlockCutsByWidth)
{
    auto doc = LaidOut(u"<p id=p>abcdefgh</p><p id=q style='font-size:3px'>ab</p><p id=r>a</p>");
    TTextElement& t = TextOf(*doc, "p");
    TQzLineBlock* lb = t.LineBlocks[0];
    TQzLineBlock* tail = t.SplitBlock(lb, 70); // three characters fit
    ASSERT_NE(tail, lb);
    EXPECT_EQ(Describe(t), "abc/60 defgh/100");
    EXPECT_EQ(lb->NextBlock(), tail);
    EXPECT_EQ(tail->PreviousBlock(), lb);
    EXPECT_EQ(t.LineBlocks[1], tail);
    EXPECT_EQ(ById(*doc, "p").SelfFlow->LastBlock, tail);
    // Nothing fits: no empty head.
    EXPECT_EQ(t.SplitBlock(tail, 10), tail);
    // The tail is cut again at a character.
    TQzLineBlock* rest = t.SplitBlockAtChar(tail, 2);
    EXPECT_EQ(Describe(t), "abc/60 de/40 fgh/60");
    EXPECT_EQ(t.SplitBlockAtChar(rest, 3), rest); // at its end: nothing to cut
    EXPECT_EQ(t.SplitBlockAtChar(rest, 0), rest);
    // Under 8 pixels, or one character: whole.
    TTextElement& narrow = TextOf(*doc, "q");
    EXPECT_EQ(narrow.SplitBlock(narrow.LineBlocks[0], 5), narrow.LineBlocks[0]);
    TTextElement& one = TextOf(*doc, "r");
    EXPECT_EQ(one.SplitBlock(one.LineBlocks[0], 5), one.LineBlocks[0]);
}

TEST(TextElement, MeasuresWithItsFontThroughTheCanvasClass)
{
    auto doc = LaidOut(u"<p id=p>ab cd</p><p id=z style='font-size:0'>ab</p>"
                       u"<p><span id=n>ab</span></p>",
        u"#p { letter-spacing: 2px; line-height: 2 }");
    TTextElement& t = TextOf(*doc, "p");
    ASSERT_NE(t.Font, nullptr);
    EXPECT_EQ(t.Font->Height(), 20);
    // The canvas adds the letter spacing per character; the space run is
    // one space plus the spacing.
    EXPECT_EQ(Describe(t), "ab/44 _/22c cd/44");
    EXPECT_FLOAT_EQ(t.TextWidth(u"abcd", 2, -1), 60); // fixed pitch: 3 x 20
    EXPECT_FLOAT_EQ(t.TextWidth(u"", 1, -1), 0);
    EXPECT_FLOAT_EQ(t.LineHeight(), 40);
    // An inline element without a line-height of its own or of its block
    // has the font's line height, not 1.2 times the font size.
    TTextElement& plain = TextOf(*doc, "n");
    ASSERT_NE(plain.Font, nullptr);
    EXPECT_FLOAT_EQ(plain.LineHeight(), plain.Font->LineHeight);
    TTextElement& zero = TextOf(*doc, "z");
    EXPECT_EQ(Describe(zero), "ab/0");
    EXPECT_FLOAT_EQ(zero.TextWidth(u"ab", 1, -1), 0);
}

// The texts skip a spacing look-up while no style has ever declared that
// spacing: one declared only after the first layout, by a style attribute
// or by a sheet, still spaces the text. (The set of declared properties is
// the process's: each case declares a spacing no case before it did.)
TEST(TextElement, SpacingDeclaredAfterTheFirstLayoutTakesEffect)
{
    struct TCase {
        const char* Name;
        void (*Edit)(TQzDocument&);
        float Letters, Words;
        const char* Blocks;
    };
    const TCase cases[] = {
        { "letter-spacing in a style attribute",
            [](TQzDocument& D) { ById(D, "p").SetAttribute(u"style", u"letter-spacing: 2px"); }, 2, 0,
            "ab/44 _/22c cd/44" },
        { "word-spacing in a sheet", [](TQzDocument& D) { D.ParseStyles(u"div { word-spacing: 3px }"); }, 0, 3,
            "ab/40 _/23c cd/40" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto doc = MakeDoc(u"<div><p id=p>ab cd</p></div>", BoxFontCss());
        doc->CalcSize(800, 600);
        TTextElement& t = TextOf(*doc, "p");
        EXPECT_EQ(Describe(t), "ab/40 _/20c cd/40");
        c.Edit(*doc);
        doc->RecalcStyles();
        doc->CalcSize(800, 600);
        EXPECT_FLOAT_EQ(t.TextStyle.LetterSpacing, c.Letters);
        EXPECT_FLOAT_EQ(t.TextStyle.WordSpacing, c.Words);
        EXPECT_EQ(Describe(t), c.Blocks);
    }
}

TEST(TextElement, FontIsSelectedAgainOnlyWhenItMustBe)
{
    auto doc = LaidOut(u"<p id=em style='font-size:2em'>a</p><p id=vw style='font-size:5vw'>a</p>");
    TTextElement& em = TextOf(*doc, "em");
    TTextElement& vw = TextOf(*doc, "vw");
    EXPECT_TRUE(vw.TextFlags.Contains(tfRelativeFont));
    EXPECT_FALSE(em.TextFlags.Contains(tfRelativeFont));
    EXPECT_FALSE(em.ApplyFont(1, false)); // the same font stays selected
    // A relative size is looked at on every call; the same size keeps the
    // font object.
    EXPECT_FALSE(vw.ApplyFont(1, false));
    // A restyle asks for the font again.
    em.TextFlags.Include(tfFontChanged);
    TQzFont* before = em.Font;
    EXPECT_FALSE(em.ApplyFont(1, false));
    EXPECT_EQ(em.Font, before);
    EXPECT_FALSE(em.TextFlags.Contains(tfFontChanged));
    ById(*doc, "em").SetAttribute(u"style", u"font-size:3em");
    doc->RecalcStyles();
    EXPECT_TRUE(em.ApplyFont(1, true));
    EXPECT_EQ(em.Font->Height(), 60);
}

// The texts of one element share its style: a text new to the layout takes
// the font its style's last text got, but only while that is the font the
// style asks for now. After each edit a text put first in the paragraph
// (laid out before its restyled siblings) must have the font, and so the
// widths, it has in a page laid out fresh.
TEST(TextElement, AFreshTextTakesTheFontItsStyleAsksForNow)
{
    const struct {
        const char* Name;
        const char16_t* Style; // the paragraph's after the edit
    } cases[] = {
        { "no edit", nullptr },
        { "another family, the same size", u"font-family: DejaVu Sans Mono" },
        { "another size", u"font-size: 30px" },
        { "bold", u"font-weight: bold; font-family: DejaVu Sans" },
    };
    const auto fontOf = [](TTextElement& T) {
        return T.Font ? plat::StringToUTF8(T.Font->Family()) + " " + std::to_string(T.Font->Height()) + " "
                + std::to_string(int(T.Font->Style().Contains(TQzFontStyle::qfsBold)))
                      : std::string("none");
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const plat::String html = u"<p id=p>one <b id=b>two</b> three <small id=s>x</small></p>";
        auto doc = MakeDoc(html, BoxFontCss());
        doc->CalcSize(800, 600);
        TTextElement& one = TextOf(*doc, "p", 0);
        ASSERT_NE(one.Font, nullptr);
        EXPECT_EQ(one.Font.Get(), TextOf(*doc, "p", 2).Font.Get());
        // Elements whose family comes from the same declaration get their
        // own weight and size.
        TTextElement& bold = TextOf(*doc, "b");
        ASSERT_NE(bold.Font, nullptr);
        EXPECT_TRUE(bold.Font->Style().Contains(TQzFontStyle::qfsBold));
        EXPECT_FALSE(one.Font->Style().Contains(TQzFontStyle::qfsBold));
        ASSERT_NE(TextOf(*doc, "s").Font, nullptr);
        EXPECT_LT(TextOf(*doc, "s").Font->Height(), one.Font->Height());
        TElement& p = ById(*doc, "p");
        if (c.Style)
            p.SetAttribute(u"style", c.Style);
        p.InsertBefore(&one, doc->CreateTextNode(u"zero "));
        doc->CalcSize(800, 600);

        auto fresh = MakeDoc(html, BoxFontCss());
        TElement& q = ById(*fresh, "p");
        if (c.Style)
            q.SetAttribute(u"style", c.Style);
        q.InsertBefore(&TextOf(*fresh, "p", 0), fresh->CreateTextNode(u"zero "));
        fresh->CalcSize(800, 600);
        for (int i : { 0, 1, 3 }) {
            SCOPED_TRACE(i);
            EXPECT_EQ(fontOf(TextOf(*doc, "p", i)), fontOf(TextOf(*fresh, "p", i)));
            EXPECT_EQ(Describe(TextOf(*doc, "p", i)), Describe(TextOf(*fresh, "p", i)));
        }
        for (const char* id : { "b", "s" }) {
            SCOPED_TRACE(id);
            EXPECT_EQ(fontOf(TextOf(*doc, id)), fontOf(TextOf(*fresh, id)));
        }
        EXPECT_EQ(doc->DocumentHeight, fresh->DocumentHeight);
    }
}

TEST(TextElement, TextAccessAndSerialisation)
{
    auto doc = LaidOut(u"<p id=p> a&amp;b\u00A0 c </p><p id=q style='white-space:pre'>x\ny</p>");
    TTextElement& t = TextOf(*doc, "p");
    // The blanks at the paragraph's ends take no room and are not visible.
    EXPECT_EQ(U8(t.VisibleText()), U8(u"a&b\u00A0 c"));
    EXPECT_EQ(t.VisibleLength(), 6);
    EXPECT_EQ(t.AbsolutePositionDelta(), 6);
    TFastString fs(64);
    t.FastInnerHTML(fs);
    EXPECT_EQ(U8(fs.AsString()), " a&amp;b&nbsp; c ");
    // Line ends stay in the text under pre, and become spaces in the
    // inner text under normal.
    EXPECT_EQ(TextOf(*doc, "q").InnerText(), u"x\ny");
    TTextElement& fresh = dynamic_cast<TTextElement&>(*doc->CreateTextNode(u"x\ny"));
    ById(*doc, "p").Add(&fresh);
    EXPECT_EQ(fresh.InnerText(), u"x y");
}

TEST(TextElement, GeometryOfItsBlocks)
{
    auto doc = LaidOut(u"<p id=p>ab cd</p>");
    TTextElement& t = TextOf(*doc, "p");
    // Place the blocks as line layout would: two lines.
    const float lefts[] = { 0, 40, 0 };
    const int lines[] = { 0, 0, 1 };
    for (int i = 0; i < 3; ++i) {
        t.LineBlocks[i]->Left = lefts[i];
        t.LineBlocks[i]->Top = float(lines[i]) * 20;
        t.LineBlocks[i]->Line = lines[i];
    }
    EXPECT_EQ(t.Rects(0), (plat::TRectF { 0, 0, 60, 20 }));
    EXPECT_EQ(t.Rects(1), (plat::TRectF { 0, 20, 40, 40 }));
    EXPECT_EQ(t.Rects(2), (plat::TRectF {}));
    EXPECT_EQ(t.InnerRect(), t.Rects(0));
    t.Flags.Include(efDrawn);
    EXPECT_TRUE(t.IsPointInside(105, 212, 100, 200, true, false));
    EXPECT_FALSE(t.IsPointInside(160, 205, 100, 200, true, false)); // right of line 0's blocks
    EXPECT_FALSE(t.IsPointInside(105, 212, 100, 200, true, true));
    EXPECT_FALSE(t.IsPointInside(105, 241, 100, 200, true, false));
    EXPECT_EQ(t.FirstRun(), t.LineBlocks[0]);
    EXPECT_EQ(t.LastRun(), t.LineBlocks[2]);
    EXPECT_EQ(ById(*doc, "p").LastRun(), t.LineBlocks[2]);
    t.LineBlocks[2]->Flags.Include(trfHidden);
    EXPECT_EQ(t.LastVisibleRun(), t.LineBlocks[1]);
}

// A line's rectangle ends with its last word: a blank that hangs past the
// line's end takes no room on it, and one collapsed away at the text's end
// stands wherever the last layout left it (a fresh layout puts it nowhere).
// The caret finds the characters of the line's last word by the rectangle.
TEST(TextElement, ALinesRectangleEndsWithItsLastWordAfterAnEdit)
{
    using TEdit = std::function<void(TQzDocument&)>;
    const struct {
        const char* Name;
        const char16_t* Before;
        TEdit Edit;
        const char16_t* After;
        plat::TRectF Line0;
    } cases[] = {
        { "a blank hanging at a wrapped line's end", u"one two three four", nullptr, u"one two three four",
            { 0, 0, 140, 20 } },
        { "a blank at the end", u"one two ", nullptr, u"one two ", { 0, 0, 140, 20 } },
        { "the last word removed", u"one two three ",
            [](TQzDocument& D) { TextOf(D, "a").SetContent(u"one two "); }, u"one two ", { 0, 0, 140, 20 } },
        { "the last words removed, and laid out once more", u"one two three ",
            [](TQzDocument& D) {
                TextOf(D, "a").SetContent(u"one ");
                D.SetNeedRecalc(true);
            },
            u"one ", { 0, 0, 60, 20 } },
    };
    const plat::String css = BoxFontCss() + u"p { margin: 0; width: 200px }";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto doc = MakeDoc(u"<p id=a>" + plat::String(c.Before) + u"</p><p>x</p>", css);
        doc->CalcSize(800, 600);
        if (c.Edit) {
            c.Edit(*doc);
            doc->CalcSize(800, 600);
        }
        auto fresh = MakeDoc(u"<p id=a>" + plat::String(c.After) + u"</p><p>x</p>", css);
        fresh->CalcSize(800, 600);
        for (TQzDocument* d : { doc.get(), fresh.get() }) {
            TTextElement& t = TextOf(*d, "a");
            EXPECT_EQ(t.Rects(0), c.Line0);
            // The last character of the line's last word.
            const int x = int(c.Line0.Right) - 10;
            EXPECT_EQ(t.CharAtPoint(x, 5), TextOf(*fresh, "a").CharAtPoint(x, 5));
            EXPECT_GT(t.CharAtPoint(x, 5), 0);
        }
    }
}

// Every text of the tree: its prepared text, font size and blocks with
// their places, after a layout.
std::string DescribeLaidOutTexts(TQzDocument& Doc)
{
    std::string s;
    WalkBelow(&Doc, [&](TQzNode* n) {
        if (auto* t = dynamic_cast<TTextElement*>(n)) {
            s += U8(t->Text) + (t->Font ? "@" + std::to_string(t->Font->Height()) : std::string("@-")) + ":";
            for (int i = 0; i < t->LineBlocks.Count(); ++i) {
                const TQzLineBlock& b = *t->LineBlocks[i];
                char w[96];
                std::snprintf(w, sizeof w, " %d+%d/%a@%a,%a", b.Start, b.Count, double(b.LogicalWidth), double(b.Left),
                    double(b.Top));
                s += w;
            }
            s += '\n';
        }
        return TQzWalkStep::Descend;
    });
    return s + "height " + std::to_string(Doc.DocumentHeight);
}

TEST(TextElement, TextsPreparedAheadLayOutAsTextsPreparedByTheLayout)
{
    // Enough texts for the helpers to share, in several fonts (each one's
    // first text is done before they start), words of every width, a
    // transform, kept white space, and boxes the layout makes nothing of.
    plat::String html = u"<div style='display:none'><p id=none>hidden</p></div>"
                        u"<details><summary id=summary>open me</summary><p id=closed>folded</p> loose </details>";
    const char16_t* families[] = { u"sans-serif", u"serif", u"monospace" };
    for (int i = 0; i < 240; ++i)
        html += u"<p style='font-family:" + plat::String(families[i % 3]) + u";font-size:" + plat::IntToStr(11 + i % 7)
            + u"px'>Word" + plat::IntToStr(i * 7919 % 1000) + u" of fill <b>bold" + plat::IntToStr(i) + u"</b> <i>it"
            + plat::String(size_t(i % 9 + 1), u'w') + u"</i> <span style='text-transform:uppercase'>up" + plat::IntToStr(i)
            + u"</span></p>";
    html += u"<pre>kept   white\n  space</pre>";
    auto plain = MakeDoc(html);
    plain->CalcSize(700, 900);
    auto ahead = MakeDoc(html);
    TTextElement::PrepareAhead(*ahead);
    // Only what the box pass meets is prepared: not below a box that is not
    // shown, nor what a closed details hides; its summary and its own text
    // are shown.
    EXPECT_FALSE(TextOf(*ahead, "none").Runs);
    EXPECT_FALSE(TextOf(*ahead, "closed").Runs);
    ASSERT_TRUE(TextOf(*ahead, "summary").Runs);
    EXPECT_GT(TextOf(*ahead, "summary").Runs->GetRun(0)->LogicalWidth, 0);
    ahead->CalcSize(700, 900);
    EXPECT_EQ(DescribeLaidOutTexts(*ahead), DescribeLaidOutTexts(*plain));
    EXPECT_NE(DescribeLaidOutTexts(*plain).find("UP7@"), std::string::npos);
}

} // namespace
} // namespace qz::test
