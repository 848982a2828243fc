// How far our boxes agree with Chromium's over every recorded geometry
// suite (tests/data/oracle/<suite>): each element with an id, laid out by
// the passes the layout driver runs, agrees when its border box lies
// within a pixel of Chromium's in x, y, width and height (an inline box's
// box is the union of its rectangles on its lines, a transformed box's the
// bounds of its transformed corners). The tables unit is
// started, so that tables lay out as tables. One line a suite is printed;
// each suite keeps the share it has reached, and all of them together
// theirs (the goal is 98 %). QZ_AGREEMENT_LIST=1 in the environment lists
// the boxes that differ.
//
// Left out: the svg suite, whose HTML lies inside an SVG foreignObject and
// is compared through the svg's transform by the SVG unit's own test.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "oracle/oraclefixture.h"
#include "tables.h"

namespace qz::test {
namespace {

struct TTally {
    int Agree = 0, All = 0;
    double Share() const { return All ? 100.0 * Agree / All : 100.0; }
};

TTally Tally(const std::string& Suite)
{
    TTally t;
    for (const std::string& name : qztest::GeometryCases(Suite)) {
        const auto fixture = qztest::TGeometryFixture::LoadCase(Suite, name);
        auto doc = ParsedCase(fixture);
        RunLayout(*doc, float(fixture.ViewportWidth()));
        for (const qztest::TElementRecord& r : fixture.Elements()) {
            if (r.Id.empty() || !r.HasBox())
                continue;
            ++t.All;
            TQzNode* n = doc->FindNodebyAttr(u"", u"id", r.Id);
            auto* e = dynamic_cast<TElement*>(n);
            if (!e)
                continue;
            const plat::TRectF b = BoundingBox(*e);
            const double got[] = { b.Left, b.Top, b.Right - b.Left, b.Bottom - b.Top };
            const double want[] = { r.Border.X, r.Border.Y, r.Border.Width, r.Border.Height };
            bool same = true;
            for (int i = 0; i < 4; ++i)
                same = same && std::abs(got[i] - want[i]) <= 1.0;
            t.Agree += same;
            if (!same && std::getenv("QZ_AGREEMENT_LIST"))
                std::printf("  %s/%s %s: ours %g,%g %gx%g, Chromium's %g,%g %gx%g\n", Suite.c_str(), name.c_str(),
                    U8(r.Id).c_str(), got[0], got[1], got[2], got[3], want[0], want[1], want[2], want[3]);
        }
    }
    return t;
}

// The share each suite has reached, in per cent; a suite that falls below
// its own fails.
const std::map<std::string, double> kReached = {
    { "boxsizing", 100 },
    { "browser", 100 },
    { "gallery", 100 },
    { "hittest", 100 },
    { "layout", 100 },
    { "lines", 100 },
    { "paintfixes", 100 },
    { "sample", 100 },
    // A span's minimum: the tables' deliberate list.
    { "tables", 99.0 },
};

// All suites together; the goal is 98.
constexpr double kReachedOverAll = 99.8;

TEST(OracleAgreement, WithinAPixelOverEverySuite)
{
    QzTablesEnsureStarted();
    TTally total;
    std::vector<std::string> suites;
    for (const auto& d : std::filesystem::directory_iterator(qztest::OracleSuiteFolder("oracle", "")))
        if (d.is_directory() && d.path().filename() != "svg")
            suites.push_back(d.path().filename().string());
    std::sort(suites.begin(), suites.end());
    for (const std::string& suite : suites) {
        const TTally t = Tally(suite);
        std::printf("[ agree    ] %-11s %4d of %4d boxes within 1 px (%.1f %%)\n", suite.c_str(), t.Agree, t.All,
            t.Share());
        total.Agree += t.Agree;
        total.All += t.All;
        const auto reached = kReached.find(suite);
        ASSERT_NE(reached, kReached.end()) << suite << ": a new suite; give it the share it reaches";
        EXPECT_GE(t.Share() + 1e-9, reached->second) << suite;
    }
    std::printf("[ agree    ] %-11s %4d of %4d boxes within 1 px (%.1f %%)\n", "all", total.Agree, total.All,
        total.Share());
    EXPECT_GE(total.Share() + 1e-9, kReachedOverAll);
}

} // namespace
} // namespace qz::test
