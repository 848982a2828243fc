#pragma once
// The text builder for SVG markup and SVG path data: a TFastString with
// chainable operations that append whole elements, attribute groups and
// path-data commands with fixed number formats ("." separator, trailing
// fraction zeros dropped). Path-data commands leave out a letter that
// repeats the previous command. Colours are $AARRGGBB, written "#rrggbb"
// when opaque and "#rrggbbaa" otherwise; a colour 0 means none where a fill
// or stroke is optional. Attribute texts handed in (styles, transforms,
// extra attributes) are written as they are.

#include <cstdint>

#include "platform/text/ustring.h"
#include "qzcanvas/canvas/drawtypes.h"
#include "qzcanvas/paint/pen.h"
#include "qzutils/faststring.h"

namespace qz {

class TQzPath;

class TQzSVGWriter : public TFastString {
public:
    explicit TQzSVGWriter(int ACapacity);

    // The last command letter written; 0 after literal text. After a move
    // ("M") it holds "L": SVG reads coordinates after a move as lines.
    char16_t LastCommand = 0;

    bool Empty() const { return TotalLength() == 0; }

    // Literal text; the next command writes its letter again.
    TQzSVGWriter& s(plat::StringView Value);
    // Up to 3 fraction digits.
    TQzSVGWriter& F(double Value);
    // Up to 4 fraction digits and a blank.
    TQzSVGWriter& FS(double Value);

    // The letter unless it repeats LastCommand; a repeat only separates a
    // digit written last from what follows with a blank.
    TQzSVGWriter& Com(char16_t ACommand);
    // Absolute move and line: 2 fraction digits, nothing after y.
    TQzSVGWriter& Move(double X, double Y);
    TQzSVGWriter& LineTo(double X, double Y);
    // Relative forms and single coordinates: 4 fraction digits, each number
    // followed by a blank. LineRel writes "h" or "v" when one delta is 0.
    TQzSVGWriter& MoveRel(double dx, double dy);
    TQzSVGWriter& LineRel(double dx, double dy);
    TQzSVGWriter& h(double Value);
    TQzSVGWriter& HRel(double Delta);
    TQzSVGWriter& V(double Value);
    TQzSVGWriter& VRel(double Delta);
    TQzSVGWriter& Arc(double Rx, double Ry, double Angle, bool Large, bool Sweep, double X, double Y);
    TQzSVGWriter& Z();

    // The colour text, as literal text.
    TQzSVGWriter& Color(uint32_t AColor);

    // Elements; coordinates and sizes with up to 3 fraction digits.
    TQzSVGWriter& Line(double x1, double y1, double x2, double y2, uint32_t Stroke, double StrokeWidth);
    TQzSVGWriter& Circle(double CX, double CY, double R, uint32_t Fill, uint32_t Stroke, double StrokeWidth);
    TQzSVGWriter& Ellipse(
        double CX, double CY, double RX, double RY, uint32_t Fill, uint32_t Stroke, double StrokeWidth);
    TQzSVGWriter& Rect(double X, double Y, double W, double H, uint32_t Fill, uint32_t Stroke, double StrokeWidth,
        plat::StringView Style = {}, double RX = 0, double RY = 0);
    // Value is escaped as HTML text; Attrs follow the other attributes as
    // they are.
    TQzSVGWriter& Text(double X, double Y, plat::StringView Anchor, const plat::String& Value,
        plat::StringView Style = {}, plat::StringView Transform = {}, plat::StringView Attrs = {});
    // "<path" with its paint attributes up to the opening quote of its "d"
    // attribute; without a fill colour fill="none", unless Attr has a fill.
    TQzSVGWriter& BeginPath(uint32_t Fill, uint32_t Stroke, double StrokeWidth, plat::StringView Style = {},
        bool CrispEdges = false, plat::StringView Attr = {});
    TQzSVGWriter& EndPath();
    TQzSVGWriter& Path(const TQzPath& APath, uint32_t Fill, uint32_t Stroke, double StrokeWidth);
    // Strokes the path with the pen: no fill, its colour, width and dashes.
    TQzSVGWriter& StrokePath(const TQzPath& APath, const TQzPen& Pen);

    // Stroke attributes: colour and width (3 fraction digits); the pen form
    // adds the dash pattern of its style.
    TQzSVGWriter& Stroke(uint32_t AColor, double AWidth);
    TQzSVGWriter& Stroke(const TQzPen& APen);
    // Stroke attributes (width with 2 fraction digits) as attribute text and
    // as CSS declarations; given dashes (rounded to whole numbers) replace
    // the pattern of the style.
    static plat::String StrokeStyle(uint32_t AColor, double AWidth, TQzPenStyle AStyle, const TSingleArray& DashArray);
    static plat::String StrokeStyleCSS(
        uint32_t AColor, double AWidth, TQzPenStyle AStyle, const TSingleArray& DashArray);

private:
    TQzSVGWriter& Num4(double v);
    TQzSVGWriter& Absolute(char16_t ACommand, double X, double Y);
    TQzSVGWriter& Attr(plat::StringView Name, double Value, int Digits);
    TQzSVGWriter& ColorAttr(plat::StringView Name, uint32_t AColor);
    TQzSVGWriter& DashAttribute(TQzPenStyle AStyle);
    void WritePaintAttributes(uint32_t Fill, uint32_t Stroke, double StrokeWidth);
};

} // namespace qz
