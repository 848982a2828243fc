/*
 * Keeps one GIF picture as palette indices and moves it between streams, bitmaps and other frames.
 * Loading runs from extensions through descriptor and local table to the LZW decoder, which fills
 * FData; saving goes the same way in reverse roles. FData is the master copy, while FBitmap,
 * FLocalPalette and the image's composite are caches, so code that changes pixels, colours or
 * transparency has to drop or update them. Width and height live in the descriptor and must match
 * the size of FData unless that is empty, which is why a new size goes through SetBounds.
 */
#include "qzgif/gifframe.h"

#include <algorithm>
#include <new>

#include "platform/core/exceptions.h"
#include "platform/graphics/bitmap32.h"
#include "platform/text/format.h"
#include "qzgif/gifexception.h"
#include "qzgif/gifimage.h"
#include "qzgif/gifstreams.h"
#include "qzgif/lzw.h"

namespace qz {

namespace {

constexpr uint8_t ImageSeparator = ',';
constexpr uint8_t Trailer = ';';
constexpr int MaxCoordinate = 65535;

} // namespace

TQzGIFFrame::TQzGIFFrame(TQzGifImage* GIFImage)
    : TQzGIFPart(GIFImage)
{
    FColorTable = std::make_unique<TGIFLocalColorTable>(this);
    FExtensions = std::make_unique<TGIFExtensionList>(this);
    FImageDescriptor.Separator = ImageSeparator;
    FImage->Frames().Add(this);
    FImage->DropBitmap();
}

TQzGIFFrame::~TQzGIFFrame()
{
    // The destructor takes the frame off the list its constructor put it on, so a plain delete, as
    // in TQzGifImage::Add, leaves no dangling entry.
    FExtensions->Clear();
    FBitmap.reset();
    FImage->Frames().Remove(this);
    FImage->DropBitmap();
}

void TQzGIFFrame::Clear()
{
    FExtensions->Clear();
    FColorTable->Clear();
    FData.clear();
    FData.shrink_to_fit();
    // Only the bounds are zeroed; the separator and the packed flags stay, and the logical screen
    // does not shrink.
    FImageDescriptor.Left = FImageDescriptor.Top = FImageDescriptor.Width = FImageDescriptor.Height = 0;
    FLocalPalette.Reset();
    DropBitmap();
}

uint8_t TQzGIFFrame::FillIndex() const
{
    // Transparent() is true only with a control extension present, so FGCE may be followed without
    // a further test.
    return Transparent() ? FGCE->TransparentColorIndex() : 0;
}

void TQzGIFFrame::MakePixels()
{
    try {
        // Widened before multiplying: 65535 x 65535 is 4294836225, which does not fit a 32-bit
        // int.
        FData.assign(size_t(Width()) * size_t(Height()), FillIndex());
    } catch (const std::bad_alloc&) {
        // A failed assign can leave the old pixels behind, whose count no longer fits the
        // descriptor; cleared, the frame counts as empty.
        FData.clear();
        GIFError(gifmsg::OutOfMemory);
    }
}

void TQzGIFFrame::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    if (ALeft < 0 || ATop < 0 || AWidth < 0 || AHeight < 0 || ALeft + AWidth > MaxCoordinate
        || ATop + AHeight > MaxCoordinate)
        GIFError(gifmsg::BadSize);
    // Compared before the descriptor is overwritten, because Width() and Height() read it.
    const bool resized = AWidth != Width() || AHeight != Height();
    FImageDescriptor.Left = uint16_t(ALeft);
    FImageDescriptor.Top = uint16_t(ATop);
    FImageDescriptor.Width = uint16_t(AWidth);
    FImageDescriptor.Height = uint16_t(AHeight);
    // A mere move keeps the pixels. A new size discards them all without scaling: going from 10 x
    // 10 to 10 x 11 leaves 110 bytes of the fill index.
    if (resized) {
        FBitmap.reset();
        MakePixels();
    }
    if (FImage->Width() < ALeft + AWidth)
        FImage->SetWidth(ALeft + AWidth);
    if (FImage->Height() < ATop + AHeight)
        FImage->SetHeight(ATop + AHeight);
    // Needed even when the screen did not grow: SetWidth and SetHeight drop the composite only if
    // their value changes, and a moved frame makes it stale too.
    FImage->DropBitmap();
}

