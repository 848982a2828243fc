#pragma once
// The basic shapes: rect, circle, ellipse, line, path, polygon and
// polyline. Each paints itself with its fill brush and stroke pen in the
// user space of its svg root, knows its box (OuterRect), answers its own
// point test for hit testing and adds its geometry to clip paths.

#include <memory>

#include "qzcanvas/canvas/pathhittest.h"
#include "qzcanvas/path/custompath.h"
#include "qzcanvas/path/path.h"
#include "qzsvg/svgbase.h"

namespace qz {

class TSVGRectElement : public TSVGBaseElement {
public:
    TQzNodeClass ClassType() const override;
    // The radii in user units as last resolved.
    float RX = 0, RY = 0;

    // x, y, width and height in user units.
    plat::TRectF Box();
    // The corner radii drawn for the box R: one given stands for both, and
    // neither goes past half a side.
    void Radii(const plat::TRectF& R, float& OutRX, float& OutRY);
    void ParseAttribute(plat::StringView Param, plat::StringView Value) override;
    void DrawInline(TFlow* Flow, const TQzDrawInfo& DI) override;
    bool IsPointInside(float X, float Y, float OriginX, float OriginY, bool SelfOnly, bool Outside) override;
    bool HitBounds(plat::TRectF& R) override;
    void AddToPath(TQzPath& Path) override;

private:
    bool FHasRX = false, FHasRY = false;
    // rx and ry as written: percentages follow the viewport.
    plat::String FRX, FRY;
};

class TSVGEllipseElement : public TSVGBaseElement {
public:
    TQzNodeClass ClassType() const override;
    // The radii in user units, and the centre (the style's X, Y).
    float RX = 0, RY = 0;
    float CX() const;
    float CY() const;

    void ParseAttribute(plat::StringView Param, plat::StringView Value) override;
    // The radii and box from the style.
    void UpdateGeometry();
    void DrawInline(TFlow* Flow, const TQzDrawInfo& DI) override;
    bool IsPointInside(float X, float Y, float OriginX, float OriginY, bool SelfOnly, bool Outside) override;
    bool HitBounds(plat::TRectF& R) override;
    void AddToPath(TQzPath& Path) override;
};

class TSVGCircleElement : public TSVGEllipseElement {
public:
    TQzNodeClass ClassType() const override;
    void ParseAttribute(plat::StringView Param, plat::StringView Value) override;
};

class TSVGLineElement : public TSVGBaseElement {
public:
    TQzNodeClass ClassType() const override;
    float X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    void ParseAttribute(plat::StringView Param, plat::StringView Value) override;
    void DrawInline(TFlow* Flow, const TQzDrawInfo& DI) override;
    bool IsPointInside(float X, float Y, float OriginX, float OriginY, bool SelfOnly, bool Outside) override;
    bool HitBounds(plat::TRectF& R) override;
    void AddToPath(TQzPath& Path) override;

private:
    // The attributes as written, resolved against the style when painted.
    plat::String FX1, FY1, FX2, FY2;
    void UpdateGeometry();
};

class TSVGPathElement : public TSVGBaseElement {
public:
    TQzNodeClass ClassType() const override;
    ~TSVGPathElement() override;

    float LastHitX = -1e30f, LastHitY = -1e30f;
    bool LastHitResult = false;
    TQzFillRule BuiltFillRule = frNonZero;
    bool IsRectPath = false;
    std::unique_ptr<TQzPath> BasePath;
    // The error that ended the path data, empty when it read whole: the
    // path up to it is drawn.
    plat::String PathError;

    virtual void BuildPath();
    // Parses path data into a new BasePath of the document's canvas class.
    void ParsePath(plat::StringView APath);

    void ParseAttribute(plat::StringView Param, plat::StringView Value) override;
    bool CalcStyle(TCSSStyleSheet& Styles) override;
    void ClearJointMatrices() override;
    void DrawInline(TFlow* Flow, const TQzDrawInfo& DI) override;
    bool IsPointInside(float X, float Y, float OriginX, float OriginY, bool SelfOnly, bool Outside) override;
    bool HitBounds(plat::TRectF& R) override;
    void AddToPath(TQzPath& Path) override;
    void GetStats(TSVGStats& Stats) override;

protected:
    // The path data the element is built from.
    virtual plat::String PathData();

private:
    // BasePath in the records the point tests read, when its canvas class
    // keeps none: made once a path, not at every test.
    std::unique_ptr<TQzCustomPath> FHitPath;
    const TQzPath& HitPath();
    // The same flattened, for the point tests of a pointer moving over it.
    std::unique_ptr<TFlatHitPath> FFlatHitPath;
    // BasePath's bounds, found once as it is built: every paint needs them
    // for the fill, and the canvas finds them only by flattening the path.
    plat::TRectF FPathBounds {};
};

class TSVGPolyLineElement : public TSVGPathElement {
public:
    TQzNodeClass ClassType() const override;
    void BuildPath() override;
    void ParseAttribute(plat::StringView Param, plat::StringView Value) override;

protected:
    plat::String PathData() override;
};

// Whether (px, py) lies within w of the segment: a box test, refined by
// the distance from the line for slanted segments.
bool NearLine(float x1, float y1, float x2, float y2, float px, float py, float w);

} // namespace qz
