#include "qzcanvas/paint/font.h"

#include <algorithm>

namespace qz {

namespace {

// The ALength characters from the 1-based AFirstChar, cut to the text.
plat::StringView SubText(plat::StringView s, int32_t AFirstChar, int32_t ALength)
{
    const int64_t first = std::max<int64_t>(AFirstChar, 1) - 1;
    if (first >= int64_t(s.size()) || ALength <= 0)
        return {};
    return s.substr(size_t(first), size_t(std::min<int64_t>(ALength, int64_t(s.size()) - first)));
}

} // namespace

TQzFont::TQzFont(IQzFontOwner* AOwner, const plat::String& AFamily, float AHeight, TQzFontStyles AStyle)
    : FSize(float(double(AHeight) * 72 / 96))
    , FHeight(AHeight)
    , FFamily(AFamily)
    , FStyle(AStyle)
    // The width cache starts small: a page makes a font for each size and
    // style it uses, and the layout measures through the shape cache, so
    // most fonts never hold a width (room for 4095 was 128 KB each).
    , FWidths(0, true)
    , FOwner(AOwner)
    , FClassType(TQzFontClassType::Of<TQzFont>())
{
    RealName = AFamily;
    if (AOwner)
        AOwner->DecodeFontFamily(RealName);
}

bool TQzFont::GetWidth(plat::StringView s, int32_t AFirstChar, int32_t ALength, float& W) const
{
    const plat::StringView key = SubText(s, AFirstChar, ALength);
    TQzFontWidthRec* rec;
    if (!FWidths.TryGetValue(key, rec))
        return false;
    W = rec->width;
    return true;
}

void TQzFont::AddWidth(const plat::String& s, float W)
{
    auto rec = std::make_unique<TQzFontWidthRec>(s, W);
    FWidths.AddObject(rec.get());
    rec.release();
}

void TQzFont::AddWidth(plat::StringView s, int32_t AFirstChar, int32_t ALength, float W)
{
    AddWidth(plat::String(SubText(s, AFirstChar, ALength)), W);
}

} // namespace qz
