#pragma once
// The chart types: bars and columns (also stacked, side by side, box plots
// and error bars), pies and donuts, lines, areas, scatter, line scatter and
// bubbles, and maps coloured by value. Each draws one series of a chart
// into the chart's SVG; RegisterChartTypes enters them under their names.

#include "qzreports/chart.h"

namespace qz {

class TQzChartTypeBar : public TQzChartType {
public:
    void Process(TQzChartProcessor& AChart, TQzXMLNode* Series, TQzXMLNode* Data, const plat::String& xfield,
        const plat::String& yfield, const plat::String& stackfield, TQzSVGWriter& ASVG, const plat::TRectF& R) override;
    virtual void DrawErrorBar(float X, float Y, float E);
    virtual void DrawBoxPlot(int Index, float X, float Left, float Right, float Bottom, uint32_t Color, const plat::String& Id);
    virtual void DrawBar(float X, float Y, float Base, float Value, uint32_t Color, uint32_t Color2,
        const plat::String& Hint, const plat::String& Id, bool AShowValue);

    plat::String Defs;
    plat::String q1field, q2field, q3field, qminfield, qmaxfield;
    plat::String pathstyle;
    float xstep = 0, xscale = 1, ystep = 0, yscale = 0, ytop = 0, ybottom = 0, y3d = 0, bmargin = 0;
    int percent3d = 15;
    bool ShowValue = false, Vertical = false, BoxPlot = false, SidebySide = false;
    TQzSVGWriter* SVG = nullptr;
    TQzChartProcessor* Chart = nullptr;

private:
    float ValueToPos(float v) const { return (v - ybottom) * yscale; }
    float ValueToSize(float v) const { return v * yscale; }
    bool Rtl() const;
    float BarWidth() const;
};

class TQzChartTypePie : public TQzChartType {
public:
    bool ShowLegend(TQzChartProcessor&) override { return true; }
    void Process(TQzChartProcessor& Chart, TQzXMLNode* Series, TQzXMLNode* Data, const plat::String& xfield,
        const plat::String& yfield, const plat::String& stackfield, TQzSVGWriter& SVG, const plat::TRectF& R) override;
};

class TQzChartTypeLine : public TQzChartType {
public:
    void Process(TQzChartProcessor& Chart, TQzXMLNode* Series, TQzXMLNode* Data, const plat::String& xfield,
        const plat::String& yfield, const plat::String& stackfield, TQzSVGWriter& SVG, const plat::TRectF& R) override;
    // "rgba(r,g,b,alpha)" with "." in the alpha.
    static plat::String RGBAText(uint32_t Color, double Alpha);

    plat::String zfield;
};

class TQzChartTypeMap : public TQzChartType {
public:
    bool ShowLegend(TQzChartProcessor&) override { return true; }
    void CalcLegend(TQzChartProcessor& Chart, TQzXMLNode* Series) override;
    void Process(TQzChartProcessor& Chart, TQzXMLNode* Series, TQzXMLNode* Data, const plat::String& xfield,
        const plat::String& yfield, const plat::String& stackfield, TQzSVGWriter& SVG, const plat::TRectF& R) override;
    // The legend texts of the value scale.
    static std::vector<plat::String> LegendTexts(TQzChartProcessor& Chart, TQzXMLNode* Series);
    // Drops what could run script or embed foreign markup from a map's
    // shapes: script and foreignObject elements, on* attributes, and links
    // whose target is a script URL.
    static void SanitizeShapes(TQzNode& Map);
};

// Registers every chart type in the order of the menu.
void RegisterChartTypes();

} // namespace qz