void TQzGIFFrame::SetBoundsRect(const plat::TRect& R)
{
    // Right and Bottom count as inside the rectangle: 0, 0, 9, 9 gives a 10 x 10 frame.
    SetBounds(R.Left, R.Top, R.Right - R.Left + 1, R.Bottom - R.Top + 1);
}

void TQzGIFFrame::SetInterlaced(bool Value)
{
    // Only the flag changes. FData stays top to bottom either way and SavePixels does the
    // reordering, so the cached bitmap remains valid.
    FImageDescriptor.PackedFields = uint8_t(Value ? FImageDescriptor.PackedFields | 0x40
                                                  : FImageDescriptor.PackedFields & ~0x40);
}

TGIFColorTable* TQzGIFFrame::ActiveColorTable() const
{
    if (FColorTable->Count() > 0)
        return FColorTable.get();
    TGIFColorTable* global = FImage->GlobalColorTable();
    return global->Count() > 0 ? global : FColorTable.get();
}

// The pointer leads into FData and is void after a resize, Clear or load. Writing through it does
// not drop the cached bitmap; SetPixel does that itself, and other writers must too.
uint8_t* TQzGIFFrame::GetScanline(int Y)
{
    if (Y < 0 || Y >= Height())
        GIFError(gifmsg::BadPixelCoordinates);
    if (FData.empty() && Width() > 0) {
        MakePixels();
        // Rows made on demand start at index 0 even in a transparent frame, unlike those made by
        // SetBounds.
        std::fill(FData.begin(), FData.end(), 0);
    }
    // Reached by a frame with height but no width, for which no pixels can be made.
    if (FData.empty())
        GIFError(gifmsg::EmptyImage);
    return FData.data() + size_t(Y) * size_t(Width());
}

uint8_t TQzGIFFrame::GetPixel(int X, int Y)
{
    if (X < 0 || X >= Width())
        GIFError(gifmsg::BadPixelCoordinates);
    return GetScanline(Y)[X];
}

void TQzGIFFrame::SetPixel(int X, int Y, uint8_t Value)
{
    if (X < 0 || X >= Width())
        GIFError(gifmsg::BadPixelCoordinates);
    uint8_t* row = GetScanline(Y);
    // An unchanged value leaves before the table check and keeps the cached bitmap, so writing 0
    // over 0 works even without a colour table.
    if (row[X] == Value)
        return;
    if (Value >= ActiveColorTable()->Count())
        GIFError(gifmsg::ColorNotInTable);
    // This frees the bitmaps but not FData, so row is still valid below.
    DropBitmap();
    row[X] = Value;
}

bool TQzGIFFrame::Transparent() const
{
    return FGCE && FGCE->Transparent();
}

int TQzGIFFrame::Delay() const
{
    return FGCE && FGCE->Delay() != 0 ? FGCE->Delay() : 10;
}

void TQzGIFFrame::SetDelay(int Value)
{
    // The new object is not kept here: its constructor is relied on to hand it to the frame and
    // set FGCE, which the next call uses.
    if (!FGCE)
        new TGIFGraphicControlExtension(this);
    // Clamped before narrowing, so 70000 becomes 65535 instead of wrapping to 4464.
    FGCE->SetDelay(uint16_t(std::clamp(Value, 0, 0xFFFF)));
}

void TQzGIFFrame::MakeTransparent(int ColorIndex)
{
    if (!FGCE)
        new TGIFGraphicControlExtension(this);
    // The index is narrowed to a byte, so callers must pass 0..255.
    FGCE->SetTransparent(true);
    FGCE->SetTransparentColorIndex(uint8_t(ColorIndex));
}

TQzGIFVersion TQzGIFFrame::GetVersion() const
{
    return FColorTable->Optimized() || FExtensions->Count() > 0 ? TQzGIFVersion::gv89a : TQzGIFVersion::gv87a;
}

TGIFPalette TQzGIFFrame::Palette()
{
    // Sources are tried in order: the cached bitmap's palette, the local table, the image. The
    // image may in turn ask its first frame, and its IsInsideGetPalette flag ends that circle.
    if (FBitmap && !FBitmap->Palette().Empty())
        return FBitmap->Palette();
    if (FColorTable->Count() > 0) {
        if (FLocalPalette.Empty())
            FLocalPalette = FColorTable->EntriesInUse();
        return FLocalPalette;
    }
    return FImage->Palette();
}

