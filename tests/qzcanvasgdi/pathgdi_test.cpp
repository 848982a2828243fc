// Paths, pens and images of the plain canvas: the recorded form of a path
// (its marks, bounds, clone and the error of a second BeginPath), clips and
// fills drawn from it without anti-aliasing, gradient strips, arcs, the
// geometric-pen rule, and images by format (icon files built here, with
// bitmap and PNG entries) drawn copied, stretched and tiled.

#include <gtest/gtest.h>

#include <string>

#include "gditest.h"
#include "gifbytes.h"
#include "platform/core/exceptions.h"
#include "platform/graphics/imagecodecs.h"
#include "platform/graphics/imagelist.h"
#include "platform/threads/clock.h"
#include "qzcanvas/bitmap/bitmapdata.h"
#include "qzcanvas/bitmap/bmpfile.h"
#include "qzcanvas/paint/brush.h"
#include "qzcanvasgdi/icofile.h"
#include "qzcanvasgdi/imagegdi.h"
#include "qzcanvasgdi/pathgdi.h"
#include "qzcanvasgdi/pengdi.h"

namespace qz::test {
namespace {

TEST(PathGDI, MarksOfOneRectangleOrRoundedRectangle)
{
    TQzPathGDI round(false);
    round.AddRoundRect(2, 3, 20, 10, 4, 3);
    EXPECT_TRUE(round.IsRoundRect());
    EXPECT_FALSE(round.IsRect());
    EXPECT_TRUE(round.HasCurves());
    EXPECT_EQ(round.MarkedRect(), plat::TRect(2, 3, 22, 13));
    EXPECT_EQ(round.RadiusX(), 8);
    EXPECT_EQ(round.RadiusY(), 6);

    TQzPathGDI two(false);
    two.AddRectangle(0, 0, 5, 5);
    EXPECT_TRUE(two.IsRect());
    two.AddRectangle(10, 0, 5, 5);
    EXPECT_FALSE(two.IsRect());
    EXPECT_FALSE(two.HasCurves());
    EXPECT_EQ(two.Points().size(), 8u);

    TQzPathGDI then(false);
    then.AddRectangle(0, 0, 5, 5);
    then.LineTo(9, 9);
    EXPECT_FALSE(then.IsRect());
}

TEST(PathGDI, ClipRectanglesKeepTheirLastRowAndColumn)
{
    for (const bool forClip : { false, true }) {
        SCOPED_TRACE(forClip);
        TQzPathGDI p(forClip);
        p.AddRectangle(-20, -20, 10, 10);
        plat::TRectF b;
        p.GetBounds(b, nullptr);
        // A device leaves the last row and column out of a rectangle's path.
        const float end = forClip ? -10 : -11;
        EXPECT_EQ(b, plat::TRectF(-20, -20, end, end));
        EXPECT_TRUE(p.Ended());
    }
    TQzPathGDI empty(false);
    plat::TRectF b(1, 2, 3, 4);
    empty.GetBounds(b, nullptr);
    EXPECT_EQ(b, plat::TRectF());
    EXPECT_TRUE(empty.Empty());
}

TEST(PathGDI, BeginPathTwiceRaisesAndCloneDrawsAsRecorded)
{
    TQzPathGDI p(false);
    try {
        p.BeginPath();
        ADD_FAILURE() << "no exception";
    } catch (const plat::Exception& e) {
        EXPECT_EQ(e.Message(), u"Duplicate call to BeginPath");
    }
    p.MoveTo(0, 0);
    p.AddBeziers({ { 5, 0 }, { 10, 5 }, { 10, 10 } });
    p.SetFillModeWinding(true);
    std::unique_ptr<TQzPath> c = p.Clone();
    auto* clone = dynamic_cast<TQzPathGDI*>(c.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->Points(), p.Points());
    EXPECT_EQ(clone->PointTypes(), p.PointTypes());
    EXPECT_FALSE(clone->HasCurves());
    EXPECT_FALSE(clone->FillModeWinding());
    EXPECT_EQ(clone->AsString(), p.AsString());
    // Ended, the path may begin anew.
    p.EndPath();
    EXPECT_NO_THROW(p.BeginPath());
    EXPECT_TRUE(p.Empty());
}

TEST(PathGDI, SlantedLinesAndCurvesAreCurved)
{
    struct TCase {
        const char* Name;
        void (*Add)(TQzPathGDI&);
        bool Curved;
    };
    const TCase cases[] = {
        { "horizontal", [](TQzPathGDI& p) { p.AddLine(0, 5, 10, 5); }, false },
        { "vertical", [](TQzPathGDI& p) { p.AddLine(5, 0, 5, 10); }, false },
        { "slanted", [](TQzPathGDI& p) { p.AddLine(0, 0, 10, 5); }, true },
        { "arc", [](TQzPathGDI& p) { p.AddArc(0, 0, 10, 10, 0, 90, 1); }, true },
        { "line to", [](TQzPathGDI& p) { p.MoveTo(0, 0); p.LineTo(7, 3); }, false },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TQzPathGDI p(false);
        c.Add(p);
        EXPECT_EQ(p.HasCurves(), c.Curved);
        EXPECT_FALSE(p.Empty());
    }
    // A horizontal line goes on the pixels it covers.
    TQzPathGDI h(false);
    h.AddLine(2, 5.5f, 8, 5.5f);
    EXPECT_EQ(h.Points(), (std::vector<plat::TPoint> { { 2, 5 }, { 8, 5 } }));
}

TEST(PathGDI, ClipsAndHitTestsByTheRecordedForm)
{
    // A rectangle clips exactly; a rounded one cuts its corners.
    {
        TGDIScene s;
        TQzPathGDI clip(true);
        clip.AddRectangle(5, 5, 10, 8);
        s.Canvas.SaveState();
        s.Canvas.IntersectClip(&clip);
        TQzBrush black(0xFF000000u);
        s.Canvas.FillRectangle(&black, 0, 0, 40, 30);
        s.Canvas.RestoreState();
        EXPECT_EQ(s.Inked(), Box(5, 5, 15, 13));
    }
    {
        TGDIScene s;
        TQzPathGDI clip(true);
        clip.AddRoundRect(5, 5, 20, 20, 8, 8);
        s.Canvas.SaveState();
        s.Canvas.IntersectClip(&clip);
        TQzBrush black(0xFF000000u);
        s.Canvas.FillRectangle(&black, 0, 0, 40, 30);
        s.Canvas.RestoreState();
        const TPixels inked = s.Inked();
        EXPECT_TRUE(inked.count({ 15, 15 }));
        EXPECT_FALSE(inked.count({ 5, 5 }));
        EXPECT_FALSE(inked.count({ 24, 24 }));
        EXPECT_TRUE(inked.count({ 15, 5 }));
        // Aliased: every pixel is black or white.
        for (const auto& [x, y] : inked)
            EXPECT_EQ(s.Bitmap.Pixels().Pixel(x, y), 0xFF000000u);
    }
    TQzPathGDI hit(false);
    hit.AddRectangle(0, 0, 10, 10);
    EXPECT_TRUE(TQzCanvasGDI::PointInPath(GDIClass(), 4, 4, &hit));
    EXPECT_FALSE(TQzCanvasGDI::PointInPath(GDIClass(), 12, 4, &hit));
}

TEST(PathGDI, CurvedPathsAreAntiAliasedOnlyWhenBorrowingIsAllowed)
{
    for (const bool allow : { true, false }) {
        SCOPED_TRACE(allow);
        TGDIScene s(40, 30, allow);
        TQzPathGDI p(false);
        p.AddArc(5, 5, 20, 20, 0, 360, 1);
        TQzBrush black(0xFF000000u);
        s.Canvas.FillPath(&black, &p);
        const plat::TBitmap32& b = s.End();
        bool grey = false;
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x)
                grey = grey || (b.Pixel(x, y) != 0xFFFFFFFFu && b.Pixel(x, y) != 0xFF000000u);
        EXPECT_EQ(grey, allow);
    }
}

TEST(PathGDI, GradientsFillOneStripPerPairOfStops)
{
    struct TCase {
        float Angle;
        int Stops;
        int StartX, StartY; // a pixel where the gradient starts
    };
    // CSS angles: 0 towards the top, 90 towards the right.
    const TCase cases[] = { { 0, 3, 5, 19 }, { 90, 2, 0, 5 }, { 180, 4, 5, 0 }, { 30, 2, 5, 19 }, { 270, 3, 19, 5 } };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Angle);
        TGDIScene s(40, 30, false);
        TQzBrush g(plat::TRectF(0, 0, 20, 20), 0, 0, c.Angle, plat::TRectF(0, 0, 20, 20));
        TSingleArray pos;
        TCardinalArray colors;
        for (int i = 0; i < c.Stops; ++i) {
            pos.push_back(float(i) / float(c.Stops - 1));
            colors.push_back(i ? 0xFF0000FFu : 0xFFFF0000u);
        }
        g.SetGradientColors(pos, colors);
        s.Canvas.FillRectangle(&g, 0, 0, 20, 20);
        EXPECT_EQ(s.Canvas.GradientStrips, c.Stops - 1);
        const plat::TBitmap32& b = s.End();
        // The first colour where the gradient starts, the whole rectangle
        // filled and nothing past it.
        EXPECT_GT((b.Pixel(c.StartX, c.StartY) >> 16) & 0xFF, 0xC0u);
        EXPECT_LT(b.Pixel(c.StartX, c.StartY) & 0xFF, 0x40u);
        EXPECT_NE(b.Pixel(19, 19), 0xFFFFFFFFu);
        EXPECT_NE(b.Pixel(0, 0), 0xFFFFFFFFu);
        EXPECT_EQ(b.Pixel(20, 5), 0xFFFFFFFFu);
        EXPECT_EQ(b.Pixel(5, 20), 0xFFFFFFFFu);
    }
}

