// The object model: colour tables, frame bounds and properties, the
// graphic control extension's rules, palettes, copies and the registries.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "gifbytes.h"

using namespace qz;
using namespace qzgiftest;

namespace {

// The constructor is what links the frame to its image; there is no separate Add. The default
// table is four greys, 0, 0x404040, 0x808080 and 0xC0C0C0, and a count of 0 leaves the local table
// empty for tests of the global one.
TQzGIFFrame* AddFrame(TQzGifImage& image, int left, int top, int w, int h, int colors = 4)
{
    auto* f = new TQzGIFFrame(&image);
    for (int i = 0; i < colors; ++i)
        f->ColorTable()->Add(i * 0x404040);
    f->SetBounds(left, top, w, h);
    return f;
}

} // namespace

TEST(GifColorTable, BitsPerPixelIsTheSmallestPowerThatHoldsTheCount)
{
    // The result is the smallest b with 2^b at or above the count, apart from a single entry,
    // which needs 1 bit and not 0. 129 no longer fits in 2^7 = 128 and so takes 8.
    const std::pair<int, int> cases[] = { { 0, 0 }, { 1, 1 }, { 2, 1 }, { 3, 2 }, { 4, 2 }, { 5, 3 }, { 129, 8 },
        { 256, 8 } };
    for (auto [count, bits] : cases) {
        TQzGifImage image;
        TGIFColorTable* t = image.GlobalColorTable();
        for (int i = 0; i < count; ++i)
            t->Add(i);
        EXPECT_EQ(t->BitsPerPixel(), bits) << count;
    }
}

TEST(GifColorTable, AddFindDeleteAndTheirErrors)
{
    TQzGifImage image;
    TGIFColorTable* t = image.GlobalColorTable();
    EXPECT_EQ(GIFErrorOf([&] { t->GetColor(0); }), "Color table is empty");
    EXPECT_EQ(t->Add(0x0000FF), 0);
    EXPECT_EQ(t->IndexOf(0x00FF00), -1);
    EXPECT_EQ(t->AddUnique(0x00FF00), 1);
    // An existing colour gives back its index and adds nothing, so the count stays at 2.
    EXPECT_EQ(t->AddUnique(0x0000FF), 0);
    EXPECT_EQ(t->Count(), 2);
    EXPECT_EQ(t->GetColor(7), 0x0000FF); // outside: entry 0
    // 2 equals the count and is thus one past the end. Writing and deleting raise there, while
    // reading falls back.
    EXPECT_EQ(GIFErrorOf([&] { t->SetColor(2, 0); }), "Bad color index");
    EXPECT_EQ(GIFErrorOf([&] { t->Delete(-1); }), "Bad color index");
    t->Delete(0);
    // The entries after a deleted one move down, which changes the meaning of pixel indices above
    // it.
    EXPECT_EQ(t->GetColor(0), 0x00FF00);
    // Starts from the one entry left, so the table ends with exactly 256 and the next Add is one
    // too many.
    for (int i = t->Count(); i < 256; ++i)
        t->Add(i);
    EXPECT_EQ(GIFErrorOf([&] { t->Add(1); }), "Too many colors");
}

TEST(GifColorTable, ImportedPalettesAreSharedButGrowApart)
{
    TQzGifImage image;
    TQzGIFFrame* a = AddFrame(image, 0, 0, 1, 1, 3);
    TQzGIFFrame* b = AddFrame(image, 0, 0, 1, 1, 0);
    b->ColorTable()->Assign(a->ColorTable());
    EXPECT_TRUE(b->ColorTable()->Data().SameArray(a->ColorTable()->Data()));
    // A copied table has the entries in use, not the capacity behind them.
    EXPECT_EQ(b->ColorTable()->Count(), 3);
    a->ColorTable()->SetColor(1, 0x123456);
    // Both tables still look at one array, so a colour set through either shows in the other.
    EXPECT_EQ(b->ColorTable()->GetColor(1), 0x123456);
    // Both tables append at index 3. If Add wrote into the shared array, the second call would
    // overwrite the colour of the first.
    a->ColorTable()->Add(0x0000FF);
    b->ColorTable()->Add(0xFF0000);
    EXPECT_EQ(a->ColorTable()->GetColor(3), 0x0000FF);
    EXPECT_EQ(b->ColorTable()->GetColor(3), 0xFF0000);
    // A table holds at most 256 of a longer palette.
    b->ColorTable()->ImportPalette(TGIFPalette(300));
    // The 300 entries are cut without an exception; an index has to fit in a byte.
    EXPECT_EQ(b->ColorTable()->Count(), 256);
    EXPECT_EQ(b->ColorTable()->BitsPerPixel(), 8);
}