void TQzGIFFrame::SetPalette(const TGIFPalette& Value)
{
    if (Value.SameArray(FLocalPalette))
        return;
    if (FBitmap && !FBitmap->Palette().SameArray(Value))
        DropBitmap();
    FLocalPalette = Value;
}

void TQzGIFFrame::DropBitmap()
{
    FBitmap.reset();
    FImage->DropBitmap();
}

void TQzGIFFrame::PaletteChanged()
{
    FLocalPalette.Reset();
    // A bitmap on the table's own array needs no rebuild, but the image's composite is dropped on
    // both paths.
    if (FBitmap && !FBitmap->Palette().SameArray(FColorTable->Data()))
        DropBitmap();
    else
        FImage->DropBitmap();
}

void TQzGIFFrame::TransparencyChanged()
{
    // The cached bitmap is updated in place, not rebuilt. The index is read only when
    // Transparent() holds, since FGCE may otherwise be null.
    if (FBitmap) {
        FBitmap->SetTransparent(Transparent());
        if (Transparent())
            FBitmap->SetTransparentIndex(FGCE->TransparentColorIndex());
    }
    FImage->DropBitmap();
}

TGifBitmap* TQzGIFFrame::Bitmap()
{
    // An empty frame yields nullptr, which callers must test. The frame owns the result and frees
    // it in DropBitmap.
    if (!FBitmap && !Empty())
        BuildBitmap();
    return FBitmap.get();
}

void TQzGIFFrame::SetHasBitmap(bool Value)
{
    if (Value)
        Bitmap();
    else
        DropBitmap();
}

void TQzGIFFrame::SetBitmap(TGifBitmap* Value)
{
    DropBitmap();
    if (Value)
        Assign(Value);
}

void TQzGIFFrame::Assign(plat::TObject* Source)
{
    if (Source == this)
        return;
    if (!Source) {
        Clear();
        return;
    }
    // Any other class is refused before this frame has been altered.
    if (auto* frame = dynamic_cast<TQzGIFFrame*>(Source))
        AssignFrame(*frame);
    else if (auto* bitmap = dynamic_cast<TGifBitmap*>(Source))
        AssignBitmap(*bitmap);
    else
        throw plat::EConvertError(plat::Format(u"Cannot assign a %s to a %s", { Source->ClassName(), ClassName() }));
}

void TQzGIFFrame::AssignFrame(TQzGIFFrame& Source)
{
    // An empty source leaves this frame cleared; its extensions are not copied.
    Clear();
    if (Source.Empty())
        return;
    FImageDescriptor = Source.FImageDescriptor;
    FData = Source.FData;
    // Taking the active table as the local one keeps the colours right in an image whose global
    // table differs.
    FColorTable->Assign(Source.ActiveColorTable());
    FExtensions->Assign(*Source.FExtensions);
    if (Source.FBitmap) {
        FBitmap = std::make_unique<TGifBitmap>();
        FBitmap->Assign(Source.FBitmap.get());
        // The extensions are already copied, so the bitmap takes its transparency from this
        // frame's own control extension.
        TransparencyChanged();
    }
    FImage->DropBitmap();
}

void TQzGIFFrame::AssignTo(plat::TObject* Dest)
{
    if (auto* bitmap = dynamic_cast<TGifBitmap*>(Dest)) {
        TGifBitmap* own = Bitmap();
        if (!own)
            GIFError(gifmsg::EmptyImage);
        bitmap->Assign(own);
        return;
    }
    throw plat::EConvertError(plat::Format(
        u"Cannot assign a %s to a %s", { ClassName(), Dest ? Dest->ClassName() : plat::String(u"nil") }));
}

// Reading and writing.

