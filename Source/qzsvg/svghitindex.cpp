/*
 * Files the children of an SVG container in a uniform grid over the union of their boxes, so that
 * a point is compared with one cell's children. Refresh rebuilds the index through Build, which
 * keeps the cell lists in one flat array with start offsets; children without a usable box go to a
 * separate list. Candidates lets At answer once Fits has matched the index to the container. At
 * merges the two lists from their ends, so both must stay in ascending child order.
 */
#include "qzsvg/svghitindex.h"

#include <algorithm>
#include <cmath>

#include "qzsvg/svgbase.h"

namespace qz {

namespace {

// A cell coordinate of V on an axis from Origin in steps of Size, clamped
// to the grid.
int CellOf(float V, float Origin, float Size, int Cells)
{
    // The negated test below sends a NaN quotient to cell 0 as well. The upper bound is compared
    // as a float, so that a quotient beyond int's range never reaches the cast. With 4 cells of 10
    // from 0, V = 25 gives cell 2, and V = 40, the far edge, gives 3 rather than 4.
    const float k = std::floor((V - Origin) / Size);
    if (!(k >= 0))
        return 0;
    return k >= float(Cells - 1) ? Cells - 1 : int(k);
}

} // namespace

bool TSVGHitIndex::Fits(const TElement& Container) const
{
    return FCount == Container.Count();
}

void TSVGHitIndex::Build(TElement& Container)
{
    const int n = Container.Count();
    FCount = n;
    FAlways.clear();
    FItems.clear();
    FStart.clear();
    FBoxes.assign(static_cast<size_t>(n), plat::TRectF {});
    std::vector<plat::TRectF>& boxes = FBoxes;
    // A flag of its own, since an all-zero box can also be a real one.
    std::vector<char> known(static_cast<size_t>(n), 0);
    bool any = false;
    for (int i = 0; i < n; ++i) {
        TQzNode* node = Container.GetNode(i);
        TElement* e = ElementCast(node);
        // Text between the shapes is never hit.
        if (!e || e->IsText())
            continue;
        auto* c = dynamic_cast<TSVGBaseElement*>(e);
        plat::TRectF r {};
        // A box that is no number (a path of NaN coordinates) is unknown.
        if (c && c->HitBounds(r) && std::isfinite(r.Left) && std::isfinite(r.Top) && std::isfinite(r.Right)
            && std::isfinite(r.Bottom) && r.Right >= r.Left && r.Bottom >= r.Top) {
            boxes[size_t(i)] = r;
            known[size_t(i)] = 1;
            FBounds = any ? plat::TRectF { std::min(FBounds.Left, r.Left), std::min(FBounds.Top, r.Top),
                                std::max(FBounds.Right, r.Right), std::max(FBounds.Bottom, r.Bottom) }
                          : r;
            any = true;
        } else
            FAlways.push_back(i);
    }
    if (!any) {
        FCols = FRows = 0;
        return;
    }
    // About two children a cell, at most 128 cells a side.
    const int side = std::clamp(int(std::sqrt(double(n) / 2)), 1, 128);
    FCols = FRows = side;
    // The floor keeps CellOf from dividing by zero when the union has no width or height.
    FCellW = std::max((FBounds.Right - FBounds.Left) / float(FCols), 1e-3f);
    FCellH = std::max((FBounds.Bottom - FBounds.Top) / float(FRows), 1e-3f);
    // The cells child i's box covers, each given to Visit.
    const auto cells = [&](int i, auto&& Visit) {
        const plat::TRectF& r = boxes[size_t(i)];
        const int c0 = CellOf(r.Left, FBounds.Left, FCellW, FCols), c1 = CellOf(r.Right, FBounds.Left, FCellW, FCols);
        const int r0 = CellOf(r.Top, FBounds.Top, FCellH, FRows), r1 = CellOf(r.Bottom, FBounds.Top, FCellH, FRows);
        for (int y = r0; y <= r1; ++y)
            for (int x = c0; x <= c1; ++x)
                Visit(size_t(y) * size_t(FCols) + size_t(x));
    };
    // Counts first, then the children in place, in child order.
    FStart.assign(size_t(FCols) * size_t(FRows) + 1, 0);
    // Counting one slot ahead lets the running sum yield the starts: cells with 2, 0 and 3
    // children give 0, 2, 0, 3, then 0, 2, 2, 5.
    for (int i = 0; i < n; ++i)
        if (known[size_t(i)])
            cells(i, [&](size_t k) { ++FStart[k + 1]; });
    for (size_t k = 1; k < FStart.size(); ++k)
        FStart[k] += FStart[k - 1];
    FItems.resize(size_t(FStart.back()));
    // A moving write position for each cell; FStart itself must keep the starts for At.
    std::vector<int32_t> fill(FStart.begin(), FStart.end() - 1);
    for (int i = 0; i < n; ++i)
        if (known[size_t(i)])
            cells(i, [&](size_t k) { FItems[size_t(fill[k]++)] = i; });
}

void TSVGHitIndex::Refresh(std::unique_ptr<TSVGHitIndex>& Index, TElement& Container)
{
    if (Container.Count() < kMinChildren) {
        Index.reset();
        return;
    }
    if (!Index)
        Index = std::make_unique<TSVGHitIndex>();
    Index->Build(Container);
}

bool TSVGHitIndex::Candidates(
    const TSVGHitIndex* Index, const TElement& Container, float X, float Y, std::vector<int>& Out)
{
    // False leaves Out untouched and says nothing about hits; true with an empty Out means that no
    // child can be hit.
    if (!Index || !Index->Fits(Container))
        return false;
    Index->At(X, Y, Out);
    return true;
}

void TSVGHitIndex::At(float X, float Y, std::vector<int>& Out) const
{
    Out.clear();
    const int32_t* a = FAlways.data();
    const int32_t* aEnd = a + FAlways.size();
    const int32_t* b = nullptr;
    const int32_t* bEnd = nullptr;
    if (FCols > 0 && X >= FBounds.Left && X <= FBounds.Right && Y >= FBounds.Top && Y <= FBounds.Bottom) {
        const size_t k = size_t(CellOf(Y, FBounds.Top, FCellH, FRows)) * size_t(FCols)
            + size_t(CellOf(X, FBounds.Left, FCellW, FCols));
        b = FItems.data() + FStart[k];
        bEnd = FItems.data() + FStart[k + 1];
    }
    Out.reserve(size_t(aEnd - a) + size_t(bEnd - b));
    // Both lists run in child order: merged from their ends, last first.
    while (a != aEnd || b != bEnd) {
        // A child is in one list or the other, so indexes never tie: 1, 5 and 3, 7 come out as 7,
        // 5, 3, 1.
        if (b == bEnd || (a != aEnd && *(aEnd - 1) > *(bEnd - 1)))
            Out.push_back(*--aEnd);
        else {
            const int32_t i = *--bEnd;
            const plat::TRectF& r = FBoxes[size_t(i)];
            if (X >= r.Left && X <= r.Right && Y >= r.Top && Y <= r.Bottom)
                Out.push_back(i);
        }
    }
}

} // namespace qz
