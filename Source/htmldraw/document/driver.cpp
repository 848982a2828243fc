// The layout-and-paint driver of the document: it turns a changed document
// into a laid-out tree (CalcSize, RecalcLayout) and a painted scene (Draw,
// PaintScene, RawPaint), and keeps the restyle, relayout and repaint flags
// in step.

#include <algorithm>
#include <cmath>

#include "htmldraw/document/docselection.h"
#include "htmldraw/element/textelement.h"
#include "htmldraw/document/document.h"
#include "htmldraw/element/flow.h"
#include "htmldraw/element/lineblocks.h"
#include "htmldraw/events/scriptadapter.h"
#include "htmldraw/layout/layoutbound.h"
#include "htmldraw/layout/layoutkinds.h"
#include "htmldraw/layout/partialrefusals.h"
#include "htmldraw/paint/paintvisits.h"
#include "htmldraw/style/elementstyle.h"
#include "htmlpars/tree/treeedits.h"
#include "qzcanvas/bitmap/bitmap.h"
#include "qzcanvas/paint/fontcollection.h"
#include "qzcanvas/paint/fontedits.h"
#include "qzutils/numutils.h"

namespace qz {

namespace {

// Clears a Boolean when the scope ends, also on an exception.
struct TFlagScope {
    bool& Flag;
    explicit TFlagScope(bool& F) : Flag(F) { Flag = true; }
    ~TFlagScope() { Flag = false; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;
};

int RoundInt(double V)
{
    return int(std::lround(V));
}

// The CSS length of a property when it is given and not auto; 0 otherwise.
bool CssPixels(TElement* E, int PropID, bool Width, float& Px)
{
    TElementStyle* s = E ? E->Style() : nullptr;
    if (!s || !s->Present(PropID))
        return false;
    TMeasure m = Width ? s->Width() : s->Height();
    if (m.GetAuto())
        return false;
    Px = float(std::trunc(m.AsPixels()));
    return true;
}

bool BodyHeightAuto(TElement* Body)
{
    float px = 0;
    return !CssPixels(Body, cspHeight, false, px);
}

// The element paints a background colour of its own.
bool PaintsBackground(TElement& E)
{
    TElementStyle* s = E.Style();
    if (!s)
        return false;
    const uint32_t c = s->BackgroundColor();
    return c != 0x1FFFFFFF && (c >> 24) != 0;
}

plat::TRectF ToRectF(const plat::TRect& R)
{
    return { float(R.Left), float(R.Top), float(R.Right), float(R.Bottom) };
}

void OffsetRect(plat::TRect& R, int DX, int DY)
{
    R = { R.Left + DX, R.Top + DY, R.Right + DX, R.Bottom + DY };
}

float VerticalOverlap(const plat::TRectF& A, const plat::TRectF& B)
{
    return std::max(0.0f, std::min(A.Bottom, B.Bottom) - std::max(A.Top, B.Top));
}

} // namespace

// ---------------------------------------------------------------------------
// Layout

void TQzDocument::SetViewRect(const plat::TRect& AViewPort)
{
    const float dpi = float(DPI() > 0 ? DPI() : 96);
    ViewRect = { float(AViewPort.Left), float(AViewPort.Top),
        float(AViewPort.Left + (AViewPort.Right - AViewPort.Left) * 96.0f / dpi),
        float(AViewPort.Top + (AViewPort.Bottom - AViewPort.Top) * 96.0f / dpi) };
    ClientWidth = RoundInt(ViewRect.Right - ViewRect.Left);
    ClientHeight = RoundInt(ViewRect.Bottom - ViewRect.Top);
}

void TQzDocument::SetViewOuterRect(float& W)
{
    float cssWidth = 0;
    W = CssPixels(this, cspWidth, true, cssWidth) ? cssWidth : float(ClientWidth);
    if (AdaptiveZoom && Surface) {
        const float scale = Surface->ScaleFactor() > 0 ? Surface->ScaleFactor() : 1;
        FOuterRect = { 0, 0, std::ceil(W / scale) * float(Surface->DPI()) / 96.0f,
            std::ceil(float(ClientHeight) / scale) };
    } else
        FOuterRect = { 0, 0, W, float(ClientHeight) };
}

void TQzDocument::RunLayoutPasses()
{
    ++LayoutGeneration;
    BeforeCalcLayout();
    ResetInBoxPass = 0;
    LayOutAndPosition();
}

void TQzDocument::LayOutAndPosition()
{
    FLaidOutFrom.reset();
    if (TQzLineBlock* b = FirstRun()) {
        b->Left = 0;
        b->Top = 0;
    }
    CalcLayout();
    FixedBoxes.clear();
    if (!Paged) {
        PositionOutOfFlow();
        return;
    }
    if (!PagedBoxes.Known)
        FindPagedBoxes();
    PositionOutOfFlow(PageStops());
}

namespace {

bool PlacedAgainstPage(TElementPosition P)
{
    return P == epFixed || P == epRunning;
}

// Boxes laid out whole wherever their page layout meets them, so that
// their layout reaches boxes of theirs the walk of the flows from where
// each page resumes does not meet.
bool LaidOutWhole(TElement& E)
{
    TBaseElementStyle* s = E.BaseStyle();
    return s
        && (s->Display() == dsTable || s->Display() == dsInlineTable || layout::OutOfFlowPosition(s->Position())
            || s->Float() != fNone);
}

} // namespace

void TQzDocument::FindPagedBoxes()
{
    TPagedBoxes& p = PagedBoxes;
    p = {};
    p.Stops = OutOfFlowStops();
    p.Fixed = FixedElements();
    p.Known = true;
    p.QueuedBy.assign(p.Stops.size(), 0);
    for (uint32_t i = 0; i < p.Stops.size(); ++i) {
        TElement* e = p.Stops[i];
        TBaseElementStyle* s = e->BaseStyle();
        const bool placed = s && layout::OutOfFlowPosition(s->Position());
        // A box that is neither placed itself nor makes generated boxes
        // places nothing (the stops below it are stops of their own).
        if (!placed && !e->Before() && !e->After())
            continue;
        // The box placed against: the stop's generated boxes are placed
        // against the stop itself when it can hold them.
        TElement* holder = layout::AbsoluteContainingBox(e);
        if (!placed && s && (s->Position() != epStatic || s->Float() != fNone || s->HasTransform()))
            holder = e;
        bool always = s && PlacedAgainstPage(s->Position());
        const auto depends = [&](TElement* On) {
            std::vector<uint32_t>& list = p.Dependents[On];
            if (list.empty() || list.back() != i)
                list.push_back(i);
        };
        depends(e);
        if (holder) {
            depends(holder);
            for (TElement* k = e->Parent(); k && k != holder; k = k->Parent())
                depends(k);
            for (TStyledHTMLNode* k = e->FContainer; k && k != holder && k->FContainer != k; k = k->FContainer)
                if (TElement* c = ElementCast(k))
                    depends(c);
        } else if (TElement* c = ElementCast(e->FContainer))
            depends(c);
        for (TElement* a = e->Parent(); a && !always; a = a->Parent()) {
            TBaseElementStyle* as = a->BaseStyle();
            if (as && PlacedAgainstPage(as->Position()))
                always = true;
            else if (LaidOutWhole(*a))
                depends(a);
        }
        if (always)
            p.Always.push_back(i);
    }
}

const std::vector<TElement*>& TQzDocument::PageStops()
{
    TPagedBoxes& p = PagedBoxes;
    if (PagingPlacesAll)
        return p.Stops;
    const uint32_t walk = ++p.Walk;
    p.Queue.clear();
    const auto queue = [&](uint32_t I) {
        if (p.QueuedBy[I] != walk) {
            p.QueuedBy[I] = walk;
            p.Queue.push_back(I);
        }
    };
    for (uint32_t i : p.Always)
        queue(i);
    if (!p.Dependents.empty()) {
        // What this page's layout reached: in each flow it entered, the
        // blocks from where the page resumed to the furthest it examined.
        std::vector<TElement*> pending { this };
        while (!pending.empty()) {
            TElement* e = pending.back();
            pending.pop_back();
            if (auto it = p.Dependents.find(e); it != p.Dependents.end())
                for (uint32_t i : it->second)
                    queue(i);
            TFlow* f = e->SelfFlow.get();
            if (!f)
                continue;
            TElement* last = nullptr;
            for (TQzLineBlock *b = f->FirstNonPrintedBlock, *end = f->WalkedEnd(); b && b != end;
                 b = b == f->LastBlock ? nullptr : b->NextBlock())
                if (b->E && b->E != e && b->E != last && !b->E->IsText())
                    pending.push_back(last = b->E);
        }
    }
    std::sort(p.Queue.begin(), p.Queue.end());
    p.PageStops.clear();
    for (uint32_t i : p.Queue)
        p.PageStops.push_back(p.Stops[i]);
    return p.PageStops;
}

void TQzDocument::ApplyBodySize(plat::TRectF& R)
{
    float px = 0;
    if (CssPixels(BodyElement, cspHeight, false, px))
        R.Bottom = px;
    if (CssPixels(BodyElement, cspWidth, true, px))
        R.Right = px;
}

TQzDocument::TLayoutInputs TQzDocument::LayoutInputs(const plat::TRect& AViewPort) const
{
    return { AViewPort, TreeEdits(), FontCollectionEdits(), ImagesArrived.load(std::memory_order_acquire),
        Surface.get(), FontCollection, Surface->ScaleFactor(), ContentZoom, DefaultFontSize, DPI(), Surface->DPI(),
        DeviceWidth, MaxNonBreakPart, Media(), DefaultTextAlign, AdaptiveZoom, ShowImages(), ShowPageBreaks,
        EditorMode, DefaultFontName, LayoutBound };
}

void TQzDocument::CalcSize(const plat::TRect& AViewPort)
{
    if (Calculating)
        return;
    TFlagScope calculating(Calculating);
    // Only a bounded view's layout styles as it goes.
    if (LayoutBound <= 0 || Paged || Surface->Paged())
        StyleWhatWaits();
    TFlagScope layoutPass(InLayoutPass);

    const float oldHeight = ContentHeight, oldWidth = ContentWidth;
    Scene.ViewPort = AViewPort;
    SetViewRect(AViewPort);

    // A new width restyles only what the media queries it flips select:
    // the first layout after Parse (styled at width 0) and a resize would
    // otherwise style the whole tree again.
    const bool mediaChanged = Styles->TestMediaSets(Media(), ClientWidth, DeviceWidth, ClientHeight);
    // Nothing changed but the view's size: boxes whose width stays may
    // keep what the last layout made of them.
    // Transitions that stepped since (the width change starts some) leave
    // the boxes outside their elements as they were.
    std::vector<TElement*> animated;
    bool onlyAnimated = false;
    {
        const TQzAnimationGuard animations = LockAnimations();
        onlyAnimated = OnlyAnimated();
        animated.swap(AnimatedRestyled);
    }
    onlyAnimated = onlyAnimated && std::find(animated.begin(), animated.end(), nullptr) == animated.end();
    // The last layout was made from what this one is, but for the view's
    // size and the fonts: fonts added since that answer no family the
    // boxes kept asked for retire none of their fonts (TElement::
    // OpenBlockBoxes looks).
    bool inputsAlike = false;
    if ((!NeedRecalc() || onlyAnimated) && !Paged && !Surface->Paged() && FLaidOutFrom && !DependOnViewport
        && FNotedEdits == 0 && !FLayoutBounded) {
        const TLayoutInputs now = LayoutInputs(AViewPort);
        TLayoutInputs was = *FLaidOutFrom;
        was.ViewPort = now.ViewPort;
        was.FontEdits = now.FontEdits;
        inputsAlike = was == now;
    }
    const bool keep = inputsAlike && ((!Changed() && !NeedRecalc()) || onlyAnimated);
    // Restyles do not stop flows of inline content from keeping their box
    // pass: the elements styled since are known (NoteRestyled). Edits of
    // the tree and of attributes are not.
    const bool keepInline = inputsAlike && std::find(animated.begin(), animated.end(), nullptr) == animated.end();
    // Paged layouts are made page by page and never kept.
    bool partial = false;
    if (!mediaChanged && !Changed() && !NeedRecalc() && !Paged && !Surface->Paged() && FLaidOutFrom) {
        const TLayoutInputs now = LayoutInputs(AViewPort);
        if (*FLaidOutFrom == now)
            return;
        // Only edits of texts this document noted moved the count on: the
        // blocks that hold them may be all there is to lay out.
        TLayoutInputs edited = *FLaidOutFrom;
        edited.TreeEdits = now.TreeEdits;
        // A subtree edit accounts for all the tree edits since (the texts
        // its new content noted among them).
        partial = edited == now && !DependOnViewport && !FLayoutBounded
            && ((FNotedEdits > 0 && now.TreeEdits - FLaidOutFrom->TreeEdits == FNotedEdits) || FSubtreeEdit.Finishing);
    }
    if (FSubtreeEdit.Finishing && !partial)
        NotePartialLayoutRefused();

    // Images and fonts may come from other threads while the tree is laid
    // out: they count as they stood before it. A layout that fails half way
    // leaves nothing to keep.
    TLayoutInputs inputs = LayoutInputs(AViewPort);
    FLaidOutFrom.reset();
    // Fonts added since may answer families that fell back: the text that
    // holds such a font finds its handle gone and asks again.
    if (FontCollection)
        FontCollection->RetireAddedFamilies();
    NeedRepaint = true;
    if (partial) {
        std::lock_guard<std::recursive_mutex> guard(LayoutLock);
        ++PartialAttempts;
        partial = FSubtreeEdit.Finishing ? LayOutSubtree() : LayOutEditedBlocks();
        if (partial) {
            PartialLanded = PartialAttempts;
            ++PartialLayouts;
            ++LayoutGeneration;
            FinishDocumentSize();
        }
    }
    if (!partial) {
        // A subtree edit begun before no longer starts from this layout.
        FSubtreeEdit = {};
        FOutOfFlowBoxes.reset();
        FFloatBandsStale = false;
        InnerHeight = float(ClientHeight);
        ScaledClientWidth = ClientWidth;
        ScaledClientHeight = ClientHeight;
        ++KeepPass;
        MediaRestyled.clear();
        struct TKeepScope {
            bool& Keeping;
            ~TKeepScope() { Keeping = false; }
        } keeping { KeepingLayout };
        KeepingLayout = keep;
        if (DependOnViewport || (mediaChanged && !RestyleForMediaChange())) {
            RecalcStyles();
            KeepingLayout = false;
        } else if (Changed()) {
            CalcStyle(*Styles);
            if (!onlyAnimated)
                KeepingLayout = false;
        }
        // Each kept box is tested against them all.
        constexpr size_t kMostRestyledKept = 64;
        if (KeepingLayout && MediaRestyled.size() + animated.size() > kMostRestyledKept)
            KeepingLayout = false;
        else if (KeepingLayout)
            MediaRestyled.insert(MediaRestyled.end(), animated.begin(), animated.end());
        // What was styled up to here is this layout's to look at; what is
        // styled from here on, the next one's.
        struct TInlineScope {
            TQzDocument& Doc;
            ~TInlineScope()
            {
                Doc.KeepingInline = false;
                Doc.FRestyledAbove.clear();
                Doc.FAnimatedStepped.clear();
            }
        } keepingInline { *this };
        KeepingInline = TakeRestyled(animated, keepInline);

        SetNeedRecalc(false);
        NeedFullRecalc = false;

        if (RootFlow)
            RootFlow->Reset();
        else
            RootFlow = std::make_unique<TFlow>(this);
        ContentWidth = 0;
        ContentHeight = 0;
        std::lock_guard<std::recursive_mutex> guard(LayoutLock);
        if (!Surface->Paged()) {
            PageWidthPixels = float(ClientWidth);
            PageHeightPixels = float(ClientHeight);
        }
        float w = 0;
        SetViewOuterRect(w);
        InnerWidth = w - OuterDeltaX() - InnerDeltaX();
        CalcRects();
        FContainer = this;
        FLayoutBounded = false;
        // Only this call's own box and layout passes stop at the bound. It
        // is known before the box pass (it asks only the styles), so that
        // the boxes of what the layout never reaches are never made.
        struct TBoundScope {
            TQzDocument& Doc;
            ~TBoundScope()
            {
                Doc.FActiveBound = 0;
                Doc.BoundAnswers.reset();
            }
        } bound { *this };
        if (LayoutBound > 0 && !Paged && !Surface->Paged() && layout::BoundKeepsPositionedBoxes(*this)) {
            FActiveBound = LayoutBound;
            BoundAnswers = std::make_unique<layout::TBoundAnswers>(*this);
        }
        // The box pass makes the reset pass of the layout that follows as
        // it goes, while each box is at hand; a pass that fails half way
        // leaves none for a later layout to take.
        struct TResetScope {
            uint32_t& For;
            ~TResetScope() { For = 0; }
        } resetting { ResetInBoxPass };
        ResetInBoxPass = uint32_t(LayoutGeneration + 1) ? uint32_t(LayoutGeneration + 1) : 1;
        CalcBoxes(RootFlow.get());
        RunLayoutPasses();
        FLaidOutBox = { FOuterRect, InnerHeight, ContentWidth, ContentHeight };
        FinishDocumentSize();
    }
    ContentHeight += InnerDeltaY() + OuterDeltaY();
    ResetCache();
    // Taken before the events: what their handlers change is laid out by
    // the next call.
    FEditedTexts.clear();
    FNotedEdits = 0;
    if (!Paged && !Surface->Paged()) {
        inputs.TreeEdits = TreeEdits();
        FLaidOutFrom = std::move(inputs);
    }

    if ((std::fabs(ContentHeight - oldHeight) > 1 || std::fabs(ContentWidth - oldWidth) > 1) && !Painting
        && OnSizeChanged)
        OnSizeChanged(this);
    if (!LoadEventFired)
        if (TQzScriptAdapter* adapter = ScriptAdapter()) {
            LoadEventFired = true;
            // Scripts may read any element's style.
            if (RunsScripts())
                StyleWhatWaits();
            adapter->OnLoad(this);
        }
}

void TQzDocument::NoteRestyled(TElement* E)
{
    // Before a layout to keep from (as while a page is parsed and styled)
    // the next one makes every box pass anyway.
    if (FRestyledOverflow || (!FLaidOutFrom && !Calculating))
        return;
    if (++FRestyledCount > kMostRestyledNoted) {
        FRestyledOverflow = true;
        FRestyledNoted.clear();
        return;
    }
    for (TQzNode* n = E; n; n = n->Parent())
        if (const TElement* e = ElementCast(n); e && !FRestyledNoted.insert(e).second)
            break;
}

bool TQzDocument::TakeRestyled(const std::vector<TElement*>& Animated, bool Look)
{
    FRestyledAbove.clear();
    FAnimatedStepped.clear();
    const bool overflow = std::exchange(FRestyledOverflow, false);
    if (!overflow)
        FRestyledAbove.swap(FRestyledNoted);
    FRestyledNoted.clear();
    FRestyledCount = 0;
    if (overflow || !Look) {
        FRestyledAbove.clear();
        return false;
    }
    // The stepped elements are still in the tree where no edit of it came
    // since, which the caller knows.
    for (const TElement* e : Animated) {
        for (const TQzNode* n = e; n; n = n->Parent())
            if (const TElement* a = ElementCast(const_cast<TQzNode*>(n)); a && !FRestyledAbove.insert(a).second)
                break;
        FAnimatedStepped.insert(e);
    }
    return true;
}

bool TQzDocument::RestyledWithin(const TElement* E) const
{
    if (FRestyledAbove.count(E))
        return true;
    // A step of an ancestor may change what its descendants inherit
    // without styling them.
    if (!FAnimatedStepped.empty())
        for (const TQzNode* n = E->Parent(); n; n = n->Parent())
            if (FAnimatedStepped.count(ElementCast(const_cast<TQzNode*>(n))))
                return true;
    return false;
}

void TQzDocument::FinishDocumentSize()
{
    const float scale = Surface->ScaleFactor() > 0 ? Surface->ScaleFactor() : 1;
    DocumentWidth = RoundInt(CalcWidth());
    DocumentHeight = RoundInt(CalcHeight());
    if (SelfFlow) {
        DocumentWidth
            = std::max(DocumentWidth, int(std::ceil(SelfFlow->ContentWidth + InnerDeltaX() + OuterDeltaX())));
        DocumentHeight
            = std::max(DocumentHeight, int(std::ceil(float(SelfFlow->Bottom) + InnerDeltaY() + OuterDeltaY())));
        if (AdaptiveZoom)
            DocumentHeight = RoundInt(DocumentHeight * scale);
    }
    DocumentWidth = std::max(DocumentWidth, RoundInt(ContentWidth));
    plat::TRectF r = FOuterRect;
    if (ContentHeight > CalcHeight() && BodyHeightAuto(BodyElement)) {
        r.Bottom = std::max(r.Bottom, ContentHeight);
        DocumentHeight = std::max(DocumentHeight, RoundInt(CalcHeight()));
    }
    ApplyBodySize(r);
    FOuterRect = { 0, 0, r.Right, std::max(r.Bottom, float(ClientHeight) / scale) };
    CalcRects();
}

void TQzDocument::NoteTextEdit(TElement* Text)
{
    // A long run of edits before a layout is as well laid out whole.
    constexpr size_t kMostNoted = 64;
    ++FNotedEdits;
    if (!FEditedTexts.empty() && FEditedTexts.back() == Text)
        return;
    if (FEditedTexts.size() < kMostNoted)
        FEditedTexts.push_back(Text);
    else
        FEditedTexts.back() = nullptr;
}

void TQzDocument::Recalc()
{
    // The callers' way to relayout at once: they may have changed what no
    // mark records (a table's model), so it never counts as unchanged.
    if (!Calculating)
        SetNeedRecalc(true);
    CalcSize(Scene.ViewPort);
    fCacheReady = false;
}

bool TQzDocument::LayoutStands() const
{
    return FLaidOutFrom && !Changed() && !NeedRecalc() && !NeedFullRecalc && !Paged && Surface && !Surface->Paged()
        && *FLaidOutFrom == LayoutInputs(Scene.ViewPort);
}

void TQzDocument::RecalcLayout()
{
    // A bounded layout left the boxes of what it did not reach unmade.
    const bool stylesWaited = StylesWait();
    StyleWhatWaits();
    const bool boxesLeftOut = FLayoutBounded || stylesWaited;
    FLayoutBounded = false;
    ClientWidth = RoundInt(ViewRect.Right - ViewRect.Left);
    float w = 0;
    SetViewOuterRect(w);
    CalcRects();
    if (boxesLeftOut && RootFlow) {
        std::lock_guard<std::recursive_mutex> guard(LayoutLock);
        RootFlow->Reset();
        FContainer = this;
        CalcBoxes(RootFlow.get());
    }
    RunLayoutPasses();

    plat::TRectF r = FOuterRect;
    if (SelfFlow) {
        r.Right = std::max(r.Right, std::ceil(SelfFlow->ContentWidth + InnerDeltaX() + OuterDeltaX()));
        r.Bottom = std::max(r.Bottom, std::ceil(float(SelfFlow->Bottom) + InnerDeltaY() + OuterDeltaY()));
    }
    r.Right = std::max(r.Right, ContentWidth);
    const float scale = Surface->ScaleFactor() > 0 ? Surface->ScaleFactor() : 1;
    if (CalcHeight() < ContentHeight / scale && BodyHeightAuto(BodyElement))
        r.Bottom = std::max(r.Bottom, ContentHeight);
    ApplyBodySize(r);
    FOuterRect = { 0, 0, r.Right, std::max(r.Bottom, float(ClientHeight)) };
    CalcRects();
}

void TQzDocument::ResetCache()
{
    if (Surface && Surface->Cached()) {
        fCacheReady = false;
        Surface->SetNeedCacheUpdate(true);
    }
}

// ---------------------------------------------------------------------------
// Painting

void TQzDocument::Draw(plat::TObject* Canvas, const plat::TRect& AViewPort, const plat::TRect& AClipRect,
    float ADocOffsetX, float ADocOffsetY, uintptr_t AWindowHandle)
{
    if (Painting) {
        NeedRepaint = true;
        return;
    }
    if (Changed()) {
        CalcStyle(*Styles);
        ++LayoutGeneration;
    }
    try {
        TFlagScope painting(Painting);
        if (Surface->Paged())
            DoubleBuffered = false;
        Scene.Canvas = Canvas;
        Scene.ViewPort = AViewPort;
        Scene.ClipRect = AClipRect;
        Scene.Window = AWindowHandle;
        Scene.OffsetX = ADocOffsetX;
        Scene.OffsetY = ADocOffsetY;
        Scene.Scale = Surface->ScaleFactor();
        FDocOffsetX = ADocOffsetX;
        FDocOffsetY = ADocOffsetY;
        if (FCanvasClass->GetFlags().Contains(TQzCanvasFlag::qcfFullRepaint) && !Paged)
            Scene.ClipRect = Scene.ViewPort;
        SetViewRect(AViewPort);
        if (NeedRecalc()) {
            // Recalc lays out for the scene's viewport, which is AViewPort now.
            Recalc();
        }
        PaintScene();
    } catch (...) {
        if (!Control || !Control->DesignMode())
            throw;
    }
}

void TQzDocument::Draw(plat::TObject* Canvas, const plat::TRect& DrawRect)
{
    plat::TRect clip = DrawRect;
    clip.Left = std::max(clip.Left, 0);
    clip.Top = std::max(clip.Top, 0);
    Draw(Canvas, DrawRect, clip, 0, 0, 0);
}

bool TQzDocument::PrepareBackBuffer(TQzCanvasScene& Work, int W, int H)
{
    TQzBitmapClass bitmapClass = FCanvasClass->BitmapClass();
    // The drawing model's own bitmap holds no pixels: a canvas class that
    // offers nothing better (the measuring canvas) paints without a buffer.
    if (!bitmapClass || bitmapClass == TQzBitmapClassType::Of<TQzBitmap>())
        return false;
    if (!B)
        B = bitmapClass->Create(W, H, true);
    else if (B->Width() != W || B->Height() != H)
        B->SetSize(W, H);
    if (Transparent())
        B->FillRect({ 0, 0, B->Width(), B->Height() }, 0);
    Work.Canvas = B->Canvas();
    Work.Bitmap = B.get();
    return true;
}

void TQzDocument::PaintDocumentElement()
{
    Draw(RootFlow.get(), TQzDrawInfo {});
}

void TQzDocument::PaintInScene(TQzCanvasScene& Work)
{
    if (BeforeBeginScene)
        BeforeBeginScene(this, Work);
    PaintVisits() = 0;
    Surface->BeginScene(Work);
    try {
        if (!Transparent() && !Paged && !PaintsBackground(*this))
            Surface->Clear(DefaultBackgroundColor);
        if (Paged) {
            PaintFootnotes();
            PaintRunningElements();
            FootnoteHeight = 0;
        }
        PaintDocumentElement();
        if (Paged)
            PaintFixedElements();
        if (!Paged && SizingElement
            && (SizingElement->Flags.Contains(efHSizeTracking) || SizingElement->Flags.Contains(efVSizeTracking)))
            PaintResizeHint();
        if (BlendedSelection)
            PaintSelectionRegion();
        PaintSelectionMarkers();
        Surface->BeforeEndScene();
        if (BeforeEndScene)
            BeforeEndScene(this, Surface->Scene);
    } catch (...) {
        Surface->EndScene();
        throw;
    }
    Surface->EndScene();
    fCacheReady = true;
}

void TQzDocument::PaintSelectionMarkers()
{
    TDocSelection* sel = Selection.get();
    if (!TouchEnabled || !sel || sel->Empty())
        return;
    // The real start is the end nearer the document's start.
    const bool inverted = sel->Inverted();
    struct TEnd {
        TElement* E;
        int32_t Pos;
        bool IsLeft;
    };
    const TEnd ends[2] = {
        { inverted ? sel->EndElement : sel->StartElement, inverted ? sel->EndPos : sel->StartPos, true },
        { inverted ? sel->StartElement : sel->EndElement, inverted ? sel->StartPos : sel->EndPos, false },
    };
    for (const TEnd& end : ends) {
        if (!end.E || !end.E->IsText())
            continue;
        TBaseElementStyle* s = end.E->BaseStyle();
        const plat::TPointF p = end.E->CharPoint(end.Pos, false);
        const float h = s ? s->IntFontSize : 0;
        TQzDrawInfo di;
        di.ZIndex = s ? s->ZIndex : 0;
        di.CX = end.E->RealLeft();
        di.CY = end.E->RealTop();
        const bool tracking = TouchMarkerTracking == (end.IsLeft ? tmLeft : tmRight);
        end.E->DrawSelectionMarker({ p.X, p.Y, p.X + 10, p.Y + h }, end.IsLeft, tracking, di);
    }
}

void TQzDocument::PaintScene()
{
    TQzCanvasScene work = Scene;
    ++PaintCount;
    Flags.Exclude(efHasAnimatedImages);
    if (BeforePaint)
        BeforePaint(this);
    if (!Scene.Canvas && !Paged)
        return;
    if (Surface->Cached() && !Paged && fCacheReady && (CacheHoldsDocument || DocOffsetY() == CachedOffset)) {
        CachedOffset = DocOffsetY();
        Surface->CachedDraw(Scene.Canvas, ToRectF(work.ViewPort), FDocOffsetX, FDocOffsetY,
            DefaultBackgroundColor, Surface->ScaleFactor() * 96.0f / float(DPI()));
        NeedRepaint = false;
        return;
    }
    if (!RootFlow)
        RootFlow = std::make_unique<TFlow>(this);
    const int w = RoundInt((work.ClipRect.Right - work.ClipRect.Left) * Surface->ScreenScale());
    const int h = RoundInt((work.ClipRect.Bottom - work.ClipRect.Top) * Surface->ScreenScale());
    if (w <= 0 || h <= 0)
        return;
    NeedRepaint = false;
    SelectionRects.clear();
    const bool buffered = DoubleBuffered && !Paged && PrepareBackBuffer(work, w, h);
    if (!Paged)
        UpdateControlsWhenChanged();
    const float savedScale = Surface->ScaleFactor();
    const float savedX = FDocOffsetX, savedY = FDocOffsetY;
    if (Surface->Cached() && !Paged) {
        const float height = CalcHeight();
        if (DocOffsetY() != CachedOffset) {
            CachedOffset = DocOffsetY();
            work.ClipRect = { 0, 0, RoundInt(DocumentWidth * savedScale), RoundInt(height * savedScale) };
            CacheHoldsDocument = true;
        } else {
            CacheHoldsDocument = false;
            work.ClipRect = { 0, RoundInt(-FDocOffsetY * savedScale), DocumentWidth,
                RoundInt(-FDocOffsetY * savedScale + height) };
        }
        FDocOffsetX = FDocOffsetY = 0;
        work.Scale = 1;
    } else if (buffered) {
        const int dx = -work.ClipRect.Left, dy = -work.ClipRect.Top;
        OffsetRect(work.ViewPort, dx, dy);
        OffsetRect(work.ClipRect, dx, dy);
    }
    work.OffsetX = FDocOffsetX;
    work.OffsetY = FDocOffsetY;
    work.EditorMode = EditorMode;
    AddFixedBoxUpdates(work);
    try {
        PaintInScene(work);
    } catch (...) {
        Surface->SetScaleFactor(savedScale);
        FDocOffsetX = savedX;
        FDocOffsetY = savedY;
        throw;
    }
    if (buffered)
        B->DrawOnCanvas(Scene.Canvas, ToRectF(Scene.ClipRect), 255, Transparent());
    else if (Surface->Cached() && !Paged) {
        Surface->SetScaleFactor(savedScale);
        FDocOffsetX = savedX;
        FDocOffsetY = savedY;
        Surface->CachedDraw(Scene.Canvas, ToRectF(Scene.ViewPort), FDocOffsetX, FDocOffsetY,
            DefaultBackgroundColor, savedScale);
    }
    if (Flags.Contains(efHasAnimatedImages) && !SubscribedtoAnimation)
        SubscribetoAnimation();
}

void TQzDocument::RawPaint(TQzCanvas* ASurface, const TQzCanvasScene& AScene)
{
    Scene = AScene;
    ++PaintCount;
    // The document's own surface comes back also when painting raises; the
    // caller's surface is only borrowed.
    std::unique_ptr<TQzCanvas> own = std::move(Surface);
    Surface.reset(ASurface);
    struct TRestore {
        std::unique_ptr<TQzCanvas>& Surface;
        std::unique_ptr<TQzCanvas>& Own;
        ~TRestore()
        {
            (void)Surface.release();
            Surface = std::move(Own);
        }
    } restore { Surface, own };

    Flags.Exclude(efHasAnimatedImages);
    if (BeforePaint)
        BeforePaint(this);
    NeedRepaint = false;
    if (!RootFlow)
        RootFlow = std::make_unique<TFlow>(this);
    const float ss = Surface->ScreenScale();
    if (RoundInt((AScene.ClipRect.Right - AScene.ClipRect.Left) * ss) <= 0
        || RoundInt((AScene.ClipRect.Bottom - AScene.ClipRect.Top) * ss) <= 0)
        return;
    SelectionRects.clear();
    UpdateControlsWhenChanged();
    Scene.OffsetX = FDocOffsetX;
    Scene.OffsetY = FDocOffsetY;
    if (!DoubleBuffered && !Transparent() && !Paged && !PaintsBackground(*this))
        Surface->Clear(DefaultBackgroundColor);
    Surface->SaveState();
    const plat::TRect savedClip = Surface->ClipRect();
    try {
        TQzMatrixData m = Surface->InitialMatrix;
        m.Translate(float(AScene.ViewPort.Left), float(AScene.ViewPort.Top));
        Surface->MatrixTransform(m, false);
        Surface->SetClipRect(AScene.ClipRect);
        TQzMatrixData inverse = m;
        inverse.Inverse();
        Surface->IntersectClip(inverse.TransformRect(ToRectF(AScene.ClipRect)));
        PaintDocumentElement();
    } catch (...) {
        Surface->SetClipRect(savedClip);
        Surface->RestoreState();
        throw;
    }
    Surface->SetClipRect(savedClip);
    Surface->RestoreState();
}

void TQzDocument::NoteWindowedPart(TElement* E)
{
    HoldsWindowedParts = true;
    if (E)
        FWindowedElements.insert(E);
    ControlsKey.reset();
}

namespace {

// What the tree walk of the controls reached: every box up to the document
// styled and shown.
bool ControlShown(TElement& E)
{
    for (TElement* a = E.Parent(); a; a = a->Parent()) {
        TBaseElementStyle* s = a->BaseStyle();
        if (!s || s->Display() == dsNone)
            return false;
    }
    TBaseElementStyle* s = E.BaseStyle();
    return E.Parent() == nullptr || (s && s->Display() != dsNone);
}

} // namespace

void TQzDocument::UpdateControlsWhenChanged()
{
    const TDocSelection* sel = Selection.get();
    // A zoom that keeps the layout still resizes the controls.
    const TControlsKey key { LayoutGeneration, Surface ? Surface->ScaleFactor() : 1.0f, FDocOffsetX, FDocOffsetY,
        EnableSelection, sel ? sel->StartElement : nullptr, sel ? sel->EndElement : nullptr, sel ? sel->StartPos : 0,
        sel ? sel->EndPos : 0 };
    if (ControlsKey == key)
        return;
    if (ControlsKey && key.OnlyScrolledFrom(*ControlsKey)) {
        for (TElement* e : ScrolledControls)
            e->UpdateScrolledControls();
        ControlsKey = key;
        return;
    }
    ScrolledControls.clear();
    if (FollowsScrolling() && !FWindowedElements.count(this)) {
        UpdateScrolledControls();
        ScrolledControls.push_back(this);
    }
    // The windowed parts the elements noted, each placed on its own (its
    // UpdateScrolledControls), not the elements around them: a document
    // without any looks at nothing.
    for (TElement* e : FWindowedElements)
        if (e->Document == this && ControlShown(*e)) {
            e->UpdateScrolledControls();
            if (e->FollowsScrolling())
                ScrolledControls.push_back(e);
        }
    // The texts the last selection marked, then those of the selection now,
    // found between its ends rather than among all texts.
    // Their marks go with the list: a text still selected is marked and
    // listed again.
    std::vector<TElement*> marked(FMarkedTexts.begin(), FMarkedTexts.end());
    FMarkedTexts.clear();
    for (TElement* t : marked) {
        static_cast<TTextElement*>(t)->TextFlags.Exclude(tfInSelection);
        static_cast<TTextElement*>(t)->UpdateControls();
    }
    const bool live = EnableSelection && sel && sel->StartElement && sel->EndElement && !sel->Empty();
    if (live) {
        TElement* last = sel->RealEndElement();
        bool passed = false;
        for (TElement* e = sel->RealStartElement(); e; e = e->NextElement()) {
            // A cell rectangle holds what lies inside its last cell too.
            if (passed && !e->HasAsParent(last))
                break;
            passed = passed || e == last;
            if (e->IsText())
                static_cast<TTextElement*>(e)->UpdateControls();
        }
    }
    ControlsKey = key;
}

void TQzDocument::AddFixedBoxUpdates(TQzCanvasScene& Work)
{
    if (Work.ScrollX == 0 && Work.ScrollY == 0)
        return;
    const float scale = Work.Scale;
    TQzMatrixData toView, toDocument;
    toView.Init(scale, 0, 0, scale, float(Work.ViewPort.Left), float(Work.ViewPort.Top));
    toDocument.Init(scale, 0, 0, scale, (float(DocOffsetX()) + float(Work.ViewPort.Left)) * scale,
        (float(DocOffsetY()) + float(Work.ViewPort.Top)) * scale);
    const plat::TRectF view = ToRectF(Work.ViewPort);
    for (const TQzFixedBox& box : FixedBoxes) {
        const plat::TRectF r = (box.Fixed ? toView : toDocument).TransformRect(box.R);
        if (!box.Fixed
            && (r.Right <= view.Left || r.Left >= view.Right || r.Bottom <= view.Top || r.Top >= view.Bottom))
            continue;
        Work.AddUpdateRect({ RoundInt(r.Left), RoundInt(r.Top), RoundInt(r.Right), RoundInt(r.Bottom) });
    }
}

void TQzDocument::SetScrollLeft(int Value)
{
    FDocOffsetX = -float(Value);
    Repaint();
}

void TQzDocument::SetScrollTop(int Value)
{
    FDocOffsetY = -float(Value);
    Repaint();
}

void TQzDocument::AddSelectionRect(const plat::TRectF& R)
{
    if (!SelectionRects.empty()) {
        const plat::TRectF& last = SelectionRects.back();
        if (R.Left >= last.Right && VerticalOverlap(R, last) > 0) {
            SelectionRects.push_back(R);
            return;
        }
        if (last.Left >= R.Right && VerticalOverlap(R, last) > 0) {
            SelectionRects.insert(SelectionRects.end() - 1, R);
            return;
        }
    }
    auto pos = SelectionRects.end();
    while (pos != SelectionRects.begin() && (pos - 1)->Top > R.Top)
        --pos;
    SelectionRects.insert(pos, R);
}

plat::String TQzDocument::ResizeHintText(TElement& E)
{
    const plat::TRectF R = E.BorderRect();
    const float w = R.Right - R.Left, h = R.Bottom - R.Top;
    if (E.IsTableCellClass()) {
        TMeasure width = E.Style()->Width();
        TElement* table = E.Parent();
        while (table && table->Style() && table->Style()->Display() != dsTable
            && table->Style()->Display() != dsInlineTable)
            table = table->Parent();
        if (width.FMUnit == muPercent && table && table->CalcWidth() > 0)
            return FormatFloatDot(u"0.#", 100 * w / table->CalcWidth()) + u"%";
        return plat::IntToStr(RoundInt(w)) + u" px";
    }
    if (E.Flags.Contains(efHSizeTracking))
        return plat::IntToStr(E.UserWidth() != 0 ? E.UserWidth() : RoundInt(w)) + u" px";
    return plat::IntToStr(E.UserHeight() != 0 ? E.UserHeight() : RoundInt(h)) + u" px";
}

void TQzDocument::PaintResizeHint()
{
    TElement& E = *SizingElement;
    if (OnShowResizeHint) {
        OnShowResizeHint(&E);
        return;
    }
    const plat::TRectF R = E.BorderRect();
    float x = R.Right, y = R.Top - 20;
    if (E.Flags.Contains(efVSizeTracking))
        y = R.Bottom - 20, x = R.Left + 5;
    x += E.SurfaceLeft();
    y = std::max(0.0f, y + E.SurfaceTop());
    TQzCanvas& C = *Surface;
    C.SetSmoothingMode(true);
    C.FillRoundRect(C.GetBrush(0xE0EEEEEE), { x - 5, y - 5, x + 70, y + 18 }, 10, 10);
    if (!FontCollection)
        return;
    TQzFont* font = FontCollection->GetFont(u"Arial", 13, {});
    font->SetScale(C.ScaleFactor());
    const plat::String text = ResizeHintText(E);
    TQzTextStyle style;
    style.Color = 0xFF4040F0;
    const float tw = FCanvasClass->MeasureString(text, font, style, C.ScaleFactor(), 1, int32_t(text.size()));
    const float left = x + (70 - tw) / 2;
    C.DrawString(text, { left, y, left + tw, y + 18 }, font, style, 1, int32_t(text.size()));
}

} // namespace qz
