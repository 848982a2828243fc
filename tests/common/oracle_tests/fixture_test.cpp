// The fixture reader on the committed sample suites (whose numbers are also
// what CSS says of the cases: they show the recording is sound) and on
// small broken fixtures.

#include <gtest/gtest.h>

#include <filesystem>

#include "oracle/oraclefixture.h"
#include "platform/core/streams.h"

using namespace qztest;

namespace {

// Compares exactly, without a tolerance, so it suits recorded numbers that are whole pixels; what
// labels the box in the failure message.
void ExpectBox(const TOracleBox& b, double x, double y, double w, double h, const char* what)
{
    // The parentheses around the braced box are needed: without them the preprocessor would split
    // the macro's argument at the commas.
    EXPECT_EQ(b, (TOracleBox { x, y, w, h })) << what << ": " << b.X << "," << b.Y << " " << b.Width << "x" << b.Height;
}

// Turns literals into plat::String, so that a whole word list can be compared with EXPECT_EQ in
// one go.
std::vector<plat::String> Words(std::initializer_list<const char16_t*> list)
{
    return { list.begin(), list.end() };
}

TEST(GeometryFixture, ReadsBlockBoxesAndEdges)
{
    TGeometryFixture f = TGeometryFixture::LoadCase("sample", "block-margins");
    EXPECT_EQ(f.ViewportWidth(), 800);
    EXPECT_EQ(f.ViewportHeight(), 600);
    EXPECT_EQ(f.ClientWidth(), 800); // no scroll bar takes width
    // rfind from position 0 is a prefix test: it matches only at the start, which leaves the
    // version after the name free.
    EXPECT_EQ(f.Engine().rfind(u"Chromium ", 0), 0u);
    EXPECT_TRUE(std::filesystem::exists(f.CaseFile()));
    EXPECT_EQ(f.ScreenshotFile(), "");

    // The root is element 0; head and its children have no box.
    EXPECT_EQ(f.Element(0).Tag, u"html");
    EXPECT_EQ(f.Element(0).Parent, -1);
    EXPECT_FALSE(f.ByTag(u"style").HasBox());
    const TElementRecord& body = f.ByTag(u"body");
    EXPECT_EQ(body.Margin.Left, 8);

    // Auto margins centre 200 in 400; the outer box's 30 px top margin
    // collapses through the body.
    const TElementRecord& centred = f.ById(u"centred");
    // The outer box's content starts at x 23, and (400 - 200) / 2 = 100 of auto margin puts the
    // box at 123.
    ExpectBox(centred.Border, 123, 65, 200, 40, "centred");
    EXPECT_EQ(centred.Margin.Left, 100);
    EXPECT_EQ(centred.Margin.Right, 100);
    // This is the form in which the comparison messages name an element.
    EXPECT_EQ(centred.Name(), "div#centred");
    // border-box: 50% is the border box, the content what is left.
    const TElementRecord& bb = f.ById(u"border-box");
    ExpectBox(bb.Border, 23, 125, 200, 40, "border-box");
    // Content is optional, so the assertion must stop the test before the dereference below.
    ASSERT_TRUE(bb.Content);
    // From the left, 10 of border and 20 of padding take 23 to 53; the top has 10 of border and no
    // padding, so 125 becomes 135. The same 30 on the right leaves 200 - 60 = 140.
    ExpectBox(*bb.Content, 53, 135, 140, 20, "border-box content");
    EXPECT_EQ(bb.BorderWidths.Top, 10);
    EXPECT_EQ(bb.Padding.Left, 20);
    EXPECT_EQ(bb.Padding.Top, 0);
    // 25 and 15 collapse to 25; siblings' 15 and 15 to 15.
    EXPECT_EQ(f.ByTag(u"p", 0).Border.Y, 190);
    EXPECT_EQ(f.ByTag(u"p", 1).Id, u"second");
    // The tops are 35 px apart: a 20 px paragraph and one 15 px margin. Margins that did not
    // collapse would give 240.
    EXPECT_EQ(f.ByTag(u"p", 1).Border.Y, 225);

    // Structure: children in order, ancestry through the parents.
    std::vector<plat::String> ids;
    for (const TElementRecord* c : f.Children(f.ById(u"outer").Index))
        ids.push_back(c->Id);
    EXPECT_EQ(ids, Words({ u"centred", u"border-box", u"collapse", u"right" }));
    // The paragraph "second" is not among the children listed above, so this needs the walk
    // through more than one parent.
    EXPECT_TRUE(f.IsInside(f.ById(u"second").Index, f.ById(u"outer").Index));
    // An element counts as inside itself; the relation does not hold the other way round, as the
    // next check shows.
    EXPECT_TRUE(f.IsInside(body.Index, body.Index));
    EXPECT_FALSE(f.IsInside(body.Index, f.ById(u"outer").Index));
}

TEST(GeometryFixture, ReadsFragmentsTextsHitsAndScreenshot)
{
    TGeometryFixture f = TGeometryFixture::LoadCase("sample", "inline-block");
    EXPECT_EQ(f.ViewportWidth(), 240);
    EXPECT_EQ(f.ViewportHeight(), 140);
    EXPECT_TRUE(std::filesystem::exists(f.ScreenshotFile())) << f.ScreenshotFile();

    // The inline-block shrinks to "cd e" (4 em) plus padding and border.
    const TElementRecord& shrunk = f.ById(u"shrunk");
    EXPECT_EQ(shrunk.Display, u"inline-block");
    // Four characters of 20 px each, then 5 of padding and 2 of border on either side: 94 in all.
    EXPECT_EQ(shrunk.Border.Width, 80 + 2 * 5 + 2 * 2);
    // A split inline: one fragment a line, its padding on the outer ends.
    const TElementRecord& wrapped = f.ById(u"wrapped");
    EXPECT_FALSE(wrapped.Content); // inline boxes have none
    ASSERT_EQ(wrapped.Fragments.size(), 2u);
    // The left padding of 4 is on this fragment and the right one on the next; seven characters of
    // 20 px make the 140, three make the 60.
    ExpectBox(wrapped.Fragments[0], 10, 74, 4 + 140, 20, "first line");
    ExpectBox(wrapped.Fragments[1], 10, 94, 60 + 4, 20, "second line");

    ASSERT_FALSE(f.Texts().empty());
    const TTextRecord& cd = f.Texts()[1];
    EXPECT_EQ(cd.Text, u"cd e");
    EXPECT_EQ(cd.Parent, shrunk.Index);
    ASSERT_EQ(cd.Fragments.size(), 1u);
    // The text begins exactly at its parent's content edge, which ties the text records to the
    // element records.
    EXPECT_EQ(cd.Fragments[0].X, shrunk.Content->X);

    ASSERT_EQ(f.Hits().size(), 2u);
    EXPECT_EQ(f.Hits()[1].X, 100);
    ASSERT_FALSE(f.Hits()[1].Elements.empty());
    EXPECT_EQ(f.Hits()[1].Elements.front(), shrunk.Index); // topmost first
    // The list runs down to the root, which is element 0.
    EXPECT_EQ(f.Hits()[1].Elements.back(), 0);
}

TEST(GeometryFixture, FloatsNarrowTheLinesBesideThem)
{
    TGeometryFixture f = TGeometryFixture::LoadCase("sample", "floats");
    // Its right edge, 350 + 50, is the container's edge at 400.
    ExpectBox(f.ById(u"right").Border, 350, 20, 50, 80, "right float");
    const TTextRecord& text = f.Texts().at(0);
    ASSERT_EQ(text.Fragments.size(), 4u);
    // Three lines between the floats (110..350: 11 em fit), the last below
    // the left float.
    ExpectBox(text.Fragments[0], 110, 20, 220, 20, "line 1");
    // Three lines of 20 px from y 20 put the fourth at 80, where it starts at x 0 again.
    ExpectBox(text.Fragments[3], 0, 80, 60, 20, "line 4");
    EXPECT_EQ(f.ById(u"cleared").Border.Y, 120);
    EXPECT_EQ(f.Hits().at(2).Elements.front(), f.ById(u"right").Index);
}

TEST(GeometryFixture, MissingRecordsRaise)
{
    TGeometryFixture f = TGeometryFixture::LoadCase("sample", "floats");
    // -1 is what the root has as its parent, so a walk that steps past the root must raise rather
    // than read out of range.
    EXPECT_THROW(f.Element(-1), EOracleFixture);
    // One past the last index, the first invalid one at the upper end.
    EXPECT_THROW(f.Element(static_cast<int>(f.Elements().size())), EOracleFixture);
    // FindById answers null for an unknown id, whereas ById below raises; callers choose by
    // whether absence is an error.
    EXPECT_EQ(f.FindById(u"nope"), nullptr);
    EXPECT_EQ(f.FindById(u""), nullptr);
    EXPECT_THROW(f.ById(u"nope"), EOracleFixture);
    EXPECT_THROW(f.ByTag(u"div", 99), EOracleFixture);
    // Raised a second time to read the message, which must name both the fixture file and the id
    // sought. The check above already fails if nothing is thrown.
    try {
        f.ById(u"nope");
    } catch (const EOracleFixture& e) {
        EXPECT_NE(e.Message().find(u"floats.json"), plat::String::npos) << e.what();
        EXPECT_NE(e.Message().find(u"\"nope\""), plat::String::npos) << e.what();
    }
}

// A fixture written to the temporary folder.
std::string Written(const std::string& Name, const std::string& Json)
{
    // The name becomes part of the file name, so two tests using the same one would overwrite each
    // other's fixture.
    const std::string file = testing::TempDir() + "oracle-" + Name + ".json";
    plat::WriteFileBytes(plat::U(file), Json);
    return file;
}

// Deliberately an unclosed object ending in a comma: each use appends its "elements" and the
// closing brace.
const char* const GoodHead = R"({"case": "c.html", "recorder": "chromium", "viewport": {"width": 8, "height": 6,
    "clientWidth": 8}, "document": {"width": 8, "height": 6}, )";

