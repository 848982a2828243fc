#include <functional>

#include "htmlpanel/floatwindow.h"
#include "previewtest.h"
#include "qzeditcontext/contextpanel.h"

namespace qz::test {
namespace {

struct TToolbarFixture : TPreviewFixture {
    TQzEditContextPanel Bar { C.get(), nullptr, &Host };
    TToolbarFixture()
        : TPreviewFixture(560, 300)
    {
        Load(Recorded(Numbered(10), 100, 140));
        for (CQzEditContextItem cls : { ItemClass<TQzPreviewThumb>(), ItemClass<TQzPreviewFind>(),
                 ItemClass<TQzPreviewPrint>(), ItemClass<TQzPreviewPageSize>(), ItemClass<TQzPreviewMerge>(),
                 ItemClass<TQzPreviewPageFirst>(), ItemClass<TQzPreviewItemPrevious>(), ItemClass<TQzPreviewPageNum>(),
                 ItemClass<TQzPreviewItemNext>(), ItemClass<TQzPreviewPageLast>(), ItemClass<TQzPreviewBrowser>(),
                 ItemClass<TQzPreviewSave>(), ItemClass<TQzPreviewColumnMode>(), ItemClass<TQzPreviewZoom>() })
            Bar.Add(cls);
        Bar.Show(100, 100);
        Host.ProcessMessages();
    }
    void Click(const plat::String& Id) { Bar.OnElementClick(ById(Bar.Document(), Id), plat::mbLeft, {}); }
    // The entry of an item's open submenu with the attribute value.
    TElement* Entry(TQzEditContextItem& Item, const char16_t* Attr, const plat::String& Value)
    {
        for (TElement* e = Item.Submenu()->Document(); e; e = e->NextElement())
            if (e->GetAttribute(Attr) == Value)
                return e;
        return nullptr;
    }
};

// Every button: the start of its markup (the hint untranslated, with its
// shortcut mark) and what a click on it does to the controller.
TEST(PreviewItems, EachButtonRendersItselfAndCallsItsOperation)
{
    using TCheck = std::function<void(TToolbarFixture&)>;
    auto called = [](const char* Name) {
        return TCheck([Name](TToolbarFixture& f) { EXPECT_EQ(f.C->Calls, std::vector<std::string> { Name }); });
    };
    auto page = [](int Expected) {
        return TCheck([Expected](TToolbarFixture& f) {
            EXPECT_EQ(f.C->Page(), Expected);
            EXPECT_TRUE(f.C->Calls.empty());
        });
    };
    auto submenu = TCheck([](TToolbarFixture& f) {
        bool shown = false;
        for (int i = 0; i < f.Bar.Count(); ++i)
            shown |= f.Bar.GetItem(i)->SubmenuShown();
        EXPECT_TRUE(shown);
    });
    struct TCase {
        const char16_t* Id;
        const char16_t* Markup;
        TCheck Check;
    } const cases[] = {
        { u"thumb",
            u"<div id=\"thumb\" class=\"ecbutton fade\" title=\"Thumbnails\" style=\"width:15px;height:18px\"><svg "
            u"width=\"15\" height=\"18\" viewBox=\"6 10 54 64\" fill=\"windowtext\">",
            called("thumbs") },
        { u"find",
            u"<div id=\"find\" class=\"ecbutton fade\" title=\"Find (f)\" style=\"width:18px;height:18px\"><svg "
            u"width=\"18\" height=\"18\" viewBox=\"0 0 64 64\" fill=\"windowtext\">",
            called("search") },
        { u"print", u"<div id=\"print\" class=\"ecbutton fade\" title=\"Print (p)\" style=\"width:18px;height:18px\">",
            called("print") },
        { u"pagesize",
            u"<div id=\"pagesize\" class=\"ecbutton fade\" title=\"Page setup\" style=\"width:18px;height:18px\"><svg "
            u"width=\"18\" height=\"18\" fill=\"none\" stroke=\"windowtext\" stroke-width=\"0.5\" "
            u"style=\"font-size:11pt;font-family:'Arial Black'\"><text x=\"9\" y=\"14\" "
            u"text-anchor=\"middle\">A4</text>",
            called("pagesetup") },
        { u"merge",
            u"<div id=\"merge\" class=\"ecbutton fade\" title=\"Merge\" "
            u"style=\"width:auto;height:16px;text-align:center;font-size:12px;\">1&#8594;1</div>",
            submenu },
        { u"firstpage",
            u"<div id=\"firstpage\" class=\"ecbutton fade\" style=\"width:18px;height:18px\"><svg width=\"18\" "
            u"height=\"18\" ><path style=\"stroke:windowtext;stroke-width:1px;opacity:0.7\" d=\"M16 0 l-9 9 l9 9 M13 "
            u"0 l-9 9 l9 9\"/></svg></div>",
            page(0) },
        { u"prevpage",
            u"<div id=\"prevpage\" class=\"ecbutton fade\" style=\"width:18px;height:18px\"><svg width=\"18\" "
            u"height=\"18\" ><path style=\"stroke:windowtext;stroke-width:2px;opacity:0.7\" d=\"M14 0 l-9 9 l9 "
            u"9\"/></svg></div>",
            page(3) }, // from sheet 5 to the last of the line before
        { u"pagenum",
            u"<div id=\"pagenum\" class=\"ecbutton\" style=\"min-width:18px;min-height:16px;font-size:12px;"
            u"display:inline-block;position:relative;\">",
            page(5) },
        { u"nextpage",
            u"<div id=\"nextpage\" class=\"ecbutton fade\" style=\"width:18px;height:18px\"><svg width=\"18\" "
            u"height=\"18\" ><path style=\"stroke:windowtext;stroke-width:2px;opacity:0.7\" d=\"M4 0 l9 9 l-9 "
            u"9\"/></svg></div>",
            page(8) },
        { u"lastpage",
            u"<div id=\"lastpage\" class=\"ecbutton fade\" style=\"width:18px;height:18px\"><svg width=\"18\" "
            u"height=\"18\" ><path style=\"stroke:windowtext;stroke-width:1px;opacity:0.7\" d=\"M4 0 l9 9 l-9 9 M7 0 "
            u"l9 9 l-9 9\"/></svg></div>",
            page(9) },
        { u"browser",
            u"<div id=\"browser\" class=\"ecbutton fade\" title=\"Open in browser\" "
            u"style=\"width:18px;height:18px\"><svg width=\"18\" height=\"18\" viewBox=\"20 23 25 28\" "
            u"stroke=\"windowtext\">",
            called("browser") },
        { u"save", u"<div id=\"save\" class=\"ecbutton fade\" title=\"Save as (s)\" style=\"width:18px;height:18px\">",
            submenu },
        { u"column",
            u"<div id=\"column\" class=\"ecbutton fade\" title=\"Columns\" style=\"width:18px;height:18px\"><svg "
            u"width=\"18\" height=\"18\" viewBox=\"3 3 17 17\" fill=\"none\" stroke=\"windowtext\">",
            TCheck([](TToolbarFixture& f) { EXPECT_TRUE(f.C->ColumnMode()); }) },
        { u"zoom",
            u"<div id=\"zoom\" class=\"ecbutton fade\" title=\"Zoom (1)-(9) (+) (-)\" "
            u"style=\"width:auto;height:16px;top:1px;text-align:center;font-size:13px;\"><span "
            u"id=\"zoompercent\">100%</span></div>",
            submenu },
    };
    for (const TCase& c : cases) {
        TToolbarFixture f;
        int index = -1;
        for (int i = 0; i < f.Bar.Count(); ++i)
            if (f.Bar.GetItem(i)->Id == c.Id)
                index = i;
        ASSERT_GE(index, 0) << plat::StringToUTF8(c.Id);
        const plat::String html = f.Bar.GetItem(index)->Render();
        EXPECT_EQ(html.substr(0, plat::String(c.Markup).size()), c.Markup) << plat::StringToUTF8(html);
        EXPECT_TRUE(html.ends_with(u"</div>"));
        f.C->SetPage(5);
        f.Click(c.Id);
        SCOPED_TRACE(plat::StringToUTF8(c.Id));
        c.Check(f);
    }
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
    panel->Window()->Update();
    const plat::TBitmap32& b = static_cast<plat::THeadlessWindow&>(*panel->Window()).BackBuffer();
    const plat::TRectF r = num->GetBoundingClientRect();
    // The svg stands 8 px below the button's top, its line 5 px into it;
    // the numbers reach above and below that row.
    const int line = int(r.Top) + 13;
    const uint32_t ground = b.Pixel(int(r.Left) + 1, int(r.Top) + 1);
    int inked = 0;
    for (int y = int(r.Top) - 4; y < int(r.Top) + 30 && y < b.Height(); ++y)
        for (int x = int(r.Left); x < int(r.Right) + 4 && x < b.Width(); ++x)
            if (y >= 0 && x >= 0 && (y < line - 1 || y > line + 1) && b.Pixel(x, y) != ground)
                ++inked;
    EXPECT_GT(inked, 20);
}

TEST(PreviewItems, TheListsSetZoomMergingAndTheSaveFormat)
{
    TToolbarFixture f;
    auto& zoom = *f.Bar.GetItem(13);
    ASSERT_EQ(zoom.Id, u"zoom");
    f.Click(u"zoom");
    ASSERT_TRUE(zoom.SubmenuShown());
    std::vector<plat::String> zooms;
    for (TElement* e = zoom.Submenu()->Document(); e; e = e->NextElement())
        if (!e->GetAttribute(u"zoom").empty())
            zooms.push_back(e->GetAttribute(u"zoom"));
    EXPECT_EQ(zooms.size(), 13u);
    zoom.Submenu()->OnElementClick(f.Entry(zoom, u"zoom", u"-2"), plat::mbLeft, {});
    EXPECT_EQ(f.C->Zoom(), -2);
    EXPECT_EQ(plat::Trim(ById(f.Bar.Document(), u"zoompercent")->InnerText()), u"2 : 1");
    EXPECT_FALSE(zoom.SubmenuShown());
    f.C->SetZoom(150);
    EXPECT_EQ(plat::Trim(ById(f.Bar.Document(), u"zoompercent")->InnerText()), u"2 : 1") << "only the list sets the caption";

    // Merging offers 1, 2 and 4 pages a sheet.
    auto& merge = *f.Bar.GetItem(4);
    f.Click(u"merge");
    std::vector<plat::String> merges;
    for (TElement* e = merge.Submenu()->Document(); e; e = e->NextElement())
        if (!e->GetAttribute(u"merge").empty())
            merges.push_back(e->GetAttribute(u"merge"));
    EXPECT_EQ(merges, (std::vector<plat::String> { u"1", u"2", u"4" }));
    merge.Submenu()->OnElementClick(f.Entry(merge, u"merge", u"4"), plat::mbLeft, {});
    EXPECT_EQ(f.C->Merge(), 4);
    EXPECT_EQ(plat::Trim(ById(f.Bar.Document(), u"merge")->InnerText()), u"4\u21921");

    auto& save = *f.Bar.GetItem(11);
    f.Click(u"save");
    save.Submenu()->OnElementClick(f.Entry(save, u"ext", u"E-Mail"), plat::mbLeft, {});
    EXPECT_EQ(f.C->Calls, (std::vector<std::string> { "save:E-Mail" }));
    EXPECT_FALSE(save.SubmenuShown());
}

TEST(PreviewItems, AToolbarOfAnotherEditorIsRefused)
{
    TToolbarFixture f;
    plat::TObject other;
    TQzEditContextPanel bar(&other, nullptr, &f.Host);
    bar.Add(ItemClass<TQzPreviewFind>());
    EXPECT_THROW(static_cast<TQzPreviewItem*>(bar.GetItem(0))->Controller(), plat::EInvalidCast);
}

} // namespace
} // namespace qz::test
