// The editor's floating toolbars: what the selection and spelling toolbars
// hold, where a mouse-up shows them, and replacing a misspelled word.

#include <gtest/gtest.h>

#include "contexttest.h"
#include "spelltest.h"
#include "htmldraw/document/docselection.h"

using namespace qz;
using namespace qz::test;

namespace {

// Unlike TToolbarFixture this one builds no toolbar of its own: the editor creates its toolbars
// itself, and the tests look at what it made. The two start calls come before a test shows any
// page.
struct TBarsFixture : TEditorFixture {
    TBarsFixture()
        : TEditorFixture(600, 400)
    {
        QzHtmlPanelEnsureStarted();
        QzEditContextEnsureStarted();
    }
    // Null when the editor has no toolbar holder yet, so a test can ask before anything was shown.
    TQzEditContextPanel* Spell() { return Ed->Toolbars() ? Ed->Toolbars()->SpellToolbar() : nullptr; }
    TQzEditContextPanel* Sel() { return Ed->Toolbars() ? Ed->Toolbars()->SelectionToolbar() : nullptr; }
    // The corner of the toolbar's window in screen coordinates, to be compared with converted
    // client points.
    plat::TPoint WindowTopLeft(TQzEditContextPanel& P)
    {
        const plat::TRect b = P.Window()->Form()->BoundsRect();
        return { b.Left, b.Top };
    }
    // The ids of the items, in order ("|" for a line break).
    static std::vector<std::string> Ids(TQzEditContextPanel& P)
    {
        std::vector<std::string> r;
        for (int i = 0; i < P.Count(); ++i) {
            TQzEditContextItem* it = P.GetItem(i);
            // The add item is tested before the plain suggestion, so it gets its "+" whether or
            // not it is a suggestion item as well.
            if (dynamic_cast<TQzEditContextLineBreak*>(it))
                r.push_back("|");
            else if (auto* s = dynamic_cast<TQzEditContextSpellAddItem*>(it))
                r.push_back("+" + plat::StringToUTF8(s->Word));
            else if (auto* w = dynamic_cast<TQzEditContextSpellItem*>(it))
                r.push_back(plat::StringToUTF8(w->Word));
            else
                r.push_back("?");
        }
        return r;
    }
};

// The middle of the text's block of the word.
plat::TPoint Middle(TTextElement* T, const plat::String& Word)
{
    // A block matches by its whole text, so Word has to be exactly one block, such as "teh" within
    // "see teh cat". The loop does not stop at a match; with repeated words the last one counts.
    plat::TRectF r;
    for (int i = 0; i < T->LineBlocks.Count(); ++i)
        if (T->LineBlocks[i]->Text() == Word)
            r = T->LineBlocks[i]->RealRect();
    return { int((r.Left + r.Right) / 2), int((r.Top + r.Bottom) / 2) };
}

} // namespace

TEST(EditorToolbars, SpellToolbarListsSuggestionsThenTheWordToAdd)
{
    // Declared before the fixture, so it is destroyed after it and the checker outlives the editor
    // that uses it.
    TSpellSlot slot { u"teh" };
    slot.Checker->Proposals[u"teh"] = { u"the", u"ten", u"<b>" };
    TBarsFixture f;
    f.Ed->SetSpellChecking(true);
    f.Show(u"<p>teh cat</p>");
    f.Ed->CarettoElement(f.Text(u"teh"), 2, true, false);
    f.Ed->ShowSpellToolbar(20, 30, 1);
    ASSERT_NE(f.Spell(), nullptr);
    // Each suggestion is followed by a line break, and the misspelled word itself comes last as
    // the entry to add.
    EXPECT_EQ(f.Ids(*f.Spell()), (std::vector<std::string> { "the", "|", "ten", "|", "<b>", "|", "+teh" }));
    ASSERT_TRUE(f.Spell()->Showing());
    EXPECT_EQ(f.Spell()->Window()->AlphaBlend(), 255);
    // ShowSpellToolbar takes a client point of the editor, while the toolbar's window stands in
    // screen coordinates.
    const plat::TPoint s = f.Ed->Window()->ClientToScreen({ 20, 30 });
    EXPECT_EQ(f.WindowTopLeft(*f.Spell()), s);
    // A suggestion is markup text, never markup.
    EXPECT_EQ(f.Spell()->Render(u"").find(u"<b>"), plat::String::npos);
    // Escape hides it.
    char16_t esc = 27;
    // The key goes to the editor, not to the toolbar, and it is the editor that hides it.
    f.Ed->KeyPress(esc);
    EXPECT_FALSE(f.Spell()->Showing());
}

