// The SVG path-data reader (TQzPath::Parse).

#include <cmath>

#include "htmlpars/text/stringparser.h"
#include "platform/core/exceptions.h"
#include "qzcanvas/path/arcmath.h"
#include "qzcanvas/path/custompath.h"
#include "qzcanvas/path/path.h"

namespace qz {

namespace {

bool IsAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// A plus sign is not counted: at the head of a group Run steps over it, and the digits after it
// give the same value.
bool StartsNumber(char16_t c)
{
    return c == u'-' || c == u'.' || (c >= u'0' && c <= u'9');
}

// Turns path text into calls on a TQzPath. Run finds command letters and numbers, and Group
// executes one set of arguments. Moves, lines and arcs reach the path at once, while curve points
// gather in FCubic or FQuad until the next letter or the end of the text, so that a run of
// segments goes in as one call. Positions are kept in double and narrowed to float only when
// handed over.
class TPathDataReader {
public:
    TPathDataReader(TQzPath& path, plat::StringView s)
        : FPath(path)
        , FScan(plat::String(s))
    {
    }

    void Run()
    {
        for (;;) {
            FScan.SkipBlanks();
            if (FScan.Empty())
                break;
            const char16_t c = FScan.Current();
            if (IsAsciiLetter(c)) {
                // Pending curves must go in before the new command draws, moves or closes. It also
                // comes before the check for an unknown letter, so curves already read stay in the
                // path when that raises.
                Flush();
                FCommand = c;
                FScan.Next();
                FScan.SkipBlanks();
                // Handled before Known, which lists only the letters that take numbers. Recording
                // the letter keeps a following S or T from mirroring a control point of the closed
                // figure.
                if (c == u'Z' || c == u'z') {
                    Close();
                    FLastCommand = c;
                    continue;
                }
                if (!Known(c))
                    Unknown(c);
                Group(FCommand, FScan.ReadNumEx());
            } else if (StartsNumber(c)) {
                if (FCommand == 0)
                    Unknown(0);
                if (FCommand == u'Z' || FCommand == u'z') {
                    // Not path data; read and dropped so that reading goes on.
                    FScan.ReadNumEx();
                    continue;
                }
                // Further pairs after a move are lines: "M 0 0 10 0 10 5" moves once and draws two
                // lines. Changing FCommand itself makes this hold for the later pairs too.
                if (FCommand == u'M')
                    FCommand = u'L';
                else if (FCommand == u'm')
                    FCommand = u'l';
                Group(FCommand, FScan.ReadNumEx());
            } else
                FScan.Next();
        }
        Flush();
    }

private:
    static bool Known(char16_t c)
    {
        switch (c) {
        case u'M':
        case u'm':
        case u'L':
        case u'l':
        case u'H':
        case u'h':
        case u'V':
        case u'v':
        case u'C':
        case u'c':
        case u'S':
        case u's':
        case u'Q':
        case u'q':
        case u'T':
        case u't':
        case u'A':
        case u'a': return true;
        default: return false;
        }
    }

    [[noreturn]] static void Unknown(char16_t c) { throw plat::Exception(plat::String(u"Unknown path command ") + c); }

    double Num() { return FScan.ReadNumEx(); }

    // Adds the curve points collected for the last curve command.
    void Flush()
    {
        if (!FCubic.empty())
            FPath.AddBeziers(FCubic);
        // FQuad opens with the start point, so a collected run has at least three points and takes
        // the form of AddQBeziers that does not ask the companion for the last point.
        if (FQuad.size() > 1)
            FPath.AddQBeziers(FQuad);
        FCubic.clear();
        FQuad.clear();
    }

    // After a close, drawing goes on from the figure's start in a new figure.
    void BeginDrawing()
    {
        // In "M 10 10 h 5 z h 5" the second h first moves to (10, 10) and then draws to (15, 10).
        // The move waits until something is drawn, so a close at the end of the text adds no empty
        // figure.
        if (FNeedMove) {
            FPath.MoveTo(float(FX), float(FY));
            FNeedMove = false;
        }
        // Must run before Reach changes FX and FY, because the first drawing command of a figure
        // starts at the old current point.
        if (!FDrawn) {
            FStartX = FX;
            FStartY = FY;
        }
    }

