#pragma once
// Text prepared by the default canvas (CreateTextObject): the shaped
// characters with coloured and underlined ranges, drawn by DrawTextObject.

#include <cstdint>
#include <vector>

#include "qzcanvas/canvas/canvastypes.h"
#include "qzcanvas/text/textstyle.h"

namespace qz {

class TQzCanvasDX;

class TQzTextObjectDX : public TQzTextObject {
public:
    struct TUnderline {
        int32_t First = 1; // counted from 1
        int32_t Length = 0;
        uint32_t Color = 0;
        TCSSTextDecorationStyle Style = tsSolid;
    };
    struct TColorRange {
        int32_t First = 1;
        int32_t Length = 0;
        uint32_t Color = 0;
    };

    void SetColor(uint32_t Color, int32_t FirstChar, int32_t Length) override;
    // Underlined ranges are kept (joined to the last one when they continue
    // it in the same colour). Weight and slant are the font's: layout does
    // not join runs that differ in them into one text object.
    void SetStyle(TQzFontStyles Style, int32_t FirstChar, int32_t Length, uint32_t AUnderlineColor,
        TCSSTextDecorationStyle AUnderlineStyle) override;
    // A single line of text is its last line, which justification leaves.
    void SetAlignment(THAlign Align) override;

    TQzCanvasDX* Owner = nullptr;
    TQzTextStyle TextStyle;
    plat::String Text;
    bool HasLayout = false;
    bool Justified = false;
    int32_t TextLength = 0;
    std::vector<TUnderline> Underlines;
    std::vector<TColorRange> Colors;
};

} // namespace qz
