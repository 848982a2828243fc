// The drawing layer: matrices and paths, fills, strokes, clips and layers
// into bitmaps, glyph runs at the advances the font service measured, and
// PDF pages.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/graphics/drawing.h"
#include "platform/platform.h"
#include "qz_test_data.h"

using namespace plat;

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlack = 0xFF000000u;

std::string BoxFont()
{
    return QZ_TEST_DATA "/fonts/QzBox.ttf";
}

int Red(uint32_t p)
{
    return int((p >> 16) & 0xFF);
}
int Blue(uint32_t p)
{
    return int(p & 0xFF);
}

// The box around the pixels that differ from the background.
TDrawRect Ink(const TBitmap32& b, uint32_t background)
{
    int l = b.Width(), t = b.Height(), r = -1, bt = -1;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            if (b.Pixel(x, y) != background) {
                l = std::min(l, x);
                t = std::min(t, y);
                r = std::max(r, x + 1);
                bt = std::max(bt, y + 1);
            }
    if (r < 0)
        return {};
    return { double(l), double(t), double(r), double(bt) };
}

} // namespace

TEST(DrawMatrix, ComposesAndInverts)
{
    const TDrawMatrix scale = TDrawMatrix::Scaling(2, 3);
    const TDrawMatrix move = TDrawMatrix::Translation(10, 20);
    struct {
        TDrawMatrix M;
        double X, Y, WantX, WantY;
    } cases[] = {
        { scale.Then(move), 1, 1, 12, 23 }, // scaled first
        { move.Then(scale), 1, 1, 22, 63 }, // moved first
        { TDrawMatrix::Rotation(M_PI / 2), 1, 0, 0, 1 }, // clockwise on screen
    };
    for (const auto& c : cases) {
        double x = c.X, y = c.Y;
        c.M.Apply(x, y);
        EXPECT_NEAR(x, c.WantX, 1e-9);
        EXPECT_NEAR(y, c.WantY, 1e-9);
        TDrawMatrix inv;
        ASSERT_TRUE(c.M.Invert(inv));
        inv.Apply(x, y);
        EXPECT_NEAR(x, c.X, 1e-9);
        EXPECT_NEAR(y, c.Y, 1e-9);
    }
    TDrawMatrix inv;
    EXPECT_FALSE(TDrawMatrix::Scaling(0, 1).Invert(inv));
    EXPECT_TRUE(inv.IsIdentity());
}

TEST(DrawPath, ArcsRectanglesAndBounds)
{
    TDrawPath arc;
    arc.Arc(50, 50, 20, 10, 0, M_PI);
    double x, y;
    arc.CurrentPoint(x, y);
    EXPECT_NEAR(x, 30, 1e-9);
    EXPECT_NEAR(y, 50, 1e-9);
    // The lowest point of the half ellipse drawn clockwise is near y = 60.
    const TDrawRect ext = TDrawContext::FillExtents(arc);
    EXPECT_NEAR(ext.Bottom, 60, 0.05);
    EXPECT_NEAR(ext.Top, 50, 1e-6);

    TDrawRect r;
    TDrawPath rect;
    rect.Rectangle(1, 2, 3, 4);
    ASSERT_TRUE(rect.IsAxisRectangle(r));
    EXPECT_EQ(r, (TDrawRect { 1, 2, 4, 6 }));
    TDrawPath slanted;
    slanted.MoveTo(0, 0);
    slanted.LineTo(10, 0);
    slanted.LineTo(12, 10);
    slanted.LineTo(0, 10);
    slanted.Close();
    EXPECT_FALSE(slanted.IsAxisRectangle(r));
    TDrawPath two;
    two.Rectangle(0, 0, 5, 5);
    two.Rectangle(10, 10, 5, 5);
    EXPECT_FALSE(two.IsAxisRectangle(r));
    EXPECT_EQ(two.Bounds(), (TDrawRect { 0, 0, 15, 15 }));
    EXPECT_EQ(TDrawPath().Bounds(), TDrawRect {});
}

