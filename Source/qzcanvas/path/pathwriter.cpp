// SVG path data of a custom path (TQzCustomPath::AsString).

#include <cmath>

#include "qzcanvas/path/custompath.h"
#include "qzcanvas/svg/svgwriter.h"

namespace qz {

namespace {

using K = TQzPathRecKind;

// Gives the value a reader sees after the text was rounded, so digits has to match the decimals
// written by the call beside it. Anything but 2 or 3 means four decimals.
double RoundTo(double v, int digits)
{
    const double scale = digits == 2 ? 100.0 : digits == 3 ? 1000.0 : 10000.0;
    return std::nearbyint(v * scale) / scale;
}

// Decides between relative and absolute output. The first record, and one that follows an arc, a
// close or another kind, is written absolute.
bool Continues(const TQzPathRec* prev)
{
    return prev && (prev->Kind == K::prMoveTo || prev->Kind == K::prLineTo || prev->Kind == K::prCurveTo);
}

// Walks the records once and writes each as SVG commands. Two positions run side by side: FCur and
// FStart are the true points used for comparisons, while the FR fields hold what the rounded text
// amounts to. Each method that writes a command must update both, or later relative numbers drift
// from the figure.
class TPathDataWriter {
public:
    TPathDataWriter(TQzSVGWriter& w, const TQzPathRec* recs, int32_t count)
        : W(w)
        , FRecs(recs)
        , FCount(count)
    {
    }

    void Run()
    {
        for (int32_t i = 0; i < FCount; ++i) {
            const TQzPathRec& r = FRecs[i];
            const TQzPathRec* prev = i ? &FRecs[i - 1] : nullptr;
            switch (r.Kind) {
            case K::prMoveTo: Move(r.Point); break;
            case K::prLineTo:
                // A line without a current point can only set one. A last line back to the
                // figure's start becomes a close, so the records of AddRectangle end in a close
                // rather than a fourth line.
                if (!FHaveCur)
                    Move(r.Point);
                else if (i == FCount - 1 && FHaveStart && SamePointF(r.Point, FStart))
                    Close();
                else if (Continues(prev))
                    LineRel(r.Point);
                else
                    LineAbs(r.Point);
                break;
            case K::prCurveTo: Curve(r, Continues(prev)); break;
            case K::prArc:
                // Records with too few points are skipped here and below, before their points are
                // indexed.
                if (r.Points.size() >= 3)
                    Arc(r.Points[0], r.Points[1], r.Points[2].X, r.Points[2].Y);
                break;
            case K::prCloseFigure: Close(); break;
            case K::prQCurveto:
                if (r.Points.empty())
                    break;
                EnsureCurrent();
                W.Com(u'Q');
                for (const plat::TPointF& p : r.Points)
                    W.FS(p.X).FS(p.Y);
                SetReader(RoundTo(r.Points.back().X, 4), RoundTo(r.Points.back().Y, 4));
                FCur = r.Points.back();
                break;
            case K::prPolyline:
                if (r.Points.empty())
                    break;
                // With a current point the first vertex is joined to it by a line; otherwise it
                // starts the figure.
                if (FHaveCur)
                    LineAbs(r.Points[0]);
                else
                    Move(r.Points[0]);
                for (size_t j = 1; j < r.Points.size(); ++j)
                    LineRel(r.Points[j]);
                break;
            case K::prEllipse:
                if (r.Points.size() >= 2)
                    Ellipse(r.Points[0], r.Points[1]);
                break;
            default: break;
            }
        }
    }

private:
    // What a reader of the text has as current point is tracked beside the
    // true one: relative numbers are taken from it, so that their rounding
    // does not add up along a long figure.
    void SetReader(double x, double y)
    {
        FRX = x;
        FRY = y;
    }

    void Move(const plat::TPointF& p)
    {
        W.Move(p.X, p.Y);
        SetReader(RoundTo(p.X, 2), RoundTo(p.Y, 2));
        // A close takes the reader back to the rounded start, not the true one, so that position
        // is kept as well.
        FRSX = FRX;
        FRSY = FRY;
        FCur = FStart = p;
        FHaveCur = FHaveStart = true;
    }

    // Curves need a start: the origin when nothing came before.
    void EnsureCurrent()
    {
        if (!FHaveCur)
            Move({});
    }

    void LineAbs(const plat::TPointF& p)
    {
        W.LineTo(p.X, p.Y);
        SetReader(RoundTo(p.X, 2), RoundTo(p.Y, 2));
        FCur = p;
    }

    void LineRel(const plat::TPointF& p)
    {
        // Measured from the reader's position: after a start at 0.333, written as 0.33, a line to
        // 1 gets 0.67 and lands on 1. The true difference of 0.667 would end at 0.997.
        const double dx = RoundTo(p.X - FRX, 4), dy = RoundTo(p.Y - FRY, 4);
        W.LineRel(dx, dy);
        SetReader(FRX + dx, FRY + dy);
        FCur = p;
    }

    void Close()
    {
        W.Z();
        SetReader(FRSX, FRSY);
        FCur = FStart;
    }

