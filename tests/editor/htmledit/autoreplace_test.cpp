/*
 * Types into a shown page and compares the body's HTML with what the editor should have made of
 * it: symbols, lists, quotes, capitals, links and rules. Most tests run rows of a table, each on a
 * fixture of its own, so that no history or registered template passes from one row to the next. A
 * row places the caret, types, checks the body, and then often undoes to see that the replacement
 * comes off apart from the typing. Options and registered templates have to be set before the
 * typing that should meet them.
 */
#include "changetest.h"

namespace qz::test {

namespace {

// Feeds the text one UTF-16 unit at a time, as keys would, since a template is recognised by the
// character that completes it. Setting the text in one go would not exercise that.
void Type(TEditorFixture& F, const plat::String& S)
{
    for (char16_t c : S)
        F.Ed->AddChar(c);
}

} // namespace

// Each replacement is a step of its own after the typing: one undo gives
// back what was typed.
TEST(EditorAutoreplace, TypedTemplates)
{
    // At names the text that takes the caret and Pos the place in it, counted from 1: in "ab", 1
    // is before the a and 3 is behind the b. A null Typed1 leaves out the undo check.
    struct TRow {
        const char* Name;
        const char16_t* Page;
        const char16_t* At;
        int Pos;
        const char16_t* Typed;
        const char16_t* Want;
        // The body after one undo.
        const char16_t* Typed1;
    } rows[] = {
        { "a symbol", u"<p>ab</p>", u"ab", 3, u"(c)", u"<p>ab\u00A9</p>", u"<p>ab(c)</p>" },
        { "templates ignore case", u"<p>ab</p>", u"ab", 3, u"(R)", u"<p>ab\u00AE</p>", u"<p>ab(R)</p>" },
        { "the space goes with the dots", u"<p>ab</p>", u"ab", 3, u"... ", u"<p>ab\u2026</p>", u"<p>ab...&nbsp;</p>" },
        { "a list at a line's start", u"<p>\u00A0</p>", u"\u00A0", 1, u"* ", u"<ul><li>&nbsp;</li></ul>",
            u"<p>*&nbsp;</p>" },
        { "not after other text", u"<p>ab</p>", u"ab", 3, u" * ", u"<p>ab *&nbsp;</p>", nullptr },
        { "a quote", u"<p>\u00A0</p>", u"\u00A0", 1, u"> ",
            u"<blockquote style=\"margin-right:0px;\" type=\"cite\">&nbsp;&nbsp;</blockquote>", nullptr },
    };
    for (const TRow& r : rows) {
        TEditorFixture f;
        f.Show(r.Page);
        f.Ed->CarettoElement(f.Text(r.At), r.Pos, true, false);
        Type(f, r.Typed);
        const std::string body = U8(Body(f));
        if (r.Want) {
            // The body's source ends in a line break, which the tables leave out and each
            // comparison adds.
            EXPECT_EQ(body, U8(plat::String(r.Want) + u"\r\n")) << r.Name;
        }
        if (r.Typed1) {
            f.Ed->Undo();
            EXPECT_EQ(U8(Body(f)), U8(plat::String(r.Typed1) + u"\r\n")) << r.Name;
        }
    }
}

TEST(EditorAutoreplace, FirstWordCapitalWithCorrection)
{
    TEditorFixture f;
    f.Show(u"<p>x</p>");
    f.Ed->WordCorrection = true;
    f.Ed->CarettoElement(f.Text(u"x"), 1, true, false);
    // The space ends the word and brings the capital. The x after the caret stays as it is, and
    // the undo below takes back the capital but not the space.
    Type(f, u"hello ");
    EXPECT_EQ(U8(Body(f)), "<p>Hello x</p>\r\n");
    f.Ed->Undo();
    EXPECT_EQ(U8(Body(f)), "<p>hello x</p>\r\n");
}

TEST(EditorAutoreplace, RegisteredItemsOverwriteByTemplate)
{
    TEditorFixture f;
    f.Show(u"<p>ab</p>");
    f.Ed->RegisterAutoreplace(u"(c)", u"[copy]");
    f.Ed->RegisterAutoreplace(u"teh ", u"the ");
    f.Ed->CarettoElement(f.Text(u"ab"), 3, true, false);
    Type(f, u" (c) teh ");
    EXPECT_EQ(U8(Body(f)), "<p>ab [copy] the&nbsp;</p>\r\n");
    // An empty template is refused with an exception.
    EXPECT_THROW(f.Ed->RegisterAutoreplace(u"", u"x"), EHtmlEditorException);
}

// A typed address and a space: the address becomes a link, as a step of
// its own after the typing.
TEST(EditorAutoreplace, TypedAddressesBecomeLinks)
{
    struct TRow {
        const char* Name;
        const char16_t* Page;
        const char16_t* At;
        int Pos;
        const char16_t* Typed;
        const char16_t* Want;
        // The body after one undo; nullptr: no link was made.
        const char16_t* Undone;
    } rows[] = {
        { "after other words, escaped in the link", u"<p>ab</p>", u"ab", 3, u" see https://a.b/?x=1&y=\"q\" ",
            u"<p>ab see&nbsp;<a href=\"https://a.b/?x=1&amp;y=&quot;q&quot;\">https://a.b/?x=1&amp;y=\"q\"</a>&nbsp;</p>",
            u"<p>ab see https://a.b/?x=1&amp;y=\"q\"&nbsp;</p>" },
        { "at a line's start, text after", u"<p>tail</p>", u"tail", 1, u"http://x.org ",
            u"<p><a href=\"http://x.org\">http://x.org</a>&nbsp;tail</p>", u"<p>http://x.org tail</p>" },
        { "a file address", u"<p>ab</p>", u"ab", 3, u" file:///pics/x ",
            u"<p>ab&nbsp;<a href=\"file:///pics/x\">file:///pics/x</a>&nbsp;</p>", u"<p>ab file:///pics/x&nbsp;</p>" },
        { "the scheme's case counts", u"<p>ab</p>", u"ab", 3, u" HTTPS://x.org ", u"<p>ab HTTPS://x.org&nbsp;</p>",
            nullptr },
        { "a scheme alone", u"<p>ab</p>", u"ab", 3, u" http:// ", u"<p>ab http://&nbsp;</p>", nullptr },
        { "other schemes stay text", u"<p>ab</p>", u"ab", 3, u" mailto:a@b.c ", u"<p>ab mailto:a@b.c&nbsp;</p>",
            nullptr },
    };
    for (const TRow& r : rows) {
        TEditorFixture f;
        f.Show(r.Page);
        // Starts from the editor's present options and adds one, so the others keep their values.
        // Without it the address would stay text, as detection is off by default.
        f.Ed->SetOptions(TQzEditorOptions(f.Ed->Options()).Include(eoUrlDetection));
        f.Ed->CarettoElement(f.Text(r.At), r.Pos, true, false);
        Type(f, r.Typed);
        EXPECT_EQ(U8(Body(f)), U8(plat::String(r.Want) + u"\r\n")) << r.Name;
        // Rows without a link skip this, since an undo there would take back typing instead of a
        // link.
        if (r.Undone) {
            f.Ed->Undo();
            // The spaces change along with the link. Beside the link a space stands at the end of
            // a text and is written as &nbsp;, as in "see&nbsp;<a"; once the text is whole again
            // it is a plain space, "see https".
            EXPECT_EQ(U8(Body(f)), U8(plat::String(r.Undone) + u"\r\n")) << r.Name;
            f.Ed->Redo();
            EXPECT_EQ(U8(Body(f)), U8(plat::String(r.Want) + u"\r\n")) << r.Name;
        }
    }
}

TEST(EditorAutoreplace, TypingGoesOnAfterTheNewLink)
{
    TEditorFixture f;
    f.Show(u"<p>ab</p>");
    TElement* detected = nullptr;
    // Set before the first address is typed, so that a null pointer afterwards shows that no link
    // was reported while the option was off.
    f.Ed->OnURLDetected = [&](TElement* E) { detected = E; };
    f.Ed->CarettoElement(f.Text(u"ab"), 3, true, false);
    Type(f, u" http://x.org ");
    EXPECT_FALSE(detected) << "off by default";
    f.Ed->SetOptions(TQzEditorOptions(f.Ed->Options()).Include(eoUrlDetection));
    // The earlier address stays text although the option is now on: only what is typed from here
    // is looked at. The z checks that the caret has left the link, as it must land behind the
    // &nbsp; and not inside the a element.
    Type(f, u"http://y.org z");
    ASSERT_TRUE(detected);
    EXPECT_EQ(detected->Tag(), u"a");
    EXPECT_EQ(U8(Body(f)), "<p>ab http://x.org&nbsp;<a href=\"http://y.org\">http://y.org</a>&nbsp;z</p>\r\n");
}

// Enter ends the word before it: its carriage return completes templates
// that end in one, and the first word of a line gets its capital. Undo
// goes back step by step to the page as it was, byte for byte.
TEST(EditorAutoreplace, EnterAtAWordsEnd)
{
    // Steps counts what one Enter adds to the history. A rule takes the place of the paragraph
    // split, so it is 1; "brb" is replaced and the paragraph is split as well, so it is 2.
    struct TRow {
        const char* Name;
        const char16_t* Page;
        const char16_t* At;
        int Pos;
        bool Correction;
        const char16_t* Want;
        // The caret's text afterwards (its start) and position.
        const char16_t* CaretAt;
        int CaretPos;
        // The steps that undo takes to give the page back.
        int Steps;
    } rows[] = {
        { "a rule for a line of dashes", u"<p>ab</p><p>---</p>", u"---", 4, false,
            u"<p>ab</p><hr/><p>&nbsp;</p>", u"\u00A0", 1, 1 },
        { "the dashes at the page's start", u"<p>---</p>", u"---", 4, false, u"<hr/><p>&nbsp;</p>", u"\u00A0", 1, 1 },
        { "dashes after other text split as ever", u"<p>ab ---</p>", u"ab", 7, false,
            u"<p>ab ---</p><p>&nbsp;</p>", u"\u00A0", 1, 1 },
        { "dashes before more text split as ever", u"<p>---x</p>", u"---", 4, false, u"<p>---</p><p>x</p>", u"x", 1,
            1 },
        { "a registered template ending in Enter", u"<p>ab brb</p>", u"ab", 7, false,
            u"<p>ab be right back</p><p>&nbsp;</p>", u"\u00A0", 1, 2 },
        { "the first word's capital", u"<p>hello</p>", u"hello", 6, true, u"<p>Hello</p><p>&nbsp;</p>", u"\u00A0",
            1, 2 },
        { "no capital without correction", u"<p>hello</p>", u"hello", 6, false, u"<p>hello</p><p>&nbsp;</p>",
            u"\u00A0", 1, 1 },
    };
    for (const TRow& r : rows) {
        TEditorFixture f;
        f.Show(r.Page);
        f.Ed->WordCorrection = r.Correction;
        // Registered for each row, but only the text "brb" before the caret can complete it. The
        // carriage return belongs to the template and is not part of the replacement, yet the
        // paragraph still splits.
        f.Ed->RegisterAutoreplace(u"brb\r", u"be right back");
        f.Ed->CarettoElement(f.Text(r.At), r.Pos, true, false);
        // The whole page's source and not just the body, for the byte for byte comparison after
        // the undos.
        const plat::String before = f.Html();
        f.Win().KeyPress(u'\r');
        EXPECT_EQ(U8(Body(f)), U8(plat::String(r.Want) + u"\r\n")) << r.Name;
        // Only the start of the caret's text is compared, over the length of CaretAt, so the text
        // may go on behind it.
        EXPECT_EQ(U8(f.CurrentContent().substr(0, plat::String(r.CaretAt).size())), U8(r.CaretAt)) << r.Name;
        EXPECT_EQ(f.Ed->Caret.CurrentChar, r.CaretPos) << r.Name;
        EXPECT_EQ(f.Ed->History->Count(), r.Steps) << r.Name;
        for (int i = 0; i < r.Steps; ++i)
            f.Ed->Undo();
        EXPECT_EQ(U8(f.Html()), U8(before)) << r.Name;
    }

    // A soft break ends no word.
    TEditorFixture f;
    f.Show(u"<p>---</p>");
    f.Ed->CarettoElement(f.Text(u"---"), 4, true, false);
    // The host's key state is what marks this Enter as a soft one, so Shift has to be in the set
    // during the key press. The same dashes with a plain Enter become a rule in the table above.
    f.Host.Keys.insert(plat::vk::Shift);
    f.Win().KeyPress(13);
    f.Host.Keys.erase(plat::vk::Shift);
    EXPECT_EQ(U8(Body(f)), "<p>---<br/>&nbsp;</p>\r\n");
}

} // namespace qz::test
