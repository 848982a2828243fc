#pragma once
// Report charts: the "chart" element of a report template and the
// processor that turns its markup (settings as attributes; rows inline in
// "rowdata" or fetched by the query of "sql"; the series in "series"; the
// legend and the colour tables) into one SVG element written as text. The
// processor measures every series, sizes the drawing, builds the colour
// tables, lays out the legend and lets the chart type of each series draw
// it; scales, axes and the legend are services the chart types call.
//
// Values from the data go into the SVG escaped; expressions of the markup
// ("=" fields, "order", "filter") run under the report's script trust.

#include <map>
#include <memory>
#include <vector>

#include "htmlcss/property/cssenums.h"
#include "htmlpars/tree/htmlnode.h"
#include "platform/graphics/geometry.h"
#include "platform/text/ustring.h"
#include "qzscriptparse/parser.h"
#include "qzsql/sqladapter.h"
#include "qzxml/xmlnode.h"

namespace qz {

class TQzChartProcessor;
class TQzSVGWriter;

// The chart element of report documents: converted to SVG the first time
// it is written out.
class TChartElement : public THtmlNode {
public:
    TQzNodeClass ClassType() const override;
    void FastInnerHTML(TFastString& FS) override;
    virtual void CreateChart();

    bool Processed = false;
};

struct TStackValues {
    plat::String xvalue;
    double miny = 0;
    double maxy = 0;
    double sumpy = 0;
    double summy = 0;
    double errorvalue = 0;
};

struct TStackSums {
    plat::String stack;
    double sumx = 0;
};

enum TLegendPosition : uint8_t { lpNone, lpLeft, lpRight, lpTop, lpBottom, lpUnknown };

struct TQzChartLegend {
    TLegendPosition Position = lpNone;
    TQzXMLNode* Node = nullptr;
    plat::TRectF R {};
    int Cols = 0;
    int Lines = 0;
    int Count = 0;
    int ItemWidth = 0;
    int ItemHeight = 0;
    int ValueWidth = 0;
    bool Visible = false;

    // Lays the legend out in the plot area SR and takes its room from SR.
    void CalcLegendRect(
        TQzXMLNode* Chart, plat::TRectF& SR, int ACount, int AItemWidth, int AItemHeight, TCSSDirection Direction);
};

// One category of a series and the sum of its values.
struct TXListValue {
    plat::String Name;
    double Sum = 0;
};

// The stack values of a series: looked up and kept in order without regard
// to letter case unless made unsorted.
class TChartStackList {
public:
    bool Sorted = true;
    std::vector<plat::String> Items;

    int Count() const { return int(Items.size()); }
    const plat::String& operator[](int i) const { return Items[size_t(i)]; }
    int IndexOf(plat::StringView S) const;
    // Adds S unless the list holds it already (letter case ignored).
    void Add(const plat::String& S);
};

class TQzChartProcessor {
public:
    TQzChartProcessor();
    ~TQzChartProcessor();
    TQzChartProcessor(const TQzChartProcessor&) = delete;
    TQzChartProcessor& operator=(const TQzChartProcessor&) = delete;

    // Reads the chart markup html of APacket (the element or the source
    // node) and loads its rows.
    void Parse(TQzNode* APacket, const plat::String& html);
    // The chart as SVG text.
    plat::String GenerateHTML();

    bool FilterRecord(plat::StringView AStackValue) const;
    double RowValue(int Index, const plat::String& Field);
    plat::String RowText(int Index, const plat::String& Field);
    void GetRowVar(TExVariable& V);
    int NextDefId() { return ++fDefIds; }
    void LoadRows();
    void ReadSeriesFields(TQzXMLNode* S);

    // Statistics, palette and row order (the SVG pass).
    void CalcSeriesRange(TQzXMLNode* S);
    void CalcXRange(const plat::String& Field, double& MinX, double& MaxX);
    void BuildPalette(int HueStep);
    uint32_t SeriesColor(int Index) const;
    uint32_t SeriesColor2(int Index) const;
    void SortRows(const plat::String& OrderExpression);
    void LimitRows(plat::String& XField, plat::String& YField, int MaxCount);

    // Scales, axes and legend.
    void GetYScale(float& ytop, float& ybottom, float& ystep);
    void GetXScale(float& xtop, float& xbottom, float& xstep);
    void DrawAxes(bool Vertical, float XStep, float XScale, float YStep, float YScale, float Depth3D, float XTop,
        float XBottom, float YTop, float YBottom, int Count, bool XNumeric, bool XReversed, bool YReversed, bool XLog,
        bool YLog, TQzSVGWriter& SVG);
    void XLabel(TQzSVGWriter& SVG, bool Vertical, int Index, float Step, float Scale, float Depth3D, float X, int Every,
        const plat::String& Value, const plat::String& Attrs);
    plat::String ValueMark(float X, float Y, float Value, plat::StringView Anchor);
    int CalcLegendItemWidth(TQzXMLNode* Series, const std::vector<plat::String>* Names);
    plat::String BuildLegend(TQzXMLNode* Series, const std::vector<plat::String>* Names,
        const std::vector<plat::String>* Captions = nullptr);

    // The stack list and the categories of the current series in the order
    // of their first appearance.
    void CollectStacks(std::vector<TXListValue>& XList, TQzXMLNode* Series, bool Aggregate);

