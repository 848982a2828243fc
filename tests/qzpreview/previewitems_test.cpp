/*
 * Drives a toolbar of fourteen preview items against ten recorded sheets and checks how each item
 * renders and what it does to the controller. The first test runs a table of cases: each row gets
 * a new fixture, moves to page 5, clicks the button, renders the item, chooses a list entry where
 * the row names one, and ends with the row's own check. The second test reads the pixels of the
 * painted toolbar, and the third asks an item for its controller on a panel that belongs to
 * another object. Clicks go straight to the panels' handlers, so no mouse position matters.
 */
#include <functional>

#include "htmlpanel/floatwindow.h"
#include "previewtest.h"
#include "qzeditcontext/contextpanel.h"

namespace qz::test {
namespace {

// Builds a predicate that tells by dynamic_cast whether an item is a T or derives from it; a null
// item gives false. The std::function hides T, so rows for different classes fit into one table.
template <class T>
std::function<bool(TQzEditContextItem*)> Is()
{
    return [](TQzEditContextItem* I) { return dynamic_cast<T*>(I) != nullptr; };
}

// Ten sheets of 100 x 140 in a preview 560 wide stand four to a line: pages 0-3, 4-7 and 8-9. The
// expected targets of the previous and next buttons depend on this layout, so a change of these
// sizes changes those numbers too.
struct TToolbarFixture : TPreviewFixture {
    // Takes the controller as a plain pointer. As a member of the derived fixture it is built
    // after the base constructor has made C, and is destroyed before the base destructor resets
    // it.
    TQzEditContextPanel Bar { C.get(), nullptr, &Host };
    TToolbarFixture()
        : TPreviewFixture(560, 300)
    {
        Load(Recorded(Numbered(10), 100, 140));
        // The order here is the order the first test expects: it walks its button rows and this
        // list side by side, so an item added or moved here needs its row in the same place.
        for (CQzEditContextItem cls : { ItemClass<TQzPreviewThumb>(), ItemClass<TQzPreviewFind>(),
                 ItemClass<TQzPreviewPrint>(), ItemClass<TQzPreviewPageSize>(), ItemClass<TQzPreviewMerge>(),
                 ItemClass<TQzPreviewPageFirst>(), ItemClass<TQzPreviewItemPrevious>(), ItemClass<TQzPreviewPageNum>(),
                 ItemClass<TQzPreviewItemNext>(), ItemClass<TQzPreviewPageLast>(), ItemClass<TQzPreviewBrowser>(),
                 ItemClass<TQzPreviewSave>(), ItemClass<TQzPreviewColumnMode>(), ItemClass<TQzPreviewZoom>() })
            Bar.Add(cls);
        Bar.Show(100, 100);
        Host.ProcessMessages();
    }
    // Hands the element to the panel's click handler as a left click. The id has to exist in the
    // bar's document, since the result of ById is passed on as it is; the first test asserts the
    // item before it clicks.
    void Click(const plat::String& Id) { Bar.OnElementClick(ById(Bar.Document(), Id), plat::mbLeft, {}); }
    // Finds a button by its Id among the bar's direct items, giving null when there is none. Lists
    // in submenus are not reached this way, but through the button that opens them.
    TQzEditContextItem* Item(const plat::String& Id)
    {
        for (int i = 0; i < Bar.Count(); ++i)
            if (Bar.GetItem(i)->Id == Id)
                return Bar.GetItem(i);
        return nullptr;
    }
    // The entry of an item's open submenu with the attribute value.
    TElement* Entry(TQzEditContextItem& Item, const char16_t* Attr, const plat::String& Value)
    {
        // The walk starts at the document element itself and goes on in document order, so the
        // first match wins. The submenu must be open by now, as its document is used without a
        // test.
        for (TElement* e = Item.Submenu()->Document(); e; e = e->NextElement())
            if (e->GetAttribute(Attr) == Value)
                return e;
        return nullptr;
    }
};

// Every item of the toolbar, in its order, and the three lists of its
// submenus: the item's class, its markup (the hint untranslated, with its
// shortcut mark; the literal part of a button runs up to its icon's
// drawing) and what a click on it, or a choice in a list, does to the
// controller.
TEST(PreviewItems, EachItemRendersItselfAndCallsItsOperation)
{
    using TCheck = std::function<void(TToolbarFixture&)>;
    using TIs = std::function<bool(TQzEditContextItem*)>;
    // Compares the whole log, so a second call or an additional operation fails as well as a wrong
    // one. Capturing the bare pointer is enough because the names given are string literals.
    auto called = [](const char* Name) {
        return TCheck([Name](TToolbarFixture& f) { EXPECT_EQ(f.C->Calls, std::vector<std::string> { Name }); });
    };
    // Expects a page counted from 0 and an empty log, so moving between pages must not set off one
    // of the counted operations.
    auto page = [](int Expected) {
        return TCheck([Expected](TToolbarFixture& f) {
            EXPECT_EQ(f.C->Page(), Expected);
            EXPECT_TRUE(f.C->Calls.empty());
        });
    };
    // It is enough that one item shows its submenu: the fixture is new for each row and just one
    // button has been clicked in it.
    auto submenu = TCheck([](TToolbarFixture& f) {
        bool shown = false;
        for (int i = 0; i < f.Bar.Count(); ++i)
            shown |= f.Bar.GetItem(i)->SubmenuShown();
        EXPECT_TRUE(shown);
    });
    // Looks the element up again at each call, so the text is that of the present markup even when
    // the item has been rendered anew since the click.
    auto text
        = [](TToolbarFixture& f, const char16_t* Id) { return plat::Trim(ById(f.Bar.Document(), Id)->InnerText()); };
    // A choice in a list has to close the submenu it was made in and leave no other one open.
    auto hidden = [](TToolbarFixture& f) {
        for (int i = 0; i < f.Bar.Count(); ++i)
            EXPECT_FALSE(f.Bar.GetItem(i)->SubmenuShown());
    };
    // One row of the table. Attr decides its kind: null makes it a button row, set makes it a list
    // row, for which Value is needed too. The rows use designated initializers, which must follow
    // the order of the members here.
    struct TCase {
        const char* Class;
        TIs Is;
        // The button, or for a list the button whose submenu holds it.
        const char16_t* Id;
        // Exact up to the icon's drawing, or the whole markup.
        const char16_t* Markup;
        // True compares the complete markup. False compares only as many characters as Markup has
        // and then asks for the closing svg and div tags, which leaves the drawing in between
        // open.
        bool Whole = false;
        // Fragments that must occur somewhere in the markup, in whatever order; they pin down
        // parts that lie beyond the compared beginning.
        std::vector<const char16_t*> Inside = {};
        // The list entry chosen (attribute and value); none for a button.
        const char16_t* Attr = nullptr;
        const char16_t* Value = nullptr;
        // Runs last, after the click and, for a list, after the choice, so it sees the final state
        // of the controller and the bar.
        TCheck Check = {};
    };
    // Some checks hold text and hidden by reference. Both are locals of this test, as the table
    // is, so they live as long as the rows that use them.
    const TCase cases[] = {
        { .Class = "TQzPreviewThumb",
            .Is = Is<TQzPreviewThumb>(),
            .Id = u"thumb",
            .Markup
            = u"<div id=\"thumb\" class=\"ecbutton fade\" title=\"Thumbnails\" style=\"width:15px;height:18px\"><svg "
              u"width=\"15\" height=\"18\" viewBox=\"6 10 54 64\" fill=\"windowtext\">",
            .Check = called("thumbs") },
        { .Class = "TQzPreviewFind",
            .Is = Is<TQzPreviewFind>(),
            .Id = u"find",
            .Markup
            = u"<div id=\"find\" class=\"ecbutton fade\" title=\"Find (f)\" style=\"width:18px;height:18px\"><svg "
              u"width=\"18\" height=\"18\" viewBox=\"0 0 64 64\" fill=\"windowtext\">",
            .Check = called("search") },
        { .Class = "TQzPreviewPrint",
            .Is = Is<TQzPreviewPrint>(),
            .Id = u"print",
            .Markup
            = u"<div id=\"print\" class=\"ecbutton fade\" title=\"Print (p)\" style=\"width:18px;height:18px\"><svg "
              u"width=\"18\" height=\"18\" viewBox=\"0 0 64 64\" fill=\"windowtext\">",
            .Check = called("print") },
        { .Class = "TQzPreviewPageSize",
            .Is = Is<TQzPreviewPageSize>(),
            .Id = u"pagesize",
            .Markup = u"<div id=\"pagesize\" class=\"ecbutton fade\" title=\"Page setup\" "
                      u"style=\"width:18px;height:18px\"><svg "
                      u"width=\"18\" height=\"18\" fill=\"none\" stroke=\"windowtext\" stroke-width=\"0.5\" "
                      u"style=\"font-size:11pt;font-family:'Arial Black'\"><text x=\"9\" y=\"14\" "
                      u"text-anchor=\"middle\">A4</text></svg></div>",
            .Whole = true,
            .Check = called("pagesetup") },
        { .Class = "TQzPreviewMerge",
            .Is = Is<TQzPreviewMerge>(),
            .Id = u"merge",
            .Markup = u"<div id=\"merge\" class=\"ecbutton fade\" title=\"Merge\" "
                      u"style=\"width:auto;height:16px;text-align:center;font-size:12px;\">1&#8594;1</div>",
            .Whole = true,
            .Check = submenu },
        { .Class = "TQzPreviewMergeList",
            .Is = Is<TQzPreviewMergeList>(),
            .Id = u"merge",
            .Markup
            = u"<style>.ecitem {padding-left:5px}</style><div class=\"ecitem fade\" merge=\"1\">1&#8594;1</div><div "
              u"class=\"ecitem fade\" merge=\"2\">2&#8594;1</div><div class=\"ecitem fade\" "
              u"merge=\"4\">4&#8594;1</div>",
            .Whole = true,
            .Attr = u"merge",
            .Value = u"4",
            .Check = TCheck([&](TToolbarFixture& f) {
                EXPECT_EQ(f.C->Merge(), 4);
                // The arrow U+2192 is 8594 in decimal, the character reference in the markup, so
                // this is the same caption after parsing.
                EXPECT_EQ(text(f, u"merge"), u"4\u21921");
                hidden(f);
            }) },
        { .Class = "TQzPreviewPageFirst",
            .Is = Is<TQzPreviewPageFirst>(),
            .Id = u"firstpage",
            .Markup
            = u"<div id=\"firstpage\" class=\"ecbutton fade\" style=\"width:18px;height:18px\"><svg width=\"18\" "
              u"height=\"18\" ><path style=\"stroke:windowtext;stroke-width:1px;opacity:0.7\" d=\"M16 0 l-9 9 l9 9 M13 "
              u"0 l-9 9 l9 9\"/></svg></div>",
            .Whole = true,
            .Check = page(0) },
        { .Class = "TQzPreviewItemPrevious",
            .Is = Is<TQzPreviewItemPrevious>(),
            .Id = u"prevpage",
            .Markup
            = u"<div id=\"prevpage\" class=\"ecbutton fade\" style=\"width:18px;height:18px\"><svg width=\"18\" "
              u"height=\"18\" ><path style=\"stroke:windowtext;stroke-width:2px;opacity:0.7\" d=\"M14 0 l-9 9 l9 "
              u"9\"/></svg></div>",
            .Whole = true,
            .Check = page(3) }, // from sheet 5 to the last of the line before
        { .Class = "TQzPreviewPageNum",
            .Is = Is<TQzPreviewPageNum>(),
            .Id = u"pagenum",
            .Markup = u"<div id=\"pagenum\" class=\"ecbutton\" style=\"min-width:18px;min-height:16px;font-size:12px;"
                      u"display:inline-block;position:relative;\"><svg width=\"16\" height=\"16\" ",
            .Inside = { u"top:8px", u"fill=\"highlight\"", u"<line x1=\"0\" y1=\"5\" x2=\"18\" y2=\"5\"",
                u"stroke=\"highlight\"", u"<text id=\"page\" x=\"9\" y=\"2\"", u">1</text>",
                u"<text id=\"pagecount\" x=\"9\" y=\"16\"", u">298</text>" },
            .Check = page(5) },
        { .Class = "TQzPreviewItemNext",
            .Is = Is<TQzPreviewItemNext>(),
            .Id = u"nextpage",
            .Markup
            = u"<div id=\"nextpage\" class=\"ecbutton fade\" style=\"width:18px;height:18px\"><svg width=\"18\" "
              u"height=\"18\" ><path style=\"stroke:windowtext;stroke-width:2px;opacity:0.7\" d=\"M4 0 l9 9 l-9 "
              u"9\"/></svg></div>",
            .Whole = true,
            .Check = page(8) },
        { .Class = "TQzPreviewPageLast",
            .Is = Is<TQzPreviewPageLast>(),
            .Id = u"lastpage",
            .Markup
            = u"<div id=\"lastpage\" class=\"ecbutton fade\" style=\"width:18px;height:18px\"><svg width=\"18\" "
              u"height=\"18\" ><path style=\"stroke:windowtext;stroke-width:1px;opacity:0.7\" d=\"M4 0 l9 9 l-9 9 M7 0 "
              u"l9 9 l-9 9\"/></svg></div>",
            .Whole = true,
            .Check = page(9) },
        { .Class = "TQzPreviewBrowser",
            .Is = Is<TQzPreviewBrowser>(),
            .Id = u"browser",
            .Markup = u"<div id=\"browser\" class=\"ecbutton fade\" title=\"Open in browser\" "
                      u"style=\"width:18px;height:18px\"><svg width=\"18\" height=\"18\" viewBox=\"20 23 25 28\" "
                      u"stroke=\"windowtext\">",
            .Check = called("browser") },
        { .Class = "TQzPreviewSave",
            .Is = Is<TQzPreviewSave>(),
            .Id = u"save",
            .Markup
            = u"<div id=\"save\" class=\"ecbutton fade\" title=\"Save as (s)\" style=\"width:18px;height:18px\"><svg "
              u"width=\"18\" height=\"18\" viewBox=\"0 0 64 64\" fill=\"windowtext\">",
            .Check = submenu },
        { .Class = "TQzPreviewSaveList",
            .Is = Is<TQzPreviewSaveList>(),
            .Id = u"save",
            .Markup
            = u"<div class=\"ecitem fade\" ext=\"HTML\">HTML</div><div class=\"ecitem fade\" ext=\"PDF\">PDF</div><div "
              u"class=\"ecitem fade\" ext=\"CSV\">CSV</div><div class=\"ecitem fade\" ext=\"TXT\">TXT</div><div "
              u"class=\"ecitem fade\" ext=\"E-Mail\">E-Mail</div>",
            .Whole = true,
            .Attr = u"ext",
            .Value = u"E-Mail",
            .Check = TCheck([&](TToolbarFixture& f) {
                // The entry's ext value reaches SaveAs unchanged, and the counting controller logs
                // it behind "save:".
                EXPECT_EQ(f.C->Calls, (std::vector<std::string> { "save:E-Mail" }));
                hidden(f);
            }) },
        { .Class = "TQzPreviewColumnMode",
            .Is = Is<TQzPreviewColumnMode>(),
            .Id = u"column",
            .Markup
            = u"<div id=\"column\" class=\"ecbutton fade\" title=\"Columns\" style=\"width:18px;height:18px\"><svg "
              u"width=\"18\" height=\"18\" viewBox=\"3 3 17 17\" fill=\"none\" stroke=\"windowtext\">",
            .Check = TCheck([](TToolbarFixture& f) { EXPECT_TRUE(f.C->ColumnMode()); }) },
        { .Class = "TQzPreviewZoom",
            .Is = Is<TQzPreviewZoom>(),
            .Id = u"zoom",
            .Markup = u"<div id=\"zoom\" class=\"ecbutton fade\" title=\"Zoom (1)-(9) (+) (-)\" "
                      u"style=\"width:auto;height:16px;top:1px;text-align:center;font-size:13px;\"><span "
                      u"id=\"zoompercent\">100%</span></div>",
            .Whole = true,
            .Check = submenu },
        { .Class = "TQzPreviewZoomList",
            .Is = Is<TQzPreviewZoomList>(),
            .Id = u"zoom",
            .Markup
            = u"<style>.ecitem {padding-left:5px}</style><div class=\"ecitem fade\" zoom=\"25\">25%</div><div "
              u"class=\"ecitem fade\" zoom=\"50\">50%</div><div class=\"ecitem fade\" zoom=\"75\">75%</div><div "
              u"class=\"ecitem fade\" zoom=\"100\">100%</div><div class=\"ecitem fade\" zoom=\"125\">125%</div><div "
              u"class=\"ecitem fade\" zoom=\"150\">150%</div><div class=\"ecitem fade\" zoom=\"200\">200%</div><div "
              u"class=\"ecitem fade\" zoom=\"300\">300%</div><div class=\"ecitem fade\" zoom=\"-1\">1 : 1</div><div "
              u"class=\"ecitem fade\" zoom=\"-2\">2 : 1</div><div class=\"ecitem fade\" zoom=\"-3\">3 : 1</div><div "
              u"class=\"ecitem fade\" zoom=\"-4\">4 : 1</div><div class=\"ecitem fade\" zoom=\"-5\">5 : 1</div>",
            .Whole = true,
            .Attr = u"zoom",
            .Value = u"-2",
            .Check = TCheck([&](TToolbarFixture& f) {
                // Negative zoom values are the ratio entries of the list: -2 is the entry with the
                // caption 2 : 1, while positive values are percentages.
                EXPECT_EQ(f.C->Zoom(), -2);
                EXPECT_EQ(text(f, u"zoompercent"), u"2 : 1");
                hidden(f);
                f.C->SetZoom(150);
                EXPECT_EQ(text(f, u"zoompercent"), u"2 : 1") << "only the list sets the caption";
            }) },
    };
    // Counts the button rows only and serves as the index into the bar. The merge button is item
    // 4, for example; its list row leaves the count at 5, so the first-page button is compared
    // with item 5.
    int buttons = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Class);
        // A fixture per row keeps the log, the page and open submenus of one row out of the next.
        TToolbarFixture f;
        TQzEditContextItem* button = f.Item(c.Id);
        ASSERT_NE(button, nullptr);
        if (!c.Attr) {
            EXPECT_EQ(button, f.Bar.GetItem(buttons++)) << "in the toolbar's order";
        }
        // Page 5 lies in the second line of four, so the four page buttons have different targets:
        // 0, 3, 8 and 9. A button that does nothing would leave 5, which is what the page number's
        // row expects.
        f.C->SetPage(5);
        // For a list row this click opens the submenu, which the steps below rely on.
        f.Click(c.Id);
        TQzEditContextItem* item = button;
        if (c.Attr) {
            ASSERT_TRUE(button->SubmenuShown());
            // The submenu is a panel of its own with the list as its single item, so the list's
            // class and markup are checked on that item and not on the button.
            ASSERT_EQ(button->Submenu()->Count(), 1);
            item = button->Submenu()->GetItem(0);
        }
        EXPECT_TRUE(c.Is(item));
        // Rendered after the click but before a choice is made, so the expected markup shows the
        // state before the choice.
        const plat::String html = item->Render();
        if (c.Whole) {
            EXPECT_EQ(html, c.Markup);
        } else {
            // Markup shorter than the expected beginning makes substr give less, and the
            // comparison then fails without an exception.
            EXPECT_EQ(html.substr(0, plat::String(c.Markup).size()), c.Markup) << plat::StringToUTF8(html);
            EXPECT_TRUE(html.ends_with(u"</svg></div>")) << plat::StringToUTF8(html);
        }
        for (const char16_t* part : c.Inside)
            EXPECT_NE(html.find(part), plat::String::npos) << plat::StringToUTF8(part);
        if (c.Attr) {
            TElement* entry = f.Entry(*button, c.Attr, c.Value);
            ASSERT_NE(entry, nullptr);
            // The click goes to the submenu's panel, since the entry belongs to that panel's
            // document and not to the bar's.
            button->Submenu()->OnElementClick(entry, plat::mbLeft, {});
        }
        c.Check(f);
    }
    // Shows that no toolbar item was left without a row: 17 rows less the three lists are the 14
    // items the fixture adds.
    EXPECT_EQ(buttons, 14);
}

