// Bars and columns with a pseudo-3-D face, stacked or side by side, box
// plots and error bars.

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

// Draws one series at a time as bars, columns or box plots. Process comes first: it stores the
// writer, the chart and the series flags in members, works out the plot rectangle and the scale,
// then walks rows or stacks and calls the drawing helpers. Those helpers read the stored state
// (yscale, bmargin, y3d, Vertical), so they depend on Process having set it. The first series
// leaves its axes rectangle in the shared chart object and later series reuse it. Gradient
// definitions gather in Defs while bars are drawn and are written after them.
bool TQzChartTypeBar::Rtl() const
{
    return Chart->Direction == cdRTL;
}

// Takes both margins off the category slot, then divides by one more than the number of bars
// sharing it, which leaves air between them. With a slot of 80, bmargin 15 and two series the
// width is (80 - 30) / 3, about 16.7. Stacks that are not side by side keep the full width, since
// their bars lie on top of one another.
float TQzChartTypeBar::BarWidth() const
{
    float w = xstep * xscale - 2 * bmargin;
    if (!Chart->stackfield.empty()) {
        if (SidebySide)
            w /= float(Chart->StackList.Count() + 1);
    } else if (Chart->VisibleSeriesCount() > 1)
        w /= float(Chart->VisibleSeriesCount() + 1);
    return w;
}

