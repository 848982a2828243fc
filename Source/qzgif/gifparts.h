#pragma once
// The parts of a GIF image and the lists that own them: the frames of an
// image and the extensions of a frame.
//
// Parts register themselves: a frame's constructor appends it to its
// image's frame list and an extension's to its frame's extension list; their
// destructors take them out again. The lists own their items: Delete and
// Clear free them, Remove only takes an item out.

#include "platform/core/object.h"
#include "platform/core/streams.h"
#include "qzgif/giftypes.h"
#include "qzutils/objectlist.h"

namespace qz {

class TQzGifImage;
class TQzGIFFrame;
class TGIFExtension;

class TQzGIFPart : public plat::TObject {
public:
    explicit TQzGIFPart(TQzGifImage* AImage)
        : FImage(AImage)
    {
    }
    TQzGIFPart(const TQzGIFPart&) = delete;
    TQzGIFPart& operator=(const TQzGIFPart&) = delete;

    virtual TQzGIFVersion GetVersion() const { return TQzGIFVersion::gv87a; }
    TQzGIFVersion Version() const { return GetVersion(); }
    virtual void SaveToStream(plat::TStream& Stream) = 0;
    virtual void LoadFromStream(plat::TStream& Stream) = 0;
    TQzGifImage* Image() const { return FImage; }

protected:
    TQzGifImage* FImage;
};

class TQzGIFPartList : public plat::TObject {
public:
    TQzGIFPartList() = default;
    ~TQzGIFPartList() override { Clear(); }
    TQzGIFPartList(const TQzGIFPartList&) = delete;
    TQzGIFPartList& operator=(const TQzGIFPartList&) = delete;

    virtual TQzGifImage* GetImage() const = 0;
    TQzGifImage* Image() const { return GetImage(); }
    // Saves every item in index order.
    virtual void SaveToStream(plat::TStream& Stream);
    virtual void LoadFromStream(plat::TStream& Stream) = 0;

    TQzGIFPart* Items(int Index) const { return static_cast<TQzGIFPart*>(FItems.Get(Index)); }
    int Count() const { return FItems.Count(); }
    // An item already in the list is not added twice; answers its index.
    int Add(TQzGIFPart* Item);
    void Insert(int Index, TQzGIFPart* Item);
    int IndexOf(const TQzGIFPart* Item) const { return FItems.IndexOf(Item); }
    // Takes the item out without freeing it.
    void Remove(TQzGIFPart* Item);
    // Takes the item out and frees it.
    void Delete(int Index);
    // Deletes from the last item to the first.
    void Clear();

private:
    TQzObjectList FItems { false };
};

// The frames of one image.
class TGIFImageList : public TQzGIFPartList {
public:
    explicit TGIFImageList(TQzGifImage* AImage)
        : FImage(AImage)
    {
    }
    TQzGifImage* GetImage() const override { return FImage; }
    TQzGIFFrame* Frames(int Index) const;
    TQzGIFFrame* operator[](int Index) const { return Frames(Index); }
    // Reads the frames up to the trailer (see TQzGifImage::LoadFromStream).
    void LoadFromStream(plat::TStream& Stream) override;

private:
    TQzGifImage* FImage;
};

// The extensions of one frame, in file order.
class TGIFExtensionList : public TQzGIFPartList {
public:
    explicit TGIFExtensionList(TQzGIFFrame* AFrame)
        : FFrame(AFrame)
    {
    }
    TQzGIFFrame* Frame() const { return FFrame; }
    TGIFExtension* Extensions(int Index) const;
    TGIFExtension* operator[](int Index) const { return Extensions(Index); }
    TQzGifImage* GetImage() const override;
    // Reads extensions while the next byte is "!".
    void LoadFromStream(plat::TStream& Stream) override;
    // Appends copies of another list's extensions, made by saving that list
    // and loading the bytes back (new objects of the registered classes).
    void Assign(TGIFExtensionList& Source);

private:
    TQzGIFFrame* FFrame;
};

} // namespace qz
