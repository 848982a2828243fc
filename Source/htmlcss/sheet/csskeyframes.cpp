#include "htmlcss/sheet/csskeyframes.h"

#include <string>

#include "htmlcss/sheet/csssection.h"
#include "platform/text/numfmt.h"
#include "qzutils/numtext.h"

namespace qz {

namespace {

// -1 for a name that gives no percentage. Read with "." whatever the
// locale, as CSS numbers are.
double KeyFramePercent(plat::StringView Tag)
{
    if (Tag == u"from")
        return 0;
    if (Tag == u"to")
        return 100;
    if (Tag.empty())
        return -1;
    std::string digits;
    for (size_t i = 0; i + 1 < Tag.size(); ++i) {
        if (Tag[i] > 0x7F)
            return -1;
        digits += char(Tag[i]);
    }
    double v;
    return plat::ParseDecimal(digits, v) ? v : -1;
}

} // namespace

TCSSKeyFrameList::TCSSKeyFrameList(plat::String AName)
    : Name(std::move(AName))
{
    SetDuplicates(plat::TDuplicates::dupAccept);
}

void TCSSKeyFrameList::AddSection(TCSSSection* Section)
{
    for (int i = 0; i < Section->Selectors.Count(); ++i) {
        const double v = KeyFramePercent(Section->Selectors[i]->Tag);
        if (v >= 0 && v <= 100)
            AddObject(int32_t(numtext::RoundHalfEven(v)), Section);
    }
}

TCSSAnimationSteps TCSSKeyFrameList::Steps() const
{
    TCSSAnimationSteps steps;
    steps.reserve(size_t(Count()));
    for (int i = 0; i < Count(); ++i)
        steps.push_back(Get(i));
    return steps;
}

TCSSKeyFrameMap::TCSSKeyFrameMap()
    : TQzTypedObjectDictionary(16, false)
{
}

TCSSKeyFrameMap::~TCSSKeyFrameMap()
{
    Clear();
}

void TCSSKeyFrameMap::AddKeyFrame(const plat::String& Name, TCSSSection* Section)
{
    TCSSKeyFrameList* list = FindList(Name);
    if (!list || !FOwnedSet.contains(list)) {
        // A list filed from another map (AddList) belongs to that map: this
        // map's frames go into its own copy, so the other map never points
        // to rules freed with this one.
        auto* own = new TCSSKeyFrameList(Name);
        for (int i = 0; list && i < list->Count(); ++i)
            own->AddObject(list->Get(i), list->GetObject(i));
        Own(own);
        AddObject(own);
        list = own;
    }
    list->AddSection(Section);
    if (!FOwnedSet.contains(Section))
        Own(Section);
}

void TCSSKeyFrameMap::Own(plat::TObject* Item)
{
    FOwned.Add(Item);
    FOwnedSet.insert(Item);
}

void TCSSKeyFrameMap::AddList(TCSSKeyFrameList* List)
{
    AddObject(List);
}

TCSSKeyFrameList* TCSSKeyFrameMap::FindList(plat::StringView Name) const
{
    TCSSKeyFrameList* list = nullptr;
    return TryGetValue(Name, list) ? list : nullptr;
}

void TCSSKeyFrameMap::ClearAll()
{
    Clear();
    FOwned.Clear();
    FOwnedSet.clear();
}

} // namespace qz
