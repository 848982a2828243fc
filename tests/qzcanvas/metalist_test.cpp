// The display list: replay of every record kind, opacity, foreign back ends,
// the stream round trip and what a bad stream does.

#include <gtest/gtest.h>

#include "platform/core/exceptions.h"
#include "qzcanvas/path/custompath.h"
#include "qzcanvas/record/metalist.h"
#include "qzcanvas/record/metastream.h"
#include "replaycanvas.h"

using namespace qz;
using namespace qz::test;
using plat::TRectF;

namespace {

TQzBytes Bytes(const std::string& s)
{
    return TQzBytes(s.begin(), s.end());
}

// Stands in for the element that a length is measured against. Zoom is a plain field, so a test
// can change it after recording and see whether a record still depends on it. The root font size
// and the viewport are reported as unavailable.
struct TZoomContext : TMeasureContext {
    float Zoom = 2;
    float MeasureZoom() override { return Zoom; }
    float MeasureFontSize() override { return 10; }
    bool MeasureRootFontSize(int&) override { return false; }
    bool MeasureViewport(plat::TRectF&, float&) override { return false; }
};

// Paint objects, a path, fonts and images of the replay canvas's classes, and
// lists made of them.
struct TMetaFixture : ::testing::Test {
    // Declared first, so it is built before the other members and destroyed after them. Its log is
    // what Play clears, fills and reads.
    TLogScope Scope;
    TQzFontCollection Fonts { ReplayCanvasClass(), false };
    TQzFontCollection ForeignFonts { ForeignCanvasClass(), false };
    // The font belongs to Fonts, which therefore has to be declared before it; after Fonts.Clear()
    // this pointer must not be used. It is asked for as "serif", while the replays log the name
    // Times New Roman.
    TQzFont* Font = Fonts.GetFont(u"serif", 16, { TQzFontStyle::qfsBold });
    TQzBrush Solid { 0xFF00FF00 };
    // Both gradients are created without colours here. The constructor body adds their stops, and
    // nothing may be recorded from them before that.
    std::unique_ptr<TQzBrush> Gradient
        = TQzBrushClassType::Of<TQzBrush>()->CreateGradient(TRectF(0, 0, 10, 10), 0, 0, 90, TRectF(0, 0, 10, 10));
    std::unique_ptr<TQzBrush> Radial
        = TQzBrushClassType::Of<TQzBrush>()->CreateRadialGradient(1, 2, 5, 5, 4, 4, 5, TQzMatrixData {});
    TQzPen Plain { 0xFF0000FF, 2 };
    TQzPen Dashed { 0x800000FF, 2 };
    TQzCustomPath Path { false };
    std::unique_ptr<TQzImage> Image = TQzImageClassType::Of<TTestImage>()->CreateFromBytes(Bytes("pixels"));
    // Has a size but no encoded bytes, unlike Image. A replay that must rebuild the image from its
    // bytes has nothing to work with and leaves the record out.
    TQzImage Streamless;
    // Background keeps a pointer to this context through PositionX, so it is declared before
    // Background and outlives it.
    TZoomContext Zoom;
    TElementBackground Background;
    TQzTextStyle Style;

    TMetaFixture()
    {
        Gradient->SetGradientColors({ 0, 1 }, { 0xFFFF0000, 0xFF0000FF });
        Radial->SetGradientColors({ 0, 1 }, { 0xFF00FF00, 0x80000000 });
        Dashed.SetStyle(TQzPenStyle::qpsDash);
        Dashed.SetLineJoin(TQzLineJoin::ljRound);
        Dashed.SetLineCap(TQzLineCap::lcSquare);
        Dashed.SetDashOffset(1);
        // With the pen width of 2, the expected calls show these dashes as 2 and 1, that is 4 / 2
        // and 2 / 2, after the dash offset of 1.
        Dashed.SetDashes({ 4, 2 });
        Path.MoveTo(0, 0);
        Path.LineTo(10, 0);
        Path.LineTo(10, 10);
        Path.CloseFigure();
        // The winding mode appears in the log for fills alone. The expected DrawPath and
        // IntersectClipPath calls of the same path end at the Z.
        Path.SetFillModeWinding(true);
        Streamless.Width = 4;
        Streamless.Height = 4;
        Background.PositionX.Init(&Zoom);
        Background.PositionX.SetPixels(3); // 6 pixels at zoom 2
        Background.Repeat = brNoRepeat;
        Style.Color = 0xFF112233;
        Style.DecorationColor = 0xFF445566;
        // Multiplied by the opacity given to Play: a replay at 0.5 logs 0.8 * 0.5 = .4, and one at
        // 1 logs .8.
        Style.Opacity = 0.8f;
        Style.FontFeatures = u"\"liga\" 0";
    }

