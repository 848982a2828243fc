// Float bookkeeping: the bands of one side, the questions layout asks of a
// block's floats, and how floats travel between nested blocks.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "htmlcss/node/blockfloats.h"
#include "styleddoc.h"

using namespace qz;
using namespace qz::test;

namespace {

// Holds only the geometry of a TBlockSideRec, without its Element, so expected bands can be
// written as plain literals. The defaulted comparison is exact, so the tables use numbers that
// float holds exactly.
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

// Prints a band as "[top,bottom)width" for failure messages. The casts cut off fractions, so two
// bands that differ by less than a pixel can look alike here although Bands() compares them as
// different.
std::string Show(const std::vector<Band>& bands)
{
    std::string s;
    for (const Band& b : bands)
        s += "[" + std::to_string(int(b.Top)) + "," + std::to_string(int(b.Bottom)) + ")" + std::to_string(int(b.Width))
            + " ";
    return s;
}

} // namespace

// The bands of a case go one after another into a fresh side, so their order matters: where two
// overlap, the later one wins even if it is narrower. In "inside", 20 to 60 becomes 100 wide and
// the 200 of the older band survives above and below it. The exception is an identical range,
// which keeps the greater width.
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
    // MaxTop is where the lowest band starts (200), ClearTop where it ends (300).
    EXPECT_EQ(side.MaxTop, 200);
    EXPECT_EQ(side.ClearTop(), 300);

    // Less than a pixel of overlap at either end does not count.
    EXPECT_EQ(side.WidthAt(99.5f, 120), 0);
    // The range must reach more than one pixel past the band's top at 0: 0.5 - 1 is not greater
    // than 0, but 1.5 - 1 in the next check is.
    EXPECT_EQ(side.WidthAt(-10, 0.5f), 0);
    EXPECT_EQ(side.WidthAt(-10, 1.5f), 200);
    EXPECT_EQ(side.WidthAt(50, 60), 200);
    EXPECT_EQ(side.WidthAt(120, 160), 120);
    // 120 to 140 lies in the gap between the bands ending at 100 and starting at 150, so no width
    // is taken up there.
    EXPECT_EQ(side.WidthAt(120, 140), 0);
    EXPECT_EQ(side.WidthAt(0, 400), 200);
    TBlockSide thin;
    // A band one pixel high is missed by a range that starts at its top and is half a pixel high:
    // neither 0.5 - 1 > 0 nor 0 < 1 - 1 holds.
    thin.AddInterval(0, 1, 80, nullptr);
    EXPECT_EQ(thin.WidthAt(0, 0.5f), 0);

    // The last of the widest.
    EXPECT_EQ(side.LowestFloat().Width, 200);
    EXPECT_EQ(side.LowestFloat().Bottom, 300);

    // Moved up by 120 and in by 150: the first band ends above, the second
    // no longer reaches in.
    TBlockSide copy;
    // This band must be gone after the copy: CopyFrom replaces what the side held instead of
    // adding to it.
    copy.AddInterval(0, 10, 5, nullptr);
    copy.CopyFrom(side, 150, 120);
    EXPECT_EQ(Bands(copy), (std::vector<Band> { { 80, 180, 50 } }));
    // Up by 160, the band from 150 to 180 becomes -10 to 20 and is cut to start at 0, while the
    // one from 200 to 300 becomes 40 to 140. The first band would end at -60 and is dropped.
    copy.CopyFrom(side, 0, 160);
    EXPECT_EQ(Bands(copy), (std::vector<Band> { { 0, 20, 120 }, { 40, 140, 200 } }));

    side.Clear();
    EXPECT_TRUE(side.Items.empty());
    EXPECT_EQ(side.MaxTop, 0);
}

