/*
 * Lays out each item's markup as a short-lived document to find its row height and to paint it,
 * both for list rows and for the edit part. MeasureItem and DrawItem both start from ItemDocument,
 * so a row's height and picture come from the same styles, font and DPI. Loaded records the
 * designed widths from which ApplyDPISizes derives the current ones, and SetParent runs it once a
 * window exists. Changes to styles, font or scale end in RemeasureItems, because they can change
 * item heights.
 */
#include "htmlpanel/combolist.h"

#include <cmath>

#include "htmldraw/document/global.h"
#include "qzcanvasdx/bitmapdx.h"

namespace qz {

TQzComboList::TQzComboList(plat::IWindowHost* AHost)
    : TQzOwnerDrawCombo(AHost)
{
    ImageSources.ProgramFolder = ProgramFolder();
    ImageSources.ReadFile = [](const plat::String& F) { return TQzDocument::ImageFiletoBytes(F); };
    // Images is looked up at each call, so a handler assigned after construction is used too.
    ImageSources.ImageList = [this](int I) { return Images ? Images(I) : TQzBytes(); };
    FStyles.OnChange = [this] { RemeasureItems(); };
}

TQzComboList::~TQzComboList() { FDestroying = true; }

TQzBytes TQzComboList::DefaultGetImage(const plat::String& Url) { return ResolveControlImage(irComboBox, Url, ImageSources); }

// The index goes into FItems unchecked, so callers test the range first. Styles, colours, font and
// DPI are set before Parse, so the markup is parsed with them in place.
std::unique_ptr<TQzDocument> TQzComboList::ItemDocument(int Index)
{
    auto d = std::make_unique<TQzDocument>(ControlCanvasClass(), false);
    d->Control = this;
    if (FStyles.Count())
        d->ParseStyles(FStyles.Text());
    d->DefaultBackgroundColor = FColor;
    d->DefaultTextColor = FFontColor;
    if (!FDefaultFontName.empty())
        d->DefaultFontName = FDefaultFontName;
    // Points become 96-per-inch pixels: 12 points give 16. The DPI is left out here because the
    // document gets it separately below.
    d->DefaultFontSize = float(std::abs(FFontSize)) * 96.0f / 72.0f;
    d->SetDPI(FCurrentDPI);
    d->Surface->SetScaleFactor(float(FCurrentDPI) / 96.0f);
    d->OnGetImage = [this](TQzDocument*, const plat::String& u, TElement*) { return DefaultGetImage(u); };
    d->Parse(FItems[size_t(Index)]);
    // Follows the chosen index, not the draw state, so the class and the selected colours can fall
    // on different rows.
    if (Index == FItemIndex)
        d->AddClass(u"selected");
    return d;
}

void TQzComboList::MeasureItem(int Index, int& Height)
{
    if (FLoading)
        return;
    try {
        const int i = Index < 0 ? FItemIndex : Index;
        if (i < 0 || i >= Count())
            return;
        std::unique_ptr<TQzDocument> d = ItemDocument(i);
        d->CalcSize(plat::TRect(0, 0, int(std::lround(double(FWidth) * FCurrentDPI / 96)), 0));
        // Height is only raised, never lowered. A document height of 20.5 at 144 DPI is 30.75,
        // rounded up to 31, plus 3 makes 34; the tiny subtraction keeps floating-point noise from
        // adding a pixel.
        Height = std::max(Height, int(std::ceil(d->CalcHeight() * FCurrentDPI / 96.0 - 1e-9)) + 3);
    } catch (...) {
    }
}

void TQzComboList::DrawItem(int Index, const plat::TRect& Rect, TQzOwnerDrawStates State, TQzBitmapDX& Target)
{
    try {
        const int i = Index < 0 ? FItemIndex : Index;
        if (i < 0 || i >= Count()) {
            Target.Pixels().FillRect(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom, FColor | 0xFF000000u);
            return;
        }
        std::unique_ptr<TQzDocument> d = ItemDocument(i);
        if (State.Contains(odSelected)) {
            if (SelectedBGColor != QzColorDefault)
                d->DefaultBackgroundColor = SelectedBGColor;
            if (SelectedTextColor != QzColorDefault) {
                d->DefaultTextColor = SelectedTextColor;
                d->DefaultColorOnly = true;
            }
            // ItemDocument has already parsed with the normal colours, so the styles are
            // recomputed to pick up the replacements.
            d->RecalcStyles();
        }
        plat::TRect r = Rect;
        d->CalcSize(plat::TRect(0, 0, r.Width(), 0));
        const int h = int(std::lround(d->CalcHeight() * FCurrentDPI / 96.0));
        // Centres a short item: 21 pixels in a row of 30 move both edges in by 4. A taller item
        // keeps the full row and starts at its top.
        if (h < r.Height()) {
            const int shrink = (r.Height() - h) / 2;
            r.Top += shrink;
            r.Bottom -= shrink;
        }
        DrawControlDocument(*d, Target, Rect, r);
    } catch (...) {
    }
}

void TQzComboList::ApplyDPISizes()
{
    FWidth = int(std::lround(double(FInitialWidth) * FCurrentDPI / 96));
    FDropDownWidth = int(std::lround(double(FInitialDropDownWidth) * FCurrentDPI / 96));
    if (FWindow)
        FWindow->SetSize(FWidth, FHeight);
    Invalidate();
}

void TQzComboList::SetDropDownWidth(int Value)
{
    FDropDownWidth = Value;
    if (FInitialDropDownWidth == 0)
        FInitialDropDownWidth = Value;
    ApplyDPISizes();
}

void TQzComboList::Loaded()
{
    FLoading = true;
    FInitialWidth = FWidth;
    FInitialDropDownWidth = FDropDownWidth;
    FDefaultFontName = IsTrueTypeFont(FFontName) ? FFontName : plat::String();
    FLoading = false;
    ApplyDPISizes();
    // The edit part's height sets the control's, as the platform's
    // owner-drawn combo does.
    int h = 16;
    // Index -1 measures the chosen item; with none chosen, h stays 16 and the control becomes 22
    // high.
    MeasureItem(-1, h);
    FHeight = h + 6;
    if (FWindow)
        FWindow->SetSize(FWidth, FHeight);
    RemeasureItems();
}

void TQzComboList::SetParent(plat::IHostWindow* Parent)
{
    TQzOwnerDrawCombo::SetParent(Parent);
    if (Parent && !FLoading)
        Loaded();
}

void TQzComboList::ChangeScale(int M, int D)
{
    // The control's scaling moves the DPI by M / D.
    TQzOwnerDrawCombo::ChangeScale(M, D);
    RemeasureItems();
}

void TQzComboList::SetFont(const plat::String& Name, int SizePt, uint32_t Color)
{
    TQzOwnerDrawCombo::SetFont(Name, SizePt, Color);
    FDefaultFontName = IsTrueTypeFont(Name) ? Name : plat::String();
    RemeasureItems();
}

} // namespace qz
