#pragma once
// Test objects that know whether they are alive, so that a test sees every
// object freed exactly once (a second free or a leak fails the test, and
// AddressSanitizer catches what the registry cannot).

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/core/object.h"
#include "platform/text/ustring.h"
#include "qzdictionary/qzdictionary.h"

namespace qztest {

class TItem : public plat::TObject {
public:
    explicit TItem(plat::String AName = {}, int AId = 0)
        : FName(std::move(AName))
        , FId(AId)
    {
        Live().insert(this);
    }
    ~TItem() override
    {
        EXPECT_EQ(Live().erase(this), 1u) << "freed twice";
        Freed().push_back(FId);
    }

    static std::set<const TItem*>& Live()
    {
        static std::set<const TItem*> live;
        return live;
    }
    // Ids of freed items, in the order they were freed.
    static std::vector<int>& Freed()
    {
        static std::vector<int> freed;
        return freed;
    }
    static bool IsLive(const TItem* item) { return Live().count(item) != 0; }

    plat::String FName;
    int FId;
};

// A record for the pointer tables.
struct TRec {
    plat::String Name;
    int Value = 0;
};

using TItemDictionary = qz::TQzTypedObjectDictionary<TItem, &TItem::FName>;
using TRecDictionary = qz::TQzTypedPointerDictionary<TRec, &TRec::Name>;

// Checks the slot encoding: a free slot holds its index, every run stands in
// home order (each entry at most one further from home than the one before
// it), and the count matches.
inline void ExpectConsistent(const qz::TQzCustomDictionary& d)
{
    const uint32_t mask = uint32_t(d.Size() - 1);
    const qz::TQzDictSlot* s = d.Slots();
    int used = 0;
    for (uint32_t k = 0; k <= mask; ++k) {
        const uint32_t v = (k - uint32_t(s[k].Id)) & mask;
        const uint32_t before = (((k - 1) & mask) - uint32_t(s[(k - 1) & mask].Id)) & mask;
        if (v != 0)
            ++used;
        ASSERT_LE(v, before + 1) << "slot " << k << " breaks the home order";
    }
    EXPECT_EQ(used, d.Count());
    EXPECT_LT(d.Count(), d.Size());
}

} // namespace qztest
