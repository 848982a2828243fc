#pragma once
// The named image list: a document's images by URL, sorted and looked up
// without regard to letter case.

#include <memory>

#include "platform/core/lists.h"
#include "platform/text/ustring.h"
#include "qzcanvas/paint/image.h"

namespace qz {

// A sorted string list of URLs, each with its image. An image is added
// either as the list's own, freed when its entry goes (Delete, Clear) or the
// list does, or as a shared one that stays its owner's and is never freed
// here.
class TQzImages : private plat::TStringList {
public:
    TQzImages();
    ~TQzImages() override;
    TQzImages(const TQzImages&) = delete;
    TQzImages& operator=(const TQzImages&) = delete;

    // The index of the entry; a URL already listed keeps the image it has
    // (an own image given for it is freed).
    int AddImage(const plat::String& Url, std::unique_ptr<TQzImage> Image);
    int AddSharedImage(const plat::String& Url, TQzImage* Image);

    // Called before any list frees an image of its own whose load is still
    // requested (LoadState 1), on the thread that frees it: a background
    // loader lets go of the image's request there, waiting for a fill in
    // progress, so that a list emptied under its loads never has freed
    // memory filled. Set by the loader's owner; nil: nothing is called.
    using TFreeingLoadingImage = void (*)(TQzImage* Image);
    static void SetFreeingLoadingImage(TFreeingLoadingImage Hook);
    // The image of the URL, or null.
    TQzImage* FindImage(const plat::String& Url) const;
    TQzImage* Image(int Index) const;

    using plat::TStringList::Clear;
    using plat::TStringList::Count;
    using plat::TStringList::Delete;
    using plat::TStringList::Find;
    using plat::TStringList::Get;
    using plat::TStringList::IndexOf;
    using plat::TStringList::operator[];

private:
    class TEntry;
    int AddEntry(const plat::String& Url, std::unique_ptr<TEntry> Entry);
};

} // namespace qz