TEST(DrawContext, FillsClipsAndRestores)
{
    TBitmap32 b(20, 20, kWhite);
    TDrawContext dc(b);
    TDrawPath square;
    square.Rectangle(2, 2, 6, 6);
    dc.Fill(square, TDrawPaint::Solid(0xFFFF0000u));

    dc.Save();
    dc.ClipRect({ 10, 10, 15, 15 });
    TDrawPath all;
    all.Rectangle(0, 0, 20, 20);
    dc.Fill(all, TDrawPaint::Solid(0xFF0000FFu));
    dc.Restore();
    // After Restore the clip is gone again.
    dc.SetMatrix(TDrawMatrix::Translation(0, 12));
    TDrawPath bar;
    bar.Rectangle(0, 6, 4, 2);
    dc.Fill(bar, TDrawPaint::Solid(0xFF00FF00u));
    dc.Restore(); // nothing saved: no effect
    dc.Flush();

    EXPECT_EQ(b.Pixel(2, 2), 0xFFFF0000u);
    EXPECT_EQ(b.Pixel(7, 7), 0xFFFF0000u);
    EXPECT_EQ(b.Pixel(8, 8), kWhite);
    EXPECT_EQ(b.Pixel(10, 10), 0xFF0000FFu);
    EXPECT_EQ(b.Pixel(14, 14), 0xFF0000FFu);
    EXPECT_EQ(b.Pixel(15, 15), kWhite);
    EXPECT_EQ(b.Pixel(9, 9), kWhite);
    EXPECT_EQ(b.Pixel(1, 18), 0xFF00FF00u);
    EXPECT_EQ(b.Pixel(1, 17), kWhite);
}

// A rectangle filled without a path has the pixels of the same rectangle
// filled as a path: aligned or not, under a scale, inside a clip, with a
// bitmap paint at half opacity.
TEST(DrawContext, FillRectIsTheRectanglesPathFilled)
{
    TBitmap32 pattern(2, 2, 0xFF0000FFu);
    pattern.SetPixel(0, 0, 0xFFFF0000u);
    struct TCase {
        TDrawRect R;
        double Scale;
        bool Clip;
        bool Bitmap;
    };
    const TCase cases[] = {
        { { 2, 3, 12, 5 }, 1, false, false },
        { { 2.3, 3.6, 12.7, 5.2 }, 1, false, false },
        { { 2.3, 3.6, 12.7, 5.2 }, 1.5, false, false },
        { { 0, 0, 20, 20 }, 1, true, false },
        { { 1.5, 1.5, 17.25, 9 }, 1, false, true },
    };
    for (const TCase& c : cases) {
        TBitmap32 a(20, 20, kWhite), b(20, 20, kWhite);
        for (TBitmap32* target : { &a, &b }) {
            TDrawContext dc(*target);
            if (c.Clip)
                dc.ClipRect({ 4, 5, 11.5, 9 });
            dc.SetMatrix(TDrawMatrix::Scaling(c.Scale, c.Scale));
            TDrawPaint paint = TDrawPaint::Solid(0xFF336699u);
            if (c.Bitmap) {
                paint = TDrawPaint::Bitmap(pattern, TExtend::Repeat, TFilter::Nearest);
                paint.Opacity = 0.5;
            }
            if (target == &a)
                dc.FillRect(c.R, paint);
            else {
                TDrawPath p;
                p.Rectangle(c.R.Left, c.R.Top, c.R.Width(), c.R.Height());
                dc.Fill(p, paint);
            }
            dc.Flush();
        }
        int differing = 0, inked = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                differing += a.Pixel(x, y) != b.Pixel(x, y);
                inked += a.Pixel(x, y) != kWhite;
            }
        EXPECT_EQ(differing, 0) << c.R.Left << "," << c.R.Top;
        EXPECT_GT(inked, 0) << c.R.Left << "," << c.R.Top;
    }
}

