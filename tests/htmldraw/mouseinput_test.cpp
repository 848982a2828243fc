// Pointer input of documents: hover order, the release delivered to the
// pressed element, touch scrolling, pointer-events, resize edges and the
// host's cursor, the wheel, and the hit-test queries.

#include "docs.h"

#include <map>

#include "platform/core/debuglog.h"

namespace qz::test {
namespace {

// Records every cursor the document sets.
class TCursorHost : public TQzDocumentHost {
public:
    // Make does not empty this list, so the cursors of several documents built in one test add up
    // here.
    std::vector<plat::TCursor> Cursors;
    void SetCursor(plat::TCursor Value) override
    {
        Cursors.push_back(Value);
        TQzDocumentHost::SetCursor(Value);
    }
    // Overflowing boxes get a scroll bar that needs no window, so their offsets can be tested
    // without a real control. The caller owns the result.
    std::unique_ptr<IQzScrollBar> CreateScrollBar(TElement*, bool Vertical) override
    {
        return std::make_unique<TQzHeadlessScrollBar>(Vertical);
    }
};

plat::TObject DestCanvas;

// Make must run before a test touches Doc, Adapter or the logs' handlers. Host is declared before
// Doc and so outlives it, since members are destroyed in reverse order.
class MouseInput : public ::testing::Test {
protected:
    // Can be called repeatedly in one test, as the loops below do. The test's own rules follow the
    // box font rules, so at equal specificity they win.
    void Make(plat::StringView Html, plat::StringView Css = u"")
    {
        // Frees the previous document and adapter first; otherwise the adapter assigned below
        // would leak. Clicks and Log keep their entries.
        TearDown();
        Doc = MakeDoc(Html, BoxFontCss() + plat::String(Css));
        Doc->Control = &Host;
        Adapter = new TRecordingAdapter;
        Doc->SetScriptAdapter(Adapter);
        Doc->OnClick = [this](plat::TObject* Sender) { Clicks.push_back(Id(static_cast<TElement*>(Sender))); };
        Doc->OnElementEnter = [this](TElement* E) { Log.push_back("enter " + Id(E)); };
        Doc->OnElementExit = [this](TElement* E) { Log.push_back("leave " + Id(E)); };
        // The coordinates in the tests refer to this 800 by 600 layout.
        Doc->CalcSize(800, 600);
        Doc->Draw(&DestCanvas, { 0, 0, 800, 600 });
    }
    // Runs from Make as well as after each test, so it must cope with no document and with being
    // called twice. The order matters: the document lets go of the adapter before the adapter is
    // deleted, and is itself destroyed last.
    void TearDown() override
    {
        if (Doc)
            Doc->SetScriptAdapter(nullptr);
        delete Adapter;
        Adapter = nullptr;
        Doc.reset();
    }
    static std::string Id(TElement* E)
    {
        const std::string id = U8(E->GetAttribute(u"id"));
        // Falls back to the tag, which is what lets Named recognise the entries of html and body.
        return id.empty() ? U8(E->Tag()) : id;
    }
    // The log entries of elements with an id.
    std::vector<std::string> Named(const std::vector<std::string>& L)
    {
        std::vector<std::string> out;
        // Drops "enter html" and "leave body" by substring, and by its trailing space an entry
        // such as "enter " whose element has neither id nor tag. Ids in these tests must therefore
        // not contain "html" or "body".
        for (const auto& s : L)
            if (s.find("html") == std::string::npos && s.find("body") == std::string::npos && s.back() != ' ')
                out.push_back(s);
        return out;
    }

