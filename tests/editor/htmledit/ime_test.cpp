// The input method's pre-edit in the page and its result, through the
// events the host delivers.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "editortest.h"

namespace qz::test {

namespace {

// The texts of the first paragraph in order, each in brackets, and how many
// of them are laid out: the pre-edit must be a text of its own, placed and
// measured with the others.
std::string ParagraphTexts(TEditorFixture& F, int& LaidOut)
{
    std::string s;
    LaidOut = 0;
    TElement* p = F.Doc().Body()->NextElement();
    for (TElement* e = p->NextElement(); e && e->HasAsParent(p); e = e->NextElement())
        if (e->IsText()) {
            auto* t = static_cast<TTextElement*>(e);
            s += "[" + plat::StringToUTF8(t->Content()) + "]";
            LaidOut += t->LineBlocks.Count() > 0;
        }
    return s;
}

plat::String Saved(TEditorFixture& F)
{
    const std::string name = testing::TempDir() + "ime_preedit_save.html";
    F.Ed->SavetoFile(plat::UTF8ToString(name));
    std::ifstream in(name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::remove(name.c_str());
    return plat::UTF8ToString(ss.str());
}

} // namespace

TEST(EditorIme, ThePreeditShowsAtTheCaretAndTheResultIsOneStep)
{
    struct TCase {
        const char* Name;
        int Caret;
        const char* Composing;
        const char16_t* After;
    };
    const TCase cases[] = {
        { "inside the text", 3, "[ab][u20ac][cd]", u"ab\u20ACcd" },
        { "at its start", 1, "[u20ac][abcd]", u"\u20ACabcd" },
        { "at its end", 5, "[abcd][u20ac]", u"abcd\u20AC" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TEditorFixture f;
        f.Show(u"<p>abcd</p><p>next</p>");
        const plat::String before = f.Html();
        f.Ed->CarettoElement(f.Text(u"abcd"), c.Caret, true, false);
        f.Win().InjectImeStart();
        f.Win().InjectImeComposition(u"u", 1);
        f.Win().InjectImeComposition(u"u20ac", 5);
        int laidOut = 0;
        EXPECT_EQ(ParagraphTexts(f, laidOut), c.Composing);
        EXPECT_EQ(laidOut, std::count(c.Composing, c.Composing + strlen(c.Composing), '['));
        // Neither the page's HTML, nor a save, nor the undo stack holds it.
        EXPECT_EQ(f.Html(), before);
        EXPECT_EQ(Saved(f).find(u"u20ac"), plat::String::npos);
        EXPECT_FALSE(f.Ed->CanUndo());
        f.Win().InjectImeComposition(u"", 0);
        f.Win().InjectImeResult(u"\u20AC");
        f.Win().InjectImeEnd();
        EXPECT_EQ(ParagraphTexts(f, laidOut), "[" + plat::StringToUTF8(c.After) + "]");
        EXPECT_EQ(f.Ed->Caret.CurrentChar, c.Caret + 1);
        const plat::String after = f.Html();
        ASSERT_EQ(f.Ed->History->Count(), 1);
        f.Ed->Undo();
        EXPECT_EQ(f.Html(), before);
        f.Ed->Redo();
        EXPECT_EQ(f.Html(), after);
    }
}

TEST(EditorIme, ACancelledCompositionLeavesThePageAsItWas)
{
    TEditorFixture f;
    f.Show(u"<p>one two</p>");
    const plat::String before = f.Html();
    f.Ed->CarettoElement(f.Text(u"one"), 4, true, false);
    f.Win().InjectImeStart();
    f.Win().InjectImeComposition(u"ka", 2);
    f.Win().InjectImeEnd();
    int laidOut = 0;
    EXPECT_EQ(ParagraphTexts(f, laidOut), "[one two]");
    EXPECT_EQ(f.Html(), before);
    EXPECT_FALSE(f.Ed->Modified());
    EXPECT_FALSE(f.Ed->CanUndo());
    EXPECT_EQ(f.Ed->Caret.CurrentChar, 4);
    // Losing the focus takes it out of the page; the method's next update
    // shows it again.
    f.Win().InjectImeStart();
    f.Win().InjectImeComposition(u"ka", 2);
    f.Win().InjectFocus(false);
    EXPECT_EQ(ParagraphTexts(f, laidOut), "[one two]");
    f.Win().InjectFocus(true);
    f.Win().InjectImeComposition(u"kan", 3);
    EXPECT_EQ(ParagraphTexts(f, laidOut), "[one][kan][ two]");
}

// An edit that reaches the tree while the method composes (a command of
// the application) finds the text whole: nothing it does is lost when the
// pre-edit goes.
TEST(EditorIme, AnEditWhileComposingFindsTheTextWhole)
{
    TEditorFixture f;
    f.Show(u"<p>one two</p>");
    f.Ed->CarettoElement(f.Text(u"one"), 4, true, false);
    f.Win().InjectImeStart();
    f.Win().InjectImeComposition(u"ka", 2);
    f.Ed->AddChar(u'x');
    f.Win().InjectImeEnd();
    int laidOut = 0;
    EXPECT_EQ(ParagraphTexts(f, laidOut), "[onex two]");
    f.Ed->Undo();
    EXPECT_EQ(ParagraphTexts(f, laidOut), "[one two]");
}

// A click while composing puts the caret into the text cut off after the
// pre-edit: when the pre-edit goes, the caret stands at the same character
// of the whole text.
TEST(EditorIme, TheCaretInTheCutOffRestComesBackToTheWholeText)
{
    TEditorFixture f;
    f.Show(u"<p>one two</p>");
    f.Ed->CarettoElement(f.Text(u"one"), 4, true, false);
    f.Win().InjectImeStart();
    f.Win().InjectImeComposition(u"ka", 2);
    f.Ed->CarettoElement(f.Text(u" two"), 3, true, false);
    f.Win().InjectImeEnd();
    EXPECT_EQ(f.CurrentContent(), u"one two");
    EXPECT_EQ(f.Ed->Caret.CurrentChar, 6);
}

TEST(EditorIme, AResultAtALineBreakIsTypedBeforeIt)
{
    TEditorFixture f;
    f.Show(u"<p>a<br>b</p>");
    const plat::String before = f.Html();
    TElement* br = f.Text(u"a")->NextElement();
    ASSERT_TRUE(br && br->IsLineBreak());
    f.Ed->CarettoElement(br, 1, true, false);
    f.Win().InjectImeStart();
    f.Win().InjectImeResult(u"\u20AC");
    f.Win().InjectImeEnd();
    EXPECT_NE(f.Html().find(u"a&euro;<br"), plat::String::npos) << plat::StringToUTF8(f.Html());
    f.Ed->Undo();
    EXPECT_EQ(f.Html(), before);
}

} // namespace qz::test
