// Scales, axes, category labels, value marks and the legend of charts; the
// chart-type base, its registry and the stack and category lists.

#include <algorithm>
#include <cmath>

#include "htmlpars/text/escaping.h"
#include "platform/core/exceptions.h"
#include "platform/text/numfmt.h"
#include "qzcanvas/canvas/canvas.h"
#include "qzcanvas/canvas/refcanvas.h"
#include "qzcanvas/paint/fontcollection.h"
#include "qzcanvas/svg/svgwriter.h"
#include "qzreports/chart.h"
#include "htmlcss/value/fontstyles.h"
#include "qzutils/numutils.h"

namespace qz {

using plat::String;
using plat::StringView;

namespace {

String F2(double v)
{
    return FloatToStrDigits(v, 2);
}

String N4(double v)
{
    return FloatToStrDigits(v, 4);
}

// Cuts at 50 string units without an ellipsis. The legend measures and draws names through this
// same cut, so both must keep using it.
String Left50(const String& S)
{
    return S.size() > 50 ? S.substr(0, 50) : S;
}

// Splits the range into about six steps of one significant digit, then moves both ends outwards to
// multiples of the step. For 0 to 100, raw is 16.67 and mag is 10, so the step is 20, bottom 0 and
// top 100.
void ScaleOf(double& lo, double& hi, float& top, float& bottom, float& step)
{
    // A flat range would give a zero step and a logarithm of zero below. Since hi is a reference,
    // the widened limit also reaches the caller's variable.
    if (std::fabs(lo - hi) <= 1E-12 * std::max(std::fabs(lo), std::fabs(hi)) || lo == hi)
        hi = lo + 1;
    const float raw = float(std::fabs(lo - hi) / 6);
    const float mag = std::pow(10.0f, std::floor(std::log10(raw)));
    // Because mag is the power of ten at or below raw, the ratio is at least 1 and the rounded
    // factor cannot become zero.
    step = float(std::trunc(raw / mag + 0.5f)) * mag;
    // The step is single precision: a limit lying on a multiple of it
    // would otherwise round to the next step out (5 with step 0.2 gave a
    // bottom of 4.8).
    const double eps = 1e-5;
    bottom = step * float(std::floor(lo / step + eps));
    top = step * float(std::ceil(hi / step - eps));
}

// The grid values of an axis.
std::vector<double> GridValues(float Top, float Bottom, float Step, bool Log)
{
    std::vector<double> r;
    // A zero, negative, infinite or NaN step yields an empty grid, which also keeps the divisions
    // below meaningful.
    if (Step <= 0 || !std::isfinite(Step))
        return r;
    // Works with whole step indexes instead of adding Step repeatedly, so rounding errors do not
    // build up along the axis. Bottom 0, Top 100 and Step 20 give indexes 0 to 5, hence six
    // values.
    const int k0 = RoundEven(Bottom / Step), k1 = RoundEven(Top / Step);
    if (!Log) {
        for (int k = k0; k <= k1 && r.size() < 10000; ++k)
            r.push_back(double(k) * Step);
        return r;
    }
    // The logarithmic grid keeps the number of intervals of the linear one but spaces them evenly
    // in powers of ten above Bottom. With 0, 100 and step 20, n is 5 and d is 0.4, giving 1, 2.51,
    // 6.31, 15.85, 39.81 and 100.
    const int n = std::max(k1 - k0, 1);
    const double d = std::log10(std::max(double(Top) - Bottom, 1.0)) / n;
    for (int k = 0; k <= n && r.size() < 10000; ++k)
        r.push_back(Bottom + std::pow(10.0, k * d));
    return r;
}

// Turns a value into a whole-pixel distance from the axis origin; the caller adds or subtracts it
// from a plot edge. A reversed axis measures down from Top. For a logarithmic axis, Scale has to
// be pixels per power of ten, not per unit.
double AxisPos(double v, float Top, float Bottom, float Scale, bool Reversed, bool Log)
{
    const double d = Reversed ? Top - v : v - Bottom;
    // Distances below 1 are raised to 1, so the logarithm stays defined and not negative; such
    // values land one pixel from the origin.
    if (Log)
        return RoundEven(std::log10(std::max(d, 1.0)) * Scale + 1);
    return RoundEven(d * Scale);
}

} // namespace

// --- scales and axes -----------------------------------------------------------------

void TQzChartProcessor::GetYScale(float& ytop, float& ybottom, float& ystep)
{
    // Passes the members themselves, so a flat range also raises maxy by one. The data range must
    // be gathered first, for example by CollectStacks.
    ScaleOf(miny, maxy, ytop, ybottom, ystep);
}

void TQzChartProcessor::GetXScale(float& xtop, float& xbottom, float& xstep)
{
    ScaleOf(minx, maxx, xtop, xbottom, xstep);
}

// Paints from back to front: depth faces, y grid, y marks, x grid, numeric x marks, then axis
// names. Vertical means that y values run up the page; otherwise the two axes trade places. The
// grid lists are computed once and used for both lines and marks, so the texts stay on their
// lines.
void TQzChartProcessor::DrawAxes(bool Vertical, float XStep, float XScale, float YStep, float YScale, float Depth3D,
    float XTop, float XBottom, float YTop, float YBottom, int Count, bool XNumeric, bool XReversed, bool YReversed,
    bool XLog, bool YLog, TQzSVGWriter& SVG)
{
    const float L = AxesRect.Left, T = AxesRect.Top, R = AxesRect.Right, B = AxesRect.Bottom;
    // Both helpers return distances from the origin. Page coordinates grow downwards, so call
    // sites subtract them from B for heights and add them to L for widths.
    const auto y = [&](double v) { return AxisPos(v, YTop, YBottom, YScale, YReversed, YLog); };
    const auto x = [&](double v) { return AxisPos(v, XTop, XBottom, XScale, XReversed, XLog); };
    if (Depth3D != 0) {
        const float D = Depth3D;
        SVG.BeginPath(0xFFE0E0E0, 0, 0);
        // One closed outline covers both the left wall and the floor: it goes out by D to the
        // lower left, down, right, back in by D, and then returns along the plot's bottom and left
        // edges.
        SVG.Move(L - 1, T).LineTo(L - D, T + D).VRel(B - T).HRel(R - L).LineRel(D, -D).HRel(L - R).VRel(T - B).Z();
        SVG.EndPath();
    }
    const std::vector<double> ygrid = GridValues(YTop, YBottom, YStep, YLog);
    SVG.BeginPath(0, GridColor, 0, {}, true);
    for (double v : ygrid) {
        if (Vertical) {
            const double yy = RoundEven(B - y(v));
            // The half pixel puts a one-pixel line on the centre of a pixel row; on a whole
            // coordinate it would blur over two rows.
            SVG.Move(L, yy + 0.5).HRel(R - L).Z();
        } else {
            const double xx = RoundEven(L + y(v));
            SVG.Move(xx + 0.5, T).VRel(B - T).Z();
        }
    }
    SVG.EndPath();
    const bool rtl = Direction == cdRTL;
    // Opens the group and leaves it open, so the code that writes the marks must also write the
    // closing tag. Without a configured colour the fill attribute is left out and the marks
    // inherit theirs.
    const auto marksGroup = [&](StringView Id, StringView ColorPath) {
        const String c = Packet->XPathValue(ColorPath);
        SVG.s(u"\r\n<g id=\"").s(Id).s(u"\"");
        if (!c.empty())
            SVG.s(u" fill=\"").s(EscapeAttributeValue(c)).s(u"\"");
        SVG.s(u">");
    };
    // Marks stand 10 pixels outside the plot, on the right for right-to-left charts and on the
    // left otherwise, where they are end-anchored so that numbers line up against the axis.
    const float x0 = rtl ? R + 10 : L - 10;
    const StringView anchor = rtl ? StringView() : StringView(u"end");
    const StringView clickAttr = IsActive ? StringView(u"onclick=\"TQzChartTransformer.ToggleMarks(this)\"") : StringView();
    marksGroup(u"ymarks", u"legend/@y-color");
    for (double v : ygrid) {
        SVG.s(u"\r\n");
        const String text = Format(YMarkFormat(), v);
        // SVG places text by its baseline, so the extra 5 pixels bring the middle of the digits
        // roughly level with the grid line.
        if (Vertical)
            SVG.Text(x0, B - y(v) + 5, anchor, text, {}, {}, clickAttr);
        else
            SVG.Text(rtl ? R - y(v) : L + y(v), T - 5, u"middle", text, {}, {}, clickAttr);
    }
    SVG.s(u"\r\n</g>");
    SVG.s(u"\r\n");
    SVG.BeginPath(0, GridColor, 0, {}, true, u"class=\"xlines\"");
    std::vector<double> xgrid;
    if (!XNumeric) {
        // Count categories need Count + 1 lines, the last one closing the final band.
        for (int k = 0; k <= Count; ++k) {
            // Rounding the full offset from the origin keeps errors from adding up. Bands of 33.4
            // pixels give lines at 0, 33, 67 and 100, whereas rounding the width first would drift
            // to 99.
            const double o = RoundEven(k * XStep * XScale);
            if (Vertical)
                SVG.Move(L + o + 0.5, T).VRel(B - T).Z();
            else
                SVG.Move(L, T + o + 0.5).HRel(R - L).Z();
        }
    } else {
        xgrid = GridValues(XTop, XBottom, XStep, XLog);
        for (double v : xgrid) {
            if (Vertical)
                SVG.Move(RoundEven(L + 0.5 + x(v)), T).VRel(B - T).Z();
            else
                SVG.Move(L, RoundEven(B + 0.5 - x(v))).HRel(R - L).Z();
        }
    }
    SVG.EndPath();
    // A numeric axis gets its texts here; category names are written one at a time by XLabel.
    if (XNumeric) {
        marksGroup(u"xmarks", u"legend/@x-color");
        for (double v : xgrid) {
            const String text = Format(XMarkFormat(), v);
            if (!Vertical)
                SVG.Text(x0, B - x(v) + 5, anchor, text);
            else
                SVG.Text(rtl ? R - x(v) : L + x(v), B + 12 + Depth3D, u"middle", text);
        }
        SVG.s(u"\r\n</g>");
    }
    if (TQzXMLNode* legend = Packet->NodebyName(u"legend")) {
        const float M = T + (B - T) / 2;
        const auto styleOf = [&](StringView ColorAttr) {
            const String& c = legend->GetAttribute(ColorAttr);
            return c.empty() ? String() : u"fill:" + EscapeAttributeValue(c);
        };
        // Names the axis that runs up the side, turning the text about a point 10 pixels right of
        // its anchor. Left to right, it reads downwards at R + 13; right to left, it reads upwards
        // at x = 10.
        const auto sideName = [&](const String& Name, const String& Style) {
            if (!rtl)
                SVG.Text(R + 3, M, u"middle", Name, Style, u"rotate(90 " + F2(R + 3 + 10) + u" " + u"," + F2(M) + u" " + u")");
            else
                SVG.Text(0, M, u"middle", Name, Style, u"rotate(-90 10," + F2(M) + u" " + u")");
        };
        const String& xname = legend->GetAttribute(u"x-name");
        if (!xname.empty()) {
            const String style = styleOf(u"x-color");
            // With a numeric axis the name goes below the marks, which sit at B + 12. With
            // categories the labels vary in length, so the name is placed from the bottom of the
            // chart instead.
            if (Vertical)
                SVG.Text(L + (R - L) / 2, XNumeric ? B + 32 : Height - 16, u"middle", xname, style);
            else
                sideName(xname, style);
        }
        const String& yname = legend->GetAttribute(u"y-name");
        if (!yname.empty()) {
            const String style = styleOf(u"y-color");
            if (!Vertical)
                SVG.Text(L + (R - L) / 2, Height - 16, u"middle", yname, style);
            else
                sideName(yname, style);
        }
    }
}

// Writes one category label. Vertical charts may thin out and tilt the labels; horizontal ones do
// neither, so Every has no effect there.
void TQzChartProcessor::XLabel(TQzSVGWriter& SVG, bool Vertical, int Index, float Step, float Scale, float Depth3D,
    float X, int Every, const String& Value, const String& Attrs)
{
    const bool link = IsActive && !stackfield.empty();
    const float B = AxesRect.Bottom, T = AxesRect.Top;
    if (Vertical) {
        // With Every at 3, indexes 0, 3, 6 and so on are labelled. Zero or less draws no labels
        // and also keeps the modulo from dividing by zero.
        if (Every <= 0 || Index % Every != 0)
            return;
        const float w = Step * Scale;
        const float cx = X + Step / 2;
        StringView anchor = u"middle";
        float shift = 0;
        String transform;
        // Picks the tilt by comparing the band width with the widest label. If that label is 100
        // wide, a band of 60 turns the text upright, 80 tilts it by 45 degrees and 100 leaves it
        // level. Tilted text is end-anchored, so it hangs down from its band.
        if (XLabelMaxWidth * 0.7 > w) {
            anchor = u"end";
            shift = 12;
            transform = u"rotate(-90, " + F2(cx + 5) + u" " + u"," + F2(B + 11 + Depth3D) + u" " + u")";
        } else if (w < XLabelMaxWidth) {
            anchor = u"end";
            shift = 12;
            transform = u"rotate(-45, " + F2(cx + 8) + u" " + u"," + F2(B + 15 + Depth3D) + u" " + u")";
        }
        // The closing tag below tests the same flag; both conditions must change together or the
        // markup becomes unbalanced.
        if (link)
            SVG.s(u"<a onclick=\"TQzChartTransformer.ToggleStack(this)\">");
        SVG.Text(cx + shift, B + 14 + Depth3D, anchor, Value, {}, transform);
        if (link)
            SVG.s(u"</a>");
        return;
    }
    if (link)
        SVG.s(u"<a onclick=\"TQzChartTransformer.ToggleStack(this)\">");
    // Attrs is written as it stands, so it must be finished attribute text, and any x position has
    // to come from it because just y is set here. Value is plain text and is escaped.
    SVG.s(u"<text ").s(Attrs).s(u" y=\"").s(N4(T + Index * Step * Scale + Step / 2 + 5)).s(u" \">");
    SVG.s(EscapeHTMLText(Value)).s(u"</text>");
    if (link)
        SVG.s(u"</a>");
}

String TQzChartProcessor::ValueMark(float X, float Y, float Value, StringView Anchor)
{
    // Uses a writer of its own and returns the markup, leaving the caller to decide where in the
    // drawing order the mark goes.
    TQzSVGWriter w(256);
    w.Text(X, Y, Anchor, Format(ValueMarkFormat(), Value), {}, {}, u"class=\"valuemark\"");
    return w.AsString();
}

// --- the legend ----------------------------------------------------------------------

void TQzChartLegend::CalcLegendRect(
    TQzXMLNode* Chart, plat::TRectF& SR, int ACount, int AItemWidth, int AItemHeight, TCSSDirection Direction)
{
    // Settles the side first, then the columns and lines, then the legend rectangle R, and finally
    // cuts the used strip off SR so that the chart keeps the rest. R is worked out from the size
    // of SR, so it is relative to SR's top left corner.
    const float W = SR.Right - SR.Left, H = SR.Bottom - SR.Top;
    Position = Direction == cdRTL ? lpLeft : lpRight;
    Count = ACount;
    // Both sizes are divisors below, hence the minimum of 1.
    ItemWidth = std::max(AItemWidth, 1);
    ItemHeight = std::max(AItemHeight, 1);
    if (TQzXMLNode* l = Chart ? Chart->NodebyName(u"legend") : nullptr; l && l->HasAttribute(u"position")) {
        const String p = plat::LowerCase(l->GetAttribute(u"position"));
        // The comparison ignores case. An unrecognised word becomes lpUnknown, which reserves no
        // space, just like lpNone.
        Position = p == u"left" ? lpLeft : p == u"right" ? lpRight : p == u"top" ? lpTop : p == u"bottom" ? lpBottom
                 : p == u"none"                                                                      ? lpNone
                                                                                                     : lpUnknown;
    }
    if (Direction == cdRTL) {
        if (Position == lpLeft)
            Position = lpRight;
        else if (Position == lpRight)
            Position = lpLeft;
    }
    R = plat::TRectF {};
    if (Position == lpTop || Position == lpBottom) {
        // Above or below the chart, entries fill the width first. Ten entries of 120 in a width of
        // 500 give 4 columns and 3 lines.
        Cols = std::max(RoundEven(W) / ItemWidth, 1);
        Lines = int(std::ceil(double(Count) / Cols));
    } else {
        // Beside the chart, the height sets the number of columns. Thirty entries of 20 in a
        // height of 400 need 600, so there are 2 columns of at most 20 lines. A height of zero or
        // less falls back to one column and no lines.
        Cols = H > 0 ? std::max(int(std::trunc(double(Count) * ItemHeight / H)) + 1, 1) : 1;
        Lines = std::min(Count, H > 0 ? int(std::trunc(H / ItemHeight)) : 0);
    }
    switch (Position) {
    case lpLeft:
        R.Left = 5;
        break;
    case lpRight:
        R.Left = float(RoundEven(W) - ItemWidth * Cols - 5);
        break;
    case lpTop:
        R.Top = 10;
        break;
    case lpBottom:
        R.Top = H - 10 - float(Lines * ItemHeight);
        break;
    default:
        // For lpNone and lpUnknown, R stays empty and SR keeps its full size.
        return;
    }
    if (Position == lpLeft || Position == lpRight) {
        R.Right = R.Left + float(ItemWidth * Cols);
        R.Top = 10;
        R.Bottom = 10 + float(Lines * ItemHeight);
    } else {
        R.Bottom = R.Top + float(Lines * ItemHeight);
        // Centres the columns in use rather than all that would fit: three entries of 120 in a
        // width of 500 start at 70, even though Cols is 4.
        const int k = std::min(Cols, ACount);
        R.Left = (W - float(k * ItemWidth)) / 2;
        R.Right = R.Left + float(k * ItemWidth);
    }
    switch (Position) {
    case lpLeft:
        SR.Left += (R.Right - R.Left) + 5;
        break;
    case lpRight:
        SR.Right -= R.Right - R.Left;
        break;
    case lpTop:
        SR.Top += (R.Bottom - R.Top) + 10;
        break;
    // Just lpBottom can get here, as the positions without a rectangle have already returned.
    default:
        SR.Bottom -= (R.Bottom - R.Top) + 10;
        break;
    }
}

// Returns the pixel width to reserve per legend entry, at least 50 before padding. With Names it
// measures those; without, it measures the category of each row and adds a value column. It also
// stores that column's width in Legend.ValueWidth, which BuildLegend needs to place the values.
int TQzChartProcessor::CalcLegendItemWidth(TQzXMLNode* S, const std::vector<String>* Names)
{
    int result = 50;
    if (S && S->GetAttribute(u"legend") == u"false")
        return result;
    // A dedicated measuring canvas takes precedence over the default one. At least one of them
    // must be set before a legend is laid out.
    TQzCanvasClass cls = QzMeasureCanvasClass ? QzMeasureCanvasClass : QzDefaultCanvasClass;
    if (!cls)
        plat::AssertFailure(u"Source\\reports\\qzreports", 0, u"Default canvas class is not set");
    const String fs = Element ? Element->GetAttribute(u"fontsize") : String();
    const int size = fs.empty() ? 13 : plat::StrToInt(fs);
    std::unique_ptr<TQzFontCollection> fonts = cls->CreateFontCollection();
    TQzFont* regular = fonts->GetFont(u"Arial", float(size), {});
    TQzFontStyles boldStyle;
    boldStyle.Include(TQzFontStyle::qfsBold);
    TQzFont* bold = fonts->GetFont(u"Arial", float(size), boldStyle);
    const auto width = [&](const String& s, TQzFont* f) {
        return s.empty() ? 0 : RoundEven(cls->MeasureString(s, f, TQzTextStyle::Default(), 1.0f, 1, -1));
    };
    Legend.ValueWidth = 0;
    if (Names) {
        for (const String& e : *Names) {
            String s = Left50(e);
            // These are the cutting and sum rules that BuildLegend applies when drawing. A change
            // on one side alone would make the reserved width differ from the drawn text.
            if (S && S->GetAttribute(u"showlegendsum") == u"true") {
                if (!stackfield.empty() && S->HasAttribute(u"sumx-" + s))
                    s = s + u" / " + Left50(S->GetAttribute(u"sumx-" + e));
                else if (S->HasAttribute(u"sumx"))
                    s = Left50(s + u" / " + S->GetAttribute(u"sumx"));
            }
            result = std::max(result, width(s, regular));
        }
    } else {
        for (int i = 0; i < RowCount(); ++i)
            result = std::max(result, width(Left50(RowText(i, xfield)), regular));
        // Estimates the value column from the largest value instead of formatting every row.
        // Adding 0.1111 makes room for decimals, so 250 is measured as 250.1111. This relies on
        // maxy being up to date.
        const String v = plat::FormatFloatGeneral(maxy + 0.1111, 15);
        Legend.ValueWidth = width(v, bold) + 30;
        result += Legend.ValueWidth;
    }
    // Leaves room for the coloured dot and the gaps around the label.
    return result + 25;
}

// Returns the legend as markup, or an empty string without a series or with the legend switched
// off. Legend must already hold the results of CalcLegendItemWidth and CalcLegendRect. With Names
// there is one entry per name, clickable when the chart is active; without, one per row with its
// value in bold.
String TQzChartProcessor::BuildLegend(
    TQzXMLNode* S, const std::vector<String>* Names, const std::vector<String>* Captions)
{
    (void)Captions;
    if (!S || S->GetAttribute(u"legend") == u"false")
        return String();
    TQzSVGWriter w(1024);
    w.s(u"<g class=\"chart-legend\">");
    const bool rtl = Direction == cdRTL;
    const int cols = std::max(Legend.Cols, 1);
    float largestCy = Legend.R.Top + 16;
    const auto place = [&](int i, float& cx, float& cy, float& tx, float& vx) {
        const int c = i % cols, l = i / cols;
        cy = Legend.R.Top + 16 + float(l * 20);
        if (!rtl) {
            cx = Legend.R.Left + 8 + float(c * Legend.ItemWidth);
            tx = cx + 8;
            vx = cx + float(Legend.ItemWidth - Legend.ValueWidth + 20);
        } else {
            cx = Legend.R.Right - 10 - float(c * Legend.ItemWidth);
            tx = cx - 10;
            vx = cx - float(Legend.ItemWidth) + float(Legend.ValueWidth);
        }
        largestCy = std::max(largestCy, cy);
    };
    const StringView anchor = rtl ? StringView(u"end") : StringView();
    if (Names) {
        for (size_t i = 0; i < Names->size(); ++i) {
            const String& n = (*Names)[i];
            float cx, cy, tx, vx;
            place(int(i), cx, cy, tx, vx);
            // The attribute carries the full name, while the visible label is cut to 50.
            w.s(u"<g class=\"chart-legend-item\" value=\"").s(EscapeAttributeValue(n)).s(u"\">");
            if (IsActive) {
                String style;
                // A name that the filter rejects is struck through and faded. Accepted names turn
                // bold only while a filter list exists, so an unfiltered legend looks plain.
                if (!FilterRecord(n))
                    style = u"text-decoration: line-through; opacity: 0.5;";
                else if (StackFilterList)
                    style = u"font-weight: bold;";
                String quoted = n;
                for (size_t p = 0; (p = quoted.find(u'\'', p)) != String::npos; p += 2)
                    quoted.insert(p, 1, u'\'');
                w.s(u"<a style=\"cursor: pointer;").s(style).s(u"\" onclick=\"TQzChartTransformer.ToggleLegend(this,'");
                w.s(EscapeAttributeValue(quoted)).s(u"')\">");
            }
            TQzXMLNode* sums = nullptr;
            // With a stack field, the totals of the names are all read from the first series.
            // Otherwise each entry uses the series at its own index, and entries past the last
            // series fall back to the first.
            if (Series && Series->Count() > 0)
                sums = !stackfield.empty() || int(i) >= Series->Count() ? Series->GetNode(0) : Series->GetNode(int(i));
            String label = Left50(n);
            if (sums && sums->GetAttribute(u"showlegendsum") == u"true") {
                if (!stackfield.empty() && sums->HasAttribute(u"sumx-" + label))
                    label += u" / " + Left50(sums->GetAttribute(u"sumx-" + n));
                else if (sums->HasAttribute(u"sumx"))
                    label = Left50(label + u" / " + sums->GetAttribute(u"sumx"));
            }
            // The colour depends on the position in Names, so reordering that list recolours the
            // entries.
            w.Circle(cx, cy, 5, SeriesColor(int(i)), 0, 0);
            w.Text(tx, cy + 5, anchor, label);
            if (IsActive)
                w.s(u"</a>");
            w.s(u"</g>");
        }
        if (IsActive) {
            float x = Legend.R.Left;
            const float y = largestCy + 30;
            // Captures x by reference, so advancing x between the calls moves the second button to
            // the right.
            const auto button = [&](StringView C, StringView Y) {
                w.s(u"<a onclick=\"").s(C).s(u"\" style=\"cursor: pointer\" class=\"sidebutton\">");
                w.s(u"<text x=\"").s(N4(x)).s(u" \" y=\"").s(N4(y)).s(u" \" style=\"font-size: 16pt; color: silver\">");
                w.s(Y).s(u"</text></a>");
            };
            button(u"TQzChartTransformer.Toggle3d(this)", Is3d ? u"&#x25FB;" : u"&#x2752;");
            x += 23;
            if (!stackfield.empty())
                button(u"TQzChartTransformer.ToggleSidebySide(this)", IsSidebySide ? u"&#8721;" : u"&#9776;");
        }
    } else {
        for (int i = 0; i < RowCount(); ++i) {
            const double v = RowValue(i, yfield);
            const String x = RowText(i, xfield);
            float cx, cy, tx, vx;
            place(i, cx, cy, tx, vx);
            w.s(u"<g class=\"chart-legend-item\" value=\"").s(EscapeAttributeValue(x)).s(u"\">");
            w.Circle(cx, cy, 5, SeriesColor(i), 0, 0);
            w.Text(tx, cy + 5, anchor, Left50(x));
            w.Text(vx, cy + 5, anchor, plat::Trim(Format(LegendFormat(), v)), u"font-weight: bold");
            w.s(u"</g>");
        }
    }
    w.s(u"</g>");
    return w.AsString();
}

// --- chart types ---------------------------------------------------------------------

namespace {

std::unique_ptr<TQzChartTypeList>& Registry()
{
    // A local static is built on first use, so chart types can register during static
    // initialisation whatever the order of the source files. Returning the pointer by reference
    // lets callers create or drop the list.
    static std::unique_ptr<TQzChartTypeList> list;
    return list;
}

} // namespace

TQzChartTypeList* ChartTypes()
{
    // Null until the first registration, and again after ClearChartTypes.
    return Registry().get();
}

void ClearChartTypes()
{
    // Destroys the list, so pointers obtained from ChartTypes or Find must not be used afterwards.
    // A later registration starts a new list.
    Registry().reset();
}

void TQzChartTypeList::AddChartType(const String& Name, TQzChartType::TFactory ChartTypeClass, const String& Title)
{
    // Registering a known name replaces its factory and title in place, so names stay unique and
    // the entry keeps its position.
    for (TQzChartTypeContainer& c : FItems)
        if (c.Name == Name) {
            c.ChartType = ChartTypeClass;
            c.Title = Title;
            return;
        }
    FItems.push_back({ Name, Title, ChartTypeClass });
}

const TQzChartTypeContainer* TQzChartTypeList::Find(StringView Name) const
{
    // The match is exact, and RegisterChartType stores names in lower case, so pass a lower-case
    // name. The result points into FItems and should not be held across a registration.
    for (const TQzChartTypeContainer& c : FItems)
        if (c.Name == Name)
            return &c;
    return nullptr;
}

TQzChartType::TFactory TQzChartTypeList::GetChartType(StringView Name) const
{
    const TQzChartTypeContainer* c = Find(Name);
    return c ? c->ChartType : nullptr;
}

void TQzChartType::RegisterChartType(const String& Name, TFactory ChartTypeClass, const String& ATitle)
{
    if (!Registry())
        Registry() = std::make_unique<TQzChartTypeList>();
    const String name = plat::LowerCase(Name);
    // An empty title falls back to the lower-cased name.
    Registry()->AddChartType(name, ChartTypeClass, ATitle.empty() ? name : ATitle);
}

bool TQzChartType::ShowLegend(TQzChartProcessor& Chart)
{
    // By default a legend appears just for charts split by a stack field.
    return !Chart.stackfield.empty();
}

void TQzChartType::CalcLegend(TQzChartProcessor& Chart, TQzXMLNode* Series)
{
    // Measures the entries first, because the rectangle depends on their width. CalcLegendRect
    // takes its strip out of DefaultChartRect, so a second call on the same rectangle would shrink
    // it again.
    if (!Chart.stackfield.empty()) {
        std::vector<TXListValue> xlist;
        // The category list is discarded; the call is made for StackList, which supplies the
        // names, and it also widens miny and maxy.
        Chart.CollectStacks(xlist, Series, false);
        const int count = std::max(Chart.StackList.Count(), Chart.SeriesCount);
        const int itemWidth = Chart.CalcLegendItemWidth(Series, &Chart.StackList.Items);
        Chart.Legend.CalcLegendRect(Chart.Packet.get(), Chart.DefaultChartRect, count, itemWidth, 20, Chart.Direction);
    } else if (Chart.HasRows()) {
        const int itemWidth = Chart.CalcLegendItemWidth(Series, nullptr);
        Chart.Legend.CalcLegendRect(
            Chart.Packet.get(), Chart.DefaultChartRect, Chart.RowCount(), itemWidth, 20, Chart.Direction);
    }
}

// Rebuilds the stack names and the categories from the rows and widens miny and maxy to fit.
// Categories keep the order in which they first occur. S must not be null.
void TQzChartProcessor::CollectStacks(std::vector<TXListValue>& XList, TQzXMLNode* S, bool Aggregate)
{
    StackList = TChartStackList {};
    XList.clear();
    // A stack field of "*" makes each sibling series a stack, named by its y attribute; each row
    // then supplies one value per name.
    const bool all = stackfield == u"*";
    if (all) {
        StackList.Sorted = false;
        if (TQzXMLNode* parent = S->Parent())
            for (int i = 0; i < parent->Count(); ++i)
                StackList.Items.push_back(parent->GetNode(i)->GetAttribute(u"y"));
    }
    std::map<String, size_t> index;
    // A yfield starting with "=" is a formula evaluated for each row; otherwise it names the
    // attribute to read.
    TScriptExpression* ye = !yfield.empty() && yfield[0] == u'=' ? &Expression(yfield.substr(1)) : nullptr;
    // Aggregate decides what the range must cover. For values 3 and 4 in one category, true widens
    // it to the single values, so maxy is at least 4; false adds them up to 7, and the loop after
    // the rows applies that total.
    const auto take = [&](double y, size_t c) {
        if (Aggregate) {
            miny = std::min(miny, y);
            maxy = std::max(maxy, y);
        } else
            XList[c].Sum += y;
    };
    for (int i = 0; i < RowCount(); ++i) {
        TQzXMLNode* row = Row(i);
        if (!all)
            StackList.Add(row->GetAttribute(stackfield));
        const String c = RowText(i, xfield);
        // The map holds positions rather than pointers, because XList may move its elements as it
        // grows.
        auto at = index.find(c);
        if (at == index.end()) {
            at = index.emplace(c, XList.size()).first;
            XList.push_back({ c, 0 });
        }
        if (!all)
            take(ye ? EvalNumber(*ye, i) : FastStrToFloat(row->GetAttribute(yfield)), at->second);
        else
            for (const String& n : StackList.Items)
                take(FastStrToFloat(row->GetAttribute(n)), at->second);
    }
    if (S->HasAttribute(u"stackorder")) {
        StackList.Sorted = false;
        auto e = TScriptExpression::CreateAndParse(S->GetAttribute(u"stackorder"));
        SortListByExpression(StackList.Items, *e);
    }
    // With Aggregate the sums are still zero, so this pass merely makes the range include zero.
    for (const TXListValue& v : XList) {
        miny = std::min(miny, v.Sum);
        maxy = std::max(maxy, v.Sum);
    }
    if (S->HasAttribute(u"x-order")) {
        // Reordering has to wait until the rows are read, since the positions kept in index no
        // longer apply afterwards.
        auto e = TScriptExpression::CreateAndParse(S->GetAttribute(u"x-order"));
        SortListByExpression(XList, *e);
    }
}

namespace {

// Sorts Keys ascending and moves List in step, so both must have the same length. Equal keys do
// not keep their order: two items with the same key come out swapped.
template <class T, class Name> void QuickSortByKey(std::vector<T>& List, std::vector<int>& Keys, Name&&, int L, int R)
{
    while (L < R) {
        int i = L, j = R;
        // Holds the key's value, not its index, because the swaps may move that element.
        const int pivot = Keys[size_t((L + R) / 2)];
        do {
            while (Keys[size_t(i)] < pivot)
                ++i;
            while (Keys[size_t(j)] > pivot)
                --j;
            if (i <= j) {
                std::swap(List[size_t(i)], List[size_t(j)]);
                std::swap(Keys[size_t(i)], Keys[size_t(j)]);
                ++i;
                --j;
            }
        } while (i <= j);
        if (L < j)
            QuickSortByKey(List, Keys, 0, L, j);
        // Recurses into the left part and loops on the right one, which saves a recursive call per
        // pass.
        L = i;
    }
}

// Evaluates the expression once per item, with the item's name as the variable "value", and sorts
// by the stored results. With fewer than two items the expression is not run at all.
template <class T, class Name> void SortByExpression(std::vector<T>& List, TScriptExpression& E, Name&& NameOf)
{
    if (List.size() < 2)
        return;
    std::vector<int> keys;
    for (const T& item : List) {
        E.SetVar(u"value", plat::Variant(NameOf(item)));
        const plat::Variant v = E.Calc();
        int32_t k = 0;
        if (v.IsNumeric())
            k = int32_t(std::llround(v.AsDouble()));
        else
            k = plat::StrToIntDef(v.AsString(), 0);
        keys.push_back(k);
    }
    QuickSortByKey(List, keys, 0, 0, int(List.size()) - 1);
}

} // namespace

void SortListByExpression(std::vector<TXListValue>& List, TScriptExpression& Expression)
{
    // The expression sees the category's name, not its sum.
    SortByExpression(List, Expression, [](const TXListValue& v) { return v.Name; });
}

void SortListByExpression(std::vector<String>& List, TScriptExpression& Expression)
{
    SortByExpression(List, Expression, [](const String& v) { return v; });
}

} // namespace qz
