#pragma once
// The computed style of SVG elements: the SVG presentation values kept in
// typed fields (paint colours, fill rule, dashes, joins, caps, the text
// anchor, the position attributes) so that painting and layout read them
// without looking the properties up again, and the registration of the SVG
// properties with the style engine's registry.
//
// Colours are ARGB; 0 means "not set" and ARGBNone ("none") means no paint,
// and neither paints.

#include <cstdint>
#include <vector>

#include "htmldraw/style/elementstyle.h"
#include "htmlpars/text/colors.h"
#include "qzcanvas/paint/pen.h"

namespace qz {

enum TQzTextAnchor : uint8_t { taStart, taEnd, taMiddle };
enum TQzFillRule : uint8_t { frNonZero, frEvenOdd };
enum TSVGDominantBaseline : uint8_t { dbAuto, dbAlphabetic, dbCentral, dbMiddle };
enum TSVGShapeRendering : uint8_t { srDefault, srCrispEdges };
enum TPreserveAspectRatio : uint8_t { paMeet, paSlice, paNone };

struct TSVGStats {
    int32_t Primitives = 0;
    int32_t Polygons = 0;
    int32_t Paths = 0;
    int32_t Texts = 0;
    int32_t Points = 0;
};

// The colour value a "currentColor" fill or stroke keeps until it is
// painted: the element's text colour is only known once the cascade is
// done. Never a colour a reader produces (alpha 0x1E).
inline constexpr uint32_t ARGBCurrentColor = 0x1EFFFFFF;

class TSVGElementStyle : public TElementStyle {
public:
    TSVGElementStyle();

    uint32_t Fill = 0;
    uint32_t Stroke = 0;
    uint32_t StopColor = 0;
    TMeasure StopOffset {};
    TMeasure X {}, Y {}, DX {}, DY {};
    TMeasure StrokeDashOffset {};
    // The paint-server reference of a fill given as url(#id): "#id".
    plat::String FillUrl;
    float StopOpacity = 1;
    TQzTextAnchor TextAnchor = taStart;
    TQzFillRule FillRule = frNonZero;
    TSVGDominantBaseline DominantBaseline = dbAuto;
    std::vector<float> StrokeDashArray;
    TQzLineJoin StrokeLineJoin = TQzLineJoin::ljMiter;
    TQzLineCap StrokeLineCap = TQzLineCap::lcFlat;
    TSVGShapeRendering ShapeRendering = srDefault;
    // Cached by the element when its style flags are updated.
    float FStrokeWidth = 0;
    float FStrokeOpacity = 1;

    void ApplyValue(const TCSSValue& V, TCSSTokenSequence& TS) override;
    bool SameAs(TBaseElementStyle& S, bool Force) override;
    void Inherit(TBaseElementStyle& Parent) override;
    void Reset() override;
    // No transitions start on paged output (printing, recording pages).
    int ApplyTransitions() override;

    // fill-opacity, inherited and transitions included; 1 when absent and
    // never above 1.
    float FillOpacity() const;
    // stroke-opacity the same way, not clamped.
    float StrokeOpacity() const;
    // stroke-width against the element's inner width; auto (0 px) when
    // absent.
    TMeasure StrokeWidth();

    // A paint colour as painted: currentColor resolved to the text colour.
    uint32_t ResolvedColor(uint32_t C) const { return C == ARGBCurrentColor ? TextColor() : C; }

private:
    void BindMeasures();
    // FillUrl came from the parent (a group's paint server).
    bool FFillUrlInherited = false;
};

// A colour that paints: neither "not set" nor "none".
inline bool PaintsColor(uint32_t C)
{
    return C != 0 && C != ARGBNone;
}

// Adds the sixteen SVG property records to the style engine's registry.
void RegisterSVGProperties();

} // namespace qz
