// Chromium's numbers for lines and flex rows (tests/data/oracle/lines,
// recorded with the box font): the border boxes of the inline-blocks,
// blocks and flex items our line breaking, line placement and flex layout
// place, laid out through the document's own flow.

#include <algorithm>
#include <map>

#include "lines.h"
#include "oracle/geometrycompare.h"
#include "oracle/oraclefixture.h"

namespace qz::test {
namespace {

std::unique_ptr<TQzDocument> LaidOutCase(const qztest::TGeometryFixture& F)
{
    auto doc = CaseDocument(F.CaseFile(), float(F.ViewportWidth()));
    doc->RootFlow->CalcLines();
    return doc;
}

// The border box in page coordinates: each container's content box
// origin added up.
plat::TRectF PageBorderBox(TQzDocument& Doc, TElement& E)
{
    plat::TRectF b = E.BorderRect();
    for (TStyledHTMLNode* c = E.FContainer; c && c != &Doc; c = c->FContainer) {
        const float x = c->FOuterRect.Left + c->MarginLeft + c->BorderLeft + c->PaddingLeft();
        const float y = c->FOuterRect.Top + c->MarginTop + c->BorderTop + c->PaddingTop;
        b = { b.Left + x, b.Top + y, b.Right + x, b.Bottom + y };
        if (c->FContainer == c)
            break;
    }
    return b;
}

// Where line layout deliberately differs from Chromium.
const std::map<std::string, std::string> kDeliberate = {};

// What the box layout pass does and its stand-in here does not: a last
// child's bottom margin collapsing through its container.
const std::map<std::string, std::string> kHeightByBoxLayout = {
    { "blocks/c", "the last child's bottom margin collapses through the container" },
};

class LineOracle : public testing::TestWithParam<std::string> {
};

TEST_P(LineOracle, MatchesChromium)
{
    const auto fixture = qztest::TGeometryFixture::LoadCase("lines", GetParam());
    auto doc = LaidOutCase(fixture);
    int compared = 0;
    for (const qztest::TElementRecord& r : fixture.Elements()) {
        if (r.Id.empty() || !r.HasBox())
            continue;
        const std::string id = U8(r.Id);
        const plat::TRectF b = PageBorderBox(*doc, ById(*doc, id));
        const auto deliberate = kDeliberate.find(GetParam() + "/" + id);
        if (deliberate != kDeliberate.end()) {
            const float off = std::max({ std::abs(b.Left - r.Border.X), std::abs(b.Top - r.Border.Y),
                std::abs(b.Right - b.Left - r.Border.Width), std::abs(b.Bottom - b.Top - r.Border.Height) });
            EXPECT_GT(off, qztest::OracleTolerance)
                << id << " was to differ: " << deliberate->second;
            continue;
        }
        EXPECT_NEAR(b.Left, r.Border.X, qztest::OracleTolerance) << id << " x";
        EXPECT_NEAR(b.Top, r.Border.Y, qztest::OracleTolerance) << id << " y";
        EXPECT_NEAR(b.Right - b.Left, r.Border.Width, qztest::OracleTolerance) << id << " width";
        if (!kHeightByBoxLayout.contains(GetParam() + "/" + id)) {
            EXPECT_NEAR(b.Bottom - b.Top, r.Border.Height, qztest::OracleTolerance) << id << " height";
        }
        ++compared;
    }
    EXPECT_GT(compared, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, LineOracle, testing::ValuesIn(qztest::GeometryCases("lines")));

} // namespace
} // namespace qz::test
