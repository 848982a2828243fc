#pragma once
// Point tests of paths without a window: whether a point lies inside a
// path's fill (by its fill rule) or within a stroke of width w, answered by
// cairo's in-fill and in-stroke tests on the path's figures, the same on
// every canvas class.

#include <cstddef>
#include <vector>

namespace qz {

class TQzPath;

bool PathContainsPoint(const TQzPath& Path, float X, float Y);
bool PathStrokeContainsPoint(const TQzPath& Path, float X, float Y, float Width);

// A path's figures flattened once, as cairo flattens them, for the many
// point tests a pointer makes over a shape that does not change. The fill
// test counts crossings of the polygons (a point on an edge is inside, as
// cairo has it); the stroke test builds the pieces cairo's stroker would
// (edges, butt ends, miter or bevel joins) around the point.
class TFlatHitPath {
public:
    explicit TFlatHitPath(const TQzPath& Path);

    bool ContainsPoint(float X, float Y, bool Winding) const;
    bool StrokeContainsPoint(float X, float Y, float Width) const;

private:
    struct TFigure {
        size_t First = 0, Count = 0;
        bool Closed = false;
    };
    std::vector<double> FXs, FYs;
    std::vector<TFigure> FFigures;
};

} // namespace qz
