#pragma once
// The default canvas's path: the drawing layer's geometry kept in step
// with the drawing model's point list (which gives the path's text form,
// its rectangle tests and its recording).

#include <memory>

#include "platform/graphics/drawing.h"
#include "qzcanvas/path/custompath.h"
#include "qzcanvas/path/path.h"

namespace qz {

class TQzPathDX : public TQzPath {
public:
    explicit TQzPathDX(bool AForClip);

    using TQzPath::AddRectangle;
    using TQzPath::AddRoundRect;

    void SetFillModeWinding(bool v) override;
    void EndPath() override;
    void Clear() override;
    std::unique_ptr<TQzPath> Clone() const override;
    void CloseFigure() override;
    void AddLine(float x1, float y1, float x2, float y2) override;
    // A zero width or height adds only a line to (X, Y).
    void AddArc(float X, float Y, float w, float h, float StartAngle, float SweepAngle, float Width) override;
    // A first rectangle turns the fill rule to winding.
    void AddRectangle(float X, float Y, float w, float h) override;
    // The path becomes the rounded rectangle alone.
    void AddRoundRect(float X, float Y, float w, float h, float RadiusX, float RadiusY) override;
    void AddBeziers(const TPointFArray& Points) override;
    // Replays the other path's point list.
    void AddPath(const TQzPath& APath) override;
    void GetBounds(plat::TRectF& R, const TQzMatrixData* M) override;
    // Moves the point list only: the geometry keeps its coordinates.
    void Transform(const TQzMatrixData& M) override;
    void MoveTo(float X, float Y) override;
    void LineTo(float X, float Y) override;
    bool Empty() const override { return FEmpty; }

    const plat::TDrawPath& Geometry() const { return FGeometry; }
    // The fill rule the geometry fills by (a first rectangle makes it
    // winding without changing FillModeWinding).
    bool GeometryWinding() const { return FGeometryWinding; }
    bool Closed() const { return FClosed; }

private:
    void BeginFigureIfNeeded(float x, float y);

    plat::TDrawPath FGeometry;
    bool FGeometryWinding = false;
    bool FEmpty = true;
    bool FClosed = false;
    bool FEnded = true; // no figure open
    plat::TRectF FBounds;
};

} // namespace qz