TEST(EditorToolbars, ReplacingFromTheSpellToolbarIsOneUndoStep)
{
    TSpellSlot slot { u"teh" };
    slot.Checker->Proposals[u"teh"] = { u"the" };
    TBarsFixture f;
    f.Ed->SetSpellChecking(true);
    f.Show(u"<p>see teh cat</p><p>two</p>");
    const plat::String before = f.Html();
    const plat::TPoint p = Middle(f.Text(u"see teh"), u"teh");
    // A click on the misspelled word brings up its suggestions.
    f.Win().Click(p.X, p.Y);
    ASSERT_NE(f.Spell(), nullptr);
    ASSERT_TRUE(f.Spell()->Showing());
    // A suggestion's button has the suggested word as its id.
    TElement* the = TToolbarFixture::ById(*f.Spell(), u"the");
    ASSERT_NE(the, nullptr);
    f.Spell()->OnElementClick(the, plat::mbLeft, {});
    EXPECT_NE(f.BodyHtml().find(u"see the cat"), plat::String::npos) << plat::StringToUTF8(f.BodyHtml());
    EXPECT_FALSE(f.Spell()->Showing());
    f.Ed->Undo();
    EXPECT_EQ(f.Html(), before);
    // Nothing is left to undo after one step, so neither the click on the word nor the replacement
    // added another.
    EXPECT_FALSE(f.Ed->CanUndo());
}

TEST(EditorToolbars, AddingTheWordTeachesTheChecker)
{
    TSpellSlot slot { u"qzx" };
    TBarsFixture f;
    f.Ed->SetSpellChecking(true);
    f.Show(u"<p>qzx</p>");
    f.Ed->CarettoElement(f.Text(u"qzx"), 1, true, false);
    f.Ed->ShowSpellToolbar(0, 0, 1);
    ASSERT_NE(f.Spell(), nullptr);
    // The checker has no proposals for this word, so the toolbar holds the add entry alone,
    // without a line break.
    EXPECT_EQ(f.Ids(*f.Spell()), (std::vector<std::string> { "+qzx" }));
    f.Spell()->OnElementClick(TToolbarFixture::ById(*f.Spell(), u"qzx"), plat::mbLeft, {});
    EXPECT_EQ(slot.Checker->Added, (std::vector<plat::String> { u"qzx" }));
    // The editor's own check now accepts the word, which shows that the addition reached the
    // checker it asks.
    EXPECT_TRUE(f.Ed->DoSpellCheck(nullptr, u"qzx"));
}

TEST(EditorToolbars, MouseSelectionShowsTheTextLayoutAboveThePoint)
{
    TBarsFixture f;
    f.Show(u"<p>alpha beta gamma</p><p>one</p><p>two</p><p>three</p><p>four</p><p>five</p>");
    const plat::TRectF a = f.Text(u"three")->LineBlocks[0]->RealRect();
    const plat::TRectF r = f.Text(u"four")->LineBlocks[0]->RealRect();
    const int y = int((r.Top + r.Bottom) / 2);
    // A plain click comes first, then the drag: press in "three", two moves with the left button
    // held, release in "four".
    f.Win().Click(int(a.Left) + 1, int((a.Top + a.Bottom) / 2));
    f.Win().MouseDown(plat::mbLeft, {}, int(a.Left) + 1, int((a.Top + a.Bottom) / 2));
    f.Win().MouseMove({ plat::ssLeft }, int(r.Left), y);
    // One pixel short of the right edge, so the pointer is still over the block's text.
    f.Win().MouseMove({ plat::ssLeft }, int(r.Right) - 1, y);
    f.Win().MouseUp(plat::mbLeft, {}, int(r.Right) - 1, y);
    ASSERT_TRUE(f.Ed->Selected());
    ASSERT_NE(f.Sel(), nullptr);
    ASSERT_TRUE(f.Sel()->Showing());
    const plat::TPoint s = f.Ed->Window()->ClientToScreen({ int(r.Right) - 1, y });
    // The toolbar opens 10 pixels to the right of the release point and 80 above it.
    EXPECT_EQ(f.WindowTopLeft(*f.Sel()), (plat::TPoint { s.X + 10, s.Y - 80 }));
    // The text layout: character formats first, fading with distance.
    EXPECT_NE(dynamic_cast<TQzEditContexBold*>(f.Sel()->GetItem(0)), nullptr);
    EXPECT_TRUE(f.Sel()->AutoHide);
    // Without the option the editor offers none.
    f.Ed->SetOptions(f.Ed->Options() - TQzEditorOptions { eoSelectionToolbar });
    // The release is repeated with the option gone; the editor then returns no selection toolbar
    // at all, not a hidden one.
    f.Win().MouseUp(plat::mbLeft, {}, int(r.Right) - 1, y);
    EXPECT_EQ(f.Sel(), nullptr);
}

