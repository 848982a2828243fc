// The XML and JSON adapters on real data of Debian packages the project
// installs: botocore's description of the STS API (JSON) and
// shared-mime-info's MIME type database (XML).

#include <gtest/gtest.h>

#include <filesystem>

#include "qzreports/qzreports.h"
#include "qzutils/textfiles.h"

using namespace qz;
using plat::String;

namespace {

// Fixed places where the packages put their files; each test skips itself when its file is absent.
const char* const kSTS = "/usr/lib/python3/dist-packages/botocore/data/sts/2011-06-15/service-2.json";
const char* const kMime = "/usr/share/mime/packages/freedesktop.org.xml";

TEST(RealData, JSONAdapterOverBotocore)
{
    if (!std::filesystem::exists(kSTS))
        GTEST_SKIP() << "python3-botocore is not installed";
    auto sts = TQzXMLNode::CreatefromJSON(plat::UTF8ToString(FileToRawString(plat::U(kSTS))));
    // The first step of the path, sts, is the name of the registered variable, and the star takes
    // each child of operations as a row. The inverted -last section puts a comma after each name
    // but the last.
    auto report = TQzReportDocument::CreatefromString(
        u"<report-objects><object name=\"ops\" type=\"json\" sql=\"sts/operations/*\"/></report-objects>"
        u"{{sts.metadata.serviceFullName}}: {{#ops}}{{name}}{{^-last}},{{/-last}}{{/ops}}");
    report->RegisterVariable(u"sts", sts.get(), false);
    EXPECT_EQ(report->Render(),
        u"AWS Security Token Service: AssumeRole,AssumeRoleWithSAML,AssumeRoleWithWebIdentity,"
        u"DecodeAuthorizationMessage,GetAccessKeyInfo,GetCallerIdentity,GetFederationToken,GetSessionToken");
}

TEST(RealData, XMLAdapterOverTheMimeDatabase)
{
    if (!std::filesystem::exists(kMime))
        GTEST_SKIP() << "shared-mime-info is not installed";
    const std::string raw = FileToRawString(plat::U(kMime));
    size_t types = 0;
    // Counts the opening tags in the raw text, without the XML parser, so the expected number
    // doesn't depend on the code under test. The space at the end leaves out longer tag names.
    for (size_t p = raw.find("<mime-type "); p != std::string::npos; p = raw.find("<mime-type ", p + 1))
        ++types;
    auto mime = TQzXMLNode::CreateFromFile(plat::U(kMime), THtmlEncoding::heUTF8);
    auto report = TQzReportDocument::CreatefromString(
        u"<report-objects><object name=\"all\" type=\"XML\" sql=\"mime/mime-type\"/>"
        u"<object name=\"json\" type=\"xml\" sql=\"mime/mime-type[@type='application/json']\"/></report-objects>"
        u"{{#json}}{{type}}: {{comment}}{{/json}}|{{#all}}.{{/all}}");
    report->RegisterVariable(u"mime", mime.get(), false);
    const String html = report->Render();
    EXPECT_EQ(html.substr(0, html.find(u'|')), u"application/json: JSON document");
    // Each row prints one dot after the bar, so the length of the rest is the row count: "ab|..."
    // has size 6 and the bar at 2, which leaves 3.
    EXPECT_EQ(html.size() - html.find(u'|') - 1, types);
    // Guards against both counts agreeing on next to nothing.
    EXPECT_GT(types, 500u);
}

} // namespace
