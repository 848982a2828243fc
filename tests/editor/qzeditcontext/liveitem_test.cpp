/*
 * Checks the preview life cycle of a live item, using small test items whose drop-down is the
 * colour palette. Opening the list takes a snapshot, resting on a cell edits the document, and
 * closing the list by the button, a second ShowSubmenuAt or freeing the bar puts the old markup
 * back. A click on a cell keeps the edit as one history step instead. The tests compare the
 * document's markup, the undo and redo counts and the editor's flags before and after each path.
 */
#include "contexttest.h"
#include "htmledit/editorstate.h"

namespace qz::test {

namespace {

struct TPalette : TQzEditContextHTMLItem {
    using TQzEditContextHTMLItem::TQzEditContextHTMLItem;
    QZ_EDIT_CONTEXT_CLASS(TPalette)
    plat::String Render() override { return ColorPaletteHTML(); }
};

// Colours the selection with the cell under the pointer and keeps it on a
// click through the live item's own commit.
struct TColourItem : TQzEditContextLiveItem {
    using TQzEditContextLiveItem::TQzEditContextLiveItem;
    QZ_EDIT_CONTEXT_CLASS(TColourItem)
    plat::String Render() override
    {
        // Id and the submenu class are assigned while rendering, not in a constructor. Build shows
        // the bar before a test clicks the button.
        Id = u"colour";
        FSubmenuClass = ItemClass<TPalette>();
        return u"<div class=\"ecbutton down\" id=\"colour\">A</div>";
    }
    void OnSubmenuElementEnter(TElement* S) override
    {
        // The palette's cells share the id "c". Resting on anything else returns before the
        // document is marked as changed.
        if (S->GetAttribute(u"id") != u"c")
            return;
        // Marks the document just when a colour is about to be applied. An opening that never gets
        // here closes without a restore, which OpeningAndClosingWithoutAPreviewTouchesNothing
        // checks by element identity.
        MarkDocumentChanged();
        Editor().TextStyle.SetColor(S->BackgroundColor());
    }
};

// A preview that also changes a block outside the snapshot's element.
struct TFarItem : TColourItem {
    using TColourItem::TColourItem;
    QZ_EDIT_CONTEXT_CLASS(TFarItem)
    TElement* Far = nullptr;
    void OnSubmenuElementEnter(TElement* S) override
    {
        // The base call marks the document as changed and colours the selection, then the title
        // goes onto another block. The snapshot of the selected block alone would not undo that
        // second edit.
        TColourItem::OnSubmenuElementEnter(S);
        if (Far)
            Far->SetAttribute(u"title", u"previewed");
    }
};

struct TLiveFixture : TToolbarFixture {
    TColourItem* Item = nullptr;
    // Kept out of the constructor so that a test can choose the item class. T has to derive from
    // TColourItem, as the cast below is unchecked.
    template <class T = TColourItem> void Build()
    {
        Bar->Add(ItemClass<T>());
        Item = static_cast<TColourItem*>(Bar->GetItem(0));
        Bar->Show(100, 100);
    }
    TElement* Button() { return ById(*Bar, u"colour"); }
    // The palette's cells, in order.
    std::vector<TElement*> Cells()
    {
        std::vector<TElement*> cells;
        for (TElement* e = Item->Submenu()->Document(); e; e = e->NextElement())
            if (e->GetAttribute(u"id") == u"c")
                cells.push_back(e);
        return cells;
    }
    void Hover(TElement* Cell) { Item->Submenu()->OnElementEnter(Cell); }
    // One undoable change and its undo: a redo step to look after.
    void MakeRedoStep()
    {
        Ed->CarettoElement(Text(u"second"), 1, true, false);
        Ed->AddChar(u'x');
        Ed->Undo();
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_EQ(Ed->RedoHistory->Count(), 1);
    }
};

} // namespace

TEST(LiveItem, LeavingTheListRestoresTheDocumentWithoutAStep)
{
    TLiveFixture f;
    f.Build();
    f.MakeRedoStep();
    f.Select(u"first", 7, u"first", 11);
    const plat::String before = f.Html();
    const int steps = f.Ed->History->Count();
    const bool modified = f.Ed->Modified();

    f.Click(*f.Bar, f.Button());
    ASSERT_TRUE(f.Item->SubmenuShown());
    EXPECT_TRUE(f.Doc().HideSelection);
    const std::vector<TElement*> cells = f.Cells();
    ASSERT_EQ(cells.size(), 70u);
    // Several cells in a row without leaving the list: the restore has to reach back to the text
    // before the first preview, not just before the last one.
    for (int i : { 61, 63, 2 })
        f.Hover(cells[i]);
    EXPECT_NE(f.Html(), before);
    EXPECT_EQ(f.Ed->History->Count(), steps);

    f.Click(*f.Bar, f.Button()); // closes the list
    EXPECT_FALSE(f.Item->SubmenuShown());
    EXPECT_EQ(f.Html(), before);
    EXPECT_EQ(f.Ed->History->Count(), steps);
    EXPECT_EQ(f.Ed->RedoHistory->Count(), 1);
    EXPECT_EQ(f.Ed->Modified(), modified);
    EXPECT_FALSE(f.Doc().HideSelection);
    EXPECT_FALSE(f.Ed->DisableHistory);
}

TEST(LiveItem, AClickKeepsTheChoiceAsOneStepWithinTheLimit)
{
    TLiveFixture f;
    f.Build();
    f.MakeRedoStep();
    // A full history: the kept choice pushes the oldest step out.
    while (f.Ed->History->Count() < QzEditorHistoryLimit)
        f.Ed->History->PushState(f.Doc().Body(), eopOther);
    // Added by hand after the history has been filled, so that there is a redo step to lose and
    // the count of 0 below means the kept choice emptied the list.
    f.Ed->RedoHistory->Stack.push_back(std::make_unique<TQzEditorState>(*f.Ed, f.Ed->Document()));
    f.Select(u"first", 7, u"first", 11);
    const plat::String before = f.Html();

    f.Click(*f.Bar, f.Button());
    const std::vector<TElement*> cells = f.Cells();
    f.Hover(cells[63]);
    // The pointer ends on the cell that is then clicked. The markup after the click has to equal
    // this preview, so the click may not apply anything further.
    f.Hover(cells[61]);
    const plat::String previewed = f.Html();
    f.Item->Submenu()->OnElementClick(cells[61], plat::mbLeft, {});

    EXPECT_FALSE(f.Item->SubmenuShown());
    EXPECT_EQ(f.Html(), previewed);
    // The new step took the place of an old one, so the count stays at the limit, and one undo
    // still leads back to the text before the hover.
    EXPECT_EQ(f.Ed->History->Count(), QzEditorHistoryLimit);
    EXPECT_EQ(f.Ed->RedoHistory->Count(), 0);
    EXPECT_TRUE(f.Ed->Modified());
    EXPECT_FALSE(f.Ed->DisableHistory);
    f.Ed->Undo();
    EXPECT_EQ(f.Html(), before);
}

TEST(LiveItem, AClickOutsideTheChoicesKeepsTheListOpen)
{
    TLiveFixture f;
    f.Build();
    f.Select(u"first", 7, u"first", 11);
    const int steps = f.Ed->History->Count();
    f.Click(*f.Bar, f.Button());
    f.Hover(f.Cells()[61]);
    // The palette's title rows carry no id.
    TElement* title = nullptr;
    for (TElement* e = f.Item->Submenu()->Document(); e && !title; e = e->NextElement())
        if (e->HasClass(u"title"))
            title = e;
    ASSERT_TRUE(title);
    f.Item->Submenu()->OnElementClick(title, plat::mbLeft, {});
    EXPECT_TRUE(f.Item->SubmenuShown());
    EXPECT_EQ(f.Ed->History->Count(), steps);
    // The preview is still open after the click on the title row. Hiding the bar has to end it as
    // well.
    f.Bar->Hide();
    EXPECT_FALSE(f.Item->PreviewOpen());
}

TEST(LiveItem, ShowSubmenuAtTogglesAndTakesThePreviewBack)
{
    TLiveFixture f;
    f.Build();
    f.Select(u"first", 7, u"first", 11);
    const plat::String before = f.Html();
    f.Item->ShowSubmenuAt({ 300, 300 }, ItemClass<TPalette>(), 300);
    ASSERT_TRUE(f.Item->SubmenuShown());
    f.Hover(f.Cells()[61]);
    EXPECT_NE(f.Html(), before);
    // The same call again closes the list rather than opening a second one, and the preview goes
    // with it.
    f.Item->ShowSubmenuAt({ 300, 300 }, ItemClass<TPalette>(), 300);
    EXPECT_FALSE(f.Item->SubmenuShown());
    EXPECT_EQ(f.Html(), before);
}

TEST(LiveItem, OpeningAndClosingWithoutAPreviewTouchesNothing)
{
    TLiveFixture f;
    f.Build();
    f.Ed->CarettoElement(f.Text(u"first"), 3, true, false);
    f.Click(*f.Bar, f.Button());
    // The snapshot exists as soon as the list opens, before any cell has been touched.
    ASSERT_TRUE(f.Item->LastState());
    // The caret's block is the snapshot.
    EXPECT_EQ(f.Item->LastState()->Tag, u"p");
    // Addresses are compared because equal markup could not tell an untouched tree from one that
    // was rebuilt.
    TElement* body = f.Doc().Body();
    TElement* firstBlock = ElementCast(f.Text(u"first")->Parent());
    f.Click(*f.Bar, f.Button());
    EXPECT_FALSE(f.Item->DocumentChanged());
    EXPECT_EQ(f.Item->LastState(), nullptr);
    // Not restored: the very same elements.
    EXPECT_EQ(f.Doc().Body(), body);
    EXPECT_EQ(ElementCast(f.Text(u"first")->Parent()), firstBlock);
}

TEST(LiveItem, AToolbarFreedWithItsListOpenTakesThePreviewBack)
{
    TLiveFixture f;
    f.Build();
    f.Select(u"first", 7, u"first", 11);
    const plat::String before = f.Html();
    f.Click(*f.Bar, f.Button());
    f.Hover(f.Cells()[61]);
    // f.Item was obtained from this bar and must not be used after the reset, so the checks look
    // at the editor alone.
    f.Bar.reset();
    EXPECT_EQ(f.Html(), before);
    EXPECT_FALSE(f.Ed->DisableHistory);
}

TEST(LiveItem, WithoutCaretOrSelectionTheSnapshotIsTheDocument)
{
    TLiveFixture f;
    f.Build();
    f.Ed->SetCurrent(nullptr);
    f.Click(*f.Bar, f.Button());
    ASSERT_TRUE(f.Item->LastState());
    // With no current element there is no block to take, and a TagIndex of -1 marks the snapshot
    // of the whole document.
    EXPECT_EQ(f.Item->LastState()->TagIndex, -1);
}

TEST(LiveItem, APreviewBeyondTheSnapshotIsTakenBackToo)
{
    TLiveFixture f;
    f.Build<TFarItem>();
    // The selection lies in the block of "first", so the block of "second" is outside the
    // snapshot's element. Far has to be set before the hover, since the item skips the extra edit
    // while it is null.
    static_cast<TFarItem*>(f.Item)->Far = ElementCast(f.Text(u"second")->Parent());
    f.Select(u"first", 7, u"first", 11);
    const plat::String before = f.Html();
    f.Click(*f.Bar, f.Button());
    f.Hover(f.Cells()[61]);
    // Makes sure that the far edit really happened. Without it the comparison at the end would
    // pass for nothing.
    ASSERT_NE(f.Html().find(u"previewed"), plat::String::npos);
    f.Click(*f.Bar, f.Button());
    EXPECT_EQ(f.Html(), before);
}

} // namespace qz::test
