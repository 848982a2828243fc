// Column widths against Chromium's (tests/data/oracle/tables, recorded
// with the box font): the auto-layout cases where the table layout means
// what CSS means, and the places where it deliberately computes otherwise.

#include <map>

#include "oracle/geometrycompare.h"
#include "tables.h"

namespace qz::test {
namespace {

// Element id → why our box differs from Chromium's there.
const std::map<std::string, std::string> kDiffers = {
    // Collapsed borders: each cell's box holds its whole border, reaching
    // half of it over its neighbour's; Chromium's cell boxes end on the
    // boundaries, and its table box holds half of the outer cell borders.
    { "col", "the table box leaves out half of the outer cells' borders" },
    { "col1", "the cell box holds its whole border" },
    { "col2", "the cell box holds its whole border" },
    // Percentages of a table of set width are taken of the width less the
    // spacing twice over (25% of 390, not of 394).
    { "pct1", "percentages of the width less the spacing twice" },
    { "pct2", "follows pct1" },
    // A spanning cell's surplus goes to the first auto column under it and
    // the spacing between the spanned columns is not counted against it;
    // Chromium shares the surplus out.
    { "span", "the spanned columns are 2 wider than the spanning cell needs" },
    { "span0", "the spanned columns are 2 wider than the spanning cell needs" },
    { "span1", "the first auto column takes the whole surplus" },
    { "span2", "follows span1" },
    // A width of 0 counts as no width: the preferred width, not the minimum.
    { "zero", "width 0 is no width" },
    { "zero1", "width 0 is no width" },
    { "zero2", "width 0 is no width" },
};

class TableOracle : public testing::TestWithParam<std::string> {
};

// The left edge and the width of every box with an id; heights are the
// rows' business and are tested on their own.
TEST_P(TableOracle, MatchesChromiumWidths)
{
    QzTablesEnsureStarted();
    const auto fixture = qztest::TGeometryFixture::LoadCase("tables", GetParam());
    auto doc = ParsedCase(fixture);
    RunLayout(*doc, float(fixture.ViewportWidth()));
    int compared = 0;
    for (const qztest::TElementRecord& r : fixture.Elements()) {
        if (r.Id.empty() || !r.HasBox())
            continue;
        const std::string id = U8(r.Id);
        const plat::TRectF b = DocRect(ById(*doc, id));
        const bool same = std::abs(b.Left - r.Border.X) <= qztest::OracleTolerance
            && std::abs(b.Right - b.Left - r.Border.Width) <= qztest::OracleTolerance;
        const std::string seen = id + ": ours " + std::to_string(b.Left) + " +" + std::to_string(b.Right - b.Left)
            + ", Chromium's " + std::to_string(r.Border.X) + " +" + std::to_string(r.Border.Width);
        if (const auto d = kDiffers.find(id); d != kDiffers.end()) {
            EXPECT_FALSE(same) << seen << " was to differ: " << d->second;
            continue;
        }
        EXPECT_TRUE(same) << seen;
        ++compared;
    }
    EXPECT_GT(compared, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, TableOracle, testing::ValuesIn(qztest::GeometryCases("tables")));

} // namespace
} // namespace qz::test
