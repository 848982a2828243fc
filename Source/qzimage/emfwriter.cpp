/*
 * Builds an enhanced metafile (EMF) in memory from drawing calls: paths, strokes, clips, bitmaps
 * and text. Each call turns pixel coordinates into whole logical units, sixteen to the pixel, and
 * appends finished records to FRecords through Add, while the world transform scales the units
 * back. The writer remembers the pen, brush, font, text colour, fill mode and transform last
 * written, so that unchanged state costs no record; Restore has to drop that memory. Gradients and
 * bitmap paints become one mean colour, laid over white by their alpha. Finish comes last, since
 * the header it puts in front states the size and number of all records.
 */
#include "qzimage/emfwriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace qz {

namespace {

// Record types.
constexpr uint32_t EMR_HEADER = 1;
constexpr uint32_t EMR_POLYBEZIER = 2;
constexpr uint32_t EMR_POLYLINE = 4;
constexpr uint32_t EMR_POLYBEZIERTO = 5;
constexpr uint32_t EMR_POLYLINETO = 6;
constexpr uint32_t EMR_EOF = 14;
constexpr uint32_t EMR_SETBKMODE = 18;
constexpr uint32_t EMR_SETPOLYFILLMODE = 19;
constexpr uint32_t EMR_SETTEXTALIGN = 22;
constexpr uint32_t EMR_SETTEXTCOLOR = 24;
constexpr uint32_t EMR_MOVETOEX = 27;
constexpr uint32_t EMR_INTERSECTCLIPRECT = 30;
constexpr uint32_t EMR_SAVEDC = 33;
constexpr uint32_t EMR_RESTOREDC = 34;
constexpr uint32_t EMR_SETWORLDTRANSFORM = 35;
constexpr uint32_t EMR_SELECTOBJECT = 37;
constexpr uint32_t EMR_CREATEBRUSHINDIRECT = 39;
constexpr uint32_t EMR_DELETEOBJECT = 40;
constexpr uint32_t EMR_BEGINPATH = 59;
constexpr uint32_t EMR_ENDPATH = 60;
constexpr uint32_t EMR_CLOSEFIGURE = 61;
constexpr uint32_t EMR_FILLPATH = 62;
constexpr uint32_t EMR_STROKEPATH = 64;
constexpr uint32_t EMR_SELECTCLIPPATH = 67;
constexpr uint32_t EMR_EXTSELECTCLIPRGN = 75;
constexpr uint32_t EMR_STRETCHDIBITS = 81;
constexpr uint32_t EMR_EXTCREATEFONTINDIRECTW = 82;
constexpr uint32_t EMR_EXTTEXTOUTW = 84;
// The types ending in 16 carry the same points as their 32-bit twins in half the room; WritePoints
// picks between them.
constexpr uint32_t EMR_POLYBEZIER16 = 85;
constexpr uint32_t EMR_POLYLINE16 = 87;
constexpr uint32_t EMR_POLYBEZIERTO16 = 88;
constexpr uint32_t EMR_POLYLINETO16 = 89;
constexpr uint32_t EMR_EXTCREATEPEN = 95;

constexpr uint32_t RGN_AND = 1, RGN_COPY = 5;
// Stock objects have the high bit set and take no table slot, so one can be selected while the
// object in a slot is deleted and made again.
constexpr uint32_t kStockNullBrush = 0x80000005u, kStockBlackPen = 0x80000007u, kStockSystemFont = 0x8000000Du;
// Handle table slots: one of each kind is selected at a time.
constexpr uint32_t kPenSlot = 1, kBrushSlot = 2, kFontSlot = 3, kHandles = 4;

// Logical units per pixel.
constexpr double kUnits = 16;
// GDI keeps coordinates within 27 bits.
constexpr double kLimit = 134217727;

// Pixels to logical units: 1.03 gives 16.48 and so 16. The clamp comes before the cast, which
// would be undefined for a double outside int32_t. It does not catch NaN, so callers test their
// coordinates first.
int32_t Units(double V)
{
    return int32_t(std::clamp(std::nearbyint(V * kUnits), -kLimit, kLimit));
}

// Finite in the record's floats, and invertible there: GDI refuses a
// singular world transform and would draw the shape under the one before.
bool Finite(const plat::TDrawMatrix& M)
{
    // The same six values SetTransform writes. The linear part is divided by kUnits because points
    // are stored sixteen times larger; the offset is already in pixels. Under the identity, 10
    // pixels are stored as 160 units and 160 / 16 is 10 again.
    const double v[] = { M.XX / kUnits, M.YX / kUnits, M.XY / kUnits, M.YY / kUnits, M.X0, M.Y0 };
    // The negated comparison turns away NaN as well as values too large for a float.
    for (double x : v)
        if (!(std::fabs(x) < 3e38))
            return false;
    // The determinant is taken from the values as rounded to float: a tiny scale that is not zero
    // as a double may be zero once written.
    const float a = float(v[0]), b = float(v[1]), c = float(v[2]), d = float(v[3]);
    return double(a) * d - double(b) * c != 0;
}

bool Finite(const plat::TDrawPath& Path)
{
    for (const plat::TDrawPath::TSegment& s : Path.Segments()) {
        // Points held by the segment: three for a curve, none for a close, one for a move or line.
        // Only these entries of X and Y are looked at.
        const int n = s.Op == plat::TDrawPath::TOp::Curve ? 3 : s.Op == plat::TDrawPath::TOp::Close ? 0 : 1;
        for (int k = 0; k < n; ++k)
            if (!std::isfinite(s.X[k]) || !std::isfinite(s.Y[k]))
                return false;
    }
    return true;
}

// Straight 0xAARRGGBB with the alpha scaled, laid over white: what a
// player without alpha shows best on a page.
uint32_t OverWhite(double R, double G, double B, double A)
{
    // Mixes a channel with white by alpha: black (0) at alpha 0.5 gives 127.5, rounded to 128.
    auto ch = [A](double c) { return uint32_t(std::clamp(std::nearbyint(c * A + 255 * (1 - A)), 0.0, 255.0)); };
    // Red goes in the lowest byte, the reverse of the 0xAARRGGBB order of the paints. The top byte
    // stays 0, which lets Forget use 0xFFFFFFFF as a colour that matches none.
    return ch(R) | (ch(G) << 8) | (ch(B) << 16);
}

} // namespace

