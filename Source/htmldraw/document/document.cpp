// The document: construction, destruction, element references and the
// document-order indexes.

#include "htmldraw/document/document.h"
#include "htmldraw/events/dispatchedevents.h"
#include "htmldraw/layout/layoutbound.h"

#include <algorithm>
#include <cmath>

#include "htmlani/animation.h"
#include "htmlani/animationthread.h"
#include "htmlcss/sheet/cssdefaultsheet.h"
#include "htmldraw/document/docselection.h"
#include "htmldraw/document/documentunit.h"
#include "htmldraw/document/global.h"
#include "htmldraw/element/elementregistry.h"
#include "htmldraw/element/flow.h"
#include "htmldraw/element/textelement.h"
#include "htmldraw/events/mouseevent.h"
#include "htmldraw/events/scriptadapter.h"
#include "htmldraw/layout/layoutkinds.h"
#include "htmldraw/style/elementstyle.h"
#include "platform/core/exceptions.h"
#include "qzcanvas/bitmap/bitmap.h"
#include "qzcanvas/paint/fontcollection.h"
#include "qzcanvas/paint/imagelist.h"
#include "qzcanvas/record/metacanvas.h"

namespace qz {

TQzDocument::TQzDocument(TQzCanvasClass ACanvasClass, bool AThreaded)
{
    HtmlDrawEnsureStarted();
    RegisterDefaultElementClasses();
    Document = this;
    FCanvasClass = ACanvasClass ? ACanvasClass : QzDefaultCanvasClass;
    if (!FCanvasClass)
        throw plat::Exception(u"No canvas class provided to HTML document");
    // The surface is made first: whether it records decides the font
    // collection's flag.
    Surface = FCanvasClass->Create();
    // A threaded document gets a font collection of its own; others use the one shared by the
    // canvas class.
    if (AThreaded) {
        FOwnFontCollection = FCanvasClass->CreateFontCollection();
        if (FOwnFontCollection && dynamic_cast<TQzMetaCanvas*>(Surface.get()))
            FOwnFontCollection->RecordingCanvas = true;
        FontCollection = FOwnFontCollection.get();
    } else
        FontCollection = FCanvasClass->SharedFontCollection();
    Selection = std::make_unique<TDocSelection>(this);
    Event = std::make_unique<TQzMouseEvent>();
    if (TBaseElementStyle* s = BaseStyle())
        s->SetDisplay(dsBlock);
    // The sheet starts with the built-in pseudo-class set and then takes over the global styles,
    // if the process has any, before a page's own styles can be added.
    Styles = std::make_unique<TCSSStyleSheet>();
    // The pseudo-classes of the built-in sheet count as used by this one.
    Styles->Main.PseudoMap = std::make_unique<TCSSStyleMap>(true);
    if (const auto& defaults = DefaultStyleSheet().Main.PseudoMap)
        Styles->Main.PseudoMap->PseudoUnion = defaults->PseudoUnion;
    if (TQzGlobal* global = QzGlobalIfExists(); global && global->HasStyles())
        global->AssignStyleSheetTo(*Styles);
    Surface->SetFontCollection(FontCollection);
    // The document stands in as its own body, so BodyElement is not nil after construction.
    BodyElement = this;
    DoubleBuffered = FCanvasClass->GetFlags().Contains(TQzCanvasFlag::qcfNeedBuffer);
    CalcContainer();
    FDocumentClasses = std::make_unique<TQzStringList>(31);
}

TQzNodeClass TQzDocument::ClassType() const
{
    return ElementClassOf<TQzDocument>();
}

TEditCounter* TQzDocument::OwnTreeEdits() const
{
    return &FTreeEdits;
}

TQzDocument::~TQzDocument()
{
    FDestroying = true;
    // Leaves the animation thread before any part is freed, so that a tick does not step a
    // document that is half gone. The image loads are given up for the same reason.
    if (SubscribedtoAnimation)
        if (IQzAnimationThread* thread = AnimationThread())
            thread->UnregisterDoc(this);
    if (TQzGlobal* global = QzGlobalIfExists())
        global->UnsubscribeLoads(this);
    FreeOwnedParts();
}

void TQzDocument::FreeOwnedParts()
{
    // The animations point into the styles of the tree, and the tree's
    // elements look at the document while they go: both go first, while
    // the rest of the document is still whole.
    {
        // The lock covers the clearing alone and is released before the nodes go.
        const auto guard = LockAnimations();
        Animations.clear();
    }
    if (FNodes)
        FNodes->Clear();
    if (TRare* r = FindRare()) {
        r->Before.reset();
        r->After.reset();
    }
    Styles.reset();
    Surface.reset();
    ImageCache.reset();
    B.reset();
    RootFlow.reset();
    RunningElements.clear();
    FootNotes.clear();
    Event.reset();
    SetScriptAdapter(nullptr);
    Selection.reset();
    DragOverElements.clear();
    FProcessingInstructins.reset();
    FOwnFontCollection.reset();
    // For a threaded document this pointed into the collection freed just above.
    FontCollection = nullptr;
    FDocumentClasses.reset();
}

// ---------------------------------------------------------------------------
// Element references

void TQzDocument::NoteMarkedText(TTextElement* T)
{
    FMarkedTexts.insert(T);
}

// Clears what the document holds of E, in its lists, selection, event target and queues, so that
// no pointer to it outlives the element. A new member that stores elements needs its line here
// too.
void TQzDocument::RemoveElementReferences(TElement* E)
{
    // The next update walks the tree again rather than search the list.
    if (!ScrolledControls.empty()) {
        ScrolledControls.clear();
        ControlsKey.reset();
    }
    if (!FWindowedElements.empty())
        FWindowedElements.erase(E);
    if (!FMarkedTexts.empty())
        FMarkedTexts.erase(E);
    if (Selection && (Selection->StartElement == E || Selection->EndElement == E))
        Selection->Clear();
    // These have no sensible substitute and become nil, while hover and press below pass to the
    // nearest ancestor that is not being destroyed itself.
    for (TElement** p : { &SizingElement, &DragElement, &ActiveTable, &CurrentSection })
        if (*p == E)
            *p = nullptr;
    for (TElement** p : { &HoverElement, &PressedElement })
        if (*p == E)
            while (*p && (*p)->Flags.Contains(efDestroying))
                *p = (*p)->Parent();
    if (Event && Event->Target == E)
        Event->Target = nullptr;
    std::erase(DragOverElements, E);
    RunningElements.Forget(E);
    std::erase_if(RunningCounters, [E](const TRunningCounters& R) { return R.Element == E; });
    FootNotes.Forget(E);
    // Only a box the positioning pass stops at can be in the paged lists
    // (the elements paging makes and drops on each page are none).
    if (PagedBoxes.Known) {
        TBaseElementStyle* s = E->BaseStyle();
        if (E->Flags.Contains(efHasOutOfFlowElements)
            || (s && (layout::OutOfFlowPosition(s->Position()) || s->Float() != fNone)))
            PagedBoxes = {};
    }
    {
        // The animations go first, under their lock: an animation of E that
        // ends on the animation thread meanwhile queues its event before
        // the queue is cleaned, never after.
        const TQzAnimationGuard animations = LockAnimations();
        if (!Animations.empty())
            DeleteElementAnimations(E, nullptr);
        std::erase(AnimatedRestyled, E);
        // Taken while the animation lock is held. Code that needs both locks has to keep this
        // order, or two threads could wait for each other.
        std::lock_guard<std::mutex> guard(EventLock);
        ElementEvents.Forget(E);
        ForgetDispatchedElement(this, E);
    }
    if (OnElementDeleted)
        OnElementDeleted(E);
    SetNeedRecalc(true);
}

// ---------------------------------------------------------------------------
// Indexes

void TQzDocument::RecalcIndexes()
{
    IndexCounter = 0;
    Renumber();
    IndexesStale = false;
}

void TQzDocument::CheckIndexes()
{
    if (IndexesStale)
        RecalcIndexes();
}

// Spreads the indexes of Block's descendants evenly over the gap up to the next element after
// them, so the rest of the tree keeps its numbers. False means that nothing was changed and the
// caller needs another way, such as a full renumbering.
bool TQzDocument::RenumberSubtree(TElement& Block)
{
    std::vector<TElement*> subtree;
    WalkBelow(&Block, [&](TQzNode* n) {
        if (TElement* e = ElementCast(n))
            subtree.push_back(e);
        return TQzWalkStep::Descend;
    });
    // The element after the last descendant is the first one outside the subtree. Without it the
    // gap has no upper bound.
    const TElement* next = (subtree.empty() ? &Block : subtree.back())->NextElement();
    if (!next)
        return false;
    const int64_t from = Block.Index, room = next->Index - from;
    // With Block at 100, the next element at 200 and four descendants, the step is 100 / 5 = 20
    // and they get 120, 140, 160 and 180. Dividing by one more than their number keeps the last
    // one below the next element.
    const int64_t step = room / int64_t(subtree.size() + 1);
    // A gap of 4 for four descendants gives 4 / 5 = 0, which would make indexes equal and break
    // CompareDocumentOrder.
    if (step < 1)
        return false;
    for (size_t i = 0; i < subtree.size(); ++i)
        subtree[i]->Index = from + step * int64_t(i + 1);
    return true;
}

int TQzDocument::CompareDocumentOrder(const TElement* A, const TElement* B)
{
    // Stale indexes would give a wrong order, so a comparison may first renumber the whole tree.
    // Elements with equal indexes compare as 0.
    CheckIndexes();
    return A->Index < B->Index ? -1 : (A->Index > B->Index ? 1 : 0);
}

// ---------------------------------------------------------------------------
// Properties and small operations

void TQzDocument::SetQuirksModeSelector(TQzQuirksMode Value)
{
    FQuirksModeSelector = Value;
    // Any other selector value leaves the current mode as it is.
    if (Value == qmQuirks)
        FQuirksMode = true;
    else if (Value == qmDocType)
        FQuirksMode = false;
}

int TQzDocument::DocOffsetX() const
{
    return int(std::lround(FDocOffsetX));
}

int TQzDocument::DocOffsetY() const
{
    return int(std::lround(FDocOffsetY));
}

void TQzDocument::Repaint()
{
    ++RepaintRequests;
    // A request made during painting is only noted, which keeps the painting from starting again
    // inside itself.
    if (Painting) {
        NeedRepaint = true;
        return;
    }
    // While the image loader shuts down nothing is painted, and NeedRepaint keeps its value.
    if (const TQzGlobal* global = QzGlobalIfExists(); global && global->ImageLoaderTerminating())
        return;
    // A host with a handler decides itself when to paint; without one the scene is painted at
    // once.
    if (OnRepaint)
        OnRepaint(this);
    else
        PaintScene();
    NeedRepaint = false;
}

void TQzDocument::AddRunningElement(TElement* E)
{
    // A footnote is running too, but it is placed with its page's notes.
    const TBaseElementStyle* s = E->BaseStyle();
    if (s && s->Float() == fFootNote)
        return;
    RunningElements.Add(E);
}

float TQzDocument::PageBottom()
{
    if (!Paged)
        return InnerRect().Bottom - FDocOffsetY;
    const float ownBottom = FOuterRect.Bottom - InnerRect().Bottom;
    // A page height of 1000 with no offset, margins of 50 and 40 and 10 below the inner rectangle
    // leaves 1000 - 50 - 40 - 10 = 900.
    return PageHeightPixels - FDocOffsetY - float(PageMargins[2]) - float(PageMargins[0]) - ownBottom;
}

void TQzDocument::AddFootNote(TElement* E)
{
    // A note that was not added must not take its height from the page again.
    if (!FootNotes.Add(E))
        return;
    // The larger margin raises PageBottom, which keeps the space for the note: a height of 30.4
    // adds 30.
    PageMargins[2] += int(std::lround(E->CalcHeight()));
}

TElement* TQzDocument::CreateElement(plat::StringView ATag)
{
    std::unique_ptr<TQzNode> n = qz::GetElementClass(ATag)->Create();
    n->SetTag(plat::String(ATag));
    auto* e = dynamic_cast<TElement*>(n.get());
    if (!e)
        return nullptr;
    // Released only once the cast has succeeded; a node that is no element is destroyed on return.
    // From here the caller owns the element.
    n.release();
    return e;
}

TElement* TQzDocument::CreateTextNode(const plat::String& AContent)
{
    // Returned as a bare pointer that nothing here keeps, so the caller has to put it into a tree
    // or delete it.
    auto* t = new TTextElement();
    t->SetContent(AContent);
    return t;
}

} // namespace qz
