#pragma once
// Text prepared by the default canvas (CreateTextObject): the shaped
// characters with coloured, underlined and bold, light or italic ranges,
// drawn by DrawTextObject.

#include <cstdint>
#include <memory>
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
    // A range's weight, slant and strikethrough.
    struct TFaceRange {
        int32_t First = 1;
        int32_t Length = 0;
        int32_t Weight = 400;
        bool Italic = false;
        bool StrikeOut = false;
    };

    void SetColor(uint32_t Color, int32_t FirstChar, int32_t Length) override;
    // The range's weight (700 bold, else 300 light, 200 ultra-light, 400),
    // slant and strikethrough; underlined ranges are kept (joined to the
    // last one when they continue it in the same colour).
    // The weight SetStyle gives a range of the style.
    static int32_t RangeWeight(TQzFontStyles Style);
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
    std::vector<TFaceRange> Faces;
    // The fonts of the ranges' weights and slants, made on first drawing.
    std::vector<std::unique_ptr<TQzFont>> RangeFonts;
};

} // namespace qz
