#pragma once
// The back-end-free path: its figures as a list of records that it can
// bound, translate, transform, flatten, replay and write as SVG path data.
// The base canvas's PathClass; the recording canvas stores paths as the path
// data AsString writes and rebuilds them with Parse.

#include <cstdint>
#include <memory>
#include <vector>

#include "qzcanvas/canvas/canvasservices.h"
#include "qzcanvas/path/path.h"

namespace qz {

class TQzCustomPath : public TQzPath {
public:
    explicit TQzCustomPath(bool AForClip);

    int32_t Count() const { return FCount; }
    // Coordinate equality when records merge.
    float Tolerance = 1e-6f;

    using TQzPath::AddRectangle;
    using TQzPath::AddRoundRect;

    // Empties the records; their storage is kept for reuse.
    void Clear() override;
    std::unique_ptr<TQzPath> Clone() const override;
    void StartFigure() override;
    void CloseFigure() override;
    void AddArc(float X, float Y, float w, float h, float StartAngle, float SweepAngle, float Width) override;
    void AddRectangle(float X, float Y, float w, float h) override;
    // One curve record per segment; a segment that ends where it starts with
    // both controls there too is only a point and becomes a line.
    void AddBeziers(const TPointFArray& Points) override;
    // Appends copies of the records of APath, which must be a custom path
    // (EInvalidCast otherwise).
    void AddPath(const TQzPath& APath) override;
    void GetBounds(plat::TRectF& R, const TQzMatrixData* M) override;
    // Maps every record. Arcs become curves; an ellipse keeps its record
    // under translations and scales and becomes a closed curve figure under
    // a rotation.
    void Transform(const TQzMatrixData& M) override;
    // Replaces a directly preceding move; left out at the current end point
    // of an open figure.
    void MoveTo(float X, float Y) override;
    // Drops a repeated point and merges horizontal and vertical runs; right
    // after a closed figure it starts the next one.
    void LineTo(float X, float Y) override;
    void AddEllipse(float X, float Y, float w, float h) override;
    bool Empty() const override { return FCount == 0; }
    plat::String AsString() const override;

    // Appends a zeroed record.
    PQzPathRec Add();
    // EListError outside 0 .. Count-1.
    PQzPathRec GetRec(int32_t Index);
    const TQzPathRec* GetRec(int32_t Index) const;
    void Assign(const TQzCustomPath& ASource);
    // Shifts points and box corners; sizes and angles stay.
    void Translate(float dx, float dy);
    // The end point of the last drawing record; (0, 0) when there is none.
    plat::TPointF LastPoint() const;
    // At most 7 records of one figure with 3 or 4 axis-parallel lines.
    bool IsRect() const;
    bool HasCurves() const;
    // Appends the figures to Res as moves, lines and closes, curves cut into
    // 3 to 10 lines each by their chord; arcs, ellipses, quadratic curves and
    // polylines are left out (transform first to keep arcs).
    void Flatten(float ATolerance, TQzCustomPath& Res) const;
    // Replays moves, lines, arcs and ellipses with the canvas's line, arc and
    // ellipse operations.
    void DrawPath(IQzPathCanvas& Canvas, TQzPen* Pen) const;

    const TQzPathRec* Records() const { return FRecs.data(); }

private:
    PQzPathRec AddRec(int32_t growBy);
    const TQzPathRec* Last() const { return FCount ? &FRecs[size_t(FCount - 1)] : nullptr; }

    std::vector<TQzPathRec> FRecs; // size() is the capacity
    int32_t FCount = 0;
};

} // namespace qz
