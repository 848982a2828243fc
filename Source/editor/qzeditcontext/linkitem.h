#pragma once
// The link button: asks for a link's address, title and target in a small
// dialog of one labelled edit per value, then changes the link at the
// caret, wraps the selected image or text in a new one, or inserts a new
// link whose text is its address.

#include <vector>

#include "qzeditcontext/contextitem.h"

namespace qz {

// A modal dialog with one labelled edit per prompt, laid out in units of
// the dialog font's "W" and line height; Width widens the edits. A prompt
// that starts with a character below 32 (and has more) asks for a
// password: the rest is its caption, its edit shows "*". True on OK, with
// Values (one per prompt) replaced by the edited texts in prompt order.
// EQzFormError when the counts differ.
bool MultiInputQuery(plat::IWindowHost& Host, const plat::String& Caption, const std::vector<plat::String>& Prompts,
    std::vector<plat::String>& Values, int Width);

class TQzEditContextLink : public TQzEditContextHTMLItem {
public:
    using TQzEditContextHTMLItem::TQzEditContextHTMLItem;
    QZ_EDIT_CONTEXT_CLASS(TQzEditContextLink)
    // Over a selection, or a replaced element (an image) at the caret.
    static bool IsApplicable(plat::TObject* E, bool AllowCollapse);
    plat::String Render() override;
    // Each change is one undo step. An address that would run script is
    // refused (EHtmlEditorException) before anything changes.
    void OnClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift) override;
};

} // namespace qz
