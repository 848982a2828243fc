// Float bookkeeping: the bands of one side, the questions layout asks of a
// block's floats, and how floats travel between nested blocks.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "htmlcss/node/blockfloats.h"
#include "styleddoc.h"

using namespace qz;
using namespace qz::test;

namespace {

struct Band {
    float Top, Bottom, Width;
    bool operator==(const Band&) const = default;
};

std::vector<Band> Bands(const TBlockSide& s)
{
    std::vector<Band> out;
    for (const TBlockSideRec& r : s.Items)
        out.push_back({ r.Top, r.Bottom, r.Width });
    return out;
}

std::string Show(const std::vector<Band>& bands)
{
    std::string s;
    for (const Band& b : bands)
        s += "[" + std::to_string(int(b.Top)) + "," + std::to_string(int(b.Bottom)) + ")" + std::to_string(int(b.Width))
            + " ";
    return s;
}

} // namespace

TEST(BlockSide, AddIntervalKeepsBandsInOrder)
{
    const struct {
        const char* Name;
        std::vector<Band> Added;
        std::vector<Band> Expected;
    } cases[] = {
        { "overlap below", { { 0, 100, 200 }, { 50, 150, 300 } }, { { 0, 50, 200 }, { 50, 150, 300 } } },
        { "inside", { { 0, 100, 200 }, { 20, 60, 100 } }, { { 0, 20, 200 }, { 20, 60, 100 }, { 60, 100, 200 } } },
        { "identical keeps the wider", { { 0, 100, 200 }, { 0, 100, 150 } }, { { 0, 100, 200 } } },
        { "same top, shorter", { { 0, 100, 200 }, { 0, 40, 50 } }, { { 0, 40, 50 }, { 40, 100, 200 } } },
        { "negative top starts at 0", { { -20, 50, 100 } }, { { 0, 50, 100 } } },
        { "zero width ignored", { { 0, 50, 100 }, { 0, 80, 0 } }, { { 0, 50, 100 } } },
        { "entirely above ignored", { { -50, -10, 100 } }, {} },
        { "above the first goes in front", { { 100, 200, 50 }, { 0, 50, 80 } }, { { 0, 50, 80 }, { 100, 200, 50 } } },
        { "into a gap", { { 0, 50, 10 }, { 100, 150, 10 }, { 60, 90, 20 } },
            { { 0, 50, 10 }, { 60, 90, 20 }, { 100, 150, 10 } } },
        { "after the last", { { 0, 50, 10 }, { 50, 90, 20 } }, { { 0, 50, 10 }, { 50, 90, 20 } } },
        { "from a gap into the next band", { { 0, 50, 10 }, { 100, 150, 10 }, { 70, 120, 30 } },
            { { 0, 50, 10 }, { 70, 120, 30 }, { 120, 150, 10 } } },
        { "over a band: the next one is cut", { { 0, 50, 10 }, { 60, 200, 30 }, { 40, 100, 40 } },
            { { 0, 40, 10 }, { 40, 100, 40 }, { 100, 200, 30 } } },
        // A band swallowed whole goes; the one after it keeps its top.
        { "over several bands", { { 0, 50, 10 }, { 60, 80, 20 }, { 90, 200, 30 }, { 40, 100, 40 } },
            { { 0, 40, 10 }, { 40, 100, 40 }, { 90, 200, 30 } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TBlockSide side;
        for (const Band& b : c.Added)
            side.AddInterval(b.Top, b.Bottom, b.Width, nullptr);
        EXPECT_EQ(Bands(side), c.Expected) << Show(Bands(side));
    }
}

TEST(BlockSide, Queries)
{
    TBlockSide side;
    EXPECT_EQ(side.ClearTop(), 0);
    EXPECT_EQ(side.WidthAt(0, 100), 0);
    side.AddInterval(0, 100, 200, nullptr);
    side.AddInterval(150, 180, 120, nullptr);
    side.AddInterval(200, 300, 200, nullptr);
    EXPECT_EQ(side.MaxTop, 200);
    EXPECT_EQ(side.ClearTop(), 300);

    // Less than a pixel of overlap at either end does not count.
    EXPECT_EQ(side.WidthAt(99.5f, 120), 0);
    EXPECT_EQ(side.WidthAt(-10, 0.5f), 0);
    EXPECT_EQ(side.WidthAt(-10, 1.5f), 200);
    EXPECT_EQ(side.WidthAt(50, 60), 200);
    EXPECT_EQ(side.WidthAt(120, 160), 120);
    EXPECT_EQ(side.WidthAt(120, 140), 0);
    EXPECT_EQ(side.WidthAt(0, 400), 200);
    TBlockSide thin;
    thin.AddInterval(0, 1, 80, nullptr);
    EXPECT_EQ(thin.WidthAt(0, 0.5f), 0);

    // The last of the widest.
    EXPECT_EQ(side.LowestFloat().Width, 200);
    EXPECT_EQ(side.LowestFloat().Bottom, 300);

    // Moved up by 120 and in by 150: the first band ends above, the second
    // no longer reaches in.
    TBlockSide copy;
    copy.AddInterval(0, 10, 5, nullptr);
    copy.CopyFrom(side, 150, 120);
    EXPECT_EQ(Bands(copy), (std::vector<Band> { { 80, 180, 50 } }));
    copy.CopyFrom(side, 0, 160);
    EXPECT_EQ(Bands(copy), (std::vector<Band> { { 0, 20, 120 }, { 40, 140, 200 } }));

    side.Clear();
    EXPECT_TRUE(side.Items.empty());
    EXPECT_EQ(side.MaxTop, 0);
}

TEST(BlockSide, FindOnSide)
{
    TBlockSide side;
    side.AddInterval(0, 100, 200, nullptr);
    side.AddInterval(100, 150, 400, nullptr);
    const struct {
        float BoxWidth, Y, BoxHeight;
        float Place, W;
    } cases[] = {
        { 250, 0, 20, 0, 200 }, // fits beside the first band
        { 350, 0, 20, 150, 0 }, // fits beside neither: below the last band
        { 500, 10, 20, 150, 0 }, // as wide as the line: below everything
        { 50, 0, 130, 0, 400 }, // meets both bands and fits beside the widest
        { 50, 160, 20, 160, 0 }, // below the floats
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.BoxWidth);
        float w = -1;
        EXPECT_EQ(side.FindOnSide(c.BoxWidth, c.Y, c.BoxHeight, 500, nullptr, w), c.Place);
        EXPECT_EQ(w, c.W);
    }
    // A box taller than a narrow band is kept clear of a wider band below.
    TBlockSide steps;
    steps.AddInterval(0, 100, 200, nullptr);
    steps.AddInterval(100, 150, 480, nullptr);
    float w = -1;
    EXPECT_EQ(steps.FindOnSide(50, 0, 130, 500, nullptr, w), 150);
    EXPECT_EQ(w, 0);
    // A band below the box leaves it where it is.
    TBlockSide low;
    low.AddInterval(100, 200, 450, nullptr);
    EXPECT_EQ(low.FindOnSide(100, 0, 100, 500, nullptr, w), 0);
    EXPECT_EQ(w, 0);
    // A box never moves past its own float's band.
    TTestStyled own;
    TBlockSide mine;
    mine.AddInterval(0, 100, 450, &own);
    EXPECT_EQ(mine.FindOnSide(100, 0, 20, 500, &own, w), 0);
}

namespace {

// A 500-pixel block "outer" at the top of the document holding a 400-pixel
// block "inner" at (50, 30), and floats l and r placed by hand.
struct Nested : Doc {
    explicit Nested(plat::StringView InnerStyle = u"", plat::StringView FloatStyle = u"")
        : Doc(u"<div id=outer><div id=inner style='" + plat::String(InnerStyle) + u"'><div id=l style='float:left;"
            + plat::String(FloatStyle) + u"'></div><div id=r style='float:right'></div></div></div>")
    {
        Compute();
        Root.FOuterRect = { 0, 0, 600, 2000 };
        Root.InnerWidth = 600;
        Place(E("outer"), { 0, 0, 500, 1000 });
        Place(E("inner"), { 50, 30, 450, 530 });
    }
    static void Place(TStyledHTMLNode& e, plat::TRectF r)
    {
        e.FOuterRect = r;
        e.InnerWidth = r.Right - r.Left;
        e.InnerHeight = r.Bottom - r.Top;
    }
};

} // namespace

TEST(BlockFloats, AFloatIsPassedOnToTheEnclosingBlocks)
{
    Nested d;
    TTestStyled &outer = d.E("outer"), &inner = d.E("inner"), &l = d.E("l"), &r = d.E("r");
    EXPECT_EQ(inner.Container(), &outer);
    EXPECT_EQ(outer.GetLeft(0, 100), 0);
    EXPECT_EQ(outer.GetLeftClearTop(nullptr), 0);

    l.FOuterRect = { 0, 10, 100, 60 };
    r.FOuterRect = { 300, 0, 400, 50 };
    TBlockFloats& map = inner.FloatMap();
    EXPECT_EQ(&inner.FloatMap(), &map);
    map.Clear();
    map.AddFloat(&l, true);
    map.AddFloat(&r, true);
    EXPECT_EQ(Bands(map.LeftSide), (std::vector<Band> { { 10, 60, 100 } }));
    EXPECT_EQ(Bands(map.RightSide), (std::vector<Band> { { 0, 50, 100 } }));
    // In outer's coordinates: down by 30, in by inner's 50-pixel offsets.
    EXPECT_EQ(Bands(outer.FloatMap().LeftSide), (std::vector<Band> { { 40, 90, 150 } }));
    EXPECT_EQ(Bands(outer.FloatMap().RightSide), (std::vector<Band> { { 30, 80, 150 } }));
    // And on to the document, which outer does not stop.
    EXPECT_EQ(Bands(d.Root.FloatMap().RightSide), (std::vector<Band> { { 30, 80, 250 } }));
    EXPECT_EQ(outer.GetLeft(40, 90), 150);
    EXPECT_EQ(outer.GetRight(40, 90), 150);
    EXPECT_EQ(outer.GetRightClearTop(nullptr), 80);

    // A float with no extent adds nothing; one that does not float only
    // counts on its own block's sides when it floats.
    l.FOuterRect = { 0, 200, 0, 300 };
    map.AddFloat(&l, true);
    EXPECT_EQ(map.LeftSide.Items.size(), 1u);
    map.AddFloat(&inner, true);
    EXPECT_EQ(map.LeftSide.Items.size(), 1u);
}

TEST(BlockFloats, RelativeOffsetsMoveTheBand)
{
    Nested d(u"", u"position:relative;left:10px;top:5px");
    TTestStyled& l = d.E("l");
    l.FOuterRect = { 0, 0, 100, 50 };
    TBlockFloats& map = d.E("inner").FloatMap();
    map.AddFloat(&l, true);
    EXPECT_EQ(Bands(map.LeftSide), (std::vector<Band> { { 5, 55, 110 } }));
    map.Clear();
    map.AddFloat(&l, false);
    EXPECT_EQ(Bands(map.LeftSide), (std::vector<Band> { { 0, 50, 100 } }));
}

TEST(BlockFloats, AFormattingContextRootKeepsItsFloats)
{
    for (const char16_t* style : { u"overflow:hidden", u"display:inline-block", u"position:absolute", u"float:left" }) {
        SCOPED_TRACE(U8(style));
        Nested d(style);
        TTestStyled &outer = d.E("outer"), &inner = d.E("inner"), &l = d.E("l");
        ASSERT_TRUE(inner.IsBlockContainer());
        l.FOuterRect = { 0, 10, 100, 60 };
        inner.FloatMap().AddFloat(&l, true);
        EXPECT_EQ(inner.GetLeft(10, 60), 100);
        EXPECT_EQ(outer.GetLeft(0, 1000), 0);

        // Nor does it take over its container's floats.
        outer.FloatMap().AddSide(0, 100, 200, 0, &l);
        inner.FloatMap().Clear();
        inner.FloatMap().InheritFromContainer();
        EXPECT_TRUE(inner.FloatMap().LeftSide.Items.empty());
    }
}

TEST(BlockFloats, InheritFromContainer)
{
    Nested d;
    TTestStyled &outer = d.E("outer"), &inner = d.E("inner");
    // Without a map on the container there is nothing to take.
    inner.FloatMap().InheritFromContainer();
    EXPECT_TRUE(inner.FloatMap().LeftSide.Items.empty());

    TBlockFloats& om = outer.FloatMap();
    om.AddSide(0, 100, 200, 0, nullptr);
    om.AddSide(0, 300, 0, 120, nullptr);
    om.AddSide(0, 20, 0, 30, nullptr); // splits the right band; the narrow top part does not reach in
    om.AddSide(400, 500, 40, 0, nullptr); // does not reach into inner
    inner.FloatMap().InheritFromContainer();
    EXPECT_EQ(Bands(inner.FloatMap().LeftSide), (std::vector<Band> { { 0, 70, 150 } }));
    EXPECT_EQ(Bands(inner.FloatMap().RightSide), (std::vector<Band> { { 0, 270, 70 } }));
}

TEST(BlockFloats, FreeWidthAndFindPlace)
{
    Nested d;
    TTestStyled& outer = d.E("outer");
    TBlockFloats& map = outer.FloatMap();
    map.Clear();
    EXPECT_EQ(map.LineWidth, 500);
    float lw = -1, rw = -1;
    EXPECT_EQ(map.FreeWidth(0, 20, lw, rw), 500);
    EXPECT_EQ(map.FindPlace(100, 7, 20, nullptr, lw, rw, true, true), 7);

    map.AddSide(0, 100, 200, 0, nullptr);
    map.AddSide(0, 150, 0, 100, nullptr);
    EXPECT_EQ(map.FreeWidth(10, 20, lw, rw), 200);
    EXPECT_EQ(lw, 200);
    EXPECT_EQ(rw, 100);
    EXPECT_EQ(map.FreeWidth(120, 20, lw, rw), 400);
    EXPECT_EQ(map.FreeWidth(150, 20, lw, rw), 500);
    EXPECT_EQ(lw, 0);
    EXPECT_EQ(rw, 0);

    const struct {
        const char* Name;
        float BoxWidth, Y;
        bool ClearLeft, ClearRight;
        float Place;
    } cases[] = {
        { "fits between", 150, 10, false, false, 10 },
        { "too wide for the gap: steps down past the left", 250, 10, false, false, 99 },
        { "clear left", 150, 10, true, false, 100 },
        { "clear right", 150, 10, false, true, 150 },
        { "clear both", 10, 10, true, true, 150 },
        { "wider than the line goes below what it meets", 600, 10, false, false, 150 },
        { "below all floats", 450, 160, false, false, 160 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(map.FindPlace(c.BoxWidth, c.Y, 20, nullptr, lw, rw, c.ClearLeft, c.ClearRight), c.Place);
    }
    // Floats on both sides and no gap anywhere: the search gives up 3000
    // pixels down.
    map.Clear();
    map.AddSide(0, 10000, 300, 0, nullptr);
    map.AddSide(0, 10000, 0, 300, nullptr);
    EXPECT_EQ(map.FindPlace(10, 0, 20, nullptr, lw, rw, false, false), 3001);
}
