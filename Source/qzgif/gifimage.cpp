/*
 * Holds a whole GIF: a header with the logical screen and global colour table, and a list of
 * frames that reach back to the image through FImage. Loading clears the old picture, then reads
 * header, frames and trailer; saving writes them in the same order. The composite bitmap and the
 * global palette are caches: a new screen size drops the first, a new background index, background
 * colour or aspect ratio drops both through Pack. Format errors go through GIFError, and loading
 * turns exhausted memory into the same exception class.
 */
#include "qzgif/gifimage.h"

#include <cstring>
#include <new>
#include <stdexcept>

#include "platform/core/exceptions.h"
#include "platform/graphics/bitmap32.h"
#include "platform/text/format.h"
#include "qzgif/gifexception.h"
#include "qzgif/gifstreams.h"
#include "qzgif/gifunit.h"

namespace qz {

// Never returns, so callers may go on as if the tested condition held.
[[noreturn]] void GIFError(const char16_t* message)
{
    throw EQzGIFException(plat::String(message));
}

namespace {

constexpr int MaxCoordinate = 65535;

bool IsGIFSignature(const char (&Sig)[6])
{
    // Setting bit 0x20 folds ASCII capitals to small letters: 'G' is 0x47 and becomes 0x67, 'g'.
    // The three version characters are not examined.
    return (Sig[0] | 0x20) == 'g' && (Sig[1] | 0x20) == 'i' && (Sig[2] | 0x20) == 'f';
}

} // namespace

// The header.

TGIFHeader::TGIFHeader(TQzGifImage* GIFImage)
    : TQzGIFPart(GIFImage)
{
    FColorTable = std::make_unique<TGIFGlobalColorTable>(this);
}

TQzGIFVersion TGIFHeader::GetVersion() const
{
    return FColorTable->Optimized() || FScreenDescriptor.AspectRatio != 0 ? TQzGIFVersion::gv89a
                                                                          : TQzGIFVersion::gv87a;
}

void TGIFHeader::Prepare()
{
    uint8_t packed = 0;
    if (FColorTable->Count() > 0) {
        packed |= 0x80;
        if (FColorTable->Optimized())
            packed |= 0x08;
    }
    // The same three bits are stored twice, as colour resolution and as table size. An unsorted
    // table of 8 bits per pixel gives 0x80, 0x70 and 0x07, together 0xF7.
    const uint8_t bits = uint8_t((FColorTable->BitsPerPixel() - 1) & 7);
    FScreenDescriptor.PackedFields = uint8_t(packed | bits << 4 | bits);
}

void TGIFHeader::SaveToStream(plat::TStream& Stream)
{
    // Asked before the first write, so an image without frames raises with the stream untouched.
    const TQzGIFVersion version = FImage->Version();
    if (version == TQzGIFVersion::gvUnknown)
        GIFError(gifmsg::EmptyGIF);
    // Brings the packed field in line with the present table; the test below relies on its 0x80
    // bit.
    Prepare();
    Stream.WriteBuffer(version == TQzGIFVersion::gv87a ? "GIF87a" : "GIF89a", 6);
    Stream.WriteBuffer(&FScreenDescriptor, sizeof FScreenDescriptor);
    if (FScreenDescriptor.PackedFields & 0x80)
        FColorTable->SaveToStream(Stream);
}

void TGIFHeader::LoadFromStream(plat::TStream& Stream)
{
    // The image may begin anywhere in the stream, so the second try is counted from here: a start
    // at 10 is retried at 14.
    const int64_t start = Stream.Position();
    char signature[6];
    GIFReadExact(Stream, signature, 6);
    if (!IsGIFSignature(signature)) {
        // Some writers put four bytes before the signature.
        Stream.SetPosition(start + 4);
        GIFReadExact(Stream, signature, 6);
        if (!IsGIFSignature(signature))
            GIFError(gifmsg::BadSignature);
    }
    GIFReadExact(Stream, &FScreenDescriptor, sizeof FScreenDescriptor);
    const uint8_t packed = FScreenDescriptor.PackedFields;
    if (packed & 0x80) {
        // Read as in the frame descriptor, 2 << 0 being 2 entries and 2 << 7 being 256, but the
        // sorted flag is 0x08 here instead of 0x20.
        FColorTable->LoadFromStream(Stream, 2 << (packed & 7));
        FColorTable->SetOptimized(packed & 0x08);
    } else {
        // A header read without a global table must not keep the one from before.
        FColorTable->Clear();
        FColorTable->Changed();
    }
}

void TGIFHeader::Assign(const plat::TObject* Source)
{
    if (const auto* header = dynamic_cast<const TGIFHeader*>(Source)) {
        if (header == this)
            return;
        FColorTable->Assign(header->FColorTable.get());
        FScreenDescriptor = header->FScreenDescriptor;
    } else if (const auto* table = dynamic_cast<const TGIFColorTable*>(Source)) {
        // Clear also zeroes the descriptor, so assigning a bare table loses the screen size,
        // background index and aspect ratio.
        Clear();
        FColorTable->Assign(table);
    } else
        throw plat::EConvertError(plat::Format(u"Cannot assign a %s to a %s",
            { Source ? Source->ClassName() : plat::String(u"nil"), ClassName() }));
}

void TGIFHeader::Clear()
{
    FColorTable->Clear();
    FColorTable->Changed();
    FScreenDescriptor = {};
}

void TGIFHeader::SetBackgroundColorIndex(uint8_t Value)
{
    // With an empty table there is no count to test against, and the index is stored as given.
    // With 4 entries, 3 stays and 4 becomes 0.
    if (FColorTable->Count() > 0 && Value >= FColorTable->Count())
        Value = 0;
    FScreenDescriptor.BackgroundColorIndex = Value;
}

int32_t TGIFHeader::BackgroundColor() const
{
    return FColorTable->GetColor(FScreenDescriptor.BackgroundColorIndex);
}

void TGIFHeader::SetBackgroundColor(int32_t Value)
{
    // Setting a colour may add an entry to the global table; the descriptor stores just its index.
    SetBackgroundColorIndex(uint8_t(FColorTable->AddUnique(Value)));
}

// The image.

TQzGifImage::TQzGifImage()
{
    QzGifEnsureStarted();
    FFrames = std::make_unique<TGIFImageList>(this);
    FHeader = std::make_unique<TGIFHeader>(this);
    // Clear uses both the frame list and the header, so they have to exist by now.
    Clear();
}

TQzGifImage::~TQzGifImage()
{
    // Frames are destroyed while the image is still whole, because each frame's destructor calls
    // back into Frames() and DropBitmap().
    Clear();
}

// Removes the picture but not the settings: colour reduction, dithering, draw background and the
// transparent flag stay, as do the background index and aspect ratio in the descriptor.
void TQzGifImage::Clear()
{
    FBitmap.reset();
    FFrames->Clear();
    FHeader->ColorTable()->Clear();
    FHeader->FScreenDescriptor.ScreenWidth = 0;
    FHeader->FScreenDescriptor.ScreenHeight = 0;
    // The table was just emptied, so the packed field has to be worked out again.
    FHeader->Prepare();
    FGlobalPalette.Reset();
    FFrameIndex = -1;
}

void TQzGifImage::LoadFromStream(plat::TStream& Stream)
{
    try {
        Clear();
        FHeader->LoadFromStream(Stream);
        FFrames->LoadFromStream(Stream);
        uint8_t trailer;
        // The result is ignored: a file that ends without a trailer still loads.
        GIFTryReadByte(Stream, trailer);
        // Pictures of the whole screen are made from it (frames composed,
        // the first frame converted).
        if (!plat::TBitmap32::WithinDecodeBudget(Width(), Height()))
            GIFError(gifmsg::TooLarge);
    } catch (const std::bad_alloc&) {
        GIFError(gifmsg::OutOfMemory);
    } catch (const std::length_error&) {
        // A vector asked for more than it can ever hold throws length_error, not bad_alloc;
        // callers get the same exception for both.
        GIFError(gifmsg::OutOfMemory);
    }
}

void TQzGifImage::LoadfromFile(const plat::String& FileName)
{
    plat::TFileStream stream(FileName, plat::fmOpenRead | plat::fmShareDenyWrite);
    LoadFromStream(stream);
}

void TQzGifImage::SaveToStream(plat::TStream& Stream)
{
    FHeader->SaveToStream(Stream);
    FFrames->SaveToStream(Stream);
    const uint8_t trailer = ';';
    Stream.WriteBuffer(&trailer, 1);
    // Reached only when every write succeeded, so a failed save leaves the image marked as it was.
    Modified = false;
}

void TQzGifImage::SaveToFile(const plat::String& Filename)
{
    plat::TFileStream stream(Filename, plat::fmCreate);
    SaveToStream(stream);
}

// The list owns the returned frame. Adding an image without frames returns nullptr.
TQzGIFFrame* TQzGifImage::Add(plat::TObject* Source)
{
    TQzGIFFrame* result = nullptr;
    auto addOne = [&](plat::TObject* from) {
        // The constructor already enters the frame in the list, so on failure the delete below is
        // what removes it again. Frames copied earlier from the same source image stay.
        auto* frame = new TQzGIFFrame(this);
        try {
            frame->Assign(from);
        } catch (...) {
            delete frame;
            throw;
        }
        result = frame;
    };
    if (auto* image = dynamic_cast<TQzGifImage*>(Source)) {
        // Counted first: adding an image to itself copies its frames once.
        const int n = image->Frames().Count();
        for (int i = 0; i < n; ++i)
            addOne(image->Frames()[i]);
    } else if (dynamic_cast<TGifBitmap*>(Source) || dynamic_cast<TQzGIFFrame*>(Source))
        addOne(Source);
    else
        GIFError(gifmsg::UnsupportedClass);
    DropBitmap();
    return result;
}

void TQzGifImage::Assign(plat::TObject* Source)
{
    if (Source == this)
        return;
    if (!Source) {
        Clear();
        return;
    }
    if (auto* image = dynamic_cast<TQzGifImage*>(Source)) {
        AssignImage(*image);
        return;
    }
    // The old picture goes before the source's class is known, so an unsupported source leaves the
    // image empty.
    Clear();
    auto* frame = new TQzGIFFrame(this);
    try {
        frame->Assign(Source);
    } catch (const plat::EConvertError&) {
        delete frame;
        // The frame's own message would name the frame class; this one names the image, which is
        // what the caller assigned to.
        throw plat::EConvertError(plat::Format(u"Cannot assign a %s to a %s", { Source->ClassName(), ClassName() }));
    } catch (...) {
        delete frame;
        throw;
    }
}

void TQzGifImage::AssignImage(TQzGifImage& Source)
{
    Clear();
    // The header brings the screen size and global table first; copying a frame does not grow the
    // screen.
    FHeader->Assign(Source.FHeader.get());
    FDrawBackgroundColor = Source.FDrawBackgroundColor;
    FColorReduction = Source.FColorReduction;
    FDitherMode = Source.FDitherMode;
    // Taken from what the source's frames really contain, not from its own flag.
    FTransparent = Source.IsTransparent();
    // Each copied frame gets its active table as a local one, so frames that shared the source's
    // global table now carry their own.
    for (int i = 0; i < Source.Frames().Count(); ++i)
        Add(Source.Frames()[i]);
}

// Drops the cached bitmaps and palettes of the image and its frames. A lone frame's table then
// moves to an empty global table, after which its ActiveColorTable() finds the colours there.
void TQzGifImage::Pack()
{
    DropBitmap();
    FGlobalPalette.Reset();
    for (int i = 0; i < FFrames->Count(); ++i) {
        TQzGIFFrame* frame = Frames()[i];
        frame->FLocalPalette.Reset();
        frame->FBitmap.reset();
    }
    if (GlobalColorTable()->Count() == 0 && FFrames->Count() == 1) {
        TGIFLocalColorTable* local = Frames()[0]->ColorTable();
        GlobalColorTable()->Assign(local);
        local->Clear();
        local->Changed();
    }
}

int32_t TQzGifImage::EffectiveBackgroundColor() const
{
    // An explicit draw colour wins. Otherwise the header's background colour is looked up, but
    // only when the global table has entries; -1 stands for no colour.
    if (FDrawBackgroundColor != clNoneColor)
        return FDrawBackgroundColor;
    return GlobalColorTable()->Count() == 0 ? -1 : BackgroundColor();
}

TQzGIFVersion TQzGifImage::Version() const
{
    TQzGIFVersion v = TQzGIFVersion::gvUnknown;
    // The loop can stop at gv89a because no higher version exists; std::max relies on the
    // enumerators rising from gvUnknown.
    for (int i = 0; i < FFrames->Count() && v != TQzGIFVersion::gv89a; ++i)
        v = std::max(v, Frames()[i]->Version());
    return v;
}

int TQzGifImage::ColorResolution() const
{
    int r = GlobalColorTable()->BitsPerPixel() - 1;
    for (int i = 0; i < FFrames->Count(); ++i)
        r = std::max(r, Frames()[i]->ColorResolution());
    return r;
}

int TQzGifImage::BitsPerPixel() const
{
    // The widest table decides: a global table of 4 bits and a local one of 8 give 8.
    int b = GlobalColorTable()->BitsPerPixel();
    for (int i = 0; i < FFrames->Count(); ++i)
        b = std::max(b, Frames()[i]->BitsPerPixel());
    return b;
}

void TQzGifImage::SetBackgroundColorIndex(uint8_t Value)
{
    // Leaving early matters, since Pack would throw away every cached bitmap for nothing.
    if (Value == BackgroundColorIndex())
        return;
    FHeader->SetBackgroundColorIndex(Value);
    Pack();
}

void TQzGifImage::SetBackgroundColor(int32_t Value)
{
    // An empty table has no colour to compare with, so the value is then always set.
    if (GlobalColorTable()->Count() > 0 && Value == BackgroundColor())
        return;
    FHeader->SetBackgroundColor(Value);
    Pack();
}

void TQzGifImage::SetAspectRatio(uint8_t Value)
{
    if (Value == AspectRatio())
        return;
    FHeader->SetAspectRatio(Value);
    Pack();
}

// Looks at the frames, whereas Transparent() just returns the stored flag.
bool TQzGifImage::IsTransparent() const
{
    for (int i = 0; i < FFrames->Count(); ++i)
        if (Frames()[i]->Transparent())
            return true;
    return false;
}

void TQzGifImage::SetReductionBits(int Value)
{
    if (Value < 3 || Value > 8)
        GIFError(gifmsg::InvalidBitsPerPixel);
    FReductionBits = Value;
}

// With a frame at Left 80 and Width 50, asking for 100 gives 130, and so does 70000, which first
// counts as 0. Frame edges are held to 65535 by SetBounds and loading, so the callers' casts to 16
// bits lose nothing.
int TQzGifImage::CoveringSize(int Value, bool Across) const
{
    if (Value < 0 || Value > MaxCoordinate)
        Value = 0;
    for (int i = 0; i < FFrames->Count(); ++i) {
        const TQzGIFFrame* f = Frames()[i];
        Value = std::max(Value, Across ? f->Left() + f->Width() : f->Top() + f->Height());
    }
    return Value;
}

void TQzGifImage::SetWidth(int Value)
{
    Value = CoveringSize(Value, true);
    // Compared after raising, so a request that ends at the present size keeps the composite.
    if (Value != Width()) {
        FHeader->FScreenDescriptor.ScreenWidth = uint16_t(Value);
        DropBitmap();
    }
}

void TQzGifImage::SetHeight(int Value)
{
    Value = CoveringSize(Value, false);
    if (Value != Height()) {
        FHeader->FScreenDescriptor.ScreenHeight = uint16_t(Value);
        DropBitmap();
    }
}

TGIFPalette TQzGifImage::Palette()
{
    if (FBitmap && !FBitmap->Palette().Empty())
        return FBitmap->Palette();
    TGIFGlobalColorTable* global = GlobalColorTable();
    if (global->Count() > 0) {
        if (FGlobalPalette.Empty())
            FGlobalPalette = global->EntriesInUse();
        return FGlobalPalette;
    }
    if (FFrames->Count() == 0)
        return {};
    // The first frame without a table of its own asks back.
    if (IsInsideGetPalette)
        GIFError(gifmsg::NoColorTable);
    // Frame 0 calls back here when it has neither a bitmap palette nor a local table; the flag
    // turns that endless recursion into an error.
    IsInsideGetPalette = true;
    try {
        TGIFPalette p = Frames()[0]->Palette();
        IsInsideGetPalette = false;
        return p;
    } catch (...) {
        // Reset on this way out too, or later calls that get this far would fail with the same
        // error.
        IsInsideGetPalette = false;
        throw;
    }
}

int TQzGifImage::LoopCount() const
{
    // The first loop extension found in frame order decides. Its number counts repeats after the
    // first showing, so a stored 3 means 4 plays, while 0 stays 0.
    for (int i = 0; i < FFrames->Count(); ++i) {
        TGIFExtensionList& exts = Frames()[i]->Extensions();
        for (int j = 0; j < exts.Count(); ++j)
            if (const auto* loop = dynamic_cast<const TGIFAppExtNSLoop*>(exts[j]))
                return loop->Loops() == 0 ? 0 : loop->Loops() + 1;
    }
    return 1;
}

void TQzGifImage::DropBitmap()
{
    // Just the composite goes; the frames' own bitmaps and the global palette stay.
    FBitmap.reset();
    FFrameIndex = -1;
}

} // namespace qz
