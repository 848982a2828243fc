#include <gtest/gtest.h>

#include <regex>

#include "editortest.h"
#include "qz_test_data.h"
#include "htmlpanel/runform.h"
#include "htmledit/editcombo.h"
#include "qzeditactions/qzeditactions.h"

using namespace qz;
using namespace qz::test;
using plat::String;

namespace {

// The box font under a name of its own: ASCII, Latin-1 and more.
const String& BoxFont()
{
    static const String name = [] {
        plat::TFontService::Default().AddFontFile(u"Char Map Box", plat::U(QZ_TEST_DATA) + u"/fonts/QzBox.ttf");
        return String(u"Char Map Box");
    }();
    return name;
}

struct TCell {
    std::string Hint;
    long Code;
};

// The table's rows of cells, read back from its text.
std::vector<std::vector<TCell>> Rows(const String& Html)
{
    const std::string h = plat::StringToUTF8(Html);
    std::vector<std::vector<TCell>> rows(1);
    static const std::regex cell(R"re(<td class="x" width="35"><div class="([a-z-]+)" data-xhint="&#(\d+);">&#(\d+);</div></td>\r\n|</tr><tr>)re");
    for (auto it = std::sregex_iterator(h.begin(), h.end(), cell); it != std::sregex_iterator(); ++it) {
        if ((*it)[0] == "</tr><tr>") {
            rows.emplace_back();
            continue;
        }
        EXPECT_EQ((*it)[2], (*it)[3]);
        rows.back().push_back({ (*it)[1], std::stol((*it)[2]) });
    }
    return rows;
}

TElement* CellOfDoc(TQzDocument& D, const String& Char)
{
    for (TElement* e = &D; e; e = e->NextElement())
        if (e->Tag() == u"div" && e->GetAttribute(u"data-xhint") == Char)
            return e;
    return nullptr;
}

size_t CharsFrom33(const std::vector<plat::TCharRange>& ranges)
{
    size_t n = 0;
    for (const plat::TCharRange& r : ranges)
        if (r.Last >= 33)
            n += r.Last - std::max<char32_t>(r.First, 33) + 1;
    return n;
}

} // namespace

// Rows of 21 from "!", the space and the controls left out, tooltips below
// the cells in the first four rows and above them after; every covered
// character once, in order.
TEST(CharMap, TableHoldsEveryCharacterTwentyOneARow)
{
    TQzCharMap map;
    const String html = map.GenerateMapHTML(BoxFont());
    EXPECT_EQ(map.SymbolFont, BoxFont());
    EXPECT_TRUE(html.starts_with(u"<style>.x {font-family: 'Char Map Box'}</style> <table><tr><td"));
    EXPECT_TRUE(html.ends_with(u"</div></td>\r\n</tr></table>"));
    const auto rows = Rows(html);
    ASSERT_GT(rows.size(), 5u);
    EXPECT_EQ(rows[0].front().Code, 33);
    EXPECT_EQ(rows[1].front().Code, 33 + 21);
    size_t cells = 0;
    long last = 32;
    for (size_t r = 0; r < rows.size(); ++r) {
        SCOPED_TRACE(r);
        if (r + 1 < rows.size()) {
            EXPECT_EQ(rows[r].size(), 21u);
        }
        for (const TCell& c : rows[r]) {
            EXPECT_EQ(c.Hint, r < 4 ? "xhint--bottom" : "xhint--top");
            EXPECT_GT(c.Code, last);
            last = c.Code;
        }
        cells += rows[r].size();
    }
    EXPECT_EQ(cells, CharsFrom33(plat::TFontService::Default().FamilyCoverage(BoxFont())));
}

// A family name lands in the style sheet as CSS text: a quote or a "<"
// cannot end the string or the style element.
TEST(CharMap, FamilyNameIsEscapedInTheStyleSheet)
{
    TQzCharMap map;
    const String html = map.GenerateMapHTML(u"No'Such</style><b>Font");
    EXPECT_EQ(map.SymbolFont, u"No'Such</style><b>Font");
    const String head = html.substr(0, html.find(u"</style>"));
    EXPECT_EQ(head.find(u'<', 1), String::npos) << plat::StringToUTF8(head);
    EXPECT_EQ(head.find(u"'Such"), String::npos) << plat::StringToUTF8(head);
    // The stand-in face still fills the table.
    EXPECT_GT(Rows(html).front().size(), 0u);
}

// A click on a cell's div chooses its character, also one beyond U+FFFF
// (kept as its pair, inserted by its code point); the padding of a cell
// chooses nothing and keeps the last choice.
TEST(CharMap, ClickChoosesTheCellsCharacter)
{
    TEditorFixture f;
    TQzCharMap map;
    TQzPanel mapPanel(&f.Host), symPanel(&f.Host);
    map.Map = &mapPanel;
    map.Sym = &symPanel;
    mapPanel.SetParent(f.Form.get());
    symPanel.SetParent(f.Form.get());
    mapPanel.HTML().SetText(map.GenerateMapHTML(u"DejaVu Sans"));
    auto cellOf = [&](const String& ch) -> TElement* {
        for (TElement* e = mapPanel.Doc(); e; e = e->NextElement())
            if (e->Tag() == u"div" && e->GetAttribute(u"data-xhint") == ch)
                return e;
        return nullptr;
    };
    const struct {
        String Char;
        char32_t Code;
        const char16_t* Span;
    } cases[] = {
        { u"&", 38, u"<span style=\"font-family: 'DejaVu Sans';\">&#38;</span>" },
        { u"\u03A9", 0x3A9, u"<span style=\"font-family: 'DejaVu Sans';\">&#937;</span>" },
        { u"\U0001D538", 0x1D538, u"<span style=\"font-family: 'DejaVu Sans';\">&#120120;</span>" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(plat::StringToUTF8(c.Char));
        TElement* cell = cellOf(c.Char);
        ASSERT_TRUE(cell);
        map.MapElementClick(cell);
        EXPECT_EQ(map.Symbol, c.Char);
        EXPECT_EQ(map.SymbolCode(), c.Code);
        EXPECT_EQ(QzSymbolSpanHTML(map.SymbolFont, map.Symbol), c.Span);
        EXPECT_NE(symPanel.HTML().Text().find(u"font-family: 'DejaVu Sans'"), String::npos);
        EXPECT_NE(symPanel.HTML().Text().find(c.Char), String::npos);
    }
    map.MapElementClick(static_cast<TElement*>(cellOf(u"&")->Parent()));
    EXPECT_EQ(map.Symbol, u"\U0001D538");
    EXPECT_EQ(QzSymbolSpanHTML(u"X", u""), u"");
}

// The panel lays a new table out as it takes the text: with nothing
// changed since, the dialog's second layout is left out, and a forced one
// gives the same boxes; an edit of a cell asks for it again.
TEST(CharMap, NewTableIsLaidOutOnce)
{
    TEditorFixture f;
    TQzPanel panel(&f.Host);
    panel.SetVerticalScrollBar(qsbAlways);
    panel.SetStyles(TQzCharMap::MapStyles());
    panel.SetBounds(900, 600);
    panel.SetParent(f.Form.get());
    TQzCharMap map;
    panel.HTML().SetText(map.GenerateMapHTML(BoxFont()));
    TQzDocument* d = panel.Doc();
    ASSERT_TRUE(d);
    const auto boxes = [&] {
        std::string s;
        for (TElement* e = d; e; e = e->NextElement()) {
            const plat::TRectF b = e->BorderRect();
            s += plat::StringToUTF8(e->Tag()) + ' ' + std::to_string(e->RealLeft() + b.Left) + ','
                + std::to_string(e->RealTop() + b.Top) + ' ' + std::to_string(b.Width()) + 'x'
                + std::to_string(b.Height()) + '\n';
        }
        return s;
    };
    EXPECT_TRUE(d->LayoutStands());
    const std::string once = boxes();
    const uint64_t layouts = d->BoxLayouts;
    d->Recalc();
    EXPECT_GT(d->BoxLayouts, layouts);
    EXPECT_EQ(boxes(), once);
    EXPECT_TRUE(d->LayoutStands());
    TElement* cell = CellOfDoc(*d, u"A");
    ASSERT_TRUE(cell);
    cell->SetAttribute(u"class", u"xhint--top");
    EXPECT_FALSE(d->LayoutStands());
}

// The pointer over a cell of the first four rows shows its tooltip below
// it, over a later row above it; the cells not hovered carry no tooltip
// boxes, and the one left behind loses its own.
TEST(CharMap, HoveredCellAloneShowsItsTooltip)
{
    TEditorFixture f;
    TQzPanel panel(&f.Host);
    panel.SetVerticalScrollBar(qsbAlways);
    panel.SetStyles(TQzCharMap::MapStyles());
    panel.SetBounds(900, 600);
    panel.SetParent(f.Form.get());
    TQzCharMap map;
    panel.HTML().SetText(map.GenerateMapHTML(BoxFont()));
    TQzDocument* d = panel.Doc();
    ASSERT_TRUE(d);
    auto& win = static_cast<plat::THeadlessWindow&>(*panel.Window());
    win.Update();
    const auto generated = [&] {
        std::vector<TElement*> hinted;
        for (TElement* e = d; e; e = e->NextElement())
            if (e->Tag() == u"div" && (e->Before() || e->After()))
                hinted.push_back(e);
        return hinted;
    };
    EXPECT_TRUE(generated().empty());
    const struct {
        const char16_t* Char;
        bool Above;
    } cases[] = { { u"B", false }, { u"u", true }, { u"!", false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(plat::StringToUTF8(c.Char));
        TElement* cell = CellOfDoc(*d, c.Char);
        ASSERT_TRUE(cell);
        const plat::TRectF b = cell->BorderRect();
        const float top = cell->RealTop() + b.Top, bottom = top + b.Height();
        win.MouseMove({}, int(cell->RealLeft() + b.Left + b.Width() / 2), int(top + b.Height() / 2));
        EXPECT_EQ(generated(), std::vector<TElement*> { cell });
        auto* tip = dynamic_cast<TElement*>(cell->After());
        ASSERT_TRUE(tip);
        EXPECT_TRUE(tip->Flags.Contains(efVisible));
        EXPECT_EQ(tip->Content(), c.Char);
        const plat::TRectF t = tip->BorderRect();
        const float tipTop = tip->RealTop() + t.Top;
        if (c.Above)
            EXPECT_LE(tipTop + t.Height(), top);
        else
            EXPECT_GE(tipTop, bottom);
    }
}

namespace {

// The map's cell of a character in the open dialog.
TElement* CellOf(TQzCharMap& Map, const String& Char)
{
    for (TElement* e = Map.Map ? Map.Map->Doc() : nullptr; e; e = e->NextElement())
        if (e->Tag() == u"div" && e->GetAttribute(u"data-xhint") == Char)
            return e;
    return nullptr;
}

plat::THeadlessControl& User(plat::THeadlessWindow& W, const String& Name)
{
    return dynamic_cast<plat::THeadlessControl&>(TQzForm::FromWindow(W)->Control(Name).Host());
}

} // namespace

// The dialog is half the screen, at least 900 by 700; it opens on a family
// that is installed; OK gives the clicked character, Escape and OK without a
// click give nothing; another font rebuilds the table and the preview keeps
// the last click.
TEST(CharMap, DialogChoosesACharacter)
{
    const struct {
        const char* Name;
        plat::TRect Screen;
        int Width, Height;
        bool Click, Ok;
        bool Expected;
    } cases[] = {
        { "small screen, click, OK", { 0, 0, 1366, 768 }, 900, 700, true, true, true },
        { "large screen, click, Escape", { 0, 0, 2560, 1440 }, 1280, 720, true, false, false },
        { "OK without a click", { 0, 0, 1920, 1080 }, 960, 700, false, true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        plat::THeadlessHost host;
        host.Screen = c.Screen;
        TQzCharMap map(&host);
        host.ModalUsers.push_back([&](plat::THeadlessWindow& W) {
            EXPECT_EQ(W.ClientRect().Width(), c.Width);
            EXPECT_EQ(W.ClientRect().Height(), c.Height);
            ASSERT_TRUE(map.FontCombo);
            const String first = map.FontCombo->SelectedFont;
            EXPECT_EQ(map.SymbolFont, first);
            const auto installed = plat::TFontService::Default().InstalledFamilies();
            EXPECT_NE(std::find(installed.begin(), installed.end(), first), installed.end()) << plat::StringToUTF8(first);
            if (c.Click) {
                TElement* amp = CellOf(map, u"&");
                ASSERT_TRUE(amp);
                map.Map->OnElementClick(amp);
                EXPECT_EQ(map.Symbol, u"&");
                // The preview stands centred below the table, inside the form
                // (a child window's place is in its parent's client pixels).
                const plat::TRect symBox = map.Sym->Window()->BoundsRect();
                EXPECT_EQ(symBox.Left, c.Width / 2 - 25);
                EXPECT_GT(symBox.Top, c.Height - 60);
                EXPECT_LE(symBox.Bottom, c.Height);
                bool shown = false;
                for (TElement* e = map.Sym->Doc(); e && !shown; e = e->NextElement())
                    shown = e->GetAttribute(u"class") == u"main" && e->LastChild();
                EXPECT_TRUE(shown);
                // Another family: a new table, the preview as it was.
                const String sym = map.Sym->HTML().Text();
                const int serif = [&] {
                    for (int i = 0; i < map.FontCombo->Count(); ++i)
                        if (map.FontCombo->Item(i) == u"DejaVu Serif")
                            return i;
                    return -1;
                }();
                ASSERT_GE(serif, 0);
                map.FontCombo->SetFocus();
                map.FontCombo->SetItemIndex(serif);
                map.FontCombo->DropDown();
                uint16_t enter = plat::vk::Return;
                map.FontCombo->KeyDown(enter, {});
                EXPECT_EQ(map.SymbolFont, u"DejaVu Serif");
                EXPECT_NE(map.Map->HTML().Text().find(u"font-family: 'DejaVu Serif'"), String::npos);
                EXPECT_EQ(map.Sym->HTML().Text(), sym);
            }
            if (c.Ok)
                User(W, u"OKBtn").UserClick();
            else
                W.InjectDialogKey(plat::vk::Escape);
        });
        EXPECT_EQ(map.ShowModal(), c.Expected);
        EXPECT_EQ(host.ModalRuns, std::vector<String> { u"Symbol" });
        EXPECT_EQ(map.FontCombo, nullptr);
        EXPECT_EQ(map.Map, nullptr);
    }
}
