/*
 * Links handles and their owner both ways: a bound handle is listed by address, and whichever side
 * is destroyed first takes itself out of the other.
 */
#include "htmledit/elementhandle.h"

#include <algorithm>

namespace qz {

TQzElementHandle::TQzElementHandle(TQzElementHandles& AOwner, TElement* E)
    : FOwner(&AOwner)
    , FElement(E)
{
    FOwner->FList.push_back(this);
}

void TQzElementHandle::Bind(TQzElementHandles& AOwner, TElement* E)
{
    // Rebinding to the same owner adds no second entry.
    if (FOwner != &AOwner) {
        if (FOwner)
            std::erase(FOwner->FList, this);
        FOwner = &AOwner;
        FOwner->FList.push_back(this);
    }
    FElement = E;
}

TQzElementHandle::~TQzElementHandle()
{
    if (FOwner)
        std::erase(FOwner->FList, this);
}

TQzElementHandles::~TQzElementHandles()
{
    for (TQzElementHandle* h : FList)
        h->FOwner = nullptr;
}

void TQzElementHandles::Forget(const TElement* E)
{
    // No stop at the first match, since several handles may name one element.
    for (TQzElementHandle* h : FList)
        if (h->FElement == E)
            h->FElement = nullptr;
}

void TQzElementHandles::ForgetAll()
{
    // The handles stay listed, so an element given by a later Set is still tracked.
    for (TQzElementHandle* h : FList)
        h->FElement = nullptr;
}

} // namespace qz
