// Dragging, sizing and dropping with the pointer, as every document does
// without the host registering anything: a small move is a click, a
// positioned element keeps its new left/top in its style attribute, a
// transformed one its translation in its own sheet, a sortable container
// reorders, resize edges and designer handles write width and height
// (images keeping their ratio unless Shift was held), and nothing written
// is a number the style sheet cannot read back.

#include "docs.h"

#include "htmlcss/value/transform.h"
#include "htmldraw/events/dragsizing.h"

namespace qz::test {
namespace {

plat::TObject DestCanvas;

const plat::TShiftState kNone {};
const plat::TShiftState kLeft { plat::ssLeft };
const plat::TShiftState kShiftLeft { plat::ssLeft, plat::ssShift };

class Dragging : public ::testing::Test {
protected:
    void Make(plat::StringView Html, plat::StringView Css = u"")
    {
        TearDown();
        Doc = MakeDoc(Html, BoxFontCss() + plat::String(Css));
        Adapter = new TRecordingAdapter;
        Doc->SetScriptAdapter(Adapter);
        Doc->OnElementDragEnd = [this](TElement* E, plat::TPoint P) {
            DragEnds.push_back(U8(E->GetAttribute(u"id")) + " " + std::to_string(P.X) + "," + std::to_string(P.Y));
        };
        Doc->OnElementResizeEnd = [this](TElement* E) { ResizeEnds.push_back(U8(E->GetAttribute(u"id"))); };
        DragEnds.clear();
        ResizeEnds.clear();
        Layout();
    }
    void Layout()
    {
        Doc->CalcSize(800, 600);
        Doc->Draw(&DestCanvas, { 0, 0, 800, 600 });
    }
    void TearDown() override
    {
        if (Doc)
            Doc->SetScriptAdapter(nullptr);
        delete Adapter;
        Adapter = nullptr;
        Doc.reset();
    }
    // Press at From, move through the points with the left button,
    // release at the last.
    void Drag(plat::TPoint From, std::initializer_list<plat::TPoint> Moves, plat::TShiftState Press = kLeft)
    {
        Doc->OnMouseMove(From.X, From.Y, kNone);
        Doc->OnMouseDown(From.X, From.Y, true, Press);
        plat::TPoint last = From;
        for (plat::TPoint p : Moves) {
            Doc->OnMouseMove(p.X, p.Y, kLeft);
            last = p;
        }
        Doc->OnMouseDown(last.X, last.Y, false, kLeft);
    }
    bool Ran(const std::string& Call) const
    {
        return std::find(Adapter->Calls.begin(), Adapter->Calls.end(), Call) != Adapter->Calls.end();
    }
    std::string StyleOf(std::string_view Id) { return U8(ById(*Doc, Id).GetAttribute(u"style")); }
    plat::TRectF At(std::string_view Id) { return DocRect(ById(*Doc, Id)); }