TEST(PathGDI, ArcsGoTheWayTheirSweepSays)
{
    const auto arc = [](float x, float y, float w, float h, float start, float sweep) {
        TGDIScene s;
        TQzPenGDI pen(0xFF000000u, 1);
        s.Canvas.DrawArc(&pen, x, y, w, h, start, sweep);
        return s.Inked();
    };
    for (const auto& [w, h] : { std::pair { 20.0f, 20.0f }, std::pair { 24.0f, 16.0f } }) {
        SCOPED_TRACE(w);
        const TPixels quarter = arc(5, 5, w, h, 0, 90);
        ASSERT_FALSE(quarter.empty());
        // Clockwise on screen from 0 degrees: the lower right quarter.
        const int cx = int(5 + w / 2), cy = int(5 + h / 2);
        for (const auto& [x, y] : quarter) {
            EXPECT_GE(x, cx - 1);
            EXPECT_GE(y, cy - 1);
        }
        // The same quarter swept back from its end.
        EXPECT_EQ(arc(5, 5, w, h, 90, -90), quarter);
    }
}

TEST(PenGDI, GeometricPenRule)
{
    struct TCase {
        const char* Name;
        void (*Set)(TQzPenGDI&);
        bool Geometric;
        int32_t Width;
    };
    const TCase cases[] = {
        { "one pixel", [](TQzPenGDI&) {}, false, 1 },
        { "half a pixel", [](TQzPenGDI& p) { p.SetWidth(0.5f); }, false, 1 },
        { "wide", [](TQzPenGDI& p) { p.SetWidth(2.6f); }, true, 3 },
        { "dashed", [](TQzPenGDI& p) { p.SetStyle(TQzPenStyle::qpsDash); }, true, 1 },
        { "round caps", [](TQzPenGDI& p) { p.SetLineCap(TQzLineCap::lcRound); }, true, 1 },
        { "bevel joins", [](TQzPenGDI& p) { p.SetLineJoin(TQzLineJoin::ljBevel); }, true, 1 },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TQzPenGDI pen(0xFF000000u, 1);
        c.Set(pen);
        EXPECT_EQ(pen.Geometric(), c.Geometric);
        EXPECT_EQ(TQzCanvasGDI::DeviceWidthOf(&pen), c.Width);
    }
}

