// Chromium's boxes for what people write in CSS (tests/data/oracle/browser,
// recorded with the box font): margin collapsing, floats and formatting
// contexts, inline boxes and baselines, flex gaps and alignment,
// positioning and box sizing, laid out by the passes the layout driver
// runs. Every element with an id is compared.

#include <algorithm>
#include <cmath>
#include <map>

#include "docs.h"
#include "oracle/geometrycompare.h"
#include "oracle/oraclefixture.h"

namespace qz::test {
namespace {

// "case/id" → what the box waits for: it differs until then, and the test
// fails once it matches, so that the entry goes.
const std::map<std::string, std::string> kWaiting = {};

class BrowserOracle : public testing::TestWithParam<std::string> {
};

TEST_P(BrowserOracle, MatchesChromium)
{
    const auto fixture = qztest::TGeometryFixture::LoadCase("browser", GetParam());
    auto doc = ParsedCase(fixture);
    RunLayout(*doc, float(fixture.ViewportWidth()));
    int compared = 0;
    for (const qztest::TElementRecord& r : fixture.Elements()) {
        if (r.Id.empty() || !r.HasBox())
            continue;
        const std::string id = U8(r.Id);
        const plat::TRectF b = BoundingBox(ById(*doc, id));
        const float got[] = { b.Left, b.Top, b.Right - b.Left, b.Bottom - b.Top };
        const float want[] = { float(r.Border.X), float(r.Border.Y), float(r.Border.Width), float(r.Border.Height) };
        bool same = true;
        for (int i = 0; i < 4; ++i)
            same = same && std::abs(got[i] - want[i]) <= qztest::OracleTolerance;
        const auto waiting = kWaiting.find(GetParam() + "/" + id);
        if (waiting != kWaiting.end()) {
            EXPECT_FALSE(same) << id << " matches now: drop it from the waiting list (" << waiting->second << ")";
            continue;
        }
        EXPECT_TRUE(same) << id << ": ours " << got[0] << "," << got[1] << " " << got[2] << "x" << got[3]
                          << ", Chromium's " << want[0] << "," << want[1] << " " << want[2] << "x" << want[3];
        ++compared;
    }
    EXPECT_GT(compared, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, BrowserOracle, testing::ValuesIn(qztest::GeometryCases("browser")));

} // namespace
} // namespace qz::test
