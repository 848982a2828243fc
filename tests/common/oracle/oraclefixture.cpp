/*
 * Turns recorded JSON into typed records that tests can query. TReader parses a file and checks
 * which recorder wrote it, then the Load functions pull members through it and check the order of
 * the records before returning a fixture. The accessors rely on that order: an element's index is
 * its place in the list, and a page's number is its place plus one. Failures found here go through
 * FailIn, so that the exception names the file.
 */
#include "oracle/oraclefixture.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "htmlpars/json/jsontokenizer.h"
#include "platform/text/numfmt.h"
#include "platform/core/streams.h"
#include "qzxml/xmlnode.h"
#include "qz_test_data.h"

// The JSON is read through the XML node's JSON import: an object becomes an
// element whose scalar members are attributes and whose object and array
// members are child elements of their name; array entries are children
// named "object" or "value".

namespace qztest {

namespace {

using qz::TQzXMLNode;

[[noreturn]] void FailIn(const std::string& FileName, const std::string& What)
{
    throw EOracleFixture(plat::U("Oracle fixture " + FileName + ": " + What));
}

// Wraps one parsed fixture file. It owns the node tree, so the node references and pointers it
// hands out last only as long as the reader; what a fixture keeps has to be copied out before Load
// returns.
class TReader {
public:
    // Read and parse errors are caught separately and thrown again as EOracleFixture. The file
    // name is set before the body runs because Fail needs it for its message.
    TReader(const std::string& FileName, const char* Recorder)
        : FFileName(FileName)
    {
        std::string bytes;
        try {
            bytes = plat::ReadFileBytes(plat::U(FileName));
        } catch (const plat::Exception& e) {
            Fail("cannot read it: " + plat::StringToUTF8(e.Message()));
        }
        try {
            FRoot = TQzXMLNode::CreatefromJSON(plat::UTF8ToString(bytes));
        } catch (const qz::EQzJSONParserException& e) {
            Fail("no JSON: " + plat::StringToUTF8(e.Message()));
        }
        // Each Load passes its own recorder name, so a paging fixture handed to the geometry
        // loader stops here and not later at some missing member.
        if (FRoot->IsArray || Text(*FRoot, "recorder") != plat::U(Recorder))
            Fail(std::string("not a fixture of the ") + Recorder + " recorder");
    }

    const TQzXMLNode& Root() const { return *FRoot; }

    // The case the fixture belongs to; it must name one.
    std::string CaseName() const
    {
        const std::string name = plat::StringToUTF8(Text(*FRoot, "case"));
        if (name.empty())
            Fail("\"case\" missing");
        return name;
    }

    [[noreturn]] void Fail(const std::string& What) const { FailIn(FFileName, What); }

    // For members a record must have: absence is an error here, while OptionalChild answers
    // nullptr and leaves the decision to its caller.
    const TQzXMLNode& Child(const TQzXMLNode& Node, const char* Name) const
    {
        const TQzXMLNode* c = Node.NodebyName(plat::U(Name));
        if (!c)
            Fail(std::string("\"") + Name + "\" missing");
        return *c;
    }

    const TQzXMLNode* OptionalChild(const TQzXMLNode& Node, const char* Name) const
    {
        return Node.NodebyName(plat::U(Name));
    }

    // The entries of an array member; an absent member is an empty list.
    std::vector<const TQzXMLNode*> Entries(const TQzXMLNode& Node, const char* Name) const
    {
        std::vector<const TQzXMLNode*> r;
        if (const TQzXMLNode* list = OptionalChild(Node, Name))
            for (int i = 0; i < list->Count(); ++i)
                r.push_back(list->Nodes(i));
        return r;
    }

    plat::String Text(const TQzXMLNode& Node, const char* Name) const { return Node.GetAttribute(plat::U(Name)); }

    double Number(const TQzXMLNode& Node, const char* Name) const
    {
        const plat::String& text = Node.GetAttribute(plat::U(Name));
        return ToNumber(text, Name);
    }