    TCursorHost Host;
    std::unique_ptr<TQzDocument> Doc;
    // Owned by the fixture and deleted in TearDown; the document only refers to it.
    TRecordingAdapter* Adapter = nullptr;
    std::vector<std::string> Clicks, Log;
};

const plat::TShiftState kNone {};
const plat::TShiftState kLeft { plat::ssLeft };

TEST_F(MouseInput, FromChildToParentLeavesTheChildOnly)
{
    Make(u"<div id=p onmousemove=pm style='padding:20px'><div id=c onmousemove=cm style='height:20px'></div></div>");
    // The 20 px padding puts the child's top left corner at 20,20, so 30,30 hits the child and 5,5
    // further down hits only the parent.
    Doc->OnMouseMove(30, 30, kNone);
    EXPECT_EQ(Doc->Event->Target, &ById(*Doc, "c"));
    EXPECT_EQ(Named(Log), (std::vector<std::string> { "enter c", "enter p" }));
    // "mousemove" reaches the target and its ancestors.
    EXPECT_EQ(Adapter->Calls, (std::vector<std::string> { "run c mousemove cm", "run p mousemove pm" }));

    Log.clear();
    Adapter->Calls.clear();
    Doc->OnMouseMove(5, 5, kNone);
    EXPECT_EQ(Doc->Event->Target, &ById(*Doc, "p"));
    // The parent was already hovered through its child, so it is neither left nor entered again.
    EXPECT_EQ(Named(Log), std::vector<std::string> { "leave c" });
    EXPECT_EQ(Adapter->Calls, std::vector<std::string> { "run p mousemove pm" });

    Log.clear();
    Doc->OnMouseMove(30, 30, kNone);
    EXPECT_EQ(Named(Log), std::vector<std::string> { "enter c" });
    EXPECT_EQ(Doc->HoverElement, &ById(*Doc, "c"));
}

TEST_F(MouseInput, AReleaseElsewhereClicksThePressedElement)
{
    Make(u"<div id=a style='height:20px'></div><div id=b style='height:20px'></div>");
    // The third argument tells a press (true) from a release (false).
    Doc->OnMouseDown(5, 5, true, kLeft);
    EXPECT_EQ(Doc->PressedElement, &ById(*Doc, "a"));
    Doc->OnMouseMove(5, 30, kLeft);
    // Box b covers y from 20 to 40, so this release lies over b although the press was on a.
    Doc->OnMouseDown(5, 30, false, kLeft);
    ASSERT_FALSE(Clicks.empty());
    // Only the first click is fixed. Further entries are tolerated as long as none of them is b.
    EXPECT_EQ(Clicks.front(), "a");
    EXPECT_EQ(std::count(Clicks.begin(), Clicks.end(), "b"), 0);
    EXPECT_EQ(Doc->PressedElement, nullptr);
    // :active is gone.
    EXPECT_EQ(ById(*Doc, "a").Style()->CurrentPC & (1u << pcActive), 0u);
}

TEST_F(MouseInput, ATouchScrollOfMoreThanFivePixelsKeepsTheSelection)
{
    for (float scroll : { 0.0f, 10.0f }) {
        Make(u"<p id=a>abc def</p>");
        Doc->TouchEnabled = true;
        Doc->OnMouseDown(300, 300, true, plat::TShiftState { plat::ssTouch });
        TDocSelection& sel = *Doc->Selection;
        // The selection is set by hand between press and release, so whatever happens to it
        // afterwards is the work of the release.
        sel.SetStartElement(&TextOf(*Doc, "a"));
        sel.StartPos = 1;
        sel.SetEndElement(&TextOf(*Doc, "a"));
        sel.EndPos = 4;
        // Stands for the scroll a finger would cause: press and release share the same point, and
        // only the document's offset differs.
        Doc->FDocOffsetY -= scroll;
        Doc->OnMouseDown(300, 300, false, plat::TShiftState { plat::ssTouch });
        // Without a scroll the release counts as a tap and clears the selection; after 10 px it
        // must survive.
        EXPECT_EQ(sel.Empty(), scroll == 0) << scroll;
    }
}

TEST_F(MouseInput, PressAndDragSelectTextBetweenTheNearestCarets)
{
    Make(u"<p id=a>abcdef</p><p id=b>gh</p>");
    Doc->EnableSelection = true;
    // Characters are 20 px wide; the first line lies 20 px down.
    Doc->OnMouseDown(22, 30, true, kLeft);
    TDocSelection& sel = *Doc->Selection;
    EXPECT_EQ(sel.StartElement, &TextOf(*Doc, "a"));
    // Positions count from 1. At x = 22 the nearest caret is the one at 20, after one character,
    // so the selection starts before the second, "b".
    EXPECT_EQ(sel.StartPos, 2);
    Doc->NeedRepaint = false;
    Doc->OnMouseMove(78, 30, kLeft);
    // The caret nearest to 78 is at 80, after the fourth character, which gives "bcd".
    EXPECT_EQ(U8(sel.Text()), "bcd");
    // Into the next paragraph, and back before the start: inverted.
    Doc->OnMouseMove(30, 90, kLeft);
    EXPECT_EQ(sel.EndElement, &TextOf(*Doc, "b"));
    Doc->OnMouseMove(2, 30, kLeft);
    // The start stays before "b" while the end moves to the caret at 0, ahead of it. Text() still
    // returns the characters between the two, here "a".
    EXPECT_TRUE(sel.Inverted());
    EXPECT_EQ(U8(sel.Text()), "a");
    // A move without the button leaves the selection.
    Doc->OnMouseMove(100, 30, kNone);
    EXPECT_EQ(U8(sel.Text()), "a");
}

TEST_F(MouseInput, PointerEventsNoneLetsTheSearchPassBelow)
{
    const char16_t* box = u"position:absolute; left:0; top:0; width:100px; height:100px";
    for (bool none : { false, true }) {
        // Both boxes cover the same area, and the later one lies on top unless pointer-events
        // takes it out of the search.
        Make(plat::String(u"<div id=under style='") + box + u"'></div><div id=over style='" + box
            + (none ? u"; pointer-events:none" : u"") + u"'></div>");
        Doc->OnMouseMove(50, 50, kNone);
        ASSERT_NE(Doc->Event->Target, nullptr);
        EXPECT_EQ(Id(Doc->Event->Target), none ? "under" : "over");
    }
}

TEST_F(MouseInput, NearAResizableEdgeTheCursorSplitsAndCssCursorsMap)
{
    Make(u"<div id=r style='resize:horizontal; overflow:auto; width:100px; height:50px'></div>"
         u"<div id=h style='cursor:pointer; height:20px'></div>");
    // The box is 100 px wide. 98 and 103 lie within a few pixels of its right edge, inside and
    // outside; 90 is too far in. The last point lies in the box below, which starts at y = 50.
    struct {
        int X, Y;
        plat::TCursor Want;
        bool Sizing;
    } cases[] = {
        { 98, 20, plat::crHSplit, true }, // 2 px inside the right edge
        { 103, 20, plat::crHSplit, true },
        { 90, 20, plat::crDefault, false },
        { 50, 60, plat::crHandPoint, false },
    };
    // Four moves give three recorded cursors, because the second move keeps the split cursor of
    // the first.
    for (const auto& c : cases) {
        Doc->OnMouseMove(c.X, c.Y, kNone);
        EXPECT_EQ(Host.Cursor(), c.Want) << c.X << "," << c.Y;
        EXPECT_EQ(Doc->SizingElement == &ById(*Doc, "r"), c.Sizing) << c.X;
    }
    // Every change reached the host once.
    EXPECT_EQ(Host.Cursors, (std::vector<plat::TCursor> { plat::crHSplit, plat::crDefault, plat::crHandPoint }));
}

TEST_F(MouseInput, OneWheelNotchScrollsEveryScrollableBoxUnderThePointerByTwelve)
{
    Make(u"<div id=o style='overflow:auto; height:100px'><div style='height:20px'></div>"
         u"<div id=i style='overflow:auto; height:50px'><div style='height:500px'></div></div>"
         u"<div style='height:500px'></div></div>");
    // The point lies in the inner box, which spans y from 20 to 70 of the outer one. Both have far
    // more than 12 px of hidden content, so neither offset is cut short at its end.
    Doc->OnMouseWheel(kNone, -120, { 50, 40 });
    ASSERT_TRUE(ById(*Doc, "o").OverflowData());
    ASSERT_TRUE(ById(*Doc, "i").OverflowData());
    EXPECT_EQ(ById(*Doc, "o").OverflowData()->VOffset, 12);
    EXPECT_EQ(ById(*Doc, "i").OverflowData()->VOffset, 12);
}

TEST_F(MouseInput, AFailingHandlerEndsTheMoveAndIsReported)
{
    Make(u"<div id=a style='height:20px'></div>");
    // Replaces the logging handler that Make installed.
    Doc->OnElementEnter = [](TElement*) { throw plat::Exception(u"boom"); };
    // Started after Make, so lines logged while the document was built are not counted.
    plat::TLogCapture log;
    EXPECT_NO_THROW(Doc->OnMouseMove(5, 5, kNone));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(U8(log.Lines()[0]).find("boom"), std::string::npos);
}

TEST_F(MouseInput, ElementAtAPointAndAllElementsThere)
{
    // The paragraph's text lies 20 px down (its margin).
    Make(u"<div id=d class=k><p id=p>ab <b id=b>cd</b></p></div>"
         u"<div id=z style='position:absolute; left:0; top:0; width:30px; height:50px; z-index:2'></div>");
    TQzLineBlock* res = nullptr;
    // With characters 20 px wide, "ab " ends at 60, so x = 70 falls on the "c" inside the bold
    // element. The positioned box is only 30 px wide and does not reach it.
    Doc->GetLineBlockAt(70, 30, {}, {}, res);
    ASSERT_NE(res, nullptr);
    EXPECT_EQ(res->E, &TextOf(*Doc, "b"));
    ASSERT_NE(Doc->GetElementAt(70, 30, u"*", {}), nullptr);
    EXPECT_EQ(Id(Doc->GetElementAt(70, 30, u"*", {})), "b");
    // With a class given, the search climbs from the innermost element to the nearest one that
    // matches, here the outer div.
    EXPECT_EQ(Id(Doc->GetElementAt(70, 30, {}, u"k")), "d");

    auto list = Doc->ElementsFromPoint(10, 30);
    std::vector<std::string> ids;
    for (int i = 0; i < list->GetCount(); ++i)
        ids.push_back(Id(static_cast<TElement*>(list->GetNode(i))));
    ASSERT_FALSE(ids.empty());

    // The positioned box of the higher pass comes first.
    EXPECT_EQ(ids.front(), "z");
    EXPECT_NE(std::find(ids.begin(), ids.end(), "p"), ids.end());
}

} // namespace
} // namespace qz::test