TEST(EditorToolbars, ClickOnImageShowsTheImageLayoutBesideIt)
{
    TBarsFixture f;
    // The size comes from the style, so the empty data source does not matter for the layout.
    f.Show(u"<p>x <img src=\"data:,\" style=\"width:40px;height:30px\"> y</p>");
    TElement* img = nullptr;
    for (TElement* e = f.Doc().Body(); e; e = e->NextElement())
        if (e->Tag() == u"img")
            img = e;
    ASSERT_NE(img, nullptr);
    const plat::TRectF r = img->GetBoundingClientRect();
    f.Win().Click(int((r.Left + r.Right) / 2), int((r.Top + r.Bottom) / 2));
    ASSERT_EQ(f.Ed->Current(), img);
    ASSERT_NE(f.Sel(), nullptr);
    EXPECT_NE(dynamic_cast<TQzEditContextImageAlignLeft*>(f.Sel()->GetItem(0)), nullptr);
    // For an image the toolbar does not hide by itself, in contrast to the text layout.
    EXPECT_FALSE(f.Sel()->AutoHide);
    // Five pixels right of the image and level with its top, rounded to whole pixels before the
    // conversion to the screen.
    const plat::TPoint s = f.Ed->Window()->ClientToScreen({ int(std::lround(r.Right + 5)), int(std::lround(r.Top)) });
    EXPECT_EQ(f.WindowTopLeft(*f.Sel()), s);
    f.Ed->HideAllToolbars();
    // Hiding keeps the toolbar object, which is why it can still be asked here.
    EXPECT_FALSE(f.Sel()->Showing());
}

namespace {

// An editor with the docked toolbar on, the caret at the start.
struct TDockedFixture : TBarsFixture {
    explicit TDockedFixture(const plat::String& Html, bool On = true)
    {
        // The option has to be set before Show, because Show's first caret move is what builds the
        // toolbar.
        if (On)
            Ed->SetOptions(Ed->Options() + TQzEditorOptions { eoContextToolbar });
        Show(Html);
        // The editor paints it: only a painted document takes the pointer.
        Host.ProcessMessages();
    }
    TQzEditContextPanel* Bar() { return Ed->ContextToolbar(); }
    // The client point in the middle of the toolbar's button.
    plat::TPoint ButtonPoint(const plat::String& Id)
    {
        TElement* b = TToolbarFixture::ById(*Bar(), Id);
        // The negative point marks a missing button; a caller can test X before clicking.
        if (!b)
            return { -1, -1 };
        const plat::TRectF r = b->BorderRect();
        // Three offsets add up: the middle of the button's own rectangle, the button's place in
        // the toolbar document, and vertically the top of the strip in the editor's client area.
        return { int(b->RealLeft() + (r.Left + r.Right) / 2),
            Ed->ContextToolbarTop() + int(b->RealTop() + (r.Top + r.Bottom) / 2) };
    }
};

} // namespace