TEST(DrawContext, FillRulesAndHitTests)
{
    TDrawPath nested;
    nested.Rectangle(0, 0, 10, 10);
    nested.Rectangle(2, 2, 6, 6);
    EXPECT_TRUE(TDrawContext::InFill(nested, TFillRule::Winding, 5, 5));
    EXPECT_FALSE(TDrawContext::InFill(nested, TFillRule::EvenOdd, 5, 5));
    EXPECT_TRUE(TDrawContext::InFill(nested, TFillRule::EvenOdd, 1, 1));
    TStrokeStyle wide;
    wide.Width = 4;
    EXPECT_TRUE(TDrawContext::InStroke(nested, wide, 1, 5));
    EXPECT_FALSE(TDrawContext::InStroke(nested, wide, 5, 5));

    TBitmap32 b(10, 10, kWhite);
    TDrawContext dc(b);
    dc.Fill(nested, TDrawPaint::Solid(kBlack), TFillRule::EvenOdd);
    dc.Flush();
    EXPECT_EQ(b.Pixel(5, 5), kWhite);
    EXPECT_EQ(b.Pixel(1, 1), kBlack);
}

TEST(DrawContext, AntialiasingCopyModeAndClear)
{
    TBitmap32 soft(10, 4, kWhite), hard(10, 4, kWhite);
    TDrawPath half;
    half.Rectangle(2.5, 0, 4, 4);
    {
        TDrawContext dc(soft);
        dc.Fill(half, TDrawPaint::Solid(kBlack));
    }
    {
        TDrawContext dc(hard);
        dc.SetAntialias(false);
        EXPECT_FALSE(dc.Antialias());
        dc.Fill(half, TDrawPaint::Solid(kBlack));
    }
    const int edge = Red(soft.Pixel(2, 1));
    EXPECT_GT(edge, 100);
    EXPECT_LT(edge, 160);
    EXPECT_TRUE(hard.Pixel(2, 1) == kBlack || hard.Pixel(2, 1) == kWhite);

    // Copy mode replaces, so a half-transparent colour stays as given;
    // Clear ignores the matrix but keeps to the clip.
    TBitmap32 b(10, 10, kWhite);
    TDrawContext dc(b);
    dc.SetCopyMode(true);
    TDrawPath p;
    p.Rectangle(0, 0, 5, 5);
    dc.Fill(p, TDrawPaint::Solid(0x80FF0000u));
    dc.SetCopyMode(false);
    dc.SetMatrix(TDrawMatrix::Scaling(4, 4));
    dc.ClipRect({ 1.5, 0, 2.5, 1 }); // device 6 .. 10
    dc.Clear(0x00000000u);
    dc.Flush();
    EXPECT_EQ(b.Pixel(1, 1), TBitmap32::Premultiply(0x80FF0000u));
    EXPECT_EQ(b.Pixel(7, 2), 0u);
    EXPECT_EQ(b.Pixel(5, 2), kWhite);
    EXPECT_EQ(b.Pixel(7, 5), kWhite);
}

TEST(DrawContext, GradientsRunBetweenTheirPoints)
{
    TBitmap32 b(101, 20, kWhite);
    TDrawContext dc(b);
    TDrawPath all;
    all.Rectangle(0, 0, 101, 10);
    dc.Fill(all, TDrawPaint::Linear(0, 0, 101, 0, { { 0, 0xFFFF0000u }, { 1, 0xFF0000FFu } }));
    TDrawPath lower;
    lower.Rectangle(0, 10, 101, 10);
    // Reflected: the second period runs back.
    TDrawPaint mirrored = TDrawPaint::Linear(0, 0, 50, 0, { { 0, kBlack }, { 1, kWhite } }, TExtend::Reflect);
    dc.Fill(lower, mirrored);
    dc.Flush();
    EXPECT_GT(Red(b.Pixel(0, 5)), 250);
    EXPECT_LT(Blue(b.Pixel(0, 5)), 5);
    EXPECT_GT(Blue(b.Pixel(100, 5)), 250);
    EXPECT_NEAR(Red(b.Pixel(50, 5)), 128, 4);
    EXPECT_LT(Red(b.Pixel(0, 15)), 5);
    EXPECT_GT(Red(b.Pixel(49, 15)), 245);
    EXPECT_LT(Red(b.Pixel(99, 15)), 10);

    TBitmap32 r(41, 41, kWhite);
    TDrawContext rc(r);
    TDrawPath box;
    box.Rectangle(0, 0, 41, 41);
    rc.Fill(box, TDrawPaint::Radial(20.5, 20.5, 20.5, 20.5, 20, { { 0, kBlack }, { 1, kWhite } }));
    rc.Flush();
    EXPECT_LT(Red(r.Pixel(20, 20)), 10);
    EXPECT_NEAR(Red(r.Pixel(30, 20)), 128, 8);
    EXPECT_GT(Red(r.Pixel(0, 0)), 250); // padded beyond the circle
}