TEST(GifFrame, BoundsAreCheckedAndGrowTheScreen)
{
    TQzGifImage image;
    TQzGIFFrame* f = AddFrame(image, 0, 0, 10, 10);
    // The right edge may reach 65535 at most: 65526 + 10 is 65536 and raises, 65525 + 10 just
    // fits.
    EXPECT_EQ(GIFErrorOf([&] { f->SetLeft(65526); }), "Invalid image size");
    EXPECT_EQ(GIFErrorOf([&] { f->SetTop(-1); }), "Invalid image size");
    f->SetLeft(65525);
    EXPECT_EQ(image.Width(), 65535);
    f->SetBounds(30, 5, 10, 4);
    EXPECT_EQ(f->DataSize(), 40);
    // The screen cannot become smaller than its frames: the right edge is 30 + 10 = 40, so the
    // requested 10 is raised to that.
    image.SetWidth(10);
    EXPECT_EQ(image.Width(), 40);
    // A height beyond 65535 is not clamped to the maximum but ends at the lower edge of the frame,
    // 5 + 4 = 9.
    image.SetHeight(70000);
    EXPECT_EQ(image.Height(), 9);
    // Right and bottom are inclusive here: 3 - 1 + 1 = 3 and 4 - 2 + 1 = 3.
    f->SetBoundsRect(plat::TRect(1, 2, 3, 4));
    EXPECT_EQ(f->Width(), 3);
    EXPECT_EQ(f->Height(), 3);
}

TEST(GifFrame, PixelAccessChecksCoordinatesAndColours)
{
    TQzGifImage image;
    TQzGIFFrame* f = AddFrame(image, 0, 0, 3, 2);
    // Each coordinate is tested one past its end. Without the check on x, (3, 0) would land on the
    // first pixel of row 1.
    EXPECT_EQ(GIFErrorOf([&] { f->GetPixel(3, 0); }), "Invalid pixel coordinates");
    EXPECT_EQ(GIFErrorOf([&] { f->GetPixel(0, 2); }), "Invalid pixel coordinates");
    // A pixel has to name an existing entry: the table has four, so 3 is the last index allowed.
    EXPECT_EQ(GIFErrorOf([&] { f->SetPixel(0, 0, 4); }), "Color not in color table");
    f->SetPixel(2, 1, 3);
    EXPECT_EQ(f->GetScanline(1)[2], 3);
    // A frame without pixels has no row 0 to point at, so this raises too.
    TQzGIFFrame* empty = AddFrame(image, 0, 0, 0, 0);
    EXPECT_EQ(GIFErrorOf([&] { empty->GetScanline(0); }), "Invalid pixel coordinates");
}

TEST(GifFrame, DelayIsTenWithoutAControlExtensionOrItsDelay)
{
    TQzGifImage image;
    TQzGIFFrame* f = AddFrame(image, 0, 0, 1, 1);
    EXPECT_EQ(f->Delay(), 10);
    // Constructing the extension with a frame attaches it, as the next check shows.
    auto* gce = new TGIFGraphicControlExtension(f);
    EXPECT_EQ(f->GraphicControlExtension(), gce);
    // A new extension has no delay set, and the frame reports 10 just as it does without one.
    EXPECT_EQ(f->Delay(), 10);
    f->SetDelay(25);
    EXPECT_EQ(f->Delay(), 25);
    EXPECT_EQ(f->Version(), TQzGIFVersion::gv89a);
    // The destructor takes the extension out of the frame's list and clears the frame's pointer to
    // it; otherwise the two checks below would meet a dangling pointer.
    delete gce;
    EXPECT_EQ(f->GraphicControlExtension(), nullptr);
    EXPECT_EQ(f->Extensions().Count(), 0);
}

