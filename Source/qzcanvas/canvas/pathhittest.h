#pragma once
// Point tests of paths without a window: whether a point lies inside a
// path's fill (by its fill rule) or within a stroke of width w, answered by
// cairo's in-fill and in-stroke tests on the path's figures, the same on
// every canvas class.

namespace qz {

class TQzPath;

bool PathContainsPoint(const TQzPath& Path, float X, float Y);
bool PathStrokeContainsPoint(const TQzPath& Path, float X, float Y, float Width);

} // namespace qz
