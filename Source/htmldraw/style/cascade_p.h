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

// While it lives, the style pass of Doc on this thread restyles the
// elements a flipped media query marked: an element whose restyle changes
// nothing its descendants read leaves them as they were.
class TMediaRestyleScope {
public:
    explicit TMediaRestyleScope(const TQzDocument* Doc);
    ~TMediaRestyleScope();
    TMediaRestyleScope(const TMediaRestyleScope&) = delete;
    TMediaRestyleScope& operator=(const TMediaRestyleScope&) = delete;

private:
    const TQzDocument* FOuter;
};

} // namespace qz