// ---- Images ----

void Put16(std::string& s, uint32_t v)
{
    s += char(v & 0xFF);
    s += char(v >> 8);
}

void Put32(std::string& s, uint32_t v)
{
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

// A 2 x 2 bitmap entry of 24 bits a pixel: red, green over blue, white
// (rows stored bottom-up), with the top-left pixel masked out.
std::string BitmapEntry()
{
    std::string d;
    Put32(d, 40);
    Put32(d, 2);
    Put32(d, 4); // twice the height: colours and mask
    Put16(d, 1);
    Put16(d, 24);
    for (int i = 0; i < 6; ++i)
        Put32(d, 0);
    const auto bgr = [&](uint32_t c) {
        d += char(c & 0xFF);
        d += char((c >> 8) & 0xFF);
        d += char((c >> 16) & 0xFF);
    };
    bgr(0x0000FF); // bottom row: blue, white
    bgr(0xFFFFFF);
    d += std::string(2, '\0');
    bgr(0xFF0000); // top row: red, green
    bgr(0x00FF00);
    d += std::string(2, '\0');
    Put32(d, 0); // mask, bottom row: both shown
    Put32(d, 0x80); // top row: the first masked
    return d;
}

std::string IconFile(const std::vector<std::tuple<int, int, int, std::string>>& Entries)
{
    std::string f;
    Put16(f, 0);
    Put16(f, 1);
    Put16(f, uint32_t(Entries.size()));
    size_t offset = 6 + 16 * Entries.size();
    for (const auto& [w, h, bits, data] : Entries) {
        f += char(w);
        f += char(h);
        f += '\0';
        f += '\0';
        Put16(f, 1);
        Put16(f, uint32_t(bits));
        Put32(f, uint32_t(data.size()));
        Put32(f, uint32_t(offset));
        offset += data.size();
    }
    for (const auto& e : Entries)
        f += std::get<3>(e);
    return f;
}

TQzBytes Bytes(const std::string& s)
{
    return TQzBytes(s.begin(), s.end());
}

TEST(ImageGDI, IconsWithBitmapAndPNGEntries)
{
    const plat::TBitmap32 masked = ReadICOFile(Bytes(IconFile({ { 2, 2, 24, BitmapEntry() } })));
    ASSERT_EQ(masked.Width(), 2);
    ASSERT_EQ(masked.Height(), 2);
    EXPECT_EQ(masked.Pixel(0, 0), 0u);
    EXPECT_EQ(masked.Pixel(1, 0), 0xFF00FF00u);
    EXPECT_EQ(masked.Pixel(0, 1), 0xFF0000FFu);
    EXPECT_EQ(masked.Pixel(1, 1), 0xFFFFFFFFu);

    // The larger entry wins, here the PNG one.
    plat::TBitmap32 big(3, 3, 0xFF123456u);
    const std::string icon = IconFile({ { 2, 2, 24, BitmapEntry() }, { 3, 3, 32, plat::EncodePNG(big) } });
    TQzImageGDI image;
    image.LoadFromBytes(Bytes(icon), false);
    EXPECT_TRUE(image.Loaded());
    EXPECT_EQ(image.Width, 3);
    EXPECT_EQ(image.Frame().Pixel(2, 2), 0xFF123456u);
}

// An image-list entry as an icon file, read back by the icon reader: the
// entry's alpha kept when the list draws transparently or holds 32-bit
// images, else the entry over the background, opaque; the empty icon past
// the count.
TEST(ImageGDI, ImageListEntriesBecomeIconFiles)
{
    plat::TBitmap32 entry(3, 2, 0u);
    entry.SetPixel(0, 0, 0xFF112233u);
    entry.SetPixel(1, 0, 0x80400000u); // half-transparent red, premultiplied
    const struct {
        const char* Name;
        plat::TColorDepth Depth;
        plat::TDrawingStyle Style;
        uint32_t Bk;
        uint32_t Clear, Half; // pixel (2, 1) and (1, 0) read back
    } cases[] = {
        { "32-bit list", plat::TColorDepth::cd32Bit, plat::TDrawingStyle::dsNormal, plat::clNone, 0u, 0x80400000u },
        { "transparent style", plat::TColorDepth::cd24Bit, plat::TDrawingStyle::dsTransparent, plat::clNone, 0u,
            0x80400000u },
        { "24-bit list, no background", plat::TColorDepth::cd24Bit, plat::TDrawingStyle::dsNormal, plat::clNone,
            0xFF000000u, 0xFF400000u },
        { "24-bit list on white", plat::TColorDepth::cd24Bit, plat::TDrawingStyle::dsNormal, 0xFFFFFFFFu, 0xFFFFFFFFu,
            0xFFBF7F7Fu },
    };
    for (const auto& c : cases) {
        plat::TImageList list(3, 2);
        list.ColorDepth = c.Depth;
        list.DrawingStyle = c.Style;
        list.BkColor = c.Bk;
        list.Add(entry);
        const TQzBytes icon = GDIClass()->ImageListItemtoBytes(&list, 0);
        const plat::TBitmap32 b = ReadICOFile(icon);
        ASSERT_EQ(b.Width(), 3) << c.Name;
        ASSERT_EQ(b.Height(), 2) << c.Name;
        EXPECT_EQ(b.Pixel(0, 0), 0xFF112233u) << c.Name;
        EXPECT_EQ(b.Pixel(2, 1), c.Clear) << c.Name;
        EXPECT_NEAR(int(b.Pixel(1, 0) >> 24), int(c.Half >> 24), 1) << c.Name;
        EXPECT_NEAR(int((b.Pixel(1, 0) >> 16) & 0xFF), int((c.Half >> 16) & 0xFF), 1) << c.Name;
        EXPECT_NEAR(int(b.Pixel(1, 0) & 0xFF), int(c.Half & 0xFF), 1) << c.Name;
    }
    plat::TImageList list;
    list.Add(entry);
    EXPECT_EQ(GDIClass()->ImageListItemtoBytes(&list, 1), (TQzBytes { 0, 0, 1, 0, 0, 0 })) << "past the count";
    plat::TObject other;
    EXPECT_THROW(GDIClass()->ImageListItemtoBytes(&other, 0), plat::EInvalidCast);
}

// An animated GIF plays on its own timer: NextFrame reports each change of
// the frame the timer shows once, whatever time it is given.
TEST(ImageGDI, AnimationsPlayOnTheirOwnTimer)
{
    auto clock = std::make_shared<plat::TFakeClock>();
    plat::TClockOverride use(clock);
    qzgiftest::TGifBytes g;
    g.Header(2, 2, { 0x000000, 0xFF0000 });
    g.Loop(1); // played once by its file, looped by the timer
    for (int d : { 12, 0 }) // 120 ms, none (100 ms): at 120 % 100 ms and 83 ms
        g.GCE(1, false, 0, d).Image(0, 0, 2, 2, std::vector<uint8_t>(4, 1), 2);
    g.Trailer();
    TQzImageGDI image;
    image.LoadFromBytes(TQzBytes(g.s.begin(), g.s.end()), false);
    ASSERT_TRUE(image.Animated);
    EXPECT_FALSE(image.NextFrame(5000)) << "the first frame is still shown";
    clock->Advance(99);
    EXPECT_FALSE(image.NextFrame(0));
    clock->Advance(1);
    EXPECT_TRUE(image.NextFrame(0));
    EXPECT_EQ(image.CurrentFrame, 1);
    EXPECT_FALSE(image.NextFrame(1000)) << "reported once";
    clock->Advance(83);
    EXPECT_TRUE(image.NextFrame(0));
    EXPECT_EQ(image.CurrentFrame, 0) << "looped";
    clock->Advance(2 * 183 + 100); // two more loops, into the second frame
    EXPECT_TRUE(image.NextFrame(0));
    EXPECT_EQ(image.CurrentFrame, 1);
}

TEST(ImageGDI, ShortOrBrokenBytesLeaveTheImageNotLoaded)
{
    const std::string png = plat::EncodePNG(plat::TBitmap32(2, 2, 0xFF000000u));
    const std::string cases[] = {
        png.substr(0, 9),
        IconFile({ { 2, 2, 24, BitmapEntry().substr(0, 30) } }),
        std::string("\x00\x00\x01\x00\x05\x00garbage", 14),
        "GIF89a not really a GIF file",
    };
    for (const std::string& c : cases) {
        TQzImageGDI image;
        EXPECT_NO_THROW(image.LoadFromBytes(Bytes(c), false));
        EXPECT_FALSE(image.Loaded());
    }
    // A BMP file is decoded by the canvas's image.
    TQzBitmapData data(2, 1, 24);
    data.GetScanLine(0)[2] = char(0xFF);
    TQzImageGDI bmp;
    bmp.LoadFromBytes(WriteBMP24(data), false);
    ASSERT_TRUE(bmp.Loaded());
    EXPECT_EQ(bmp.Frame().Pixel(0, 0), 0xFFFF0000u);
}

TQzImageGDI& Checker()
{
    // 3 x 2, opaque: black and red alternating.
    static TQzImageGDI image;
    if (!image.Loaded()) {
        plat::TBitmap32 b(3, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                b.SetPixel(x, y, (x + y) % 2 ? 0xFFFF0000u : 0xFF000000u);
        image.LoadFromBytes(Bytes(plat::EncodePNG(b)), false);
    }
    return image;
}

TEST(ImageGDI, CopiedAtTheirOwnWidthElseStretchedSmoothly)
{
    TGDIScene s;
    s.Canvas.DrawImage(&Checker(), { 4.4f, 5.4f, 7.4f, 7.4f }, 1);
    EXPECT_EQ(s.Canvas.LastImageFilter, plat::TFilter::Nearest);
    const plat::TBitmap32& b = s.End();
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(b.Pixel(4 + x, 5 + y), Checker().Frame().Pixel(x, y));
    TGDIScene t;
    t.Canvas.DrawImage(&Checker(), { 0, 0, 12, 8 }, 1);
    EXPECT_EQ(t.Canvas.LastImageFilter, plat::TFilter::Good);
}

TEST(ImageGDI, TilesRepeatOnlyAlongTheirRepeatingAxes)
{
    struct TCase {
        bool RepeatX, RepeatY;
        TPixels Want;
    };
    const TCase cases[] = {
        { false, false, Box(2, 2, 5, 4) },
        { true, false, Box(2, 2, 20, 4) },
        { true, true, Box(2, 2, 20, 12) },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.RepeatX * 2 + c.RepeatY);
        TGDIScene s;
        s.Canvas.DrawTiledImage(&Checker(), 3, 2, { 2, 2, 20, 12 }, { 0, 0 }, c.RepeatX, c.RepeatY, 1, 0);
        EXPECT_EQ(s.Inked(), c.Want);
        // The pattern starts at the rectangle's corner less the offset.
        EXPECT_EQ(s.Bitmap.Pixels().Pixel(2, 2), 0xFF000000u);
        EXPECT_EQ(s.Bitmap.Pixels().Pixel(3, 2), 0xFFFF0000u);
    }
}

} // namespace
} // namespace qz::test