void TQzChartTypeBar::Process(TQzChartProcessor& AChart, TQzXMLNode* Series, TQzXMLNode* Data, const String& xfield,
    const String& yfield, const String& stackfield, TQzSVGWriter& ASVG, const plat::TRectF& R)
{
    (void)Data;
    SVG = &ASVG;
    Chart = &AChart;
    Vertical = Series->GetAttribute(u"type") == u"vbar";
    BoxPlot = Series->GetAttribute(u"boxplot") == u"true";
    SidebySide = Series->GetAttribute(u"sidebyside") == u"true";
    ShowValue = Series->GetAttribute(u"marks") == u"true";
    // Field names are upper-cased unless rows are present or the adapter keeps attribute case; the
    // id lookup further down follows the same rule.
    const bool upper = !AChart.RowsPresent && (!AChart.Adapter || !AChart.Adapter->PreserveAttributeCase);
    const auto field = [&](const char16_t* Name) {
        const String& v = Series->GetAttribute(Name);
        return upper ? plat::UpperCase(v) : v;
    };
    q1field = field(u"q1");
    q2field = field(u"q2");
    q3field = field(u"q3");
    qminfield = field(u"qmin");
    qmaxfield = field(u"qmax");
    pathstyle = Series->HasAttribute(u"zindex") ? u"z-index: " + Series->GetAttribute(u"zindex") + u";" : String();
    int32_t p3 = 15;
    // Text that is not an integer falls back to 15, which gives a depth y3d of 3.75.
    percent3d = plat::TryStrToInt(Series->GetAttribute(u"percent3d"), p3) ? p3 : 15;
    y3d = float(percent3d) / 4;
    const bool rtl = Rtl();

    std::vector<TXListValue> xlist;
    const bool stacked = !stackfield.empty();
    if (stacked) {
        // Has to precede any BarWidth call, because the side-by-side width depends on
        // StackList.Count().
        AChart.CollectStacks(xlist, Series, SidebySide);
        AChart.BuildPalette(30);
    } else {
        AChart.BuildPalette(10);
        if (BoxPlot || !AChart.efield.empty())
            for (int i = 0; i < AChart.RowCount(); ++i) {
                if (BoxPlot) {
                    // The whiskers and the box must both fit, so the chart's limits are widened
                    // here, ahead of the GetYScale call.
                    AChart.miny = std::min({ AChart.miny, AChart.RowValue(i, q1field), AChart.RowValue(i, qminfield) });
                    AChart.maxy = std::max({ AChart.maxy, AChart.RowValue(i, q3field), AChart.RowValue(i, qmaxfield) });
                } else {
                    const double y = AChart.RowValue(i, yfield), e = AChart.RowValue(i, AChart.efield);
                    // The error is the full length of the mark, half on either side of the value:
                    // y = 10 with e = 4 widens the limits to 8 and 12. DrawErrorBar halves it in
                    // the same way.
                    AChart.miny = std::min(AChart.miny, y - e / 2);
                    AChart.maxy = std::max(AChart.maxy, y + e / 2);
                }
            }
    }
    // n is the number of category slots along the axis: distinct stack categories, or one per row
    // for plain series and for "*".
    const int n = stacked && stackfield != u"*" ? int(xlist.size()) : AChart.RowCount();
    if (stackfield == u"*") {
        // Every row is one category.
        xlist.clear();
        // Rows with equal x text stay separate categories here, so the list is rebuilt by row
        // index. The row loop below relies on entry i belonging to row i.
        for (int i = 0; i < AChart.RowCount(); ++i)
            xlist.push_back({ AChart.RowText(i, xfield), 0 });
    }
    float left, top, right, bottom;
    float labelW = float(std::max(AChart.XLabelMaxWidth + 20, 80));
    if (Vertical) {
        // Room for the value labels is estimated at 7 units per character of the formatted
        // maximum, with a floor of 50; eight characters reserve 56.
        const float w = float(std::max(7 * int(TQzChartProcessor::Format(AChart.ValueMarkFormat(), AChart.maxy).size()), 50));
        left = float(RoundEven(R.Left + w + y3d));
        top = float(RoundEven(R.Top) + 30);
        right = float(RoundEven(R.Right) - 30);
        if (rtl) {
            left = float(RoundEven(R.Left) + 30);
            right = float(RoundEven(R.Right) - 60);
        }
        // Wider slots need less height for category labels. From 100 up the reserve is 50, from 30
        // up it is 70% of labelW (80 becomes 56), and narrower slots keep it all.
        const float xs = n > 0 ? (right - left) / float(n) : 1;
        if (xs >= 100)
            labelW = 50;
        else if (xs >= 30)
            labelW = float(RoundEven(labelW * 0.7));
        bottom = float(RoundEven(R.Bottom) - labelW);
    } else {
        left = float(RoundEven(R.Left + labelW + y3d));
        top = float(RoundEven(R.Top) + 40);
        right = float(RoundEven(R.Right) - 50);
        bottom = float(RoundEven(R.Bottom) - 20);
        if (rtl) {
            left = R.Left + 30;
            right = R.Right - 120;
        }
    }
    // Later series drop the margins just computed and take the first one's rectangle, so that all
    // of them are plotted against the same axes.
    if (AChart.SeriesIndex != 0) {
        left = AChart.AxesRect.Left;
        top = AChart.AxesRect.Top;
        right = AChart.AxesRect.Right;
        bottom = AChart.AxesRect.Bottom;
    } else
        AChart.AxesRect = plat::TRectF { left, top, right, bottom };
    AChart.GetYScale(ytop, ybottom, ystep);
    xscale = 1;
    const float range = ytop - ybottom;
    // yscale is pixels per value unit and xstep is pixels per category. The two swap screen
    // directions between columns and bars, while the rest of the code keeps using the same names.
    if (Vertical) {
        yscale = (bottom - top) / range;
        xstep = n > 0 ? (right - left) / float(n) : 1;
    } else {
        yscale = (right - left) / range;
        xstep = n > 0 ? (bottom - top) / float(n) : 1;
    }
    // Depends on xstep and y3d, and must be set before a bar is drawn. A slot of 80 with a depth
    // of 3.75 gives 13.33 + 1.875, rounded to 15.
    bmargin = float(RoundEven(xstep * xscale / 6 + y3d / 2));
    if (AChart.SeriesIndex == 0)
        AChart.DrawAxes(Vertical, xstep, xscale, ystep, yscale, y3d, 0, 0, ytop, ybottom, n,
            Series->GetAttribute(u"x-type") == u"number", false, false, false, false, ASVG);
    const String anchorText = rtl ? u"x=\"" + FloatToStrDigits(right + 10, 1) + u"\""
                                  : u"text-anchor=\"end\" x=\"" + FloatToStrDigits(left - 10, 1) + u"\"";
    // Edge from which horizontal bars are measured; values grow leftwards from it when the chart
    // runs right to left.
    const float origin = rtl ? right : left;
    // Thins out crowded labels: 100 categories on a width of 500 give a step of 4, while 10 give
    // 0, which is raised to 1.
    const int labelStep = AChart.Width > 0 ? std::max(n * 20 / AChart.Width, 1) : 1;
    const float slotW = xstep * xscale;
    const float extent = Vertical ? right - left : bottom - top;
    // Start of category i's slot. Right to left, columns count back from the right edge and a
    // further slot width is taken off, so the result is still the slot's left edge. Horizontal
    // bars count down from the top in both directions.
    const auto basePos = [&](int i) -> float {
        if (Vertical)
            return rtl ? right - float(RoundEven(i * slotW)) - float(RoundEven(slotW)) : float(RoundEven(i * slotW)) + left;
        return float(RoundEven(i * slotW)) + top;
    };
    if (!stacked) {
        const int k = AChart.VisibleSeriesCount();
        float slot = 0, sub = 0;
        // Series sharing a slot are spread by these two values. With an extent of 400, five rows
        // and two series, slot is 40 and sub is 20; the slot width is 80, so successive series
        // move by 80 / 2 - 20 = 20.
        if (k >= 2) {
            slot = float(RoundEven(extent) / std::max(AChart.RowCount() * k, 1));
            sub = slot / float(k);
        }
        const String& idAttr = Series->GetAttribute(u"id");
        for (int i = 0; i < AChart.RowCount(); ++i) {
            // A lone series colours its bars row by row; with several, the colour identifies the
            // series.
            const int colorIndex = k > 1 ? AChart.SeriesIndex : i;
            const float v = float(AChart.RowValue(i, yfield));
            const float p0 = basePos(i);
            // Subtracting bmargin cancels the margin DrawBar adds later. In the example above the
            // two bars start 20 and 40 into the slot.
            const float p = k > 1 ? p0 + slot / 2 - bmargin + float(AChart.SeriesIndex) * (slotW / float(k) - sub) : p0;
            String id;
            // An id starting with "=" is resolved for the current row through RowText. A literal
            // id is shared by all bars of the series, and without the attribute the y field name
            // serves instead.
            if (!idAttr.empty() && idAttr[0] == u'=')
                id = AChart.RowText(i, upper ? plat::UpperCase(idAttr) : idAttr);
            else if (Series->HasAttribute(u"id"))
                id = idAttr;
            else
                id = Series->GetAttribute(u"y");
            ASVG.s(u"\r\n");
            if (BoxPlot)
                DrawBoxPlot(i, p, left, right, bottom - 1, AChart.SeriesColor(colorIndex), id);
            else if (Vertical)
                DrawBar(p, bottom - 1, 0, v, AChart.SeriesColor(colorIndex), AChart.SeriesColor2(colorIndex), String(), id,
                    ShowValue);
            else
                DrawBar(origin, p, 0, v, AChart.SeriesColor(colorIndex), AChart.SeriesColor2(colorIndex), String(), id,
                    ShowValue);
            // The mark is centred on the value end of the bar, so it needs the same position p
            // that the bar was given.
            if (!AChart.efield.empty()) {
                const float e = float(AChart.RowValue(i, AChart.efield));
                if (Vertical)
                    DrawErrorBar(p, bottom - 1 - ValueToPos(v), e);
                else
                    DrawErrorBar(rtl ? origin - ValueToPos(v) : origin + ValueToPos(v), p, e);
            }
            // Labels use p0, the start of the whole slot, not the shifted p, so they stay put
            // however many series share the category.
            if (AChart.SeriesIndex == 0)
                AChart.XLabel(ASVG, Vertical, i, xstep, xscale, y3d, p0, labelStep, AChart.RowText(i, xfield), anchorText);
        }
    } else {
        const int stacks = AChart.StackList.Count();
        float slot = 0, sub = 0;
        if (SidebySide) {
            slot = float(RoundEven(extent) / std::max(int(xlist.size()) * stacks, 1));
            sub = slot / float(std::max(stacks, 1));
        }
        const bool all = stackfield == u"*";
        for (size_t i = 0; i < xlist.size(); ++i) {
            const float p0 = basePos(int(i));
            // Positive and negative values pile up separately from the base line. For 3, -2 and 4,
            // the 4 starts where the 3 ended and the -2 hangs on the other side.
            float posOffset = 0, negOffset = 0, posTotal = 0, negTotal = 0, sqErr = 0;
            float p = SidebySide ? p0 + slot / 2 - bmargin : p0;
            for (int jj = 0; jj < stacks; ++jj) {
                // Horizontal side-by-side bars are placed from the last stack to the first.
                // Colours still go by j, so they keep matching the stack list.
                const int j = (!Vertical && SidebySide) ? stacks - 1 - jj : jj;
                const String& sv = AChart.StackList[j];
                // A filtered stack also skips the advance at the end of this loop, so it leaves no
                // gap, although BarWidth still counts it.
                if (!AChart.FilterRecord(sv))
                    continue;
                for (int r = 0; r < AChart.RowCount(); ++r) {
                    if (AChart.RowText(r, xfield) != xlist[i].Name)
                        continue;
                    // Rows with the same x text would otherwise be drawn again in one another's
                    // category.
                    if (all && r != int(i))
                        continue;
                    float v;
                    // With "*" the stack name is itself the attribute holding the value. Otherwise
                    // the row's stackfield must match the stack name and the value comes from
                    // yfield.
                    if (all)
                        v = float(FastStrToFloat(AChart.Row(r)->GetAttribute(sv)));
                    else {
                        if (plat::CompareText(AChart.Row(r)->GetAttribute(stackfield), sv) != 0)
                            continue;
                        v = float(AChart.RowValue(r, yfield));
                    }
                    if (!AChart.efield.empty()) {
                        const float e = float(AChart.RowValue(r, AChart.efield));
                        // Errors of stacked parts combine as the root of the sum of squares: 3 and
                        // 4 give 5.
                        sqErr += e * e;
                    }
                    ASVG.s(u"\r\n");
                    // A reference, so the addition after drawing moves the matching pile. Zero
                    // counts as positive.
                    float& offset = v >= 0 ? posOffset : negOffset;
                    // Single bars are labelled only when side by side; piled ones get a total per
                    // sign after the loop.
                    const bool labels = ShowValue && SidebySide;
                    if (Vertical)
                        DrawBar(p, all ? bottom - 1 - float(RoundEven(offset)) : bottom + 0.5f - float(RoundEven(offset)), 0,
                            v, AChart.SeriesColor(j), AChart.SeriesColor2(j), sv, sv, labels);
                    else
                        DrawBar(origin + float(RoundEven(offset)), p, 0, v, AChart.SeriesColor(j), AChart.SeriesColor2(j), sv,
                            sv, labels);
                    // Side-by-side bars all start at the base line, so the offset grows for piled
                    // ones only. It turns negative for right-to-left horizontal bars, because it
                    // is added to X there.
                    if (!SidebySide) {
                        const float d = all ? float(RoundEven(v * yscale)) : v * yscale;
                        offset += (rtl && !Vertical) ? -d : d;
                    }
                    (v >= 0 ? posTotal : negTotal) += v;
                }
                // Done once per stack, after its rows. With a slot width of 90 and three stacks,
                // slot is 30 and sub is 10, so the bars move on by 20.
                if (SidebySide) {
                    const float adv = slotW / float(std::max(stacks, 1)) - sub;
                    p += Vertical ? float(RoundEven(adv)) : adv;
                }
            }
            // Totals go beyond the outer ends of the piles, and a total of zero gets no label.
            if (ShowValue && !SidebySide) {
                if (Vertical) {
                    if (posTotal != 0)
                        ASVG.s(AChart.ValueMark(p + slotW / 2, bottom - ValueToPos(posTotal) - 10, posTotal, u"middle"));
                    if (negTotal != 0)
                        ASVG.s(AChart.ValueMark(p + slotW / 2, bottom - ValueToPos(negTotal) + 13, negTotal, u"middle"));
                } else {
                    // Middle of the slot, with 3 more to bring the text baseline down so that the
                    // digits look centred.
                    const float y = top + float(RoundEven(float(i) * slotW)) + slotW * 0.5f + 3;
                    if (!rtl) {
                        if (negTotal != 0)
                            ASVG.s(AChart.ValueMark(origin + ValueToPos(negTotal) - 5, y, negTotal, u"end"));
                        if (posTotal != 0)
                            ASVG.s(AChart.ValueMark(origin + ValueToPos(posTotal) + 10, y, posTotal, u"start"));
                    } else {
                        if (negTotal != 0)
                            ASVG.s(AChart.ValueMark(origin - ValueToPos(negTotal) + 10, y, negTotal, u"start"));
                        if (posTotal != 0)
                            ASVG.s(AChart.ValueMark(origin - ValueToPos(posTotal) - 10, y, posTotal, u"end"));
                    }
                }
            }
            // One mark per pile, placed at the end of the positive part and carrying the combined
            // error.
            if (!AChart.efield.empty() && !SidebySide) {
                const float e = std::sqrt(sqErr);
                if (Vertical)
                    DrawErrorBar(p0, bottom - 1 - ValueToPos(0) - float(RoundEven(posOffset)), e);
                else
                    DrawErrorBar(rtl ? origin - ValueToPos(0) + float(RoundEven(posOffset))
                                     : origin + ValueToPos(0) + float(RoundEven(posOffset)),
                        top + float(RoundEven(float(i) * slotW)), e);
            }
            if (AChart.SeriesIndex == 0)
                AChart.XLabel(ASVG, Vertical, int(i), xstep, xscale, y3d, p0, labelStep, xlist[i].Name, anchorText);
        }
    }
    // Bars refer to their gradients by id, and SVG resolves such references even when the
    // definitions come later in the document.
    if (!Defs.empty())
        ASVG.s(u"\r\n<defs>").s(Defs).s(u"</defs>\r\n");
    if (stacked && stackfield != u"*" && AChart.Legend.Visible)
        ASVG.s(AChart.BuildLegend(Series, &AChart.StackList.Items));
}