// One record: its type, then little-endian fields; Add fills in the size,
// padded to whole 32-bit words.
class TEmfWriter::TRecord {
public:
    explicit TRecord(uint32_t Type)
    {
        U32(Type);
        // Room for the size at byte 4, which Bytes fills in once the length is known.
        U32(0);
    }
    TRecord& U32(uint32_t V)
    {
        // Written byte by byte, so that the order in the file does not depend on the machine.
        for (int k = 0; k < 4; ++k)
            FBytes.push_back(char((V >> (8 * k)) & 0xFF));
        return *this;
    }
    TRecord& I32(int32_t V) { return U32(uint32_t(V)); }
    TRecord& U16(uint16_t V)
    {
        FBytes.push_back(char(V & 0xFF));
        FBytes.push_back(char(V >> 8));
        return *this;
    }
    TRecord& U8(uint8_t V)
    {
        FBytes.push_back(char(V));
        return *this;
    }
    TRecord& F32(double V)
    {
        const float f = float(V);
        uint32_t u;
        // The float's bit pattern is copied, not its value converted to an integer.
        std::memcpy(&u, &f, 4);
        return U32(u);
    }
    TRecord& Rect(int32_t L, int32_t T, int32_t R, int32_t B) { return I32(L).I32(T).I32(R).I32(B); }
    TRecord& Pad()
    {
        while (FBytes.size() % 4)
            FBytes.push_back(0);
        return *this;
    }
    size_t Size() const { return FBytes.size(); }
    // Pads the record, then stamps its full length, the type and size words included. A second
    // call gives the same bytes, but fields added after a call need another one to be counted.
    std::string& Bytes()
    {
        Pad();
        const auto n = uint32_t(FBytes.size());
        for (int k = 0; k < 4; ++k)
            FBytes[4 + size_t(k)] = char((n >> (8 * k)) & 0xFF);
        return FBytes;
    }

private:
    std::string FBytes;
};

TEmfWriter::TEmfWriter(int32_t Width, int32_t Height)
    : FWidth(std::max(1, Width))
    , FHeight(std::max(1, Height))
{
    // Text is placed at its baseline as the glyphs were, and never blots
    // out what is under it.
    TRecord bk(EMR_SETBKMODE);
    // Both settings are written before any Save, so that each later Restore returns to a state
    // that has them.
    Add(bk.U32(1));
    TRecord align(EMR_SETTEXTALIGN);
    Add(align.U32(24));
}

// The way into FRecords for all records but the header and the end record, which Finish makes.
// FCount must rise with each one, since the header states the count.
void TEmfWriter::Add(TRecord& R)
{
    FRecords += R.Bytes();
    ++FCount;
}

// Sets each remembered value to one that no real state has: empty keys, a colour with its top byte
// set, fill mode 0 where real modes are 1 and 2. The next use of each then writes its record
// again.
void TEmfWriter::Forget()
{
    FPenKey.clear();
    FBrushKey.clear();
    FFontKey.clear();
    FTextColor = 0xFFFFFFFFu;
    FFillMode = 0;
    FHaveTransform = false;
}

void TEmfWriter::Save()
{
    // The remembered state stays valid, since saving changes nothing that is selected.
    TRecord r(EMR_SAVEDC);
    Add(r);
    ++FDepth;
}

void TEmfWriter::Restore()
{
    // A Restore without its Save is dropped, so that the file does not pop a state that was not
    // pushed.
    if (FDepth == 0)
        return;
    --FDepth;
    TRecord r(EMR_RESTOREDC);
    // -1 stands for the state saved last.
    Add(r.I32(-1));
    // The restored state may hold other objects and another transform.
    Forget();
}

// Returns false, with nothing written, for a matrix the record cannot hold; the drawing methods
// then skip their shape, which would otherwise land under the previous transform.
bool TEmfWriter::SetTransform(const plat::TDrawMatrix& M)
{
    if (!Finite(M))
        return false;
    // The test of FHaveTransform matters after Forget, when FTransform still holds a matrix that
    // may no longer be in force.
    if (FHaveTransform && FTransform == M)
        return true;
    TRecord r(EMR_SETWORLDTRANSFORM);
    r.F32(M.XX / kUnits).F32(M.YX / kUnits).F32(M.XY / kUnits).F32(M.YY / kUnits).F32(M.X0).F32(M.Y0);
    Add(r);
    FHaveTransform = true;
    FTransform = M;
    return true;
}

