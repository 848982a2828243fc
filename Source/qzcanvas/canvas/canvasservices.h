#pragma once
// What the paint objects and paths call back into: the abstract canvas and
// the font collection implement these, so that the objects here know neither.

#include "platform/text/ustring.h"

namespace qz {

class TQzPen;

// The canvas operations a custom path replays itself with; the abstract
// canvas's virtual operations of the same names implement them.
class IQzPathCanvas {
public:
    virtual void DrawLine(TQzPen* Pen, float x1, float y1, float x2, float y2) = 0;
    virtual void DrawArc(TQzPen* Pen, float X, float Y, float w, float h, float StartAngle, float SweepAngle) = 0;
    virtual void DrawEllipse(TQzPen* Pen, float X, float Y, float w, float h) = 0;

protected:
    ~IQzPathCanvas() = default;
};

// What a font asks of the collection that makes it: the decoding of generic
// family names ("serif", "monospace" …) by the collection's canvas class.
class IQzFontOwner {
public:
    virtual void DecodeFontFamily(plat::String& Family) const = 0;

protected:
    ~IQzFontOwner() = default;
};

} // namespace qz
