/*
 * Brings the report unit up and down and lets scripts render reports. Start-up fills process-wide
 * registries, which rendering later consults by name: tags, adapters, script functions and
 * classes, chart types. Shutdown takes the entries out again and stops the SQL and template units
 * last, in the reverse of the order they were started. Both directions go through one shared
 * lifetime object, so callers pair their start and stop calls instead of running the two routines
 * directly.
 */
#include "qzreports/reportsunit.h"

#include "platform/core/unitstart.h"
#include "platform/typeinfo/rttiregister.h"
#include "qzbarcode/barcodeelement.h"
#include "qzqrcode/qrcodeelement.h"
#include "qzreports/chart.h"
#include "qzreports/charttransformer.h"
#include "qzreports/charttypes.h"
#include "qzreports/datapacket.h"
#include "qzreports/reportdocument.h"
#include "qzreports/xmladapter.h"
#include "qzscriptparse/parser.h"
#include "qzsql/sqladapter.h"
#include "qztemplates/templatesunit.h"
#include "qzutils/colorutils.h"

namespace qz {

using plat::String;

// Params is parsed into a temporary element and assigned to the context before Render, so the
// template sees its values from the start. With empty Params the context stays as it was created.
// Nothing is caught here: a parsing or rendering exception reaches the caller.
String RunQzReport(const String& Report, const String& Params)
{
    auto doc = TQzReportDocument::CreatefromString(Report);
    if (!Params.empty()) {
        TQzXMLNode values(Params);
        doc->ReportContext->Assign(values);
    }
    return doc->Render();
}

namespace {

// Whether runqzreport is ours: a script's own function of that name stays
// when the unit shuts down.
bool OwnRunQzReport = false;

// runqzreport is registered ahead of the try block, so a failure further down leaves it in place.
void RegisterScriptEntries()
{
    TQzScriptGlobal& g = GetScriptGlobal();
    if (!g.FindFunction(u"runqzreport")) {
        g.RegisterRoutine(u"runqzreport(Report, Params: string): string", &RunQzReport);
        OwnRunQzReport = true;
    }
    try {
        RegisterChartTransformerClass();
        g.RegisterRoutine(u"HSBtoRGBColor(Hue, Saturation, Brightness: double): cardinal",
            +[](double h, double s, double b) { return HSBtoRGBColor(h, s, b); });
        // DoShutdown leaves this type information in place, so a later start-up finds the class
        // already described and skips the description.
        if (!plat::ClassInfo<TTotalList>())
            plat::RegisterClass<TTotalList>(u"TTotalList")
                .Method(u"Totals",
                    [](TTotalList& t, const String& f, const String& k) { return t.Totals(f, k); },
                    { u"FieldName", u"TotalType" });
        if (!plat::ClassInfo<TQzReportDocument>())
            plat::RegisterClass<TQzReportDocument, THtmlNode>(u"TQzReportDocument")
                .Constructor(u"Create", [] { return new TQzReportDocument; })
                .Method(u"Parse", [](TQzReportDocument& d, const String& t) { d.Parse(t); }, { u"html" })
                .Method(u"Render", [](TQzReportDocument& d) { return d.Render(); })
                .Method(u"CalcReportObjects", [](TQzReportDocument& d) { d.CalcReportObjects(); })
                .Method(u"ProcessTemplate", [](TQzReportDocument& d, const String& t) { return d.ProcessTemplate(t); },
                    { u"Template" })
                .Method(u"GetVariable", [](TQzReportDocument& d, const String& n) { return d.FindVariable(n); },
                    { u"Name" })
                .Property(u"ReportContext", [](const TQzReportDocument& d) { return d.ReportContext.get(); }, nullptr,
                    nullptr, plat::TMemberVisibility::mvPublic)
                .Property(u"RowLimit", [](const TQzReportDocument& d) { return int32_t(d.RowLimit); },
                    [](TQzReportDocument& d, int32_t v) { d.RowLimit = v; }, nullptr, plat::TMemberVisibility::mvPublic);
        // Stands outside the check above because shutdown removes the script class while its type
        // information stays; a restart has to add it again.
        g.RegisterClass(u"Create()", plat::ClassInfo<TQzReportDocument>());
    } catch (...) {
        // A failing script registration skips the rest of the block.
    }
}

void DoStartup()
{
    QzTemplatesStartup();
    QzSQLStartup();
    RegisterReportTag(u"datapacket", NodeClassOf<TDatapacketElement>());
    RegisterReportTag(u"chart", NodeClassOf<TChartElement>());
    RegisterReportTag(u"barcode", NodeClassOf<TBarcodeElement>());
    RegisterReportTag(u"qrcode", NodeClassOf<TQRCodeElement>());
    // Two names for one adapter class; the factory makes a new instance at each call.
    RegisterSQLAdapter(u"xml", [] { return std::make_unique<TQzXMLAdapter>(); });
    RegisterSQLAdapter(u"json", [] { return std::make_unique<TQzXMLAdapter>(); });
    // The exception stops here so that a script failure cannot keep the chart types below from
    // being registered.
    try {
        RegisterScriptEntries();
    } catch (...) {
    }
    RegisterChartTypes();
}

} // namespace

// Ten names share four classes, so a change to TQzChartTypeLine reaches line, area, scatter,
// linescatter and bubble at once.
void RegisterChartTypes()
{
    TQzChartType::RegisterChartType(u"pie", &ChartTypeFactory<TQzChartTypePie>, u"Pie");
    TQzChartType::RegisterChartType(u"donut", &ChartTypeFactory<TQzChartTypePie>, u"Donut");
    TQzChartType::RegisterChartType(u"bar", &ChartTypeFactory<TQzChartTypeBar>, u"Bar");
    TQzChartType::RegisterChartType(u"vbar", &ChartTypeFactory<TQzChartTypeBar>, u"Vertical bar");
    TQzChartType::RegisterChartType(u"line", &ChartTypeFactory<TQzChartTypeLine>, u"Line");
    TQzChartType::RegisterChartType(u"area", &ChartTypeFactory<TQzChartTypeLine>, u"Area");
    TQzChartType::RegisterChartType(u"scatter", &ChartTypeFactory<TQzChartTypeLine>, u"Scatter");
    TQzChartType::RegisterChartType(u"linescatter", &ChartTypeFactory<TQzChartTypeLine>, u"Line scatter");
    TQzChartType::RegisterChartType(u"bubble", &ChartTypeFactory<TQzChartTypeLine>, u"Bubble");
    TQzChartType::RegisterChartType(u"map", &ChartTypeFactory<TQzChartTypeMap>, u"Map");
}

namespace {

void DoShutdown()
{
    ClearReportTags();
    UnregisterSQLAdapter(u"xml");
    UnregisterSQLAdapter(u"json");
    // Frees the default adapter while the SQL unit is still up; QzSQLShutdown follows further
    // down.
    SetDefaultSQLAdapter(nullptr);
    ClearChartTypes();
    // The unit's script functions and classes go; scripts compiled while
    // it ran keep the classes they name.
    TQzScriptGlobal& g = GetScriptGlobal();
    g.UnregisterClass(u"TQzChartTransformer");
    g.UnregisterClass(u"TQzReportDocument");
    if (OwnRunQzReport)
        g.UnregisterFunc(u"runqzreport");
    // Cleared so that the next start-up decides afresh whether the function is its own.
    OwnRunQzReport = false;
    g.UnregisterFunc(u"HSBtoRGBColor");
    QzSQLShutdown();
    QzTemplatesShutdown();
}

// The local static is built on first use, so a start-up requested from another file's static
// initialiser does not depend on initialisation order.
plat::TUnitLifetime& Lifetime()
{
    static plat::TUnitLifetime lifetime(DoStartup, DoShutdown);
    return lifetime;
}

} // namespace

void QzReportsStartup()
{
    Lifetime().Startup();
}

void QzReportsShutdown()
{
    Lifetime().Shutdown();
}

int QzReportsStartCount()
{
    return Lifetime().StartCount();
}

// The first call constructs the guard and later calls do nothing, so repeated calls add no further
// start-ups. C++ makes this construction thread-safe.
void QzReportsEnsureStarted()
{
    static const plat::TUnitStartGuard guard(Lifetime());
}

} // namespace qz