void TQzGIFFrame::LoadFromStream(plat::TStream& Stream)
{
    Clear();
    FExtensions->LoadFromStream(Stream);
    uint8_t next;
    if (!GIFTryReadByte(Stream, next))
        return;
    // The byte was only peeked at: stepping back lets the descriptor read start at its separator,
    // or leaves the trailer for the caller.
    Stream.Seek(-1, plat::TSeekOrigin::soCurrent);
    // Extensions with no picture after them are accepted and leave an empty frame.
    if (next == Trailer || next == 0)
        return;
    GIFReadExact(Stream, &FImageDescriptor, sizeof FImageDescriptor);
    if (FImageDescriptor.Separator != ImageSeparator)
        GIFError(gifmsg::InvalidData);
    // One missing side replaces both. On a screen 100 wide, Left 30 gives width 70; Left 120 gives
    // 0, not a negative number.
    if (FImageDescriptor.Width == 0 || FImageDescriptor.Height == 0) {
        // A frame without a size covers the screen from its place: taking
        // the whole screen's size there would stick out and grow the screen,
        // and the next such frame with it.
        FImageDescriptor.Width = uint16_t(std::max(FImage->Width() - Left(), 0));
        FImageDescriptor.Height = uint16_t(std::max(FImage->Height() - Top(), 0));
    }
    // Checked before any pixel is made: the frame could not be placed in
    // the 16-bit coordinates of the file.
    if (Left() + Width() > MaxCoordinate || Top() + Height() > MaxCoordinate)
        GIFError(gifmsg::BadSize);
    // A descriptor of a few bytes may claim 65535 x 65535 pixels, and the
    // screen grows to the frames it holds.
    if (!plat::TBitmap32::WithinDecodeBudget(Left() + Width(), Top() + Height()))
        GIFError(gifmsg::TooLarge);
    const uint8_t packed = FImageDescriptor.PackedFields;
    if (packed & 0x80) {
        // The three low bits code the entry count: 0 gives 2 entries, 7 gives 256.
        FColorTable->LoadFromStream(Stream, 2 << (packed & 7));
        FColorTable->SetOptimized(packed & 0x20);
    }
    LoadPixels(Stream);
    // The size is unchanged, so SetBounds keeps the decoded pixels; the call is there to grow the
    // screen around the frame.
    if (!Empty())
        SetBounds(Left(), Top(), Width(), Height());
}

void TQzGIFFrame::LoadPixels(plat::TStream& Stream)
{
    uint8_t minCodeSize;
    // A missing code size, or one above 12, leaves the frame without pixels and raises nothing.
    if (!GIFTryReadByte(Stream, minCodeSize) || minCodeSize > 12)
        return;
    // A clear code of 4096 does not fit the 12-bit code table.
    if (minCodeSize == 12)
        GIFError(gifmsg::InvalidData);
    // Made before decoding, so pixels the decoder does not write keep the fill index.
    MakePixels();
    DecodeLZW(Stream, minCodeSize, FData.data(), Width(), Height(), Interlaced());
}

void TQzGIFFrame::SaveToStream(plat::TStream& Stream)
{
    FExtensions->SaveToStream(Stream);
    if (Empty())
        return;
    // Just these two flags survive; the table bits are rebuilt from the table as it is now. An
    // unsorted table of 8 bits per pixel adds 0x80 and 7.
    uint8_t packed = FImageDescriptor.PackedFields & (0x40 | 0x10);
    if (FColorTable->Count() > 0) {
        packed |= 0x80;
        if (FColorTable->Optimized())
            packed |= 0x20;
        packed |= uint8_t(ColorResolution() & 7);
    }
    FImageDescriptor.PackedFields = packed;
    Stream.WriteBuffer(&FImageDescriptor, sizeof FImageDescriptor);
    FColorTable->SaveToStream(Stream);
    SavePixels(Stream);
}

void TQzGIFFrame::SavePixels(plat::TStream& Stream)
{
    int bitsPerPixel, maxColor;
    if (FColorTable->Count() > 0) {
        maxColor = FColorTable->Count();
        bitsPerPixel = FColorTable->BitsPerPixel();
    } else {
        // Without a local table the indices refer to the global one, and the image's widest table
        // sets the code size. maxColor is a count, not the highest index: 4 bits give 16.
        bitsPerPixel = FImage->BitsPerPixel();
        maxColor = 1 << bitsPerPixel;
    }
    const uint8_t* pixels = FData.data();
    // The interlace flag stays in the descriptor, so the rows go out in the
    // order of the passes.
    std::vector<uint8_t> passes;
    if (Interlaced()) {
        passes.resize(FData.size());
        // Rows are picked in pass order, 0, 4, 2, 6, 1, 3, 5, 7 for a height of 8, and packed one
        // after another until Next() turns negative.
        TInterlaceRows rows(Height());
        uint8_t* out = passes.data();
        for (int row = rows.Next(); row >= 0; row = rows.Next(), out += Width())
            std::copy_n(FData.data() + size_t(row) * size_t(Width()), Width(), out);
        // The buffer is declared outside this block because Compress still reads it below.
        pixels = passes.data();
    }
    TLZWEncoder encoder;
    encoder.Compress(Stream, bitsPerPixel, Width(), Height(), pixels, maxColor);
}

} // namespace qz
