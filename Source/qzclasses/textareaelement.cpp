#include "qzclasses/textareaelement.h"

#include <cmath>

#include "htmldraw/document/document.h"
#include "qzclasses/fieldcontrols.h"

namespace qz {

namespace {

int RoundInt(float V)
{
    return int(std::lround(V));
}

} // namespace

TTextAreaElement::TTextAreaElement() = default;

TTextAreaElement::~TTextAreaElement() = default;

TQzNodeClass TTextAreaElement::ClassType() const
{
    return ElementClassOf<TTextAreaElement>();
}

void TTextAreaElement::ReadSize()
{
    FCols = 0;
    FRows = 0;
    if (!WholeAttribute(*this, u"cols", FCols))
        FCols = 0;
    if (!WholeAttribute(*this, u"rows", FRows))
        FRows = 0;
}

void TTextAreaElement::CalcBoxes(TFlow* Flow)
{
    CreateControl();
    TBaseInputElement::CalcBoxes(Flow);
}

void TTextAreaElement::CreateControl()
{
    ReadSize();
    if (FControl)
        return;
    FControl = CreateElementControlOf<IQzMemo>(*this, CMemoClass);
    if (!FControl)
        return;
    TElementStyle* s = Style();
    const plat::TRectF inner = InnerRect();
    FControl->SetBounds(RoundInt(SurfaceLeft() + inner.Left), RoundInt(SurfaceTop() + inner.Top),
        RoundInt(ContentWidth), FControl->Height());
    if (s)
        SyncControlFont(*FControl, *this);
    FControl->SetScrollBars(s && s->OverflowY() == eoHidden ? ssNone : ssVertical);
    if (GetAttribute(u"border") == u"0")
        FControl->SetHasBorder(false);
    // Sizes in CSS pixels: the memo holds them scaled to the device.
    const float px = FieldFontPixels(*this), scale = FieldScale(*this);
    if (FCols > 0)
        FControl->SetBounds(FControl->Left(), FControl->Top(), RoundInt(px * float(FCols) * 0.5f * scale),
            FControl->Height());
    if (FRows > 0)
        FControl->SetBounds(FControl->Left(), FControl->Top(), FControl->Width(),
            RoundInt(px * float(FRows) * scale));
    for (int i = 0; i < Count(); ++i)
        if (TQzNode* n = GetNode(i); n->Tag().empty())
            FControl->AddLine(n->Content());
    // The first text is no change of the user's.
    FControl->OnChange = [this](IQzControl&) { ControlChange(); };
    if (Document->AfterControlCreated)
        Document->AfterControlCreated(this, FControl.get());
}

bool TTextAreaElement::HasIntrinsicSize(int& Width, int& Height, bool& HasRatio)
{
    HasRatio = false;
    if (FControl) {
        const float scale = FieldScale(*this);
        Width = RoundInt(float(FControl->Width()) / scale);
        Height = RoundInt(float(FControl->Height()) / scale) + 2;
        return true;
    }
    Width = Height = 0;
    if (Document && Document->Paged) {
        // Printing makes no memo: the field keeps the size it would have.
        ReadSize();
        const float px = FieldFontPixels(*this);
        Width = RoundInt(px * float(FCols) * 0.5f);
        Height = RoundInt(px * float(FRows)) + 2;
    }
    return true;
}

void TTextAreaElement::UpdateControls()
{
    if (!FControl)
        return;
    SyncControlFont(*FControl, *this);
    FollowContentBox(*FControl, *this, { ControlLeft(), ControlTop() });
    TElementStyle* s = Style();
    FollowVisibility(*FControl, Visible() && !(s && s->Opacity() == 0));
}

void TTextAreaElement::HideControls()
{
    if (FControl)
        FollowVisibility(*FControl, false);
}

plat::String TTextAreaElement::Value()
{
    return FControl ? FControl->Text() : plat::String();
}

void TTextAreaElement::SetValue(const plat::String& AValue)
{
    if (FControl)
        FControl->SetText(AValue);
}

bool TTextAreaElement::Disabled()
{
    return FControl && !FControl->Enabled();
}

void TTextAreaElement::SetDisabled(bool AValue)
{
    if (FControl)
        FControl->SetEnabled(!AValue);
}

void TTextAreaElement::ControlChange()
{
    RunImmediateEvent(u"change");
}

void TTextAreaElement::Focus()
{
    TBaseInputElement::Focus();
    if (FControl)
        FControl->SetFocus();
}

} // namespace qz
