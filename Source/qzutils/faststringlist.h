#pragma once
// The class library's string list with ordinal comparison (ASCII letters
// folded when not case-sensitive), a binary search over a character range,
// and freeing of the item objects.

#include <vector>

#include "platform/core/lists.h"

namespace qz {

class TFastStringList : public plat::TStringList {
public:
    using plat::TStringList::TStringList;
    ~TFastStringList() override;

    // Find, sorting and IndexOf are the base's, over CompareStrings below:
    // Find gives the first of equal items on a hit, else where `s` would be
    // inserted.
    // Binary search for the `len` characters at `p`, always by ordinal
    // comparison whatever CaseSensitive says. On a hit `index` is that item
    // (not necessarily the first of equals); otherwise it is left unchanged.
    bool FindPChar(const char16_t* p, int len, int& index) const;
    // Frees the object of every item, then clears the list.
    void FreeListObjects();

    const std::vector<TStringItem>& List() const { return FList; }

protected:
    // Ordinal by UTF-16 code unit; when not CaseSensitive, A-Z fold to a-z.
    int CompareStrings(const plat::String& s1, const plat::String& s2) const override;
};

// Frees the object of every item of `strings` (index order) and sets it to
// nil; the items stay.
void FreeStringsObjects(plat::TStringList& strings);

} // namespace qz