void TEmfWriter::SetFillMode(plat::TFillRule Rule)
{
    // 1 is GDI's alternate mode and 2 its winding mode.
    const int mode = Rule == plat::TFillRule::EvenOdd ? 1 : 2;
    if (mode == FFillMode)
        return;
    TRecord r(EMR_SETPOLYFILLMODE);
    Add(r.U32(uint32_t(mode)));
    FFillMode = mode;
}

// Writes the path between a begin and an end record, without painting it. The caller follows with
// the record that fills, strokes or clips by it, and sets the transform beforehand. Move, Line,
// Line, Curve, Close becomes a move, one record of two line points, one of three curve points, and
// a close.
bool TEmfWriter::WritePath(const plat::TDrawPath& Path)
{
    using TOp = plat::TDrawPath::TOp;
    const auto& segs = Path.Segments();
    TRecord begin(EMR_BEGINPATH);
    Add(begin);
    size_t i = 0;
    while (i < segs.size()) {
        const TOp op = segs[i].Op;
        if (op == TOp::Move) {
            TRecord r(EMR_MOVETOEX);
            Add(r.I32(Units(segs[i].X[0])).I32(Units(segs[i].Y[0])));
            ++i;
            continue;
        }
        if (op == TOp::Close) {
            TRecord r(EMR_CLOSEFIGURE);
            Add(r);
            ++i;
            continue;
        }
        // A run of lines or of curves: one record of all their points.
        size_t j = i;
        std::vector<int32_t> pts;
        // The run ends where the kind of segment changes. The "To" records go on from the current
        // point, so the starting point is not repeated.
        while (j < segs.size() && segs[j].Op == op) {
            for (int k = 0; k < (op == TOp::Curve ? 3 : 1); ++k) {
                pts.push_back(Units(segs[j].X[k]));
                pts.push_back(Units(segs[j].Y[k]));
            }
            ++j;
        }
        if (op == TOp::Curve)
            WritePoints(EMR_POLYBEZIERTO16, EMR_POLYBEZIERTO, pts);
        else
            WritePoints(EMR_POLYLINETO16, EMR_POLYLINETO, pts);
        i = j;
    }
    TRecord end(EMR_ENDPATH);
    Add(end);
    return true;
}

// Pts holds x and y in turn, so its length must be even. The bounding box comes first and is 32
// bits wide in both forms; the count after it is of points, not numbers.
void TEmfWriter::WritePoints(uint32_t Type16, uint32_t Type32, const std::vector<int32_t>& Pts)
{
    if (Pts.empty())
        return;
    // One coordinate out of range puts the whole run in 32 bits. At sixteen units to the pixel,
    // 32767 is just under 2048 pixels.
    const bool small = std::all_of(Pts.begin(), Pts.end(), [](int32_t v) { return v >= -32768 && v <= 32767; });
    int32_t l = Pts[0], t = Pts[1], r = Pts[0], b = Pts[1];
    for (size_t k = 0; k < Pts.size(); k += 2) {
        l = std::min(l, Pts[k]);
        r = std::max(r, Pts[k]);
        t = std::min(t, Pts[k + 1]);
        b = std::max(b, Pts[k + 1]);
    }
    TRecord rec(small ? Type16 : Type32);
    rec.Rect(l, t, r, b).U32(uint32_t(Pts.size() / 2));
    // The casts keep the sign in two's complement: -5 is written as 0xFFFB.
    for (int32_t v : Pts)
        small ? rec.U16(uint16_t(int16_t(v))) : rec.I32(v);
    Add(rec);
}

