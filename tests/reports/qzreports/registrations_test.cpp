// What the report unit registers at start-up and takes down at shutdown:
// report tags, adapters, chart types, template functions and script
// entries, as one table checked after start-up, after shutdown and after a
// second start-up.

#include <gtest/gtest.h>

#include "qzbarcode/barcodeelement.h"
#include "qzqrcode/qrcodeelement.h"
#include "qzreports/qzreports.h"
#include "qztemplates/template.h"

using namespace qz;
using plat::String;

namespace {

struct TLookup {
    const char* What;
    std::function<bool()> Found;
};

// Lookups that start nothing themselves. The template functions belong to
// the template unit, which starts itself on its first lookup and then
// stays: they are checked after start-up only.
std::vector<TLookup> Registrations()
{
    std::vector<TLookup> r;
    const std::pair<const char16_t*, TQzNodeClass> tags[] = {
        { u"datapacket", NodeClassOf<TDatapacketElement>() },
        { u"chart", NodeClassOf<TChartElement>() },
        { u"barcode", NodeClassOf<TBarcodeElement>() },
        { u"qrcode", NodeClassOf<TQRCodeElement>() },
    };
    for (const auto& [tag, cls] : tags)
        r.push_back({ "tag", [tag, cls] { return FindReportTag(tag) == cls; } });
    for (const char16_t* a : { u"xml", u"JSON" })
        r.push_back({ "adapter", [a] { return bool(FindSQLAdapterClass(a)); } });
    for (const char16_t* t : { u"pie", u"donut", u"bar", u"vbar", u"line", u"area", u"scatter", u"linescatter",
             u"bubble", u"map" })
        r.push_back({ "chart type", [t] { return ChartTypes() && ChartTypes()->GetChartType(t); } });
    for (const char16_t* f : { u"runqzreport", u"HSBtoRGBColor" })
        r.push_back({ "script function", [f] { return GetScriptGlobal().FindFunction(f) != nullptr; } });
    for (const char16_t* c : { u"TQzChartTransformer", u"TQzReportDocument" })
        r.push_back({ "script class", [c] { return GetScriptGlobal().FindClassByName(c) != nullptr; } });
    return r;
}

TEST(ReportRegistrations, FoundAfterStartupGoneAfterShutdown)
{
    // This test makes no report document: a document keeps the unit
    // started for the rest of the process.
    if (QzReportsStartCount() > 0)
        GTEST_SKIP() << "the unit is held by another start-up in this process";
    QzReportsStartup();
    for (const TLookup& l : Registrations())
        EXPECT_TRUE(l.Found()) << l.What;
    EXPECT_TRUE(FindSQLAdapterClass(u"Directory"));
    for (const char16_t* f : { u"upper", u"lower", u"trim", u"include", u"charstorects", u"padleft", u"date",
             u"formatmoney", u"formatdate", u"eq" })
        EXPECT_NE(FindTemplateFunction(f), nullptr) << plat::StringToUTF8(f);
    ASSERT_EQ(ChartTypes()->Items().size(), 10u);
    EXPECT_EQ(ChartTypes()->Items()[3].Title, u"Vertical bar");
    EXPECT_EQ(FindReportTag(u"div"), NodeClassOf<THtmlNode>());
    EXPECT_FALSE(FindSQLAdapterClass(u"nosuch"));
    // A second start-up registers nothing twice; only the last shutdown
    // takes the registrations down.
    QzReportsStartup();
    EXPECT_EQ(ChartTypes()->Items().size(), 10u);
    QzReportsShutdown();
    for (const TLookup& l : Registrations())
        EXPECT_TRUE(l.Found()) << l.What;
    QzReportsShutdown();
    for (const TLookup& l : Registrations())
        EXPECT_FALSE(l.Found()) << l.What;
    EXPECT_EQ(ChartTypes(), nullptr);
    // Started again, everything is back.
    QzReportsStartup();
    for (const TLookup& l : Registrations())
        EXPECT_TRUE(l.Found()) << l.What;
    QzReportsShutdown();
}

TEST(ReportRegistrations, ReportTagsOnlyInReportDocuments)
{
    QzReportsStartup();
    THtmlNode page;
    page.Parse(u"<chart width=\"10\"><rowdata><r v=\"1\"/></rowdata><series><s type=\"bar\" y=\"v\"/></series></chart>");
    EXPECT_EQ(dynamic_cast<TChartElement*>(page.FindNode(u"chart")), nullptr);
    QzReportsShutdown();
}

} // namespace