// Lines are 500 wide, so a box fits beside a band when 500 less its own width is at least the
// band's width. For the 350 box that leaves 150: too little beside 200, so it moves to 100, and
// too little beside 400, so it moves to 150, where nothing is left and w is 0.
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
        // Starts at a value no query returns, so the check on w also shows that FindOnSide wrote
        // it.
        float w = -1;
        EXPECT_EQ(side.FindOnSide(c.BoxWidth, c.Y, c.BoxHeight, 500, nullptr, w), c.Place);
        EXPECT_EQ(w, c.W);
    }
    // A box taller than a narrow band is kept clear of a wider band below.
    TBlockSide steps;
    steps.AddInterval(0, 100, 200, nullptr);
    steps.AddInterval(100, 150, 480, nullptr);
    float w = -1;
    // The box would fit beside the 200 band alone, but from 0 to 130 it also meets the 480 band,
    // and only 450 is free. It goes to 100, still meets 480 there, and ends at 150.
    EXPECT_EQ(steps.FindOnSide(50, 0, 130, 500, nullptr, w), 150);
    EXPECT_EQ(w, 0);
    // A band below the box leaves it where it is.
    TBlockSide low;
    low.AddInterval(100, 200, 450, nullptr);
    // The box ends at 100, exactly where the band starts. Touching is not overlapping, so the 450
    // width is not counted.
    EXPECT_EQ(low.FindOnSide(100, 0, 100, 500, nullptr, w), 0);
    EXPECT_EQ(w, 0);
    // A box never moves past its own float's band.
    TTestStyled own;
    TBlockSide mine;
    mine.AddInterval(0, 100, 450, &own);
    // Without the own-float rule the box would have to go to 100, since 500 - 100 is less than
    // 450.
    EXPECT_EQ(mine.FindOnSide(100, 0, 20, 500, &own, w), 0);
}

namespace {

// The bands as first written: every question scans every band. The indexed
// side must give exactly its answers.
struct TScanSide {
    // Kept in ascending order of Bottom. ClearTop reads just the last entry and FindOnSide walks
    // downwards, so both depend on this order. Tops may overlap the band before, see the end of
    // AddInterval.
    std::vector<TBlockSideRec> Items;

