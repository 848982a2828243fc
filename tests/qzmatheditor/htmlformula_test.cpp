// Formulas of an HTML editor's page edited in the equation editor: opened
// over the formula, written back as one undo step when the edit ends.

#include "editortest.h"
#include "htmldraw/element/element.h"
#include "qzeditcontext/qzeditcontext.h"
#include "qzmatheditor/qzmatheditor.h"
#include "qzplatform/clipboard.h"

using namespace qz;
using namespace qz::test;

namespace {

// Base fixture of every test here: the HTML editor exists first, created at 500 by 400, then both
// start calls run before a test can open a formula.
struct TFormulaFixture : TEditorFixture {
    TFormulaFixture()
        : TEditorFixture(500, 400)
    {
        QzHtmlPanelEnsureStarted();
        QzMathEditorEnsureStarted();
    }
    TElement* Math()
    {
        // Walks the page in document order and returns the first math element, or null when there
        // is none. Each call searches afresh, so tests need not hold an element pointer across an
        // edit that may replace it.
        for (TElement* e = Doc().Body(); e; e = e->NextElement())
            if (e->Tag() == u"math")
                return e;
        return nullptr;
    }
    TQzMathEditor* Formula() { return AsMathEditor(Ed->MathEditor()); }
};

TEST(HtmlFormula, AnEditGoesBackAsOneUndoStep)
{
    TFormulaFixture f;
    f.Show(u"<p>a <math><mi>x</mi></math> b</p>");
    // Taken before the editor opens, so the comparison at the end also catches anything that
    // opening or closing it left in the page.
    const plat::String before = f.Html();
    f.Ed->ShowMathEditor(f.Math());
    TQzMathEditor* m = f.Formula();
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->Window() && m->Window()->Visible());
    EXPECT_EQ(m->Height(), 160);
    EXPECT_EQ(m->Width(), f.Ed->ClientWidth());
    // With the caret at the end of the token, the digit joins the same mi: x becomes x2, not a
    // second element.
    m->CaretLineEnd();
    m->InsertChar(u'2');
    f.Ed->FinalizeEditing();
    EXPECT_FALSE(f.Ed->MathEditor());
    EXPECT_NE(f.BodyHtml().find(u"<math><mi>x2</mi></math>"), plat::String::npos) << plat::StringToUTF8(f.BodyHtml());
    // A single undo has to restore the exact page. Had the write-back been recorded in several
    // steps, one call would leave part of it behind.
    f.Ed->Undo();
    EXPECT_EQ(f.Html(), before);
}

TEST(HtmlFormula, EscapeAndAltF7EndTheEdit)
{
    struct TCase {
        const char* Name;
        uint16_t Key;
        plat::TShiftState Shift;
    };
    // Function keys have consecutive codes, so F1 + 6 is F7.
    for (const TCase& c : { TCase { "Escape", plat::vk::Escape, {} },
             TCase { "Alt+F7", uint16_t(plat::vk::F1 + 6), plat::TShiftState { plat::ssAlt } } }) {
        TFormulaFixture f;
        f.Show(u"<p>a <math><mi>x</mi></math> b</p>");
        f.Ed->ShowMathEditor(f.Math());
        TQzMathEditor* m = f.Formula();
        ASSERT_TRUE(m);
        // The cast holds because the fixture runs on the headless host. It gives access to the
        // calls that simulate keys.
        auto& w = static_cast<plat::THeadlessWindow&>(*m->Window());
        w.KeyDown(plat::vk::End);
        w.KeyPress(u'3');
        w.KeyDown(c.Key, c.Shift);
        // The host's queue runs before the check, so an end of the edit that is carried out by a
        // posted message counts as well.
        f.Host.ProcessMessages();
        EXPECT_FALSE(f.Ed->MathEditor()) << c.Name;
        EXPECT_NE(f.BodyHtml().find(u"<mi>x3</mi>"), plat::String::npos) << c.Name;
    }
}