// Strokes the path one figure at a time with the pen already selected. A closed figure goes
// through WritePath and a stroke record; an open one is written directly as a polyline or a Bézier
// record.
void TEmfWriter::StrokeFigures(const plat::TDrawPath& Path)
{
    using TOp = plat::TDrawPath::TOp;
    const auto& segs = Path.Segments();
    size_t i = 0;
    while (i < segs.size()) {
        // Starts past segment i, or a figure's own move would end it at once. A close does not end
        // the figure: what follows it up to the next move still belongs to it.
        size_t j = i + 1;
        while (j < segs.size() && segs[j].Op != TOp::Move)
            ++j;
        // Segments i .. j - 1: one figure, from its move.
        const bool closed
            = std::any_of(segs.begin() + i, segs.begin() + j, [](const auto& s) { return s.Op == TOp::Close; });
        const bool curves
            = std::any_of(segs.begin() + i, segs.begin() + j, [](const auto& s) { return s.Op == TOp::Curve; });
        if (closed) {
            // Its joins go all round: a path of its own.
            plat::TDrawPath figure;
            for (size_t k = i; k < j; ++k) {
                const auto& s = segs[k];
                if (s.Op == TOp::Move)
                    figure.MoveTo(s.X[0], s.Y[0]);
                else if (s.Op == TOp::Line)
                    figure.LineTo(s.X[0], s.Y[0]);
                else if (s.Op == TOp::Curve)
                    figure.CurveTo(s.X[0], s.Y[0], s.X[1], s.Y[1], s.X[2], s.Y[2]);
                else
                    figure.Close();
            }
            WritePath(figure);
            const plat::TDrawRect b = figure.Bounds();
            TRecord r(EMR_STROKEPATH);
            Add(r.Rect(Units(b.Left), Units(b.Top), Units(b.Right), Units(b.Bottom)));
        } else if (j - i > 1) {
            // These records do not use the current point, so the figure's start is their first
            // point. A figure that is only a move has nothing to stroke and is left out.
            std::vector<int32_t> pts;
            double x = segs[i].X[0], y = segs[i].Y[0];
            pts.push_back(Units(x));
            pts.push_back(Units(y));
            for (size_t k = i + 1; k < j; ++k) {
                const auto& s = segs[k];
                // A Bézier record needs one point and then three per stretch, so lines among
                // curves need two control points. At thirds of the way they keep the line
                // straight: from 0 to 9 they are 3 and 6, then the end 9.
                if (curves && s.Op == TOp::Line) {
                    // A straight stretch as the curve that runs along it.
                    for (double f : { 1.0 / 3, 2.0 / 3 }) {
                        pts.push_back(Units(x + (s.X[0] - x) * f));
                        pts.push_back(Units(y + (s.Y[0] - y) * f));
                    }
                }
                for (int n = 0; n < (s.Op == TOp::Curve ? 3 : 1); ++n) {
                    pts.push_back(Units(s.X[n]));
                    pts.push_back(Units(s.Y[n]));
                }
                // A curve ends at its third point, a line at its only one; the next stretch starts
                // there.
                const int last = s.Op == TOp::Curve ? 2 : 0;
                x = s.X[last];
                y = s.Y[last];
            }
            if (curves)
                WritePoints(EMR_POLYBEZIER16, EMR_POLYBEZIER, pts);
            else
                WritePoints(EMR_POLYLINE16, EMR_POLYLINE, pts);
        }
        i = j;
    }
}

// Reduces a paint to one opaque colour, as SelectBrush, SelectPen and the text colour take no
// alpha or pattern. Returns false, leaving ColorRef unset, when nothing would show; callers then
// write no records.
bool TEmfWriter::PaintColor(const plat::TDrawPaint& Paint, uint32_t& ColorRef)
{
    using TKind = plat::TDrawPaint::TKind;
    double r = 0, g = 0, b = 0, a = 0;
    auto split = [](uint32_t c, double& R, double& G, double& B, double& A) {
        A = ((c >> 24) & 0xFF) / 255.0;
        R = (c >> 16) & 0xFF;
        G = (c >> 8) & 0xFF;
        B = c & 0xFF;
    };
    if (Paint.Kind() == TKind::Solid)
        split(Paint.Color(), r, g, b, a);
    else if (Paint.Kind() == TKind::Bitmap) {
        // The mean of (a sample of) its premultiplied pixels.
        const plat::TBitmap32* src = Paint.Source();
        if (!src || src->Empty())
            return false;
        // Aims at about 4096 samples: 640 x 640 pixels give a step of 10 and so 64 x 64 samples.
        // Small pictures are read whole. The product is taken as a double so that it cannot
        // overflow an int.
        const int step = std::max(1, int(std::sqrt(double(src->Width()) * src->Height() / 4096)));
        double n = 0;
        for (int y = 0; y < src->Height(); y += step)
            for (int x = 0; x < src->Width(); x += step) {
                const uint32_t c = src->ScanLine(y)[x];
                a += ((c >> 24) & 0xFF) / 255.0;
                r += (c >> 16) & 0xFF;
                g += (c >> 8) & 0xFF;
                b += c & 0xFF;
                n += 1;
            }
        // All samples are clear: there is no colour to show, and the divisions below would be by
        // zero.
        if (a <= 0)
            return false;
        // Premultiplied sums over the summed alpha give the straight colour. One opaque red pixel
        // and one clear one give red 255 / 1 and alpha 1 / 2. The alpha must be divided last,
        // since the colours need its sum.
        r /= a;
        g /= a;
        b /= a;
        a /= n;
    } else {
        // The mean along the gradient: each stretch between two stops at
        // the mean of their colours, the ends padded.
        const auto& stops = Paint.Stops();
        if (stops.empty())
            return false;
        double prev = 0;
        double pr, pg, pb, pa;
        split(stops.front().Color, pr, pg, pb, pa);
        // Colours are weighted by alpha as well as by length, so that a clear stop does not tint
        // the result.
        auto add = [&](double w, double R, double G, double B, double A) {
            r += w * R * A;
            g += w * G * A;
            b += w * B * A;
            a += w * A;
        };
        for (const plat::TGradientStop& s : stops) {
            // A stop placed before the one ahead of it is moved up to it, which makes its stretch
            // zero long.
            const double at = std::clamp(s.Offset, prev, 1.0);
            double sr, sg, sb, sa;
            split(s.Color, sr, sg, sb, sa);
            // Half the stretch goes to each end's colour. For black at 0 and white at 1 the
            // stretch from 0 to 1 gives each a weight of 0.5, a mean of 127.5. Before the first
            // stop both halves are that stop's own colour.
            add((at - prev) / 2, pr, pg, pb, pa);
            add((at - prev) / 2, sr, sg, sb, sa);
            prev = at;
            pr = sr, pg = sg, pb = sb, pa = sa;
        }
        // The rest after the last stop keeps its colour. The weights now add up to 1, so a is
        // already the mean alpha.
        add(1 - prev, pr, pg, pb, pa);
        if (a <= 0)
            return false;
        r /= a;
        g /= a;
        b /= a;
    }
    a *= std::clamp(Paint.Opacity, 0.0, 1.0);
    // Less than half a step of an 8-bit alpha counts as invisible. Written as a negation so that
    // NaN is turned away too.
    if (!(a >= 0.5 / 255))
        return false;
    ColorRef = OverWhite(r, g, b, std::min(a, 1.0));
    return true;
}