TEST(GifFrame, ATransparentIndexAtTheCountAddsBlackAndBeyondBecomesZero)
{
    TQzGifImage image;
    TQzGIFFrame* f = AddFrame(image, 0, 0, 1, 1, 3);
    // The frame has no control extension yet, so the call has to create one. Index 3 equals the
    // count and gets a new black entry.
    f->MakeTransparent(3);
    EXPECT_EQ(f->ColorTable()->Count(), 4);
    EXPECT_EQ(f->ColorTable()->GetColor(3), 0);
    EXPECT_EQ(f->GraphicControlExtension()->TransparentColorIndex(), 3);
    // The count is now 4. An index past it adds no entries and falls back to 0.
    f->MakeTransparent(9);
    EXPECT_EQ(f->GraphicControlExtension()->TransparentColorIndex(), 0);
    EXPECT_TRUE(image.IsTransparent());
    f->GraphicControlExtension()->SetTransparentColor(0xABCDEF);
    // Read through the index, because the test does not fix which entry ends up holding the
    // colour.
    EXPECT_EQ(f->ColorTable()->GetColor(f->GraphicControlExtension()->TransparentColorIndex()), 0xABCDEF);
}

TEST(GifFrame, PalettesComeFromTheTablesOrRaiseWithoutAny)
{
    TQzGifImage image;
    TQzGIFFrame* f = AddFrame(image, 0, 0, 1, 1, 0);
    EXPECT_EQ(GIFErrorOf([&] { f->Palette(); }), "No global or local color table defined");
    // The guard is reset: the same question gets the same answer.
    EXPECT_EQ(GIFErrorOf([&] { image.Palette(); }), "No global or local color table defined");
    image.GlobalColorTable()->Add(0x00FF00);
    // The local table is still empty, so the frame takes its palette from the global one.
    EXPECT_EQ(f->Palette().Length(), 1);
    EXPECT_EQ(f->Palette()[0], (TGIFColor { 0, 0xFF, 0 }));
    auto* text = new TGIFTextExtension(f);
    EXPECT_EQ(GIFErrorOf([&] { text->ForegroundColor(); }), "Color table is empty");
    EXPECT_EQ(text->BackgroundColor(), 0x00FF00);
}

TEST(GifImage, SettingsAndUnsupportedSources)
{
    TQzGifImage image;
    EXPECT_EQ(image.FrameIndex(), -1);
    EXPECT_EQ(image.Version(), TQzGIFVersion::gvUnknown);
    EXPECT_EQ(image.EffectiveBackgroundColor(), -1);
    // Three bits is the lowest value accepted, as the next call shows by not raising.
    EXPECT_EQ(GIFErrorOf([&] { image.SetReductionBits(2); }), "Invalid Bits Per Pixel value");
    image.SetReductionBits(3);
    plat::TStringList other;
    EXPECT_EQ(GIFErrorOf([&] { image.Add(&other); }), "Object type not supported for operation");
    // Assign reports a foreign source with the platform's conversion error, whereas Add raises the
    // library's own exception.
    EXPECT_THROW(image.Assign(&other), plat::EConvertError);
    image.GlobalColorTable()->Add(0x112233);
    image.GlobalColorTable()->Add(0x445566);
    image.SetBackgroundColorIndex(1);
    EXPECT_EQ(image.EffectiveBackgroundColor(), 0x445566);
    // Only entries 0 and 1 exist; an index outside them is stored as 0 without an exception.
    image.SetBackgroundColorIndex(5);
    EXPECT_EQ(image.BackgroundColorIndex(), 0);
    // An explicit drawing colour takes precedence over the one the index selects.
    image.SetDrawBackgroundColor(0xFF);
    EXPECT_EQ(image.EffectiveBackgroundColor(), 0xFF);
}

