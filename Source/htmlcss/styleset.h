#pragma once
// Inline style sets: a style attribute taken apart into (name, value) pairs,
// kept sorted by name (ordinal, case-sensitive) with each name once. Blank
// values stay in the set but drop out of its text forms.

#include <cstdint>
#include <vector>

#include "platform/ustring.h"

namespace qz {

struct TCSSStyleSetRec {
    plat::String Name;
    plat::String Value;
};
using TCSSStyleSetArray = std::vector<TCSSStyleSetRec>;

struct TCSSStyleSet {
    TCSSStyleSetArray Items;

    // True with the pair's index, or false with the index where Name would
    // be inserted.
    bool Find(plat::StringView Name, int32_t& Index) const;
    // An existing pair takes Value, also an empty one; a missing name is
    // added only with a value.
    void SetValue(plat::StringView Name, plat::StringView Value);
    // Empty when absent.
    plat::String Values(plat::StringView Name) const;
    int32_t Count() const { return int32_t(Items.size()); }
    void Clear() { Items.clear(); }
    void Assign(const TCSSStyleSet& Other) { Items = Other.Items; }
    // Nothing for an index outside the set.
    void DeleteAt(int32_t Index);
    // Deletes every pair whose value equals Other's value for its name (an
    // absent name has the empty value there).
    void RemoveSame(const TCSSStyleSet& Other);
    // "name:value" with an optional final ";"; neither part is trimmed.
    void AddDeclaration(plat::StringView Text);

    // "name:value;" for every pair with a value that is not blank.
    plat::String AsString() const;
    // ` style="` AsString `"`, or empty when AsString is.
    plat::String AsStyleAttribute() const;
    // The value in pixels; 0 for units that need an element to measure
    // against (%, em, ex, vw, vh).
    float PixelValue(plat::StringView Name) const;
};
using PCSSStyleSet = TCSSStyleSet*;

} // namespace qz
