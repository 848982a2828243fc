/*
 * Shows the items of a list box as small HTML documents. The constructor takes over the box and
 * hooks its measure and draw events. Each event builds a new document for one item, parses the
 * item's text as markup and then either lays it out for a height or paints it. No document
 * outlives its event.
 */
#include "qzclasses/internallistbox.h"

#include <cmath>

#include "htmldraw/document/document.h"
#include "platform/graphics/syscolors.h"
#include "qzutils/colorutils.h"

namespace qz {

namespace {

// The platform fonts' pixels per inch.
constexpr int kFontPPI = 96;

int RoundInt(float V)
{
    return int(std::lround(V));
}

} // namespace

// Converts the control's font size from points to pixels: 12 points give 12 * 96 / 72 = 16, and 10
// give 13.33, rounded to 13.
int ControlFontPixels(const IQzControl& C)
{
    return int(std::lround(double(C.FontSize()) * kFontPPI / 72));
}

TInternalListBox::TInternalListBox(std::unique_ptr<IQzListBox> ABox)
    : FBox(std::move(ABox))
{
    // Both handlers keep a plain pointer to this object, so the destructor has to disconnect them.
    FBox->OnMeasureItem = [this](IQzListBox&, int Index, int& Height) { MeasureItem(Index, Height); };
    FBox->OnDrawItem = [this](IQzListBox&, int Index, plat::TObject* Canvas, const plat::TRect& Rect,
                           TQzOwnerDrawState State) { DrawItem(Index, Canvas, Rect, State); };
}

TInternalListBox::~TInternalListBox()
{
    FBox->OnMeasureItem = nullptr;
    FBox->OnDrawItem = nullptr;
}

std::unique_ptr<TQzDocument> TInternalListBox::ItemDocument(int Index) const
{
    const std::vector<plat::String>& items = FBox->Items();
    // Callers index Items() without a check of their own and rely on this nullptr for an index out
    // of range.
    if (Index < 0 || size_t(Index) >= items.size())
        return nullptr;
    // The default canvas class; without one the document cannot be made
    // (and the item stays blank).
    auto doc = std::make_unique<TQzDocument>();
    doc->ScriptPolicy.AllowScripts = false;
    doc->ScriptPolicy.AllowExternalScripts = false;
    // It lives for one call: nothing for the animation thread to step.
    doc->SetEnableAnimations(false);
    doc->DefaultFontName = FBox->FontName();
    doc->DefaultFontSize = float(ControlFontPixels(*FBox));
    return doc;
}

void TInternalListBox::MeasureItem(int Index, int& Height)
{
    try {
        std::unique_ptr<TQzDocument> doc = ItemDocument(Index);
        if (!doc)
            return;
        doc->Parse(FBox->Items()[size_t(Index)]);
        plat::TRect r = FBox->ClientRect();
        // Only the width counts here: the height is read from DocumentHeight after the layout.
        r.Bottom = r.Top + 1;
        // Room for the vertical scroll bar.
        r.Right -= 16;
        doc->CalcSize(r);
        // The extra space follows the scale: 6 pixels at 1, 9 at 1.5.
        Height = doc->DocumentHeight + RoundInt(6 * SurfaceScale);
    } catch (...) {
        // A caption that fails keeps the height it had.
    }
}

void TInternalListBox::DrawItem(int Index, plat::TObject* Canvas, const plat::TRect& Rect, TQzOwnerDrawState State)
{
    try {
        std::unique_ptr<TQzDocument> doc = ItemDocument(Index);
        if (!doc)
            return;
        if (State.Contains(odSelected)) {
            doc->DefaultBackgroundColor = ColorToOpaqueARGB(plat::clSystemColor | plat::COLOR_HIGHLIGHT);
            doc->DefaultTextColor = ColorToOpaqueARGB(plat::clSystemColor | plat::COLOR_HIGHLIGHTTEXT);
            doc->DefaultColorOnly = true;
        } else {
            doc->DefaultBackgroundColor = FBox->Color();
            doc->DefaultTextColor = FBox->FontColor();
        }
        doc->Parse(FBox->Items()[size_t(Index)]);
        doc->Draw(Canvas, Rect, Rect, 0, 0, 0);
    } catch (...) {
        // A caption that fails stays blank.
    }
}

plat::TRect TInternalListBox::AreaBelowItems() const
{
    plat::TRect r = FBox->ClientRect();
    const int n = int(FBox->Items().size());
    // With a client bottom of 100, a last item ending at 60 leaves 60 to 100; one ending at 130 is
    // clamped to 100, an empty area. Without items the whole client area is returned.
    if (n > 0)
        r.Top = std::min(r.Bottom, FBox->ItemRect(n - 1).Bottom);
    return r;
}

} // namespace qz