TEST(GifImage, AssignCopiesFramesAndPackMovesASingleLocalTable)
{
    TQzGifImage source;
    // Background index 1 and aspect 49 are in the header. The first frame relies on the global
    // table, the second brings four colours of its own, so the copy is checked for both cases.
    Load(source,
        TGifBytes()
            .Header(4, 3, { 0xFF0000, 0x00FF00 }, "GIF89a", 1, 49)
            .GCE(2, true, 1, 7)
            .Image(1, 1, 2, 2, { 0, 1, 1, 0 }, 2)
            .Image(0, 0, 1, 1, { 3 }, 2, { 1, 2, 3, 4 })
            .Trailer()
            .s);
    TQzGifImage copy;
    copy.Assign(&source);
    ASSERT_EQ(copy.Frames().Count(), 2);
    EXPECT_EQ(copy.AspectRatio(), 49);
    EXPECT_EQ(copy.BackgroundColorIndex(), 1);
    EXPECT_EQ(FramePixels(*copy.Frames()[0]), FramePixels(*source.Frames()[0]));
    EXPECT_EQ(copy.Frames()[0]->Left(), 1);
    EXPECT_EQ(copy.Frames()[0]->Delay(), 7);
    EXPECT_EQ(copy.Frames()[0]->ColorTable()->Count(), 2); // the active table, copied as local
    // The last local colour is $RRGGBB 4, a blue of 4. Table colours keep blue in the high byte,
    // so it reads back as 0x040000.
    EXPECT_EQ(copy.Frames()[1]->ColorTable()->GetColor(3), 0x040000);

    TQzGifImage single;
    TQzGIFFrame* f = AddFrame(single, 0, 0, 1, 1, 3);
    // The only frame's table moves to the empty global one, leaving the local table empty.
    single.Pack();
    EXPECT_EQ(f->ColorTable()->Count(), 0);
    EXPECT_EQ(single.GlobalColorTable()->Count(), 3);
}

namespace {

// A comment extension class a host registers over the built-in one.
class TMarkedComment : public TGIFCommentExtension {
public:
    using TGIFCommentExtension::TGIFCommentExtension;
};

} // namespace

TEST(GifRegistry, ALaterRegistrationOfALabelWins)
{
    const std::string bytes = TGifBytes().Header(1, 1, { 0, 1 }).Comment("x").Image(0, 0, 1, 1, { 0 }, 2).s;
    // 0xFE is the label of comment extensions, which already has a built-in class; the newer entry
    // must be found first.
    TGIFExtension::RegisterExtension(0xFE, TGIFExtensionClassType::Of<TMarkedComment>());
    TQzGifImage image;
    Load(image, bytes);
    EXPECT_NE(dynamic_cast<TMarkedComment*>(image.Frames()[0]->Extensions()[0]), nullptr);
    // The registry is shared by the whole process, so the class is taken out again; otherwise
    // later tests would get it as well.
    TExtensionList::Remove(TGIFExtensionClassType::Of<TMarkedComment>());
    // Loading into the same image replaces its frames. If they were appended, frame 0 would still
    // hold the marked comment and the next check would fail.
    Load(image, bytes);
    EXPECT_EQ(dynamic_cast<TMarkedComment*>(image.Frames()[0]->Extensions()[0]), nullptr);
    EXPECT_GE(QzGifStartCount(), 1);
}

TEST(GifRegistry, ImagesLoadOnSeveralThreadsWhileAClassIsRegistered)
{
    const std::string bytes = TGifBytes().Header(1, 1, { 0, 1 }).Comment("x").Loop(2).Image(0, 0, 1, 1, { 0 }, 2).s;
    std::atomic<int> good { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 100; ++i) {
                TQzGifImage image;
                Load(image, bytes);
                TGIFExtensionList& exts = image.Frames()[0]->Extensions();
                // TMarkedComment derives from the built-in class, so the cast succeeds whichever
                // of the two was registered at that moment. The count is tested before exts[0] is
                // touched. The file stores 2 repeats after the first showing, which LoopCount
                // reports as 3.
                good += exts.Count() == 2 && dynamic_cast<TGIFCommentExtension*>(exts[0]) && image.LoopCount() == 3;
            }
        });
    // Changes the registry while the loaders look classes up in it. Each registration is paired
    // with a removal, so the registry ends as it began.
    for (int i = 0; i < 100; ++i) {
        TGIFExtension::RegisterExtension(0xFE, TGIFExtensionClassType::Of<TMarkedComment>());
        TExtensionList::Remove(TGIFExtensionClassType::Of<TMarkedComment>());
    }
    // The counter is final only after all threads are joined, and a std::thread destroyed while
    // still joinable ends the program.
    for (std::thread& t : threads)
        t.join();
    // Four threads times 100 loads, each adding 1 when all three conditions hold.
    EXPECT_EQ(good, 400);
}