    void Close()
    {
        // A close right after a move or after another close does nothing.
        if (!FDrawn)
            return;
        FPath.CloseFigure();
        FX = FStartX;
        FY = FStartY;
        FDrawn = false;
        FNeedMove = true;
    }

    void LineTo(double x, double y)
    {
        BeginDrawing();
        FPath.LineTo(float(x), float(y));
        Reach(x, y);
    }

    // The end of a drawing command.
    void Reach(double x, double y)
    {
        FX = x;
        FY = y;
        FDrawn = true;
    }

    void Cubic(double x1, double y1, double x2, double y2, double x, double y)
    {
        BeginDrawing();
        FCubic.push_back({ float(x1), float(y1) });
        FCubic.push_back({ float(x2), float(y2) });
        FCubic.push_back({ float(x), float(y) });
        FCtrlX = x2;
        FCtrlY = y2;
        Reach(x, y);
    }

    void Quadratic(double x1, double y1, double x, double y)
    {
        BeginDrawing();
        // Only the first segment of a run stores its start; later ones begin at the end point
        // already in the list.
        if (FQuad.empty())
            FQuad.push_back({ float(FX), float(FY) });
        FQuad.push_back({ float(x1), float(y1) });
        FQuad.push_back({ float(x), float(y) });
        FQCtrlX = x1;
        FQCtrlY = y1;
        Reach(x, y);
    }

    void Arc(double rx, double ry, double phi, bool large, bool sweep, double x, double y)
    {
        BeginDrawing();
        // The centre, angles and radii used below are those of the result, not the radii passed
        // in.
        const arcmath::TEndpointArc a = arcmath::EndpointToCentre(FX, FY, x, y, rx, ry, phi, large, sweep);
        if (a.Degenerate) {
            // As SVG reads it: no radius draws a straight line, equal end
            // points draw nothing.
            if (FX != x || FY != y)
                FPath.LineTo(float(x), float(y));
        } else if (std::isfinite(a.CX) && std::isfinite(a.CY)) {
            // The box of an upright arc is the centre minus and plus the radii, and AddArc wants
            // polar angles in degrees.
            if (phi == 0) {
                FPath.AddArc(float(a.CX - a.Rx), float(a.CY - a.Ry), float(2 * a.Rx), float(2 * a.Ry),
                    float(a.PolarStart * 180 / std::numbers::pi), float(a.PolarSweep * 180 / std::numbers::pi), 1.0f);
            } else {
                // A turned ellipse has no upright box for an arc record: the
                // arc goes in as curves, turned about its centre.
                TPointFArray pts;
                // Takes the parametric start and sweep in radians, unlike the polar angles given
                // to AddArc.
                arcmath::ArcToBezier(a.CX, a.CY, a.Rx, a.Ry, a.Theta1, a.Delta, pts);
                const double r = phi * std::numbers::pi / 180, c = std::cos(r), s = std::sin(r);
                TPointFArray turned;
                turned.reserve(pts.size());
                // Point 0 is the arc's start, which is already the current point, and AddBeziers
                // expects only controls and ends.
                for (size_t i = 1; i < pts.size(); ++i) {
                    const double dx = pts[i].X - a.CX, dy = pts[i].Y - a.CY;
                    turned.push_back({ float(a.CX + dx * c - dy * s), float(a.CY + dx * s + dy * c) });
                }
                FPath.AddBeziers(turned);
            }
        }
        // The current point moves even when nothing was drawn, so later relative commands still
        // count from the arc's stated end.
        Reach(x, y);
    }

    // Before the first command FLastCommand is 0, which matches no letter because the loop stops
    // at the terminator.
    bool LastWas(const char16_t* letters) const
    {
        for (const char16_t* p = letters; *p; ++p)
            if (*p == FLastCommand)
                return true;
        return false;
    }

