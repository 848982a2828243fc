#pragma once
// The "@keyframes" blocks of a style sheet: one list per name, its items the
// key frames ordered by percentage, each item's object the rule that holds
// the frame's declarations.

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "htmlcss/cssforward.h"
#include "platform/text/ustring.h"
#include "qzdictionary/typeddictionary.h"
#include "qzutils/idlist.h"
#include "qzutils/objectlist.h"

namespace qz {

// Sorted by percentage (0 to 100); a percentage given twice gives two
// items, the later after the earlier.
class TCSSKeyFrameList : public TIDList {
public:
    explicit TCSSKeyFrameList(plat::String AName);

    plat::String Name;

    // The key frames of one rule: per selector, its element name "from" (0),
    // "to" (100) or a percentage ("50%", rounded half to even); other names
    // and values outside 0 .. 100 are ignored.
    void AddSection(TCSSSection* Section);

    TCSSSection* Section(int Index) const { return static_cast<TCSSSection*>(GetObject(Index)); }
    TCSSAnimationSteps Steps() const;
};

class TCSSKeyFrameMap : public TQzTypedObjectDictionary<TCSSKeyFrameList, &TCSSKeyFrameList::Name> {
public:
    TCSSKeyFrameMap();
    ~TCSSKeyFrameMap() override;

    // Files a rule read inside "@keyframes Name"; the map owns it from now
    // on (it may be filed again, under another name or by another map's
    // owner).
    void AddKeyFrame(const plat::String& Name, TCSSSection* Section);
    // Files a list of another map by reference (the other map keeps owning
    // it and must outlive this one); a list of that name here is replaced.
    void AddList(TCSSKeyFrameList* List);
    // Nil when no block has this name.
    TCSSKeyFrameList* FindList(plat::StringView Name) const;
    // Frees every list and rule the map owns and empties it.
    void ClearAll();

private:
    // The lists and rules of this map; the dictionary itself owns nothing.
    TQzObjectList FOwned { true };
    // The same, for asking whether the map owns one: a sheet can hold
    // thousands of frames.
    std::unordered_set<const void*> FOwnedSet;
    void Own(plat::TObject* Item);
};

} // namespace qz
