#pragma once
// The element of every text node of the tree and of the line-break element
// "br". It has no computed style of its own: it shares its parent's. Here
// is what the tree and the cascade need of it (the shared style, the line
// break, its container and text drawing parameters); preparing, measuring
// and breaking the text come with the text layout.

#include <cstdint>

#include "htmldraw/element/element.h"
#include "qzcanvas/paint/font.h"
#include "qzcanvas/text/textstyle.h"

namespace qz {

class TTextElement : public TElement {
public:
    TTextElement();
    // Lets go of the shared style without freeing it.
    ~TTextElement() override;

    TQzNodeClass ClassType() const override;

    // The prepared text (content after template and text-transform).
    plat::String Text;
    // Not owned: the document's font collection keeps it.
    TQzFont* Font = nullptr;
    TQzTextFlags TextFlags;
    // No visible text; True at creation.
    bool Empty = true;
    int32_t SelStart = 0, SelEnd = 0;
    TQzTextStyle TextStyle;

    // Takes the parent's style object (nil without a parent); a text node
    // under "xtemplate" keeps its content as its template.
    void SetParent(TQzNode* Value) override;
    void SetContent(plat::String Value) override;
    // Nothing: text shares its parent's style.
    void CreateStyle() override { }
    void ContainerChanged() override { }
    bool IsText() override { return true; }
    // Not with an empty text between blocks, not under an invisible parent,
    // not when its only block is hidden.
    bool Visible() override;
    // The container, the line break, and the text drawing parameters from
    // the shared style; always False.
    bool CalcStyle(TCSSStyleSheet& Styles) override;
    // The inherited work, then Font := nil: the font belongs to a
    // collection that may go with the canvas class, and is looked up again.
    void ClearJointMatrices() override;

    TWhiteSpace WhiteSpace();
};

} // namespace qz
