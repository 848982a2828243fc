// The page loop against WeasyPrint: each document of
// tests/data/paging/documents is paged on the recording canvas in the box
// font, and its page count, page sizes and the first words of every page
// are compared with what WeasyPrint made of the same file
// (scripts/oracle/record_paging.py records the fixtures).

#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <utility>

#include "docs.h"
#include "qzcanvas/record/metacanvas.h"
#include "qzcanvas/record/metapage.h"
#include "qzcanvas/record/metarecords.h"

namespace qz::test {
namespace {

using TWords = std::vector<std::string>;

// Where our paging deliberately differs from WeasyPrint's: the case must
// keep differing, so that the list is mended when paging changes.
const std::map<std::string, std::string> kDeliberate = {
    { "widows-orphans",
        "widows and orphans are not kept together: a page ends at the last line that fits, where WeasyPrint "
        "moves two lines on" },
    { "footnotes",
        "a page's footnotes take exactly their own height, where WeasyPrint's footnote area has a top margin of "
        "1em (16 px) more, which moves the last line of the first page on" },
};

// What the page loop does not do yet: the case is skipped while it
// differs and fails once it matches, so that it joins the compared cases.
const std::map<std::string, std::string> kWaiting = {};

// How many first words of a page are compared.
constexpr size_t kFirstWords = 8;

// Words of running elements and footnotes. WeasyPrint draws them after the
// page's content, our pages before it, so they are compared by the pages
// they appear on, and the first words are those of the content.
const std::map<std::string, std::set<std::string>> kRunningWords = {
    { "running-header", { "Header" } },
    { "running-footer", { "Footer" } },
    { "footnotes", { "Rain", "or", "snow.", "And", "saw", "wood." } },
};

// A page as either engine made it.
struct TPageText {
    double Width = 0, Height = 0;
    TWords Words;
};

TWords SplitWords(const std::string& Text)
{
    std::istringstream in(Text);
    TWords words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// The case paged by our page loop on the recording canvas.
std::vector<TPageText> OurPages(const std::string& CaseFile)
{
    auto doc = ParsedCaseFile(CaseFile, TQzMetaCanvas::Class());
    int pages = 0;
    doc->OnNewPage = [&](TQzDocument*, int) { return ++pages <= 100; };
    doc->GeneratePagesForPrint(0, 0, false);

    std::vector<TPageText> out;
    for (int i = 0; i < doc->Surface->PageCount(); ++i) {
        auto& page = *static_cast<TQzPageMeta*>(doc->Surface->GetPage(i));
        // A word can be several records ("ground" and "."): a record that
        // goes on where the previous one ends continues its text.
        std::string text;
        const TQzMetaTextRec* previous = nullptr;
        for (int r = 0; r < page.Meta()->Count(); ++r)
            if (auto* t = dynamic_cast<TQzMetaTextRec*>(page.Meta()->GetRec(r))) {
                const bool goesOn = previous && std::abs(t->R.Top - previous->R.Top) < 0.5f
                    && std::abs(t->R.Left - previous->R.Right) < 0.5f;
                text += (goesOn ? "" : " ") + U8(t->Text);
                previous = t;
            }
        out.push_back({ double(page.WidthPx), double(page.HeightPx), SplitWords(text) });
    }
    return out;
}

std::string Joined(const TWords& Words)
{
    std::string s;
    for (const std::string& w : Words)
        s += (s.empty() ? "" : " ") + w;
    return s;
}

// The first words that are not Running's, and which of Running's occur.
std::pair<TWords, std::set<std::string>> Content(const TWords& Words, const std::set<std::string>& Running)
{
    std::pair<TWords, std::set<std::string>> out;
    for (const std::string& w : Words)
        if (Running.contains(w))
            out.second.insert(w);
        else if (out.first.size() < kFirstWords)
            out.first.push_back(w);
    return out;
}

// Empty when the pages agree, else the first difference.
std::string Difference(const std::vector<TPageText>& Ours, const std::vector<TPageText>& Theirs,
    const std::set<std::string>& Running)
{
    if (Ours.size() != Theirs.size())
        return "our " + std::to_string(Ours.size()) + " pages against WeasyPrint's " + std::to_string(Theirs.size());
    for (size_t i = 0; i < Ours.size(); ++i) {
        const std::string page = "page " + std::to_string(i + 1) + ": ";
        // Named sizes are whole millimetres (letter is 216 x 279 mm): 2 px.
        if (std::abs(Ours[i].Width - Theirs[i].Width) > 2 || std::abs(Ours[i].Height - Theirs[i].Height) > 2)
            return page + "our size " + std::to_string(Ours[i].Width) + " x " + std::to_string(Ours[i].Height)
                + " against " + std::to_string(Theirs[i].Width) + " x " + std::to_string(Theirs[i].Height);
        const auto ours = Content(Ours[i].Words, Running), theirs = Content(Theirs[i].Words, Running);
        if (ours.first != theirs.first)
            return page + "ours begins \"" + Joined(ours.first) + "\", WeasyPrint's \"" + Joined(theirs.first) + "\"";
        if (ours.second != theirs.second)
            return page + "ours shows \"" + Joined({ ours.second.begin(), ours.second.end() }) + "\" of the running "
                + "text, WeasyPrint's \"" + Joined({ theirs.second.begin(), theirs.second.end() }) + "\"";
    }
    return {};
}

class PagingOracle : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override { QzMeasureCanvasClass = MeasureClass(); }
    void TearDown() override { QzMeasureCanvasClass = nullptr; }
};

TEST_P(PagingOracle, PagesAsWeasyPrint)
{
    const auto fixture = qztest::TPagingFixture::LoadCase("documents", GetParam());
    std::vector<TPageText> theirs;
    for (const qztest::TPageRecord& p : fixture.Pages()) {
        TWords words;
        for (const plat::String& w : p.Words)
            words.push_back(U8(w));
        theirs.push_back({ p.Width, p.Height, words });
    }
    const auto running = kRunningWords.find(GetParam());
    const std::string difference = Difference(OurPages(fixture.CaseFile()), theirs,
        running == kRunningWords.end() ? std::set<std::string> {} : running->second);
    if (const auto deliberate = kDeliberate.find(GetParam()); deliberate != kDeliberate.end()) {
        EXPECT_NE(difference, "") << "now pages as WeasyPrint: take it off the list (" << deliberate->second << ")";
        return;
    }
    if (const auto waiting = kWaiting.find(GetParam()); waiting != kWaiting.end()) {
        if (!difference.empty())
            GTEST_SKIP() << waiting->second << ": " << difference;
        ADD_FAILURE() << "now pages as WeasyPrint: take it off the waiting list (" << waiting->second << ")";
        return;
    }
    EXPECT_EQ(difference, "");
}

INSTANTIATE_TEST_SUITE_P(Documents, PagingOracle, testing::ValuesIn(qztest::PagingCases("documents")),
    [](const testing::TestParamInfo<std::string>& I) {
        std::string name = I.param;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

} // namespace
} // namespace qz::test