// The slot's object made anew by Make: a stock object is selected first,
// since a selected object is not deleted.
void TEmfWriter::ReplaceObject(uint32_t Slot, uint32_t Stock, TRecord& Make)
{
    TRecord stock(EMR_SELECTOBJECT);
    Add(stock.U32(Stock));
    TRecord del(EMR_DELETEOBJECT);
    Add(del.U32(Slot));
    // Make must name the same slot in its first field, or the select below would not pick up the
    // new object.
    Add(Make);
    TRecord sel(EMR_SELECTOBJECT);
    Add(sel.U32(Slot));
}

void TEmfWriter::SelectBrush(uint32_t ColorRef)
{
    // The colour is the only thing that varies: the brush is solid, with no hatch.
    const std::string key = std::to_string(ColorRef);
    if (key == FBrushKey)
        return;
    TRecord make(EMR_CREATEBRUSHINDIRECT);
    ReplaceObject(kBrushSlot, kStockNullBrush, make.U32(kBrushSlot).U32(0).U32(ColorRef).U32(0));
    FBrushKey = key;
}

void TEmfWriter::SelectPen(uint32_t ColorRef, const plat::TStrokeStyle& Style)
{
    // Geometric pens: their widths and dashes go through the world
    // transform as the shape's points do.
    uint32_t style = 0x00010000u;
    // Any cap but round or square becomes flat, and on the next line any join but round or bevel
    // becomes a miter.
    style |= Style.Cap == plat::TLineCap::Round ? 0x0u : Style.Cap == plat::TLineCap::Square ? 0x100u : 0x200u;
    style |= Style.Join == plat::TLineJoin::Round ? 0x0u : Style.Join == plat::TLineJoin::Bevel ? 0x1000u : 0x2000u;
    std::vector<uint32_t> dashes;
    // Dash lengths in logical units, at least 1 so that an empty dash or gap remains an entry: 1.5
    // pixels are 24, and 0 becomes 1.
    for (double d : Style.Dashes)
        dashes.push_back(std::isfinite(d) ? uint32_t(std::clamp(std::nearbyint(d * kUnits), 1.0, kLimit)) : 1u);
    // An odd list repeats, as in SVG.
    if (dashes.size() % 2) {
        // Copied first, since a vector's own range may not be inserted into itself. 5, 3, 2
        // becomes 5, 3, 2, 5, 3, 2, so that dashes and gaps still pair up.
        const std::vector<uint32_t> once = dashes;
        dashes.insert(dashes.end(), once.begin(), once.end());
    }
    // GDI takes at most 16 entries.
    if (dashes.size() > 16)
        dashes.resize(16);
    // The cut to 16 leaves an even number, so the list still ends with a gap. Without dashes the
    // low bits stay 0, a solid pen.
    if (!dashes.empty())
        style |= 7; // user style
    // At least one unit, a sixteenth of a pixel before the transform, so that a thin line does not
    // round to width 0.
    const auto width = uint32_t(std::clamp(std::nearbyint(Style.Width * kUnits), 1.0, kLimit));
    // The key is built from the rounded numbers that go into the record, so styles that would
    // write the same pen share it.
    std::string key = std::to_string(ColorRef) + "/" + std::to_string(style) + "/" + std::to_string(width);
    for (uint32_t d : dashes) {
        key += ',';
        key += std::to_string(d);
    }
    if (key == FPenKey)
        return;
    TRecord make(EMR_EXTCREATEPEN);
    // No pattern bitmap: its offsets point past the pen and its sizes are 0.
    const auto size = uint32_t(8 + 20 + 24 + 4 * dashes.size());
    // The size adds up the record: 8 bytes of type and size, these five fields (20), the six below
    // (24) and 4 for each dash. Two dashes make 60. A field added here must be counted there too.
    make.U32(kPenSlot).U32(size).U32(0).U32(size).U32(0);
    make.U32(style).U32(width).U32(0).U32(ColorRef).U32(0).U32(uint32_t(dashes.size()));
    for (uint32_t d : dashes)
        make.U32(d);
    ReplaceObject(kPenSlot, kStockBlackPen, make);
    FPenKey = key;
}