    // Every record kind that the stream carries.
    void AddCarried(TQzMetaList& L)
    {
        // Seven characters, three of them a no-break space, a carriage return and a line feed. The
        // replay is expected to draw these as plain blanks, one for one, so the length logged at
        // the end of the call stays 7.
        L.Add(std::make_unique<TQzMetaTextRec>(u"a\u00A0b\rc\nd", TRectF(10, 10, 100, 30), Font, Style));
        // Which paint object is set decides the call: a brush gives FillPath, a pen gives
        // DrawPath. The ellipse and rectangle records below choose between filling and outlining
        // in the same way.
        L.Add(std::make_unique<TQzMetaPathRec>(&Path, Gradient.get(), nullptr));
        L.Add(std::make_unique<TQzMetaPathRec>(&Path, &Solid, nullptr));
        L.Add(std::make_unique<TQzMetaPathRec>(&Path, nullptr, &Dashed));
        L.Add(std::make_unique<TQzMetaLineRec>(&Dashed, 1, 2, 3, 4));
        L.Add(std::make_unique<TQzMetaImageRec>(Image.get(), TRectF(0, 0, 6, 1), 0.5f));
        TQzMatrixData m;
        m.Init(1, 0, 0, 1, 5, 6);
        L.Add(std::make_unique<TQzMetaMatrixRec>(m));
        L.Add(std::make_unique<TQzMetaStateRec>(true));
        // Without a path the rectangle is the clip. The next record has both an empty rectangle
        // and a path, and there the path wins: it replays as IntersectClipPath and the rectangle
        // is ignored.
        L.Add(std::make_unique<TQzMetaClipRec>(TRectF(1, 2, 3, 4), nullptr));
        L.Add(std::make_unique<TQzMetaClipRec>(TRectF(), &Path));
        L.Add(std::make_unique<TQzMetaEllipseRec>(Radial.get(), nullptr, 0, 0, 10, 20));
        // The last two numbers are a width and a height, while the canvas call gets right and
        // bottom edges: 1, 1, 2, 2 is logged as 1,1,3,3. Rectangles follow the same rule, so 1, 2,
        // 3, 4 becomes 1,2,4,6.
        L.Add(std::make_unique<TQzMetaEllipseRec>(nullptr, &Plain, 1, 1, 2, 2));
        L.Add(std::make_unique<TQzMetaRectRec>(&Solid, nullptr, 1, 2, 3, 4));
        L.Add(std::make_unique<TQzMetaRectRec>(nullptr, &Plain, 1, 2, 3, 4));
        // Add takes over the record and returns a pointer of the record's own type, so that fields
        // the constructor does not set can be filled in afterwards. The list stays the owner.
        TQzMetaRectRec* rounded = L.Add(std::make_unique<TQzMetaRectRec>(Gradient.get(), nullptr, 0, 0, 8, 8));
        rounded->Rounded = true;
        rounded->Rx = 2;
        rounded->Ry = 3;
        // Rounded with no radii set: the flag alone selects the RoundRect call, which then gets
        // the radii 0,0.
        L.Add(std::make_unique<TQzMetaRectRec>(nullptr, &Dashed, 0, 0, 8, 8))->Rounded = true;
        // Closes the SaveState recorded above, so the list leaves the canvas state balanced.
        L.Add(std::make_unique<TQzMetaStateRec>(false));
    }

    std::vector<std::string> Play(TQzMetaList& L, float AOpacity = 1, TQzCanvasClass Class = ReplayCanvasClass())
    {
        // The font collection has to belong to the same canvas class as the canvas, since text is
        // drawn with fonts of that class.
        std::unique_ptr<TQzCanvas> c = NewSceneCanvas(Class, Class == ReplayCanvasClass() ? &Fonts : &ForeignFonts);
        // Cleared after the canvas is made, so that anything logged while setting it up does not
        // count as replay. The log is not cleared afterwards, and a test may still look at it once
        // Play has returned.
        Scope.Log.Clear();
        L.Play(*c, AOpacity);
        // Without the canvas number: each play has a canvas of its own.
        std::vector<std::string> calls;
        for (const std::string& call : Scope.Log.Calls)
            calls.push_back(call.substr(call.find(' ') + 1));
        return calls;
    }

    std::string Save(const TQzMetaList& L)
    {
        plat::TMemoryStream st;
        L.SavetoStream(st);
        return st.DataString();
    }

