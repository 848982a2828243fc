#pragma once
// The plain canvas's path, kept in two forms besides the drawing model's
// records: the smooth geometry of the default canvas (what the canvas draws
// anti-aliased when it may) and the form a device context records, whole
// device units with one point type each (move, line, Bézier, close), which
// gives the path's bounds, its hit tests and what the canvas draws and clips
// by without anti-aliasing. A path that is exactly one rectangle or one
// rounded rectangle is marked as such, and replayed as that shape.
//
// Rectangles recorded for clipping take one more unit to the right and at
// the bottom, since a device's path leaves out a rectangle's last row and
// column.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/geometry.h"
#include "qzcanvasdx/pathdx.h"

namespace qz {

enum TGDIPointType : uint8_t {
    ptCloseFigure = 1,
    ptLineTo = 2,
    ptBezierTo = 4,
    ptMoveTo = 6,
};

class TQzPathGDI : public TQzPathDX {
public:
    explicit TQzPathGDI(bool AForClip);

    using TQzPath::AddRectangle;
    using TQzPath::AddRoundRect;

    // plat::Exception "Duplicate call to BeginPath" while the recording is
    // open; after EndPath it starts the path anew.
    void BeginPath() override;
    void EndPath() override;
    void Clear() override;
    // The recorded form and the records; the clone's smooth form stays
    // empty and it is not marked as curved, so it is drawn as recorded.
    std::unique_ptr<TQzPath> Clone() const override;
    void CloseFigure() override;
    void MoveTo(float X, float Y) override;
    void LineTo(float X, float Y) override;
    // Slanted lines mark the path as curved.
    void AddLine(float x1, float y1, float x2, float y2) override;
    void AddArc(float X, float Y, float w, float h, float StartAngle, float SweepAngle, float Width) override;
    void AddRectangle(float X, float Y, float w, float h) override;
    void AddRoundRect(float X, float Y, float w, float h, float RadiusX, float RadiusY) override;
    void AddBeziers(const TPointFArray& Points) override;
    void AddPath(const TQzPath& APath) override;
    // The smallest and largest recorded units; (0, 0, 0, 0) when nothing
    // is recorded. M is not applied.
    void GetBounds(plat::TRectF& R, const TQzMatrixData* M) override;
    // Figures recorded after this call are mapped through M too.
    void Transform(const TQzMatrixData& M) override;
    bool Empty() const override { return FPoints.empty(); }

    const std::vector<plat::TPoint>& Points() const { return FPoints; }
    const std::vector<uint8_t>& PointTypes() const { return FTypes; }
    bool Ended() const { return FEnded; }
    bool HasCurves() const { return FHasCurves; }
    bool IsRect() const { return FIsRect; }
    bool IsRoundRect() const { return FIsRoundRect; }
    const plat::TRect& MarkedRect() const { return FRect; }
    int32_t RadiusX() const { return FRadiusX; }
    int32_t RadiusY() const { return FRadiusY; }
    bool ModeWinding() const { return FillModeWinding(); }

    // The recorded form as drawing geometry; Offset is added to every point
    // (half a unit puts a one-unit pen on the pixels).
    plat::TDrawPath RecordedGeometry(double Offset = 0) const;
    // Whether the pixel at (round(X), round(Y)) lies in the recorded form
    // filled by the path's rule.
    bool PointInRegion(float X, float Y) const;

private:
    void Record(plat::TPoint P, uint8_t Type);
    plat::TPoint Device(double X, double Y) const;
    void RecordMove(plat::TPoint P);
    void RecordLine(plat::TPoint P);
    void RecordBeziers(const std::vector<plat::TPoint>& P);
    void RecordRect(int32_t L, int32_t T, int32_t R, int32_t B);
    void RecordRoundRect(int32_t L, int32_t T, int32_t R, int32_t B, int32_t W, int32_t H);
    void RecordArc(double CX, double CY, double RX, double RY, double StartAngle, double SweepAngle, bool MoveFirst);
    void ClearMarks() { FIsRect = FIsRoundRect = false; }
    void ResetRecording();

    std::vector<plat::TPoint> FPoints;
    std::vector<uint8_t> FTypes;
    plat::TPoint FCurrent;
    bool FHasCurrent = false;
    bool FCurrentSet = false; // a move or a figure gave the current point
    plat::TPoint FFigureStart;
    TQzMatrixData FRecordMatrix;
    bool FHasRecordMatrix = false;
    bool FOpen = false;
    bool FEnded = false;
    bool FFirst = true;
    int32_t FCD = 0;
    plat::TRect FRect;
    int32_t FRadiusX = 0, FRadiusY = 0;
    bool FIsRect = false, FIsRoundRect = false;
    bool FHasCurves = false;
};

} // namespace qz
