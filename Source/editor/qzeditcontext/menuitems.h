#pragma once
// The small drop-downs of the paragraph at the caret: line spacing, letter
// case and columns preview each choice while the pointer rests on it (a
// click keeps it as one undo step, leaving takes it back); the alignment
// drop-down stands for the four alignment buttons on a narrow editor and
// applies its choice on click.

#include "htmlcss/property/cssenums.h"
#include "qzeditcontext/liveitem.h"

namespace qz {

class TQzEditContextLineHeight : public TQzEditContextLiveItem {
public:
    using TQzEditContextLiveItem::TQzEditContextLiveItem;
    QZ_EDIT_CONTEXT_CLASS(TQzEditContextLineHeight)
    plat::String Render() override;
    // The spacing of the caret's block, in lines of 1.2 font sizes.
    void UpdateState() override;
    void OnSubmenuClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift) override;
    void OnSubmenuElementEnter(TElement* Sender) override;

protected:
    bool IsPreviewElement(TQzNode* Node) const override;
};

class TQzEditContextLineHeightList : public TQzEditContextHTMLItem {
public:
    using TQzEditContextHTMLItem::TQzEditContextHTMLItem;
    QZ_EDIT_CONTEXT_CLASS(TQzEditContextLineHeightList)
    plat::String Render() override;
};

// Each choice starts from the text as it was when the drop-down opened.
class TQzEditContextTextCase : public TQzEditContextLiveItem {
public:
    using TQzEditContextLiveItem::TQzEditContextLiveItem;
    QZ_EDIT_CONTEXT_CLASS(TQzEditContextTextCase)
    plat::String Render() override;
    void OnSubmenuClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift) override;
    void OnSubmenuElementEnter(TElement* Sender) override;

protected:
    bool IsPreviewElement(TQzNode* Node) const override;
};

class TQzEditContextTextCaseList : public TQzEditContextHTMLItem {
public:
    using TQzEditContextHTMLItem::TQzEditContextHTMLItem;
    QZ_EDIT_CONTEXT_CLASS(TQzEditContextTextCaseList)
    plat::String Render() override;
};

// A count and a rule can both be chosen in one opening: each click is an
// undo step of its own and the drop-down stays open.
class TQzEditContextColumns : public TQzEditContextLiveItem {
public:
    using TQzEditContextLiveItem::TQzEditContextLiveItem;
    QZ_EDIT_CONTEXT_CLASS(TQzEditContextColumns)
    // Not while whole cells are selected.
    static bool IsApplicable(plat::TObject* E, bool AllowCollapse);
    plat::String Render() override;
    void OnSubmenuClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift) override;
    void OnSubmenuElementEnter(TElement* Sender) override;
};

class TQzEditContextColumnList : public TQzEditContextHTMLItem {
public:
    using TQzEditContextHTMLItem::TQzEditContextHTMLItem;
    QZ_EDIT_CONTEXT_CLASS(TQzEditContextColumnList)
    plat::String Render() override;
    // The count and rule of the caret's block marked active.
    void UpdateState() override;
};

class TQzEditContextAlign : public TQzEditContextLiveItem {
public:
    using TQzEditContextLiveItem::TQzEditContextLiveItem;
    QZ_EDIT_CONTEXT_CLASS(TQzEditContextAlign)
    // Only on a toolbar that may collapse, on an editor of at most 1,000
    // pixels at 96 dpi, where the four alignment buttons drop out.
    static bool IsApplicable(plat::TObject* E, bool AllowCollapse);
    plat::String Render() override;
    void UpdateState() override;
    void OnSubmenuClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift) override;

    // The alignment whose icon the button shows.
    THAlign ShownAlign = thInherit;
};

class TQzEditContextAlignList : public TQzEditContextHTMLItem {
public:
    using TQzEditContextHTMLItem::TQzEditContextHTMLItem;
    QZ_EDIT_CONTEXT_CLASS(TQzEditContextAlignList)
    plat::String Render() override;
};

} // namespace qz