namespace qz::test {
namespace {

// ---------------------------------------------------------------------------
// Chromium (tests/data/oracle/hittest): document.elementsFromPoint

// The ids of a list of elements, each once, in order; elements without an
// id (html, body, the document) left out.
std::vector<std::string> IdsOnce(const std::vector<std::string>& All)
{
    std::vector<std::string> out;
    // Turns "c, cc, c, outer" into "c, cc, outer": the first occurrence decides the place. Both
    // lists pass through here, so an element listed again in a lower pass does not count as a
    // difference.
    for (const auto& id : All)
        if (!id.empty() && std::find(out.begin(), out.end(), id) == out.end())
            out.push_back(id);
    return out;
}

// Where the list deliberately differs from Chromium's.
const std::map<std::string, std::string> kDeliberateHits = {
    // The list is searched in the document's passes only: a box of a
    // higher pass is listed before the in-flow boxes inside it, which
    // come again in the lower pass.
    { "stacking/250,30", "c, cc, outer" },
};

class HitOracle : public testing::TestWithParam<std::string> {
};

TEST_P(HitOracle, MatchesChromium)
{
    const auto fixture = qztest::TGeometryFixture::LoadCase("hittest", GetParam());
    auto doc = ParsedCase(fixture);
    doc->CalcSize(fixture.ViewportWidth(), 600);
    doc->Draw(&DestCanvas, { 0, 0, fixture.ViewportWidth(), 600 });
    // Hits name elements by index. An index without a record yields an empty id, which IdsOnce
    // drops.
    std::map<int, std::string> ids;
    for (const qztest::TElementRecord& r : fixture.Elements())
        ids[r.Index] = U8(r.Id);
    // Without hits the loop would check nothing and the case would pass.
    ASSERT_FALSE(fixture.Hits().empty());
    for (const qztest::THitRecord& h : fixture.Hits()) {
        std::vector<std::string> want;
        for (int i : h.Elements)
            want.push_back(ids[i]);
        want = IdsOnce(want);
        auto list = doc->ElementsFromPoint(float(h.X), float(h.Y));
        std::vector<std::string> got;
        for (int i = 0; i < list->GetCount(); ++i) {
            auto* e = static_cast<TElement*>(list->GetNode(i));
            // The Part's list does not ask pointer-events; Chromium's does.
            if (e->Style() && e->Style()->PointerEvents() == peNone)
                continue;
            got.push_back(U8(e->GetAttribute(u"id")));
        }
        const std::string at = plat::StringToUTF8(plat::IntToStr(int(h.X)) + u"," + plat::IntToStr(int(h.Y)));
        // Keys have the form "case/x,y" with coordinates cut to whole pixels, as in
        // "stacking/250,30".
        const auto deliberate = kDeliberateHits.find(GetParam() + "/" + at);
        // Only the list comparison is replaced for such a point; the pointer target below is still
        // held to Chromium's.
        if (deliberate != kDeliberateHits.end()) {
            std::string joined;
            for (const auto& id : IdsOnce(got))
                joined += (joined.empty() ? "" : ", ") + id;
            EXPECT_EQ(joined, deliberate->second) << at;
        } else
            EXPECT_EQ(IdsOnce(got), want) << at;
        // The pointer target is Chromium's top-most element.
        doc->OnMouseMove(int(h.X), int(h.Y), {});
        const std::string target = doc->Event->Target ? U8(doc->Event->Target->GetAttribute(u"id")) : "";
        // Where Chromium finds only elements without an id, the target must have none either.
        EXPECT_EQ(target, want.empty() ? "" : want.front()) << h.X << "," << h.Y;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HitOracle, testing::ValuesIn(qztest::GeometryCases("hittest")));

} // namespace
} // namespace qz::test
