/*
 * Keeps a scrolling list of HTML rows in step across three parallel vectors: the source text, a
 * document built on demand, and a height measured on demand. Pointer events are turned into a row
 * by ItemAtPos and handed to that row's document in coordinates relative to the row. A height of
 * -1 means not measured yet; a change of styles, width, scale or font resets them all, and
 * ItemHeight fills them in again as geometry, painting or the scroll bar asks. Selection by mouse
 * takes two steps, the index on the press and the class "selected" on the click, while
 * SetItemIndex does both and scrolls.
 */
#include "htmlpanel/listbox.h"

#include <cmath>

#include "htmldraw/document/global.h"
#include "qzcanvasdx/bitmapdx.h"

namespace qz {

namespace {

// Sent as both coordinates to a document the pointer has left, so that it sees the pointer outside
// its content and can end its hover state.
constexpr int kFar = -1000;

} // namespace

TQzListBox::TQzListBox(plat::IWindowHost* AHost)
    : TQzControl(AHost)
    , CanvasClass(ControlCanvasClass())
{
    FColor = QzColorWindow;
    FWidth = 200, FHeight = 150;
    // A document reads the styles only while NewDoc builds it, so a change has to drop the
    // documents as well as the heights.
    FStyles.OnChange = [this] {
        for (int i = 0; i < Count(); ++i)
            FreeDoc(i);
        RequestAlign();
    };
    ImageSources.ProgramFolder = ProgramFolder();
    ImageSources.ReadFile = [](const plat::String& F) { return TQzDocument::ImageFiletoBytes(F); };
    // Images is looked up at each call, so it may be assigned after construction; until then an
    // index yields empty bytes.
    ImageSources.ImageList = [this](int I) { return Images ? Images(I) : TQzBytes(); };
}

TQzListBox::~TQzListBox()
{
    // The documents hold callbacks that capture this list, so they are released here, while its
    // other members still exist.
    FDestroying = true;
    FLastMouseDoc = nullptr;
    FDocs.clear();
    FTemp.reset();
}

// ---- Items ----

void TQzListBox::AddItem(const plat::String& Html)
{
    // The three vectors must grow together, because one index addresses all of them.
    FItems.push_back(Html);
    FDocs.emplace_back();
    FHeights.push_back(-1);
    UpdateScrollBar();
    Invalidate();
}

void TQzListBox::SetItem(int Index, const plat::String& Html)
{
    if (Index < 0 || Index >= Count())
        return;
    FreeDoc(Index);
    FItems[size_t(Index)] = Html;
    FHeights[size_t(Index)] = -1;
    UpdateScrollBar();
    Invalidate();
}

void TQzListBox::DeleteItem(int Index)
{
    if (Index < 0 || Index >= Count())
        return;
    FreeDoc(Index);
    FItems.erase(FItems.begin() + Index);
    FDocs.erase(FDocs.begin() + Index);
    FHeights.erase(FHeights.begin() + Index);
    // The selection follows its item: with item 4 selected, deleting item 2 makes it 3, and
    // deleting item 4 itself leaves nothing selected.
    if (FItemIndex == Index)
        FItemIndex = -1;
    else if (FItemIndex > Index)
        --FItemIndex;
    // Count() is already the reduced number here. With five items and the top at 4, deleting one
    // gives a top of 3; an emptied list gives 0.
    FTopIndex = std::min(FTopIndex, std::max(Count() - 1, 0));
    UpdateScrollBar();
    Invalidate();
}

void TQzListBox::Clear()
{
    FLastMouseDoc = nullptr;
    FItems.clear();
    FDocs.clear();
    FHeights.clear();
    FItemIndex = -1;
    FTopIndex = 0;
    UpdateScrollBar();
    Invalidate();
}

void TQzListBox::FreeDoc(int Index)
{
    // FLastMouseDoc is a plain pointer into FDocs, so it is cleared before the document it points
    // to is destroyed. Code that drops documents without this method has to clear it too.
    std::unique_ptr<TQzDocument>& d = FDocs[size_t(Index)];
    if (d && d.get() == FLastMouseDoc)
        FLastMouseDoc = nullptr;
    d.reset();
}

int TQzListBox::ItemOfDoc(const TQzDocument* D) const
{
    for (size_t i = 0; i < FDocs.size(); ++i)
        if (FDocs[i].get() == D)
            return int(i);
    return -1;
}

void TQzListBox::SetActive(bool Value)
{
    // Switching modes drops the cached documents, since the two modes wire them differently;
    // measured heights are kept.
    if (Value == FActive)
        return;
    FActive = Value;
    FLastMouseDoc = nullptr;
    for (auto& d : FDocs)
        d.reset();
    Invalidate();
}

// ---- Documents ----

void TQzListBox::ApplyColors(TQzDocument& D, bool Selected)
{
    // A selection colour left at QzColorDefault is not applied, so the document keeps the one it
    // already has.
    if (Selected) {
        if (SelectedBGColor != QzColorDefault)
            D.DefaultBackgroundColor = SelectedBGColor;
        if (SelectedTextColor != QzColorDefault) {
            D.DefaultTextColor = SelectedTextColor;
            D.DefaultColorOnly = true;
        }
    } else {
        D.DefaultBackgroundColor = FColor;
        D.DefaultTextColor = FFontColor;
        D.DefaultColorOnly = false;
    }
    D.RecalcStyles();
    // A picture cached with the other colours must not come back.
    D.ResetCache();
    D.fCacheReady = false;
}

TQzDocument* TQzListBox::NewDoc(int Index)
{
    auto d = std::make_unique<TQzDocument>(CanvasClass ? CanvasClass : ControlCanvasClass(), false);
    d->Surface->SetScaleFactor(FScale);
    // Points become pixels at 96 per inch, so 9 gives 12. The absolute value lets a negative size
    // work as well.
    d->DefaultFontSize = float(std::abs(FFontSize)) * 96.0f / 72.0f;
    if (!FDefaultFontName.empty())
        d->DefaultFontName = FDefaultFontName;
    d->Control = this;
    // The events are tested when the document asks, not when it is built, so handlers assigned
    // later still take effect.
    d->OnGetUrl = [this](TQzDocument* s, const plat::String& u, TElement* e) {
        return OnGetURL ? OnGetURL(s, u, e) : QzGlobal().GetURL(s, u, e);
    };
    d->OnGetImage = [this](TQzDocument* s, const plat::String& u, TElement* e) {
        return OnGetImage ? OnGetImage(s, u, e) : DefaultGetImage(u);
    };
    if (FActive) {
        TQzDocument* self = d.get();
        // The document is found by its pointer, not by a captured index, because deleting an
        // earlier item shifts the numbers. The test for i >= 0 matters: with nothing selected
        // FItemIndex is -1, which would otherwise match a document that was not found.
        d->BeforePaint = [this, self](plat::TObject*) {
            const int i = ItemOfDoc(self);
            ApplyColors(*self, i >= 0 && i == FItemIndex);
            self->NeedRepaint = true;
            self->SetNeedRecalc(true);
        };
        if (FStyles.Count())
            d->ParseStyles(FStyles.Text());
        d->Parse(FItems[size_t(Index)]);
        if (Index == FItemIndex)
            d->AddClass(u"selected");
        d->OnClick = [this](plat::TObject* Sender) {
            auto* e = dynamic_cast<TElement*>(Sender);
            if (e && e->Tag() == u"a" && OnUrlClick)
                OnUrlClick(e);
        };
        d->OnURLEnter = [this](TElement* e) {
            if (OnUrlEnter)
                OnUrlEnter(e);
            if (e && !e->GetAttribute(u"title").empty())
                FHintStr = e->GetAttribute(u"title");
        };
        d->OnURLExit = [this](TElement* e) {
            if (OnUrlExit)
                OnUrlExit(e);
            FHintStr.clear();
        };
        d->OnRepaint = [this](plat::TObject*) { Invalidate(); };
        // Moving the owner does not move the document, so self and the pointer captured above stay
        // valid.
        FDocs[size_t(Index)] = std::move(d);
        return self;
    }
    if (FStyles.Count())
        d->ParseStyles(FStyles.Text());
    d->DefaultBackgroundColor = FColor;
    d->DefaultTextColor = FFontColor;
    d->Parse(FItems[size_t(Index)]);
    if (Index == FItemIndex)
        d->AddClass(u"selected");
    // An inactive list holds one document at a time. The pointer returned is good only until the
    // next GetDoc, MeasureItem or DrawItem, each of which resets FTemp.
    FTemp = std::move(d);
    return FTemp.get();
}

TQzDocument* TQzListBox::GetDoc(int Index)
{
    if (Index < 0 || Index >= Count())
        return nullptr;
    if (FActive && FDocs[size_t(Index)])
        return FDocs[size_t(Index)].get();
    FTemp.reset();
    return NewDoc(Index);
}

TQzDocument* TQzListBox::CachedDoc(int Index) const
{
    return Index >= 0 && Index < Count() ? FDocs[size_t(Index)].get() : nullptr;
}

TQzBytes TQzListBox::DefaultGetImage(const plat::String& Url) { return ResolveControlImage(irListBox, Url, ImageSources); }

int TQzListBox::MeasureItem(int Index)
{
    // Starts from the stored height, so a document that throws leaves that value as the result;
    // for an unmeasured row that is -1, which ItemHeight raises to 1.
    int h = FHeights[size_t(Index)];
    try {
        TQzDocument* d = GetDoc(Index);
        d->CalcSize(plat::TRect(0, 0, FWidth, 0));
        // The document's height is unscaled: 20 at a scale of 1.5 gives 30, plus one pixel, 31.
        h = int(std::lround(d->CalcHeight() * FScale)) + 1;
    } catch (...) {
    }
    FTemp.reset();
    return h;
}

int TQzListBox::ItemHeight(int Index)
{
    if (Index < 0 || Index >= Count())
        return 0;
    // The minimum of 1 keeps a measured row apart from the -1 mark and makes every row advance the
    // loops that add heights up.
    if (FHeights[size_t(Index)] < 0)
        FHeights[size_t(Index)] = std::max(MeasureItem(Index), 1);
    return FHeights[size_t(Index)];
}

void TQzListBox::RequestAlign()
{
    for (int i = 0; i < Count(); ++i)
        FHeights[size_t(i)] = -1;
    UpdateScrollBar();
    Invalidate();
}

void TQzListBox::DrawItem(int Index, const plat::TRect& Rect, bool Selected, TQzBitmapDX& Target)
{
    try {
        TQzDocument* d = GetDoc(Index);
        if (Selected)
            ApplyColors(*d, true);
        else if (FActive)
            ApplyColors(*d, false);
        // The handler picks colours from FItemIndex and asks for a new layout. It is put aside so
        // that the colours chosen from Selected above stand for this drawing.
        TNotifyEvent before = std::move(d->BeforePaint);
        d->BeforePaint = nullptr;
        if (int(std::lround(d->CalcWidth() * FScale)) != Rect.Width())
            d->CalcSize(plat::TRect(0, 0, Rect.Width(), 0));
        // A document's clear covers the whole target: the item's background
        // is filled here and the document paints over it transparently.
        const uint32_t bg = d->DefaultBackgroundColor;
        // A colour with nothing in its top byte is made opaque, 0x333333 becoming 0xFF333333; one
        // that has something there is used as it is.
        Target.Pixels().FillRect(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom, bg > 0xFFFFFFu ? bg : bg | 0xFF000000u);
        d->SetTransparent(true);
        d->Draw(Target.Canvas(), Rect, Rect, 0, 0, 0);
        if (FActive)
            d->BeforePaint = std::move(before);
    } catch (...) {
    }
    FTemp.reset();
}

// ---- Geometry and selection ----

plat::TRect TQzListBox::ItemRect(int Index)
{
    if (Index < FTopIndex || Index >= Count())
        return plat::TRect();
    // Positions are summed from the top row, whose y is 0. With rows of 30 and 40 from a top of 2,
    // item 4 starts at 70. A row that would start at or below the list's height gets an empty
    // rectangle.
    int y = 0;
    for (int i = FTopIndex; i < Index; ++i) {
        y += ItemHeight(i);
        if (y >= FHeight)
            return plat::TRect();
    }
    const int w = FWindow ? FWindow->ClientWidth() : FWidth;
    return plat::TRect(0, y, w, y + ItemHeight(Index));
}

int TQzListBox::ItemAtPos(int X, int Y)
{
    const int w = FWindow ? FWindow->ClientWidth() : FWidth;
    if (X < 0 || X >= w || Y < 0)
        return -1;
    int y = 0;
    for (int i = FTopIndex; i < Count() && y < FHeight; ++i) {
        const int h = ItemHeight(i);
        // A row's lower edge belongs to the next row: with a first row 30 high, Y of 29 hits it
        // and 30 hits the second.
        if (Y < y + h)
            return i;
        y += h;
    }
    return -1;
}

void TQzListBox::MoveSelectedClass(int NewIndex)
{
    // All documents are searched because MouseDown may already have changed FItemIndex, which then
    // no longer tells which one carries the class.
    for (auto& d : FDocs)
        if (d && d->HasClass(u"selected")) {
            d->RemoveClass(u"selected");
            RestyleTree(*d);
        }
    FItemIndex = NewIndex;
    if (TQzDocument* d = CachedDoc(NewIndex)) {
        d->AddClass(u"selected");
        RestyleTree(*d);
    }
    Invalidate();
}

void TQzListBox::SetItemIndex(int Value)
{
    if (Value < -1 || Value >= Count())
        Value = -1;
    MoveSelectedClass(Value);
    // The selection comes into view.
    if (Value >= 0 && Value < FTopIndex)
        SetTopIndex(Value);
    else if (Value >= 0) {
        // The first top row from which the selected row ends inside the
        // list (a row far below has no rectangle yet to ask for).
        int top = FTopIndex, bottom = 0;
        // With a height of 100, rows of 40, the top at 0 and Value 3, the rows end at 160;
        // dropping two brings that to 80 and the top to 2. The loop stops at Value, so a row
        // taller than the list is shown from its start.
        for (int i = top; i <= Value; ++i)
            bottom += ItemHeight(i);
        while (top < Value && bottom > FHeight)
            bottom -= ItemHeight(top++);
        SetTopIndex(top);
    }
}

void TQzListBox::SetTopIndex(int Value)
{
    // Callers may pass positions outside the list, such as -1 from a line up at the top; they are
    // clamped here, and an empty list gives 0.
    Value = std::clamp(Value, 0, std::max(Count() - 1, 0));
    if (Value == FTopIndex)
        return;
    FTopIndex = Value;
    UpdateScrollBar();
    Invalidate();
}

int TQzListBox::RowsShown()
{
    int page = 0, y = 0;
    // Only rows that fit completely count: rows of 40 in a height of 100 make a page of 2.
    for (int i = FTopIndex; i < Count() && y + ItemHeight(i) <= FHeight; ++i)
        y += ItemHeight(i), ++page;
    return std::max(page, 1);
}

void TQzListBox::UpdateScrollBar()
{
    if (!FWindow)
        return;
    // The bar counts items: the page is how many fit from the top.
    plat::TScrollInfo info;
    info.Min = 0;
    info.Max = std::max(Count() - 1, 0);
    info.Page = RowsShown();
    info.Pos = info.TrackPos = FTopIndex;
    FWindow->SetScrollInfo(true, info);
}

// ---- Painting ----

void TQzListBox::Paint(TQzBitmapDX& Target)
{
    plat::TBitmap32& px = Target.Pixels();
    int y = 0;
    const int w = px.Width();
    // The last row drawn may run past the bottom edge, since a row is painted as soon as its top
    // is visible.
    for (int i = FTopIndex; i < Count() && y < px.Height(); ++i) {
        const int h = ItemHeight(i);
        const plat::TRect r(0, y, w, y + h);
        DrawItem(i, r, i == FItemIndex, Target);
        y += h;
    }
    // Below the last item: the list's colour.
    if (y < px.Height())
        px.FillRect(0, y, w, px.Height(), FColor | 0xFF000000);
}

// ---- Pointer, keys, hints ----

void TQzListBox::MouseDown(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y)
{
    TQzControl::MouseDown(Button, Shift, X, Y);
    const int i = ItemAtPos(X, Y);
    if (Button == plat::mbLeft && i >= 0 && i != FItemIndex)
        FItemIndex = i; // the platform list selects on the press; the classes follow at the click
    if (FActive && i >= 0)
        if (TQzDocument* d = GetDoc(i)) {
            const plat::TRect r = ItemRect(i);
            // The document expects coordinates from its own corner: a press at Y 75 in a row
            // starting at 70 arrives as 5.
            d->OnMouseDown(X - r.Left, Y - r.Top, true, Shift);
        }
}

void TQzListBox::MouseUp(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y)
{
    TQzControl::MouseUp(Button, Shift, X, Y);
    const int i = ItemAtPos(X, Y);
    if (FActive && i >= 0)
        if (TQzDocument* d = GetDoc(i)) {
            const plat::TRect r = ItemRect(i);
            d->OnMouseDown(X - r.Left, Y - r.Top, false, Shift);
        }
}

void TQzListBox::MouseMove(plat::TShiftState Shift, int X, int Y)
{
    TQzControl::MouseMove(Shift, X, Y);
    if (!FActive || !Activated)
        return;
    const int i = ItemAtPos(X, Y);
    if (i < 0) {
        // Without this the last document would keep its hover look when the pointer moves onto the
        // empty space below the rows.
        if (FLastMouseDoc)
            FLastMouseDoc->OnMouseMove(kFar, kFar, Shift);
        FLastMouseDoc = nullptr;
        return;
    }
    TQzDocument* d = GetDoc(i);
    // The old document is told of the leave before the new one gets the move, so a link's exit
    // clears the hint before another link's enter sets it.
    if (d != FLastMouseDoc && FLastMouseDoc)
        FLastMouseDoc->OnMouseMove(kFar, kFar, Shift);
    FLastMouseDoc = d;
    const plat::TRect r = ItemRect(i);
    d->OnMouseMove(X - r.Left, Y - r.Top, Shift);
}

void TQzListBox::MouseLeave()
{
    TQzControl::MouseLeave();
    if (FLastMouseDoc)
        FLastMouseDoc->OnMouseMove(kFar, kFar, {});
    FLastMouseDoc = nullptr;
}

bool TQzListBox::MouseWheel(plat::TShiftState, int Delta, plat::TPoint)
{
    // Three items a notch, as the platform's lists scroll.
    const int notches = Delta / 120;
    if (notches == 0)
        return false;
    SetTopIndex(FTopIndex - 3 * notches);
    return true;
}

void TQzListBox::KeyDown(uint16_t& Key, plat::TShiftState Shift)
{
    TQzControl::KeyDown(Key, Shift);
    // With nothing selected, Up and Down both lead to item 0. On an empty list Home still yields
    // 0, which is why Count() is tested before selecting.
    int to = FItemIndex;
    switch (Key) {
    case plat::vk::Up: to = std::max(FItemIndex - 1, 0); break;
    case plat::vk::Down: to = std::min(FItemIndex + 1, Count() - 1); break;
    case plat::vk::Home: to = 0; break;
    case plat::vk::End: to = Count() - 1; break;
    // A page is the rows that show, as the bar counts it.
    case plat::vk::Prior: to = std::max(FItemIndex - RowsShown(), 0); break;
    case plat::vk::Next: to = std::min(std::max(FItemIndex, 0) + RowsShown(), Count() - 1); break;
    default: return;
    }
    // Zero marks the key as used, even when the selection is already at the end; keys not listed
    // return earlier with their value intact.
    Key = 0;
    if (to != FItemIndex && Count() > 0) {
        SetItemIndex(to);
        // The inherited Click is called directly because SetItemIndex has already moved the class.
        TQzControl::Click();
    }
}

void TQzListBox::Click()
{
    // Completes what MouseDown began: the index was set on the press, and the documents' classes
    // are brought in line with it here.
    if (FActive)
        MoveSelectedClass(FItemIndex);
    TQzControl::Click();
}

// The text is the "title" of the link under the pointer, set and cleared by the enter and exit
// handlers from NewDoc.
plat::String TQzListBox::HintText() { return FHintStr; }

// Rows wrap to the list's width, so their heights may all change with it.
void TQzListBox::Resize() { RequestAlign(); }

void TQzListBox::ChangeScale(int M, int D)
{
    TQzControl::ChangeScale(M, D);
    // Factors accumulate: 144 over 96 turns 1 into 1.5. Cached documents are given the new factor
    // in place, while later ones take it in NewDoc.
    FScale = FScale * float(M) / float(D);
    for (auto& d : FDocs)
        if (d)
            d->Surface->SetScaleFactor(FScale);
    RequestAlign();
}

void TQzListBox::SetParent(plat::IHostWindow* Parent)
{
    TQzControl::SetParent(Parent);
    Activated = Parent != nullptr;
    if (FWindow) {
        FWindow->SetHasScrollBar(true, true);
        FWindow->Events.OnScrollBar = [this](plat::IHostWindow&, bool Vertical, plat::TScrollCode Code, int32_t Track) {
            if (!Vertical)
                return;
            switch (Code) {
            case plat::sbLineUp: SetTopIndex(FTopIndex - 1); break;
            case plat::sbLineDown: SetTopIndex(FTopIndex + 1); break;
            // The page is read back from the bar, where UpdateScrollBar put the count of whole
            // rows; the minimum of 1 makes sure the list moves.
            case plat::sbPageUp: SetTopIndex(FTopIndex - std::max(FWindow->GetScrollInfo(true).Page, 1)); break;
            case plat::sbPageDown: SetTopIndex(FTopIndex + std::max(FWindow->GetScrollInfo(true).Page, 1)); break;
            case plat::sbThumbPosition:
            case plat::sbThumbTrack: SetTopIndex(Track); break;
            case plat::sbTop: SetTopIndex(0); break;
            case plat::sbBottom: SetTopIndex(Count() - 1); break;
            default: break;
            }
        };
        UpdateScrollBar();
    }
}

void TQzListBox::SetFont(const plat::String& Name, int SizePt, uint32_t Color)
{
    TQzControl::SetFont(Name, SizePt, Color);
    // An empty name makes NewDoc leave the document's own default font in place, which is what
    // happens for a font that is not TrueType.
    FDefaultFontName = IsTrueTypeFont(Name) ? Name : plat::String();
    for (int i = 0; i < Count(); ++i)
        FreeDoc(i);
    RequestAlign();
}

} // namespace qz