    std::unique_ptr<TQzMetaList> Load(const std::string& bytes)
    {
        // The list is filled from a stream that is gone when Load returns, so loaded records must
        // hold their data themselves.
        auto L = std::make_unique<TQzMetaList>(true);
        plat::TMemoryStream st(bytes);
        L->LoadfromStream(st, ReplayCanvasClass(), &Fonts);
        return L;
    }
};

using TMetaReplay = TMetaFixture;

TEST_F(TMetaReplay, EveryRecordDrawsItsCall)
{
    TQzMetaList L;
    AddCarried(L);
    // One call per record, in the order of AddCarried: 17 records, 17 calls. A record added there
    // needs its line here at the same place.
    const std::vector<std::string> want = {
        "DrawString 'a b c d' 10,10,100,30 TQzFont:Times New Roman:16:1 FF112233 .8 1:7",
        "FillPath TQzBrush:1:00000000 0=FFFF0000 1=FF0000FF TQzCustomPath M0,0 L10,0 L10,10 Z winding",
        "FillPath TQzBrush:0:FF00FF00 TQzCustomPath M0,0 L10,0 L10,10 Z winding",
        "DrawPath TQzPen:800000FF:2:1210:1 2 1 TQzCustomPath M0,0 L10,0 L10,10 Z",
        "DrawLine TQzPen:800000FF:2:1210:1 2 1 1,2 3,4",
        "DrawImage TTestImage:pixels 0,0,6,1 .5",
        "Matrix 1 0 0 1 5 6 add",
        "SaveState",
        "IntersectClip 1,2,3,4",
        "IntersectClipPath TQzCustomPath M0,0 L10,0 L10,10 Z",
        "FillEllipse TQzBrush:2:00000000 0=FF00FF00 1=80000000 0,0,10,20",
        "DrawEllipse TQzPen:FF0000FF:2:0000:0 1,1,3,3",
        "FillRectangle TQzBrush:0:FF00FF00 1,2,4,6",
        "DrawRectangle TQzPen:FF0000FF:2:0000:0 1,2,4,6",
        "FillRoundRect TQzBrush:1:00000000 0=FFFF0000 1=FF0000FF 0,0,8,8 2,3",
        "RoundRect TQzPen:800000FF:2:1210:1 2 1 0,0,8,8 0,0",
        "RestoreState",
    };
    EXPECT_EQ(Play(L), want);
}

TEST_F(TMetaReplay, OpacityScalesColoursForTheCallOnly)
{
    TQzMetaList L;
    L.Add(std::make_unique<TQzMetaTextRec>(u"t", TRectF(0, 0, 10, 10), Font, Style));
    // The pointers are kept to look at the records' own paint objects after the replay, to see
    // that scaling left no trace in them.
    TQzMetaPathRec* solid = L.Add(std::make_unique<TQzMetaPathRec>(&Path, &Solid, nullptr));
    TQzMetaPathRec* gradient = L.Add(std::make_unique<TQzMetaPathRec>(&Path, Gradient.get(), nullptr));
    L.Add(std::make_unique<TQzMetaLineRec>(&Plain, 0, 0, 1, 1));
    L.Add(std::make_unique<TQzMetaRectRec>(&Solid, nullptr, 0, 0, 1, 1));
    L.Add(std::make_unique<TQzMetaRectRec>(nullptr, &Plain, 0, 0, 1, 1));
    TQzMetaEllipseRec* ellipse = L.Add(std::make_unique<TQzMetaEllipseRec>(nullptr, &Plain, 0, 0, 1, 1));
    L.Add(std::make_unique<TQzMetaEllipseRec>(Radial.get(), nullptr, 0, 0, 1, 1));
    L.Add(std::make_unique<TQzMetaImageRec>(Image.get(), TRectF(0, 0, 6, 1), 0.5f));
    // Solid colours, pen colours and gradient stops have their alpha scaled: FF * 0.5 is 127.5,
    // rounded up to 80, and 80 becomes 40. Text and images keep their colours and get a scaled
    // opacity instead, for the image 0.5 * 0.5 = .25.
    const std::vector<std::string> half = Play(L, 0.5f);
    const std::vector<std::string> want = {
        "DrawString 't' 0,0,10,10 TQzFont:Times New Roman:16:1 FF112233 .4 1:1",
        "FillPath TQzBrush:0:8000FF00 TQzCustomPath M0,0 L10,0 L10,10 Z winding",
        "FillPath TQzBrush:1:00000000 0=80FF0000 1=800000FF TQzCustomPath M0,0 L10,0 L10,10 Z winding",
        "DrawLine TQzPen:800000FF:2:0000:0 0,0 1,1",
        "FillRectangle TQzBrush:0:8000FF00 0,0,1,1",
        "DrawRectangle TQzPen:800000FF:2:0000:0 0,0,1,1",
        "DrawEllipse TQzPen:800000FF:2:0000:0 0,0,1,1",
        "FillEllipse TQzBrush:2:00000000 0=8000FF00 1=40000000 0,0,1,1",
        "DrawImage TTestImage:pixels 0,0,6,1 .25",
    };
    EXPECT_EQ(half, want);
    // A colour left scaled would fade further with each replay: FF would be 80 after this one and
    // 40 after the next.
    EXPECT_EQ(solid->Brush->Color(), 0xFF00FF00u);
    EXPECT_EQ(gradient->Brush->GradientColors, (TCardinalArray { 0xFFFF0000, 0xFF0000FF }));
    EXPECT_EQ(ellipse->Pen->Color(), 0xFF0000FFu);
    // At 1 the colours are as recorded, the text at its own opacity again.
    const std::vector<std::string> full = Play(L, 1);
    EXPECT_EQ(full[0], "DrawString 't' 0,0,10,10 TQzFont:Times New Roman:16:1 FF112233 .8 1:1");
    EXPECT_EQ(full[1], "FillPath TQzBrush:0:FF00FF00 TQzCustomPath M0,0 L10,0 L10,10 Z winding");
}

// A recording outlives the font collection and the image cache it was made
// from: its text is drawn with the replaying canvas's font of the same name,
// size and style, and an image that went is left out, never read.
TEST_F(TMetaReplay, RecordsOutliveTheCachesOfTheirFontsAndImages)
{
    TQzMetaList L;
    L.Add(std::make_unique<TQzMetaTextRec>(u"t", TRectF(0, 0, 10, 10), Font, Style));
    L.Add(std::make_unique<TQzMetaImageRec>(Image.get(), TRectF(0, 0, 6, 1), 1));
    const std::vector<std::string> before = Play(L);
    // An ASSERT, because before[0] is read below and must exist.
    ASSERT_EQ(before.size(), 2u);
    // Destroys the font that the text record was made with. Fonts itself stays in use: Play hands
    // it, now empty, to the next canvas.
    Fonts.Clear();
    Image.reset();
    EXPECT_EQ(Play(L), std::vector<std::string> { before[0] });
}

TEST_F(TMetaReplay, RecordsOutOfViewAreSkipped)
{
    TQzMetaList L;
    L.Add(std::make_unique<TQzMetaTextRec>(u"t", TRectF(900, 0, 950, 10), Font, Style));
    // The path's own points lie between 0 and 10 and would be visible. Moving Bounds alone is
    // enough to skip the record, so visibility is judged by Bounds and not by the points.
    L.Add(std::make_unique<TQzMetaPathRec>(&Path, &Solid, nullptr))->Bounds = TRectF(0, 700, 5, 705);
    L.Add(std::make_unique<TQzMetaImageRec>(Image.get(), TRectF(-50, 0, -10, 1), 1));
    // Just past the right edge: a left side of 801 is out of view although the rectangle is merely
    // 5 wide.
    L.Add(std::make_unique<TQzMetaRectRec>(&Solid, nullptr, 801, 0, 5, 5));
    // Ellipses are drawn whatever their place.
    L.Add(std::make_unique<TQzMetaEllipseRec>(&Solid, nullptr, 900, 900, 1, 1));
    EXPECT_EQ(Play(L), (std::vector<std::string> { "FillEllipse TQzBrush:0:FF00FF00 900,900,901,901" }));
}

TEST_F(TMetaReplay, ExtraRecordsDraw)
{
    TQzMetaList L;
    // Overrides the fixture's 0.8, so the text calls below log an opacity of 1.
    Style.Opacity = 1;
    L.Add(std::make_unique<TQzMetaTextExRec>(
        u"ex", TRectF(0, 0, 10, 10), Font, Style, TSingleArray { 1, 2 }, &Solid, &Dashed));
    L.Add(std::make_unique<TQzMetaTextExRec>(
        u"ex", TRectF(0, 0, 10, 10), Font, Style, TSingleArray {}, Gradient.get(), &Plain));
    // Neither brush nor pen: the call is still made and logs none for both.
    L.Add(std::make_unique<TQzMetaTextExRec>(
        u"ex", TRectF(0, 0, 10, 10), Font, Style, TSingleArray {}, nullptr, nullptr));
    // The 6 in the expected call is the background position, 3 pixels at zoom 2, taken when the
    // record is made.
    L.Add(std::make_unique<TQzMetaFillImageRec>(TRectF(0, 0, 6, 1), Image.get(), 1, 2, &Background, 0.5f, 3));
    L.Add(std::make_unique<TQzMetaLinkRec>(TRectF(1, 1, 2, 2), u"#top", true));
    TQzShadowProps props;
    props.Init(TRectF(0, 0, 10, 10), 0, true, 1, 1, 2, 0x80000000, 255, false);
    L.Add(std::make_unique<TQzMetaShadowRec>(&Path, props));
    // A shadow without a path is still drawn, from the rectangle in its properties.
    L.Add(std::make_unique<TQzMetaShadowRec>(nullptr, props));
    const std::vector<std::string> want = {
        "DrawStringEx 'ex' 0,0,10,10 TQzFont:Times New Roman:16:1 FF112233 1 1:2 [1;2;] TQzBrush:0:FF00FF00 "
        "TQzPen:800000FF:2:1210:1 2 1",
        "DrawStringEx 'ex' 0,0,10,10 TQzFont:Times New Roman:16:1 FF112233 1 1:2 [] TQzBrush:1:00000000 0=FFFF0000 "
        "1=FF0000FF TQzPen:FF0000FF:2:0000:0",
        "DrawStringEx 'ex' 0,0,10,10 TQzFont:Times New Roman:16:1 FF112233 1 1:2 [] none none",
        "FillImage TTestImage:pixels 0,0,6,1 1,2 6 .5 3",
        "DrawLink 1,1,2,2 #top anchor",
        "DrawShadow M0,0 L10,0 L10,10 Z 0,0,10,10 80000000",
        "DrawShadow none 0,0,10,10 80000000",
    };
    EXPECT_EQ(Play(L), want);
}

TEST_F(TMetaReplay, BackgroundIsFrozenToPixels)
{
    TQzMetaFillImageRec rec(TRectF(0, 0, 6, 1), Image.get(), 0, 0, &Background, 1, 0);
    // A position still tied to the context would now give 3 * 5 = 15 instead of 6.
    Zoom.Zoom = 5; // the element's later zoom no longer reaches the record
    EXPECT_EQ(rec.Background->PositionX.Style, nullptr);
    EXPECT_FLOAT_EQ(rec.Background->PositionX.AsPixels(), 6);
    // PositionY was never set by the fixture. Freezing must leave such a position automatic and
    // not turn it into 0 pixels.
    EXPECT_TRUE(rec.Background->PositionY.GetAuto());
}

TEST_F(TMetaReplay, HookSeesEachRecordBeforeItIsDrawn)
{
    TQzMetaList L;
    L.Page = 3;
    TQzMetaCanvasRec* a = L.Add(std::make_unique<TQzMetaStateRec>(true));
    TQzMetaCanvasRec* b = L.Add(std::make_unique<TQzMetaStateRec>(false));
    std::vector<std::string> seen;
    // The log size tells when the hook runs: 0 calls before the first record and 1 before the
    // second. Play empties the log just before replaying, so the count starts at 0.
    L.SetOnDrawRecord([&](TQzMetaCanvasRec* rec, TQzCanvas&, float opacity, int32_t page) {
        seen.push_back(std::string(rec == a ? "a"
                               : rec == b   ? "b"
                                            : "?")
            + " " + N(opacity) + " " + std::to_string(page) + " after " + std::to_string(Scope.Log.Calls.size()));
    });
    Play(L, 0.5f);
    EXPECT_EQ(seen, (std::vector<std::string> { "a .5 3 after 0", "b .5 3 after 1" }));
    // The hook does not replace the drawing; both records still reach the canvas.
    EXPECT_EQ(Scope.Log.Calls.size(), 2u);
}

TEST_F(TMetaReplay, ForeignCanvasGetsObjectsOfItsOwnClasses)
{
    TQzMetaList L;
    L.Add(std::make_unique<TQzMetaTextRec>(u"t", TRectF(0, 0, 10, 10), Font, Style));
    L.Add(std::make_unique<TQzMetaPathRec>(&Path, Gradient.get(), nullptr));
    L.Add(std::make_unique<TQzMetaPathRec>(&Path, nullptr, &Dashed));
    L.Add(std::make_unique<TQzMetaEllipseRec>(Radial.get(), nullptr, 0, 0, 10, 20));
    L.Add(std::make_unique<TQzMetaRectRec>(&Solid, nullptr, 1, 2, 3, 4));
    L.Add(std::make_unique<TQzMetaClipRec>(TRectF(), &Path));
    L.Add(std::make_unique<TQzMetaImageRec>(Image.get(), TRectF(0, 0, 6, 1), 1));
    // Nine records but eight calls: this image has no bytes from which an image of the foreign
    // class could be made, so it is left out.
    L.Add(std::make_unique<TQzMetaImageRec>(&Streamless, TRectF(0, 0, 6, 1), 1));
    TQzMetaList picture;
    TQzImage vector;
    vector.IsVector = true;
    // The list is lent, not given. It is declared before the image and so outlives it.
    vector.ShareMetaList(&picture);
    L.Add(std::make_unique<TQzMetaImageRec>(&vector, TRectF(0, 0, 6, 1), 1));
    const std::vector<std::string> want = {
        "DrawString 't' 0,0,10,10 TForeignFont:Times New Roman:16:1 FF112233 .4 1:1",
        "FillPath TForeignBrush:1:00000000 0=FFFF0000 1=FF0000FF TForeignPath M0,0 L10,0 L10,10 Z winding",
        "DrawPath TForeignPen:400000FF:2:1210:1 2 1 TForeignPath M0,0 L10,0 L10,10 Z",
        "FillEllipse TForeignBrush:2:00000000 0=FF00FF00 1=80000000 0,0,10,20",
        "FillRectangle TForeignBrush:0:8000FF00 1,2,4,6", "IntersectClipPath TForeignPath M0,0 L10,0 L10,10 Z",
        "DrawImage TForeignImage:pixels 0,0,6,1 .5",
        "DrawImage TQzImage: 0,0,6,1 .5", // vector images replay anywhere
    };
    EXPECT_EQ(Play(L, 0.5f, ForeignCanvasClass()), want);
}

TEST_F(TMetaReplay, UnifyKeepsImageBytesOnly)
{
    TQzMetaList L;
    TQzMetaImageRec* withStream = L.Add(std::make_unique<TQzMetaImageRec>(Image.get(), TRectF(0, 0, 6, 1), 1));
    TQzMetaImageRec* without = L.Add(std::make_unique<TQzMetaImageRec>(&Streamless, TRectF(0, 0, 6, 1), 1));
    L.Add(std::make_unique<TQzMetaFillImageRec>(TRectF(0, 0, 6, 1), Image.get(), 0, 0, &Background, 1, 0));
    // Has to run while the images are still alive, as it replaces the pointers to them by copies
    // of their bytes. From then on a replay builds its images from those copies.
    L.Unify();
    Image.reset(); // the document's image goes away
    EXPECT_EQ(withStream->Image, nullptr);
    EXPECT_EQ(withStream->ImageData, Bytes("pixels"));
    EXPECT_EQ(without->Image, nullptr);
    // Nothing could be kept for this image, so its record stays in the list but draws nothing:
    // three records, two calls.
    EXPECT_TRUE(without->ImageData.empty());
    const std::vector<std::string> want = {
        "DrawImage TTestImage:pixels 0,0,6,1 1",
        "FillImage TTestImage:pixels 0,0,6,1 0,0 6 1 0",
    };
    EXPECT_EQ(Play(L), want);
}

using TMetaStream = TMetaFixture;

TEST_F(TMetaStream, RoundTripReplaysTheSameCalls)
{
    TQzMetaList L;
    AddCarried(L);
    const std::string bytes = Save(L);
    std::unique_ptr<TQzMetaList> back = Load(bytes);
    EXPECT_EQ(back->Count(), L.Count());
    // Saving the loaded list must give the same bytes, which also catches a lost field that no
    // logged call shows.
    EXPECT_EQ(Save(*back), bytes);
    EXPECT_EQ(Play(*back), Play(L));
    EXPECT_EQ(Play(*back, 0.5f), Play(L, 0.5f));
}

TEST_F(TMetaStream, WhatTheFormatDoesNotCarry)
{
    TQzMetaList L;
    L.Add(std::make_unique<TQzMetaLinkRec>(TRectF(1, 1, 2, 2), u"#top", true));
    L.Add(std::make_unique<TQzMetaShadowRec>(nullptr, TQzShadowProps {}));
    L.Add(std::make_unique<TQzMetaTextExRec>(
        u"ex", TRectF(0, 0, 10, 10), Font, Style, TSingleArray { 1 }, &Solid, &Plain));
    L.Add(std::make_unique<TQzMetaFillImageRec>(TRectF(0, 0, 6, 1), Image.get(), 1, 2, &Background, 1, 3));
    const std::string bytes = Save(L);
    // The count is a little-endian 4-byte number and a kind takes 2 bytes, so 4 + 2 + 2 = 8 bytes
    // cover the count and two records of kind 0 without payload. Loading drops those two, which
    // leaves 2 of the 4 records.
    EXPECT_EQ(bytes.substr(0, 8), std::string("\4\0\0\0\0\0\0\0", 8)); // four records, the first two bare
    std::unique_ptr<TQzMetaList> back = Load(bytes);
    ASSERT_EQ(back->Count(), 2);
    // typeid demands the exact class. The extended text comes back as a plain text record, without
    // its brush, pen and spacing, and the filled image as a plain image.
    EXPECT_EQ(typeid(*back->GetRec(0)), typeid(TQzMetaTextRec));
    EXPECT_EQ(typeid(*back->GetRec(1)), typeid(TQzMetaImageRec));
    const std::vector<std::string> want = {
        "DrawString 'ex' 0,0,10,10 TQzFont:Times New Roman:16:1 FF112233 .8 1:2",
        "DrawImage TTestImage:pixels 0,0,6,1 1",
    };
    EXPECT_EQ(Play(*back), want);
}

TEST_F(TMetaStream, ItemSizes)
{
    auto size = [&](std::unique_ptr<TQzMetaCanvasRec> rec) {
        TQzMetaList L;
        L.Add(std::move(rec));
        // Takes off the 4-byte record count and the 2-byte kind, leaving the payload. A state
        // record saves as 7 bytes, so its payload is 1.
        return Save(L).size() - 4 - 2;
    };
    TQzMatrixData m;
    EXPECT_EQ(size(std::make_unique<TQzMetaMatrixRec>(m)), 28u);
    EXPECT_EQ(size(std::make_unique<TQzMetaStateRec>(true)), 1u);
    // Singles, two Booleans, has-brush, colour.
    EXPECT_EQ(size(std::make_unique<TQzMetaRectRec>(&Solid, nullptr, 0, 0, 1, 1)), 24u + 3 + 4);
    // ... and with a brush item of two stops.
    EXPECT_EQ(size(std::make_unique<TQzMetaRectRec>(Gradient.get(), nullptr, 0, 0, 1, 1)), 24u + 3 + 105 + 16);
    // Four Singles and a pen item with two dashes.
    EXPECT_EQ(size(std::make_unique<TQzMetaLineRec>(&Dashed, 0, 0, 1, 1)), 16u + 20 + 8);
    // Text, font, flags, rectangle, colour, opacity, text style with features.
    Style.FontFeatures = u"ab";
    // A 4-byte length, five characters of 2 bytes each and 5 more bytes. The stream holds the name
    // that was asked for, not the one that the replay logs.
    const size_t font = 4 + 2 * 5 + 5; // "serif"
    EXPECT_EQ(size(std::make_unique<TQzMetaTextRec>(u"xyz", TRectF(), Font, Style)),
        4u + 6 + font + 2 + 16 + 4 + 4 + 48 + 4 + 4);
    // The last 6 are the encoded bytes of the image, "pixels", stored as they are.
    EXPECT_EQ(size(std::make_unique<TQzMetaImageRec>(Image.get(), TRectF(), 1)), 16u + 16 + 4 + 4 + 6);
}

TEST_F(TMetaStream, EmptyListIsAZeroCount)
{
    TQzMetaList L;
    EXPECT_EQ(Save(L), std::string(4, '\0'));
    EXPECT_EQ(Load(std::string(4, '\0'))->Count(), 0);
    EXPECT_TRUE(Play(L).empty());
}

TEST_F(TMetaStream, UnknownKindHasNoPayload)
{
    // Two records: kind 42 (nothing follows it), then a state record.
    const std::string bytes("\2\0\0\0\x2a\0\6\0\1", 9);
    // The stream gives no size for a record, so the reader can only go on with the next kind.
    // Expecting a payload for kind 42 would swallow the state record and put the rest out of step.
    std::unique_ptr<TQzMetaList> back = Load(bytes);
    ASSERT_EQ(back->Count(), 1);
    EXPECT_TRUE(dynamic_cast<TQzMetaStateRec&>(*back->GetRec(0)).Save);
}

TEST_F(TMetaStream, ReadingStopsAtTheListsEnd)
{
    TQzMetaList L;
    L.Add(std::make_unique<TQzMetaStateRec>(true));
    plat::TMemoryStream st(Save(L) + "tail");
    TQzMetaList back;
    back.LoadfromStream(st, ReplayCanvasClass(), &Fonts);
    // 4 bytes of count, 2 of kind and 1 Boolean. The count ends the reading, not the end of the
    // stream, so a list can be embedded in a larger stream.
    EXPECT_EQ(st.Position(), 7);
    EXPECT_EQ(st.ReadAll(), "tail");
}

TEST_F(TMetaStream, EveryTruncationRaisesAndAddsNothing)
{
    TQzMetaList L;
    AddCarried(L);
    const std::string bytes = Save(L);
    // Starts at 0, so an entirely empty stream is an error too, unlike a stream holding a zero
    // count.
    for (size_t n = 0; n < bytes.size(); ++n) {
        plat::TMemoryStream st(bytes.substr(0, n));
        TQzMetaList back;
        // A record already present shows that a failed load neither adds the records read so far
        // nor removes what was there.
        back.Add(std::make_unique<TQzMetaStateRec>(true));
        try {
            back.LoadfromStream(st, ReplayCanvasClass(), &Fonts);
            ADD_FAILURE() << "no error at " << n;
        } catch (const plat::EReadError& e) {
            EXPECT_EQ(e.Message(), u"Display list stream is truncated") << n;
        }
        EXPECT_EQ(back.Count(), 1) << n;
        // The position goes back to where reading began, even when the failure came many records
        // later.
        EXPECT_EQ(st.Position(), 0) << n;
    }
}

TEST_F(TMetaStream, CorruptFieldsRaise)
{
    auto rec = [](const std::string& kindAndPayload) { return std::string("\1\0\0\0", 4) + kindAndPayload; };
    // Zero bytes need the explicit length here and below; without it the string would end at the
    // first one.
    const std::string f0("\0\0\0\0", 4);
    // A line record: four Singles, then a pen item.
    auto line = [&](const std::string& pen) { return rec(std::string("\3\0", 2) + f0 + f0 + f0 + f0 + pen); };
    // A pen item up to its dash count, 16 bytes. The byte at index 10 is the pen style, which a
    // case below replaces by 6; the cases append the dash count themselves.
    const std::string pen = std::string("\0\0", 2) + f0 + f0 + std::string("\0", 1) + f0 + std::string("\0", 1);
    struct TCase {
        std::string Bytes;
        std::u16string Message;
    };
    // Negative and merely too large numbers are told apart. A count of FF FF FF FF reads as -1 and
    // is corrupt, while 7FFFFFFF is a possible count whose records are missing, hence truncated.
    // Array lengths behave the same way.
    const TCase cases[] = {
        { std::string("\xff\xff\xff\xff", 4), u"Display list stream is corrupt: record count" },
        { std::string("\xff\xff\xff\x7f", 4), u"Display list stream is truncated" },
        { rec(std::string("\6\0\2", 3)), u"Display list stream is corrupt: Boolean" },
        { line(std::string("\3\0", 2) + f0 + f0 + std::string("\0", 1) + f0 + std::string("\0", 1) + f0),
            u"Display list stream is corrupt: line join" },
        { line(pen.substr(0, 10) + "\6" + pen.substr(11) + f0), u"Display list stream is corrupt: pen style" },
        { line(pen + "\xff\xff\xff\xff"), u"Display list stream is corrupt: array length" },
        { line(pen + std::string("\0\0\0\x10", 4)), u"Display list stream is truncated" },
        { rec(std::string("\5\0", 2) + std::string(24, '\0') + std::string("\5\0\0\0", 4)),
            u"Display list stream is corrupt: matrix flags" },
        { rec(std::string("\2\0", 2) + std::string("\1\0\0\0x\0", 6) + std::string(3, '\0')),
            u"Display list stream is corrupt: path data (Unknown path command x)" },
        { rec(std::string("\1\0", 2) + std::string("\0\0\0\x40", 4)), u"Display list stream is truncated" },
    };
    for (const TCase& c : cases) {
        TQzMetaList back;
        plat::TMemoryStream st(c.Bytes);
        try {
            back.LoadfromStream(st, ReplayCanvasClass(), &Fonts);
            ADD_FAILURE() << "no error for case " << &c - cases;
        } catch (const plat::EReadError& e) {
            EXPECT_EQ(e.Message(), c.Message) << "case " << &c - cases;
        }
        EXPECT_EQ(back.Count(), 0);
    }
}

TEST_F(TMetaStream, TextNeedsFonts)
{
    TQzMetaList L;
    L.Add(std::make_unique<TQzMetaTextRec>(u"t", TRectF(), Font, Style));
    plat::TMemoryStream st(Save(L));
    TQzMetaList back;
    // Without a collection no font can be made for the text record, and this is reported as a read
    // error like bad data.
    EXPECT_THROW(back.LoadfromStream(st, ReplayCanvasClass(), nullptr), plat::EReadError);
}

} // namespace