void TEmfWriter::SelectFont(const plat::TFontHandle& Face, double EmPixels)
{
    // A negative height asks GDI for the em size rather than the height of the line cell: 12
    // pixels become -192.
    const int32_t height = -std::max(1, int32_t(std::clamp(std::nearbyint(EmPixels * kUnits), 1.0, kLimit)));
    // 31 characters at most, which leaves a zero to end the name in the record's 32 places.
    // Without a face the name is empty and the weight 400.
    const std::u16string family = Face ? std::u16string(Face->FamilyName()).substr(0, 31) : std::u16string();
    const int weight = Face ? Face->Weight() : 400;
    const bool italic = Face && Face->Italic();
    std::string key = std::to_string(height) + "/" + std::to_string(weight) + (italic ? "i" : "") + "/";
    // The name goes in as numbers, since its 16-bit characters do not fit the key's bytes.
    for (char16_t c : family)
        key += std::to_string(int(c)) + ",";
    if (key == FFontKey)
        return;
    TRecord make(EMR_EXTCREATEFONTINDIRECTW);
    make.U32(kFontSlot).I32(height).I32(0).I32(0).I32(0).I32(weight);
    // Italic, underline, strike-out, default character set, default
    // precisions, antialiased quality, default pitch and family.
    make.U8(italic ? 1 : 0).U8(0).U8(0).U8(1).U8(0).U8(0).U8(4).U8(0);
    for (size_t k = 0; k < 32; ++k)
        make.U16(k < family.size() ? uint16_t(family[k]) : 0);
    ReplaceObject(kFontSlot, kStockSystemFont, make);
    FFontKey = key;
}

// Narrows the clip to the part inside the path; it does not widen it. ResetClip or Restore does
// that.
void TEmfWriter::ClipPath(const plat::TDrawPath& Path, plat::TFillRule Rule, const plat::TDrawMatrix& M)
{
    if (Path.Empty() || !Finite(Path) || !Finite(M)) {
        // Nothing is inside: an empty rectangle narrows the clip to none.
        TRecord r(EMR_INTERSECTCLIPRECT);
        Add(r.Rect(0, 0, 0, 0));
        return;
    }
    // Cannot fail here, as M was tested above. Transform and fill mode go ahead of the path they
    // apply to.
    SetTransform(M);
    SetFillMode(Rule);
    WritePath(Path);
    TRecord r(EMR_SELECTCLIPPATH);
    // Intersects with the clip in force, so clips set one after another add up.
    Add(r.U32(RGN_AND));
}

void TEmfWriter::ResetClip()
{
    TRecord r(EMR_EXTSELECTCLIPRGN);
    // No region data together with a copy means the default clip: the whole picture.
    Add(r.U32(0).U32(RGN_COPY));
}

// The tests run before anything is written, and SetTransform, which may add a record, comes last
// among them, so a skipped shape leaves no trace. The brush is selected before the path, so that
// the fill follows the path directly.
void TEmfWriter::Fill(
    const plat::TDrawPath& Path, const plat::TDrawPaint& Paint, plat::TFillRule Rule, const plat::TDrawMatrix& M)
{
    uint32_t color;
    if (Path.Empty() || !PaintColor(Paint, color) || !Finite(Path) || !SetTransform(M))
        return;
    SetFillMode(Rule);
    SelectBrush(color);
    WritePath(Path);
    const plat::TDrawRect b = Path.Bounds();
    TRecord r(EMR_FILLPATH);
    Add(r.Rect(Units(b.Left), Units(b.Top), Units(b.Right), Units(b.Bottom)));
}

void TEmfWriter::Stroke(const plat::TDrawPath& Path, const plat::TDrawPaint& Paint, const plat::TStrokeStyle& Style,
    const plat::TDrawMatrix& M)
{
    // Among the tests below, !(Width > 0) turns away zero, negative and NaN widths; an infinite
    // one needs a test of its own.
    uint32_t color;
    if (Path.Empty() || !(Style.Width > 0) || !std::isfinite(Style.Width) || !PaintColor(Paint, color) || !Finite(Path)
        || !SetTransform(M))
        return;
    SelectPen(color, Style);
    // Open figures as lines and curves of their own, so that no reader
    // takes the end of a path for a closing.
    StrokeFigures(Path);
}

void TEmfWriter::PaintAll(const plat::TDrawPaint& Paint, const plat::TDrawMatrix&)
{
    // The whole picture, which the clip cuts down.
    plat::TDrawPath p;
    // Measured in the picture's own pixels, so the caller's matrix is left out.
    p.Rectangle(0, 0, FWidth, FHeight);
    Fill(p, Paint, plat::TFillRule::Winding, {});
}

