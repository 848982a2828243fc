// Tables against Chromium (tests/data/oracle/tables, recorded with the box
// font): column widths of the auto-layout cases where the table layout
// means what CSS means, row heights and the caption, collapsed seams of
// unequal borders across rows and down columns (beside and under cells
// spanning rows), collapsed cells' boxes on the grid lines (odd seams, right
// to left, the table's border), and the places where it deliberately
// computes otherwise.

#include <map>
#include <sstream>

#include "oracle/geometrycompare.h"
#include "tables.h"

namespace qz::test {
namespace {

// Element id → why our box differs from Chromium's there.
const std::map<std::string, std::string> kDiffers = {
    // Percentages of a table of set width are taken of the width less the
    // spacing twice over (25% of 390, not of 394).
    { "pct1", "percentages of the width less the spacing twice" },
    { "pct2", "follows pct1" },
    // A span's minimum wider than its columns' is shared by their content
    // widths; Chromium first grows each column towards its width under the
    // spans (102 and 22 here), which puts more into the wider one.
    { "m1", "a span's minimum is shared by the columns' content widths" },
    { "m2", "follows m1" },
};

// The record of the table that R stands in (R itself for a table).
const qztest::TElementRecord& TableOf(const qztest::TGeometryFixture& F, const qztest::TElementRecord& R)
{
    const qztest::TElementRecord* t = &R;
    while (t->Tag != u"table" && t->Parent >= 0)
        t = &F.Element(t->Parent);
    return *t;
}

TTableElement& TableOf(TElement& E)
{
    for (TQzNode* n = &E; n; n = n->Parent())
        if (auto* t = dynamic_cast<TTableElement*>(n))
            return *t;
    throw std::runtime_error("no table above " + U8(E.GetAttribute(u"id")));
}

class TableOracle : public testing::TestWithParam<std::string> {
};

// The left edge and width of every box with an id in the page, its top
// within its table (so that one table's height does not move the next
// ones) and its height.
TEST_P(TableOracle, MatchesChromium)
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
        TElement& e = ById(*doc, id);
        const plat::TRectF b = DocRect(e);
        const float top = b.Top - DocRect(TableOf(e)).Top;
        const float got[] = { b.Left, top, b.Right - b.Left, b.Bottom - b.Top };
        const float want[] = { float(r.Border.X), float(r.Border.Y - TableOf(fixture, r).Border.Y),
            float(r.Border.Width), float(r.Border.Height) };
        bool same = true;
        for (int i = 0; i < 4; ++i)
            same = same && std::abs(got[i] - want[i]) <= qztest::OracleTolerance;
        std::ostringstream seen;
        seen << id << ": ours " << got[0] << "," << got[1] << " " << got[2] << "x" << got[3] << ", Chromium's "
             << want[0] << "," << want[1] << " " << want[2] << "x" << want[3];
        if (const auto d = kDiffers.find(id); d != kDiffers.end()) {
            EXPECT_FALSE(same) << seen.str() << " was to differ: " << d->second;
            continue;
        }
        EXPECT_TRUE(same) << seen.str();
        ++compared;
    }
    EXPECT_GT(compared, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, TableOracle, testing::ValuesIn(qztest::GeometryCases("tables")));

} // namespace
} // namespace qz::test
