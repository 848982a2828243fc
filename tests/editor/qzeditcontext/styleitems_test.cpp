/*
 * Tests the style book, a list of named styles shared by the whole process, and the gallery
 * through which it is applied. The fixture shows a page and the text style button; opening it
 * draws one entry for each style, with an entry for creating a new one at the end. Resting on an
 * entry previews it, after the preview before it has been taken back, and a click keeps it as one
 * undo step. Creating a style asks for a name and reads the format at the caret or selection.
 * Styles that tests add stay in the book, so later tests count from its current size.
 */
#include "contexttest.h"

namespace qz::test {

namespace {

struct TStyleFixture : TToolbarFixture {
    TQzEditContextTextStyle* Item = nullptr;
    explicit TStyleFixture(const plat::String& Page = u"<p class=\"x\">first line here</p><p>second</p>")
    {
        Show(Page);
        Bar->Add(ItemClass<TQzEditContextTextStyle>());
        Item = static_cast<TQzEditContextTextStyle*>(Bar->GetItem(0));
        // The caret is placed before the bar is shown and the gallery opened, so a preview has a
        // block to work on.
        Ed->CarettoElement(FirstText(), 2, true, false);
        Bar->Show(100, 100);
    }
    // Finds the first text element with content. The pages given to this fixture share no word to
    // search for, so the caret cannot be placed by text.
    TTextElement* FirstText()
    {
        for (TElement* e = &Doc(); e; e = e->NextElement())
            if (e->IsText() && !static_cast<TTextElement*>(e)->Content().empty())
                return static_cast<TTextElement*>(e);
        return nullptr;
    }
    void Open() { Click(*Bar, ById(*Bar, u"textstyle")); }
    TQzEditContextPanel& Gallery() { return *Item->Submenu(); }
    // The gallery entry of the style named Name.
    TElement* Entry(const plat::String& Name)
    {
        // Style entries all carry the id _style and are told apart by their name attribute. A name
        // that is not listed gives null, which Hover and ClickEntry would pass on unchecked.
        for (TElement* e = Gallery().Document(); e; e = e->NextElement())
            if (e->GetAttribute(u"id") == u"_style" && e->GetAttribute(u"name") == Name)
                return e;
        return nullptr;
    }
    void Hover(const plat::String& Name) { Gallery().OnElementEnter(Entry(Name)); }
    void ClickEntry(TElement* E) { Gallery().OnElementClick(E, plat::mbLeft, {}); }
};

} // namespace

TEST(StyleBook, StartsWithTheTenDefaultsAndRefusesTagsThatAreNotNames)
{
    TQzStyleBook& book = QzStyleBook();
    // At least ten rather than exactly ten, because styles added by tests that ran earlier in the
    // process are still there. The defaults keep the first ten places.
    ASSERT_GE(book.Count(), 10);
    const char16_t* names[] = { u"Normal", u"Header 1", u"Header 2", u"Header 3", u"Header 4", u"Header 5", u"Pre",
        u"Quote", u"Citation", u"Marked" };
    const char16_t* tags[] = { u"p", u"h1", u"h2", u"h3", u"h4", u"h5", u"pre", u"blockquote", u"cite", u"mark" };
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(book[i].Name, names[i]);
        EXPECT_EQ(book[i].Tag, tags[i]);
        // Marked, the last of the ten, is the one inline style; the others apply to the block.
        EXPECT_EQ(book[i].IsBlock, i != 9);
    }
    EXPECT_EQ(book[7].Attr, u"type=\"cite\"");
    const int count = book.Count();
    // A tag goes into markup, so a space, a leading digit and angle brackets are refused. The
    // count afterwards shows that a refused style leaves nothing behind in the book.
    for (const char16_t* bad : { u"p onclick=x", u"1h", u"a>b", u"<p" })
        EXPECT_THROW(book.Add(u"bad", bad, u"", u"", true), EHtmlEditorException) << plat::StringToUTF8(bad);
    EXPECT_EQ(book.Count(), count);
    // The count itself is one past the last valid index.
    EXPECT_THROW(book.GetItem(count), EHtmlEditorException);
}

