/*
 * Keeps declarations in a vector sorted by name, where one binary search serves reads, updates and
 * inserts. Parsed text enters through SetValue, which keeps the order; code that fills Items
 * directly has to keep it too, or Find can miss names that are present.
 */
#include "htmlcss/styleset.h"

#include "htmlcss/measure.h"
#include "qzutils/strutils.h"

namespace qz {

bool TCSSStyleSet::Find(plat::StringView Name, int32_t& Index) const
{
    int32_t lo = 0, hi = Count() - 1;
    while (lo <= hi) {
        const int32_t mid = (lo + hi) / 2;
        const int c = plat::StringView(Items[size_t(mid)].Name).compare(Name);
        if (c == 0) {
            Index = mid;
            return true;
        }
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    // By now lo has passed every smaller name: looking for "font" among "color" and "fill" moves
    // it from 0 to 1 to 2, which equals Count, so an insert there appends.
    Index = lo;
    return false;
}

void TCSSStyleSet::SetValue(plat::StringView Name, plat::StringView Value)
{
    int32_t i;
    if (Find(Name, i))
        Items[size_t(i)].Value = plat::String(Value);
    else if (!Value.empty())
        Items.insert(Items.begin() + i, TCSSStyleSetRec { plat::String(Name), plat::String(Value) });
}

plat::String TCSSStyleSet::Values(plat::StringView Name) const
{
    int32_t i;
    return Find(Name, i) ? Items[size_t(i)].Value : plat::String();
}

void TCSSStyleSet::DeleteAt(int32_t Index)
{
    if (Index >= 0 && Index < Count())
        Items.erase(Items.begin() + Index);
}

void TCSSStyleSet::RemoveSame(const TCSSStyleSet& Other)
{
    // Runs backwards because a deletion shifts the later pairs down; going forwards would skip the
    // pair after each deleted one.
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (Items[size_t(i)].Value == Other.Values(Items[size_t(i)].Name))
            DeleteAt(i);
}

void TCSSStyleSet::AddDeclaration(plat::StringView Text)
{
    // Only the first colon splits, so "background:url(a:b);" gives the value "url(a:b)". Without a
    // colon the whole text is the name, and the empty value blanks an existing pair or adds
    // nothing.
    const size_t colon = Text.find(u':');
    const plat::StringView name = Text.substr(0, colon);
    plat::StringView value = colon == plat::StringView::npos ? plat::StringView() : Text.substr(colon + 1);
    if (!value.empty() && value.back() == u';')
        value.remove_suffix(1);
    SetValue(name, value);
}

plat::String TCSSStyleSet::AsString() const
{
    plat::String s;
    for (const TCSSStyleSetRec& r : Items)
        if (!IsBlankStr(r.Value))
            s.append(r.Name).append(u":").append(r.Value).append(u";");
    return s;
}

plat::String TCSSStyleSet::AsStyleAttribute() const
{
    const plat::String s = AsString();
    return s.empty() ? s : u" style=\"" + s + u"\"";
}

float TCSSStyleSet::PixelValue(plat::StringView Name) const
{
    TMeasure m;
    m.Parse(Values(Name));
    switch (m.FMUnit) {
    case muPercent:
    case muEM:
    case muEX:
    case muVW:
    case muVH: return 0;
    default: return m.AsPixels();
    }
}

} // namespace qz
