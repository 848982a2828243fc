/*
 * Keeps the frames of an image and the extensions of a frame, and reads and writes them as a
 * sequence of blocks. The loaders look at one byte to choose what follows, then step back so that
 * the new part reads its block itself. They do not add parts to a list, as the parts' constructors
 * do that.
 */
#include "qzgif/gifparts.h"

#include "qzgif/gifexception.h"
#include "qzgif/gifextensions.h"
#include "qzgif/gifframe.h"
#include "qzgif/gifstreams.h"

namespace qz {

namespace {

constexpr uint8_t ExtensionIntroducer = '!';
constexpr uint8_t ImageSeparator = ',';
constexpr uint8_t Trailer = ';';

// Reads bytes until one that is not zero; false at the end of the stream.
bool ReadNonZero(plat::TStream& Stream, uint8_t& Value)
{
    while (GIFTryReadByte(Stream, Value))
        if (Value != 0)
            return true;
    return false;
}

// Undoes a one-byte read, so the stream must be able to seek.
void StepBack(plat::TStream& Stream)
{
    Stream.Seek(-1, plat::TSeekOrigin::soCurrent);
}

} // namespace

void TQzGIFPartList::SaveToStream(plat::TStream& Stream)
{
    for (int i = 0; i < Count(); ++i)
        Items(i)->SaveToStream(Stream);
}

int TQzGIFPartList::Add(TQzGIFPart* Item)
{
    const int i = IndexOf(Item);
    return i >= 0 ? i : FItems.Add(Item);
}

void TQzGIFPartList::Insert(int Index, TQzGIFPart* Item)
{
    FItems.Insert(Index, Item);
}

void TQzGIFPartList::Remove(TQzGIFPart* Item)
{
    FItems.Extract(Item);
}

void TQzGIFPartList::Delete(int Index)
{
    TQzGIFPart* item = Items(Index);
    // The item leaves the list before it is freed, so its destructor no longer finds it there.
    FItems.Delete(Index);
    delete item;
}

void TQzGIFPartList::Clear()
{
    while (Count() > 0)
        Delete(Count() - 1);
}

TQzGIFFrame* TGIFImageList::Frames(int Index) const
{
    return static_cast<TQzGIFFrame*>(Items(Index));
}

// Zero bytes between blocks are skipped. On a proper end the stream is left standing on the
// trailer, not behind it, so the caller can read it.
void TGIFImageList::LoadFromStream(plat::TStream& Stream)
{
    uint8_t b;
    if (!ReadNonZero(Stream, b))
        return;
    while (b != Trailer) {
        StepBack(Stream);
        // Anything else than an image or an extension ends the blocks; what
        // was read stays.
        if (b != ImageSeparator && b != ExtensionIntroducer)
            return;
        auto* frame = new TQzGIFFrame(FImage);
        try {
            frame->LoadFromStream(Stream);
        } catch (...) {
            // The half-read frame is already in the list; deleting it also takes it out.
            delete frame;
            throw;
        }
        // Nothing useful was read, so the frame is dropped from the list again.
        if (frame->Empty() && frame->Extensions().Count() == 0)
            delete frame;
        if (!ReadNonZero(Stream, b))
            return;
    }
    StepBack(Stream);
}

TGIFExtension* TGIFExtensionList::Extensions(int Index) const
{
    return static_cast<TGIFExtension*>(Items(Index));
}

TQzGifImage* TGIFExtensionList::GetImage() const
{
    return FFrame->Image();
}

void TGIFExtensionList::LoadFromStream(plat::TStream& Stream)
{
    for (;;) {
        uint8_t b;
        if (!GIFTryReadByte(Stream, b))
            return;
        if (b != ExtensionIntroducer) {
            StepBack(Stream);
            return;
        }
        TGIFExtensionClass cls = TGIFExtension::FindExtension(Stream);
        // The code below uses cls unchecked and counts on GIFError not returning.
        if (!cls)
            GIFError(gifmsg::UnknownExtension);
        StepBack(Stream);
        TGIFExtension* ext = cls->Create(FFrame);
        try {
            ext->LoadFromStream(Stream);
        } catch (...) {
            delete ext;
            throw;
        }
    }
}

void TGIFExtensionList::Assign(TGIFExtensionList& Source)
{
    plat::TMemoryStream copy;
    Source.SaveToStream(copy);
    // Saving leaves the position at the end, so without the rewind nothing would be read back.
    copy.SetPosition(0);
    LoadFromStream(copy);
}

} // namespace qz
