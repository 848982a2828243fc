#pragma once
// The abstract geometric path of the drawing model: figures of lines, cubic
// and quadratic Bézier curves, elliptical arcs, rectangles, rounded
// rectangles and ellipses with a fill rule. Renderers make paths through the
// canvas class's PathClass and hand them to DrawPath, FillPath and the
// clipping operations; each back end derives from TQzPath around a native
// path. Parse reads SVG path data (the "d" attribute grammar).
//
// Angles of AddArc and of arc records are degrees: the polar angle of the
// point on the ellipse seen from its centre, clockwise on screen (y grows
// downwards). XEllipse and XCircle convert between that and the parametric
// angle of the ellipse (radians).

#include <cstdint>
#include <memory>

#include "platform/graphics/geometry.h"
#include "platform/core/object.h"
#include "qzcanvas/canvas/classhandle.h"
#include "platform/text/ustring.h"
#include "qzcanvas/canvas/drawtypes.h"
#include "qzcanvas/path/matrix.h"

namespace qz {

class TQzCustomPath;
class TQzPath;

enum class TQzPathRecKind : uint8_t {
    prMoveTo,
    prLineTo,
    prCurveTo,
    prArc,
    prStartFigure,
    prCloseFigure,
    prEllipse,
    prQCurveto,
    prPolyline
};

// One record of a custom path. By kind:
//   prMoveTo, prLineTo: Point;
//   prCurveTo: Points = control 1, control 2, end per segment, starting at
//     the previous record's end point;
//   prArc: Points = (X, Y), (w, h), (StartAngle, SweepAngle): the arc on the
//     ellipse inscribed in the box;
//   prEllipse: Points = (X, Y), (w, h);
//   prQCurveto: quadratic control and end points; prPolyline: the vertices;
//   prStartFigure, prCloseFigure: nothing.
struct TQzPathRec {
    TQzPathRecKind Kind = TQzPathRecKind::prMoveTo;
    plat::TPointF Point;
    TPointFArray Points;
};
using PQzPathRec = TQzPathRec*;

// The handle of a path class: Create(AForClip).
using TQzPathClassType = TQzSimpleClassType<TQzPath, bool>;
using TQzPathClass = const TQzPathClassType*;

class TQzPath : public plat::TObject {
public:
    explicit TQzPath(bool AForClip);
    ~TQzPath() override;
    TQzPath(const TQzPath&) = delete;
    TQzPath& operator=(const TQzPath&) = delete;

    TQzPathClass ClassType() const { return FClassType; }
    bool ForClip() const { return FForClip; }

    // Non-zero winding instead of even-odd.
    virtual bool FillModeWinding() const { return FFillModeWindings; }
    virtual void SetFillModeWinding(bool v) { FFillModeWindings = v; }

    virtual void BeginPath() { }
    virtual void EndPath() { }
    virtual void Clear() = 0;
    // A new path of the same class with the same figures.
    virtual std::unique_ptr<TQzPath> Clone() const = 0;
    virtual void StartFigure() { }
    virtual void CloseFigure() { }
    virtual void AddLine(float x1, float y1, float x2, float y2);
    // Width is the stroke width some back ends want; the others ignore it.
    virtual void AddArc(float X, float Y, float w, float h, float StartAngle, float SweepAngle, float Width) = 0;
    virtual void AddRectangle(float X, float Y, float w, float h);
    // Lines and four quarter arcs; only the corner boxes are limited to the
    // rectangle, the straight pieces use the radii as given.
    virtual void AddRoundRect(float X, float Y, float w, float h, float RadiusX, float RadiusY);
    // Cubic segments from the current point: control 1, control 2, end per
    // segment.
    virtual void AddBeziers(const TPointFArray& Points);
    // Quadratic segments as cubics: (control, end) from the current point,
    // or start, then (control, end) per segment for three points or more.
    virtual void AddQBeziers(const TPointFArray& Points);
    virtual void AddPath(const TQzPath& APath) = 0;
    // The bounding box, mapped through M when M is given.
    virtual void GetBounds(plat::TRectF& R, const TQzMatrixData* M) = 0;
    virtual void Transform(const TQzMatrixData& M) = 0;
    virtual void MoveTo(float CX, float CY) = 0;
    virtual void LineTo(float X, float Y) = 0;
    virtual void AddEllipse(float X, float Y, float w, float h);
    // Reads SVG path data. An unknown command letter, or data that begins
    // with a number, raises Exception "Unknown path command <character>"
    // (U+0000 for the number); what was read before stays in the path.
    virtual void Parse(plat::StringView s);
    virtual bool Empty() const { return false; }
    // SVG path data of the record-keeping companion; empty without one.
    virtual plat::String AsString() const;

    void AddRectangle(const plat::TRectF& R) { AddRectangle(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top); }
    void AddRoundRect(const plat::TRectF& R, float RadiusX, float RadiusY)
    {
        AddRoundRect(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top, RadiusX, RadiusY);
    }

    // The record-keeping companion; for a TQzCustomPath the path itself.
    TQzCustomPath* CustomPath() const { return FCustomPath; }

    // The SVG endpoint arc from (X0, Y0) to (X, Y) in centre form. Equal end
    // points or a zero radius give CX = X0, CY = Y0 and no sweep.
    static void CalcArc(float X0, float Y0, float X, float Y, float Rx, float Ry, float Phi, bool LargeFlag,
        bool SweepFlag, float& CX, float& CY, float& AStart, float& ASweep);
    // Parametric to polar angle and back, radians in 0 .. 2π.
    static float XEllipse(float Angle, float Rx, float Ry);
    static float XCircle(float Angle, float Rx, float Ry);
    // Cubic approximation of the arc from the parametric StartAngle sweeping
    // SweepAngle (radians): 3n + 1 points for n segments of at most 90
    // degrees, the first being the arc's start; nothing for no sweep.
    static void ArctoBezier(
        float CX, float CY, float RX, float RY, double StartAngle, double SweepAngle, TPointFArray& Pts);
    // (Center.X + RadiusX·cos Angle, Center.Y + RadiusY·sin Angle), Angle in
    // degrees.
    static plat::TPointF GetPositionForAngle(double Angle, const plat::TPointF& Center, float RadiusX, float RadiusY);
    // The point of the ellipse inscribed in the box (X, Y, w, h) at the polar
    // angle `Angle` (degrees): where an arc record starts and ends.
    static plat::TPointF ArcPoint(float X, float Y, float w, float h, double Angle);

protected:
    // A back end's path keeps its own companion, owned by the path.
    void SetCustomPath(std::unique_ptr<TQzCustomPath> ACustomPath);

    bool FForClip;
    bool FFillModeWindings = false;
    TQzCustomPath* FCustomPath = nullptr;

private:
    friend class TQzClassHandle<TQzPathClassType, TQzPath>;
    friend class TQzCustomPath;
    TQzPathClass FClassType = nullptr;
    std::unique_ptr<TQzCustomPath> FOwnedCustomPath;
};

} // namespace qz
