#include "htmlcss/sheet/cssmedia.h"

#include <mutex>

#include "htmlcss/parse/csstokenizer.h"

namespace qz {

const plat::TEnumTypeInfo& CSSMediaType()
{
    static std::once_flag once;
    std::call_once(once, [] {
#define QZ_CSS_MEDIA_NAME(name) u"" #name,
        plat::RegisterEnumType<TCSSMedia>(u"TCSSMedia", { QZ_CSS_MEDIA(QZ_CSS_MEDIA_NAME) });
#undef QZ_CSS_MEDIA_NAME
    });
    return *plat::EnumTypeInfo<TCSSMedia>();
}

bool TCSSMediaSet::ReadToken(TCSSTokenizer& Tokenizer)
{
    const bool result = Tokenizer.Next();
    if (!Tokenizer.Eof && Tokenizer.Token.CType != ctBlockStart && Tokenizer.Token.CType != ctSemicolon)
        QueryTokens.push_back(Tokenizer.Token);
    return result;
}

plat::String TCSSMediaSet::AsString() const
{
    plat::String query;
    for (const TCSSToken& t : QueryTokens)
        query += t.Name;
    // The blank after the keyword is written once.
    return u"@media " + plat::TrimLeft(query);
}

bool TCSSMediaSet::Matches(TCSSMedia Medium, int32_t Width, int32_t DeviceWidth) const
{
    bool sizeMatch = true;
    if (HasSizeQueries) {
        if (DeviceWidth == 0)
            DeviceWidth = Width;
        sizeMatch = !(Width < MinWidth || (MaxWidth != 0 && Width > MaxWidth) || DeviceWidth < MinDeviceWidth
            || (MaxDeviceWidth != 0 && DeviceWidth > MaxDeviceWidth));
    }
    const bool typeMatch = Media == TCSSMediaTypes { cmAll } || Media.Contains(Medium);
    if (typeMatch && sizeMatch)
        return true;
    // A negated query holds where its own query would not.
    if (NotMedia.Empty())
        return false;
    const bool negatedQueryMatch = (NotMedia.Contains(cmAll) || NotMedia.Contains(Medium)) && sizeMatch;
    return !negatedQueryMatch;
}

TCSSMediaSet& DefaultMediaSet()
{
    static TCSSMediaSet set;
    return set;
}

} // namespace qz