TEST(DockedToolbar, BuiltOnTheFirstCaretMoveOnlyWithTheOption)
{
    {
        TDockedFixture f(u"<p>one</p>", false);
        EXPECT_EQ(f.Bar(), nullptr);
        // Without the toolbar the page keeps the full client height.
        EXPECT_EQ(f.Ed->GetVisibleHeight(), f.Ed->ClientHeight());
    }
    TDockedFixture f(u"<p>one</p>");
    ASSERT_NE(f.Bar(), nullptr);
    EXPECT_TRUE(f.Bar()->AllowCollapse);
    EXPECT_NE(dynamic_cast<TQzEditContexBold*>(f.Bar()->GetItem(0)), nullptr);
    EXPECT_NE(TToolbarFixture::ById(*f.Bar(), u"spellnext"), nullptr);
    // Its strip is taken from the page, at the bottom edge.
    const int h = f.Bar()->Height();
    ASSERT_GT(h, 0);
    EXPECT_EQ(f.Ed->ContextToolbarTop(), f.Ed->ClientHeight() - h);
    EXPECT_EQ(f.Ed->GetVisibleHeight(), f.Ed->ClientHeight() - h);
    // The last client row belongs to the strip, and the row just above its top does not.
    EXPECT_TRUE(f.Ed->PointInContextToolbar(5, f.Ed->ClientHeight() - 1));
    EXPECT_FALSE(f.Ed->PointInContextToolbar(5, f.Ed->ContextToolbarTop() - 1));
    // Toolbar coordinates differ from client coordinates by the strip's top alone: y = 4 becomes
    // top + 4, and x stays 3.
    EXPECT_EQ(f.Bar()->DocumentToScreen({ 3, 4 }), f.Ed->Window()->ClientToScreen({ 3, f.Ed->ContextToolbarTop() + 4 }));
    // The editor paints it over the page's bottom edge, in button face.
    const plat::TBitmap32& px = f.Ed->Window()->BackBuffer();
    EXPECT_NE(px.Pixel(f.Ed->ClientWidth() - 30, f.Ed->ClientHeight() - 3), 0xFFFFFFFFu);
    EXPECT_EQ(px.Pixel(f.Ed->ClientWidth() - 30, f.Ed->ContextToolbarTop() - 3), 0xFFFFFFFFu);
    // Only while the editor has the focus.
    f.Form->SetFocus();
    f.Host.ProcessMessages();
    // The same point as above is white again, so the page shows where the strip was painted.
    EXPECT_EQ(px.Pixel(f.Ed->ClientWidth() - 30, f.Ed->ClientHeight() - 3), 0xFFFFFFFFu);
    f.Ed->Window()->SetFocus();
    f.Ed->DoEnter();
    // A new document frees it; a caret move builds it again.
    f.Bar()->ShowHint = false;
    f.Ed->HTML().SetText(u"<p>two</p>");
    f.Host.ProcessMessages();
    ASSERT_NE(f.Bar(), nullptr);
    // ShowHint was switched off on the old toolbar, so finding it on proves that this is a new
    // one. Comparing pointers would not do, as a new object may get the old address.
    EXPECT_TRUE(f.Bar()->ShowHint);
}

TEST(DockedToolbar, AHandlerFillsItInsteadOfTheEditor)
{
    TBarsFixture f;
    // The option and the handler are both in place before Show, which triggers the building.
    f.Ed->SetOptions(f.Ed->Options() + TQzEditorOptions { eoContextToolbar });
    int told = 0;
    f.Ed->OnCreateContextToolbar = [&](plat::TObject*) {
        ++told;
        // The toolbar already exists, still empty, when the handler is called. The count of 1
        // below shows that the editor adds nothing of its own.
        f.Ed->ContextToolbar()->Add(ItemClass<TQzEditContextItalic>());
    };
    f.Show(u"<p>one <i>two</i></p>");
    ASSERT_NE(f.Ed->ContextToolbar(), nullptr);
    EXPECT_EQ(f.Ed->ContextToolbar()->Count(), 1);
    EXPECT_NE(TToolbarFixture::ById(*f.Ed->ContextToolbar(), u"italic"), nullptr);
    // Built once per document, not on each caret move.
    f.Ed->CarettoElement(f.Text(u"two"), 2, true, false);
    EXPECT_EQ(told, 1);
    // The caret in the italic word still marks the button, so the toolbar is updated on a caret
    // move without being built again.
    EXPECT_TRUE(TToolbarFixture::ById(*f.Ed->ContextToolbar(), u"italic")->HasClass(u"active"));
}