TEST(StyleBook, TheGalleryListsLaterStylesEscapedAndDrawsThemWithThePageSheet)
{
    // Name, attributes and CSS all contain quotes or angle brackets. The style is added before the
    // gallery opens and stays in the book after this test.
    QzStyleBook().Add(
        u"Loud \"<b>\"", u"", u"title='say \"hi\" <now>' lang=en", u"color: red; font-family: \"Q<\"", false);
    TStyleFixture f(u"<style>h1 { font-family: 'Courier New'; font-size: 24pt }</style><p>first line here</p>");
    f.Open();
    const plat::String html = f.Gallery().Render(u"");
    // The page's sheet is the gallery's, so a sample looks as the text will.
    EXPECT_NE(html.find(u"font-family: 'Courier New'"), plat::String::npos);
    // The note beside the name is taken from the page's own h1 rule, font and size in points, not
    // from the book's entry.
    EXPECT_NE(html.find(u"Header 1 <span style=\"font-size: 10px; position: absolute; right: 4px; bottom: 1px; "
                        u"color: gray\">Courier New 24</span>"),
        plat::String::npos)
        << plat::StringToUTF8(html);
    // Name, attributes and CSS go into the markup escaped; the entry and
    // the ones around it stay whole.
    TElement* e = f.Entry(u"Loud \"<b>\"");
    ASSERT_NE(e, nullptr) << plat::StringToUTF8(html);
    EXPECT_EQ(e->GetAttribute(u"styles"), u"color: red; font-family: \"Q<\"");
    // The attributes come back in one form: lang now stands before title, the bare en has gained
    // quotes, and the single quotes have become double ones with the inner quotes and brackets
    // escaped.
    EXPECT_EQ(e->GetAttribute(u"attrs"), u"lang=\"en\" title=\"say &quot;hi&quot; &lt;now&gt;\"");
    // An entry's first node holds the name and the second the sample drawn in the style.
    auto* sample = ElementCast(e->GetNode(1));
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->Tag(), u"span");
    EXPECT_EQ(sample->GetAttribute(u"title"), u"say \"hi\" <now>");
    EXPECT_EQ(sample->InnerText(), u"ABC abc");
    EXPECT_EQ(html.find(u"<b>"), plat::String::npos);
    EXPECT_NE(f.ById(f.Gallery(), u"createstyle"), nullptr);
    // Entries are in book order, the create entry last.
    EXPECT_LT(html.find(u"name=\"Normal\""), html.find(u"name=\"Marked\""));
    EXPECT_LT(html.find(u"name=\"Marked\""), html.find(u"name=\"Loud"));
    EXPECT_LT(html.find(u"name=\"Loud"), html.find(u"id=\"createstyle\""));
    f.Item->HideSubmenu();
}

TEST(StyleBook, BlockPreviewsRetagTheBlockAndLeavingRestoresIt)
{
    TStyleFixture f;
    const plat::String before = f.Html();
    f.Open();
    f.Hover(u"Header 2");
    // Changing the tag keeps the paragraph's class. Quote, checked next, brings an attribute of
    // its own, and there the class is gone.
    EXPECT_NE(f.BodyHtml().find(u"<h2 class=\"x\">first line here</h2>"), plat::String::npos)
        << plat::StringToUTF8(f.BodyHtml());
    f.Hover(u"Quote");
    EXPECT_NE(f.BodyHtml().find(u"<blockquote type=\"cite\">first line here</blockquote>"), plat::String::npos)
        << plat::StringToUTF8(f.BodyHtml());
    EXPECT_EQ(f.Ed->History->Count(), 0);
    f.Item->HideSubmenu();
    EXPECT_EQ(f.Html(), before);
    EXPECT_EQ(f.Ed->History->Count(), 0);
    // The caret is back in the paragraph's text.
    ASSERT_NE(f.Ed->Current(), nullptr);
    EXPECT_EQ(f.Ed->Current()->Parent()->Tag(), u"p");
}

