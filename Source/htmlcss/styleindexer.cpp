/*
 * Turns the five font values of a style set into a lookup key and trades them for a class name, so
 * equal combinations share one entry. IndexStyle gathers the entries in Styles; WriteStyles and
 * AsString print only what is there so far, so they belong after the last IndexStyle call.
 */
#include "htmlcss/styleindexer.h"

namespace qz {

namespace {

struct TIndexedProperty {
    const char16_t* Name;
    const char16_t* Prefix; // the rule's text before the value
};
// Only font-family has a blank after its colon.
constexpr TIndexedProperty kIndexed[] = {
    { u"font-family", u"font-family: " },
    { u"font-size", u"font-size:" },
    { u"fill", u"fill:" },
    { u"font-weight", u"font-weight:" },
    { u"font-style", u"font-style:" },
};

} // namespace

TStyleIndexer::TStyleIndexer()
    : Styles(129, true)
{
}

void TStyleIndexer::IndexStyle(TCSSStyleSet& StyleSet, plat::String& ClassName)
{
    plat::String values[std::size(kIndexed)];
    plat::String key;
    for (size_t i = 0; i < std::size(kIndexed); ++i) {
        values[i] = StyleSet.Values(kIndexed[i].Name);
        if (i)
            key += u';';
        key += values[i];
    }
    // Five values are joined by four separators, so only the separators remain when nothing is
    // set; Arial at 12px alone gives "Arial;12px;;;".
    if (key == u";;;;") {
        ClassName.clear();
        return;
    }
    TCSSStyleIndexerItem* item;
    if (!Styles.TryGetValue(key, item)) {
        item = new TCSSStyleIndexerItem;
        item->Key = key;
        item->ClassName = plat::String(1, u'f') += plat::IntToStr(Counter);
        for (size_t i = 0; i < std::size(kIndexed); ++i)
            if (!values[i].empty())
                item->CSSText.append(kIndexed[i].Prefix).append(values[i]).append(u";");
        // Moves on only for a new combination, so a repeated key leaves no gap in the class
        // numbers.
        ++Counter;
        Styles.AddObject(item);
    }
    // The blanked pairs stay in the set but drop out of its text, so the style doesn't repeat what
    // the class carries.
    for (const TIndexedProperty& p : kIndexed)
        StyleSet.SetValue(p.Name, {});
    ClassName = item->ClassName;
}

void TStyleIndexer::WriteStyles(TFastString& Builder) const
{
    int index = 0;
    while (const TCSSStyleIndexerItem* item = Styles.GetNext(index))
        Builder.AddChar(u'.').Add(item->ClassName).AddChar(u'{').Add(item->CSSText).AddChar(u'}').Add(u"\r\n");
}

plat::String TStyleIndexer::AsString() const
{
    TFastString fs(1024);
    WriteStyles(fs);
    return fs.AsString();
}

} // namespace qz
