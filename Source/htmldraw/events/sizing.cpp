// Sizing elements with the pointer: the right and bottom edges of a box
// with a CSS resize value, and in designer mode the eight handles of a
// selected element, follow the pointer into the element's user size; the
// release writes that size into the style attribute as width and height.
// Images keep their aspect ratio unless Shift was held at the press.

#include <algorithm>
#include <cmath>

#include "htmldraw/document/document.h"
#include "htmldraw/events/dragstore.h"

namespace qz {

namespace {

using dragstore::PixelText;
using dragstore::WholePixels;

bool InRange(float V, float Lo, float Hi)
{
    return V >= Lo && V <= Hi;
}

bool SizesWidth(TElementResize R)
{
    return R == erBoth || R == erHorizontal;
}

bool SizesHeight(TElementResize R)
{
    return R == erBoth || R == erVertical;
}

bool IsImage(TElement& E)
{
    return E.Tag() == u"img";
}

bool IsImageOrSvg(TElement& E)
{
    return IsImage(E) || E.Tag() == u"svg";
}

bool LeftHandle(uint8_t H)
{
    return H == 1 || H == 4 || H == 6;
}

bool TopHandle(uint8_t H)
{
    return H == 1 || H == 2 || H == 3;
}

bool CornerHandle(uint8_t H)
{
    return H == 1 || H == 3 || H == 6 || H == 8;
}

// Size * Other / Along rounded: the other side of a box that keeps its
// ratio; Fallback when that is no number.
int KeepRatio(int Size, float Other, float Along, int Fallback)
{
    int out = Fallback;
    return WholePixels(double(Size) * Other / Along, out) ? out : Fallback;
}

void SetWidthFromPointer(TElement& E, TQzDocument& D, const plat::TPointF& P)
{
    const plat::TRectF b = E.BorderRect();
    // The content width either side: the border box less the paddings,
    // borders and scroll bar.
    const double w = LeftHandle(D.SizingHandle) ? double(b.Right) + E.SurfaceLeft() - E.InnerDeltaX() - P.X
                                                : double(P.X) - b.Left - E.SurfaceLeft() - E.InnerDeltaX();
    int width = 0;
    if (!WholePixels(w, width))
        return;
    width = std::max(width, 1);
    // A jump to almost nothing from a real width is a glitch of the
    // pointer, not the user's intent.
    const int user = E.UserWidth();
    if (user != 0 && width < 10 && user - width > 20)
        width = user;
    E.SetUserWidth(width);
    if (D.ProportionalImageResize && IsImageOrSvg(E) && !D.SizingFreeAspect && E.CalcWidth() != 0)
        E.SetUserHeight(KeepRatio(E.UserWidth(), E.CalcHeight(), E.CalcWidth(), E.UserHeight()));
    D.Cursor = plat::crSizeWE;
    if (!(E.Flags.Contains(efDesignerSelected) && IsImage(E)))
        D.SetNeedRecalc(true);
    D.NeedRepaint = true;
}

void SetHeightFromPointer(TElement& E, TQzDocument& D, const plat::TPointF& P)
{
    const plat::TRectF b = E.BorderRect();
    const double h = TopHandle(D.SizingHandle) ? double(b.Bottom) + E.SurfaceTop() - E.InnerDeltaY() - P.Y
                                               : double(P.Y) - b.Top - E.SurfaceTop() - E.InnerDeltaY();
    int height = 0;
    if (!WholePixels(h, height))
        return;
    E.SetUserHeight(std::max(height, 1));
    if ((CornerHandle(D.SizingHandle) || D.ProportionalImageResize) && IsImage(E) && !D.SizingFreeAspect
        && E.CalcWidth() != 0 && E.CalcHeight() != 0)
        E.SetUserWidth(KeepRatio(E.UserHeight(), E.CalcWidth(), E.CalcHeight(), E.UserWidth()));
    D.Cursor = plat::crSizeNS;
    if (!E.Flags.Contains(efDesignerSelected))
        D.SetNeedRecalc(true);
    D.NeedRepaint = true;
}

// The declaration of a user size: border-box and padding-box sizes
// include the paddings, borders and scroll bar.
void WriteSize(TElement& E, const char16_t* Name, int Size, float Delta)
{
    if (Size <= 0)
        return;
    int64_t value = Size;
    int delta = 0;
    const TBoxSizing bs = E.Style() ? E.Style()->BoxSizing() : bsContentbox;
    if ((bs == bsBorderbox || bs == bsPaddingbox) && WholePixels(Delta, delta))
        value += delta;
    E.AddCSS(plat::String(Name) + u":" + PixelText(value) + u"px;", true, 0);
}

} // namespace

uint8_t SizingHandleAt(const plat::TRectF& R, int X, int Y)
{
    const float x = float(X), y = float(Y);
    const float midX = (R.Left + R.Right) / 2, midY = (R.Top + R.Bottom) / 2;
    const bool top = InRange(y, R.Top - 4, R.Top + 8), bottom = InRange(y, R.Bottom - 8, R.Bottom + 4);
    const bool left = InRange(x, R.Left - 4, R.Left + 8), right = InRange(x, R.Right - 8, R.Right + 4);
    const bool vmid = InRange(y, midY - 4, midY + 4), hmid = InRange(x, midX - 4, midX + 4);
    if (top && left)
        return 1;
    if (bottom && left)
        return 6;
    if (top && right)
        return 3;
    if (bottom && right)
        return 8;
    if (vmid && left)
        return 4;
    if (top && hmid)
        return 2;
    if (vmid && right)
        return 5;
    if (bottom && hmid)
        return 7;
    return 0;
}

plat::TCursor SizingHandleCursor(uint8_t Handle)
{
    switch (Handle) {
    case 1:
    case 8: return plat::crSizeNWSE;
    case 2:
    case 7: return plat::crSizeNS;
    case 3:
    case 6: return plat::crSizeNESW;
    case 4:
    case 5: return plat::crSizeWE;
    default: return plat::crDefault;
    }
}

void TElement::StartSizing(int X, int Y, plat::TShiftState Shift)
{
    TQzDocument* D = Document;
    TElementStyle* s = Style();
    if (!D || !s)
        return;
    const float a = RealLeft(), b = RealTop(), x = float(X), y = float(Y);
    const plat::TRectF o = FOuterRect;
    const TElementResize r = s->Resize();
    D->SizingFreeAspect = IsImage(*this) && Shift.Contains(plat::ssShift);
    if (SizesWidth(r) && std::abs(a + o.Right - x) < 5 && InRange(y - b, o.Top, o.Bottom))
        BeginSizing(true, false, x, y);
    if (SizesHeight(r) && std::abs(b + o.Bottom - y) < 5 && InRange(x - a, o.Left, o.Right))
        BeginSizing(Flags.Contains(efHSizeTracking), true, x, y);
    if (!Flags.Contains(efDesignerSelected) || IsTableCellClass() || !D->EnableResize())
        return;
    const uint8_t h = SizingHandleAt({ o.Left + a, o.Top + b, o.Right + a, o.Bottom + b }, X, Y);
    if (h == 0)
        return;
    D->SizingHandle = h;
    if (h != 2 && h != 7 && SizesWidth(r))
        Flags.Include(efHSizeTracking);
    if (h != 4 && h != 5 && SizesHeight(r))
        Flags.Include(efVSizeTracking);
}

void TElement::BeginSizing(bool Horizontal, bool Vertical, float X, float Y)
{
    (void)X, (void)Y;
    TQzDocument* D = Document;
    TElementStyle* s = Style();
    if (!D || !s)
        return;
    D->SizingElement = this;
    if (Horizontal && SizesWidth(s->Resize()))
        Flags.Include(efHSizeTracking);
    if (Vertical && SizesHeight(s->Resize()))
        Flags.Include(efVSizeTracking);
    if (Horizontal || Vertical)
        D->SizingHandle = Horizontal && Vertical ? 8 : (Vertical ? 7 : 5);
}

void TElement::EndSizing()
{
    Flags.Exclude(efHSizeTracking);
    Flags.Exclude(efVSizeTracking);
}

void TElement::SizeTo(int X, int Y, plat::TShiftState Shift)
{
    (void)Shift;
    TQzDocument* D = Document;
    if (!D)
        return;
    const plat::TPointF p = TransformByParents({ float(X), float(Y) });
    if (Flags.Contains(efHSizeTracking))
        SetWidthFromPointer(*this, *D, p);
    if (Flags.Contains(efVSizeTracking))
        SetHeightFromPointer(*this, *D, p);
}

void TElement::ApplyUserSize()
{
    WriteSize(*this, u"width", UserWidth(), InnerDeltaX());
    WriteSize(*this, u"height", UserHeight(), InnerDeltaY());
    NotifyChange(this, 1, 0);
    EndSizing();
}

} // namespace qz
