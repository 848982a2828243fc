#include "qzclasses/textareaelement.h"

#include <cmath>

#include "htmldraw/document/document.h"
#include "qzcanvas/canvas/canvas.h"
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
        FControl->SetBounds(
            FControl->Left(), FControl->Top(), RoundInt(px * float(FCols) * 0.5f * scale), FControl->Height());
    if (FRows > 0)
        FControl->SetBounds(FControl->Left(), FControl->Top(), FControl->Width(), RoundInt(px * float(FRows) * scale));
    FControl->AddLine(ChildText());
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
    if (Memoless()) {
        // Printing makes no memo, nor does a document without a window
        // host: the field keeps the size it would have, 20 columns and 2
        // rows where the attributes give none (as browsers have it).
        ReadSize();
        const float px = FieldFontPixels(*this);
        Width = RoundInt(px * float(FCols > 0 ? FCols : 20) * 0.5f);
        Height = RoundInt(px * float(FRows > 0 ? FRows : 2) * 1.2f) + 2;
    }
    return true;
}

bool TTextAreaElement::Memoless() const
{
    return !FControl && Document && (Document->Paged || !Document->Control);
}

plat::String TTextAreaElement::ChildText()
{
    plat::String text;
    for (int i = 0; i < Count(); ++i)
        if (TQzNode* n = GetNode(i); n->Tag().empty())
            text += n->Content();
    return text;
}

void TTextAreaElement::DrawInnerElements(TFlow* Flow, const TQzDrawInfo& DI)
{
    (void)Flow;
    TElementStyle* s = Style();
    if (!Memoless() || !Document->Surface || !s || s->ZIndex != DI.ZIndex || s->Opacity() == 0)
        return;
    TQzCanvas& c = *Document->Surface;
    // The frame a memo would draw, where the page's style gives none.
    // Decided here, not in the style: a host may be attached after parsing.
    if (GetAttribute(u"border") != u"0" && !HasVisibleBorder(*s)) {
        const plat::TRectF r = Rects(0);
        DrawFieldFrame(c, { r.Left + DI.CX, r.Top + DI.CY, r.Right + DI.CX, r.Bottom + DI.CY });
    }
    TQzFont* font = s->GetFont();
    plat::String text = ChildText();
    if (!font || text.empty())
        return;
    TQzTextStyle ts;
    ts.Color = s->TextColor();
    ts.RTL = s->CalculatedDirection == cdRTL;
    plat::TRectF box = InnerRect();
    box = { box.Left + DI.CX + 2, box.Top + DI.CY + 1, box.Right + DI.CX - 2, box.Bottom + DI.CY - 1 };
    const float step = font->LineHeight > 0 ? font->LineHeight : FieldFontPixels(*this) * 1.2f;
    // The memo's lines: the text's own breaks; a line longer than the box
    // is cut, as a memo without word wrap shows it, and so is the last
    // line that does not fit whole.
    size_t start = 0;
    for (float y = box.Top; start <= text.size() && y < box.Bottom; y += step) {
        size_t end = text.find(u'\n', start);
        if (end == plat::String::npos)
            end = text.size();
        plat::String line = text.substr(start, end - start);
        if (!line.empty() && line.back() == u'\r')
            line.pop_back();
        if (!line.empty()) {
            c.SaveState();
            c.IntersectClip(box);
            c.DrawString(line, { box.Left, y, box.Right, y + step }, font, ts, 1, int32_t(line.size()));
            c.RestoreState();
        }
        start = end + 1;
    }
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