TEST(GeometryFixture, BrokenFixturesRaiseNamingTheFault)
{
    // Also left open after a comma, so a case can leave out or spoil the coordinates; edges has no
    // trailing comma and ends the record.
    const std::string element = R"({"index": 0, "tag": "html", "id": "", "parent": -1, "display": "block", )";
    const std::string edges = R"("margin": {"top": 0, "right": 0, "bottom": 0, "left": 0}, )"
                              R"("border": {"top": 0, "right": 0, "bottom": 0, "left": 0}, )"
                              R"("padding": {"top": 0, "right": 0, "bottom": 0, "left": 0})";
    // Message is a part of the expected text. The last two cases pin the order rule: the first
    // record must have index 0, and a parent must come before its child, so element 0 cannot be
    // its own parent.
    struct Case {
        const char* Name;
        std::string Json; // empty: no file
        const char16_t* Message;
    } cases[] = {
        { "absent", "", u"cannot read it" },
        { "nojson", "{\"case\": ", u"no JSON" },
        { "array", "[1, 2]", u"not a fixture of the chromium recorder" },
        { "paging", R"({"case": "c.html", "recorder": "weasyprint", "pageCount": 0})",
            u"not a fixture of the chromium recorder" },
        { "nocase", R"({"recorder": "chromium"})", u"\"case\" missing" },
        { "noviewport", R"({"case": "c.html", "recorder": "chromium"})", u"\"viewport\" missing" },
        { "noelements", std::string(GoodHead) + R"("elements": []})", u"no element records" },
        { "nox",
            std::string(GoodHead) + R"("elements": [)" + element + R"("y": 0, "width": 1, "height": 1, )" + edges
                + "}]}",
            u"\"x\" is not a number: \"\"" },
        { "badnumber",
            std::string(GoodHead) + R"("elements": [)" + element + R"("x": "wide", "y": 0, "width": 1, "height": 1, )"
                + edges + "}]}",
            u"\"x\" is not a number: \"wide\"" },
        { "noedges",
            std::string(GoodHead) + R"("elements": [)" + element + R"("x": 0, "y": 0, "width": 1, "height": 1}]})",
            u"\"margin\" missing" },
        { "order",
            std::string(GoodHead) + R"("elements": [{"index": 1, "tag": "p", "id": "", "parent": -1, )"
                + R"("display": "none", "x": 0, "y": 0, "width": 0, "height": 0}]})",
            u"out of document order" },
        { "selfparent",
            std::string(GoodHead) + R"("elements": [{"index": 0, "tag": "p", "id": "", "parent": 0, )"
                + R"("display": "none", "x": 0, "y": 0, "width": 0, "height": 0}]})",
            u"out of document order" },
    };
    for (const Case& c : cases) {
        // The absent case needs a file that does not exist, so no case here may be called "none":
        // Written would create that very file.
        const std::string file = c.Json.empty() ? testing::TempDir() + "oracle-none.json" : Written(c.Name, c.Json);
        try {
            TGeometryFixture::Load(file);
            // Reached only when Load returns. The failure is not fatal, so the remaining cases
            // still run.
            ADD_FAILURE() << c.Name << ": no error";
        } catch (const EOracleFixture& e) {
            EXPECT_NE(e.Message().find(c.Message), plat::String::npos) << c.Name << ": " << e.what();
            // Whatever the fault, the message must also say which file has it.
            EXPECT_NE(e.Message().find(plat::U(file)), plat::String::npos) << c.Name << ": " << e.what();
        }
    }
    // The same head with one element record is a fixture.
    const TGeometryFixture f = TGeometryFixture::Load(Written("good",
        std::string(GoodHead) + R"("elements": [)" + element + R"("x": 0, "y": 0, "width": 8, "height": 6, )" + edges
            + "}]}"));
    EXPECT_EQ(f.Elements().size(), 1u);
    // Texts and hits may be left out of a fixture; they then read as empty lists instead of
    // raising.
    EXPECT_TRUE(f.Texts().empty());
    EXPECT_TRUE(f.Hits().empty());
    EXPECT_EQ(f.ScreenshotFile(), "");
}