TEST(DrawContext, DashesCapsAndBitmaps)
{
    TBitmap32 b(40, 10, kWhite);
    TDrawContext dc(b);
    TDrawPath line;
    line.MoveTo(0, 5);
    line.LineTo(40, 5);
    TStrokeStyle dashed;
    dashed.Width = 2;
    dashed.Dashes = { 4, 4 };
    dc.Stroke(line, TDrawPaint::Solid(kBlack), dashed);
    dc.Flush();
    EXPECT_EQ(b.Pixel(1, 4), kBlack);
    EXPECT_EQ(b.Pixel(5, 4), kWhite);
    EXPECT_EQ(b.Pixel(9, 5), kBlack);
    EXPECT_EQ(b.Pixel(1, 6), kWhite);

    // A 2 x 2 bitmap drawn four times its size, nearest neighbour, half
    // opaque; then a part of it at its own size.
    TBitmap32 src(2, 2);
    src.SetPixel(0, 0, 0xFFFF0000u);
    src.SetPixel(1, 0, 0xFF00FF00u);
    src.SetPixel(0, 1, 0xFF0000FFu);
    src.SetPixel(1, 1, kBlack);
    TBitmap32 t(10, 10, kWhite);
    TDrawContext tc(t);
    tc.DrawBitmap(src, { 0, 0, 2, 2 }, { 0, 0, 8, 8 }, 1, TFilter::Nearest);
    tc.DrawBitmap(src, { 1, 1, 2, 2 }, { 9, 9, 10, 10 }, 0.5, TFilter::Nearest);
    tc.Flush();
    EXPECT_EQ(t.Pixel(3, 3), 0xFFFF0000u);
    EXPECT_EQ(t.Pixel(4, 3), 0xFF00FF00u);
    EXPECT_EQ(t.Pixel(3, 7), 0xFF0000FFu);
    EXPECT_EQ(t.Pixel(8, 8), kWhite);
    EXPECT_NEAR(Red(t.Pixel(9, 9)), 128, 1);
}

TEST(DrawContext, GroupsCompositeAtTheirOpacity)
{
    TBitmap32 b(10, 10, kWhite);
    TDrawContext dc(b);
    dc.PushGroup();
    TDrawPath a, c;
    a.Rectangle(0, 0, 6, 10);
    c.Rectangle(4, 0, 6, 10);
    dc.Fill(a, TDrawPaint::Solid(kBlack));
    dc.Fill(c, TDrawPaint::Solid(kBlack));
    dc.Save(); // closed with the group
    dc.ClipRect({ 0, 0, 1, 1 });
    dc.PopGroup(0.5);
    EXPECT_EQ(dc.SaveDepth(), 0);
    dc.Flush();
    // The overlap is not darker than the rest: the group is blended once.
    EXPECT_NEAR(Red(b.Pixel(1, 5)), 128, 1);
    EXPECT_EQ(b.Pixel(5, 5), b.Pixel(1, 5));
    EXPECT_EQ(b.Pixel(8, 5), b.Pixel(1, 5));
}