TEST(HtmlFormula, DoubleClickOpensAndAClickBesideEndsTheEdit)
{
    TFormulaFixture f;
    f.Show(u"<p>a <math><mfrac><mi>x</mi><mi>y</mi></mfrac></math> b</p><p>second line</p>");
    const plat::TRectF r = f.Math()->GetBoundingClientRect();
    // Aims at the middle of the fraction's box, given in the page's client coordinates.
    f.Win().DoubleClick(int(r.Left + r.Width() / 2), int(r.Top + r.Height() / 2));
    TQzMathEditor* m = f.Formula();
    ASSERT_TRUE(m);
    EXPECT_EQ(f.Ed->MathElement(), f.Math());
    EXPECT_TRUE(m->Current());
    EXPECT_EQ(m->Doc()->XML(), u"<math><mfrac><mi>x</mi><mi>y</mi></mfrac></math>");
    // Unchanged: ending the edit writes nothing and records nothing.
    const bool couldUndo = f.Ed->CanUndo();
    // In a 500 by 400 fixture this point is near the bottom left corner, away from the formula.
    // Because couldUndo was read while the formula was open, the last check covers only what
    // ending the edit does.
    f.Win().Click(5, 390);
    EXPECT_FALSE(f.Ed->MathEditor());
    EXPECT_EQ(f.Ed->CanUndo(), couldUndo);
}

TEST(HtmlFormula, FormulaMarkupIsCleanedWhereItLands)
{
    TFormulaFixture f;
    f.Show(u"<p>a <math><mi>x</mi></math> b</p>");
    f.Ed->ShowMathEditor(f.Math());
    TQzMathEditor* m = f.Formula();
    ASSERT_TRUE(m);
    // Carries two things that must not reach the page, an event handler attribute and a script
    // element, beside a plain token that must survive.
    const std::string pasted = "<math><mi onclick=\"alert(1)\">y</mi><script>alert(2)</script></math>";
    f.Host.Clipboard().SetFormats({ { clipformat::MathML, plat::TBytes(pasted.begin(), pasted.end()) } });
    m->PastefromClipboard();
    f.Ed->FinalizeEditing();
    const plat::String body = f.BodyHtml();
    EXPECT_NE(body.find(u"<mi>y</mi>"), plat::String::npos) << plat::StringToUTF8(body);
    EXPECT_EQ(body.find(u"script"), plat::String::npos);
    EXPECT_EQ(body.find(u"onclick"), plat::String::npos);
}

TEST(HtmlFormula, TheFormulaGoneWithItsElementWritesNothing)
{
    TFormulaFixture f;
    f.Show(u"<p>a <math><mi>x</mi></math> b</p>");
    f.Ed->ShowMathEditor(f.Math());
    ASSERT_TRUE(f.Formula());
    // Deletes the element under the open editor. The deletion itself has to close the editor, as
    // the next check comes before FinalizeEditing, which must then cope with no formula being
    // open.
    f.Math()->Parent()->DeleteChild(f.Math());
    EXPECT_FALSE(f.Ed->MathEditor());
    f.Ed->FinalizeEditing();
    EXPECT_EQ(f.BodyHtml().find(u"math"), plat::String::npos);
}

TEST(HtmlFormula, AReadyEquationOpensTheEquationEditorOnIt)
{
    TFormulaFixture f;
    f.Show(u"<p>first line here</p>");
    const plat::String before = f.Html();
    TQzEditContextPanel bar(f.Ed.get(), nullptr);
    bar.Add(ItemClass<TQzEditContextEquation>());
    bar.Show(10, 10);
    TElement* button = nullptr;
    for (TElement* e = bar.Document(); e; e = e->NextElement())
        if (e->GetAttribute(u"id") == u"equation")
            button = e;
    ASSERT_TRUE(button);
    bar.OnElementClick(button, plat::mbLeft, {});
    // The bar was given one item only, so index 0 is the equation item. Its submenu is there to
    // fetch once the button has been clicked.
    TQzEditContextPanel* sub = bar.GetItem(0)->Submenu();
    ASSERT_TRUE(sub);
    TElement* empty = nullptr;
    // Unlike the loop above, this one stops at the first match, so the earliest entry with this id
    // is clicked even if several share it.
    for (TElement* e = sub->Document(); e && !empty; e = e->NextElement())
        if (e->GetAttribute(u"id") == u"math")
            empty = e;
    sub->OnElementClick(empty, plat::mbLeft, {});
    TQzMathEditor* m = f.Formula();
    ASSERT_TRUE(m);
    // The caret must already stand in a token of the inserted equation. InsertChar follows without
    // any click or key to place it.
    ASSERT_TRUE(m->Current());
    m->InsertChar(u'7');
    f.Ed->FinalizeEditing();
    EXPECT_NE(f.BodyHtml().find(u"<mi>7</mi>"), plat::String::npos) << plat::StringToUTF8(f.BodyHtml());
    // The formula's edit, then the insertion: two undo steps back.
    f.Ed->Undo();
    EXPECT_EQ(f.BodyHtml().find(u"<mi>7</mi>"), plat::String::npos);
    f.Ed->Undo();
    EXPECT_EQ(f.Html(), before);
}

} // namespace
