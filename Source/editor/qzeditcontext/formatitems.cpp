/*
 * Runs the character-format buttons from one shared base class. Each concrete button only supplies
 * a descriptor with its id, markup, flag and setter; the base renders the markup, reads the flag
 * to mark the button and calls the setter on a click. Everything goes through the editor's text
 * style, so the buttons keep no state of their own.
 */
#include "qzeditcontext/formatitems.h"

#include "htmledit/htmleditor.h"

namespace qz {

plat::String TQzEditContextFormatButton::Render()
{
    const TQzFormatButton& b = Button();
    Id = b.Id;
    return b.Html;
}

void TQzEditContextFormatButton::UpdateState()
{
    TQzEditContextHTMLItem::UpdateState();
    // A button left out when the toolbar was shown (an image was current)
    // has nothing to mark until the toolbar shows again.
    if (FindSelfElement())
        SetActive(Editor().TextStyle.*(Button().Flag));
}

// Reads the flag at the moment of the click and passes its opposite to the setter: where bold
// holds, SetBold gets false.
void TQzEditContextFormatButton::OnClick(TElement*, plat::TMouseButton, plat::TShiftState)
{
    const TQzFormatButton& b = Button();
    TQzEditorTextStyle& ts = Editor().TextStyle;
    (ts.*(b.Set))(!(ts.*(b.Flag)));
}

// The id here must equal the one inside the markup.
const TQzFormatButton& TQzEditContexBold::Button() const
{
    static const TQzFormatButton b { u"bold",
        u"<div id=\"bold\" title=\"Ctrl+B\" class=\"ecbutton fade\"><b>B</b></div>", &TQzEditorTextStyle::fBold,
        &TQzEditorTextStyle::SetBold };
    return b;
}

const TQzFormatButton& TQzEditContextItalic::Button() const
{
    static const TQzFormatButton b { u"italic", u"<div id=\"italic\" class=\"ecbutton fade\"><i>I</i></div>",
        &TQzEditorTextStyle::fItalic, &TQzEditorTextStyle::SetItalic };
    return b;
}

const TQzFormatButton& TQzEditContextUnderline::Button() const
{
    static const TQzFormatButton b { u"underline", u"<div id=\"underline\" class=\"ecbutton fade\"><u>U</u></div>",
        &TQzEditorTextStyle::fUnderline, &TQzEditorTextStyle::SetUnderline };
    return b;
}

const TQzFormatButton& TQzEditContexStrike::Button() const
{
    static const TQzFormatButton b { u"strike", u"<div id=\"strike\" class=\"ecbutton fade\"><s>S</s></div>",
        &TQzEditorTextStyle::fStrikeout, &TQzEditorTextStyle::SetStrikeout };
    return b;
}

} // namespace qz
