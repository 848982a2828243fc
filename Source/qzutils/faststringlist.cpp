/*
 * Comparison, binary search and clean-up for a list of strings with attached objects, which the
 * destructor frees when the list owns them.
 */
#include "qzutils/faststringlist.h"

#include <utility>

#include "platform/text/ustring.h"

namespace qz {

TFastStringList::~TFastStringList()
{
    if (FOwnsObjects)
        FreeListObjects();
}

int TFastStringList::CompareStrings(const plat::String& s1, const plat::String& s2) const
{
    return FCaseSensitive ? plat::CompareStr(s1, s2) : plat::CompareTextASCII(s1, s2);
}

bool TFastStringList::FindPChar(const char16_t* p, int len, int& index) const
{
    plat::StringView key(p, len > 0 ? size_t(len) : 0);
    int lo = 0, hi = Count() - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        // CompareStr is used whatever FCaseSensitive says, so the list must be sorted in that
        // order. Among duplicates any one may be found; on a miss `index` is untouched.
        int c = plat::CompareStr(FList[size_t(mid)].FString, key);
        if (c == 0) {
            index = mid;
            return true;
        }
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return false;
}

void TFastStringList::FreeListObjects()
{
    // The slot is emptied before its object is deleted, so Clear meets no dangling pointer.
    for (auto& item : FList)
        delete std::exchange(item.FObject, nullptr);
    Clear();
}

void FreeStringsObjects(plat::TStringList& strings)
{
    for (int i = 0; i < strings.Count(); ++i) {
        plat::TObject* obj = strings.GetObject(i);
        if (!obj)
            continue;
        // An owning list frees the object it is told to drop.
        bool owns = strings.OwnsObjects();
        strings.PutObject(i, nullptr);
        if (!owns)
            delete obj;
    }
}

} // namespace qz
