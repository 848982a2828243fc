// The input element's natural size and its painting: check boxes, radio
// buttons and push buttons by the canvas, text fields by their control, or,
// in paged output, as their value.

#include <cmath>

#include "htmldraw/document/document.h"
#include "qzcanvas/canvas/canvas.h"
#include "qzclasses/fieldcontrols.h"
#include "qzclasses/inputelement.h"

namespace qz {

namespace {

bool HasPC(const TBaseElementStyle& S, TCSSPseudoClass P)
{
    return (S.CurrentPC & (uint32_t(1) << unsigned(P))) != 0;
}

plat::TRectF MovedRect(plat::TRectF R, float DX, float DY)
{
    return { R.Left + DX, R.Top + DY, R.Right + DX, R.Bottom + DY };
}

} // namespace

bool TInputElement::HasIntrinsicSize(int& Width, int& Height, bool& HasRatio)
{
    TElementStyle* s = Style();
    const float zoom = s ? s->Zoom : 1;
    if (InputType == itCheck || InputType == itRadio) {
        Width = Height = int(std::lround(14 * zoom));
        HasRatio = true;
        return true;
    }
    HasRatio = false;
    Width = 150;
    TQzFont* font = s ? s->GetFont() : nullptr;
    if (InputType == itButton && Document && font) {
        TQzTextStyle ts;
        const float w = Document->CanvasClass()->MeasureString(FCaption, font, ts, 1, 1, int32_t(FCaption.size()));
        Width = int(std::lround(w + 16));
    }
    if (FControl) {
        const TQzCanvas* c = Document ? Document->Surface.get() : nullptr;
        const float scale = c && c->ScaleFactor() > 0 ? c->ScaleFactor() : 1;
        Height = int(std::lround(float(FControl->Height()) / scale)) + (s && s->BorderPresent() ? 4 : 0);
    } else
        Height = int(std::lround(s ? s->IntFontSize : 16)) + 4;
    return true;
}

void TInputElement::FillBackground(const TQzDrawInfo& DI)
{
    TElementStyle* s = Style();
    if (!s)
        return;
    if (InputType == itButton || (InputType == itRadio && s->Appearance() != caRadio)
        || (InputType == itText && s->BackgroundPresent()))
        TBaseInputElement::FillBackground(DI);
}

void TInputElement::DrawCheck(const plat::TRectF& R)
{
    TElementStyle* s = Style();
    Document->Surface->DrawCheck(R, Document->DPI(), Checked(), HasPC(*s, pcActive), HasPC(*s, pcHover), Disabled());
}

void TInputElement::DrawRadio(const plat::TRectF& R)
{
    TElementStyle* s = Style();
    Document->Surface->DrawRadio(R, Document->DPI(), Checked(), HasPC(*s, pcActive), HasPC(*s, pcHover), Disabled());
}

void TInputElement::DrawInnerElements(TFlow* Flow, const TQzDrawInfo& DI)
{
    TElementStyle* s = Style();
    if (!s || !Document || !Document->Surface)
        return;
    if (InputType == itRadio && s->Appearance() != caRadio) {
        // A radio button styled away from its glyph is an ordinary box.
        TBaseInputElement::DrawInnerElements(Flow, DI);
        return;
    }
    if (s->ZIndex != DI.ZIndex)
        return;
    TQzTextStyle ts;
    ts.RTL = s->CalculatedDirection == cdRTL;
    ts.Color = s->TextColor();
    plat::TRectF r = MovedRect(Rects(0), DI.CX, DI.CY + 1);
    const bool transparent = s->Opacity() == 0;
    switch (InputType) {
    case itCheck:
        if (!transparent)
            DrawCheck(r);
        break;
    case itRadio:
        if (!transparent)
            DrawRadio(r);
        break;
    case itButton:
        if (!transparent)
            DrawButtonFace(r, ts);
        break;
    case itText:
        // A live form being printed paints its fields too: a page shows
        // no control, nor does a picture of a document without a window
        // host.
        if (Document->Paged || !FControl) {
            // Printing gives the frame by style; a picture without a host
            // draws it here (a host may be attached after the style).
            if (!Document->Paged && !transparent && GetAttribute(u"border") != u"0" && !s->BorderPresent())
                DrawFieldFrame(*Document->Surface, MovedRect(Rects(0), DI.CX, DI.CY));
            DrawPagedValue(r);
        } else if (FControl && !FControl->Visible())
            FControl->Show();
        break;
    }
}

void TInputElement::DrawButtonFace(plat::TRectF R, const TQzTextStyle& TS)
{
    TElementStyle* s = Style();
    TQzCanvas& c = *Document->Surface;
    if (!s->BorderPresent() && !s->BackgroundPresent())
        c.DrawButton(R, Document->DPI(), Checked(), HasPC(*s, pcActive), HasPC(*s, pcHover), Disabled());
    TQzFont* font = s->GetFont();
    if (!font || FCaption.empty())
        return;
    const int32_t n = int32_t(FCaption.size());
    // Measured in the units R is in (document pixels), so that the caption
    // is centred at every scale.
    const float w = std::round(Document->CanvasClass()->MeasureString(FCaption, font, TS, 1, 1, n));
    R.Left += (R.Width() - w) / 2;
    R.Top += std::round((R.Height() - font->LineHeight) / 2);
    c.DrawString(FCaption, R, font, TS, 1, n);
}

// Paged output, and a document without a window host, has no controls: the
// field paints its value, a password as one asterisk per character, never
// in the clear.
void TInputElement::DrawPagedValue(plat::TRectF R)
{
    TElementStyle* s = Style();
    TQzFont* font = s->GetFont();
    plat::String text = Value();
    if (!font || text.empty())
        return;
    if (LowerType() == u"password")
        text.assign(text.size(), u'*');
    TQzTextStyle ts;
    ts.RTL = s->CalculatedDirection == cdRTL;
    ts.Color = s->TextColor();
    // Inside the frame, centred on the field's height as an edit control
    // shows its one line.
    const plat::TRectF inner = InnerRect();
    R = { R.Left + inner.Left - Rects(0).Left + 1, R.Top + inner.Top - Rects(0).Top - 1,
        R.Left + inner.Right - Rects(0).Left, R.Top + inner.Bottom - Rects(0).Top - 1 };
    R.Top += std::round((R.Height() - font->LineHeight) / 2);
    Document->Surface->DrawString(text, R, font, ts, 1, int32_t(text.size()));
}

} // namespace qz