// The page number's two texts are painted: the toolbar's sheet leaves an
// svg unfilled, so a text that only inherits its fill stays invisible and
// the button shows its line alone.
TEST(PreviewItems, ThePageNumberShowsItsNumbers)
{
    TToolbarFixture f;
    TQzPanel* panel = f.Bar.Window()->Panel();
    ASSERT_NE(panel, nullptr);
    TElement* num = ById(f.Bar.Document(), u"pagenum");
    ASSERT_NE(num, nullptr);
    // Brings the painting up to date before the back buffer is read; without it the pixels could
    // be those of an earlier state.
    panel->Window()->Update();
    const plat::TBitmap32& b = static_cast<plat::THeadlessWindow&>(*panel->Window()).BackBuffer();
    const plat::TRectF r = num->GetBoundingClientRect();
    // The svg stands 8 px below the button's top, its line 5 px into it;
    // the numbers reach above and below that row.
    const int line = int(r.Top) + 13;
    // One pixel inside the button's top left corner serves as the background colour that the
    // others are compared with.
    const uint32_t ground = b.Pixel(int(r.Left) + 1, int(r.Top) + 1);
    int inked = 0;
    // With the top at 10 the line is row 23: rows 6 to 39 are scanned and rows 22 to 24 left out,
    // so the line's own pixels cannot pass for a number. The bounds on x and y keep the reads
    // inside the buffer.
    for (int y = int(r.Top) - 4; y < int(r.Top) + 30 && y < b.Height(); ++y)
        for (int x = int(r.Left); x < int(r.Right) + 4 && x < b.Width(); ++x)
            if (y >= 0 && x >= 0 && (y < line - 1 || y > line + 1) && b.Pixel(x, y) != ground)
                ++inked;
    EXPECT_GT(inked, 20);
}

// The panel's owner is a plain object and no preview controller. Adding the item still works; it
// is the request for its controller that must throw instead of giving a wrongly typed reference.
TEST(PreviewItems, AToolbarOfAnotherEditorIsRefused)
{
    TToolbarFixture f;
    // Declared before the panel that points to it, so it outlives the panel.
    plat::TObject other;
    TQzEditContextPanel bar(&other, nullptr, &f.Host);
    bar.Add(ItemClass<TQzPreviewFind>());
    EXPECT_THROW(static_cast<TQzPreviewItem*>(bar.GetItem(0))->Controller(), plat::EInvalidCast);
}

} // namespace
} // namespace qz::test