    void Group(char16_t cmd, double first)
    {
        const bool rel = cmd >= u'a';
        // Read once, before the position changes, so all points of a relative curve count from the
        // segment's start: from (10, 10), "c 0 5 5 10 10 10" has controls (10, 15) and (15, 20)
        // and ends at (20, 20).
        const double ox = rel ? FX : 0, oy = rel ? FY : 0;
        switch (cmd) {
        case u'M':
        case u'm': {
            const double y = Num();
            FX = first + ox;
            FY = y + oy;
            FPath.MoveTo(float(FX), float(FY));
            FStartX = FX;
            FStartY = FY;
            FDrawn = false;
            // This move replaces the one still owed after a close.
            FNeedMove = false;
            break;
        }
        case u'L':
        case u'l': {
            const double y = Num();
            LineTo(first + ox, y + oy);
            break;
        }
        case u'H':
        case u'h': LineTo(first + ox, FY); break;
        case u'V':
        case u'v': LineTo(FX, first + oy); break;
        case u'C':
        case u'c': {
            // Separate declarators are evaluated from left to right. As arguments of one call, the
            // reads could happen in any order and mix up the coordinates.
            const double y1 = Num(), x2 = Num(), y2 = Num(), x = Num(), y = Num();
            Cubic(first + ox, y1 + oy, x2 + ox, y2 + oy, x + ox, y + oy);
            break;
        }
        case u'S':
        case u's': {
            const double y2 = Num(), x = Num(), y = Num();
            double x1 = FX, y1 = FY;
            // Mirrors the last second control about the current point: at (10, 0) with control (8,
            // 4) it gives (12, -4). After any other command the current point itself serves as the
            // first control.
            if (LastWas(u"CcSs")) {
                x1 = 2 * FX - FCtrlX;
                y1 = 2 * FY - FCtrlY;
            }
            Cubic(x1, y1, first + ox, y2 + oy, x + ox, y + oy);
            break;
        }
        case u'Q':
        case u'q': {
            const double y1 = Num(), x = Num(), y = Num();
            Quadratic(first + ox, y1 + oy, x + ox, y + oy);
            break;
        }
        case u'T':
        case u't': {
            const double y = Num();
            double x1 = FX, y1 = FY;
            // Quadratic stores the mirrored point as the new control, so a chain of T commands
            // goes on mirroring from it.
            if (LastWas(u"QqTt")) {
                x1 = 2 * FX - FQCtrlX;
                y1 = 2 * FY - FQCtrlY;
            }
            Quadratic(x1, y1, first + ox, y + oy);
            break;
        }
        case u'A':
        case u'a': {
            const double ry = Num(), phi = Num();
            // SVG lets flags touch each other and the next number, as in "0110" for 0, 1 and 10,
            // so they are not read with Num.
            const bool large = FScan.ReadInt1() == 1;
            const bool sweep = FScan.ReadInt1() == 1;
            const double x = Num(), y = Num();
            Arc(first, ry, phi, large, sweep, x + ox, y + oy);
            break;
        }
        default: break;
        }
        // Set after the switch, since S and T look at the command before them.
        FLastCommand = cmd;
    }

    TQzPath& FPath;
    TStringParser FScan;
    double FX = 0, FY = 0; // current point
    double FStartX = 0, FStartY = 0; // the figure's start
    double FCtrlX = 0, FCtrlY = 0; // second control point of the last cubic
    double FQCtrlX = 0, FQCtrlY = 0; // control point of the last quadratic
    char16_t FCommand = 0; // the command that numbers repeat
    char16_t FLastCommand = 0; // the last command executed, as written
    bool FDrawn = false; // something drawn since the figure started
    bool FNeedMove = false; // a close ended the last figure
    // FCubic holds three points per segment without a start; FQuad holds the start and then two
    // per segment.
    TPointFArray FCubic, FQuad;
};

} // namespace

void TQzPath::Parse(plat::StringView s)
{
    // Each call begins with a fresh reader at the origin, so a leading relative command does not
    // count from the end of what the path already holds.
    TPathDataReader(*this, s).Run();
}

} // namespace qz
