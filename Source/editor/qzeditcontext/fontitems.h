#pragma once
// The font-size and font buttons. Each shows the value at the caret and
// opens a list whose entries preview themselves on the document; a click
// keeps the choice as one undo step. The font list holds the fonts used
// lately and six common ones, and on request every installed family.

#include "qzeditcontext/liveitem.h"

namespace qz {

class TQzEditContextFontSize : public TQzEditContextLiveItem {
public:
    using TQzEditContextLiveItem::TQzEditContextLiveItem;
    QZ_EDIT_CONTEXT_CLASS(TQzEditContextFontSize)
    plat::String Render() override;
    // The size at the caret in points.
    void UpdateState() override;
    void OnSubmenuClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift) override;
    void OnSubmenuElementEnter(TElement* Sender) override;

protected:
    bool IsPreviewElement(TQzNode* Node) const override;
};

class TQzEditContextFontSizeList : public TQzEditContextHTMLItem {
public:
    using TQzEditContextHTMLItem::TQzEditContextHTMLItem;
    QZ_EDIT_CONTEXT_CLASS(TQzEditContextFontSizeList)
    plat::String Render() override;
};

class TQzEditContextFont : public TQzEditContextLiveItem {
public:
    using TQzEditContextLiveItem::TQzEditContextLiveItem;
    QZ_EDIT_CONTEXT_CLASS(TQzEditContextFont)
    plat::String Render() override;
    // The font name at the caret.
    void UpdateState() override;
    // A family keeps it; "..." lists every installed family.
    void OnSubmenuClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift) override;
    void OnSubmenuElementEnter(TElement* Sender) override;

protected:
    bool IsPreviewElement(TQzNode* Node) const override;
};

// The font button of the context toolbar: narrower in a narrow editor.
class TQzEditContextFontFlex : public TQzEditContextFont {
public:
    using TQzEditContextFont::TQzEditContextFont;
    QZ_EDIT_CONTEXT_CLASS(TQzEditContextFontFlex)
    plat::String Render() override;
};

class TQzEditContextFontList : public TQzEditContextHTMLItem {
public:
    using TQzEditContextHTMLItem::TQzEditContextHTMLItem;
    QZ_EDIT_CONTEXT_CLASS(TQzEditContextFontList)
    plat::String Render() override;
    // Every installed family instead of the recent ones.
    bool Expanded = false;
};

} // namespace qz
