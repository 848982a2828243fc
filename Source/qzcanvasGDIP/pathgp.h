#pragma once
// The GDI+ back end's path: a drawable geometry of its own beside the
// drawing model's point list, which receives every operation as given (it
// writes the path as SVG data, tests it for a plain rectangle, records it).
// The two differ where the platform's path does: a rectangle lies half a
// pixel up and left in the drawable geometry, a line that ends where it
// starts is only a move, and figures start anew after a move.

#include <memory>

#include "platform/graphics/drawing.h"
#include "qzcanvas/path/custompath.h"
#include "qzcanvas/path/path.h"

namespace qz {

class TQzPathGP : public TQzPath {
public:
    explicit TQzPathGP(bool AForClip);

    using TQzPath::AddRectangle;

    bool FillModeWinding() const override { return FWinding; }
    void SetFillModeWinding(bool v) override;
    void Clear() override;
    std::unique_ptr<TQzPath> Clone() const override;
    void StartFigure() override;
    void CloseFigure() override;
    // Equal points (within 1e-5) make it MoveTo(x2, y2).
    void AddLine(float x1, float y1, float x2, float y2) override;
    // The point list gets the arc with width 1.
    void AddArc(float X, float Y, float w, float h, float StartAngle, float SweepAngle, float Width) override;
    // (X - 0.5, Y - 0.5, w, h) in the geometry, (X, Y, w, h) in the list.
    void AddRectangle(float X, float Y, float w, float h) override;
    // The base's rounded rectangle, then the figure closed.
    void AddRoundRect(float X, float Y, float w, float h, float RadiusX, float RadiusY) override;
    // A chain from the list's last point through Points.
    void AddBeziers(const TPointFArray& Points) override;
    void AddPath(const TQzPath& APath) override;
    // The geometry's bounds, through M when given.
    void GetBounds(plat::TRectF& R, const TQzMatrixData* M) override;
    // Both the geometry and the list.
    void Transform(const TQzMatrixData& M) override;
    void MoveTo(float CX, float CY) override;
    void LineTo(float X, float Y) override;
    bool Empty() const override { return FGeometry.Empty(); }

    const plat::TDrawPath& Geometry() const { return FGeometry; }
    plat::TFillRule Rule() const { return FWinding ? plat::TFillRule::Winding : plat::TFillRule::EvenOdd; }
    // The hit test of the fill, made on the first call and kept.
    bool HitTest(float X, float Y);

    plat::TPointF LastMoveTo {};
    bool LastIsMoveTo = false;
    bool InFigure = false;

private:
    // Starts the geometry's figure at the point a segment begins from.
    void BeginSegment(float x, float y);

    plat::TDrawPath FGeometry;
    bool FWinding = false;
    bool FHasRegion = false;
    plat::TDrawPath FRegion; // the geometry when the hit test was made
};

} // namespace qz
