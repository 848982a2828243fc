/*
 * Exercises the format and colour buttons of the context toolbar against a live editor page. The
 * format tests toggle a style at the selection and read the button's "active" class. The colour
 * tests follow one path: select text, click the button to open the palette, hover a cell to
 * preview, then either click the button again to restore the page or click a cell to keep the
 * colour as one history step. Two of them also compare the result with a fresh editor showing the
 * same markup, to catch layout left over from the previews.
 */
#include "contexttest.h"
#include "htmledit/editorstate.h"

namespace qz::test {

namespace {

struct TItemsFixture : TToolbarFixture {
    // Pending host messages are run after the new text is set and before the caret is placed, so
    // the caret goes into the page as it stands after those messages.
    void ShowPage(const plat::String& Html)
    {
        Ed->HTML().SetText(Html);
        Host.ProcessMessages();
        Ed->CaretStart();
    }
    // The palette cells share the id "c", so they are gathered by walking the submenu's document,
    // and tests address them by their place in that order. Gather them again after each opening
    // and do not keep the pointers from an earlier one.
    std::vector<TElement*> Cells(TQzEditContextItem& Item)
    {
        std::vector<TElement*> cells;
        for (TElement* e = Item.Submenu()->Document(); e; e = e->NextElement())
            if (e->GetAttribute(u"id") == u"c")
                cells.push_back(e);
        return cells;
    }
};

} // namespace

// Each button: active where its format holds, a click takes it away as
// one undo step, and the next state update drops "active".
TEST(FormatButtons, ShowAndToggleTheFormatAtTheCaret)
{
    // Id finds the button on the bar, while Tag is the element that carries the format in the
    // page.
    struct TCase {
        CQzEditContextItem Class;
        const char16_t* Id;
        const char16_t* Tag;
    };
    const TCase cases[] = {
        { ItemClass<TQzEditContexBold>(), u"bold", u"b" },
        { ItemClass<TQzEditContextItalic>(), u"italic", u"i" },
        { ItemClass<TQzEditContextUnderline>(), u"underline", u"u" },
        { ItemClass<TQzEditContexStrike>(), u"strike", u"s" },
    };
    for (const TCase& c : cases) {
        const std::string name = plat::StringToUTF8(c.Id);
        TItemsFixture f;
        f.ShowPage(u"<p>plain <" + plat::String(c.Tag) + u">marked</" + c.Tag + u"> text</p>");
        f.Bar->Add(c.Class);
        // Positions count from 1 and the end is exclusive, so 1 to 7 covers the six letters of
        // "marked".
        f.Select(u"marked", 1, u"marked", 7);
        // The editor's text style is loaded from the current element before the bar is shown, so
        // the button has the format at the selection to go by when it is first drawn.
        f.Ed->TextStyle.Assign(f.Ed->Current());
        f.Bar->Show(100, 100);
        TElement* button = f.ById(*f.Bar, c.Id);
        ASSERT_TRUE(button) << name;
        EXPECT_TRUE(button->HasClass(u"active")) << name;
        const plat::String before = f.Html();
        f.Click(*f.Bar, button);
        EXPECT_EQ(f.Html().find(u"<" + plat::String(c.Tag) + u">"), plat::String::npos) << name;
        // The button is looked up again and the old pointer is not reused, so the check holds even
        // if the bar has rebuilt its elements.
        EXPECT_FALSE(f.ById(*f.Bar, c.Id)->HasClass(u"active")) << name;
        EXPECT_EQ(f.Ed->History->Count(), 1) << name;
        f.Ed->Undo();
        EXPECT_EQ(f.Html(), before) << name;
    }
}

TEST(FormatButtons, HiddenOverAnImageAlone)
{
    TItemsFixture f;
    f.ShowPage(u"<p>text <img src=\"x.png\" width=\"10\" height=\"10\"></p>");
    f.Bar->Add(ItemClass<TQzEditContexBold>()).Add(ItemClass<TQzEditContextItalic>());
    TElement* img = nullptr;
    for (TElement* e = &f.Doc(); e && !img; e = e->NextElement())
        if (e->Tag() == u"img")
            img = e;
    ASSERT_TRUE(img);
    // Makes the image itself the current element. The bar was given two items, yet the lookup for
    // "bold" must then find nothing.
    f.Ed->SetCurrent(img);
    f.Bar->Show(100, 100);
    EXPECT_EQ(f.ById(*f.Bar, u"bold"), nullptr);
    // Back in the text while the toolbar shows: the buttons it left out
    // have nothing to mark, and nothing fails.
    f.Ed->CarettoElement(f.Text(u"text"), 1, true, false);
    EXPECT_NO_THROW(f.Bar->UpdateItemsState());
    // Rendering works out the items for the present caret, so with the caret in text the button is
    // part of the markup again.
    EXPECT_NE(f.Bar->Render(u"").find(u"id=\"bold\""), plat::String::npos);
}

TEST(ColorItems, HoverPreviewsCloseRestoresClickKeepsOneStep)
{
    // Property names the CSS property belonging to each button; the checks below go by the colour
    // value in the markup.
    struct TCase {
        CQzEditContextItem Class;
        const char16_t* Id;
        const char16_t* Property;
    };
    const TCase cases[] = {
        { ItemClass<TQzEditContextTextColor>(), u"textcolor", u"color" },
        { ItemClass<TQzEditContextBGColor>(), u"bgcolor", u"background" },
    };
    for (const TCase& c : cases) {
        const std::string name = plat::StringToUTF8(c.Id);
        TItemsFixture f;
        f.ShowPage(u"<p>first line here</p>");
        f.Bar->Add(c.Class);
        f.Bar->Show(100, 100);
        // Counting from 1 in "first line here", 7 to 11 selects the word "line".
        f.Select(u"first", 7, u"first", 11);
        const plat::String before = f.Html();
        TQzEditContextItem& item = *f.Bar->GetItem(0);
        f.Click(*f.Bar, f.ById(*f.Bar, c.Id));
        ASSERT_TRUE(item.SubmenuShown()) << name;
        const std::vector<TElement*> cells = f.Cells(item);
        // The checks below depend on the palette order: of the 70 cells, index 61 is ff0000 and
        // index 63 is ffff00.
        ASSERT_EQ(cells.size(), 70u) << name;
        item.Submenu()->OnElementEnter(cells[61]); // ff0000
        EXPECT_NE(f.Html().find(u"#ff0000"), plat::String::npos) << name << plat::StringToUTF8(f.Html());
        // Moving to a second cell without leaving the palette replaces the running preview, and
        // the restore further down must still reach the original page.
        item.Submenu()->OnElementEnter(cells[63]); // ffff00
        EXPECT_NE(f.Html().find(u"#ffff00"), plat::String::npos) << name;
        // A second click on the button closes the palette. The preview is dropped without a trace
        // in the history, so there is nothing to undo.
        f.Click(*f.Bar, f.ById(*f.Bar, c.Id));
        EXPECT_EQ(f.Html(), before) << name;
        EXPECT_EQ(f.Ed->History->Count(), 0) << name;

        // Open again and click a cell: one step; undo gives the page back.
        f.Select(u"first", 7, u"first", 11);
        f.Click(*f.Bar, f.ById(*f.Bar, c.Id));
        // The palette was opened anew, so its cells are fetched again.
        item.Submenu()->OnElementEnter(f.Cells(item)[61]);
        item.Submenu()->OnElementClick(f.Cells(item)[61], plat::mbLeft, {});
        EXPECT_FALSE(item.SubmenuShown()) << name;
        EXPECT_NE(f.Html().find(u"#ff0000"), plat::String::npos) << name;
        // Hover and click together make one step; the preview before the click must not be
        // recorded separately.
        EXPECT_EQ(f.Ed->History->Count(), 1) << name;
        f.Ed->Undo();
        EXPECT_EQ(f.Html(), before) << name;
    }
}

// On a page of many blocks the preview, its taking back and the kept
// colour each lay out the word's paragraph alone (a whole layout would lay
// out every paragraph), and leave the page as a fresh one of its markup.
TEST(ColorItems, PreviewRestoreAndClickLayOutTheWordsBlockAlone)
{
    const CQzEditContextItem classes[] = { ItemClass<TQzEditContextTextColor>(), ItemClass<TQzEditContextBGColor>() };
    plat::String page = u"<h2>title</h2>";
    for (int i = 0; i < 30; ++i)
        page += u"<p>para " + plat::IntToStr(i) + u" words</p>";
    page += u"<div><p>inner word here</p><p>after</p></div><p>last</p>";
    for (const CQzEditContextItem c : classes) {
        TItemsFixture f;
        f.ShowPage(page);
        f.Bar->Add(c);
        f.Bar->Show(100, 100);
        // Finishes the pending layout first, so that the work of the initial page does not count
        // towards the first measurement.
        f.Win().Update();
        TQzEditContextItem& item = *f.Bar->GetItem(0);
        // Both items run through this code with different ids, so the button is found by its
        // class. The bar holds a single item, which makes the first match the right one.
        TElement* button = f.Bar->Document()->Body()->NextElement();
        while (button && !button->HasClass(u"ecbutton"))
            button = button->NextElement();
        ASSERT_TRUE(button);
        // One word lies in a paragraph directly in the body and the other in a paragraph nested in
        // a div, so both depths are measured.
        for (const char16_t* word : { u"para 7", u"inner" }) {
            SCOPED_TRACE(plat::StringToUTF8(word));
            f.Select(word, 1, word, 5);
            const plat::String before = f.Html();
            // The history is compared relative to this count, because the same editor serves both
            // words.
            const int steps = f.Ed->History->Count();
            TQzDocument& d = f.Doc();
            // Runs the action and compares the document's counters before and after. At least one
            // partial layout must have happened and fewer than 10 boxes may have been laid out; a
            // whole layout of this page would pass 30 for the numbered paragraphs alone.
            const auto laysOutTheBlockAlone = [&](const char* what, const std::function<void()>& Action) {
                const uint64_t partial = d.PartialLayouts, boxes = d.BoxLayouts;
                Action();
                // Forces the layout inside the measured span; without it, work put off by the
                // action could fall outside the counters.
                f.Win().Update();
                EXPECT_GT(d.PartialLayouts, partial) << what;
                EXPECT_LT(d.BoxLayouts - boxes, 10u) << what;
            };
            f.Click(*f.Bar, button);
            ASSERT_TRUE(item.SubmenuShown());
            laysOutTheBlockAlone("hover", [&] { item.Submenu()->OnElementEnter(f.Cells(item)[61]); });
            EXPECT_NE(f.Html(), before);
            laysOutTheBlockAlone("restore", [&] { f.Click(*f.Bar, button); });
            EXPECT_EQ(f.Html(), before);
            EXPECT_EQ(f.Ed->History->Count(), steps);

            f.Select(word, 1, word, 5);
            f.Click(*f.Bar, button);
            // The hover stays outside the measurement, so the figures below belong to the click
            // alone.
            item.Submenu()->OnElementEnter(f.Cells(item)[63]);
            laysOutTheBlockAlone("click", [&] {
                item.Submenu()->OnElementClick(f.Cells(item)[63], plat::mbLeft, {});
            });
            EXPECT_NE(f.Html().find(u"#ffff00"), plat::String::npos);
            EXPECT_EQ(f.Ed->History->Count(), steps + 1);
            TEditorFixture fresh;
            fresh.Show(f.Html());
            fresh.Win().Update();
            // Equal looks show that the partial layouts left the same picture as laying out the
            // final markup from scratch.
            EXPECT_EQ(PageLooks(d), PageLooks(fresh.Doc()));
            // Also resets the page for the next word, which expects to start from uncoloured text.
            f.Ed->Undo();
            EXPECT_EQ(f.Html(), before);
        }
    }
}

// Over paragraphs of the body the snapshot is of the paragraphs the
// selection spans, not of the body: leaving gives the page back byte for
// byte, a click is one step that undo takes back, and the page looks as a
// fresh one of the same markup.
TEST(ColorItems, OverParagraphsTheSnapshotHoldsTheirSpan)
{
    // The numbering runs from 0 to 7, so "para 7" is the direct neighbour of the div that holds
    // "inner".
    plat::String page = u"<h2>title</h2>";
    for (int i = 0; i < 8; ++i)
        page += u"<p>para " + plat::IntToStr(i) + u" words</p>";
    page += u"<div><p>inner word here</p><p>after</p></div><p>last</p>";
    // Siblings is the expected number of elements in the snapshot: para 3 to para 5 gives 3, para
    // 7 with the following div gives 2, and the body kept as a whole gives 1.
    const struct {
        const char* Name;
        const char16_t *From, *To, *Caret;
        int Siblings;
    } cases[] = {
        { "three paragraphs", u"para 3", u"para 5", u"para 3", 3 },
        { "into the div", u"para 7", u"inner", u"inner", 2 },
        // The caret's element would take the colour: the body is kept.
        { "caret outside them", u"para 3", u"para 5", u"last", 1 },
    };
    for (const CQzEditContextItem c : { ItemClass<TQzEditContextTextColor>(), ItemClass<TQzEditContextBGColor>() })
        for (const auto& k : cases) {
            SCOPED_TRACE(k.Name);
            TItemsFixture f;
            f.ShowPage(page);
            f.Bar->Add(c);
            f.Bar->Show(100, 100);
            // The cast to the live item is needed to reach LastState. It is unchecked and holds
            // because both classes in the loop are live items.
            auto& item = static_cast<TQzEditContextLiveItem&>(*f.Bar->GetItem(0));
            TElement* button = f.Bar->Document()->Body()->NextElement();
            while (button && !button->HasClass(u"ecbutton"))
                button = button->NextElement();
            ASSERT_TRUE(button);
            // The caret is placed first and the ends of the selection are then set directly. That
            // lets the caret sit in an element outside the selection, as the third case needs with
            // "last".
            const auto select = [&] {
                f.Ed->CarettoElement(f.Text(k.Caret), 2, true, false);
                TDocSelection& s = *f.Ed->Selection();
                s.SetStartElement(f.Text(k.From));
                s.StartPos = 3;
                s.SetEndElement(f.Text(k.To));
                s.EndPos = 4;
                ASSERT_FALSE(s.Empty());
            };
            select();
            const plat::String before = f.Html();
            f.Click(*f.Bar, button);
            ASSERT_TRUE(item.LastState());
            // The snapshot is inspected right after opening, before a hover has changed the page.
            EXPECT_EQ(item.LastState()->Siblings, k.Siblings);
            item.Submenu()->OnElementEnter(f.Cells(item)[61]);
            EXPECT_NE(f.Html().find(u"#ff0000"), plat::String::npos);
            f.Click(*f.Bar, button);
            // Compared as UTF-8 so that a failure prints readable markup.
            EXPECT_EQ(plat::StringToUTF8(f.Html()), plat::StringToUTF8(before));
            EXPECT_EQ(f.Ed->History->Count(), 0);

            // The first round ended by restoring the page, so the selection is set up again before
            // the second.
            select();
            f.Click(*f.Bar, button);
            item.Submenu()->OnElementEnter(f.Cells(item)[63]);
            item.Submenu()->OnElementClick(f.Cells(item)[63], plat::mbLeft, {});
            EXPECT_EQ(f.Ed->History->Count(), 1);
            f.Win().Update();
            TEditorFixture fresh;
            fresh.Show(f.Html());
            fresh.Win().Update();
            EXPECT_EQ(PageLooks(f.Doc()), PageLooks(fresh.Doc()));
            // Keeps the coloured markup so that redo can be checked against it after undo has
            // restored the old page.
            const plat::String kept = f.Html();
            f.Ed->Undo();
            EXPECT_EQ(plat::StringToUTF8(f.Html()), plat::StringToUTF8(before));
            f.Ed->Redo();
            EXPECT_EQ(plat::StringToUTF8(f.Html()), plat::StringToUTF8(kept));
        }
}

TEST(ColorItems, OtherColoursAskTheDesktopAndCancelChangesNothing)
{
    TItemsFixture f;
    f.ShowPage(u"<p>first line here</p>");
    f.Bar->Add(ItemClass<TQzEditContextTextColor>());
    f.Bar->Show(100, 100);
    const plat::String before = f.Html();
    TQzEditContextItem& item = *f.Bar->GetItem(0);
    // The empty answer stands for Cancel and runs first, so the second round starts from an
    // unchanged page.
    for (const std::optional<uint32_t> answer : { std::optional<uint32_t>(), std::optional<uint32_t>(0x00123456) }) {
        // Must be queued before the click on "other", which asks for the colour.
        f.Host.ColorDialogAnswers.push_back(answer);
        f.Select(u"first", 7, u"first", 11);
        f.Click(*f.Bar, f.ById(*f.Bar, u"textcolor"));
        // A preview is running when the dialog opens, so cancelling has to take back the red as
        // well as add nothing.
        item.Submenu()->OnElementEnter(f.Cells(item)[61]);
        item.Submenu()->OnElementClick(f.ById(*item.Submenu(), u"other"), plat::mbLeft, {});
        EXPECT_FALSE(item.SubmenuShown());
        if (!answer) {
            EXPECT_EQ(f.Html(), before);
        }
    }
    // The answer's hex digits appear in the same order in the markup: 0x00123456 becomes #123456.
    EXPECT_NE(f.Html().find(u"#123456"), plat::String::npos) << plat::StringToUTF8(f.Html());
    // Two rounds but one step, since the cancelled round must not enter the history.
    EXPECT_EQ(f.Ed->History->Count(), 1);
}

TEST(ColorItems, TheBarShowsTheTextColourAtTheCaret)
{
    TItemsFixture f;
    f.ShowPage(u"<p>plain <span style=\"color: #00B050\">green</span></p>");
    f.Bar->Add(ItemClass<TQzEditContextTextColor>());
    f.Ed->CarettoElement(f.Text(u"green"), 2, true, false);
    f.Ed->TextStyle.Assign(f.Ed->Current());
    f.Bar->Show(100, 100);
    TElement* bar = f.ById(*f.Bar, u"textcolor-color");
    ASSERT_TRUE(bar);
    // The markup's #00B050 comes back with a full alpha byte in front, giving 0xFF00B050.
    EXPECT_EQ(bar->BackgroundColor(), 0xFF00B050u);
}

} // namespace qz::test
