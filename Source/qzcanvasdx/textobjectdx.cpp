#include "qzcanvasdx/textobjectdx.h"

#include "qzcanvasdx/fontdx.h"

namespace qz {

void TQzTextObjectDX::SetColor(uint32_t Color, int32_t FirstChar, int32_t Length)
{
    if (Length > 0)
        Colors.push_back({ FirstChar, Length, Color });
}

int32_t TQzTextObjectDX::RangeWeight(TQzFontStyles Style)
{
    // A range asks for light before ultra-light, a font the other way round.
    if (Style.Contains(TQzFontStyle::qfsLight) && !Style.Contains(TQzFontStyle::qfsBold))
        return 300;
    return TQzFontDX::StyleWeight(Style);
}

void TQzTextObjectDX::SetStyle(
    TQzFontStyles Style, int32_t FirstChar, int32_t Length, uint32_t AUnderlineColor, TCSSTextDecorationStyle AUnderlineStyle)
{
    if (Length <= 0)
        return;
    // A run gets a range per styled piece: a few, made on every paint.
    if (Faces.empty())
        Faces.reserve(8);
    Faces.push_back({ FirstChar, Length, RangeWeight(Style), Style.Contains(TQzFontStyle::qfsItalic),
        Style.Contains(TQzFontStyle::qfsStrikeOut) });
    if (!Style.Contains(TQzFontStyle::qfsUnderline))
        return;
    if (!Underlines.empty()) {
        TUnderline& last = Underlines.back();
        if (last.First + last.Length == FirstChar && last.Color == AUnderlineColor) {
            last.Length += Length;
            return;
        }
    }
    Underlines.push_back({ FirstChar, Length, AUnderlineColor, AUnderlineStyle });
}

void TQzTextObjectDX::SetAlignment(THAlign Align)
{
    if (Align == thJustify)
        Justified = true;
}

} // namespace qz
