// The control of a text input: made at the first box pass of a document
// that has a host (and is not paged), set up from the attributes and the
// style, and kept over the content box after each layout and scroll.

#include <cmath>

#include "htmldraw/document/document.h"
#include "platform/text/datetimetext.h"
#include "qzcanvas/canvas/canvas.h"
#include "qzclasses/inputelement.h"

namespace qz {

namespace {

// The whole number of an attribute; Default when it is no number.
int IntAttr(const TElement& E, plat::StringView Name, int Default)
{
    return plat::StrToIntDef(plat::Trim(E.GetAttribute(Name)), Default);
}

int RoundPx(float V)
{
    return int(std::lround(V));
}

} // namespace

void TInputElement::CreateControl()
{
    if (InputType != itText || FControl)
        return;
    const plat::String type = LowerType();
    const char16_t* cls = type == u"date" || type == u"time" ? CDateTimePickerClass
        : type == u"number"                                  ? CNumberBoxClass
                                                             : CEditBoxClass;
    FControl = CreateElementControl(*this, cls);
    if (!FControl)
        return;
    if (auto* picker = dynamic_cast<IQzDateTimePicker*>(FControl.get()))
        picker->SetKind(type == u"time" ? dtkTime : dtkDate);
    else if (auto* box = dynamic_cast<IQzNumberBox*>(FControl.get()))
        SetupNumberBox(*box);
    UpdateControlFont();
    const plat::TRectF inner = InnerRect();
    FControl->SetBounds(RoundPx(SurfaceLeft() + inner.Left), RoundPx(SurfaceTop() + inner.Top), RoundPx(InnerWidth),
        FControl->Height());
    if (auto* edit = dynamic_cast<IQzEditBox*>(FControl.get()))
        SetupEditBox(*edit);
    // The value the page gave is no change of the user's: it goes in before
    // the events are connected, so that laying the page out runs no
    // "change" handler.
    SetInitialValue();
    ConnectEvents();
    if (HasAttribute(u"disabled")) {
        if (auto* edit = dynamic_cast<IQzEditBox*>(FControl.get()))
            edit->SetReadOnly(true);
        else if (auto* box = dynamic_cast<IQzNumberBox*>(FControl.get()))
            box->SetReadOnly(true);
    }
    if (Document && Document->AfterControlCreated)
        Document->AfterControlCreated(this, FControl.get());
}

void TInputElement::SetupNumberBox(IQzNumberBox& Box)
{
    if (plat::LowerCaseASCII(GetAttribute(u"valuetype")) == u"float")
        Box.SetMode(nbmFloat);
    if (!GetAttribute(u"decimaldigits").empty())
        Box.SetDecimal(IntAttr(*this, u"decimaldigits", 2));
    if (!GetAttribute(u"maxvalue").empty())
        Box.SetMaxValue(IntAttr(*this, u"maxvalue", 1000));
    if (!GetAttribute(u"minvalue").empty())
        Box.SetMinValue(IntAttr(*this, u"minvalue", 0));
}

void TInputElement::SetupEditBox(IQzEditBox& Edit)
{
    TElementStyle* s = Style();
    if (s)
        Edit.SetFontColor(s->TextColor());
    if (GetAttribute(u"border") == u"0")
        Edit.SetHasBorder(false);
    if (LowerType() == u"password")
        Edit.SetPasswordChar(u'*');
    if (!GetAttribute(u"placeholder").empty())
        Edit.SetTextHint(GetAttribute(u"placeholder"));
    if (s && s->TextAlign() == thCenter)
        Edit.SetAlignment(taCenter);
    else if (s && s->TextAlign() == thRight)
        Edit.SetAlignment(taRightJustify);
    // A "maxlength" that is no whole number sets no limit (and must not
    // take the layout down).
    int32_t n = 0;
    if (plat::TryStrToInt(plat::Trim(GetAttribute(u"maxlength")), n))
        Edit.SetMaxLength(n);
}

void TInputElement::SetInitialValue()
{
    const plat::String& value = GetAttribute(u"value");
    auto* picker = dynamic_cast<IQzDateTimePicker*>(FControl.get());
    if (!picker) {
        FControl->SetText(value);
        return;
    }
    plat::TDateTime v = 0;
    const bool ok = picker->Kind() == dtkTime ? plat::TryStrToTime(value, v) : plat::TryStrToDate(value, v);
    if (!value.empty() && ok)
        picker->SetText(value);
}

void TInputElement::ConnectEvents()
{
    FControl->OnChange = [this](IQzControl&) { ControlChange(); };
    FControl->OnEnter = [this](IQzControl&) { ControlEnter(); };
    FControl->OnExit = [this](IQzControl&) { ControlExit(); };
    if (dynamic_cast<IQzEditBox*>(FControl.get()))
        FControl->OnMouseMove
            = [this](IQzControl&, plat::TShiftState Shift, int X, int Y) { ControlMouseMove(Shift, X, Y); };
}

int TInputElement::ControlFontSize()
{
    TElementStyle* s = Style();
    const float points = (s ? s->IntFontSize : 16) * 72.0f / 96.0f;
    TQzCanvas* c = Document ? Document->Surface.get() : nullptr;
    return c ? c->Scale(points) : RoundPx(points);
}

void TInputElement::UpdateControlFont()
{
    TElementStyle* s = Style();
    if (!FControl || !s)
        return;
    const int size = ControlFontSize();
    if (FControl->FontSize() != size)
        FControl->SetFontSize(size);
    const plat::String family = s->FontFamily();
    if (FControl->FontName() != family)
        FControl->SetFontName(family);
    if (!dynamic_cast<IQzEditBox*>(FControl.get()))
        return;
    const uint32_t bg = s->BackgroundColor() | 0xFF000000;
    if (s->BackgroundPresent() && FControl->Color() != bg)
        FControl->SetColor(bg);
    if (s->BorderPresent()) {
        // The element's border frames the box: the edit draws none and is
        // as high as its font.
        FControl->SetHasBorder(false);
        TQzCanvas* c = Document ? Document->Surface.get() : nullptr;
        const int fontHeight = c ? c->Scale(s->IntFontSize) : RoundPx(s->IntFontSize);
        FControl->SetBounds(FControl->Left(), FControl->Top(), FControl->Width(), fontHeight + 4);
    } else if (GetAttribute(u"border") != u"0")
        FControl->SetHasBorder(true);
}

void TInputElement::UpdateControls()
{
    if (LineBlocks.Count() == 0 || !FControl)
        return;
    const plat::TRectF inner = InnerRect();
    const plat::TPoint p = ClientToDestCanvas({ RoundPx(inner.Left), RoundPx(inner.Top) });
    TQzCanvas* c = Document ? Document->Surface.get() : nullptr;
    const int width = c ? c->Scale(InnerWidth) : RoundPx(InnerWidth);
    IQzControl& ctl = *FControl;
    // The place is exact (a scroll moves the control with the window's
    // pixels, also when its box is fixed and stays); the width may keep a
    // pixel of rounding.
    if (ctl.Left() != p.X || ctl.Top() != p.Y || std::abs(ctl.Width() - width) > 1)
        ctl.SetBounds(p.X, p.Y, width, ctl.Height());
    // The box is as high as the control shows it (in document pixels).
    const float scale = c && c->ScaleFactor() > 0 ? c->ScaleFactor() : 1;
    FOuterRect.Bottom = inner.Top + float(ctl.Height()) / scale + PaddingBottom + MarginBottom + BorderBottom;
    if (Visible() && !ctl.Visible())
        ctl.Show();
    else if (!Visible() && ctl.Visible())
        ctl.Hide();
}

void TInputElement::HideControls()
{
    if (FControl && FControl->Visible())
        FControl->Hide();
}

void TInputElement::CalcBoxes(TFlow* Flow)
{
    TBaseInputElement::CalcBoxes(Flow);
    CreateControl();
    if (LineBlocks.Count() == 0)
        return;
    TQzLineBlock& b = *LineBlocks[0];
    TElementStyle* s = Style();
    if (InputType == itText && s) {
        TQzFont* font = s->GetFont();
        b.SetAscent((font ? font->Ascent : 0) + 4 - BorderTop + PaddingTop);
    } else if (InputType == itCheck)
        b.SetAscent(0.9f * b.LogicalHeight());
}

bool TInputElement::CalcStyle(TCSSStyleSheet& Styles)
{
    TElementStyle* s = Style();
    if (InputType == itText && s) {
        const bool invalid = HasAttribute(u"required") && Value().empty();
        SetPseudoClass(pcInvalid, invalid, false);
        SetPseudoClass(pcValid, !invalid, false);
    }
    const bool result = TBaseInputElement::CalcStyle(Styles);
    if (FControl)
        UpdateControlFont();
    // A printed field shows its frame even where the page's style gave it
    // none.
    if (InputType == itText && s && Document && Document->Paged && GetAttribute(u"border") != u"0"
        && !s->BorderPresent())
        AddCSS(u"border: solid gray 1px", false, 0);
    return result;
}

} // namespace qz
