/*
 * Turns style text into sorted name-value pairs and back, keeps a process-wide list of extra
 * sheets, and replaces repeated font styles by short class names. Reading and writing a pair both
 * go through the binary search in Find, so Items must stay sorted by name. Parse borrows the full
 * sheet parser and stores the resulting declarations as text. The indexer works on such a set:
 * IndexStyle moves the font properties out of it into a shared item, and WriteStyles later prints
 * the items gathered so far.
 */
#include "htmlcss/sheet/cssstyleset.h"

#include <algorithm>

#include "htmlcss/value/measure.h"
#include "htmlcss/sheet/cssstylesheet.h"
#include "htmlcss/styleengineunit.h"
#include "qzdictionary/stringlist.h"
#include "qzutils/faststring.h"
#include "qzutils/strutils.h"

namespace qz {

bool TCSSStyleSet::Find(plat::StringView Name, int& Index) const
{
    const auto it = std::lower_bound(Items.begin(), Items.end(), Name,
        [](const TCSSStyleSetRec& r, plat::StringView n) { return plat::StringView(r.Name) < n; });
    // Past the last name this is Count(), which is still a valid place to insert but not to read.
    Index = int(it - Items.begin());
    return it != Items.end() && it->Name == Name;
}

void TCSSStyleSet::SetValue(plat::StringView Name, plat::StringView Value)
{
    int i;
    if (Find(Name, i))
        Items[size_t(i)].Value = plat::String(Value);
    else if (!Value.empty())
        Items.insert(Items.begin() + i, { plat::String(Name), plat::String(Value) });
}

plat::String TCSSStyleSet::Values(plat::StringView Name) const
{
    int i;
    return Find(Name, i) ? Items[size_t(i)].Value : plat::String();
}

void TCSSStyleSet::DeleteAt(int Index)
{
    if (Index >= 0 && Index < Count())
        Items.erase(Items.begin() + Index);
}

void TCSSStyleSet::RemoveSame(const TCSSStyleSet& Other)
{
    // Runs from the end, so that a deletion shifts only pairs already looked at.
    for (int i = Count(); i-- > 0;)
        if (Items[size_t(i)].Value == Other.Values(Items[size_t(i)].Name))
            DeleteAt(i);
}

void TCSSStyleSet::AddDeclaration(plat::StringView Text)
{
    // "src:url(a:b);" gives the name "src" and the value "url(a:b)": later colons belong to the
    // value.
    const size_t colon = Text.find(u':');
    if (colon == plat::StringView::npos)
        return;
    plat::StringView value = Text.substr(colon + 1);
    if (!value.empty() && value.back() == u';')
        value.remove_suffix(1);
    SetValue(Text.substr(0, colon), value);
}

void TCSSStyleSet::Parse(const plat::String& Text)
{
    Clear();
    TCSSStyleSheet sheet;
    // The sheet parser reads whole rules, so the bare declarations get a universal selector around
    // them. A rule left without declarations is not kept, hence the test for no sections.
    sheet.Parse(u"*{" + Text + u"}", -1);
    if (sheet.Sections().Count() == 0)
        return;
    // A name that comes twice ends with its later text, since SetValue overwrites.
    for (const TCSSValue& v : sheet.Sections().First()->Values)
        AddDeclaration(CSSValueAsString(v));
}

plat::String TCSSStyleSet::AsString() const
{
    plat::String s;
    for (const TCSSStyleSetRec& r : Items)
        if (!IsBlankStr(r.Value))
            s += r.Name + u":" + r.Value + u";";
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
    case muCH:
    case muVW:
    case muVH:
    case muVMin:
    case muVMax: return 0;
    // Units not listed above are converted without an element, so a new relative unit needs a case
    // of its own.
    default: return m.AsPixels();
    }
}

TCSSExtension::TCSSExtension(std::vector<plat::String> AKeyClasses, const plat::String& ACSS)
    : KeyClasses(std::move(AKeyClasses))
    , CSS(std::make_unique<TCSSStyleSheet>())
{
    CSS->Parse(ACSS, -1, false);
}

TCSSExtension::~TCSSExtension() = default;

void TCSSExtension::RegisterExtension(std::span<const plat::String> AKeyClasses, const plat::String& ACSS)
{
    // Held while the list grows, as AddExtensions may be walking it on another thread.
    const std::lock_guard<std::recursive_mutex> guard(detail::CSSExtensionsLock());
    detail::CSSExtensions().push_back(
        std::make_unique<TCSSExtension>(std::vector<plat::String>(AKeyClasses.begin(), AKeyClasses.end()), ACSS));
}

void TCSSExtension::AddExtensions(const TQzStringList& ClassList, TCSSStyleSheet& StyleSheet)
{
    const std::lock_guard<std::recursive_mutex> guard(detail::CSSExtensionsLock());
    for (const auto& e : detail::CSSExtensions())
        for (const plat::String& key : e->KeyClasses)
            if (ClassList.Contains(key)) {
                // Assign files the extension's own selectors by pointer, without copying its
                // rules, so the extension must outlive StyleSheet's use of them.
                StyleSheet.Assign(*e->CSS);
                // One matching key is enough; a second Assign would file the same selectors again.
                break;
            }
}

TStyleIndexer::TStyleIndexer()
    : Styles(129, true)
{
}

TStyleIndexer::~TStyleIndexer() = default;

void TStyleIndexer::IndexStyle(TCSSStyleSet& StyleSet, plat::String& ClassName)
{
    struct TPart {
        const char16_t* Name;
        const char16_t* Prefix;
    };
    static constexpr TPart kParts[] = {
        { u"font-family", u"font-family: " },
        { u"font-size", u"font-size:" },
        { u"fill", u"fill:" },
        { u"font-weight", u"font-weight:" },
        { u"font-style", u"font-style:" },
    };
    plat::String key;
    for (const TPart& p : kParts) {
        if (p.Name != kParts[0].Name)
            key += u';';
        // Empty values keep their place: Arial at 12px with nothing else gives "Arial;12px;;;".
        key += StyleSet.Values(p.Name);
    }
    ClassName.clear();
    // Five empty values leave just the four separators; the literal must change with the number of
    // parts.
    if (key == u";;;;")
        return;
    TCSSStyleIndexerItem* item = nullptr;
    if (!Styles.TryGetValue(key, item)) {
        item = new TCSSStyleIndexerItem;
        // Set before AddObject, because the dictionary finds items by this field.
        item->Key = key;
        item->ClassName = plat::IntToStr(Counter);
        item->ClassName.insert(item->ClassName.begin(), u'f');
        for (const TPart& p : kParts) {
            const plat::String v = StyleSet.Values(p.Name);
            if (!v.empty())
                item->CSSText += p.Prefix + v + u";";
        }
        ++Counter;
        Styles.AddObject(item);
    }
    // Comes after the key and the CSS text have been read from these values. The pairs stay in the
    // set with empty values, which AsString leaves out.
    for (const TPart& p : kParts)
        StyleSet.SetValue(p.Name, u"");
    ClassName = item->ClassName;
}

void TStyleIndexer::WriteStyles(TFastString& Builder) const
{
    int k = 0;
    // GetNext moves k along and ends the loop with null.
    while (const TCSSStyleIndexerItem* item = Styles.GetNext(k)) {
        Builder.AddChar(u'.').Add(item->ClassName).AddChar(u'{').Add(item->CSSText).AddChar(u'}');
        Builder.Add2Char(u'\r', u'\n');
    }
}

plat::String TStyleIndexer::AsString() const
{
    TFastString b(4096);
    WriteStyles(b);
    return b.AsString();
}

} // namespace qz