    // Clips the new range to the top of the block, finds the first band that ends below its start,
    // and then inserts the range, or cuts and overwrites the bands it covers.
    void AddInterval(float Top, float Bottom, float Width, TStyledHTMLNode* Element)
    {
        // Clipping comes before the emptiness test, so a range from -50 to -10 becomes 0 to -10
        // and is rejected, while -20 to 50 is kept as 0 to 50.
        const float T = std::max(0.0f, Top);
        if (Width <= 0 || Bottom <= T)
            return;
        const TBlockSideRec added { T, Bottom, Width, Element };
        if (!Items.empty() && Bottom <= Items.front().Top) {
            Items.insert(Items.begin(), added);
            return;
        }
        size_t i = 0;
        // A band that ends exactly at T is passed over too, so bands that merely touch stay
        // separate and uncut.
        while (i < Items.size() && Items[i].Bottom <= T)
            ++i;
        if (i == Items.size()) {
            Items.push_back(added);
            return;
        }
        if (Items[i].Top == T && Items[i].Bottom == Bottom) {
            Items[i].Width = std::max(Items[i].Width, Width);
            return;
        }
        if (Bottom <= Items[i].Top) {
            Items.insert(Items.begin() + std::ptrdiff_t(i), added);
            return;
        }
        // The new range starts inside this band: the part above T is split off as a band of its
        // own, and i moves on to the lower part, which is overwritten below.
        if (T > Items[i].Top) {
            TBlockSideRec head = Items[i];
            head.Bottom = T;
            Items.insert(Items.begin() + std::ptrdiff_t(i), head);
            ++i;
        }
        // Taken after the insert above, because inserting into a vector can move its elements and
        // leave an earlier reference dangling.
        TBlockSideRec& band = Items[i];
        band.Top = T;
        if (Bottom <= band.Bottom) {
            // The old extent and width are needed for the rest below the new range, and the next
            // two lines overwrite them. Adding 20 to 60 into 0 to 100 leaves 60 to 100 with the
            // old width.
            const TBlockSideRec old = band;
            band.Bottom = Bottom;
            band.Width = Width;
            if (Bottom < old.Bottom)
                Items.insert(Items.begin() + std::ptrdiff_t(i + 1), { Bottom, old.Bottom, old.Width, old.Element });
            return;
        }
        band.Bottom = Bottom;
        band.Width = Width;
        size_t end = i + 1;
        // Bands that end at or above the new Bottom are covered completely and go. The first one
        // that ends lower stays, which keeps the bottoms ascending.
        while (end < Items.size() && Items[end].Bottom <= Bottom)
            ++end;
        const bool removed = end > i + 1;
        Items.erase(Items.begin() + std::ptrdiff_t(i + 1), Items.begin() + std::ptrdiff_t(end));
        // The following band is cut only if nothing was removed. Adding 40 to 100 cuts a next band
        // of 60 to 200 down to 100 to 200, but if a band of 60 to 80 was removed first, one of 90
        // to 200 keeps its top and overlaps from 90 to 100. WidthAt copes with that by taking the
        // maximum.
        if (!removed && i + 1 < Items.size() && Items[i + 1].Top < Bottom)
            Items[i + 1].Top = Bottom;
    }
    // Moves the bands into the coordinates of a nested block that lies DY lower and DX further in.
    // Bands that end above it or do not reach into it are dropped. Bottoms all shift by the same
    // amount, so their order holds.
    void CopyFrom(const TScanSide& Source, float DX, float DY)
    {
        Items.clear();
        for (const TBlockSideRec& r : Source.Items)
            if (r.Width - DX > 0 && r.Bottom - DY > 0)
                Items.push_back({ std::max(0.0f, r.Top - DY), r.Bottom - DY, r.Width - DX, r.Element });
    }
    float ClearTop() const { return Items.empty() ? 0 : Items.back().Bottom; }
    // Two ways to meet a band: the range starts at or above its top and reaches more than a pixel
    // into it, or it starts inside with more than a pixel left. For a band of 0 to 100, a start of
    // 98 counts and 99.5 does not. A range without height can only match the second way.
    float WidthAt(float Y1, float Y2) const
    {
        float w = 0;
        for (const TBlockSideRec& r : Items)
            if ((Y1 <= r.Top && Y2 - 1 > r.Top) || (Y1 >= r.Top && Y1 < r.Bottom - 1))
                w = std::max(w, r.Width);
        return w;
    }
    TBlockSide::TWidest LowestFloat() const
    {
        TBlockSide::TWidest widest;
        // Comparing with >= lets a later band of equal width replace the earlier one, so the
        // reported Bottom is that of the lowest.
        for (const TBlockSideRec& r : Items)
            if (r.Width >= widest.Width)
                widest = { r.Width, r.Bottom };
        return widest;
    }
    // Returns the first place at or below Y where the box fits beside this side's bands, and sets
    // W to the width taken up there. The walk ends early at a band that belongs to Element itself.
    float FindOnSide(float BoxWidth, float Y, float BoxHeight, float LineWidth, TStyledHTMLNode* Element,
        float& W) const
    {
        W = 0;
        if (Items.empty() || Y >= ClearTop())
            return Y;
        // A box as wide as the line has no room beside any float, so it goes below the last band
        // at once and W stays 0.
        if (BoxWidth >= LineWidth)
            return std::max(Y, ClearTop());
        // A null Element matches no band, not even one that was added without an element.
        const auto own = [&](const TBlockSideRec& r) { return Element && r.Element == Element; };
        // Passes over the bands that end at or above Y. If the box's own band is among them, Y
        // stands as it is.
        size_t i = 0;
        for (; i < Items.size() && Y >= Items[i].Bottom; ++i)
            if (own(Items[i]))
                return Y;
        for (; i < Items.size() && !own(Items[i]); ++i) {
            const TBlockSideRec& band = Items[i];
            // Worked out anew on each turn, because Y moves down whenever the box did not fit.
            const float boxBottom = Y + BoxHeight;
            // The band lies below the box, and so do the ones after it. A box with height may
            // touch the band's top, while one without height at exactly that place goes on to the
            // width test.
            if (band.Top > boxBottom || (band.Top == boxBottom && BoxHeight > 0)) {
                W = 0;
                return Y;
            }
            W = WidthAt(Y, boxBottom);
            if (LineWidth - BoxWidth >= W)
                return Y;
            // No room here: try again directly below this band, against the next one.
            Y = band.Bottom;
        }
        // Past the last band nothing takes up width. If the loop stopped at the box's own band
        // instead, W keeps the last width measured, or 0 if none was.
        if (i == Items.size())
            W = 0;
        return Y;
    }
};

// Returns an empty string if both lists match exactly, Element pointers included, and otherwise
// names the differing bands. It also checks that the bottoms in Got never decrease, which the list
// alone would not make obvious in a failure.
std::string Differences(const std::vector<TBlockSideRec>& Got, const std::vector<TBlockSideRec>& Want)
{
    std::string s;
    if (Got.size() != Want.size())
        s += "count " + std::to_string(Got.size()) + " for " + std::to_string(Want.size()) + "; ";
    for (size_t k = 0; k < std::min(Got.size(), Want.size()); ++k) {
        const TBlockSideRec &g = Got[k], &w = Want[k];
        if (g.Top != w.Top || g.Bottom != w.Bottom || g.Width != w.Width || g.Element != w.Element)
            s += "band " + std::to_string(k) + "; ";
        if (k > 0 && g.Bottom < Got[k - 1].Bottom)
            s += "bottom out of order at " + std::to_string(k) + "; ";
    }
    return s;
}

} // namespace