void TEmfWriter::DrawBitmap(const plat::TBitmap32& Source, const plat::TDrawRect& Src, const plat::TDrawRect& Dest,
    double Opacity, const plat::TDrawMatrix& M)
{
    if (Source.Empty() || Src.IsEmpty() || Dest.IsEmpty() || !(Opacity > 0))
        return;
    const double vs[] = { Src.Left, Src.Top, Src.Right, Src.Bottom, Dest.Left, Dest.Top, Dest.Right, Dest.Bottom };
    if (!std::all_of(std::begin(vs), std::end(vs), [](double v) { return std::isfinite(v); }))
        return;
    // The source area grows outwards to whole pixels and is cut to the bitmap: 1.3 to 4.2 reads
    // columns 1 to 4, a width of 4.
    const int l = std::clamp(int(std::floor(Src.Left)), 0, Source.Width());
    const int t = std::clamp(int(std::floor(Src.Top)), 0, Source.Height());
    const int rr = std::clamp(int(std::ceil(Src.Right)), 0, Source.Width());
    const int b = std::clamp(int(std::ceil(Src.Bottom)), 0, Source.Height());
    const int w = rr - l, h = b - t;
    // A record's size is 32 bits.
    if (w <= 0 || h <= 0 || double(w) * h * 4 > 1e9 || !SetTransform(M))
        return;
    // The limit of 1e9 bytes tested above keeps this product within 32 bits.
    const uint32_t bits = uint32_t(w) * uint32_t(h) * 4;
    TRecord r(EMR_STRETCHDIBITS);
    const int32_t x0 = Units(Dest.Left), y0 = Units(Dest.Top);
    // At least one unit each way, so that a tiny target still has an area.
    const int32_t cx = std::max(1, Units(Dest.Right) - x0), cy = std::max(1, Units(Dest.Bottom) - y0);
    r.Rect(x0, y0, x0 + cx, y0 + cy);
    r.I32(x0).I32(y0).I32(0).I32(0).I32(w).I32(h);
    // Offsets from the start of the record: 80 bytes of fixed fields, then 40 of bitmap
    // information, so the pixels start at 120. They must change if a field is added before them.
    r.U32(80).U32(40).U32(120).U32(bits);
    r.U32(0).U32(0x00CC0020u); // colours in the bits; copied
    r.I32(cx).I32(cy);
    // The bitmap information: 32 bits a pixel, rows bottom-up.
    r.U32(40).I32(w).I32(h).U16(1).U16(32).U32(0).U32(bits).I32(3780).I32(3780).U32(0).U32(0);
    // Colours laid over white for players that copy them; the alpha byte
    // kept for those that blend.
    for (int y = b - 1; y >= t; --y) {
        const uint32_t* row = Source.ScanLine(y);
        for (int x = l; x < rr; ++x) {
            const uint32_t c = row[x];
            const double a = ((c >> 24) & 0xFF) / 255.0;
            // Undoes the premultiplication. A clear pixel has no colour to recover; with alpha 0
            // OverWhite makes it white.
            const double k = a > 0 ? 1 / a : 0;
            // A half-clear red, 0x80800000, is brought back to red 255, then mixed to 255, 127,
            // 127.
            const uint32_t ref = OverWhite(((c >> 16) & 0xFF) * k, ((c >> 8) & 0xFF) * k, (c & 0xFF) * k, a * Opacity);
            // A bitmap stores blue first, while ref has red lowest, hence the shifts from high to
            // low. With the alpha byte a pixel is four bytes, so rows need no padding.
            r.U8(uint8_t((ref >> 16) & 0xFF)).U8(uint8_t((ref >> 8) & 0xFF)).U8(uint8_t(ref & 0xFF));
            r.U8(uint8_t(std::nearbyint(a * Opacity * 255)));
        }
    }
    Add(r);
}

