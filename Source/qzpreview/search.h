#pragma once
// The hits of a search over the recorded text of the pages: each the text
// of the record that matched, its rectangle as it lies on the page (the
// transform in force when it was recorded applied) and its page.

#include <memory>
#include <vector>

#include "platform/core/object.h"
#include "platform/graphics/geometry.h"
#include "platform/text/ustring.h"

namespace qz {

class TMetaSearchRec : public plat::TObject {
public:
    plat::String Meta;
    plat::TRectF R {};
    int Page = 0; // from 0
};

class TMetaSearch : public plat::TObject {
public:
    void Add(const plat::String& S, const plat::TRectF& R, int APage);
    // In the order found: pages ascending, records in display-list order.
    std::vector<std::unique_ptr<TMetaSearchRec>> L;
};

} // namespace qz