// Floats placed down a page (mostly in order, some beside or over earlier
// ones, some on whole pixels so that bands meet exactly), copies into
// nested blocks, and every question asked at many places: the same bands and
// the same answers as a scan of every band.
TEST(BlockSide, IndexedQueriesMatchAScanOfEveryBand)
{
    // The fixed seed makes a failing round repeat on the next run.
    std::mt19937 rng(7);
    const auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    // About half the values are rounded, since random fractions would hardly ever produce bands
    // and boxes that meet exactly.
    const auto coord = [&](float lo, float hi) { return rng() % 2 ? uniform(lo, hi) : std::round(uniform(lo, hi)); };
    TTestStyled elements[8];
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        TBlockSide side;
        TScanSide scan;
        float y = 0;
        for (int n = 0; n < 300; ++n) {
            y += coord(0, 20);
            // Four in five bands start at the running position, the fifth anywhere from -20 down
            // to it, which brings in splits, swallowed bands and tops above the block.
            const float top = rng() % 5 ? y : coord(-20, y);
            // One in four may be up to 300 high and so reach over several later bands. A height of
            // 0 can occur too and must be ignored by both sides.
            const float bottom = top + coord(0, rng() % 4 ? 40 : 300);
            const float width = coord(1, 400);
            TStyledHTMLNode* e = &elements[rng() % 8];
            side.AddInterval(top, bottom, width, e);
            scan.AddInterval(top, bottom, width, e);
            // Asserted right after each addition, so the first wrong band is reported and not the
            // later ones that follow from it.
            ASSERT_EQ(Differences(side.Items, scan.Items), "") << "after band " << n;
            const float y1 = coord(-10, y + 50), y2 = y1 + coord(0, 60);
            ASSERT_EQ(side.WidthAt(y1, y2), scan.WidthAt(y1, y2)) << y1 << " " << y2;
            ASSERT_EQ(side.WidthAt(y1, y1), scan.WidthAt(y1, y1)) << y1;
            const TBlockSide::TWidest a = side.LowestFloat(), b = scan.LowestFloat();
            ASSERT_EQ(a.Width, b.Width);
            ASSERT_EQ(a.Bottom, b.Bottom);
            // With eight elements shared by 300 bands, a box that has an own element usually finds
            // several bands carrying it.
            TStyledHTMLNode* own = rng() % 3 ? nullptr : &elements[rng() % 8];
            const float boxWidth = coord(0, 450), boxHeight = coord(0, 80);
            float w1 = -1, w2 = -1;
            // Box widths go up to the line width of 450, so the branch for boxes as wide as the
            // line can be taken as well.
            ASSERT_EQ(side.FindOnSide(boxWidth, y1, boxHeight, 450, own, w1),
                scan.FindOnSide(boxWidth, y1, boxHeight, 450, own, w2));
            ASSERT_EQ(w1, w2);
            // Six times a round, after bands 49, 99 and so on up to 299.
            if (n % 50 == 49) {
                const float dx = coord(0, 100), dy = coord(0, y);
                TBlockSide inner;
                TScanSide innerScan;
                inner.CopyFrom(side, dx, dy);
                innerScan.CopyFrom(scan, dx, dy);
                ASSERT_EQ(Differences(inner.Items, innerScan.Items), "");
                // Adding to the copy and asking again shows that a copied side can be extended
                // like one built band by band.
                inner.AddInterval(5, 25, 30, e);
                innerScan.AddInterval(5, 25, 30, e);
                ASSERT_EQ(inner.WidthAt(0, 30), innerScan.WidthAt(0, 30));
                ASSERT_EQ(inner.LowestFloat().Bottom, innerScan.LowestFloat().Bottom);
            }
        }
    }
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
        // The document is 600 wide and outer 500, which leaves 100 to the right of outer. Inner
        // ends at 450, 50 short of outer's right edge. The expected right-hand widths build on
        // these two gaps.
        Root.FOuterRect = { 0, 0, 600, 2000 };
        Root.InnerWidth = 600;
        Place(E("outer"), { 0, 0, 500, 1000 });
        Place(E("inner"), { 50, 30, 450, 530 });
    }
    // Sets the inner size to the full size of the rectangle, as for a block without borders or
    // padding.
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

    // Rectangles are in inner's coordinates. r spans 300 to 400 of a 400-wide block, so it takes
    // up 100 from the right edge.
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
    // 100 in inner plus the 50-pixel gap gives 150 here, and the 100 to the right of outer makes
    // it 250 in the document.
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
    // inner has no float style, so passing it to AddFloat leaves the left side as it was.
    map.AddFloat(&inner, true);
    EXPECT_EQ(map.LeftSide.Items.size(), 1u);
}

