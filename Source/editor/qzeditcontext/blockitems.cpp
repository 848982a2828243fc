/*
 * Toolbar buttons for paragraph alignment and indenting: static tests decide whether a button
 * applies to an editor, Render gives its HTML and svg icon, and a click passes the command to the
 * editor. The alignment base class does all the work, and its four subclasses supply just a CSS
 * name, an icon path and an enum value. The alignment state lives in the editor's TextStyle, which
 * a click refreshes and UpdateState reads to light the matching button.
 */
#include "qzeditcontext/blockitems.h"

#include "htmldraw/document/docselection.h"
#include "htmldraw/document/document.h"
#include "htmledit/htmleditor.h"
#include "htmlpars/text/escaping.h"

namespace qz {

namespace {

// The limit grows with the screen's dpi: at 96 the editor must be wider than 1000 pixels, at 144
// wider than 1500, and exactly the limit is too narrow. An object that is not a THtmlEditor has no
// width to test and passes.
bool CollapseAllows(plat::TObject* E, bool AllowCollapse)
{
    if (!AllowCollapse)
        return true;
    auto* ed = dynamic_cast<THtmlEditor*>(E);
    return !ed || ed->ClientWidth() > ed->CurrentDPI * 1000 / 96;
}

// The middle lines start at x=6, which leaves columns 0 to 5 free for the arrow each indent button
// adds.
constexpr const char16_t* kIndentLines = u"M0,3 h14 M6,6 h8 M6,9 h8 M6,12 h8 M0,15 h14";

} // namespace

bool TQzEditContextAlignButton::IsApplicable(plat::TObject* E, bool AllowCollapse)
{
    return CollapseAllows(E, AllowCollapse);
}

// A replaced element at the caret rules the button out at any width, even when collapsing is not
// allowed.
bool TQzEditContextAlignButton::SidesApplicable(plat::TObject* E, bool AllowCollapse)
{
    if (auto* ed = dynamic_cast<THtmlEditor*>(E); ed && ed->Current() && ed->Current()->IsReplacedElement())
        return false;
    return CollapseAllows(E, AllowCollapse);
}

plat::String TQzEditContextAlignButton::Render()
{
    // One string from Align() serves as the item's Id, the div's id and the value OnClick hands to
    // SetAlignment, so changing it changes all three.
    Id = Align();
    return u"<div id=\"" + Id
        + u"\" class=\"ecbutton fade\"><svg shape-rendering=\"crispEdges\" width=\"14\" "
          u"height=\"14\"><path stroke=\"windowtext\" d=\""
        + Lines() + u"\"/></svg></div>";
}

void TQzEditContextAlignButton::UpdateState()
{
    TQzEditContextHTMLItem::UpdateState();
    if (FindSelfElement())
        SetActive(int(Editor().TextStyle.fParaAlign) == AlignValue());
}

void TQzEditContextAlignButton::OnClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift)
{
    TQzEditContextHTMLItem::OnClick(Sender, Button, Shift);
    THtmlEditor& ed = Editor();
    ed.SetAlignment(Align());
    // The buttons read the alignment from the text style at the caret.
    if (ed.Current())
        ed.TextStyle.Assign(ed.Current());
}

const char16_t* TQzEditContexAlignLeft::Align() const
{
    return u"left";
}
const char16_t* TQzEditContexAlignLeft::Lines() const
{
    return u"M0,3 h14 M0,6 h8 M0,9 h14 M0,12 h8 M0,15 h14";
}
int TQzEditContexAlignLeft::AlignValue() const
{
    return thLeft;
}
const char16_t* TQzEditContexAlignCenter::Align() const
{
    return u"center";
}
const char16_t* TQzEditContexAlignCenter::Lines() const
{
    // The short lines are 8 of 14 wide, so a start at x=3 centres them.
    return u"M0,3 h14 M3,6 h8 M0,9 h14 M3,12 h8 M0,15 h14";
}
int TQzEditContexAlignCenter::AlignValue() const
{
    return thCenter;
}
const char16_t* TQzEditContexAlignRight::Align() const
{
    return u"right";
}
const char16_t* TQzEditContexAlignRight::Lines() const
{
    return u"M0,3 h14 M6,6 h8 M0,9 h14 M6,12 h8 M0,15 h14";
}
int TQzEditContexAlignRight::AlignValue() const
{
    return thRight;
}
const char16_t* TQzEditContexAlignFull::Align() const
{
    return u"justify";
}
const char16_t* TQzEditContexAlignFull::Lines() const
{
    return u"M0,3 h14 M0,6 h14 M0,9 h14 M0,12 h14 M0,15 h14";
}
int TQzEditContexAlignFull::AlignValue() const
{
    return thJustify;
}

// Cell mode refuses the button first; otherwise the base item's own rule decides.
bool TQzEditContextIndentButton::IsApplicable(plat::TObject* E, bool AllowCollapse)
{
    if (auto* ed = dynamic_cast<THtmlEditor*>(E))
        if (TDocSelection* sel = ed->Selection(); sel && sel->CellMode)
            return false;
    return TQzEditContextHTMLItem::IsApplicable(E, AllowCollapse);
}

plat::String TQzEditContextIncreaseIndent::Render()
{
    Id = u"increase-indent";
    return u"<div id=\"increase-indent\" title=\"" + EscapeAttributeValue(Localize(u"Increase indent"))
        + u"\" class=\"ecbutton fade\"><svg width=\"14\" height=\"14\"><path shape-rendering=\"crispEdges\" "
          u"stroke=\"windowtext\" d=\""
        + kIndentLines + u"\"/><path fill=\"windowtext\" d=\"M0,4.5 l5,4 l-5,4z\"/></svg></div>";
}

void TQzEditContextIncreaseIndent::OnClick(TElement*, plat::TMouseButton, plat::TShiftState)
{
    Editor().IncreaseIdent();
}

plat::String TQzEditContextDecreaseIndent::Render()
{
    Id = u"decrease-indent";
    // The arrow is the increase icon's mirrored: its tip is at x=0 instead of x=5.
    return u"<div id=\"decrease-indent\" class=\"ecbutton fade\" title=\""
        + EscapeAttributeValue(Localize(u"Decrease indent"))
        + u"\"><svg width=\"14\" height=\"14\"><path shape-rendering=\"crispEdges\" stroke=\"windowtext\" d=\""
        + kIndentLines + u"\"/><path fill=\"windowtext\" d=\"M5,4.5 l-5,4 l5,4z\"/></svg></div>";
}

void TQzEditContextDecreaseIndent::OnClick(TElement*, plat::TMouseButton, plat::TShiftState)
{
    Editor().DecreaseIdent();
}

} // namespace qz
