/*
 * Builds SVG path data by appending to the inherited string, leaving out a command letter that the
 * previous command already implies. The path methods first call Com, which checks and updates
 * LastCommand, then append their numbers. s writes literal text and clears that state, while F and
 * FS leave it alone, so a number added through them does not end a command.
 */
#include "qzcanvas/svgwriter.h"

namespace qz {

namespace {

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

TQzSVGWriter::TQzSVGWriter(int ACapacity)
    : TFastString(ACapacity)
{
}

TQzSVGWriter& TQzSVGWriter::s(plat::StringView Value)
{
    Add(Value);
    LastCommand = 0;
    return *this;
}

TQzSVGWriter& TQzSVGWriter::F(double Value)
{
    Add(Value, 3);
    return *this;
}

TQzSVGWriter& TQzSVGWriter::FS(double Value)
{
    Add(Value, 4);
    AddChar(u' ');
    return *this;
}

TQzSVGWriter& TQzSVGWriter::Num4(double v)
{
    return FS(v);
}

TQzSVGWriter& TQzSVGWriter::Com(char16_t ACommand)
{
    // LineTo(1, 2) called twice gives "L1 2 1 2": the second call finds the digit 2 at the end and
    // adds a blank to keep the numbers apart. After Num4 the text already ends in a blank, so none
    // is added.
    if (ACommand == LastCommand) {
        if (IsDigit(LastChar()))
            AddChar(u' ');
    } else
        AddChar(ACommand);
    // Coordinates after a move are lines to SVG: after "M" that is "L", after
    // "m" it is "l", so a second move always writes its letter.
    LastCommand = ACommand == u'M' ? u'L' : ACommand == u'm' ? u'l' : ACommand;
    return *this;
}

TQzSVGWriter& TQzSVGWriter::Move(double X, double Y)
{
    Com(u'M');
    Add(X, 2);
    AddChar(u' ');
    Add(Y, 2);
    return *this;
}

TQzSVGWriter& TQzSVGWriter::LineTo(double X, double Y)
{
    Com(u'L');
    Add(X, 2);
    AddChar(u' ');
    Add(Y, 2);
    return *this;
}

TQzSVGWriter& TQzSVGWriter::MoveRel(double dx, double dy)
{
    Com(u'm');
    return Num4(dx).Num4(dy);
}

TQzSVGWriter& TQzSVGWriter::LineRel(double dx, double dy)
{
    // dy is tested first, so two zero deltas still write a segment, a horizontal one of length 0.
    if (dy == 0)
        return HRel(dx);
    if (dx == 0)
        return VRel(dy);
    Com(u'l');
    return Num4(dx).Num4(dy);
}

TQzSVGWriter& TQzSVGWriter::h(double Value)
{
    Com(u'H');
    return Num4(Value);
}

TQzSVGWriter& TQzSVGWriter::HRel(double Delta)
{
    Com(u'h');
    return Num4(Delta);
}

TQzSVGWriter& TQzSVGWriter::V(double Value)
{
    Com(u'V');
    return Num4(Value);
}

TQzSVGWriter& TQzSVGWriter::VRel(double Delta)
{
    Com(u'v');
    return Num4(Delta);
}

TQzSVGWriter& TQzSVGWriter::Arc(double Rx, double Ry, double Angle, bool Large, bool Sweep, double X, double Y)
{
    Com(u'A');
    Num4(Rx).Num4(Ry).Num4(Angle);
    Add(Large ? 1 : 0);
    AddChar(u' ');
    Add(Sweep ? 1 : 0);
    AddChar(u' ');
    return Num4(X).Num4(Y);
}

TQzSVGWriter& TQzSVGWriter::Z()
{
    return Com(u'z');
}

} // namespace qz