// With the flag set, the offsets count: the float's right edge moves from 100 to 110 and its range
// from 0 to 50 down to 5 to 55. With false, the band is where the float would be without them.
TEST(BlockFloats, RelativeOffsetsMoveTheBand)
{
    Nested d(u"", u"position:relative;left:10px;top:5px");
    TTestStyled& l = d.E("l");
    l.FOuterRect = { 0, 0, 100, 50 };
    TBlockFloats& map = d.E("inner").FloatMap();
    map.AddFloat(&l, true);
    EXPECT_EQ(Bands(map.LeftSide), (std::vector<Band> { { 5, 55, 110 } }));
    // Without clearing, the second float would cut into the first and leave a strip of 110 from 50
    // to 55.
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
        // Removes the band that l left in inner above, so anything found afterwards could only
        // have come from outer.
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
    // The arguments are top, bottom, left width and right width. Inner lies 50 in and 30 down, so
    // this band arrives as 0 to 70 with a width of 150.
    om.AddSide(0, 100, 200, 0, nullptr);
    om.AddSide(0, 300, 0, 120, nullptr);
    om.AddSide(0, 20, 0, 30, nullptr); // splits the right band; the narrow top part does not reach in
    om.AddSide(400, 500, 40, 0, nullptr); // does not reach into inner
    inner.FloatMap().InheritFromContainer();
    EXPECT_EQ(Bands(inner.FloatMap().LeftSide), (std::vector<Band> { { 0, 70, 150 } }));
    // After the split, outer's right side has 30 from 0 to 20 and 120 from 20 to 300. The first is
    // less than the 50-pixel gap. The second becomes -10 to 270, cut to start at 0, with 70 left.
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
    // Clearing both sides does not move the box when there are no floats.
    EXPECT_EQ(map.FindPlace(100, 7, 20, nullptr, lw, rw, true, true), 7);

    map.AddSide(0, 100, 200, 0, nullptr);
    map.AddSide(0, 150, 0, 100, nullptr);
    // Between 10 and 30 both floats take up room: 500 - 200 - 100. From 120 on the left one has
    // ended, which leaves 400, and at 150 the right one ends as well.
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
        { "too wide for the gap: goes down to the left float's bottom", 250, 10, false, false, 100 },
        { "clear left", 150, 10, true, false, 100 },
        { "clear right", 150, 10, false, true, 150 },
        { "clear both", 10, 10, true, true, 150 },
        { "wider than the line goes below what it meets", 600, 10, false, false, 150 },
        { "below all floats", 450, 160, false, false, 160 },
    };
    // At Y 10 the gap is 200 wide. A box of 250 has to go down to 100, where 400 is free, and does
    // not need to pass the right float, which ends at 150.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(map.FindPlace(c.BoxWidth, c.Y, 20, nullptr, lw, rw, c.ClearLeft, c.ClearRight), c.Place);
    }
    // Floats on both sides and no gap beside them: the box goes below them
    // in one step, however tall they are.
    map.Clear();
    // The two widths add up to 600 on a line of 500, so even a box 10 wide finds no room until
    // both floats end.
    map.AddSide(0, 10000, 300, 0, nullptr);
    map.AddSide(0, 10000, 0, 300, nullptr);
    EXPECT_EQ(map.FindPlace(10, 0, 20, nullptr, lw, rw, false, false), 10000);
}
