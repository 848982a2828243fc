#pragma once
// What one style pass of an element works with: the three match buffers of
// the document (the element's declarations and those of its ::before and
// ::after elements), reused for every element; an element outside a
// document gets buffers of its own.

#include <memory>

#include "htmlcss/sheet/cssweightlist.h"

namespace qz {

class TQzDocument;

struct TCascadeLists {
    explicit TCascadeLists(TQzDocument* Doc);

    TCSSWeightList* Main;
    TCSSWeightList* Before;
    TCSSWeightList* After;
    // Some rule may give the element a ::before (an ::after) element.
    bool UseBefore = false;
    bool UseAfter = false;

private:
    std::unique_ptr<TCSSWeightList[]> FOwn;
};

} // namespace qz