// Pages are numbered from 1 while the words in a page are indexed from 0, and each page record
// keeps just its opening words.
TEST(PagingFixture, ReadsPagesAndTheirFirstWords)
{
    TPagingFixture f = TPagingFixture::LoadCase("sample", "two-pages");
    EXPECT_EQ(f.Engine().rfind(u"WeasyPrint", 0), 0u);
    EXPECT_TRUE(std::filesystem::exists(f.CaseFile()));
    ASSERT_EQ(f.PageCount(), 2);
    for (const TPageRecord& p : f.Pages()) {
        // A5: 148 x 210 mm.
        EXPECT_NEAR(p.Width, 148 / 25.4 * 96, 0.01);
        // Millimetres become CSS pixels at 96 to the inch: 210 mm is about 793.70 and 148 mm about
        // 559.37, hence a tolerance instead of equality.
        EXPECT_NEAR(p.Height, 210 / 25.4 * 96, 0.01);
        EXPECT_EQ(p.Words.size(), 8u);
    }
    EXPECT_EQ(f.Page(1).Words[0], u"Rivers");
    // The third paragraph is split: page 2 begins inside it.
    const std::vector<plat::String> second(f.Page(2).Words.begin(), f.Page(2).Words.begin() + 6);
    EXPECT_EQ(second, Words({ u"when", u"the", u"tide", u"runs", u"out.", u"Towns" }));
    // 0 and 3 are the nearest numbers outside a document of two pages.
    EXPECT_THROW(f.Page(0), EOracleFixture);
    EXPECT_THROW(f.Page(3), EOracleFixture);
}