    // A number in a format pattern with "." and "," as separators.
    static plat::String Format(plat::StringView Pattern, double Value);
    const plat::String& ValueMarkFormat() const { return FValueMarkFormat.empty() ? FDefaultValueFormat : FValueMarkFormat; }
    const plat::String& XMarkFormat() const { return FXMarkFormat.empty() ? FDefaultValueFormat : FXMarkFormat; }
    const plat::String& YMarkFormat() const { return FYMarkFormat.empty() ? FDefaultValueFormat : FYMarkFormat; }
    const plat::String& LegendFormat() const { return FLegendFormat.empty() ? FDefaultValueFormat : FLegendFormat; }
    int VisibleSeriesCount() const;
    int RowCount() const { return Rows ? Rows->Count() : 0; }
    TQzXMLNode* Row(int i) const { return Rows->GetNode(i); }
    bool HasRows() const { return RowCount() > 0; }

    // An expression over the row variables, parsed once per text.
    TScriptExpression& Expression(const plat::String& Text);
    // The value of an expression for row Index: a number, or a string result
    // read as a number.
    double EvalNumber(TScriptExpression& E, int Index);

    std::unique_ptr<TQzXMLNode> SQLPacket;
    TQzSQLAdapter* Adapter = nullptr;
    bool Stretch = false;
    int StepWidth = 30;
    int MinHeight = 100;
    int MinWidth = 100;
    int XLabelMaxWidth = 0;
    int SeriesCount = 0;
    int SeriesIndex = 0;
    int fDefIds = 0;
    double minx = 0, maxx = 0, miny = 0, maxy = 0;
    bool xaxisalignmiddle = false;
    std::vector<TStackValues> StackValues;
    std::vector<TStackSums> StackSums;
    plat::TRectF DefaultChartRect {};
    bool RowsPresent = false;
    plat::String FDefaultValueFormat, FValueMarkFormat, FXMarkFormat, FYMarkFormat, FLegendFormat;
    TQzXMLNode* fScriptVarsNode = nullptr;
    plat::String xfield, yfield, stackfield, hintfield, zfield, efield;
    std::vector<uint32_t> ccolors, ccolors2;
    TQzNode* Element = nullptr;
    TQzNode* Document = nullptr;
    std::unique_ptr<TQzXMLNode> Packet;
    TQzXMLNode* Rows = nullptr;
    TQzXMLNode* Series = nullptr;
    int Width = 0;
    int Height = 0;
    uint32_t GridColor = 0xFFE0E0EA;
    TCSSDirection Direction = cdLTR;
    plat::String ValueFormat;
    TQzChartLegend Legend;
    TChartStackList StackList;
    plat::TRectF AxesRect {};
    bool IsActive = false;
    bool IsSidebySide = false;
    bool Is3d = false;
    // Sorted, letter case ignored; absent without "stackfilter".
    std::unique_ptr<std::vector<plat::String>> StackFilterList;

private:
    void SetExpressionTrust(TScriptExpression& E);
    void AddStackValue(const plat::String& Stack, const plat::String& X, double y, double err);

    std::map<plat::String, std::unique_ptr<TScriptExpression>> FExpressions;
    std::unique_ptr<TQzXMLNode> FOwnedRows;
};

// One chart type: draws one series. Registered by name; an instance lives
// for one series.
class TQzChartType {
public:
    virtual ~TQzChartType() = default;
    // Whether a single-series chart of this type shows a legend.
    virtual bool ShowLegend(TQzChartProcessor& Chart);
    // Lays the legend of a single series out.
    virtual void CalcLegend(TQzChartProcessor& Chart, TQzXMLNode* Series);
    virtual void Process(TQzChartProcessor& Chart, TQzXMLNode* Series, TQzXMLNode* Data, const plat::String& xfield,
        const plat::String& yfield, const plat::String& stackfield, TQzSVGWriter& SVG, const plat::TRectF& R)
        = 0;

    using TFactory = std::unique_ptr<TQzChartType> (*)();
    // Registers under the lower-cased name; an entry of that name is
    // replaced. An empty title becomes the lower-cased name.
    static void RegisterChartType(const plat::String& Name, TFactory ChartTypeClass, const plat::String& ATitle);
};

struct TQzChartTypeContainer {
    plat::String Name;
    plat::String Title;
    TQzChartType::TFactory ChartType = nullptr;
};

// The registry in registration order; lookups by exact name.
class TQzChartTypeList {
public:
    void AddChartType(const plat::String& Name, TQzChartType::TFactory ChartTypeClass, const plat::String& Title);
    TQzChartType::TFactory GetChartType(plat::StringView Name) const;
    const TQzChartTypeContainer* Find(plat::StringView Name) const;
    const std::vector<TQzChartTypeContainer>& Items() const { return FItems; }

private:
    std::vector<TQzChartTypeContainer> FItems;
};

// The process's chart types; nil before the first registration and after
// ClearChartTypes.
TQzChartTypeList* ChartTypes();
void ClearChartTypes();

template <class T> std::unique_ptr<TQzChartType> ChartTypeFactory()
{
    return std::make_unique<T>();
}

// Sorts List ascending by the integer value of Expression with its
// variable "value" set to each entry (a quicksort: equal keys may move).
void SortListByExpression(std::vector<TXListValue>& List, TScriptExpression& Expression);
void SortListByExpression(std::vector<plat::String>& List, TScriptExpression& Expression);

inline plat::String IfStr(bool Cond, const plat::String& A, const plat::String& B)
{
    return Cond ? A : B;
}

// Round to nearest with halves to even.
int RoundEven(double v);

} // namespace qz
