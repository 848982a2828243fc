#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "platform/platform.h"
#include "qz_test_data.h"

using namespace plat;

namespace {

// fc-query's character sets, recorded by scripts/oracle/record_font_coverage.sh.
std::map<std::string, std::string> RecordedCharsets()
{
    std::ifstream in(std::string(QZ_TEST_DATA) + "/fonts/coverage.tsv");
    std::map<std::string, std::string> sets;
    for (std::string line; std::getline(in, line);) {
        const size_t a = line.find('\t'), b = line.find('\t', a + 1);
        if (a != std::string::npos && b != std::string::npos)
            sets[line.substr(0, a)] = line.substr(b + 1);
    }
    return sets;
}

// The ranges in fc-query's notation: "20-7e a0 ...".
std::string CharsetText(const std::vector<TCharRange>& ranges)
{
    std::ostringstream s;
    s << std::hex;
    for (const TCharRange& r : ranges) {
        if (s.tellp() > 0)
            s << ' ';
        s << uint32_t(r.First);
        if (r.Last != r.First)
            s << '-' << uint32_t(r.Last);
    }
    return s.str();
}

} // namespace

// Every way a face comes to the service answers what fontconfig says of its
// file: an installed face from the cache, a file, memory and a packed web
// font each read again.
TEST(FontCoverage, MatchesFontconfigForEveryKindOfFace)
{
    const auto recorded = RecordedCharsets();
    ASSERT_EQ(recorded.count("QzBox"), 1u);
    ASSERT_EQ(recorded.count("DejaVu Sans"), 1u);
    TFontService service;
    const String box = U(QZ_TEST_DATA) + u"/fonts/QzBox";
    const std::string woff2 = ReadFileBytes(box + u".woff2");
    service.AddFontData(u"Packed Box", woff2, TFaceTraits {});
    const struct {
        const char* Name;
        TFontHandle Face;
        const char* Expected;
    } cases[] = {
        { "installed", service.Resolve(u"DejaVu Sans"), "DejaVu Sans" },
        { "file", service.AddFontFile(u"File Box", box + u".ttf"), "QzBox" },
        { "memory", service.AddFontData(u"Memory Box", ReadFileBytes(box + u".ttf")), "QzBox" },
        { "web font", service.Resolve(u"Packed Box"), "QzBox" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(c.Face);
        EXPECT_EQ(CharsetText(c.Face->Coverage()), recorded.at(c.Expected));
    }
    // Beyond the first plane the runs go on (DejaVu's mathematical letters).
    const std::vector<TCharRange> sans = service.FamilyCoverage(u"DejaVu Sans");
    EXPECT_TRUE(std::any_of(sans.begin(), sans.end(), [](const TCharRange& r) { return r.First >= 0x1D400; }));
}

// A family that is not installed is covered as the face standing in for it.
TEST(FontCoverage, FamilyNotInstalledAnswersForItsStandIn)
{
    TFontService service;
    const String standIn = service.Resolve(u"Times New Roman")->FamilyName();
    EXPECT_EQ(service.FamilyCoverage(u"Times New Roman"), service.FamilyCoverage(standIn));
    EXPECT_FALSE(service.FamilyCoverage(u"Times New Roman").empty());
}
