// Flex layout: items of set sizes in a row or a column, spaced by
// justify-content, grown and shrunk, wrapped into lines and aligned across.

#include <functional>

#include "lines.h"

namespace qz::test {
namespace {

// The outer left (rows) or top (columns) of the items a, b, c, rounded to
// a tenth.
std::string Starts(TQzDocument& Doc, bool Row = true, const char* Ids = "abc")
{
    std::string s;
    for (const char* p = Ids; *p; ++p) {
        const plat::TRectF r = ById(Doc, std::string(1, *p)).FOuterRect;
        char buf[32];
        std::snprintf(buf, sizeof buf, "%s%.1f", s.empty() ? "" : " ", Row ? r.Left : r.Top);
        s += buf;
    }
    return s;
}

std::unique_ptr<TQzDocument> Flex(plat::StringView ContainerStyle, plat::StringView ItemStyle = u"width:100px; height:20px",
    plat::StringView Extra = u"")
{
    const plat::String item = plat::String(ItemStyle);
    return LaidOut(u"<div id=d style='display:flex; " + plat::String(ContainerStyle) + u"'><div id=a style='" + item
        + u"'></div><div id=b style='" + item + u"'></div><div id=c style='" + item + u"" + plat::String(Extra)
        + u"'></div></div>");
}

TEST(FlexLayout, JustifyContentAndDirection)
{
    const struct {
        const char16_t* Style;
        const char* Starts;
    } cases[] = {
        { u"", "0.0 100.0 200.0" },
        { u"justify-content:flex-end", "100.0 200.0 300.0" },
        { u"justify-content:center", "50.0 150.0 250.0" },
        { u"justify-content:space-between", "0.0 150.0 300.0" },
        // Half a gap at each end, as Chromium places them.
        { u"justify-content:space-around", "16.7 150.0 283.3" },
        // The first child rightmost.
        { u"flex-direction:row-reverse", "300.0 200.0 100.0" },
    };
    for (const auto& c : cases) {
        auto doc = Flex(c.Style);
        BreakLines(*doc, "d", 400);
        EXPECT_EQ(Starts(*doc), c.Starts) << U8(c.Style);
    }
}

TEST(FlexLayout, GrowAndShrink)
{
    auto doc = LaidOut(u"<div id=d style='display:flex'><div id=a style='width:100px; flex-grow:1'></div>"
                       u"<div id=b style='width:100px; flex-grow:2'></div></div>");
    BreakLines(*doc, "d", 400);
    EXPECT_NEAR(ById(*doc, "a").CalcWidth(), 166.7, 0.05);
    EXPECT_NEAR(ById(*doc, "b").CalcWidth(), 233.3, 0.05);
    EXPECT_NEAR(ById(*doc, "b").FOuterRect.Left, 166.7, 0.05);
    // Shrinking stops at an item's minimum (b at 170); the others give
    // the rest in a second round.
    auto doc2 = LaidOut(u"<div id=d style='display:flex'><div id=a style='flex-basis:200px'></div>"
                        u"<div id=b style='flex-basis:200px; min-width:170px'></div></div>");
    BreakLines(*doc2, "d", 300);
    EXPECT_NEAR(ById(*doc2, "a").CalcWidth(), 130, 0.05);
    EXPECT_NEAR(ById(*doc2, "b").CalcWidth(), 170, 0.05);
}

TEST(FlexLayout, WrappingLines)
{
    auto doc = Flex(u"flex-wrap:wrap", u"width:150px; height:20px");
    TFlow& f = BreakLines(*doc, "d", 400);
    EXPECT_EQ(f.LineCount(), 2);
    EXPECT_EQ(Starts(*doc), "0.0 150.0 0.0");
    EXPECT_FLOAT_EQ(ById(*doc, "c").FOuterRect.Top, 20);
    EXPECT_FLOAT_EQ(f.Bottom, 40);
    // An item wider than the container stays on its own line.
    auto doc2 = Flex(u"flex-wrap:wrap", u"width:500px; height:20px");
    EXPECT_EQ(BreakLines(*doc2, "d", 400).LineCount(), 3);
    // Without wrapping all stay on one line (and shrink).
    auto doc3 = Flex(u"", u"width:150px; height:20px");
    EXPECT_EQ(BreakLines(*doc3, "d", 400).LineCount(), 1);
}

TEST(FlexLayout, CrossAlignment)
{
    const struct {
        const char16_t* Style;
        const char16_t* OfA;
        const char* Tops;
    } cases[] = {
        { u"align-items:flex-start", u"", "0.0 0.0 0.0" },
        { u"align-items:center", u"", "20.0 20.0 0.0" },
        { u"align-items:flex-end", u"", "40.0 40.0 0.0" },
        { u"align-items:center", u"; align-self:flex-end", "40.0 20.0 0.0" },
        // Baseline alignment leaves the boxes where they are.
        { u"align-items:baseline", u"", "0.0 0.0 0.0" },
    };
    for (const auto& c : cases) {
        auto doc = LaidOut(u"<div id=d style='display:flex; " + plat::String(c.Style)
            + u"'><div id=a style='width:50px; height:20px" + plat::String(c.OfA)
            + u"'></div><div id=b style='width:50px; height:20px'></div><div id=c style='width:50px; height:60px'></div></div>");
        BreakLines(*doc, "d", 400);
        EXPECT_EQ(Starts(*doc, false), c.Tops) << U8(c.Style) << U8(c.OfA);
    }
    // Stretching gives every item the line's height.
    auto doc = LaidOut(u"<div id=d style='display:flex'><div id=a style='width:50px'></div>"
                       u"<div id=b style='width:50px; height:60px'></div></div>");
    BreakLines(*doc, "d", 400);
    EXPECT_FLOAT_EQ(ById(*doc, "a").CalcHeight(), 60);
}

// A single line fills a container of a set height, so its items centre in
// the container, however many there are.
TEST(FlexLayout, ItemsCentreInAContainerOfASetHeight)
{
    for (const char16_t* items : { u"<div id=a style='width:50px; height:20px'></div>",
             u"<div id=a style='width:50px; height:20px'></div><div id=b style='width:50px; height:20px'></div>",
             u"<div id=a style='width:50px; height:20px'></div><div id=b style='width:50px; height:10px'></div>" }) {
        auto doc = MakeDoc(u"<div id=d style='display:flex; height:40px; align-items:center'>" + plat::String(items)
                + u"</div>",
            BoxFontCss());
        doc->CalcSize(800, 600);
        EXPECT_FLOAT_EQ(ById(*doc, "a").FOuterRect.Top, 10) << U8(items);
    }
}

// Stretching fills the line only for items whose height is auto; a set
// height (here beside a taller item) stays as it is.
TEST(FlexLayout, StretchLeavesItemsOfASetHeight)
{
    struct Case {
        const char16_t* Item;
        float Height;
    };
    for (const Case& c : { Case { u"flex:1; height:10px", 10 }, Case { u"height:10px; align-self:stretch", 10 },
             Case { u"flex:1", 50 }, Case { u"flex:1; height:auto", 50 } }) {
        auto doc = MakeDoc(u"<div id=d style='display:flex'><div id=a style='" + plat::String(c.Item)
                + u"'></div><div style='width:20px; height:50px'></div></div>",
            BoxFontCss());
        doc->CalcSize(800, 600);
        EXPECT_FLOAT_EQ(ById(*doc, "a").FOuterRect.Height(), c.Height) << U8(c.Item);
    }
}

TEST(FlexLayout, ExtraHeightIsSharedByTheLines)
{
    auto doc = Flex(u"flex-wrap:wrap; align-items:flex-start; height:100px", u"width:150px; height:20px");
    TElement& d = ById(*doc, "d");
    d.InnerHeight = 100;
    TFlow& f = BreakLines(*doc, "d", 400);
    ASSERT_EQ(f.LineCount(), 2);
    EXPECT_FLOAT_EQ(f.Lines[0].Height, 50);
    EXPECT_FLOAT_EQ(f.Lines[1].Y, 50);
    EXPECT_FLOAT_EQ(ById(*doc, "c").FOuterRect.Top, 50);
}

TEST(FlexLayout, ColumnsAndPagedContainers)
{
    auto doc = Flex(u"flex-direction:column", u"width:100px; height:20px");
    TFlow& f = BreakLines(*doc, "d", 400);
    EXPECT_EQ(Starts(*doc, false), "0.0 20.0 40.0");
    EXPECT_FLOAT_EQ(f.Bottom, 60);
    // Paged output lays a flex container out as a block flow.
    auto paged = Flex(u"");
    paged->Paged = true;
    paged->PageHeightPixels = 1000;
    ById(*paged, "d").BeforeCalcLayout();
    TFlow& pf = BreakLines(*paged, "d", 400);
    EXPECT_EQ(pf.LineCount(), 3);
    EXPECT_TRUE(pf.Lines[1].IsBlock);
    // A container without items keeps one empty line.
    auto empty = LaidOut(u"<div id=d style='display:flex'>   </div>");
    EXPECT_EQ(BreakLines(*empty, "d", 400).LineCount(), 1);
}

// An item measured at its basis and laid out again at its grown or shrunk
// size breaks its lines at that size, at every level of nesting.
TEST(FlexLayout, ItemsBreakTheirLinesAtTheirFinalSize)
{
    const plat::String inner = u"<div style='display:flex; width:400px'><div id=a style='width:60px; flex-grow:1'>"
                               u"aaa bbb</div><div style='width:100px'></div></div>";
    for (const plat::String& html : { inner, u"<div style='display:flex'><div id=o style='display:flex'>" + inner
                                               + u"</div></div>" }) {
        auto doc = MakeDoc(html, BoxFontCss());
        doc->CalcSize(800, 600);
        const plat::TRectF r = DocRect(ById(*doc, "a"));
        EXPECT_FLOAT_EQ(r.Right - r.Left, 300);
        EXPECT_FLOAT_EQ(r.Bottom - r.Top, 20) << "one line at the grown width";
    }
}

// Nested flex boxes laid out by the driver, changed, and laid out again:
// every box where it is in a document that had the change from the start
// (an item laid out again for the sizes it had keeps its lines, which must
// not outlive a change of content, style or room).
TEST(FlexLayout, NestedItemsFollowChanges)
{
    const auto page = [](plat::StringView Text, plat::StringView BoxStyle, plat::StringView Extra) {
        return u"<div id=o style='display:flex'><div id=m style='display:flex; flex-direction:column'>"
               u"<div id=i style='display:flex; align-items:flex-start'><span id=t>"
            + plat::String(Text) + u"</span><div id=x style='" + plat::String(BoxStyle)
            + u"'></div></div><div id=y>second line of the column</div>" + plat::String(Extra)
            + u"</div><div id=z style='flex-grow:1'>tail words of the row</div></div>";
    };
    const plat::String text = u"a few words", box = u"width:30px; height:10px";
    const struct {
        const char* Name;
        std::function<void(TQzDocument&)> Change;
        plat::String Html;
        int Width;
    } cases[] = {
        { "nothing", [](TQzDocument&) {}, page(text, box, u""), 800 },
        { "text", [](TQzDocument& D) { ById(D, "t").SetInnerText(u"many more words than there were before"); },
            page(u"many more words than there were before", box, u""), 800 },
        { "style", [](TQzDocument& D) { ById(D, "x").SetAttribute(u"style", u"width:200px; height:45px"); },
            page(text, u"width:200px; height:45px", u""), 800 },
        { "child", [](TQzDocument& D) { ById(D, "m").AddHTML(u"<div>added below</div>"); },
            page(text, box, u"<div>added below</div>"), 800 },
        { "width", [](TQzDocument&) {}, page(text, box, u""), 120 },
    };
    const auto boxes = [](TQzDocument& D) {
        std::string s;
        for (const char* id : { "o", "m", "i", "t", "x", "y", "z" }) {
            const plat::TRectF r = DocRect(ById(D, id));
            char buf[80];
            std::snprintf(buf, sizeof buf, "%s %.1f %.1f %.1f %.1f; ", id, r.Left, r.Top, r.Right, r.Bottom);
            s += buf;
        }
        return s;
    };
    for (const auto& c : cases) {
        auto doc = MakeDoc(page(text, box, u""), BoxFontCss());
        doc->CalcSize(800, 600);
        c.Change(*doc);
        doc->SetNeedRecalc(true);
        doc->CalcSize(c.Width, 600);
        auto fresh = MakeDoc(c.Html, BoxFontCss());
        fresh->CalcSize(c.Width, 600);
        EXPECT_EQ(boxes(*doc), boxes(*fresh)) << c.Name;
    }
}

} // namespace
} // namespace qz::test