TEST(StyleBook, AnInlinePreviewGoesBeforeTheNextAndBeforeABlockOne)
{
    TStyleFixture f;
    const plat::String before = f.Html();
    // Positions count from 1 and the end is exclusive: 1 to 6 selects the five letters of "first".
    f.Select(u"first", 1, u"first", 6);
    f.Open();
    f.Hover(u"Marked");
    // The space after the marked word is written as a non-breaking one.
    EXPECT_NE(f.BodyHtml().find(u"<mark>first</mark>&nbsp;line here"), plat::String::npos)
        << plat::StringToUTF8(f.BodyHtml());
    // Resting twice on the same entry must not wrap the text twice.
    f.Hover(u"Marked");
    EXPECT_EQ(f.BodyHtml().find(u"<mark><mark>"), plat::String::npos) << plat::StringToUTF8(f.BodyHtml());
    // From inline to block and back again: each preview has to start from the original text, so
    // neither the mark nor the h1 may survive the change.
    f.Hover(u"Header 1");
    EXPECT_EQ(f.BodyHtml().find(u"<mark>"), plat::String::npos) << plat::StringToUTF8(f.BodyHtml());
    EXPECT_NE(f.BodyHtml().find(u"<h1 class=\"x\">"), plat::String::npos) << plat::StringToUTF8(f.BodyHtml());
    f.Hover(u"Marked");
    EXPECT_EQ(f.BodyHtml().find(u"<h1"), plat::String::npos) << plat::StringToUTF8(f.BodyHtml());
    f.Item->HideSubmenu();
    EXPECT_EQ(f.Html(), before);
}

