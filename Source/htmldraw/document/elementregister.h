// Elements a document keeps in the order they were registered (its running
// boxes, a page's footnotes). Removing elements happens one element at a
// time as a subtree is freed, and must not search the list each time: an
// element's membership is known by lookup, a removed element only leaves
// the members, and its slot is dropped at the next read or registration.
// A read therefore never meets a freed element, and an element made later
// at the same address is a new member, not the old one's slot.

#pragma once

#include <cstddef>
#include <unordered_set>
#include <vector>

namespace qz {

class TElement;

class TQzElementRegister {
public:
    using TItems = std::vector<TElement*>;

    // False when E is registered already.
    bool Add(TElement* E)
    {
        Compact();
        if (!FMembers.insert(E).second)
            return false;
        FItems.push_back(E);
        return true;
    }
    bool Contains(TElement* E) const { return FMembers.count(E) != 0; }
    // E is freed: forgotten without touching the list.
    void Forget(TElement* E)
    {
        if (!FMembers.empty() && FMembers.erase(E))
            FGone = true;
    }
    void clear()
    {
        FItems.clear();
        FMembers.clear();
        FGone = false;
    }

    const TItems& Items()
    {
        Compact();
        return FItems;
    }
    TItems::const_iterator begin() { return Items().begin(); }
    TItems::const_iterator end() { return Items().end(); }
    TItems::const_reverse_iterator rbegin() { return Items().rbegin(); }
    TItems::const_reverse_iterator rend() { return Items().rend(); }
    size_t size() const { return FMembers.size(); }
    bool empty() const { return FMembers.empty(); }
    TElement* operator[](size_t I) { return Items()[I]; }

private:
    void Compact()
    {
        if (!FGone)
            return;
        std::erase_if(FItems, [this](TElement* E) { return !FMembers.count(E); });
        FGone = false;
    }

    TItems FItems;
    std::unordered_set<TElement*> FMembers;
    bool FGone = false;
};

} // namespace qz
