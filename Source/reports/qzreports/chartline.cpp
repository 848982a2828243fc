// Lines, areas, scatter, line scatter and bubbles over a category or a
// numeric x axis, either axis reversible or logarithmic.

#include <algorithm>
#include <cmath>

#include "htmlpars/text/colors.h"
#include "htmlpars/text/escaping.h"
#include "qzcanvas/svg/svgwriter.h"
#include "qzreports/charttypes.h"
#include "qzutils/colorutils.h"
#include "qzutils/numutils.h"

namespace qz {

using plat::String;

// Plots a series as a line, an area, dots or bubbles. Process fixes the plot rectangle and the
// scales, and the first series also draws the axes. Each row's value then goes through the
// addPoint lambda, which either extends a running path or writes a marker straight away. Markers,
// labels and paths collect in a separate body buffer and gradients in defs, so the definitions can
// be put ahead of the shapes at the end. The running path and the previous point are shared
// between calls, so they must be reset between stacks.
String TQzChartTypeLine::RGBAText(uint32_t Color, double Alpha)
{
    String a = TQzChartProcessor::Format(u"0.##", Alpha);
    // A decimal comma from number formatting would read as one more argument inside rgba().
    std::replace(a.begin(), a.end(), u',', u'.');
    // The top byte of Color is ignored in favour of Alpha: 0xFF336699 with 0.64 becomes
    // rgba(51,102,153,0.64).
    return u"rgba(" + plat::IntToStr((Color >> 16) & 0xFF) + u"," + plat::IntToStr((Color >> 8) & 0xFF) + u","
        + plat::IntToStr(Color & 0xFF) + u"," + a + u")";
}

void TQzChartTypeLine::Process(TQzChartProcessor& Chart, TQzXMLNode* Series, TQzXMLNode* Data, const String& xfield,
    const String& yfield, const String& stackfield, TQzSVGWriter& SVG, const plat::TRectF& R)
{
    (void)Data;
    zfield = Chart.zfield;
    const String& type = Series->GetAttribute(u"type");
    const bool scatter = type == u"scatter", bubble = type == u"bubble", area = type == u"area";
    const bool joined = type == u"linescatter" || Series->GetAttribute(u"linedots") == u"true";
    const bool xnum = Series->GetAttribute(u"x-type") == u"number";
    const bool xrev = Series->GetAttribute(u"x-reverse") == u"true", yrev = Series->GetAttribute(u"y-reverse") == u"true";
    const bool xlog = Series->GetAttribute(u"x-log") == u"true", ylog = Series->GetAttribute(u"y-log") == u"true";
    const float percent3d = Series->HasAttribute(u"percent3d") ? float(FastStrToFloat(Series->GetAttribute(u"percent3d"))) : 15;
    const float y3d = percent3d / 4;
    const bool rtl = Chart.Direction == cdRTL;
    float left = R.Left + 60, top = R.Top + 30, right = R.Right - 30, bottom = R.Bottom - 80;
    if (rtl) {
        left = R.Left + 30;
        right = R.Right - 60;
    }
    // The first series stores its rectangle in the chart and the others read it back, which keeps
    // them on common axes.
    if (Chart.SeriesIndex != 0) {
        left = Chart.AxesRect.Left;
        top = Chart.AxesRect.Top;
        right = Chart.AxesRect.Right;
        bottom = Chart.AxesRect.Bottom;
    } else
        Chart.AxesRect = plat::TRectF { left, top, right, bottom };
    std::vector<TXListValue> xlist;
    const bool stacked = !stackfield.empty();
    int n = Chart.RowCount();
    if (stacked) {
        Chart.CollectStacks(xlist, Series, false);
        Chart.BuildPalette(30);
        // Stacked data is laid out by distinct category, not by row, so the slot count changes
        // before xstep is derived from it.
        n = int(xlist.size());
    }
    float ytop, ybottom, ystep;
    Chart.GetYScale(ytop, ybottom, ystep);
    // The value areas stand on: zero when it lies in the range, otherwise the nearest end. A range
    // of 10 to 50 gives 10, and -50 to -10 gives -10.
    const float base = ytop < 0 ? ytop : ybottom > 0 ? ybottom : 0;
    const float yscale = ylog ? (bottom - top) / std::log10(ytop - ybottom) : (bottom - top) / (ytop - ybottom);
    float xstep = n < 1 ? 1 : (right - left) / float(n), xscale = 1, xtop = 0, xbottom = 0;
    // On a numeric axis xstep turns from a slot width in pixels into a step in x units, and xscale
    // from 1 into pixels per unit, or per decade when logarithmic.
    if (xnum) {
        Chart.GetXScale(xtop, xbottom, xstep);
        xscale = xlog ? (right - left) / std::log10(xtop - xbottom) : (right - left) / (xtop - xbottom);
    }
    const int labelStep = Chart.Width > 0 ? std::max(n * 20 / Chart.Width, 1) : 1;
    // Category points sit in the middle of their slot; numeric ones sit exactly at their x value.
    const int xOffset = xnum ? 0 : RoundEven(xstep * xscale / 2);
    double zmax = 0;
    if (bubble)
        for (int i = 0; i < Chart.RowCount(); ++i)
            zmax = std::max(zmax, Chart.RowValue(i, zfield));
    // The radius follows the square root, so a bubble's area is proportional to its value, and the
    // largest gets 30. With a maximum of 100 the factor is 3, and a value of 25 has radius 15. A
    // maximum of 0.01 or less gives radius 0.
    const double bubbleScale = zmax > 0.01 ? 30 / std::sqrt(zmax) : 0;
    // Turns a value into a distance from the axis start, measured from Top when reversed. The
    // logarithm is taken of that distance, not of the value, and distances under 1 are raised to 1
    // to keep it from going negative. Over a range of 0 to 1000 on 300 pixels the scale is 100, so
    // 100 lands at 201.
    const auto axis = [](double v, float Top, float Bottom, float Scale, bool Rev, bool Log) -> int {
        const double d = Rev ? Top - v : v - Bottom;
        return Log ? RoundEven(std::log10(std::max(d, 1.0)) * Scale + 1) : RoundEven(d * Scale);
    };
    const auto YToPixel = [&](double y) { return axis(y, ytop, ybottom, yscale, yrev, ylog); };
    const auto XToPixel = [&](double x) { return axis(x, xtop, xbottom, xscale, xrev, xlog); };
    if (Chart.SeriesIndex == 0)
        Chart.DrawAxes(true, xstep, xscale, ystep, yscale, y3d, xtop, xbottom, ytop, ybottom, n, xnum, xrev, yrev, xlog,
            ylog, SVG);
    const String anchorText = rtl ? u"x=\"" + FloatToStrDigits(right + 10, 1) + u"\""
                                  : u"text-anchor=\"end\" x=\"" + FloatToStrDigits(left - 10, 1) + u"\"";
    // Gradients are known only once the points have been visited, yet they are written before the
    // shapes, hence the separate buffer.
    TQzSVGWriter body(4096);
    double prevX = 0, prevY = 0;
    String path, areaStart, defs;
    const bool visible = Chart.VisibleSeriesCount() > 0;
    const auto D = [](double a) { return FloatToStrDigits(a, 2); };
    const auto addPoint = [&](double X, double Y, double Value, uint32_t Color, int Index) {
        const double px = xOffset + X;
        // Y is the pixel height of the base value, so just the distance between value and base is
        // taken off it.
        const double py = Y - (YToPixel(Value) - YToPixel(base));
        // Lines and areas write no element per point: no title either.
        const auto title = [&] {
            return !Chart.hintfield.empty() ? Chart.RowText(Index, Chart.hintfield)
                                            : TQzChartProcessor::Format(Chart.ValueMarkFormat(), Value);
        };
        const uint32_t light = LightenColor(Color, 30);
        if (!scatter && !joined && !bubble && visible) {
            if (!path.empty()) {
                // A point that rounds to the same pixel as the one before is left out, which
                // shortens dense paths. Coordinate pairs that follow the first M are read by SVG
                // as line segments, so no L is written.
                if (RoundEven(px) != prevX || RoundEven(py) != prevY)
                    path.append(u" ").append(D(px)).append(u"  ").append(D(py)).append(u" ");
            } else if (area) {
                // For areas the path itself carries no M. It can then continue areaStart, which
                // begins on the base line, for the fill, and take its own M for the outline.
                areaStart = u"M" + D(px) + u" " + D(Y) + u" ";
                path = D(px) + u" " + D(py) + u" ";
            } else
                path = u"M" + D(px) + u" " + D(py) + u" ";
        } else if (bubble) {
            body.s(u"<g title=\"").s(EscapeAttributeValue(title())).s(u"\">");
            const double r = std::sqrt(std::max(Chart.RowValue(Index, zfield), 0.0)) * bubbleScale;
            if (percent3d != 0) {
                // Every shaded bubble gets its own gradient with its own id, light and nearly
                // transparent near the upper left.
                const int g = Chart.NextDefId();
                defs += u"<radialGradient id=\"bb" + plat::IntToStr(g)
                    + u"\" cx=\"50%\" cy=\"50%\" r=\"80%\" fx=\"20%\" fy=\"20%\">" + u"<stop stop-color=\""
                    + RGBAText(LightenColor(Color, 50), 0.16) + u"\" offset=\"0\"/>" + u"<stop stop-color=\""
                    + RGBAText(Color, 0.64) + u"\" offset=\"0.5\"/>" + u"<stop stop-color=\"" + RGBAText(Color, 0.64)
                    + u"\" offset=\"1\"/></radialGradient>\r\n";
                body.s(u"<circle r=\"").F(r).s(u"\" cx=\"").F(px).s(u"\" cy=\"").F(py).s(u"\"");
                body.s(u" fill=\"url(#bb").s(plat::IntToStr(g)).s(u")\"  stroke=\"").s(ARGBToHTMLColor(Color)).s(u"\"/>");
            } else
                body.Circle(px, py, r, light, Color, 0);
            body.s(u"</g>");
        } else {
            body.s(u"<g title=\"").s(EscapeAttributeValue(title())).s(u"\">");
            // A prevX of 0 stands for no previous point, so the first marker has no line leading
            // to it.
            if (prevX != 0 && !scatter)
                body.Line(prevX, prevY, px, py, Color, 0);
            if (scatter || joined)
                body.Circle(px, py, 3, light, Color, 0);
            body.s(u"</g>");
        }
        // Updated after drawing, and rounded, because the duplicate test above compares rounded
        // values. The last one also closes the area on the base line.
        prevX = RoundEven(px);
        prevY = RoundEven(py);
    };
    // Right to left, a further slot width is taken off to reach the slot's left edge; addPoint
    // then adds the half slot. With right at 500 and slots of 50, the first point is at 450 + 25 =
    // 475.
    const auto place = [&](double x) { return rtl ? right - x - RoundEven(xstep * xscale) : left + x; };
    const double baseY = bottom - YToPixel(base);
    if (!stacked) {
        const bool plainX = xfield.empty() || xfield[0] != u'=';
        for (int i = 0; i < Chart.RowCount(); ++i) {
            const double v = Chart.RowValue(i, yfield);
            double x;
            if (xnum) {
                // On a numeric axis a row without the x attribute is skipped. An x field starting
                // with "=" is no attribute name, so the test is not applied to it.
                if (plainX && !Chart.Row(i)->HasAttribute(xfield))
                    continue;
                x = XToPixel(Chart.RowValue(i, xfield));
                x = rtl ? right - x : left + x;
            } else
                x = place(RoundEven(i * xstep * xscale));
            body.s(u"\r\n");
            addPoint(x, baseY, v, Chart.SeriesColor(Chart.SeriesCount == 1 ? i : Chart.SeriesIndex), i);
            if (!xnum && Chart.SeriesIndex == 0)
                Chart.XLabel(body, true, i, xstep, xscale, y3d, float(x), labelStep, Chart.RowText(i, xfield), anchorText);
        }
        // Stays empty for scatter, bubble and dotted lines, whose shapes have already been written
        // point by point.
        if (!path.empty()) {
            const uint32_t c1 = Chart.SeriesColor(Chart.SeriesIndex), c2 = Chart.SeriesColor2(Chart.SeriesIndex);
            String fill;
            if (c1 == c2)
                fill = c1 == 0 ? String(u"fill=\"none\"") : u"fill=\"" + ARGBToHTMLColor(c1) + u"\"";
            else {
                const int g = Chart.NextDefId();
                defs += u"<linearGradient id=\"lb" + plat::IntToStr(g) + u"\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">"
                    + u"<stop stop-color=\"" + ARGBToHTMLColor(c1) + u"\" offset=\"0\"/>" + u"<stop stop-color=\""
                    + ARGBToHTMLColor(c2) + u"\" offset=\"1\"/>" + u"</linearGradient>\r\n";
                fill = u"fill=\"url(#lb" + plat::IntToStr(g) + u")\"";
            }
            if (area) {
                // The fill comes first and is closed along the base line. The outline then follows
                // the data points alone, so the sides and bottom get no stroke.
                body.BeginPath(0, 0, 0, {}, true, u"fill-opacity=\"0.7\" " + fill);
                body.s(areaStart).s(path);
                body.LineTo(prevX, baseY).Z().EndPath();
                body.BeginPath(0, c1, 0, {}, true);
                body.s(u"M").s(path).EndPath();
            } else {
                body.BeginPath(0, c1, 0);
                body.s(path).EndPath();
            }
        }
    } else {
        const String xcolor = Chart.Packet->XPathValue(u"legend/@x-color");
        // Category labels belong to the axis, not to a stack, so they are written during the first
        // stack that passes the filter.
        bool labelled = false;
        for (int j = 0; j < Chart.StackList.Count(); ++j) {
            const String& sv = Chart.StackList[j];
            if (!Chart.FilterRecord(sv))
                continue;
            body.s(u"<g id=\"xmarks\"");
            if (!xcolor.empty())
                body.s(u" fill=\"").s(EscapeAttributeValue(xcolor)).s(u"\"");
            body.s(u">");
            for (size_t k = 0; k < xlist.size(); ++k) {
                const double x = place(RoundEven(double(k) * xstep * xscale));
                if (!labelled && Chart.SeriesIndex == 0)
                    Chart.XLabel(body, true, int(k), xstep, xscale, y3d, float(x), labelStep, xlist[k].Name, anchorText);
                // Scanning the rows once per category puts the points in category order, whatever
                // order the rows have. A category without a matching row is bridged by the line.
                for (int r = 0; r < Chart.RowCount(); ++r) {
                    if (Chart.RowText(r, xfield) != xlist[k].Name)
                        continue;
                    if (stackfield == u"*") {
                        body.s(u"\r\n");
                        // With "*" the stack name is the attribute that holds the value, so one
                        // row can feed several stacks.
                        addPoint(x, baseY, FastStrToFloat(Chart.Row(r)->GetAttribute(sv)), Chart.SeriesColor(j), r);
                        continue;
                    }
                    if (plat::CompareText(Chart.Row(r)->GetAttribute(stackfield), sv) != 0)
                        continue;
                    body.s(u"\r\n");
                    addPoint(x, baseY, Chart.RowValue(r, yfield), Chart.SeriesColor(j), r);
                }
            }
            labelled = true;
            body.s(u"</g>");
            if (!path.empty()) {
                if (area) {
                    body.BeginPath(Chart.SeriesColor(j), Chart.SeriesColor(Chart.SeriesIndex), 0, {}, true,
                        u"fill-opacity=\"0.7\"");
                    body.s(areaStart).s(path);
                    body.LineTo(prevX, baseY).Z().EndPath();
                } else {
                    body.BeginPath(0, Chart.SeriesColor(j), 0);
                    body.s(path).EndPath();
                }
            }
            // Without this reset the next stack would carry on this one's path, and its first dot
            // would be joined to the last one here.
            path.clear();
            areaStart.clear();
            prevX = 0;
            prevY = 0;
        }
        if (Chart.Legend.Visible)
            SVG.s(Chart.BuildLegend(Series, &Chart.StackList.Items));
    }
    SVG.s(u"<g>");
    if (!defs.empty())
        SVG.s(u"\r\n<defs>").s(defs).s(u"</defs>\r\n");
    SVG.s(body.AsString()).s(u"</g>");
}

} // namespace qz