TEST(DockedToolbar, TheEndOfALongPageScrollsAboveIt)
{
    plat::String page;
    for (int i = 0; i < 40; ++i)
        page += u"<p>line</p>";
    // Two editors show the same page and differ in the option alone, so the difference in height
    // is the toolbar's doing.
    TDockedFixture off(page, false);
    TDockedFixture on(page);
    ASSERT_NE(on.Bar(), nullptr);
    // The strip covers the bottom of the view, so the document grows by exactly its height and the
    // last line can scroll clear of it.
    EXPECT_EQ(on.Ed->GetDocumentHeight(), off.Ed->GetDocumentHeight() + on.Ed->ContextToolbarHeight());
    // A page that fits above the toolbar has nothing to scroll.
    TDockedFixture shortOff(u"<p>one</p>", false);
    TDockedFixture shortOn(u"<p>one</p>");
    EXPECT_EQ(shortOn.Ed->GetDocumentHeight(), shortOff.Ed->GetDocumentHeight());
}

TEST(DockedToolbar, FollowsTheCaretsContext)
{
    TDockedFixture f(u"<p>plain <b>strong</b> <sup>up</sup></p>");
    ASSERT_NE(f.Bar(), nullptr);
    // Looks the button up on each call, because a change of context can render the toolbar's
    // markup anew. A missing button counts as not active.
    auto active = [&](const char16_t* Id) {
        TElement* e = TToolbarFixture::ById(*f.Bar(), Id);
        return e && e->HasClass(u"active");
    };
    EXPECT_FALSE(active(u"bold"));
    f.Ed->CarettoElement(f.Text(u"strong"), 3, true, false);
    EXPECT_TRUE(active(u"bold"));
    EXPECT_FALSE(active(u"sup"));
    f.Ed->CarettoElement(f.Text(u"up"), 2, true, false);
    EXPECT_FALSE(active(u"bold"));
    EXPECT_TRUE(active(u"sup"));
    // The clear-format button is offered over a selection only: the
    // toolbar's markup follows that too.
    EXPECT_EQ(TToolbarFixture::ById(*f.Bar(), u"clearformat"), nullptr);
    f.Ed->CarettoElement(f.Text(u"plain"), 4, true, false);
    TDocSelection& s = *f.Ed->Selection();
    s.SetStartElement(f.Text(u"plain"));
    s.StartPos = 1;
    s.SetEndElement(f.Text(u"plain"));
    s.EndPos = 4;
    // Writing the selection's ends directly is no caret move, so the toolbar is told to update by
    // hand.
    f.Ed->UpdateContextToolbar();
    EXPECT_NE(TToolbarFixture::ById(*f.Bar(), u"clearformat"), nullptr);
}

TEST(DockedToolbar, AClickOnItsStripRunsTheButtonAsOneUndoStep)
{
    TDockedFixture f(u"<p>plain words here</p><p>two</p>");
    ASSERT_NE(f.Bar(), nullptr);
    const plat::String before = f.Html();
    TDocSelection& s = *f.Ed->Selection();
    // In "plain words here" the word "words" starts at position 7 and ends before 12, which gives
    // the two ends set below.
    f.Ed->CarettoElement(f.Text(u"plain"), 7, true, false);
    s.SetStartElement(f.Text(u"plain"));
    s.StartPos = 7;
    s.SetEndElement(f.Text(u"plain"));
    s.EndPos = 12;
    const plat::TPoint p = f.ButtonPoint(u"bold");
    ASSERT_GE(p.X, 0);
    ASSERT_TRUE(f.Ed->PointInContextToolbar(p.X, p.Y));
    // Hovering the strip makes the toolbar opaque; leaving it fades it.
    f.Win().MouseMove({}, p.X, p.Y);
    EXPECT_FLOAT_EQ(f.Bar()->Document()->Opacity, 0.9f);
    f.Win().MouseMove({}, p.X, 5);
    EXPECT_FLOAT_EQ(f.Bar()->Document()->Opacity, 0.4f);
    // The press and release go through the editor's window and not straight to the toolbar, so the
    // passing on of clicks from the strip is tested too.
    f.Win().MouseDown(plat::mbLeft, {}, p.X, p.Y);
    f.Win().MouseUp(plat::mbLeft, {}, p.X, p.Y);
    f.Host.ProcessMessages();
    EXPECT_NE(f.BodyHtml().find(u"<b>words</b>"), plat::String::npos) << plat::StringToUTF8(f.BodyHtml());
    // The click on the button adds one step, and the undo below takes the bold off again.
    EXPECT_EQ(f.Ed->History->Count(), 1);
    // The click went to the toolbar, not to the page: the selection stays.
    EXPECT_TRUE(f.Ed->Selected());
    f.Ed->Undo();
    EXPECT_EQ(f.Html(), before);
}
