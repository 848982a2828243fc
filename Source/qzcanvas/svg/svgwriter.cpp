/*
 * Builds SVG markup by appending to the text buffer inherited from TFastString, so call order is
 * output order. Literal text passes through s, which also forgets the last path command; path
 * commands pass through Com, which drops repeated letters. A path is written by BeginPath, then
 * move, line, curve and close calls, then EndPath, and nothing here checks that order. The pen
 * helpers at the end share one dash table, whether they write attributes onto the buffer or return
 * separate text as attributes or CSS.
 */
#include "qzcanvas/svg/svgwriter.h"

#include <cmath>

#include "htmlpars/text/colors.h"
#include "htmlpars/text/escaping.h"
#include "qzcanvas/path/path.h"

namespace qz {

namespace {

// Com asks this of the last character written: a digit there would run into the next coordinate,
// while a blank or a letter already separates.
bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// The dash pattern of a pen style, as attribute text or as CSS; nothing for
// solid and clear pens.
const char16_t* DashPattern(TQzPenStyle style)
{
    // Lengths are in user units and do not grow with the pen width. A single number serves as both
    // dash and gap, so 8 means 8 on and 8 off.
    switch (style) {
    case TQzPenStyle::qpsDash: return u"8";
    case TQzPenStyle::qpsDot: return u"1";
    case TQzPenStyle::qpsDashDot: return u"8,1,1,1";
    case TQzPenStyle::qpsDashDotDot: return u"8,1,1,1,1,1";
    default: return nullptr;
    }
}

void AddDashes(TFastString& fs, const TSingleArray& dashes)
{
    for (size_t i = 0; i < dashes.size(); ++i) {
        // Commas go between entries only. Rounding follows the current floating-point mode, by
        // default halves to even, so 2.5 and 3.5 give 2,4.
        if (i)
            fs.AddChar(u',');
        fs.Add(int32_t(std::nearbyint(dashes[i])));
    }
}

} // namespace

TQzSVGWriter::TQzSVGWriter(int ACapacity)
    : TFastString(ACapacity)
{
}

TQzSVGWriter& TQzSVGWriter::s(plat::StringView Value)
{
    Add(Value);
    // Literal text may close one path and start another, so a remembered letter must not suppress
    // the first command of the new data.
    LastCommand = 0;
    return *this;
}

TQzSVGWriter& TQzSVGWriter::F(double Value)
{
    // Leaves LastCommand alone and adds no separator, so a caller writing several numbers must
    // separate them itself.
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
    // A move to 1,2 and a line to 3,4 give M1 2 3 4: the move left L behind, so the line's letter
    // is dropped and the digit 2 calls for a blank. After the relative forms the last character is
    // already a blank, and none is added.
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

TQzSVGWriter& TQzSVGWriter::Absolute(char16_t ACommand, double X, double Y)
{
    Com(ACommand);
    // No blank follows Y, which is why Com has to look at the last character before a repeated
    // command.
    Add(X, 2);
    AddChar(u' ');
    Add(Y, 2);
    return *this;
}

TQzSVGWriter& TQzSVGWriter::Move(double X, double Y)
{
    return Absolute(u'M', X, Y);
}

TQzSVGWriter& TQzSVGWriter::LineTo(double X, double Y)
{
    return Absolute(u'L', X, Y);
}

TQzSVGWriter& TQzSVGWriter::MoveRel(double dx, double dy)
{
    Com(u'm');
    return Num4(dx).Num4(dy);
}

TQzSVGWriter& TQzSVGWriter::LineRel(double dx, double dy)
{
    // The comparisons are exact, so a tiny non-zero delta still takes the two-number form. With
    // both deltas 0 this first test wins and a zero-length h segment is written rather than
    // nothing.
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
    // The two flags must be a bare 0 or 1 in SVG path data, so they are written as integers and
    // not through Num4.
    Add(Large ? 1 : 0);
    AddChar(u' ');
    Add(Sweep ? 1 : 0);
    AddChar(u' ');
    return Num4(X).Num4(Y);
}

TQzSVGWriter& TQzSVGWriter::Z()
{
    // A second close directly after the first writes nothing, as the letter repeats and no digit
    // precedes it.
    return Com(u'z');
}

TQzSVGWriter& TQzSVGWriter::Color(uint32_t AColor)
{
    return s(ARGBToHTMLColor(AColor));
}

TQzSVGWriter& TQzSVGWriter::Attr(plat::StringView Name, double Value, int Digits)
{
    s(u" ").s(Name).s(u"=\"");
    Add(Value, Digits);
    return s(u"\"");
}

TQzSVGWriter& TQzSVGWriter::ColorAttr(plat::StringView Name, uint32_t AColor)
{
    return s(u" ").s(Name).s(u"=\"").Color(AColor).s(u"\"");
}

TQzSVGWriter& TQzSVGWriter::DashAttribute(TQzPenStyle AStyle)
{
    if (const char16_t* pattern = DashPattern(AStyle))
        s(u" stroke-dasharray=\"").s(pattern).s(u"\"");
    return *this;
}

void TQzSVGWriter::WritePaintAttributes(uint32_t Fill, uint32_t Stroke, double StrokeWidth)
{
    // A zero leaves its attribute out altogether, so the element takes that property from its
    // surroundings or from SVG's initial value.
    if (Fill != 0)
        ColorAttr(u"fill", Fill);
    if (Stroke != 0)
        ColorAttr(u"stroke", Stroke);
    if (StrokeWidth != 0)
        Attr(u"stroke-width", StrokeWidth, 2);
}

TQzSVGWriter& TQzSVGWriter::Line(double x1, double y1, double x2, double y2, uint32_t Stroke, double StrokeWidth)
{
    s(u"<line");
    Attr(u"x1", x1, 3).Attr(u"y1", y1, 3).Attr(u"x2", x2, 3).Attr(u"y2", y2, 3);
    // A line has no interior, so 0 is passed to leave the fill out.
    WritePaintAttributes(0, Stroke, StrokeWidth);
    return s(u"/>");
}

TQzSVGWriter& TQzSVGWriter::Circle(double CX, double CY, double R, uint32_t Fill, uint32_t Stroke, double StrokeWidth)
{
    s(u"<circle");
    Attr(u"r", R, 3).Attr(u"cx", CX, 3).Attr(u"cy", CY, 3);
    WritePaintAttributes(Fill, Stroke, StrokeWidth);
    return s(u"/>");
}

TQzSVGWriter& TQzSVGWriter::Ellipse(
    double CX, double CY, double RX, double RY, uint32_t Fill, uint32_t Stroke, double StrokeWidth)
{
    s(u"<ellipse");
    Attr(u"rx", RX, 3).Attr(u"ry", RY, 3).Attr(u"cx", CX, 3).Attr(u"cy", CY, 3);
    WritePaintAttributes(Fill, Stroke, StrokeWidth);
    return s(u"/>");
}

TQzSVGWriter& TQzSVGWriter::Rect(double X, double Y, double W, double H, uint32_t Fill, uint32_t Stroke,
    double StrokeWidth, plat::StringView Style, double RX, double RY)
{
    s(u"<rect");
    Attr(u"x", X, 3).Attr(u"y", Y, 3).Attr(u"width", W, 3).Attr(u"height", H, 3);
    // The radii are tested separately; when just one is written, SVG uses it for both directions.
    if (RX != 0)
        Attr(u"rx", RX, 3);
    if (RY != 0)
        Attr(u"ry", RY, 3);
    WritePaintAttributes(Fill, Stroke, StrokeWidth);
    if (!Style.empty())
        s(u" style=\"").s(Style).s(u"\"");
    return s(u"/>");
}

TQzSVGWriter& TQzSVGWriter::Text(double X, double Y, plat::StringView Anchor, const plat::String& Value,
    plat::StringView Style, plat::StringView Transform, plat::StringView Attrs)
{
    s(u"<text x=\"").FS(X).s(u"\" y=\"").FS(Y).s(u"\"");
    if (!Anchor.empty())
        s(u" text-anchor=\"").s(Anchor).s(u"\"");
    if (!Style.empty())
        s(u" style=\"").s(Style).s(u"\"");
    if (!Transform.empty())
        s(u" transform=\"").s(Transform).s(u"\"");
    if (!Attrs.empty())
        s(u" ").s(Attrs);
    // Only the text content is escaped here; anchor, style, transform and extra attributes must
    // arrive ready for use inside markup.
    return s(u">").s(EscapeHTMLText(Value)).s(u"</text>");
}

TQzSVGWriter& TQzSVGWriter::BeginPath(
    uint32_t Fill, uint32_t Stroke, double StrokeWidth, plat::StringView Style, bool CrispEdges, plat::StringView Attr)
{
    s(u"<path ");
    // SVG fills a path black unless told otherwise, hence the explicit none. The search is for the
    // plain text fill= in Attr, so a gradient fill given there suppresses the none, while a
    // fill-rule alone does not match and still gets it.
    if (Fill != 0)
        ColorAttr(u"fill", Fill);
    else if (Attr.find(u"fill=") == plat::StringView::npos)
        s(u" fill=\"none\"");
    if (Stroke != 0)
        ColorAttr(u"stroke", Stroke);
    if (StrokeWidth != 0)
        this->Attr(u"stroke-width", StrokeWidth, 2);
    if (!Style.empty())
        s(u" style=\"").s(Style).s(u"\"");
    if (CrispEdges)
        s(u" shape-rendering=\"crispEdges\"");
    // Ends inside the open d attribute with LastCommand cleared, so the first path command writes
    // its letter. EndPath must follow to close the quote and the element.
    return s(u" ").s(Attr).s(u" d=\"");
}

TQzSVGWriter& TQzSVGWriter::EndPath()
{
    return s(u"\"/>");
}

TQzSVGWriter& TQzSVGWriter::Path(const TQzPath& APath, uint32_t Fill, uint32_t Stroke, double StrokeWidth)
{
    BeginPath(Fill, Stroke, StrokeWidth);
    s(EscapeAttributeValue(APath.AsString()));
    return EndPath();
}

TQzSVGWriter& TQzSVGWriter::StrokePath(const TQzPath& APath, const TQzPen& Pen)
{
    s(u"<path fill=\"none\"");
    ColorAttr(u"stroke", Pen.Color());
    Attr(u"stroke-width", Pen.Width(), 2);
    DashAttribute(Pen.Style());
    return s(u" d=\"").s(APath.AsString()).s(u"\"/>");
}

TQzSVGWriter& TQzSVGWriter::Stroke(uint32_t AColor, double AWidth)
{
    // Unlike WritePaintAttributes, colour and width are written even when they are 0.
    ColorAttr(u"stroke", AColor);
    return Attr(u"stroke-width", AWidth, 3);
}

TQzSVGWriter& TQzSVGWriter::Stroke(const TQzPen& APen)
{
    Stroke(APen.Color(), APen.Width());
    return DashAttribute(APen.Style());
}

namespace {

// The stroke attributes as attribute text or as CSS declarations.
struct TStrokeForm {
    // Pieces placed around the values: Width also ends the colour, and End closes the width and
    // again the dashes.
    const char16_t *Color, *Width, *End, *Dashes;
};
// The attribute form starts without a blank, so the caller must separate it from what precedes it.
constexpr TStrokeForm kAttributeForm { u"stroke=\"", u"\" stroke-width=\"", u"\"", u" stroke-dasharray=\"" };
constexpr TStrokeForm kCSSForm { u"stroke:", u"; stroke-width:", u";", u" stroke-dasharray:" };

plat::String StrokeText(
    const TStrokeForm& f, uint32_t AColor, double AWidth, TQzPenStyle AStyle, const TSingleArray& DashArray)
{
    TFastString fs(128);
    fs.Add(f.Color).Add(ARGBToHTMLColor(AColor)).Add(f.Width);
    fs.Add(AWidth, 2).Add(f.End);
    // Given dashes win over the style, even a solid one; an empty array falls back to the style's
    // pattern. In CSS form, width 2 with qpsDash ends in stroke-width:2; stroke-dasharray:8; and a
    // solid pen stops after the width.
    if (!DashArray.empty()) {
        fs.Add(f.Dashes);
        AddDashes(fs, DashArray);
        fs.Add(f.End);
    } else if (const char16_t* pattern = DashPattern(AStyle))
        fs.Add(f.Dashes).Add(pattern).Add(f.End);
    return fs.AsString();
}

} // namespace

plat::String TQzSVGWriter::StrokeStyle(
    uint32_t AColor, double AWidth, TQzPenStyle AStyle, const TSingleArray& DashArray)
{
    return StrokeText(kAttributeForm, AColor, AWidth, AStyle, DashArray);
}

plat::String TQzSVGWriter::StrokeStyleCSS(
    uint32_t AColor, double AWidth, TQzPenStyle AStyle, const TSingleArray& DashArray)
{
    return StrokeText(kCSSForm, AColor, AWidth, AStyle, DashArray);
}

} // namespace qz
