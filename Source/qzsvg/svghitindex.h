#pragma once
// The children of an SVG container on a grid of the boxes their hits can
// lie in, so that a pointer test looks at the few children whose boxes
// hold the point instead of every country of a map of thousands. The
// container rebuilds it at each of its paintings (hit tests answer for what
// was painted); a child whose box is not known is always looked at.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/geometry.h"

namespace qz {

class TElement;

class TSVGHitIndex {
public:
    // Below this many children every child is tested: the index would not
    // pay for itself.
    static constexpr int kMinChildren = 16;

    // After a painting of Container: Index made again for its children,
    // or dropped when it has too few to need one.
    static void Refresh(std::unique_ptr<TSVGHitIndex>& Index, TElement& Container);
    // The children a point may hit through Index, when it fits Container
    // (False without one).
    static bool Candidates(
        const TSVGHitIndex* Index, const TElement& Container, float X, float Y, std::vector<int>& Out);

    // Files the children of Container by their HitBounds.
    void Build(TElement& Container);
    // Built for the children Container has now.
    bool Fits(const TElement& Container) const;
    // The indexes of the children whose boxes hold (X, Y) and of those
    // without a box, the last child first.
    void At(float X, float Y, std::vector<int>& Out) const;

private:
    int32_t FCount = -1;
    // The boxes' union, split into FCols x FRows cells of FCellW x FCellH.
    plat::TRectF FBounds {};
    int FCols = 0, FRows = 0;
    float FCellW = 1, FCellH = 1;
    // The children of cell k are FItems[FStart[k] .. FStart[k + 1]), in
    // child order.
    std::vector<int32_t> FStart, FItems;
    // The children without a known box, in child order.
    std::vector<int32_t> FAlways;
    // Each child's box (empty for those without one): a cell holds every
    // box that touches it, and most of them miss a given point.
    std::vector<plat::TRectF> FBoxes;
};

} // namespace qz
