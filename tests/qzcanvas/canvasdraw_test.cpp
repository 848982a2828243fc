// What the base canvas builds from paths, strings and images, as the
// logging test canvas receives it.

#include <gtest/gtest.h>

#include "qzcanvas/canvas/canvas.h"
#include "qzcanvas/record/metalist.h"
#include "testcanvas.h"

using namespace qz;
using namespace qz::test;
using plat::TRect;
using plat::TRectF;

namespace {

// Scope is declared before C, so the log is in place when the canvas is created and is still there
// when the canvas goes.
struct TDrawFixture : ::testing::Test {
    TLogScope Scope;
    std::unique_ptr<TQzCanvas> C = NewTestCanvas();
    TQzPen Pen { 0xFF000000, 2 };
    TQzBrush Brush { 0xFF00FF00 };

    // Runs after the members are built, so a test sees only the calls it makes itself.
    TDrawFixture() { Scope.Log.Clear(); }
    // The prefix is matched after the canvas tag: "DrawPath" finds "c0 DrawPath ...", and the tag
    // stays in the result. An empty prefix returns the whole log.
    std::vector<std::string> Calls(const std::string& prefix) const { return Scope.Log.With(prefix); }
};

using TShapes = TDrawFixture;

TEST_F(TShapes, ShapesAreTemporaryPaths)
{
    C->DrawLine(&Pen, 1, 2, 3, 4);
    C->DrawRectangle(&Pen, TRectF(0, 0, 10, 5));
    // These numbers are x, y, width and height, while a TRectF holds left, top, right and bottom:
    // 1, 1, 2, 2 ends at 3,3.
    C->FillRectangle(&Brush, 1, 1, 2, 2);
    C->DrawEllipse(&Pen, 0, 0, 10, 20);
    // A filled ellipse sweeps 359.9 degrees where the drawn one sweeps 360, so the two paths
    // differ in the expected text.
    C->FillEllipse(&Brush, 0, 0, 10, 20);
    C->DrawArc(&Pen, 0, 0, 10, 10, 90, 45);
    C->FillRoundRect(&Brush, TRectF(0, 0, 10, 10), 0, 0.00001f);
    // Each corner arc is logged with its whole ellipse's box, twice the radii: 4 x 6. The
    // right-hand boxes start at 10 - 4 = 6 and the lower ones at 10 - 6 = 4; the straight edges
    // run between the radii, from 2 to 8 along the top.
    C->FillRoundRect(&Brush, TRectF(0, 0, 10, 10), 2, 3);
    const std::vector<std::string> want = {
        "c0 DrawPath FF000000 2 M1,2 L3,4",
        "c0 DrawPath FF000000 2 M0,0 L10,0 L10,5 L0,5 Z",
        "c0 FillPath FF00FF00 M1,1 L3,1 L3,3 L1,3 Z",
        "c0 DrawPath FF000000 2 A0,0 10,20 0,360 Z",
        "c0 FillPath FF00FF00 A0,0 10,20 0,359.9 Z",
        "c0 DrawPath FF000000 2 A0,0 10,10 90,45",
        // Radii of 0 within the tolerance: a plain rectangle.
        "c0 FillPath FF00FF00 M0,0 L10,0 L10,10 L0,10 Z",
        "c0 FillPath FF00FF00 M2,0 L8,0 A6,0 4,6 270,90 L10,7 A6,4 4,6 360,90 L2,10 A0,4 4,6 90,90 L0,3 A0,0 4,6 "
        "180,90",
    };
    EXPECT_EQ(Scope.Log.With("DrawPath").size() + Scope.Log.With("FillPath").size(), want.size());
    std::vector<std::string> paths;
    // With() returns one kind of call at a time, which loses the order between draws and fills.
    // This walk keeps it; the blank after "Path" selects both kinds and skips entries such as
    // DrawLine.
    for (const std::string& c : Scope.Log.Calls)
        if (c.find("Path ") != std::string::npos)
            paths.push_back(c);
    EXPECT_EQ(paths, want);
}

TEST_F(TShapes, RoundRectIsArcsAndOverlappingLines)
{
    // The arc boxes are 16 x 12, twice the radii. The right ones start at 110 - 16 - 2 = 92 and
    // the lower ones at 70 - 12 - 2 = 56. The top line runs from 10 + 8 + 1 = 19 to 110 - 8 - 1 =
    // 101.
    C->RoundRect(&Pen, TRectF(10, 20, 110, 70), 8, 6);
    // Pen width 2: the centre line box is inset by 1, the arcs start 2
    // degrees early and sweep 94 degrees.
    const std::vector<std::string> want = {
        "c0 DrawArc 10,20 16x12 178 94",
        "c0 DrawLine 19,21 101,21",
        "c0 DrawArc 92,20 16x12 268 94",
        "c0 DrawLine 109,27 109,63",
        "c0 DrawArc 92,56 16x12 358 94",
        "c0 DrawLine 101,69 19,69",
        "c0 DrawArc 10,56 16x12 88 94",
        "c0 DrawLine 11,27 11,63",
    };
    std::vector<std::string> calls;
    for (const std::string& c : Scope.Log.Calls)
        if (c.find("DrawArc") != std::string::npos || c.find("DrawLine") != std::string::npos)
            calls.push_back(c);
    EXPECT_EQ(calls, want);

    // A horizontal radius across the box gives an ellipse of the box.
    Scope.Log.Clear();
    C->RoundRect(&Pen, TRectF(0, 0, 20, 10), 10, 2);
    // "Draw" matches the ellipse call and the path it ends in, and would also show a stray arc or
    // line.
    EXPECT_EQ(Calls("Draw"),
        (std::vector<std::string> { "c0 DrawEllipse 0,0 20x10", "c0 DrawPath FF000000 2 A0,0 20,10 0,360 Z" }));
}

TEST_F(TShapes, FormControls)
{
    C->DrawCheck(TRectF(0, 0, 16, 16), 96, true, false, true, false);
    // The box outline is inset by 1 on each side, and the tick is two separate strokes that meet
    // at 6,11.
    EXPECT_EQ(Calls("DrawPath"),
        (std::vector<std::string> { "c0 DrawPath FF000050 1 M1,1 L15,1 L15,15 L1,15 Z",
            "c0 DrawPath FF000050 2 M4,8 L6,11", "c0 DrawPath FF000050 2 M6,11 L11,3" }));

    Scope.Log.Clear();
    C->DrawRadio(TRectF(0, 0, 16, 16), 96, true, false, false, true);
    // The circle is 13 across, not the full 16. The dot of 7 starts at 3, which leaves 3 on either
    // side of it: 3 + 7 + 3 = 13.
    EXPECT_EQ(Calls("DrawPath"), (std::vector<std::string> { "c0 DrawPath FFAAAAAA 1 A0,0 13,13 0,360 Z" }));
    EXPECT_EQ(Calls("FillPath"), (std::vector<std::string> { "c0 FillPath FF000000 A3,3 7,7 0,359.9 Z" }));

    // The button face: a rounded gradient fill, then the outline.
    class TBrushCanvas : public TTestCanvas {
    public:
        // Logs the brush's gradient colours in their order and ignores the path, because the
        // button's face is checked by its colours alone.
        void FillPath(TQzBrush* Brush, TQzPath*) override
        {
            std::string s = "Fill";
            for (uint32_t c : Brush->GradientColors)
                s += " " + Hex(c);
            Log(s);
        }
    };
    // Creation goes through the class type, so the local subclass is built the way other canvases
    // are.
    std::unique_ptr<TQzCanvas> b = TQzCanvasClassType::Of<TBrushCanvas>()->Create();
    Scope.Log.Clear();
    b->DrawButton(TRectF(0, 0, 80, 24), 96, false, true, false, false);
    ASSERT_EQ(Calls("Fill").size(), 1u);
    // Skips the three characters of the canvas tag, since this is a second canvas beside the
    // fixture's.
    EXPECT_EQ(Calls("Fill")[0].substr(3), "Fill FFE3F9FF FFE3F9FF FFA5D0E5 FFA5D0E5");
    // One arc for each corner: the outline is a round rectangle that still has straight sides.
    EXPECT_EQ(Calls("DrawArc").size(), 4u);
    // The 22 characters end just after "A0", so colour, pen width and the start of the first arc
    // are compared, but not the sizes.
    EXPECT_EQ(Calls("DrawPath")[0].substr(3, 22), "DrawPath FF505090 1 A0");
}

TEST_F(TShapes, WavyLine)
{
    // The wave swings 1 to each side of y = 10 in steps of 3. The last step is cut from 15 to the
    // end at 14, and the 99 leaves no trace in the path.
    C->DrawWavyLine(0, 10, 14, 99, &Pen);
    // With no length there is only the starting point, with no line after it.
    C->DrawWavyLine(5, 10, 5, 10, &Pen);
    EXPECT_EQ(Calls("DrawPath"),
        (std::vector<std::string> {
            "c0 DrawPath FF000000 2 M0,11 L3,9 L6,11 L9,9 L12,11 L14,9", "c0 DrawPath FF000000 2 M5,11" }));
}

TEST_F(TShapes, TextShadowDrawsTheShadowFirst)
{
    TQzTextStyle style;
    style.Color = 0xFF000000;
    // The shadow must come first so that the text lies over it. Its box is the text's moved by
    // 2,3: 10,10,50,30 becomes 12,13,52,33.
    C->DrawTextShadow(u"abc", TRectF(10, 10, 50, 30), style, nullptr, 2, 3, 4, 0x80FF0000);
    EXPECT_EQ(Calls("DrawString"),
        (std::vector<std::string> {
            "c0 DrawString abc 12,13,52,33 80FF0000 1:3", "c0 DrawString abc 10,10,50,30 FF000000 1:3" }));
}

using TImages = TDrawFixture;

TEST_F(TImages, VectorImagesAreClippedMovedAndScaled)
{
    TQzImage image;
    image.Width = 50;
    image.Height = 20;
    C->DrawImage(&image, TRectF(0, 0, 100, 40), 1); // not a vector image
    EXPECT_EQ(Calls("IntersectClip").size(), 0u);
    image.IsVector = true;
    // The list is empty, so no drawing calls appear between the matrix changes and RestoreState.
    image.SetMetaList(std::make_unique<TQzMetaList>());
    // The box is 100 x 40 for an image of 50 x 20, hence the scale of 2 after the move to 10,20.
    C->DrawImage(&image, TRectF(10, 20, 110, 60), 0.5f);
    // The log was not cleared, so the first entry is still the plain image's call.
    EXPECT_EQ(Calls(""),
        (std::vector<std::string> { "c0 DrawImage 0,0,100,40 1", "c0 DrawImage 10,20,110,60 .5", "c0 SaveState",
            "c0 IntersectClip 10,20,110,60", "c0 Matrix 1 0 0 1 10 20 add", "c0 Matrix 2 0 0 2 0 0 add",
            "c0 RestoreState" }));
    // The saved state brings the matrix back, so later drawing is neither moved nor scaled.
    EXPECT_EQ(C->CurrentMatrix()->Flags, TQzMatrixFlag::mfIdentity);
}

// A 100 x 50 image filled into boxes by the background's settings; the
// calls are the images drawn.
struct TFillCase {
    const char16_t* Name;
    TBackgroundSize Size;
    TBackgroundRepeat Repeat;
    const char16_t* X; // position and size text ("" for auto)
    const char16_t* Y;
    // Only the width can be given. In the sized case 30px gives 30 x 50: the height stays the
    // image's own and does not shrink in proportion.
    const char16_t* SizeX;
    TRectF Box;
    // Expected boxes as left, top, right, bottom, in drawing order.
    std::vector<std::string> Images;
};

TEST_F(TImages, FillImageSizesPositionsAndRepeats)
{
    // Contain takes the smaller ratio and cover the larger. For 400 x 100 these are 2 and 4:
    // contain gives 200 x 100, and cover 400 x 200, centred at (100 - 200) / 2 = -50. The centred
    // repeat-x tile sits at (250 - 100) / 2 = 75 and steps back by 100 to -25 to cover the left
    // edge.
    const TFillCase cases[] = {
        // contain in a wide box: the full height, at the left edge.
        { u"contain", bsContain, brRepeat, u"", u"", u"", TRectF(0, 0, 400, 100), { "0,0,200,100" } },
        { u"contain tall", bsContain, brRepeat, u"", u"", u"", TRectF(0, 0, 100, 400), { "0,0,100,50" } },
        { u"cover", bsCover, brNoRepeat, u"", u"", u"", TRectF(0, 0, 100, 400), { "0,0,800,400" } },
        { u"cover centred", bsCover, brNoRepeat, u"center", u"center", u"", TRectF(0, 0, 400, 100),
            { "0,-50,400,150" } },
        // Drawn once, a fitted image is placed by its position also when it
        // would repeat.
        { u"cover centred, repeating", bsCover, brRepeat, u"center", u"center", u"", TRectF(0, 0, 400, 100),
            { "0,-50,400,150" } },
        { u"contain at the right", bsContain, brRepeatX, u"right", u"", u"", TRectF(0, 0, 400, 100),
            { "200,0,400,100" } },
        { u"no-repeat right bottom", bsAuto, brNoRepeat, u"right", u"bottom", u"", TRectF(0, 0, 300, 200),
            { "200,150,300,200" } },
        { u"no-repeat 10px 20px", bsAuto, brNoRepeat, u"10px", u"20px", u"", TRectF(5, 5, 300, 200),
            { "15,25,115,75" } },
        { u"no-repeat sized", bsSize, brNoRepeat, u"left", u"top", u"30px", TRectF(0, 0, 300, 200), { "0,0,30,50" } },
        // repeat-x: one row, columns from the offset of the centred tile.
        { u"repeat-x centred", bsAuto, brRepeatX, u"center", u"", u"", TRectF(0, 0, 250, 100),
            { "-25,0,75,50", "75,0,175,50", "175,0,275,50" } },
        { u"repeat", bsAuto, brRepeat, u"", u"", u"", TRectF(0, 0, 150, 60),
            { "0,0,100,50", "100,0,200,50", "0,50,100,100", "100,50,200,100" } },
    };
    for (const TFillCase& c : cases) {
        TQzImage image;
        image.Width = 100;
        image.Height = 50;
        TElementBackground bg;
        bg.Size = c.Size;
        bg.Repeat = c.Repeat;
        bg.PositionX.Parse(c.X);
        bg.PositionY.Parse(c.Y);
        // The alignment flags are set here by hand. The pairs hold pointers, so the flags reach bg
        // itself; a length such as 10px matches no word and adds none.
        for (auto [m, text] : { std::pair { &bg.PositionX, c.X }, std::pair { &bg.PositionY, c.Y } }) {
            // The view compares the characters; two bare pointers would compare addresses.
            if (plat::StringView(text) == u"center")
                m->Flags.Include(mfCenter);
            if (plat::StringView(text) == u"right")
                m->Flags.Include(mfRight);
            if (plat::StringView(text) == u"bottom")
                m->Flags.Include(mfBottom);
            if (plat::StringView(text) == u"left")
                m->Flags.Include(mfLeft);
            if (plat::StringView(text) == u"top")
                m->Flags.Include(mfTop);
        }
        bg.SizeX.Parse(c.SizeX);
        Scope.Log.Clear();
        C->FillImage(c.Box, &image, 0, 0, &bg, 1, 0);
        std::vector<std::string> images;
        // Cuts the 13 characters of "c0 DrawImage " and the last argument, so "c0 DrawImage
        // 0,0,200,100 1" becomes "0,0,200,100".
        for (const std::string& call : Calls("DrawImage"))
            images.push_back(call.substr(13, call.rfind(' ') - 13));
        EXPECT_EQ(images, c.Images) << plat::StringToUTF8(c.Name);
    }

    // An image without pixels draws nothing.
    TQzImage empty;
    empty.Height = 10;
    TElementBackground bg;
    Scope.Log.Clear();
    C->FillImage(TRectF(0, 0, 10, 10), &empty, 0, 0, &bg, 1, 0);
    EXPECT_TRUE(Calls("DrawImage").empty());
}

TEST_F(TImages, NoRepeatTakesTheOriginDelta)
{
    TQzImage image;
    image.Width = 10;
    image.Height = 10;
    TElementBackground bg;
    bg.Repeat = brNoRepeat;
    // The two deltas work in opposite directions: 3 moves the image right, while 4 moves it up to
    // -4.
    C->FillImage(TRectF(0, 0, 100, 100), &image, 3, 4, &bg, 0.5f, 0);
    EXPECT_EQ(Calls("DrawImage"), (std::vector<std::string> { "c0 DrawImage 3,-4,13,6 .5" }));
}

TEST_F(TImages, TilesStartBeforeTheBoxAndReachItsEnd)
{
    TQzImage image;
    image.Width = 20;
    image.Height = 20;
    // The offset is taken off the left edge: 100 - (-5) = 105. That is inside the box, so the row
    // starts one tile earlier, at 85, and goes on until 165 passes the end at 150.
    C->DrawTiledImage(&image, 20, 20, TRectF(100, 0, 150, 20), plat::TPointF(-5, 0), true, false, 1, 0);
    EXPECT_EQ(Calls("DrawImage"),
        (std::vector<std::string> { "c0 DrawImage 85,0,105,20 1", "c0 DrawImage 105,0,125,20 1",
            "c0 DrawImage 125,0,145,20 1", "c0 DrawImage 145,0,165,20 1" }));
    // A tile of no size covers nothing.
    Scope.Log.Clear();
    // A width of 0 is enough to stop the drawing, though the height is valid.
    C->DrawTiledImage(&image, 0, 20, TRectF(0, 0, 50, 20), plat::TPointF(0, 0), true, true, 1, 0);
    EXPECT_TRUE(Calls("DrawImage").empty());
}

} // namespace