    void Curve(const TQzPathRec& r, bool relative)
    {
        if (r.Points.size() < 3)
            return;
        EnsureCurrent();
        if (relative) {
            W.Com(u'c');
            // The bound leaves out an incomplete last group of three.
            for (size_t j = 0; j + 2 < r.Points.size(); j += 3) {
                // Both controls and the end count from the segment's start, so the base stays
                // fixed for three points and moves on only after the end point.
                const double bx = FRX, by = FRY;
                for (size_t k = j; k < j + 3; ++k) {
                    const double dx = RoundTo(r.Points[k].X - bx, 3), dy = RoundTo(r.Points[k].Y - by, 3);
                    W.Add(dx, 3).AddChar(u' ').Add(dy, 3).AddChar(u',');
                    if (k == j + 2)
                        SetReader(bx + dx, by + dy);
                }
            }
            // Takes off the comma written after the last pair.
            W.DeletefromEnd(1);
        } else {
            W.Com(u'C');
            for (size_t k = 0; k < r.Points.size(); ++k) {
                if (k)
                    W.AddChar(u',');
                W.Add(double(r.Points[k].X), 3).AddChar(u' ').Add(double(r.Points[k].Y), 3);
            }
            W.AddChar(u' ');
            SetReader(RoundTo(r.Points.back().X, 3), RoundTo(r.Points.back().Y, 3));
        }
        // The end of the last whole segment: 7 points give index 5.
        FCur = r.Points[(r.Points.size() / 3) * 3 - 1];
    }

    void ArcTo(double rx, double ry, bool large, bool sweep, const plat::TPointF& end)
    {
        // The rotation is 0 because an arc record describes an ellipse in an upright box.
        W.Arc(rx, ry, 0, large, sweep, end.X, end.Y);
        SetReader(RoundTo(end.X, 4), RoundTo(end.Y, 4));
        FCur = end;
    }

    void Arc(const plat::TPointF& box, const plat::TPointF& size, double start, double sweep)
    {
        // SVG arcs run from the current point: without one, or away from the
        // arc's start, the arc would be drawn on another ellipse.
        const plat::TPointF from = TQzPath::ArcPoint(box.X, box.Y, size.X, size.Y, start);
        if (!FHaveCur)
            Move(from);
        else if (!SamePointF(FCur, from))
            LineAbs(from);
        const double rx = double(size.X) / 2, ry = double(size.Y) / 2;
        const plat::TPointF end = TQzPath::ArcPoint(box.X, box.Y, size.X, size.Y, start + sweep);
        // The sweep is tested too, because a very short arc may also have matching ends and must
        // not turn into a full ellipse.
        if (std::fabs(sweep) > 180 && SamePointF(from, end)) {
            // A whole turn ends where it starts, which SVG draws as nothing:
            // it goes out as two half turns.
            const double half = sweep > 0 ? 180.0 : -180.0;
            // For the box (0, 0, 100, 100) from 0 degrees this goes from (100, 50) to (0, 50), and
            // the next arc returns.
            ArcTo(rx, ry, false, sweep >= 0, TQzPath::ArcPoint(box.X, box.Y, size.X, size.Y, start + half));
            ArcTo(rx, ry, false, sweep >= 0, end);
            return;
        }
        // A sweep of 270 sets the large flag and 90 does not. Positive sweeps run clockwise on
        // screen, which is SVG's sweep flag 1.
        ArcTo(rx, ry, std::fabs(sweep) > 180, sweep >= 0, end);
    }

    void Ellipse(const plat::TPointF& box, const plat::TPointF& size)
    {
        const double rx = double(size.X) / 2, ry = double(size.Y) / 2;
        const float cy = float(box.Y + ry);
        const plat::TPointF right { float(box.X + 2 * rx), cy }, left { box.X, cy };
        // Starts a new figure at the right-hand point, whatever came before. For the box (0, 0,
        // 100, 50) the halves run from (100, 25) to (0, 25) and back; a single arc with equal ends
        // would draw nothing.
        Move(right);
        ArcTo(rx, ry, false, true, left);
        ArcTo(rx, ry, false, true, right);
        Close();
    }

    TQzSVGWriter& W;
    // Borrowed from the path, which must stay unchanged while Run works.
    const TQzPathRec* FRecs;
    int32_t FCount;
    // Meaningful only once FHaveCur and FHaveStart are set; Move sets both together.
    plat::TPointF FCur, FStart;
    bool FHaveCur = false, FHaveStart = false;
    // The reader's current point and its figure start, in double so that adding rounded steps
    // loses little.
    double FRX = 0, FRY = 0, FRSX = 0, FRSY = 0;
};

} // namespace

plat::String TQzCustomPath::AsString() const
{
    if (FCount == 0)
        return {};
    TQzSVGWriter w(4096);
    // Only the first FCount records are written, whatever the size of FRecs.
    TPathDataWriter(w, FRecs.data(), FCount).Run();
    return w.AsString();
}

} // namespace qz