// Writes one group holding the front face and, when percent3d is above zero, an end and a side
// face. X and Y give the start of the slot and the base line; bmargin is added here, so callers
// must not include it.
void TQzChartTypeBar::DrawBar(float X, float Y, float Base, float Value, uint32_t Color, uint32_t Color2,
    const String& Hint, const String& Id, bool AShowValue)
{
    TQzSVGWriter& w = *SVG;
    const uint32_t light = LightenColor(Color, 20), dark = DarkenColor(Color, 15);
    const String text = TQzChartProcessor::Format(Chart->ValueMarkFormat(), Value);
    const bool positive = Value >= 0;
    const bool rtl = Rtl();
    // A column's front face moves down by the depth, because its end and side faces rise by y3d
    // again; the back edge of the top thus returns to the height of the value.
    if (Vertical)
        Y += y3d;
    else if (rtl && !positive)
        X += y3d;
    else
        X -= y3d;
    // Sorting the two ends lets one path serve both signs. For -10 at a yscale of 2, m is -20 and
    // u is 0, so m - u is -20, the same upward stroke as for +10.
    const float lo = std::min(Base, Value), hi = std::max(Base, Value);
    const float m = float(RoundEven(lo * yscale)), u = float(RoundEven(hi * yscale));
    const float o = ValueToPos(lo), v = ValueToPos(hi);
    const float W = BarWidth();
    w.s(u"<g shape-rendering=\"crispEdges\" title=\"").s(EscapeAttributeValue(Hint.empty() ? text : Hint + u": " + text));
    w.s(u"\"");
    if (!pathstyle.empty())
        w.s(u" style=\"").s(pathstyle).s(u"\"");
    if (!Id.empty())
        w.s(u" id=\"").s(EscapeAttributeValue(Id)).s(u"\"");
    w.s(u">");
    String fill;
    if (Vertical && Color != Color2) {
        const int g = Chart->NextDefId();
        // The colours swap below zero, so Color stays at the outer end of the column and Color2 at
        // the base line, whichever way it points.
        const uint32_t first = lo < 0 ? Color2 : Color, second = lo < 0 ? Color : Color2;
        Defs += u"<linearGradient id=\"lb" + plat::IntToStr(g) + u"\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">"
            + u"<stop stop-color=\"" + ARGBToHTMLColor(first) + u"\" offset=\"0\"/>" + u"<stop stop-color=\""
            + ARGBToHTMLColor(second) + u"\" offset=\"1\"/>" + u"</linearGradient>\r\n";
        fill = u"fill=\"url(#lb" + plat::IntToStr(g) + u")\"";
    } else
        fill = Color == 0 ? String(u"fill=\"none\"") : u"fill=\"" + ARGBToHTMLColor(Color) + u"\"";
    w.BeginPath(0, Color, 0, {}, false, u"class=\"bar-face\" " + fill);
    if (Vertical) {
        w.Move(bmargin + X, Y - o).VRel(m - u).HRel(W).VRel(u - m).Z();
        w.EndPath();
        if (percent3d > 0) {
            // The end face is a parallelogram from the value edge, slanted by y3d to the right and
            // up. The side face below joins it at the right edge, in the darker shade.
            w.BeginPath(light, Color, 0, {}, false, u"class=\"bar-end\"");
            w.Move(bmargin + X, Y - v - 0.5f).LineRel(y3d, -y3d).HRel(W - 0.5f).LineRel(-y3d, y3d);
            w.EndPath();
            w.BeginPath(dark, Color, 0, {}, false, u"class=\"bar-side\"");
            w.Move(bmargin + X + W, Y - v).LineRel(y3d, -y3d).VRel(u - m - 0.5f).LineRel(-y3d, y3d).Z();
            w.EndPath();
        }
        if (AShowValue)
            w.s(Chart->ValueMark(bmargin + X + W / 2, positive ? Y - v - 10 : Y - o + 13, Value, u"middle"));
    } else {
        // d mirrors the horizontal strokes, so both reading directions share the same path code.
        const float d = rtl ? -1.0f : 1.0f;
        w.Move(X + d * o, y3d + bmargin + Y).HRel(d * (u - m)).VRel(W).HRel(d * (m - u)).Z();
        w.EndPath();
        if (percent3d > 0) {
            w.BeginPath(light, Color, 0, {}, false, u"class=\"bar-side\"");
            w.Move(X + d * o, y3d + bmargin + Y).LineRel(d * y3d, -y3d).HRel(d * (u - m)).LineRel(-d * y3d, y3d).Z();
            w.EndPath();
            w.BeginPath(dark, Color, 0, {}, false, u"class=\"bar-end\"");
            w.Move(X + d * (v + y3d), bmargin + Y).VRel(W).LineRel(-d * y3d, y3d).VRel(-W).Z();
            w.EndPath();
        }
        if (AShowValue) {
            // The text sits level with the middle of the bar and is anchored away from it, so
            // longer numbers grow outwards and not over the face.
            const float ly = Y + bmargin + W * 0.5f + 3;
            if (!rtl)
                w.s(positive ? Chart->ValueMark(X + v + 8, ly, Value, u"start") : Chart->ValueMark(X + o - 8, ly, Value, u"end"));
            else
                w.s(positive ? Chart->ValueMark(X - v - 8, ly, Value, u"end") : Chart->ValueMark(X - o + 8, ly, Value, u"start"));
        }
    }
    w.s(u"</g>");
}

