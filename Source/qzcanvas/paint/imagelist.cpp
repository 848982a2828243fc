#include "qzcanvas/paint/imagelist.h"

#include <atomic>
#include <utility>

namespace qz {

namespace {

std::atomic<TQzImages::TFreeingLoadingImage> GFreeingLoadingImage { nullptr };

} // namespace

void TQzImages::SetFreeingLoadingImage(TFreeingLoadingImage Hook)
{
    GFreeingLoadingImage.store(Hook, std::memory_order_release);
}

// The object of an entry, which the list owns: the image, and the image
// again when it is the list's own.
class TQzImages::TEntry final : public plat::TObject {
public:
    TEntry(std::unique_ptr<TQzImage> AOwned, TQzImage* AImage)
        : Owned(std::move(AOwned))
        , Image(AImage)
    {
    }
    ~TEntry() override
    {
        if (Owned && Owned->Loading())
            if (const TFreeingLoadingImage hook = GFreeingLoadingImage.load(std::memory_order_acquire))
                hook(Owned.get());
    }
    std::unique_ptr<TQzImage> Owned;
    TQzImage* Image;
};

TQzImages::TQzImages()
    : plat::TStringList(true)
{
    SetSorted(true);
}

TQzImages::~TQzImages() = default;

int TQzImages::AddEntry(const plat::String& Url, std::unique_ptr<TEntry> Entry)
{
    // A URL already listed keeps its entry; the new one goes (an own image
    // with it).
    const int index = AddObject(Url, Entry.get());
    if (GetObject(index) == Entry.get())
        Entry.release();
    return index;
}

int TQzImages::AddImage(const plat::String& Url, std::unique_ptr<TQzImage> Image)
{
    TQzImage* image = Image.get();
    return AddEntry(Url, std::make_unique<TEntry>(std::move(Image), image));
}

int TQzImages::AddSharedImage(const plat::String& Url, TQzImage* Image)
{
    return AddEntry(Url, std::make_unique<TEntry>(nullptr, Image));
}

TQzImage* TQzImages::FindImage(const plat::String& Url) const
{
    int index;
    return Find(Url, index) ? Image(index) : nullptr;
}

TQzImage* TQzImages::Image(int Index) const
{
    return static_cast<TEntry*>(GetObject(Index))->Image;
}

} // namespace qz
