// Frames and framesets: the track list of "rows" and "cols", the frame
// lookups and the resize step over the host's sizes, a frame's source as
// its text, and a frame resized by the pointer reporting to its frameset.

#include "classdocs.h"

namespace qz::test {
namespace {

class Frames : public ::testing::Test {
protected:
    TClassesStarted Started;
};

TFrameSetElement& SetOf(TQzDocument& Doc, std::string_view Id)
{
    return dynamic_cast<TFrameSetElement&>(ById(Doc, Id));
}

std::string Tracks(TFrameSetElement& S)
{
    std::string out;
    for (const TMeasure& m : S.Rows)
        out += (out.empty() ? "" : " ") + U8(m.AsString());
    return out;
}

TEST_F(Frames, TrackListsKeepOneLengthPerItemAndTheLastAttributeCounts)
{
    struct Case {
        const char16_t* Attributes;
        std::string Tracks;
        bool IsRows;
    } cases[] = {
        { u"rows='100,,300'", "100 300", true },
        { u"rows='10%, 2em ,*'", "10% 2em auto", true },
        { u"cols=' 25% ,75%'", "25% 75%", false },
        { u"rows=''", "", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(U8(c.Attributes));
        auto doc = MakeDoc(u"<frameset id=s " + plat::String(c.Attributes) + u"><frame></frameset>");
        TFrameSetElement& s = SetOf(*doc, "s");
        EXPECT_EQ(Tracks(s), c.Tracks);
        EXPECT_EQ(s.IsRows, c.IsRows);
        EXPECT_TRUE(s.Sizes.empty());
        // The attribute step later: the other list replaces the list and
        // the flag.
        s.ParseAttribute(c.IsRows ? u"cols" : u"rows", u"1,2,3");
        EXPECT_EQ(Tracks(s), "1 2 3");
        EXPECT_EQ(s.IsRows, !c.IsRows);
    }
    // Percentages follow the frameset's inner height (rows) or width
    // (cols) as laid out.
    auto doc = MakeDoc(u"<frameset id=r rows='50%' style='height:300px'></frameset>"
                       u"<frameset id=c cols='25%' style='width:400px'></frameset>");
    doc->CalcSize(800, 600);
    EXPECT_EQ(SetOf(*doc, "r").Rows[0].AsPixels(), 150);
    EXPECT_EQ(SetOf(*doc, "c").Rows[0].AsPixels(), 100);
}

TEST_F(Frames, LookupsAndResizingFollowTheHostsSizes)
{
    auto doc = MakeDoc(u"<frameset id=s rows='*,*,*'>text<frame id=a><div id=d></div>"
                       u"<frameset id=b></frameset><frame id=c></frameset><frame id=out>");
    TFrameSetElement& s = SetOf(*doc, "s");
    TElement &a = ById(*doc, "a"), &b = ById(*doc, "b"), &c = ById(*doc, "c");
    // Text and other elements are no frames; a nested frameset is one.
    EXPECT_EQ(s.FrameIndex(&a), 0);
    EXPECT_EQ(s.FrameIndex(&b), 1);
    EXPECT_EQ(s.FrameIndex(&c), 2);
    EXPECT_EQ(s.FrameIndex(&ById(*doc, "d")), -1);
    EXPECT_EQ(s.FrameIndex(&ById(*doc, "out")), -1);
    EXPECT_EQ(s.FrameIndex(nullptr), -1);

    // Without sizes nothing has a size, and resizing changes nothing.
    for (TElement* e : { &a, &b, &c }) {
        EXPECT_EQ(s.FrameSize(e), 0);
        EXPECT_EQ(s.FrameLeft(e), 0);
    }
    s.UpdateSize(&a, 10, 10);
    EXPECT_TRUE(s.Sizes.empty());

    s.Sizes = { 100, 200, 300 };
    EXPECT_EQ(s.FrameLeft(&a), 0);
    EXPECT_EQ(s.FrameLeft(&c), 300);
    EXPECT_EQ(s.FrameSize(&b), 200);
    EXPECT_EQ(s.FrameSize(&ById(*doc, "out")), 0);
    EXPECT_EQ(s.FrameLeft(&ById(*doc, "out")), 0);
    struct Case {
        TElement* Frame;
        int W, H;
        std::vector<int> Sizes;
    } cases[] = {
        { &b, 7, 150, { 100, 150, 350 } }, // the next frame takes the difference
        { &c, 7, 150, { 100, 200, 300 } }, // the last has no next frame
        { &b, 7, 0, { 100, 200, 300 } }, // a size of 0 changes nothing
        { &ById(*doc, "d"), 7, 150, { 100, 200, 300 } },
    };
    for (const Case& k : cases) {
        s.Sizes = { 100, 200, 300 };
        s.UpdateSize(k.Frame, k.W, k.H);
        EXPECT_EQ(s.Sizes, k.Sizes) << U8(k.Frame->GetAttribute(u"id")) << " " << k.H;
    }
    // Columns take the width.
    s.IsRows = false;
    s.Sizes = { 100, 200, 300 };
    s.UpdateSize(&a, 60, 150);
    EXPECT_EQ(s.Sizes, (std::vector<int> { 60, 240, 300 }));
    // Sizes shorter than the frames: the frames beyond have none.
    s.Sizes = { 100, 200 };
    EXPECT_EQ(s.FrameSize(&c), 0);
    EXPECT_EQ(s.FrameLeft(&c), 300);
}

TEST_F(Frames, AFrameShowsItsSourceAsTextAndLoadsNothing)
{
    auto doc = MakeDoc(u"<frameset><frame id=f src='page.html' name=top></frameset>");
    TElement& f = ById(*doc, "f");
    EXPECT_EQ(U8(f.Content()), "page.html");
    EXPECT_EQ(f.GetAttribute(u"name"), u"top");
    EXPECT_EQ(f.Count(), 0);
    doc->CalcSize(800, 600);
    EXPECT_EQ(f.Style()->Display(), dsBlock);
}

TEST_F(Frames, AFrameResizedByThePointerReportsToItsFrameset)
{
    auto doc = MakeDoc(u"<frameset id=s cols='*,*'><frame id=a style='resize:horizontal; overflow:auto; "
                       u"width:200px; height:50px'><frame id=b></frameset>");
    doc->CalcSize(800, 600);
    doc->Draw(&DestSurface(), { 0, 0, 800, 600 });
    TFrameSetElement& s = SetOf(*doc, "s");
    s.Sizes = { 200, 300 };
    // Away from the edge the user size stays 0: nothing is reported.
    doc->SizingWidth = 240;
    doc->OnMouseMove(100, 20, {});
    EXPECT_EQ(s.Sizes, (std::vector<int> { 200, 300 }));
    // At the edge the frame becomes the element sized: its user width
    // turns from 0 to the document's sizing width, the frame's new size.
    doc->OnMouseMove(201, 20, {});
    ASSERT_EQ(doc->SizingElement, &ById(*doc, "a"));
    EXPECT_EQ(s.Sizes, (std::vector<int> { 240, 260 }));
}

} // namespace
} // namespace qz::test
