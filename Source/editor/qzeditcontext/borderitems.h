#pragma once
// The border button and its panel: the border, padding and corner radius
// of the table cell, the image or the block at the caret. Every click in
// the panel changes one value and writes the whole border description to
// the element (or to the selected cells) as one undo step; there is no
// preview.

#include <cstdint>

#include "htmlcss/property/cssenums.h"
#include "qzeditcontext/contextitem.h"

namespace qz {

// Bits 0 to 3: top, right, bottom, left.
enum TQzBorderSide : uint8_t { bsTop, bsRight, bsBottom, bsLeft };
using TQzBorderSides = uint8_t;
constexpr TQzBorderSides BorderSideBit(TQzBorderSide S)
{
    return TQzBorderSides(1u << S);
}
constexpr TQzBorderSides kAllBorderSides = 15;

class TQzEditContextBorder : public TQzEditContextHTMLItem {
public:
    using TQzEditContextHTMLItem::TQzEditContextHTMLItem;
    QZ_EDIT_CONTEXT_CLASS(TQzEditContextBorder)
    // Also over an image.
    static bool IsApplicable(plat::TObject*, bool) { return true; }
    plat::String Render() override;
    // Chooses the element and reads its border, padding and radius.
    void UpdateState() override;
    void OnClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift) override;
    // The button's box: the chosen sides only.
    plat::String BoxCSS() const;

    TQzBorderSides CurrentBorder = 0;
    TLineStyle CurrentLinerStyle = lsNone;
    int CurrentLineWidth = 0;
    // -1: left as it is.
    int CurrentPadding = 0;
    int CurrentRadius = 0;
    uint32_t CurrentColor = 0;
    uint32_t SelectedColor = 0;
    // Nil when there is nothing to edit (no caret, or only the body).
    TElement* EditorElement = nullptr;
};

class TQzEditContextBorderPanel : public TQzEditContextHTMLItem {
public:
    using TQzEditContextHTMLItem::TQzEditContextHTMLItem;
    QZ_EDIT_CONTEXT_CLASS(TQzEditContextBorderPanel)
    static bool IsApplicable(plat::TObject*, bool) { return true; }
    plat::String Render() override;
    void UpdateState() override;
    void OnAnyClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift) override;
    // False when the colour chooser was cancelled.
    bool PickColor(TElement* Sender);
    // The panel's buttons checked by the border item's values.
    void MarkState();
    // Every side, with "none" for those not chosen, then padding and radius.
    plat::String BorderCSS() const;
    void ApplyBorder();

    TQzEditContextBorder* BorderItem = nullptr;
};

} // namespace qz