TEST(StyleBook, AClickKeepsTheStyleAsOneUndoStep)
{
    struct TCase {
        const char* Name;
        const char16_t* Entry;
        bool Hovered;
        bool Selected;
        const char16_t* Expect;
    };
    // A click has to give the same result whether or not a preview of the entry is already in
    // place: applied once, and kept as one step.
    const TCase cases[] = {
        { "block after a rest", u"Header 3", true, false, u"<h3 class=\"x\">first line here</h3>" },
        { "block clicked straight away", u"Header 3", false, false, u"<h3 class=\"x\">first line here</h3>" },
        { "a rest elsewhere first", u"Pre", false, false, u"<pre class=\"x\">first line here</pre>" },
        { "inline after a rest", u"Marked", true, true, u"<p class=\"x\"><mark>first</mark>&nbsp;line here</p>" },
        { "inline clicked straight away", u"Marked", false, true,
            u"<p class=\"x\"><mark>first</mark>&nbsp;line here</p>" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new fixture for each case gives an empty history, so a count of 1 means the click
        // alone added it.
        TStyleFixture f;
        if (c.Selected)
            f.Select(u"first", 1, u"first", 6);
        const plat::String before = f.Html();
        f.Open();
        // The Pre case rests on Header 1 and then clicks Pre, so the preview of another style has
        // to go before the clicked one is applied.
        if (c.Hovered)
            f.Hover(c.Entry);
        else if (plat::String(c.Entry) == u"Pre")
            f.Hover(u"Header 1");
        f.ClickEntry(f.Entry(c.Entry));
        EXPECT_FALSE(f.Item->SubmenuShown());
        EXPECT_NE(f.BodyHtml().find(c.Expect), plat::String::npos) << plat::StringToUTF8(f.BodyHtml());
        EXPECT_EQ(f.Ed->History->Count(), 1);
        f.Ed->Undo();
        EXPECT_EQ(f.Html(), before);
    }
}

TEST(StyleBook, BlockStylesStayOutOfCellsAndTheButtonOutOfCellSelections)
{
    // The text sits directly in the td with no paragraph between. Changing the tag of its block
    // would turn the cell itself into a heading, so both the hover and the click must do nothing.
    TStyleFixture f(u"<table><tr><td>cell text</td></tr></table>");
    const plat::String before = f.Html();
    f.Open();
    f.Hover(u"Header 1");
    f.ClickEntry(f.Entry(u"Header 1"));
    EXPECT_EQ(f.Html(), before);
    EXPECT_EQ(f.Ed->History->Count(), 0);
    f.Item->HideSubmenu();

    EXPECT_NE(f.Bar->Render(u"").find(u"id=\"textstyle\""), plat::String::npos);
    f.Ed->Selection()->CellMode = true;
    // With cell mode on, rendering the same bar leaves the button out.
    EXPECT_EQ(f.Bar->Render(u"").find(u"id=\"textstyle\""), plat::String::npos);
}

TEST(StyleBook, CreatingAStyleReadsTheFormatAtTheCaret)
{
    TStyleFixture f(u"<p><b style=\"color: #ff0000\">red bold</b> plain</p>");
    f.Ed->CarettoElement(f.Text(u"red"), 2, true, false);
    const plat::String before = f.Html();
    const int count = QzStyleBook().Count();
    f.Open();

    // Answers are used in order. The first stands for a cancelled prompt, after which the book
    // must be unchanged and the gallery still usable for the second try.
    f.Host.InputQueryAnswers = { std::nullopt, u"Alarm <i>" };
    f.ClickEntry(f.ById(f.Gallery(), u"createstyle"));
    EXPECT_EQ(QzStyleBook().Count(), count);

    // A heading preview is in place when the style is created. The style read below holds just the
    // colour and the weight, so nothing of the heading got into it.
    f.Hover(u"Header 1");
    f.ClickEntry(f.ById(f.Gallery(), u"createstyle"));
    ASSERT_EQ(f.Host.InputQueriesShown.size(), 2u);
    EXPECT_EQ(f.Host.InputQueriesShown[1].Caption, u"Create style");
    EXPECT_EQ(f.Host.InputQueriesShown[1].Prompt, u"Enter style name");
    EXPECT_EQ(f.Host.InputQueriesShown[1].Value, u"");
    ASSERT_EQ(QzStyleBook().Count(), count + 1);
    // The index of the new entry is the count from before, as styles are added at the end.
    const TQzStyleBookItem& item = QzStyleBook()[count];
    EXPECT_EQ(item.Name, u"Alarm <i>");
    EXPECT_EQ(item.Tag, u"");
    // The colour comes from the style attribute and the weight from the b element; both are
    // written out as CSS.
    EXPECT_EQ(item.Style, u"color: #ff0000;font-weight: bold;");
    // The preview went before the format was read; the gallery stays open
    // with the new entry right before the create entry.
    EXPECT_TRUE(f.Item->SubmenuShown());
    EXPECT_EQ(f.Html(), before);
    TElement* entry = f.Entry(u"Alarm <i>");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Next(), f.ById(f.Gallery(), u"createstyle"));
    auto* sample = ElementCast(entry->GetNode(1));
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->Tag(), u"span");
    EXPECT_TRUE(sample->BaseStyle()->TextStyle().Contains(TQzFontStyle::qfsBold));
    // The sample is checked by its computed style: #ff0000 with full alpha in the top byte.
    EXPECT_EQ(sample->BaseStyle()->TextColor(), 0xFFFF0000u);
    EXPECT_TRUE(ElementCast(entry->GetNode(0))->InnerText().starts_with(u"Alarm <i>"));
    f.Item->HideSubmenu();
    EXPECT_EQ(f.Html(), before);
}

} // namespace qz::test

namespace qz::test {

TEST(StyleBook, ASelectionGivesTheFormatOfItsFirstCharacter)
{
    // As a mouse selection often is: from the end of the text before.
    TStyleFixture f(u"<p>plain <b style=\"color: #ff0000\">red bold</b> after</p>");
    // "plain " has six characters, so position 7 is its end and nothing of it is selected. The
    // first selected character is the r of "red", whose bold red format has to be read rather than
    // that of the text where the selection starts.
    f.Select(u"plain", 7, u"red", 4);
    f.Open();
    f.Host.InputQueryAnswers = { u"From the selection" };
    f.ClickEntry(f.ById(f.Gallery(), u"createstyle"));
    const TQzStyleBook& book = QzStyleBook();
    // The new style is looked up as the last one, because the number of styles before it depends
    // on which tests have already run.
    ASSERT_EQ(book[book.Count() - 1].Name, u"From the selection");
    EXPECT_EQ(book[book.Count() - 1].Style, u"color: #ff0000;font-weight: bold;");
    f.Item->HideSubmenu();
}

} // namespace qz::test
