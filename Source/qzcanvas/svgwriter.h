#pragma once
// The text builder for SVG markup and SVG path data: a TFastString with
// chainable operations and fixed number formats ("." separator, trailing
// fraction zeros dropped). Path-data commands leave out a letter that
// repeats the previous command.

#include "platform/ustring.h"
#include "qzutils/faststring.h"

namespace qz {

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

private:
    TQzSVGWriter& Num4(double v);
};

} // namespace qz
