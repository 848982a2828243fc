// Tilted pies and donuts: side walls, curved walls, tops and labels in
// three passes, then the legend.

#include <cmath>
#include <deque>

#include "htmlpars/text/colors.h"
#include "qzcanvas/svg/svgwriter.h"
#include "qzreports/charttypes.h"
#include "qzutils/colorutils.h"
#include "qzutils/numutils.h"

namespace qz {

using plat::String;

namespace {

struct TPt {
    double x = 0;
    double y = 0;
};

// Gives a point relative to the centre; X and Y in Process add cx and cy. SVG's y axis points
// down, so 90 degrees is the bottom and growing angles run clockwise on screen.
TPt OnEllipse(double a, double b, double deg)
{
    const double r = deg * M_PI / 180;
    return { a * std::cos(r), b * std::sin(r) };
}

int SignOf(double v)
{
    return v > 0 ? 1 : v < 0 ? -1 : 0;
}

} // namespace

void TQzChartTypePie::Process(TQzChartProcessor& Chart, TQzXMLNode* Series, TQzXMLNode* Data, const String& xfield,
    const String& yfield, const String& stackfield, TQzSVGWriter& SVG, const plat::TRectF& R)
{
    (void)stackfield;
    int32_t p = 30;
    if (!plat::TryStrToInt(Series->GetAttribute(u"percent3d"), p))
        p = 30;
    const int donut = RoundEven(FastStrToFloat(Series->GetAttribute(u"donut")));
    const int startangle = RoundEven(FastStrToFloat(Series->GetAttribute(u"startangle")));
    const bool ccw = Series->GetAttribute(u"direction") == u"ccw";
    const bool marks = Series->GetAttribute(u"marks") != u"false";
    const double k = 1 + double(p) / 100;
    // A quarter of the height competes with a third of the width left after 180 units, and neither
    // bound goes below 20. For an area of 600 by 400 and p = 30, k is 1.3, the height gives 100
    // and the width 108, so ry is 100, rx 130 and depth 20.
    const int ry = std::min(std::max(RoundEven((R.Bottom - R.Top) / 4), 20), std::max(RoundEven((R.Right - R.Left - 180) / k / 3), 20));
    const int rx = RoundEven(ry * k);
    const int depth = RoundEven(double(rx * p) / 200);
    const int cx = RoundEven((R.Left + R.Right) / 2);
    const int cy = RoundEven((R.Top + R.Bottom) / 2) - depth;
    const int iry = RoundEven(double(donut) * rx / 100);
    const int irx = RoundEven(iry * k);
    const int count = Data ? Data->Count() : 0;
    std::vector<float> values;
    float total = 0;
    for (int i = 0; i < count; ++i) {
        values.push_back(float(Chart.RowValue(i, yfield)));
        total += values.back();
    }
    // Leaves before the divisions by total below; missing Data or values summing to zero end here
    // with neither slices nor legend.
    if (total == 0)
        return;
    int significant = 0;
    for (float v : values)
        if (v / total > 0.005)
            ++significant;
    // With fewer than two slices above half a percent the pie is drawn as one closed ellipse.
    // Values 998 and 2 have shares 0.998 and 0.002, so whole is true and the second is not drawn.
    const bool whole = significant < 2;

    struct TSlice {
        bool drawn = false;
        double a1 = 0, a2 = 0, mid = 0;
        bool large = false;
        TPt P1, P2, I1, I2, M, L;
    };
    std::vector<TSlice> slices(static_cast<size_t>(count));
    // s is a running sum in value units. With total 200 and startangle 90 it begins at 50, so a
    // first value of 50 spans 90 to 180 degrees. Counter-clockwise charts begin one turn higher
    // and count down; the swap in the loop then puts the smaller angle back into a1.
    float s = total * float(startangle) / 360;
    if (ccw)
        s += total;
    const float d = ccw ? -1.0f : 1.0f;
    for (int i = 0; i < count; ++i) {
        TSlice& sl = slices[size_t(i)];
        double a1 = s / total * 360;
        s = s + values[size_t(i)] * d;
        double a2 = s / total * 360;
        if (ccw)
            std::swap(a1, a2);
        sl.drawn = values[size_t(i)] / total > 0.005;
        if (a2 - a1 < 1) {
            a2 = a1 + 1;
            sl.large = false;
        } else {
            if (!whole && a2 < 0.01)
                a2 = 360;
            sl.large = a2 - a1 > 180;
            double m = ((a2 > a1 ? a1 : a1 + 360) + a2) / 2;
            if (m > 360)
                m -= 360;
            sl.mid = m;
        }
        sl.a1 = a1;
        sl.a2 = a2;
        sl.P1 = OnEllipse(rx, ry, a1);
        sl.P2 = OnEllipse(rx, ry, a2);
        // Without a hole the inner points stay at 0, 0, the centre, so the same path code yields
        // plain wedges.
        if (donut >= 1) {
            sl.I1 = OnEllipse(irx, iry, a1);
            sl.I2 = OnEllipse(irx, iry, a2);
        }
        sl.M = OnEllipse(rx, ry, sl.mid);
        // Labels sit on the rim at the far left and right and up to 30 percent farther out at top
        // and bottom: a mid of 90 degrees with ry 100 puts L.y at 130.
        const double f = 1 + 0.3 * std::fabs(sl.M.y / ry);
        sl.L = OnEllipse(rx * f, ry * f, sl.mid);
    }
    const auto X = [&](double v) { return cx + v; };
    const auto Y = [&](double v) { return cy + v; };
    std::deque<String> list;
    // SVG paints later elements over earlier ones, so a pass is written out and the list emptied
    // before the next pass starts.
    const auto flush = [&] {
        for (const String& t : list)
            SVG.s(u"\r\n").s(t);
        list.clear();
    };
    // Side walls.
    for (int i = 0; i < count; ++i) {
        const TSlice& sl = slices[size_t(i)];
        if (!sl.drawn)
            continue;
        const uint32_t c = Chart.SeriesColor(i);
        TQzSVGWriter w(1024);
        w.s(u"<g class=\"sector-side\">");
        w.BeginPath(DarkenColor(c, 20), LightenColor(c, 10), 0);
        // A cut edge faces the viewer when its outer side points down: the start edge does so left
        // of the centre, the end edge right of it. A whole pie has no cut edges.
        if (!whole) {
            if (sl.P1.x < 0)
                w.Move(X(sl.P1.x), Y(sl.P1.y)).LineTo(X(sl.I1.x), Y(sl.I1.y)).VRel(depth).LineRel(sl.P1.x - sl.I1.x, sl.P1.y - sl.I1.y).Z();
            if (sl.P2.x > 0)
                w.Move(X(sl.I2.x), Y(sl.I2.y)).LineTo(X(sl.P2.x), Y(sl.P2.y)).VRel(depth).LineTo(X(sl.I2.x), Y(sl.I2.y) + depth).Z();
        }
        w.EndPath();
        w.s(u"</g>");
        list.push_back(w.AsString());
    }
    flush();
    // Curved walls, back to front.
    for (int i = 0; i < count; ++i) {
        const TSlice& sl = slices[size_t(i)];
        if (!sl.drawn)
            continue;
        const uint32_t c = Chart.SeriesColor(i);
        TQzSVGWriter w(1024);
        w.s(u"<g>");
        w.BeginPath(DarkenColor(c, 20), LightenColor(c, 40), 0);
        if (donut > 0) {
            // An SVG arc whose ends coincide is not drawn, so the full inner wall is made of two
            // halves.
            if (whole) {
                w.Move(cx + irx, cy).Arc(irx, iry, 0, false, true, cx - irx, cy).VRel(depth);
                w.Arc(irx, iry, 0, false, false, cx + irx, cy + depth).Move(cx + irx, cy);
                w.Arc(irx, iry, 0, false, false, cx - irx, cy).VRel(depth).Arc(irx, iry, 0, false, true, cx + irx, cy + depth).Z();
            } else {
                w.Move(X(sl.I1.x), Y(sl.I1.y)).Arc(irx, iry, 0, sl.large, true, X(sl.I2.x), Y(sl.I2.y)).VRel(depth);
                w.Arc(irx, iry, 0, sl.large, false, X(sl.I1.x), Y(sl.I1.y) + depth).Z();
            }
        }
        if (whole) {
            w.Move(cx + rx, cy).Arc(rx, ry, 0, false, true, cx - rx, cy).VRel(depth);
            w.Arc(rx, ry, 0, false, false, cx + rx, cy + depth).Z();
        } else {
            w.Move(X(sl.P1.x), Y(sl.P1.y)).Arc(rx, ry, 0, sl.large, true, X(sl.P2.x), Y(sl.P2.y)).VRel(depth);
            w.Arc(rx, ry, 0, sl.large, false, X(sl.P1.x), Y(sl.P1.y) + depth).Z();
        }
        w.EndPath();
        w.s(u"</g>");
        list.push_front(w.AsString());
    }
    flush();
    // Tops and labels.
    TPt prevRaw { -1000, -1000 }, prevLabel { -1000, -1000 };
    for (int i = 0; i < count; ++i) {
        const TSlice& sl = slices[size_t(i)];
        if (!sl.drawn)
            continue;
        const uint32_t c = Chart.SeriesColor(i);
        const float value = values[size_t(i)];
        TQzSVGWriter w(1024);
        w.s(u"<g class=\"sector-top\">");
        w.BeginPath(c, LightenColor(c, 10), 0);
        if (whole) {
            // The arc ends one unit above its start, because coincident ends would draw nothing.
            // The hole runs the opposite way round, which leaves it open under SVG's default fill
            // rule.
            w.Move(cx + rx, cy).Arc(rx, ry, 0, true, true, cx + rx, cy - 1);
            if (donut > 1)
                w.Move(cx + irx, cy - 1).Arc(irx, iry, 0, true, false, cx + irx, cy);
        } else {
            w.Move(X(sl.I1.x), Y(sl.I1.y)).LineTo(X(sl.P1.x), Y(sl.P1.y)).Arc(rx, ry, 0, sl.large, true, X(sl.P2.x), Y(sl.P2.y));
            w.LineTo(X(sl.I2.x), Y(sl.I2.y));
            if (donut > 1)
                w.Arc(irx, iry, 0, sl.large, false, X(sl.I1.x), Y(sl.I1.y));
        }
        w.Z();
        w.EndPath();
        if (marks) {
            // True when one row carries the entire total, which is stricter than whole: 998 and 2
            // make a whole pie, yet its label still gets a connector line.
            const bool all = value == total;
            TPt S, L;
            if (all) {
                S = { double(cx), double(cy - ry - 5) };
                L = { double(cx), cy - ry - depth / 2.0 - 5 };
            } else {
                S = sl.M;
                L = sl.L;
                // Below the centre the label follows the wall down: at 90 degrees with ry 100 and
                // depth 20, S.y goes from 100 to 110 and L.y from 130 to 143.
                if (S.y > 0) {
                    S.y += depth / 2.0 * S.y / ry;
                    L.y += depth / 2.0 * L.y / ry;
                }
                S = { X(S.x), Y(S.y) };
                L = { X(L.x), Y(L.y) };
            }
            double t = S.x > cx ? 20 : -20;
            const TPt raw = L;
            // Labels keep the vertical order of their raw positions, since an already shifted
            // label could reverse the comparison. The -1000 start values leave the first drawn
            // label where it is.
            if (i > 0) {
                if (!(raw.y < prevRaw.y))
                    L.y = std::max(L.y, prevLabel.y);
                else
                    L.y = std::min(L.y, prevLabel.y);
                // Labels closer than 13 units vertically and ry horizontally are pushed apart:
                // after a label at 100, one at 105 moves to 113.
                if (std::fabs(prevLabel.y - L.y) < 13 && std::fabs(prevLabel.x - L.x) < ry)
                    L.y = prevLabel.y + 13 * SignOf(raw.y - prevRaw.y);
            }
            prevRaw = raw;
            if (!all) {
                w.BeginPath(0, LightenColor(c, 10), 0);
                w.Move(S.x, S.y).LineTo(L.x, L.y).LineTo(L.x + t, L.y);
                w.EndPath();
            }
            String text = plat::Trim(TQzChartProcessor::Format(u"0.##", total == 0 ? 0 : value * 100 / total)) + u"%";
            const String caption = Chart.RowText(i, xfield);
            if (!caption.empty())
                text = (caption.size() > 50 ? caption.substr(0, 50) : caption) + u" - " + text;
            plat::StringView anchor;
            if (all) {
                L.x = cx;
                t = 0;
                anchor = u"middle";
            } else if (cx > L.x)
                anchor = u"end";
            w.Text(L.x + t, L.y + 5, anchor, text);
            prevLabel = L;
        }
        w.s(u"</g>");
        list.push_back(w.AsString());
    }
    flush();
    if (Series->GetAttribute(u"legend") != u"false")
        SVG.s(Chart.BuildLegend(Series, nullptr));
}

} // namespace qz
