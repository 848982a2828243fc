// Maps coloured by value: the template's own shapes, copied without what
// could run script, coloured through a style block, with hover titles.

#include <cmath>

#include "htmlpars/text/colors.h"
#include "qzcanvas/svg/svgwriter.h"
#include "qzreports/charttypes.h"
#include "qzutils/numutils.h"
#include "qzutils/urlutils.h"

namespace qz {

using plat::String;

namespace {

// Colours a map by data value. Process picks a palette entry for each row, ties it to a shape
// through its id and collects the results as style rules, while hints are added to shape titles.
// The map subtree is edited in place, then stripped by SanitizeShapes and written behind the style
// block. LegendTexts supplies the range labels both for CalcLegend, which reserves the space, and
// for Process, which draws them.
const String kValueFormat = u"#,0.##;-#,0.##";

} // namespace

void TQzChartTypeMap::SanitizeShapes(TQzNode& Map)
{
    // An explicit stack replaces recursion, so deeply nested shapes do not use up the call stack.
    std::vector<TQzNode*> stack { &Map };
    while (!stack.empty()) {
        TQzNode* n = stack.back();
        stack.pop_back();
        // Runs backwards because deleting a child shifts the ones after it. A deleted child is not
        // pushed, so its pointer is not visited later.
        for (int i = n->Count() - 1; i >= 0; --i) {
            TQzNode* c = n->GetNode(i);
            const String tag = plat::LowerCaseASCII(c->Tag());
            if (tag == u"script" || tag == u"foreignobject")
                n->DeleteChild(c);
            else
                stack.push_back(c);
        }
        if (TQzAttributes* a = n->Attributes())
            for (int i = a->Count() - 1; i >= 0; --i) {
                const String name = plat::LowerCaseASCII(a->GetName(i));
                const bool link = name == u"href" || name == u"xlink:href" || name == u"src";
                // Event attributes go by their "on" prefix, in any letter case; links stay only
                // when IsInertURL accepts their value.
                if (name.rfind(u"on", 0) == 0 || (link && !IsInertURL(a->GetValue(i))))
                    a->ClearAttr(String(a->GetName(i)));
            }
    }
}

std::vector<String> TQzChartTypeMap::LegendTexts(TQzChartProcessor& Chart, TQzXMLNode* Series)
{
    const bool log = Series->GetAttribute(u"logarithmic") == u"true";
    float ytop, ybottom, ystep;
    Chart.GetYScale(ytop, ybottom, ystep);
    const float range = log ? std::log10(ytop - ybottom) : ytop - ybottom;
    const float step = range / 10;
    std::vector<String> texts;
    // Written as a negation so that NaN, which log10 gives for a negative range, also ends here,
    // along with zero and infinity.
    if (!(step > 0) || !std::isfinite(step))
        return texts;
    for (float s = 0; s < range && texts.size() < 100; s = s + step) {
        // Steps are even in the exponent when logarithmic. A range of 1000 has a step of 0.3, so
        // the first label is "1 - 2", the upper bound being 1.995.
        const double a = log ? std::pow(10.0, double(s)) : s;
        const double b = log ? std::pow(10.0, double(s + step)) : s + step;
        texts.push_back(TQzChartProcessor::Format(kValueFormat, a) + u" - " + TQzChartProcessor::Format(kValueFormat, b));
    }
    return texts;
}

void TQzChartTypeMap::CalcLegend(TQzChartProcessor& Chart, TQzXMLNode* Series)
{
    const std::vector<String> texts = LegendTexts(Chart, Series);
    const int itemWidth = Chart.CalcLegendItemWidth(Series, &texts);
    Chart.Legend.CalcLegendRect(Chart.Packet.get(), Chart.DefaultChartRect, int(texts.size()), itemWidth, 20, Chart.Direction);
    Chart.Legend.Count = int(texts.size());
}

void TQzChartTypeMap::Process(TQzChartProcessor& Chart, TQzXMLNode* Series, TQzXMLNode* Data, const String& xfield,
    const String& yfield, const String& stackfield, TQzSVGWriter& SVG, const plat::TRectF& R)
{
    (void)stackfield;
    (void)R;
    TQzXMLNode* map = Series->NodebyName(u"map");
    if (!map)
        return;
    Chart.BuildPalette(10);
    const bool log = Series->GetAttribute(u"logarithmic") == u"true";
    float ytop, ybottom, ystep;
    Chart.GetYScale(ytop, ybottom, ystep);
    const float range = log ? std::log10(ytop - ybottom) : ytop - ybottom;
    // When the x field is the id, the key names the shape directly; otherwise the shape is looked
    // up by that attribute and its id is taken.
    const bool byId = plat::CompareText(xfield, u"id") == 0;
    const String keyAttr = plat::LowerCase(xfield);
    String rules;
    const int count = Data ? Data->Count() : 0;
    for (int i = 0; i < count; ++i) {
        const double v = Chart.RowValue(i, yfield);
        int index = 0;
        // Linear values count whole steps: 37 with a bottom of 0 and a step of 10 gives 3.
        // Logarithmic ones scale to ten: 100 in a range of 1000 gives 6.67, rounded to 7.
        if (!log)
            index = ystep > 0 ? int(std::trunc((v - ybottom) / ystep)) : 0;
        else if (v > ybottom && range != 0)
            index = RoundEven(std::log10(v - ybottom) / range * 10);
        if (index < 0)
            index = 0;
        const String& key = Chart.Row(i)->GetAttribute(xfield);
        String id;
        if (byId)
            id = key;
        else if (!key.empty())
            if (TQzNode* region = map->FindNodebyAttr(u"", keyAttr, key))
                id = region->GetAttribute(u"id");
        if (!id.empty()) {
            // The id lands in a style sheet: only characters that cannot end
            // the selector or the rule are kept.
            String safe;
            for (char16_t c : id)
                if ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'-'
                    || c == u'_' || c > 0x7F)
                    safe += c;
            // If a character was dropped the rule is left out altogether, since the shortened id
            // might belong to another shape.
            if (safe == id)
                rules += u"#" + id + u" {fill: #" + ColorToHex6(Chart.SeriesColor(index)) + u"}\r\n";
        }
        if (!Chart.hintfield.empty() && !key.empty())
            if (TQzNode* region = map->FindNodebyAttr(u"", keyAttr, key))
                region->SetAttr(u"title", region->GetAttribute(u"title") + Chart.RowText(i, Chart.hintfield));
    }
    const std::vector<String> texts = LegendTexts(Chart, Series);
    SVG.s(u"<g>").s(Chart.BuildLegend(Series, &texts)).s(u"</g>");
    // Comes after the lookups and title changes, so what is written below has passed through it in
    // its final state.
    SanitizeShapes(*map);
    // The shapes are embedded in the chart's own drawing, where they need a plain group as their
    // root.
    map->SetTag(u"g");
    SVG.s(u"<style>").s(rules).s(u"</style>").s(map->XML());
}

} // namespace qz