    std::unique_ptr<TQzDocument> Doc;
    TRecordingAdapter* Adapter = nullptr;
    std::vector<std::string> DragEnds, ResizeEnds;
};

TEST_F(Dragging, ADocumentDragsAndSizesWithoutTheHostRegisteringAnything)
{
    TQzDocument doc(MeasureClass());
    EXPECT_TRUE(doc.DragSizing.BeginDrag && doc.DragSizing.DragMove && doc.DragSizing.EndDrag);
    EXPECT_TRUE(doc.DragSizing.BeginSizing && doc.DragSizing.SizingMove && doc.DragSizing.ApplyUserSize);
    EXPECT_TRUE(doc.DragSizing.HandleCursor);
}

TEST_F(Dragging, AMoveOfTenPixelsOrLessIsAClick)
{
    const struct {
        int DX, DY;
        bool Dragged;
    } cases[] = { { 10, 10, false }, { -10, 7, false }, { 11, 0, true }, { 0, -11, true } };
    for (const auto& c : cases) {
        Make(u"<div id=d draggable=true ondragstart=ds onclick=ck "
             u"style='position:absolute; left:100px; top:100px; width:50px; height:50px'></div>");
        const std::string before = StyleOf("d");
        Drag({ 120, 120 }, { { 120 + c.DX, 120 + c.DY } });
        SCOPED_TRACE(std::to_string(c.DX) + "," + std::to_string(c.DY));
        EXPECT_EQ(Ran("run d dragstart ds"), c.Dragged);
        EXPECT_EQ(Ran("run d click ck"), !c.Dragged);
        EXPECT_EQ(StyleOf("d") == before, !c.Dragged) << StyleOf("d");
        EXPECT_EQ(DragEnds.empty(), !c.Dragged);
        EXPECT_EQ(Doc->DragElement, nullptr);
        EXPECT_FALSE(ById(*Doc, "d").Flags.Contains(efDrag));
    }
}

TEST_F(Dragging, APositionedElementKeepsItsNewPlaceInItsStyleAttribute)
{
    // Relative and percentage offsets too; the locale's decimal comma
    // never reaches the style.
    const struct {
        const char16_t* Style;
        const char* Left;
        const char* Top;
    } cases[] = {
        { u"position:absolute; left:10px; top:40px", "left:35px", "top:30px" },
        { u"position:relative; left:10%; top:5px", "left:105px", "top:-5px" },
    };
    for (const auto& c : cases) {
        Make(u"<div id=d draggable=true ondrop=dp ondragend=de style='" + plat::String(c.Style)
            + u"; width:40px; height:40px'></div>");
        const plat::TRectF r = At("d");
        const int x = int(r.Left) + 5, y = int(r.Top) + 15;
        {
            TCommaLocale comma;
            Drag({ x, y }, { { x + 12, y }, { x + 25, y - 10 } });
        }
        const std::string style = StyleOf("d");
        EXPECT_NE(style.find(c.Left), std::string::npos) << style;
        EXPECT_NE(style.find(c.Top), std::string::npos) << style;
        EXPECT_EQ(style.find(','), std::string::npos) << style;
        EXPECT_TRUE(Ran("run d dragend de"));
        ASSERT_EQ(DragEnds.size(), 1u);
        EXPECT_EQ(DragEnds[0], "d " + std::to_string(x + 25) + "," + std::to_string(y - 10));
        Layout();
        EXPECT_FLOAT_EQ(At("d").Left, r.Left + 25);
        EXPECT_FLOAT_EQ(At("d").Top, r.Top - 10);
        // The position is the declared one again, and the drag is over.
        EXPECT_NE(ById(*Doc, "d").Style()->Position(), epStatic);
        EXPECT_EQ(Doc->DragX, 0);
    }
}

TEST_F(Dragging, ACoordinateThatIsNoNumberIsNotWritten)
{
    Make(u"<div id=d draggable=true style='position:absolute; left:1000000000000000000000000000000000000000px; top:40px; width:40px; height:40px'></div>");
    TElement& d = ById(*Doc, "d");
    d.Flags.Include(efDrag);
    d.Flags.Include(efDragMoved);
    Doc->DragElement = &d;
    Doc->DragSavedPosition = epAbsolute;
    Doc->DragX = 25;
    Doc->DragY = -10;
    d.EndDrag(0, 0);
    const std::string style = StyleOf("d");
    EXPECT_NE(style.find("top:30px"), std::string::npos) << style;
    for (const char* bad : { "nan", "inf", "2147483647" })
        EXPECT_EQ(style.find(bad), std::string::npos) << style;
}

TEST_F(Dragging, ATransformedStaticElementKeepsItsTranslationInItsOwnSheetOnly)
{
    Make(u"<div id=t draggable=true style='transform: translate(5px, 5px); width:40px; height:40px'></div>");
    const std::string before = StyleOf("t");
    // Beyond the click square first, then back to a distance of (10, 0).
    Drag({ 20, 20 }, { { 45, 20 }, { 30, 20 } });
    EXPECT_EQ(StyleOf("t"), before);
    TElement& t = ById(*Doc, "t");
    ASSERT_NE(t.SelfStyleSheet(), nullptr);
    EXPECT_NE(U8(t.SelfStyleSheet()->AsInlineString()).find("translate( 15, 5)"), std::string::npos)
        << U8(t.SelfStyleSheet()->AsInlineString());
    t.RefreshStyle();
    TTransform tr;
    t.Style()->GetTransform(tr, false);
    ASSERT_NE(tr.TranslateX(false), nullptr);
    EXPECT_FLOAT_EQ(tr.TranslateX(false)->AsPixels(), 15);
    EXPECT_FLOAT_EQ(tr.TranslateY(false)->AsPixels(), 5);
    EXPECT_EQ(t.Style()->Position(), epStatic);
}

TEST_F(Dragging, AStaticElementWithoutATransformOnlyMovedOnTheScreen)
{
    Make(u"<div id=s draggable=true style='width:40px; height:40px'></div>");
    const std::string before = StyleOf("s");
    Drag({ 20, 20 }, { { 60, 50 } });
    EXPECT_EQ(StyleOf("s"), before);
    EXPECT_EQ(DragEnds.size(), 1u);
}

// Items on one line, 40 pixels wide, in a list moved right by 100.
constexpr const char16_t* kItemCss
    = u".sortable { margin-left: 100px; height: 30px } "
      u".sortable span { display: inline-block; width: 40px; height: 20px; transition: left 1s, top 1s }";

std::string Order(TElement& List)
{
    return ChildTags(List);
}

TEST_F(Dragging, ASortableContainerReordersWhereTheItemIsDropped)
{
    const struct {
        int DX;
        const char* Order;
    } cases[] = {
        // Past the middle of the third item: after it.
        { 70, "a c b" },
        // Over the first: before it.
        { -40, "b a c" },
        // Hardly beyond its own place: it stays.
        { 12, "a b c" },
    };
    for (const auto& c : cases) {
        Make(u"<div class=sortable id=list><span id=a draggable=true></span><span id=b draggable=true></span>"
             u"<span id=c draggable=true></span></div>",
            kItemCss);
        const plat::TRectF b = At("b");
        ASSERT_FLOAT_EQ(b.Left, 140);
        const int x = int(b.Left) + 5, y = int(b.Top) + 5;
        Drag({ x, y }, { { x + c.DX, y + 2 } });
        EXPECT_EQ(Order(ById(*Doc, "list")), c.Order) << c.DX;
        // The page's transitions on left and top carry the items over.
        EXPECT_FALSE(Doc->Animations.empty());
    }
}

TEST_F(Dragging, AnItemDroppedIntoAnotherSortableGoesBeforeTheNearestItem)
{
    Make(u"<div class=sortable id=one><span id=a draggable=true></span><span id=b draggable=true></span></div>"
         u"<div class=sortable id=two><span id=x></span><span id=y></span></div>",
        kItemCss);
    const plat::TRectF a = At("a"), y = At("y");
    Drag({ int(a.Left) + 5, int(a.Top) + 5 }, { { int(y.Left) + 10, int(y.Top) + 5 } });
    EXPECT_EQ(Order(ById(*Doc, "one")), "b");
    EXPECT_EQ(Order(ById(*Doc, "two")), "x a y");
}

TEST_F(Dragging, EnteringAndLeavingDuringADrag)
{
    Make(u"<div id=d draggable=true style='width:40px; height:40px'></div>"
         u"<div id=p ondragenter=pe ondragleave=pl style='height:100px'>"
         u"<div id=q ondragenter=qe ondragleave=ql style='height:40px'></div></div>"
         u"<div id=o ondragenter=oe style='height:40px'></div>");
    Doc->OnMouseMove(10, 10, kNone);
    Doc->OnMouseDown(10, 10, true, kLeft);
    Doc->OnMouseMove(10, 60, kLeft);
    // Entering q enters p too: each entered element bubbles its event.
    EXPECT_TRUE(Ran("run q dragenter qe"));
    EXPECT_EQ(std::count(Adapter->Calls.begin(), Adapter->Calls.end(), "run p dragenter pe"), 2);
    Adapter->Calls.clear();
    Doc->OnMouseMove(10, 110, kLeft);
    EXPECT_EQ(Adapter->Calls, (std::vector<std::string> { "run q dragleave ql", "run p dragleave pl" }));
    Adapter->Calls.clear();
    Doc->OnMouseMove(10, 150, kLeft);
    EXPECT_TRUE(Ran("run o dragenter oe"));
    EXPECT_TRUE(Ran("run p dragleave pl"));
    Doc->OnMouseDown(10, 150, false, kLeft);
    EXPECT_TRUE(Doc->DragOverElements.empty());
}

// ---------------------------------------------------------------------------
// Sizing

TEST_F(Dragging, TheRightEdgeSizesTheContentWidthOrTheBorderBox)
{
    const struct {
        const char16_t* BoxSizing;
        const char* Width;
    } cases[] = { { u"content-box", "width:140px" }, { u"border-box", "width:150px" } };
    for (const auto& c : cases) {
        Make(u"<div id=r onresizeend=re style='resize:horizontal; overflow:hidden; width:100px; height:40px; "
             u"padding:5px; box-sizing:"
            + plat::String(c.BoxSizing) + u"'></div>");
        const float right = At("r").Right;
        Doc->OnMouseMove(int(right) - 1, 20, kNone);
        EXPECT_EQ(Doc->SizingElement, &ById(*Doc, "r"));
        TCommaLocale comma;
        Drag({ int(right) - 1, 20 }, { { 150, 20 } });
        const std::string style = StyleOf("r");
        EXPECT_NE(style.find(c.Width), std::string::npos) << style;
        // The height was not sized.
        EXPECT_NE(style.find("height:40px"), std::string::npos) << style;
        EXPECT_EQ(style.find("height"), style.rfind("height")) << style;
        EXPECT_EQ(ResizeEnds, std::vector<std::string> { "r" });
        EXPECT_EQ(Doc->SizingElement, nullptr);
        EXPECT_FALSE(ById(*Doc, "r").Flags.Contains(efHSizeTracking));
        Layout();
        EXPECT_FLOAT_EQ(At("r").Right, 150);
    }
}

TEST_F(Dragging, AJumpToAlmostNothingKeepsTheWidth)
{
    Make(u"<div id=r style='resize:both; overflow:hidden; width:100px; height:40px'></div>");
    Doc->OnMouseMove(99, 39, kNone);
    Doc->OnMouseDown(99, 39, true, kLeft);
    Doc->OnMouseMove(140, 39, kLeft);
    EXPECT_EQ(ById(*Doc, "r").UserWidth(), 140);
    Doc->OnMouseMove(5, 39, kLeft);
    EXPECT_EQ(ById(*Doc, "r").UserWidth(), 140);
    // A small width that is not such a jump is taken.
    Doc->OnMouseMove(30, 39, kLeft);
    EXPECT_EQ(ById(*Doc, "r").UserWidth(), 30);
    Doc->OnMouseDown(30, 39, false, kLeft);
    EXPECT_NE(StyleOf("r").find("width:30px"), std::string::npos) << StyleOf("r");
}

TEST(SizingHandles, TheHandleUnderThePointAndItsCursor)
{
    const plat::TRectF r { 100, 100, 200, 160 };
    const struct {
        int X, Y;
        uint8_t Handle;
        plat::TCursor Cursor;
    } cases[] = {
        { 96, 96, 1, plat::crSizeNWSE },
        { 150, 108, 2, plat::crSizeNS },
        { 204, 100, 3, plat::crSizeNESW },
        { 100, 134, 4, plat::crSizeWE },
        { 192, 126, 5, plat::crSizeWE },
        { 108, 164, 6, plat::crSizeNESW },
        { 146, 152, 7, plat::crSizeNS },
        { 200, 160, 8, plat::crSizeNWSE },
        // Just outside the bands, and the middle of the box.
        { 95, 130, 0, plat::crDefault },
        { 150, 165, 0, plat::crDefault },
        { 150, 130, 0, plat::crDefault },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SizingHandleAt(r, c.X, c.Y), c.Handle) << c.X << "," << c.Y;
        EXPECT_EQ(SizingHandleCursor(SizingHandleAt(r, c.X, c.Y)), c.Cursor);
    }
}

TEST_F(Dragging, AnImageSizedByACornerHandleKeepsItsRatioUnlessShiftWasHeld)
{
    // No image is loaded: the element has the fixed size its style gives.
    // Shift frees the ratio while sizing; on release the image element
    // then crops instead of scaling (no converter here: nothing changes).
    const struct {
        plat::TShiftState Press;
        int Width, Height;
        const char16_t* WrittenWidth;
    } cases[] = { { kLeft, 180, 90, u"180" }, { kShiftLeft, 140, 90, u"" } };
    for (const auto& c : cases) {
        Make(u"<img id=i style='display:block; width:100px; height:50px; resize:both'>");
        TElement& img = ById(*Doc, "i");
        img.Flags.Include(efDesignerSelected);
        // The designer handle shows its cursor in the target search.
        Doc->OnMouseMove(99, 49, kNone);
        EXPECT_EQ(Doc->Cursor, plat::crSizeNWSE);
        EXPECT_EQ(Doc->SizingElement, &img);
        Doc->OnMouseDown(99, 49, true, c.Press);
        Doc->OnMouseMove(140, 90, kLeft);
        EXPECT_EQ(img.UserWidth(), c.Width);
        EXPECT_EQ(img.UserHeight(), c.Height);
        Doc->OnMouseDown(140, 90, false, kLeft);
        EXPECT_EQ(img.GetAttribute(u"width"), c.WrittenWidth);
        EXPECT_FALSE(Doc->SizingFreeAspect);
    }
}

TEST_F(Dragging, TheLeftHandleSizesTheContentWidthToo)
{
    // The left side measures from the right edge; both sides give the
    // content width, so grabbing a handle does not make the box jump.
    Make(u"<div id=r style='resize:both; overflow:hidden; position:absolute; left:100px; top:0; width:100px; "
         u"height:60px; padding:0 10px'></div>");
    TElement& r = ById(*Doc, "r");
    r.Flags.Include(efDesignerSelected);
    const plat::TRectF box = At("r");
    Doc->OnMouseMove(int(box.Left), 30, kNone);
    EXPECT_EQ(Doc->Cursor, plat::crSizeWE);
    Doc->OnMouseDown(int(box.Left), 30, true, kLeft);
    EXPECT_EQ(Doc->SizingHandle, 4);
    Doc->OnMouseMove(int(box.Left), 30, kLeft);
    EXPECT_EQ(r.UserWidth(), 100);
    Doc->OnMouseMove(int(box.Left) - 30, 30, kLeft);
    EXPECT_EQ(r.UserWidth(), 130);
    EXPECT_EQ(r.UserHeight(), 0);
    Doc->OnMouseDown(int(box.Left) - 30, 30, false, kLeft);
}

} // namespace
} // namespace qz::test