// The box runs from q1 to q3 with a line at q2, and whiskers reach out to qmin and qmax.
// Differences go through ValueToSize and positions on the axis through ValueToPos; mixing them up
// would misplace marks when the axis does not start at zero.
void TQzChartTypeBar::DrawBoxPlot(int Index, float X, float Left, float Right, float Bottom, uint32_t Color, const String& Id)
{
    TQzSVGWriter& w = *SVG;
    // The box takes half the slot. For a single series in a slot of 80 it is 40 wide and starts 20
    // in, which centres it.
    float bw = xstep * xscale / 2;
    if (Chart->VisibleSeriesCount() > 1)
        bw /= float(Chart->VisibleSeriesCount() + 1);
    const float q1 = float(Chart->RowValue(Index, q1field)), q2 = float(Chart->RowValue(Index, q2field)),
                q3 = float(Chart->RowValue(Index, q3field)), qmin = float(Chart->RowValue(Index, qminfield)),
                qmax = float(Chart->RowValue(Index, qmaxfield));
    const float h = ValueToSize(q3 - q1);
    float c = float(RoundEven(X + bw / 2));
    // Process has already taken bmargin off X when several series share the slot, so it is given
    // back here.
    if (Chart->VisibleSeriesCount() > 1)
        c += bmargin;
    w.s(u"<g shape-rendering=\"crispEdges\" ");
    if (!pathstyle.empty())
        w.s(u" style=\"").s(pathstyle).s(u"\"");
    if (!Id.empty())
        w.s(u" id=\"").s(EscapeAttributeValue(Id)).s(u"\"");
    w.s(u">");
    const uint32_t grey = 0xFFAAAAAA;
    if (Vertical) {
        const float top = float(RoundEven(Bottom - ValueToPos(q3)));
        w.Rect(c, top, bw, h, Color, grey, 0, pathstyle);
        const float wx = c + bw / 2;
        w.BeginPath(0, grey, 0, pathstyle);
        // The stem runs from the top of the box to qmax, then the pen moves back half the width
        // and draws the cap across. The lower whisker mirrors this from the bottom edge.
        w.Move(wx, top).VRel(-ValueToSize(qmax - q3)).MoveRel(-bw / 2, 0).HRel(bw);
        w.EndPath();
        w.BeginPath(0, grey, 0, pathstyle);
        w.Move(wx, top + h).VRel(ValueToSize(q1 - qmin)).MoveRel(-bw / 2, 0).HRel(bw);
        w.EndPath();
        w.BeginPath(0, grey, 0, pathstyle);
        w.Move(c, Bottom - ValueToPos(q2)).HRel(bw - 1);
        w.EndPath();
    } else {
        const bool rtl = Rtl();
        const float d = rtl ? -1.0f : 1.0f;
        const float origin = rtl ? Right : Left;
        // The rectangle needs its left edge, which is q1 normally and q3 when values grow
        // leftwards.
        const float boxX = rtl ? Right - ValueToPos(q3) : Left + ValueToPos(q1);
        w.Rect(boxX, c, h, bw, Color, grey, 0, pathstyle);
        const float wy = c + bw / 2;
        w.BeginPath(0, grey, 0, pathstyle);
        w.Move(origin + d * ValueToPos(q3), wy).HRel(d * ValueToSize(qmax - q3)).MoveRel(0, -bw / 2).VRel(bw);
        w.EndPath();
        w.BeginPath(0, grey, 0, pathstyle);
        w.Move(origin + d * ValueToPos(q1), wy).HRel(-d * ValueToSize(q1 - qmin)).MoveRel(0, -bw / 2).VRel(bw);
        w.EndPath();
        w.BeginPath(0, grey, 0, pathstyle);
        w.Move(origin + d * ValueToPos(q2), c).VRel(bw - 1);
        w.EndPath();
    }
    w.s(u"</g>");
}

void TQzChartTypeBar::DrawErrorBar(float X, float Y, float E)
{
    // A zero error draws nothing, not even the two caps.
    if (E == 0)
        return;
    TQzSVGWriter& w = *SVG;
    const float W = BarWidth();
    w.BeginPath(0, 0xFFAAAAAA, 0, pathstyle);
    // One path draws the first cap, steps back to its middle, runs the stem for the full E, steps
    // back again and draws the second cap. The horizontal form adds y3d because horizontal front
    // faces are shifted down by it.
    if (Vertical)
        w.Move(bmargin + X, Y - ValueToSize(E / 2)).HRel(W).MoveRel(-W / 2, 0).VRel(ValueToSize(E)).MoveRel(-W / 2, 0).HRel(W);
    else
        w.Move(X - ValueToSize(E / 2), bmargin + Y + y3d).VRel(W).MoveRel(0, -W / 2).HRel(ValueToSize(E)).MoveRel(0, -W / 2).VRel(W);
    w.EndPath();
}

} // namespace qz