TEST(DrawContext, GlyphsInkTheMeasuredBox)
{
    TFontService service;
    const TFontHandle box = service.AddFontFile(u"", UTF8ToString(BoxFont()));
    // The box font: every glyph is a box one em wide from the descent to
    // the ascent, so the ink is exactly the measured box.
    const TGlyphRun run = box->ShapeText(u"abc", 20);
    ASSERT_EQ(run.Width, 60);
    TBitmap32 b(80, 30, kWhite);
    {
        TDrawContext dc(b);
        std::vector<TGlyphPlacement> glyphs;
        for (const TShapedGlyph& g : run.Glyphs)
            glyphs.push_back({ g.GlyphId, 10 + g.X, 20 + g.Y });
        dc.DrawGlyphs(box, 20, glyphs, TDrawPaint::Solid(kBlack));
    }
    EXPECT_EQ(Ink(b, kWhite), (TDrawRect { 10, 4, 70, 24 }));
    EXPECT_EQ(b.Pixel(10, 4), kBlack);
    EXPECT_EQ(b.Pixel(69, 23), kBlack);

    // A real face, at a fractional position and under a scale: the ink
    // stays within the advance and the face's ascent and descent.
    const TFontHandle sans = service.Resolve(u"DejaVu Sans");
    for (const char16_t* text : { u"Hamburgefonstiv", u"office W.", u"ÄÖÜ gjpqy" }) {
        const TGlyphRun r = sans->ShapeText(text, 16);
        const TFontMetrics m = sans->Metrics(16);
        TBitmap32 t(600, 80, kWhite);
        TDrawContext dc(t);
        dc.SetMatrix(TDrawMatrix::Scaling(2, 2));
        std::vector<TGlyphPlacement> glyphs;
        for (const TShapedGlyph& g : r.Glyphs)
            glyphs.push_back({ g.GlyphId, 5.3 + g.X, 20.5 + g.Y });
        dc.DrawGlyphs(sans, 16, glyphs, TDrawPaint::Solid(kBlack));
        dc.Flush();
        const TDrawRect ink = Ink(t, kWhite);
        ASSERT_FALSE(ink.IsEmpty()) << "nothing drawn";
        EXPECT_GE(ink.Left, std::floor(2 * 5.3) - 1);
        EXPECT_LE(ink.Right, std::ceil(2 * (5.3 + r.Width)) + 1);
        EXPECT_GE(ink.Top, std::floor(2 * (20.5 - m.Ascent)));
        EXPECT_LE(ink.Bottom, std::ceil(2 * (20.5 + m.Descent)));
    }
}

TEST(DrawContext, PdfPagesHoldWhatIsDrawn)
{
    TPdfDocument doc(200, 100);
    {
        TDrawContext dc(doc);
        EXPECT_EQ(dc.Target(), nullptr);
        TDrawPath p;
        p.Rectangle(10, 10, 50, 50);
        dc.Fill(p, TDrawPaint::Solid(0xFF336699u));
        doc.NextPage();
        doc.SetPageSize(100, 200);
        dc.Fill(p, TDrawPaint::Solid(0xFF996633u));
    }
    const std::string pdf = doc.Finish();
    ASSERT_GT(pdf.size(), 100u);
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    EXPECT_NE(pdf.find("/Count 2"), std::string::npos);
    EXPECT_EQ(doc.Finish(), pdf);
}

// The set-up begun on its own thread while this one asks the service too
// (a private service reads the process-wide tables): what either asks is
// answered as without it, the aliases are in place once it is waited for,
// and a second start or wait does nothing. A family it resolves too is
// found with the aliases (Cambria Math is one of them alone). The set-up
// runs once per process, so the test runs in a process of its own, started
// afresh (not forked from this one, whose fonts may be set up already):
// repeated or shuffled among the others it sees the same first set-up.
// A log of what a sink is handed: one letter a call, and the matrix's
// translation with each shape.
struct TRecordedCalls : TDrawSink {
    std::string Log;
    void Save() override { Log += "S"; }
    void Restore() override { Log += "R"; }
    void ClipPath(const TDrawPath&, TFillRule, const TDrawMatrix& M) override { Log += "C" + At(M); }
    void ResetClip() override { Log += "X"; }
    void Fill(const TDrawPath&, const TDrawPaint&, TFillRule, const TDrawMatrix& M) override { Log += "F" + At(M); }
    void Stroke(const TDrawPath&, const TDrawPaint&, const TStrokeStyle&, const TDrawMatrix& M) override
    {
        Log += "L" + At(M);
    }
    void PaintAll(const TDrawPaint&, const TDrawMatrix&) override { Log += "P"; }
    void DrawBitmap(const TBitmap32&, const TDrawRect&, const TDrawRect&, double, const TDrawMatrix& M) override
    {
        Log += "B" + At(M);
    }
    void DrawGlyphs(const TFontHandle&, double, std::span<const TGlyphPlacement>, const TDrawPaint&, StringView Text,
        const TDrawMatrix&) override
    {
        Log += "G" + StringToUTF8(Text);
    }
    static std::string At(const TDrawMatrix& M) { return "(" + std::to_string(int(M.X0)) + ")"; }
};