    // Takes the text itself because the entries of a hit's element list are node values, not
    // attributes. Name is used only in the error message.
    double ToNumber(const plat::String& Text, const char* Name) const
    {
        double v = 0;
        if (!plat::ParseDecimal(plat::StringToUTF8(Text), v))
            Fail(std::string("\"") + Name + "\" is not a number: \"" + plat::StringToUTF8(Text) + "\"");
        return v;
    }

    // The cast drops a fraction without complaint: 12.7 becomes 12.
    int Integer(const TQzXMLNode& Node, const char* Name) const { return static_cast<int>(Number(Node, Name)); }

    TOracleBox Box(const TQzXMLNode& Node) const
    {
        return { Number(Node, "x"), Number(Node, "y"), Number(Node, "width"), Number(Node, "height") };
    }

    TOracleEdges Edges(const TQzXMLNode& Node, const char* Name) const
    {
        const TQzXMLNode& e = Child(Node, Name);
        return { Number(e, "top"), Number(e, "right"), Number(e, "bottom"), Number(e, "left") };
    }

    std::vector<TOracleBox> Boxes(const TQzXMLNode& Node, const char* Name) const
    {
        std::vector<TOracleBox> r;
        for (const TQzXMLNode* b : Entries(Node, Name))
            r.push_back(Box(*b));
        return r;
    }

private:
    std::string FFileName;
    std::unique_ptr<TQzXMLNode> FRoot;
};

// Replaces the last part of the fixture's path: "a/b/card.json" with "card.html" gives
// "a/b/card.html".
std::string Beside(const std::string& FileName, const std::string& Name)
{
    return (std::filesystem::path(FileName).parent_path() / Name).string();
}

TElementRecord ReadElement(const TReader& R, const TQzXMLNode& N)
{
    TElementRecord e;
    e.Index = R.Integer(N, "index");
    e.Tag = R.Text(N, "tag");
    e.Id = R.Text(N, "id");
    e.Parent = R.Integer(N, "parent");
    e.Display = R.Text(N, "display");
    e.Border = R.Box(N);
    // HasBox looks at Display, which therefore has to be read before this test. An element without
    // a box needs no margin, border or padding members; reading on would make Edges fail where
    // they are absent. Its x, y, width and height are still required, since Box has already read
    // them.
    if (!e.HasBox())
        return e;
    e.Margin = R.Edges(N, "margin");
    e.BorderWidths = R.Edges(N, "border");
    e.Padding = R.Edges(N, "padding");
    if (const TQzXMLNode* c = R.OptionalChild(N, "content"))
        e.Content = R.Box(*c);
    e.Fragments = R.Boxes(N, "fragments");
    if (const TQzXMLNode* s = R.OptionalChild(N, "scroll"))
        e.Scroll = TOracleBox { 0, 0, R.Number(*s, "width"), R.Number(*s, "height") };
    return e;
}

std::vector<std::string> CasesIn(const std::string& Folder)
{
    std::vector<std::string> names;
    // With an error code the iterator becomes an empty range when the folder cannot be opened,
    // where the plain constructor would throw.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(Folder, ec))
        if (entry.path().extension() == ".json")
            names.push_back(entry.path().stem().string());
    // Directory order is unspecified; sorting gives the tests made from these names the same order
    // on every machine.
    std::sort(names.begin(), names.end());
    return names;
}

std::string CaseFixture(std::string_view Kind, std::string_view Suite, std::string_view Case)
{
    return OracleSuiteFolder(Kind, Suite) + "/" + std::string(Case) + ".json";
}

} // namespace

std::string TElementRecord::Name() const
{
    std::string s = plat::StringToUTF8(Tag);
    // Appended in two steps: GCC 12 warns (-Wrestrict, a false alarm) on
    // the inlined copy of "#" + temporary at -O2.
    if (!Id.empty()) {
        s += '#';
        s += plat::StringToUTF8(Id);
    }
    return s;
}

// ---- geometry

TGeometryFixture TGeometryFixture::Load(const std::string& FileName)
{
    TReader r(FileName, "chromium");
    const TQzXMLNode& root = r.Root();
    TGeometryFixture f;
    f.SetHead(FileName, r.CaseName(), r.Text(root, "engine"));
    f.FScreenshot = plat::StringToUTF8(r.Text(root, "screenshot"));
    const TQzXMLNode& viewport = r.Child(root, "viewport");
    f.FViewportWidth = r.Integer(viewport, "width");
    f.FViewportHeight = r.Integer(viewport, "height");
    f.FClientWidth = r.Integer(viewport, "clientWidth");
    const TQzXMLNode& document = r.Child(root, "document");
    f.FDocumentWidth = r.Integer(document, "width");
    f.FDocumentHeight = r.Integer(document, "height");

    for (const TQzXMLNode* n : r.Entries(root, "elements")) {
        // The record is added before it is checked, so the list's size already includes it, hence
        // the -1 below: the third record must have Index 2 and a Parent from -1 to 1. The
        // reference is good only until the next emplace_back, which may move the records.
        const TElementRecord& e = f.FElements.emplace_back(ReadElement(r, *n));
        // Records are looked up by index, and walks up the parents end at
        // the root, as long as they come in document order.
        if (e.Index != static_cast<int>(f.FElements.size()) - 1 || e.Parent < -1 || e.Parent >= e.Index)
            r.Fail("element records out of document order");
    }
    // An absent "elements" member reads as an empty list, so this also catches a fixture that
    // lacks it.
    if (f.FElements.empty())
        r.Fail("no element records");
    for (const TQzXMLNode* n : r.Entries(root, "texts"))
        f.FTexts.push_back({ r.Integer(*n, "parent"), r.Text(*n, "text"), r.Boxes(*n, "fragments") });
    for (const TQzXMLNode* n : r.Entries(root, "hits")) {
        THitRecord h { r.Number(*n, "x"), r.Number(*n, "y"), {} };
        // These entries are bare numbers, so each is read from the node's value and not from a
        // named attribute.
        for (const TQzXMLNode* v : r.Entries(*n, "elements"))
            h.Elements.push_back(static_cast<int>(r.ToNumber(v->Value(), "elements")));
        f.FHits.push_back(std::move(h));
    }
    return f;
}

TGeometryFixture TGeometryFixture::LoadCase(std::string_view Suite, std::string_view Case)
{
    return Load(CaseFixture("oracle", Suite, Case));
}

void TOracleFixtureFile::SetHead(std::string FileName, std::string Case, plat::String Engine)
{
    FFileName = std::move(FileName);
    FCase = std::move(Case);
    FEngine = std::move(Engine);
}

std::string TOracleFixtureFile::CaseFile() const
{
    return Beside(FFileName, FCase);
}

std::string TGeometryFixture::ScreenshotFile() const
{
    // Without this test an empty name would be joined to the folder and give a path that is not
    // empty, and callers could not tell that there is no screenshot.
    return FScreenshot.empty() ? std::string() : Beside(FileName(), FScreenshot);
}

const TElementRecord& TGeometryFixture::Element(int Index) const
{
    if (Index < 0 || Index >= static_cast<int>(FElements.size()))
        FailIn(FileName(), "no element " + std::to_string(Index));
    return FElements[Index];
}

const TElementRecord* TGeometryFixture::FindById(plat::StringView Id) const
{
    if (Id.empty())
        return nullptr; // elements without an id are not one element
    // If an id occurs twice, the first element in document order wins.
    for (const TElementRecord& e : FElements)
        if (e.Id == Id)
            return &e;
    return nullptr;
}

const TElementRecord& TGeometryFixture::ById(plat::StringView Id) const
{
    const TElementRecord* e = FindById(Id);
    if (!e)
        FailIn(FileName(), "no element with id \"" + plat::StringToUTF8(Id) + "\"");
    return *e;
}

const TElementRecord& TGeometryFixture::ByTag(plat::StringView Tag, int N) const
{
    int seen = 0;
    // The count goes up only on a matching tag, because && skips the right side otherwise. With N
    // = 1 the first match compares 0 with 1 and is passed over, and the second is returned. A
    // negative N never matches and ends in the failure below.
    for (const TElementRecord& e : FElements)
        if (e.Tag == Tag && seen++ == N)
            return e;
    FailIn(FileName(), "no " + plat::StringToUTF8(Tag) + " number " + std::to_string(N));
}

// The pointers lead into the fixture's own list and must not outlive it. Index -1 gives the
// records without a parent, and an index no element has gives an empty list.
std::vector<const TElementRecord*> TGeometryFixture::Children(int Index) const
{
    std::vector<const TElementRecord*> r;
    for (const TElementRecord& e : FElements)
        if (e.Parent == Index)
            r.push_back(&e);
    return r;
}

// Follows the Parent links upwards, testing Index itself before the first step. A negative Index
// gives false at once; one past the end makes Element throw, unless it equals Ancestor.
bool TGeometryFixture::IsInside(int Index, int Ancestor) const
{
    // Parents come before their children, so the walk up always ends.
    for (int i = Index; i >= 0; i = Element(i).Parent)
        if (i == Ancestor)
            return true;
    return false;
}

// ---- paging

TPagingFixture TPagingFixture::Load(const std::string& FileName)
{
    TReader r(FileName, "weasyprint");
    const TQzXMLNode& root = r.Root();
    TPagingFixture f;
    f.SetHead(FileName, r.CaseName(), r.Text(root, "engine"));
    for (const TQzXMLNode* n : r.Entries(root, "pages")) {
        TPageRecord p { r.Integer(*n, "page"), r.Number(*n, "width"), r.Number(*n, "height"), {} };
        for (const TQzXMLNode* w : r.Entries(*n, "words"))
            p.Words.push_back(w->Value());
        // Checked before the page is added: with no pages held yet the number must be 1, with two
        // held it must be 3. Page relies on this when it turns a number into a list position.
        if (p.Number != f.PageCount() + 1)
            r.Fail("pages out of order");
        f.FPages.push_back(std::move(p));
    }
    // Compares the recorded count with the pages actually read, which shows up a list that was cut
    // short. A fixture without pages is refused even if its count says 0.
    if (r.Integer(root, "pageCount") != f.PageCount() || f.FPages.empty())
        r.Fail("\"pageCount\" does not match the pages listed");
    return f;
}

TPagingFixture TPagingFixture::LoadCase(std::string_view Suite, std::string_view Case)
{
    return Load(CaseFixture("paging", Suite, Case));
}

const TPageRecord& TPagingFixture::Page(int Number) const
{
    // Numbers start at 1 and the list at 0, so page 1 is FPages[0] and 0 is out of range.
    if (Number < 1 || Number > PageCount())
        FailIn(FileName(), "no page " + std::to_string(Number));
    return FPages[Number - 1];
}

// ---- files

std::string OracleSuiteFolder(std::string_view Kind, std::string_view Suite)
{
    // For "paging" and a suite "tables" this gives the data folder followed by "/paging/tables".
    return std::string(QZ_TEST_DATA) + "/" + std::string(Kind) + "/" + std::string(Suite);
}

std::vector<std::string> GeometryCases(std::string_view Suite)
{
    return CasesIn(OracleSuiteFolder("oracle", Suite));
}

std::vector<std::string> PagingCases(std::string_view Suite)
{
    return CasesIn(OracleSuiteFolder("paging", Suite));
}

std::string BoxFontFile()
{
    return std::string(QZ_TEST_DATA) + "/fonts/QzBox.ttf";
}

} // namespace qztest