TEST(PagingFixture, BrokenFixturesRaise)
{
    const std::string page1 = R"({"page": 1, "width": 10, "height": 20, "words": ["a"]})";
    // The first case is the mirror of "paging" above: a chromium fixture given to the paging
    // reader. In "nopages" the count of 0 agrees with the empty list and still raises, since a
    // paged document needs at least one page.
    struct Case {
        const char* Name;
        std::string Json;
        const char16_t* Message;
    } cases[] = {
        { "geometry", std::string(GoodHead) + R"("elements": []})", u"not a fixture of the weasyprint recorder" },
        { "count", R"({"case": "c.html", "recorder": "weasyprint", "pageCount": 2, "pages": [)" + page1 + "]}",
            u"does not match" },
        { "nopages", R"({"case": "c.html", "recorder": "weasyprint", "pageCount": 0, "pages": []})",
            u"does not match" },
        { "order",
            R"({"case": "c.html", "recorder": "weasyprint", "pageCount": 1, "pages": [{"page": 2, )"
            R"("width": 10, "height": 20, "words": []}]})",
            u"pages out of order" },
    };
    for (const Case& c : cases) {
        try {
            // The prefix keeps these files apart from the geometry ones, as both tables have a
            // case called "order".
            TPagingFixture::Load(Written(std::string("paging-") + c.Name, c.Json));
            ADD_FAILURE() << c.Name << ": no error";
        } catch (const EOracleFixture& e) {
            EXPECT_NE(e.Message().find(c.Message), plat::String::npos) << c.Name << ": " << e.what();
        }
    }
}

TEST(OracleCases, ListTheRecordedCasesOfASuite)
{
    // The whole list is compared, so its alphabetical order is pinned too, and adding a case to
    // the sample suite means extending it here. Cases of the other recorder must not appear in
    // either list.
    EXPECT_EQ(GeometryCases("sample"), (std::vector<std::string> { "block-margins", "floats", "inline-block" }));
    EXPECT_EQ(PagingCases("sample"), (std::vector<std::string> { "two-pages" }));
    // An unknown suite gives an empty list, not an exception.
    EXPECT_TRUE(GeometryCases("no-such-suite").empty());
    // Every listed case loads.
    for (const std::string& c : GeometryCases("sample"))
        EXPECT_NO_THROW(TGeometryFixture::LoadCase("sample", c)) << c;
}

} // namespace