TEST(DrawContext, ASinkIsHandedEveryShapeWithItsMatrixAndPairedSaves)
{
    TRecordedCalls sink;
    TDrawRecording rec(50, 50, sink);
    TBitmap32 pixels(2, 2, kBlack);
    {
        TDrawContext dc(rec);
        TDrawPath p;
        p.Rectangle(0, 0, 10, 10);
        dc.Save();
        dc.SetMatrix(TDrawMatrix::Translation(5, 0));
        dc.ClipRect({ 0, 0, 20, 20 });
        // The state stays the context's to answer.
        EXPECT_EQ(dc.ClipExtents(), (TDrawRect { 5, 0, 25, 20 }));
        dc.Fill(p, TDrawPaint::Solid(kBlack));
        dc.FillRect({ 0, 0, 3, 3 }, TDrawPaint::Solid(kBlack));
        dc.PushGroup();
        dc.Save(); // closed with the group
        dc.Stroke(p, TDrawPaint::Solid(kBlack), {});
        dc.PopGroup(0.5);
        dc.PushGroup();
        dc.Restore(); // drops the group and then the first save
        dc.Restore(); // nothing left to restore
        dc.DrawBitmap(pixels, { 0, 0, 2, 2 }, { 0, 0, 4, 4 });
        dc.Clear(kWhite);
        dc.ResetClip();
    }
    EXPECT_EQ(sink.Log, "SC(5)F(5)F(5)SSL(5)RRSRRB(0)PX");
    // Nothing is kept to play back.
    TBitmap32 b(10, 10, kWhite);
    TDrawContext dc(b);
    dc.DrawRecording(rec);
    dc.Flush();
    EXPECT_EQ(Ink(b, kWhite), TDrawRect {});
}

TEST(FontAliases, ASetUpBegunAheadAnswersAsOneDoneInPlace)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::string failed;
            auto check = [&](bool ok, const char* what) {
                if (!ok)
                    failed += std::string(what) + "\n";
            };
            StartFontSetUpAhead({ u"Cambria Math" });
            check(FontSetUpAheadPending(), "pending after the start");
            TFontService service;
            const String mono = service.Resolve(u"monospace")->FamilyName();
            StartFontSetUpAhead();
            JoinFontSetUpAhead();
            JoinFontSetUpAhead();
            check(!FontSetUpAheadPending(), "not pending once waited for");
            check(LoadFontAliases(), "aliases loaded");
            check(SameText(TFontService::Default().Resolve(u"Cambria Math")->FamilyName(), u"DejaVu Serif"),
                "Cambria Math resolved with the aliases");
            check(TFontService::Default().Resolve(u"monospace")->FamilyName() == mono, "monospace as without it");
            // Fontconfig alone gives Segoe UI the system's default sans face.
            check(SameText(service.Resolve(u"Segoe UI")->FamilyName(), u"Liberation Sans"), "Segoe UI");
            std::fputs(failed.c_str(), stderr);
            std::fflush(stderr);
            std::_Exit(failed.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(FontAliases, DocumentFamiliesResolveToInstalledFonts)
{
    ASSERT_TRUE(LoadFontAliases());
    ASSERT_TRUE(LoadFontAliases()); // once per process, answered again
    TFontService service;
    const std::vector<String> installed = service.InstalledFamilies();
    auto isInstalled = [&](const String& name) {
        for (const String& f : installed)
            if (SameText(f, name))
                return true;
        return false;
    };
    for (const char16_t* family : { u"Segoe UI", u"Tahoma", u"Helvetica", u"Times New Roman", u"Courier New",
             u"Cambria Math", u"Arial" }) {
        const TFontHandle face = service.Resolve(family);
        EXPECT_TRUE(isInstalled(face->FamilyName())) << StringToUTF8(family);
    }
    // Serif and monospace names keep their kind.
    EXPECT_NE(service.Resolve(u"Times New Roman")->FamilyName(), service.Resolve(u"Segoe UI")->FamilyName());
    EXPECT_NE(service.Resolve(u"Courier New")->FamilyName(), service.Resolve(u"Segoe UI")->FamilyName());
}
