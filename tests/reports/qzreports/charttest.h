#pragma once
// Helpers of the chart tests: a chart source rendered to SVG by the
// processor alone, and walks over the SVG read back as XML.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qzcanvasdx/dxunit.h"
#include "qzreports/qzreports.h"

namespace qz::charttest {

inline void StartUnits()
{
    QzCanvasDXEnsureStarted();
    QzReportsEnsureStarted();
}

// One conversion: the source node, the processor after GenerateHTML and
// its SVG text.
struct TChartRun {
    std::unique_ptr<TQzXMLNode> Source;
    TQzChartProcessor P;
    plat::String SVG;
    std::unique_ptr<TQzXMLNode> Doc;
};

inline std::unique_ptr<TChartRun> RunChart(const plat::String& Markup)
{
    StartUnits();
    auto r = std::make_unique<TChartRun>();
    r->Source = std::make_unique<TQzXMLNode>(Markup);
    r->P.Element = r->Source.get();
    r->P.Parse(r->Source.get(), r->Source->XML());
    r->SVG = r->P.GenerateHTML();
    r->Doc = std::make_unique<TQzXMLNode>(r->SVG);
    return r;
}

inline std::vector<TQzNode*> Select(TQzNode& Root, const std::function<bool(TQzNode&)>& Pred)
{
    std::vector<TQzNode*> r;
    if (Pred(Root))
        r.push_back(&Root);
    WalkBelow(&Root, [&](TQzNode* n) {
        if (Pred(*n))
            r.push_back(n);
        return TQzWalkStep::Descend;
    });
    return r;
}

inline std::vector<TQzNode*> ByClass(TQzNode& Root, plat::StringView Class)
{
    return Select(Root, [&](TQzNode& n) { return n.GetAttribute(u"class") == Class; });
}

inline std::vector<TQzNode*> ByTag(TQzNode& Root, plat::StringView Tag)
{
    return Select(Root, [&](TQzNode& n) { return n.Tag() == Tag; });
}

// The numbers of a path's data, in order (command letters skipped).
inline std::vector<double> PathNumbers(const plat::String& D)
{
    std::vector<double> r;
    const std::string s = plat::StringToUTF8(D);
    for (size_t i = 0; i < s.size();) {
        const char c = s[i];
        if ((c >= '0' && c <= '9') || c == '-' || c == '.') {
            size_t used = 0;
            r.push_back(std::stod(s.substr(i), &used));
            i += used;
        } else
            ++i;
    }
    return r;
}

// Rows of an inline data block: name and value pairs as attributes.
inline plat::String Rows(const std::vector<std::pair<const char16_t*, double>>& Items)
{
    plat::String r = u"<rowdata>";
    for (const auto& [n, v] : Items)
        r += u"<row name=\"" + plat::String(n) + u"\" v=\"" + plat::FloatToStr(v) + u"\"/>";
    return r + u"</rowdata>";
}

} // namespace qz::charttest
