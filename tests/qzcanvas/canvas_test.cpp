// The abstract canvas on the logging test canvas: scenes and update
// rectangles, visibility, clearing, state, matrices, paging, class handles
// and the font-name operations.

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/exceptions.h"
#include "qzcanvas/canvas/canvas.h"
#include "qzcanvas/canvasunit.h"
#include "qzcanvas/canvas/refcanvas.h"
#include "testcanvas.h"

using namespace qz;
using namespace qz::test;
using plat::TRect;
using plat::TRectF;

namespace {

TEST(CanvasScene, BeginSceneSetsMatricesAndWidensUpdateRectsWhenScrolled)
{
    TLogScope scope;
    std::unique_ptr<TQzCanvas> c = TestCanvasClass()->Create();
    TQzCanvasScene scene;
    scene.Init(TRect(10, 20, 410, 320), nullptr);
    scene.OffsetX = 5;
    scene.Scale = 2;
    scene.UpdateRects = { TRect(100, 100, 200, 150), TRect(0, 0, 50, 50), TRect(380, 290, 405, 315) };
    // A moved matrix and a saved state are left behind on purpose, so that the scene has something
    // to reset.
    c->TranslateTransform(7, 7);
    c->SaveState();
    c->BeginScene(scene);
    EXPECT_EQ(c->CurrentMatrix()->Flags, TQzMatrixFlag::mfIdentity);
    EXPECT_EQ(c->InitialMatrix.Flags, TQzMatrixFlag::mfIdentity);
    // The root matrix: the view origin plus the offset, then the zoom (which
    // scales the translation too).
    EXPECT_EQ(c->RootMatrix.dx, 30);
    // (10 + 5) * 2 = 30 across, and 20 * 2 = 40 down, where there is no offset.
    EXPECT_EQ(c->RootMatrix.dy, 40);
    EXPECT_EQ(c->RootMatrix.m11, 2);
    // The state stack is empty again.
    c->TranslateTransform(3, 0);
    // Had the state saved before the scene survived, this would bring back its matrix; with an
    // empty stack the translation by 3 remains.
    c->RestoreState();
    EXPECT_EQ(c->CurrentMatrix()->dx, 3);
    // No scroll: the update rectangles stay.
    EXPECT_EQ(c->Scene.UpdateRects, scene.UpdateRects);

    // Scrolled left by 10 and down by 4: content moves right and up, the
    // strips uncovered on the right and at the top are added.
    scene.ScrollX = -10;
    scene.ScrollY = 4;
    c->BeginScene(scene);
    // The first rectangle grows to 200 + 10 = 210 on the right and 100 - 4 = 96 at the top. The
    // second one's top stays at 0 instead of -4, and the third one's right side stops at the
    // view's edge 410 instead of 415.
    const std::vector<TRect> want = { TRect(100, 96, 210, 150), TRect(0, 0, 60, 50), TRect(380, 286, 410, 315) };
    EXPECT_EQ(c->Scene.UpdateRects, want);
    EXPECT_EQ(c->ScaleFactor(), 2);
    EXPECT_EQ(c->Scale(1.25f), 2); // 2.5 halves to even
}

TEST(CanvasScene, UpdateRectangles)
{
    TQzCanvasScene s;
    s.Init(TRect(0, 0, 100, 100), nullptr);
    s.ClipRect = TRect(10, 10, 20, 20);
    s.AddUpdateRect(TRect(30, 30, 30, 40)); // empty
    // The view's right edge, 100, is exclusive, so a rectangle that starts there shares no pixel
    // with it.
    s.AddUpdateRect(TRect(100, 0, 120, 10)); // touches the view only
    s.AddUpdateRect(TRect(-50, -50, -10, -10)); // outside
    EXPECT_TRUE(s.UpdateRects.empty());
    s.AddUpdateRect(TRect(50, 60, 150, 70)); // kept as given, not clipped
    s.AddUpdateRect(TRect(60, 60, 70, 70)); // within the first
    s.AddUpdateRect(TRect(5, 5, 8, 8));
    EXPECT_EQ(s.UpdateRects, (std::vector<TRect> { TRect(50, 60, 150, 70), TRect(5, 5, 8, 8) }));
    // The clip rectangle spans what was accepted: left and top 5 come from the last rectangle,
    // right 150 and bottom 70 from the first.
    EXPECT_EQ(s.ClipRect, TRect(5, 5, 150, 70));

    // The amounts are left, top, right and bottom, and unlike adding, expanding does clip to the
    // view. The first rectangle would reach 160 and 110 and stops at 100; the second would start
    // at -5 and stops at 0.
    s.ExpandUpdateRects(10, 10, 10, 40);
    EXPECT_EQ(s.UpdateRects, (std::vector<TRect> { TRect(40, 50, 100, 100), TRect(0, 0, 18, 48) }));
}

// A scroll widens each old rectangle in the direction of movement and adds the uncovered strip
// over the full width or height. The pointers are set up for copying the remaining pixels: 3
// columns of 4 bytes are 12, 2 rows of 400 bytes are 800. Whichever pointer has to move goes
// forward in memory, with a negative stride as well.
TEST(CanvasScene, ScrollUpdateRectanglesMoveTheCopyPointers)
{
    struct Case {
        int dx, dy, stride;
        ptrdiff_t src, dest; // how far each pointer moves
        std::vector<TRect> rects;
    } cases[] = {
        { 3, 0, 400, 0, 12, { TRect(10, 10, 23, 20), TRect(0, 0, 3, 50) } },
        { -3, 0, 400, 12, 0, { TRect(7, 10, 20, 20), TRect(97, 0, 100, 50) } },
        { 0, 2, 400, 0, 800, { TRect(10, 10, 20, 22), TRect(0, 0, 100, 2) } },
        { 0, -2, 400, 800, 0, { TRect(10, 8, 20, 20), TRect(0, 48, 100, 50) } },
        // Rows running bottom-up swap which pointer moves for dy.
        { 0, 2, -400, 800, 0, { TRect(10, 10, 20, 22), TRect(0, 0, 100, 2) } },
        { 0, -2, -400, 0, 800, { TRect(10, 8, 20, 20), TRect(0, 48, 100, 50) } },
    };
    for (const Case& c : cases) {
        TQzCanvasScene s;
        s.Init(TRect(0, 0, 100, 50), nullptr);
        s.UpdateRects = { TRect(10, 10, 20, 20) };
        uint8_t buffer[1];
        uint8_t* src = buffer;
        uint8_t* dest = buffer;
        s.AddScrollUpdateRects(c.dx, c.dy, 100, 50, c.stride, &src, &dest);
        EXPECT_EQ(src - buffer, c.src) << c.dx << "," << c.dy << "," << c.stride;
        EXPECT_EQ(dest - buffer, c.dest) << c.dx << "," << c.dy << "," << c.stride;
        EXPECT_EQ(s.UpdateRects, c.rects) << c.dx << "," << c.dy << "," << c.stride;
    }
    TQzCanvasScene s;
    s.Init(TRect(0, 0, 100, 50), nullptr);
    // Without pixels to copy both pointers may be null. The strips are still added, one for each
    // direction.
    s.AddScrollUpdateRects(1, 1, 100, 50, 400, nullptr, nullptr);
    EXPECT_EQ(s.UpdateRects.size(), 2u);
}

TEST(Canvas, VisibilityFollowsClipAndUpdateRectangles)
{
    std::unique_ptr<TQzCanvas> c = NewTestCanvas(TRect(0, 0, 400, 300));
    EXPECT_TRUE(c->CanvasRectInView(TRect(10, 10, 20, 20)));
    EXPECT_FALSE(c->CanvasRectInView(TRect(400, 0, 410, 10))); // touches only
    // Once there are update rectangles, a rectangle must meet one of them; lying within the view
    // is no longer enough.
    c->Scene.UpdateRects = { TRect(100, 100, 200, 200) };
    EXPECT_FALSE(c->CanvasRectInView(TRect(10, 10, 20, 20)));
    EXPECT_TRUE(c->CanvasRectInView(TRect(150, 150, 160, 160)));
    // Drawing coordinates go through the current matrix and are widened by
    // half a pixel.
    c->ScaleTransform(2, 2);
    // Scaled by 2 this is 150 to 160, inside the update rectangle.
    EXPECT_TRUE(c->DocumentRectInView(TRectF(75, 75, 80, 80)));
    EXPECT_FALSE(c->DocumentRectInView(TRectF(10, 10, 20, 20)));
    // 50.1 scales to 100.2, just over the update rectangle's edge at 100.
    EXPECT_TRUE(c->DocumentRectInView(TRectF(40, 40, 50.1f, 50.1f)));
}

TEST(Canvas, ClearFillsTheDirtyDeviceArea)
{
    TLogScope scope;
    std::unique_ptr<TQzCanvas> c = NewTestCanvas(TRect(0, 0, 400, 300));
    c->Scene.UpdateRects = { TRect(100, 100, 200, 150), TRect(0, 0, 10, 10) };
    c->TranslateTransform(10, 20);
    c->ScaleTransform(2, 2);
    scope.Log.Clear();
    c->Clear(0xFFFFFFFF);
    // The fill is drawn through the current matrix, so each device rectangle is first taken back
    // through its inverse: (100 - 10) / 2 = 45 and (100 - 20) / 2 = 40. In the second, (0 - 10) /
    // 2 = -5 and (0 - 20) / 2 = -10.
    EXPECT_EQ(scope.Log.With("FillPath"),
        (std::vector<std::string> { "c0 FillPath FFFFFFFF M45,40 L95,40 L95,65 L45,65 Z",
            "c0 FillPath FFFFFFFF M-5,-10 L0,-10 L0,-5 L-5,-5 Z" }));
    // Without update rectangles the whole view is cleared, and with an identity matrix the path
    // shows the device coordinates unchanged.
    c->Scene.UpdateRects.clear();
    c->CurrentMatrix()->Reset();
    scope.Log.Clear();
    c->Clear(0xFF000000);
    EXPECT_EQ(scope.Log.With("FillPath"),
        (std::vector<std::string> { "c0 FillPath FF000000 M0,0 L400,0 L400,300 L0,300 Z" }));
}

TEST(Canvas, StateAndMatrices)
{
    TLogScope scope;
    std::unique_ptr<TQzCanvas> c = NewTestCanvas();
    // Restoring with nothing saved changes nothing; the stack still works.
    c->TranslateTransform(5, 6);
    c->RestoreState();
    EXPECT_EQ(c->CurrentMatrix()->dx, 5);
    // Two saves need two restores: the first undoes the scaling, the second the rotation, and the
    // translation made before both stays.
    c->SaveState();
    c->SaveState();
    c->ScaleTransform(3, 3);
    c->RestoreState();
    EXPECT_EQ(c->CurrentMatrix()->m11, 1);
    c->RotateTransform(90);
    c->RestoreState();
    EXPECT_EQ(c->CurrentMatrix()->Flags, TQzMatrixFlag::mfTranslation);
    EXPECT_EQ(c->CurrentMatrix()->dx, 5);

    // Identity scales and translations are left out.
    scope.Log.Clear();
    // Factors and distances this close to identity are treated as such, so no matrix call reaches
    // the log.
    c->ScaleTransform(1, 1.00001f);
    c->TranslateTransform(0, 0.00001f);
    EXPECT_TRUE(scope.Log.With("Matrix").empty());

    // The new matrix is applied first: scale, then the translation before.
    c->ScaleTransform(2, 3);
    // (1, 1) is scaled to (2, 3) and then moved by (5, 6), giving (7, 9). In the other order it
    // would be (12, 21).
    const plat::TPointF p = c->CurrentMatrix()->TransformPoint(plat::TPointF(1, 1));
    EXPECT_EQ(p.X, 7);
    EXPECT_EQ(p.Y, 9);
    EXPECT_EQ(c->CurrentScale(), 2);
    TQzMatrixData m;
    m.Init(1, 0, 0, 1, 4, 4);
    // With false the matrix replaces the current one; combined with it, the scale of 2 would still
    // show in m11.
    c->MatrixTransform(m, false);
    EXPECT_EQ(c->CurrentMatrix()->dx, 4);
    EXPECT_EQ(c->CurrentMatrix()->m11, 1);
}

TEST(Canvas, TheBaseLeavesDrawingToTheBackEnds)
{
    // The base class can be created itself, so an operation that a back end lacks shows up as an
    // exception when it is called, not when the program is built.
    std::unique_ptr<TQzCanvas> base = TQzCanvasClassType::Of<TQzCanvas>()->Create();
    TQzPen pen(0xFF000000, 1);
    TQzBrush brush(0xFF000000);
    // The temporary paths are freed on the way out (the sanitizer build
    // reports a leak otherwise).
    EXPECT_THROW(base->DrawLine(&pen, 0, 0, 1, 1), plat::EAbstractError);
    EXPECT_THROW(base->FillRoundRect(&brush, TRectF(0, 0, 5, 5), 2, 2), plat::EAbstractError);
    EXPECT_THROW(base->DrawString(u"a", TRectF(), nullptr, TQzTextStyle {}, 1, 1), plat::EAbstractError);
    EXPECT_THROW(base->ClassType()->MeasureString(u"a", nullptr, TQzTextStyle {}, 1, 1, 1), plat::EAbstractError);
    EXPECT_THROW(base->ClassType()->InstalledFonts(), plat::EAbstractError);
    // These two are optional for a back end: the base answers with false or null, which callers
    // have to expect, and does not raise.
    EXPECT_FALSE(base->Print(nullptr, u""));
    EXPECT_EQ(base->CreateTextObject(u"a", nullptr, TQzTextStyle {}, TRectF(), 1, 1), nullptr);

    using enum TQzCanvasFlag;
    EXPECT_EQ(
        base->ClassType()->GetFlags(), (TQzCanvasFlags { qcfNeedBuffer, qcfCacheTextWidth, qcfScaleCanvasDrawing }));
    // A class prints through itself unless it names another class for that.
    EXPECT_EQ(base->ClassType()->PrintCanvasClass(), base->ClassType());
    EXPECT_EQ(base->ClassType()->SharedFontCollection(), nullptr);
    EXPECT_EQ(base->ClassType()->CreateFontCollection()->CanvasClass, base->ClassType());
    // This reads a global variable, so a test that sets a default class has to put back null.
    EXPECT_EQ(QzDefaultCanvasClass, nullptr);
}

TEST(Canvas, SharedPenAndBrush)
{
    std::unique_ptr<TQzCanvas> c = NewTestCanvas();
    TQzPen* pen = c->GetPen(0xFF0000FF, 2);
    pen->SetDashes({ 4, 2 });
    pen->SetStyle(TQzPenStyle::qpsDash);
    pen->SetLineCap(TQzLineCap::lcRound);
    pen->SetDashOffset(3);
    // The canvas has a single pen that it hands out again with the new colour and width. A pointer
    // kept from an earlier call therefore changes under its holder.
    TQzPen* again = c->GetPen(0xFF00FF00, 1);
    EXPECT_EQ(again, pen);
    EXPECT_EQ(again->Color(), 0xFF00FF00u);
    EXPECT_EQ(again->Width(), 1);
    EXPECT_TRUE(again->Dashes.empty());
    EXPECT_EQ(again->Style(), TQzPenStyle::qpsSolid);
    EXPECT_EQ(again->LineCap(), TQzLineCap::lcFlat);
    // Dashes, style and cap are reset on each request, but the dash offset is carried over. Code
    // that sets one must set it back if the next user should start at 0.
    EXPECT_EQ(again->DashOffset(), 3);
    TQzBrush* brush = c->GetBrush(1);
    EXPECT_EQ(c->GetBrush(0xFF123456), brush);
    EXPECT_EQ(brush->Color(), 0xFF123456u);

    EXPECT_FALSE(c->HasImageColorMatrix());
    TQzColorMatrix cm;
    cm.M[4][4] = 1;
    c->SetImageColorMatrix(cm);
    ASSERT_TRUE(c->HasImageColorMatrix());
    EXPECT_EQ(c->ImageColorMatrix()->M[4][4], 1);
}

TEST(Canvas, PagingTurnsPagesToTheRequestedOrientation)
{
    std::unique_ptr<TQzCanvas> c = NewTestCanvas();
    c->BeginPaging(210, 297, 96);
    EXPECT_TRUE(c->Paged());
    EXPECT_EQ(c->PageCount(), 1);
    // Millimetres become pixels by way of inches: 210 / 25.4 * 96 = 793.7, rounded to 794, and 297
    // gives 1122.5, rounded to 1123.
    EXPECT_EQ(c->PageWidthPixels(), 794);
    EXPECT_EQ(c->PageHeightPixels(), 1123);
    c->NewPage(coLandscape);
    EXPECT_EQ(c->GetPage(1)->WidthMM, 297);
    EXPECT_EQ(c->GetPage(1)->HeightMM, 210);
    // Pages are fetched by an index from 0 but numbered from 1.
    EXPECT_EQ(c->GetPage(1)->Number, 2);
    // The canvas goes on in the new orientation.
    EXPECT_EQ(c->PageWidthMM(), 297);
    EXPECT_EQ(c->PageWidthPixels(), 1123);
    // The default orientation means that of the page before, here landscape.
    c->NewPage(coDefault);
    EXPECT_EQ(c->GetPage(2)->WidthMM, 297);
    // Width and height are exchanged when the orientation differs. The page is landscape already,
    // so asking for it again must not turn it back.
    c->NewPage(coLandscape);
    EXPECT_EQ(c->GetPage(3)->WidthMM, 297);
    c->NewPage(coPortrait);
    EXPECT_EQ(c->GetPage(4)->WidthMM, 210);
    EXPECT_EQ(c->PageHeightMM(), 297);
    // Five pages exist by now, so 4 is the last valid index.
    EXPECT_THROW(c->GetPage(5), plat::EListError);
    EXPECT_THROW(c->GetPage(-1), plat::EListError);
    // Paging that begins again drops the earlier pages and starts with one of the new size.
    c->BeginPaging(100, 100, 300);
    EXPECT_EQ(c->PageCount(), 1);
    EXPECT_EQ(c->GetPage(0)->DPI, 300);
}

TEST(Canvas, SavetoPDFCreatesTheFile)
{
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "qzcanvas_savetopdf_test.pdf";
    // A file left by an interrupted run would make the existence check pass without the call
    // having done anything.
    std::filesystem::remove(file);
    std::unique_ptr<TQzCanvas> c = NewTestCanvas();
    c->SavetoPDF(plat::UTF8ToString(file.string()));
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(std::filesystem::file_size(file), 0u);
    std::filesystem::remove(file);
    // The file has just been removed, so the path leads through a directory that does not exist
    // and cannot be created in.
    EXPECT_THROW(c->SavetoPDF(plat::UTF8ToString((file / "no" / "such").string())), plat::EFCreateError);
}

TEST(CanvasFonts, HasFontStripsStyleWords)
{
    // Beside ASCII names: one past ASCII and one longer than 64 letters,
    // which are lowered by the full mapping.
    const plat::String longName(70, u'q');
    TTestCanvas::Fonts() = { u"DejaVu Sans", u"Nimbus Sans Narrow", u"Liberation Mono", u"Überschrift Sans", longName };
    TQzCanvasClass cls = TestCanvasClass();
    // The set of installed names is filled once and then kept; without clearing it, names from an
    // earlier test would answer for the list set above.
    cls->InstalledFonts().Clear();
    // A name counts as installed if it is found as given or after style endings are cut off. The
    // comparison ignores case but takes the whole remaining name, so the beginning of an installed
    // name does not match.
    struct Case {
        const char16_t* Name;
        bool Has;
    } cases[] = {
        { u"DejaVu Sans", true },
        { u"dejavu sans", true },
        { u"DejaVu Sans Light", true },
        { u"DejaVu Sans Bold", true },
        { u"DejaVu Sans Regular", true },
        { u"Nimbus Sans Narrow", true }, // installed as it is
        { u"Liberation Mono Narrow Bold", false }, // " narrow" is cut before " bold", not after
        // Each ending is cut once, in its turn: " light" comes after " bold".
        { u"Liberation Mono Light Bold", true },
        { u"Liberation Mono Bold Light", false },
        { u"DejaVu Sans Condensed", false },
        { u"Courier", false },
        { u"ÜBERSCHRIFT SANS Bold", true },
        { u"Überschrift", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(cls->HasFont(c.Name), c.Has) << plat::StringToUTF8(c.Name);
    // 70 letters match the installed name and 69 don't, so a long name is compared to its end.
    EXPECT_TRUE(cls->HasFont(plat::String(70, u'Q') + u" Light"));
    EXPECT_FALSE(cls->HasFont(plat::String(69, u'Q') + u" Light"));
    EXPECT_TRUE(cls->InstalledFonts().Contains(u"nimbus sans narrow"));
}

TEST(CanvasFonts, GenericFamilies)
{
    // Generic names are matched whole and without regard to case: "Serif Pro" keeps its name
    // although it begins with one of them. Names that aren't generic pass through unchanged.
    struct Case {
        const char16_t* Family;
        const char16_t* Font;
    } cases[] = {
        { u"SERIF", u"Times New Roman" },
        { u"times", u"Times New Roman" },
        { u"Monospace", u"Courier New" },
        { u"sans-serif", u"Arial" },
        { u"system-ui", u"Segoe UI" },
        { u"cursive", u"Lucida Calligraphy" },
        { u"fantasy", u"Harrington" },
        { u"Serif Pro", u"Serif Pro" },
        { u"DejaVu Sans", u"DejaVu Sans" },
    };
    for (const Case& c : cases) {
        // A fresh string for each case, because the call replaces the name in place.
        plat::String family = c.Family;
        TestCanvasClass()->DecodeFontFamily(family);
        EXPECT_EQ(family, c.Font);
    }
}

// A canvas class with a class operation of its own, as the recording canvas
// adds its reference class.
class TRefCanvas : public TTestCanvas {
public:
    // Class operations are static methods that receive the class handle they were called on, which
    // does the work of a virtual class method.
    static TQzCanvasClass RefCanvas(TQzCanvasClass) { return TestCanvasClass(); }
    // Passed on to the reference class.
    static TQzCanvasFlags GetFlags(TQzCanvasClass Self)
    {
        // The cast holds when the handle was made by TQzRefCanvasClassType::Of, as in the test
        // below. A plain canvas class handle has no RefCanvas to call.
        return static_cast<const TQzRefCanvasClassType*>(Self)->RefCanvas()->GetFlags()
            - TQzCanvasFlags { TQzCanvasFlag::qcfNeedBuffer };
    }
};

TEST(CanvasClass, HandlesMakeCanvasesAndDispatchClassOperations)
{
    TQzCanvasClass cls = TestCanvasClass();
    // Asking twice for the same class yields the same handle, so handles can be compared as
    // pointers.
    EXPECT_EQ(cls, TQzCanvasClassType::Of<TTestCanvas>());
    std::unique_ptr<TQzCanvas> c = cls->Create();
    EXPECT_EQ(c->ClassType(), cls);
    EXPECT_NE(dynamic_cast<TTestCanvas*>(c.get()), nullptr);
    // Replaced and inherited class operations side by side.
    EXPECT_EQ(cls->BitmapClass(), TQzBitmapClassType::Of<TTestBitmap>());
    EXPECT_EQ(cls->PathClass(), TQzPathClassType::Of<TQzCustomPath>());

    const TQzRefCanvasClassType* ref = TQzRefCanvasClassType::Of<TRefCanvas>();
    std::unique_ptr<TQzCanvas> r = ref->Create();
    EXPECT_EQ(r->ClassType(), ref);
    EXPECT_EQ(ref->RefCanvas(), cls);
    // The reference class reports the three flags of the base, and GetFlags above takes the buffer
    // flag away.
    EXPECT_EQ(
        ref->GetFlags(), (TQzCanvasFlags { TQzCanvasFlag::qcfCacheTextWidth, TQzCanvasFlag::qcfScaleCanvasDrawing }));
    // A class operation of the base that calls another reaches the derived
    // class's one: HasFont fills the set from TTestCanvas::GetFonts.
    TTestCanvas::Fonts() = { u"Zapf Test" };
    TTestCanvas::InstalledFonts(cls).Clear();
    EXPECT_TRUE(ref->HasFont(u"zapf test bold"));
}

TEST(CanvasUnit, StartsAndStopsItsSharedState)
{
    // The shared state is counted, and something else in the program may have started it already,
    // so the checks are relative to this value.
    const int before = QzCanvasStartCount();
    QzCanvasStartup();
    EXPECT_EQ(QzCanvasStartCount(), before + 1);
    class TService : public plat::TInterfacedObject, public IQzFontService {
        TQzBytes ConvertFont(const plat::String&, const TQzBytes& Data) override { return Data; }
    };
    TQzCanvas::RegisterFontService(IQzFontServicePtr(new TService));
    EXPECT_TRUE(TQzCanvas::FontService());
    QzCanvasShutdown();
    // The font service is dropped when the last start is undone. With an earlier start still open
    // it stays registered, and nothing can be said about it here.
    if (before == 0) {
        EXPECT_FALSE(TQzCanvas::FontService());
    }
    // Takes the local service out in the case where the shutdown left it registered, so that later
    // tests don't meet it.
    TQzCanvas::RegisterFontService(nullptr);
}

} // namespace
