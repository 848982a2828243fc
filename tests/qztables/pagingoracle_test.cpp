// Long tables printed by the page loop against WeasyPrint: the page on
// which each row lands. Every row's first cell holds its label (R01, S01
// …); the cases of tests/data/paging/tables are paged on the recording
// canvas in the box font, and the page of each label is compared with the
// page WeasyPrint showed it on (scripts/oracle/record_paging.py records the
// fixtures, all the words of every page).

#include <map>
#include <set>
#include <sstream>

#include "../htmldraw/docs.h"
#include "qzcanvas/record/metacanvas.h"
#include "qzcanvas/record/metapage.h"
#include "qzcanvas/record/metarecords.h"
#include "tables.h"

namespace qz::test {
namespace {

using TLabelPages = std::map<std::string, int>;

// Rows where our paging deliberately differs from WeasyPrint's: each must
// keep differing, so that the list is mended when paging changes.
const std::map<std::string, std::map<std::string, std::string>> kDeliberate = {
    { "header-repeated",
        { { "R28",
            "a row that starts in the last sixth of the page and whose part there would be under a tenth of the "
            "page moves whole to the next page; WeasyPrint leaves its one-line label cell on the page and moves "
            "only its three-line note (orphans 2)" } } },
};

// Words of the header and the caption: on each page present or absent as
// on WeasyPrint's.
const std::map<std::string, std::vector<std::string>> kMarkers = {
    { "header-repeated", { "Code", "Note", "Rows" } },
    { "caption-borders", { "Stations", "Code", "id" } },
};

// What one engine printed: the page (from 1) on which each row label first
// appears, and the words of every page.
struct TPrinted {
    TLabelPages Labels;
    std::vector<std::set<std::string>> Words;

    void AddPage(const std::string& Text)
    {
        const auto digit = [](char c) { return c >= '0' && c <= '9'; };
        Words.emplace_back();
        std::istringstream in(Text);
        for (std::string w; in >> w;) {
            Words.back().insert(w);
            if (w.size() == 3 && w[0] >= 'A' && w[0] <= 'Z' && digit(w[1]) && digit(w[2]))
                Labels.emplace(w, int(Words.size()));
        }
    }
};

TPrinted OurPages(const std::string& CaseFile)
{
    QzTablesEnsureStarted();
    auto doc = ParsedCaseFile(CaseFile, TQzMetaCanvas::Class());
    int pages = 0;
    doc->OnNewPage = [&](TQzDocument*, int) { return ++pages <= 100; };
    doc->GeneratePagesForPrint(0, 0, false);
    TPrinted out;
    for (int i = 0; i < doc->Surface->PageCount(); ++i) {
        std::string words;
        TQzMetaList& meta = *static_cast<TQzPageMeta*>(doc->Surface->GetPage(i))->Meta();
        for (int r = 0; r < meta.Count(); ++r)
            if (auto* t = dynamic_cast<TQzMetaTextRec*>(meta.GetRec(r)))
                words += " " + U8(t->Text);
        out.AddPage(words);
    }
    return out;
}

class TablePagingOracle : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override { QzMeasureCanvasClass = MeasureClass(); }
    void TearDown() override { QzMeasureCanvasClass = nullptr; }
};

TEST_P(TablePagingOracle, RowsLandOnWeasyPrintsPages)
{
    const auto fixture = qztest::TPagingFixture::LoadCase("tables", GetParam());
    TPrinted theirs;
    for (const qztest::TPageRecord& p : fixture.Pages()) {
        std::string words;
        for (const plat::String& w : p.Words)
            words += " " + U8(w);
        theirs.AddPage(words);
    }
    const TPrinted ours = OurPages(fixture.CaseFile());
    ASSERT_FALSE(theirs.Labels.empty());
    EXPECT_EQ(ours.Words.size(), theirs.Words.size()) << "pages";

    const auto deliberate = kDeliberate.find(GetParam());
    for (const auto& [label, page] : theirs.Labels) {
        const auto o = ours.Labels.find(label);
        const int ourPage = o == ours.Labels.end() ? 0 : o->second;
        if (deliberate != kDeliberate.end() && deliberate->second.contains(label))
            EXPECT_NE(ourPage, page) << label << " now lands as in WeasyPrint: take it off the list ("
                                     << deliberate->second.at(label) << ")";
        else
            EXPECT_EQ(ourPage, page) << label;
    }
    const auto markers = kMarkers.find(GetParam());
    ASSERT_NE(markers, kMarkers.end()) << "list the case's header and caption words";
    for (size_t i = 0; i < std::min(ours.Words.size(), theirs.Words.size()); ++i)
        for (const std::string& m : markers->second)
            EXPECT_EQ(ours.Words[i].contains(m), theirs.Words[i].contains(m)) << m << " on page " << i + 1;
}

INSTANTIATE_TEST_SUITE_P(Tables, TablePagingOracle, testing::ValuesIn(qztest::PagingCases("tables")),
    [](const testing::TestParamInfo<std::string>& I) {
        std::string name = I.param;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

} // namespace
} // namespace qz::test
