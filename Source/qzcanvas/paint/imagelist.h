#pragma once
// The named image list: a document's images by URL, sorted and looked up
// without regard to letter case.

#include "platform/lists.h"
#include "platform/ustring.h"
#include "qzcanvas/paint/image.h"

namespace qz {

// Entries are added with AddObject (URL, image). The list frees its images
// when it goes, except those marked NotOwned.
class TQzImages : public plat::TStringList {
public:
    TQzImages();
    ~TQzImages() override;

    // The image of the URL, or null.
    TQzImage* FindImage(const plat::String& Url) const;
};

} // namespace qz