void TEmfWriter::DrawGlyphs(const plat::TFontHandle& Face, double EmPixels,
    std::span<const plat::TGlyphPlacement> Glyphs, const plat::TDrawPaint& Paint, plat::StringView Text,
    const plat::TDrawMatrix& M)
{
    uint32_t color;
    if (Glyphs.empty() || !(EmPixels > 0) || !std::isfinite(EmPixels) || !PaintColor(Paint, color))
        return;
    // One bad position drops the whole run, before any record is written.
    for (const plat::TGlyphPlacement& g : Glyphs)
        if (!std::isfinite(g.X) || !std::isfinite(g.Y))
            return;
    if (!SetTransform(M))
        return;
    SelectFont(Face, EmPixels);
    // Text colour is a setting and not an object, so it has no slot and is remembered by value.
    if (color != FTextColor) {
        TRecord r(EMR_SETTEXTCOLOR);
        Add(r.U32(color));
        FTextColor = color;
    }
    // The characters, each cluster's at its first glyph, when the run goes
    // left to right on one baseline; else the glyphs themselves, each at its
    // place.
    bool asText = !Text.empty();
    // Text is kept only if clusters point inside Text, do not go backwards, and all glyphs share
    // the first one's Y. A right-to-left run, whose clusters fall, goes out as glyphs.
    for (size_t k = 0; asText && k < Glyphs.size(); ++k)
        asText = Glyphs[k].Cluster < Text.size() && Glyphs[k].Y == Glyphs[0].Y
            && (k == 0 || Glyphs[k].Cluster >= Glyphs[k - 1].Cluster);
    std::vector<uint16_t> chars;
    std::vector<int32_t> dx;
    if (asText) {
        // The X of each character that starts a cluster; NaN marks those that belong to the
        // cluster before them.
        std::vector<double> at(Text.size(), std::numeric_limits<double>::quiet_NaN());
        for (const plat::TGlyphPlacement& g : Glyphs)
            if (std::isnan(at[g.Cluster]))
                at[g.Cluster] = g.X;
        // The first character needs a position even if no glyph names cluster 0, since advances
        // are measured from it.
        at[0] = Glyphs[0].X;
        // Nothing follows the last character, so it gets the mean step between glyphs, or half an
        // em when there is one glyph.
        const double last
            = Glyphs.size() > 1 ? (Glyphs.back().X - Glyphs[0].X) / double(Glyphs.size() - 1) : EmPixels / 2;
        // A cluster's advance goes to its last character, the others none.
        size_t start = 0;
        // Three characters with clusters 0 and 2 at X 0 and 10 get the advances 0, 160 and 160:
        // the second ends the first cluster and carries its width. Differences of rounded
        // positions are used, so that rounding does not build up along the run.
        for (size_t c = 0; c < Text.size(); ++c) {
            chars.push_back(uint16_t(Text[c]));
            if (!std::isnan(at[c]))
                start = c;
            const size_t next = c + 1;
            if (next < Text.size() && std::isnan(at[next]))
                dx.push_back(0);
            else
                dx.push_back(next < Text.size() ? Units(at[next]) - Units(at[start]) : Units(last));
        }
    } else {
        for (size_t k = 0; k < Glyphs.size(); ++k) {
            // The record has 16 bits for a glyph index, so larger ones are held at 0xFFFF.
            chars.push_back(uint16_t(std::min<uint32_t>(Glyphs[k].GlyphId, 0xFFFF)));
            dx.push_back(k + 1 < Glyphs.size() ? Units(Glyphs[k + 1].X) - Units(Glyphs[k].X) : Units(EmPixels / 2));
        }
    }
    // Writes Count entries of chars and dx from From on as one text record starting at X, Y.
    // Options tells whether chars holds characters or glyph indices.
    auto write = [&](size_t From, size_t Count, double X, double Y, uint32_t Options) {
        const auto n = uint32_t(Count);
        // Length of the characters padded to whole words: 3 characters are 6 bytes and take 8. It
        // must agree with the Pad after them, as the advances are found by it.
        const uint32_t strBytes = (n * 2 + 3) & ~3u;
        TRecord r(EMR_EXTTEXTOUTW);
        const int32_t x = Units(X), y = Units(Y);
        // A box that holds the run's glyphs, for players that cull by it.
        auto at = [](double v) { return int32_t(std::clamp(v, -kLimit, kLimit)); };
        const double em = EmPixels * kUnits;
        r.Rect(at(x - em), at(y - em), at(x + em * (n + 1.0)), at(y + em));
        r.U32(2).F32(1).F32(1); // advanced graphics mode: the transform applies
        // The fixed fields take 76 bytes, so the characters start there and the advances follow at
        // 76 + strBytes. The rectangle is empty, as the text is not clipped to one.
        r.I32(x).I32(y).U32(n).U32(76).U32(Options).Rect(0, 0, -1, -1).U32(76 + strBytes);
        for (size_t k = From; k < From + Count; ++k)
            r.U16(chars[k]);
        r.Pad();
        for (size_t k = From; k < From + Count; ++k)
            r.I32(dx[k]);
        Add(r);
    };
    // Glyph indices go out one to a record, so that each can have its own X and Y.
    if (asText)
        write(0, chars.size(), Glyphs[0].X, Glyphs[0].Y, 0);
    else
        for (size_t k = 0; k < Glyphs.size(); ++k)
            write(k, 1, Glyphs[k].X, Glyphs[k].Y, 0x10); // glyph indices
}

// Puts header, records and end record together. It only reads the collected records, so a second
// call gives the same file. A Save still open is not closed here.
std::string TEmfWriter::Finish()
{
    TRecord eof(EMR_EOF);
    // The end record is 20 bytes long and repeats that length in its last field; it has no palette
    // entries.
    eof.U32(0).U32(16).U32(20);
    const std::string tail = eof.Bytes();
    // The frame in hundredths of a millimetre at 96 pixels to the inch.
    const auto frame = [](int32_t px) { return int32_t(std::min(std::nearbyint(px * 2540.0 / 96), 2147483647.0)); };
    TRecord h(EMR_HEADER);
    // The bounds reach the far edge of the last pixel: readers that size the
    // picture by them (not by the frame) keep all of it.
    h.Rect(0, 0, FWidth, FHeight).Rect(0, 0, frame(FWidth), frame(FHeight));
    h.U32(0x464D4520u).U32(0x00010000u);
    // The length of the header written here, needed before the header is complete, since the total
    // size is one of its fields. It must follow any change to those fields.
    const size_t headerSize = 108;
    // The two extra records are the header and the end record, which do not pass through Add.
    h.U32(uint32_t(headerSize + FRecords.size() + tail.size())).U32(FCount + 2);
    // The handle count covers slots 1 to 3 and index 0, which the format keeps for itself.
    h.U16(uint16_t(kHandles)).U16(0).U32(0).U32(0).U32(0);
    // The reference device: a 1920 x 1080 screen at 96 to the inch.
    h.I32(1920).I32(1080).I32(508).I32(286);
    h.U32(0).U32(0).U32(0);
    // The same size in micrometres, where the height needs no rounding.
    h.I32(508000).I32(285750);
    std::string out = h.Bytes();
    out.reserve(out.size() + FRecords.size() + tail.size());
    out += FRecords;
    out += tail;
    return out;
}

} // namespace qz
