#include "qzcanvas/paint/imagelist.h"

namespace qz {

TQzImages::TQzImages()
{
    SetSorted(true);
}

TQzImages::~TQzImages()
{
    for (const TStringItem& item : FList) {
        auto* image = static_cast<TQzImage*>(item.FObject);
        if (image && !image->NotOwned)
            delete image;
    }
    FList.clear();
}

TQzImage* TQzImages::FindImage(const plat::String& Url) const
{
    int index;
    if (!Find(Url, index))
        return nullptr;
    return static_cast<TQzImage*>(GetObject(index));
}

} // namespace qz
