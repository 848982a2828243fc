// The element: construction and destruction, tree editing with the
// document-order index, and navigation.

#include "htmldraw/element/element.h"

#include <algorithm>
#include <array>

#include "htmldraw/document/document.h"
#include "htmldraw/element/elementregistry.h"
#include "htmldraw/element/flow.h"
#include "htmldraw/element/textelement.h"
#include "htmldraw/style/elementstyle.h"
#include "platform/core/debuglog.h"
#include "platform/core/exceptions.h"
#include "qzutils/numtext.h"

namespace qz {

namespace {

constexpr int64_t kIndexUnit = 10000;

TElement* AsElement(TQzNode* N)
{
    return ElementCast(N);
}

bool IsOutOfFlowOrHidden(TElement* E)
{
    TBaseElementStyle* s = E->BaseStyle();
    if (!E->Visible() || !s)
        return true;
    const TElementPosition p = s->Position();
    return p == epAbsolute || p == epFixed || p == epRunning || s->Float() != fNone;
}

// Rule 4 of the line-element walks: which element may be returned.
bool IsWalkedLineElement(TElement* E, bool AllowInlineFlex)
{
    if (auto* t = dynamic_cast<TTextElement*>(E))
        return !t->Empty;
    const TDisplayStyle d = E->BaseStyle()->Display();
    const bool inlineBox = d == dsInlineBlock || d == dsInlineTable || (AllowInlineFlex && d == dsInlineFlex);
    return inlineBox && E->Count() == 0;
}

bool IsBlockDisplay(TDisplayStyle d)
{
    return d == dsBlock || d == dsTable || d == dsTableRow || d == dsTableCell || d == dsListItem || d == dsFlex;
}

// One step of the walks: whether E is the line element looked for.
bool MatchesLineElement(TElement* E, bool AllowInlineFlex)
{
    if (IsOutOfFlowOrHidden(E) || !E->FirstRun() || E->Flags.Contains(efDestroying))
        return false;
    if (!E->IsText() && IsBlockDisplay(E->BaseStyle()->Display()))
        return false;
    return IsWalkedLineElement(E, AllowInlineFlex);
}

} // namespace

TElement* ElementCast(TQzNode* N)
{
    return N && N->IsElementClass() ? static_cast<TElement*>(N) : nullptr;
}

namespace {

template <class F> void VisitGenerated(const TElement& E, F& Visit)
{
    for (TElement* g : { E.BeforeElement(), E.AfterElement() })
        if (g) {
            Visit(g);
            WalkBelow(g, [&](TQzNode* n) {
                if (TElement* e = AsElement(n))
                    Visit(e);
                return TQzWalkStep::Descend;
            });
        }
}

// E's ::before and ::after and the text or image each holds, which no
// child list reaches. Few elements have either: the walks over whole
// subtrees pay only the test for the others.
template <class F> [[gnu::always_inline]] inline void ForGenerated(const TElement& E, F&& Visit)
{
    if (E.Before() || E.After())
        VisitGenerated(E, Visit);
}

} // namespace

// ---------------------------------------------------------------------------
// Construction and destruction

TElement::TElement(TNoStyle)
{
    FClassFlags |= kElementClass;
}

TElement::TElement()
{
    FClassFlags |= kElementClass;
    CreateStyle();
}

TQzNodeClass TElement::ClassType() const
{
    return ElementClassOf<TElement>();
}

TElement::~TElement()
{
    if (!Flags.Contains(efDestroying))
        BeginDestroySubtree();
    LineBlocks.Clear();
    SelfFlow.reset();
    if (TRare* r = FindRare()) {
        r->Before.reset();
        r->After.reset();
    }
    if (TExtras* x = FindExtras()) {
        x->OverflowData.reset();
        x->EventListeners.reset();
        x->MJoint.reset();
    }
    // The children go after this element (TQzNode), each seeing its
    // efDestroying already set.
}

void TElement::BeginDestroySubtree()
{
    // The document element is told nothing: it is being destroyed itself.
    // Then the subtree is only marked, not listed: a whole document's list
    // would come on top of its largest size, as it goes.
    TQzDocument* doc = Document;
    const bool tell = doc && doc != this && !doc->Destroying();
    std::vector<TElement*> subtree;
    // The generated elements' texts too: freed after elements of the
    // subtree that they may name as their container.
    const auto mark = [&subtree, tell](TElement* E) {
        const auto one = [&](TElement* M) {
            M->Flags.Include(efDestroying);
            if (tell)
                subtree.push_back(M);
        };
        one(E);
        ForGenerated(*E, one);
    };
    mark(this);
    WalkBelow(this, [&](TQzNode* n) {
        if (TElement* e = AsElement(n))
            mark(e);
        return TQzWalkStep::Descend;
    });
    if (!tell)
        return;
    for (TElement* e : subtree) {
        // The counters shown after the subtree no longer count its steps.
        if (doc->HoldsCounterSteps && e->HasCounterSteps()) {
            doc->CountersMoved = true;
            doc->SetChanged(true);
        }
        doc->RemoveElementReferences(e);
        // Line blocks of the subtree may be chained in a flow outside it;
        // the subtree's own chains go with it.
        if (TElement* c = ElementCast(e->FContainer); c && !c->Flags.Contains(efDestroying))
            e->LeaveFlowOf(c);
    }
}

void TElement::LeaveFlowOf(TElement* Container)
{
    TFlow* flow = Container->SelfFlow.get();
    if (!flow && Container->Document == Container)
        flow = static_cast<TQzDocument*>(Container)->RootFlow.get();
    for (int i = 0; i < LineBlocks.Count(); ++i) {
        if (flow)
            flow->Unlink(LineBlocks[i]);
        else
            LineBlocks[i]->RemoveFromFlow();
    }
}

void TElement::LeaveOuterFlows()
{
    // Containers outside the moved subtree may go before it: nothing in it
    // keeps pointing at them.
    const auto outside = [this](TStyledHTMLNode* C) { return C && C != this && !C->HasAsParent(this); };
    const auto leave = [&](TElement* E) {
        if (TElement* c = ElementCast(E->FContainer); outside(E->FContainer)) {
            if (c)
                E->LeaveFlowOf(c);
            E->FContainer = nullptr;
        }
    };
    leave(this);
    ForGenerated(*this, leave);
    WalkBelow(this, [&](TQzNode* n) {
        if (TElement* e = AsElement(n)) {
            leave(e);
            ForGenerated(*e, leave);
        }
        return TQzWalkStep::Descend;
    });
}

TElement* TElement::BeforeElement() const
{
    return static_cast<TElement*>(Before());
}

TElement* TElement::AfterElement() const
{
    return static_cast<TElement*>(After());
}

// ---------------------------------------------------------------------------
// Node-level overrides

TQzNodeList& TElement::Nodes()
{
    if (!FNodes) {
        FNodes = std::make_unique<TElementList>();
        OwnLists();
    }
    return *FNodes;
}

TElement* TElementList::GetElement(int Index) const
{
    return ElementCast(GetNode(Index));
}

TEditCounter* TElement::OwnTreeEdits() const
{
    return Document && Document != this && FParent ? Document->OwnTreeEdits() : nullptr;
}

void TElement::SetParent(TQzNode* Value)
{
    TQzDocument* const was = Document;
    // The element's own editing calls take it out first; a parent's
    // children moved as a group come straight from their old place, with
    // indexes of that place.
    const bool moved = FParent && Value;
    SetParentLink(Value);
    // Generated content is linked to its parent without entering a child
    // list, which would have moved the tree count.
    CountStyleEdit();
    if (TElement* p = AsElement(Value))
        Document = p->Document;
    else if (!Value)
        FContainer = nullptr; // a detached element keeps no container it may outlive
    // A subtree built before it had a place (a new table row with its
    // cells and texts) comes with the document of its root only: what it
    // holds is the new document's too, or its texts are never laid out.
    if (Document != was)
        WalkBelow(this, [&](TQzNode* n) {
            if (TElement* e = AsElement(n))
                e->Document = Document;
            return TQzWalkStep::Descend;
        });
    if (moved)
        MarkIndexesStale();
    // Counter steps that leave a place or come to one move the counters
    // shown after it; a restyle of the element alone would not see that
    // (its steps stay what they were).
    TQzDocument* const now = Document != was ? Document : nullptr;
    // What the subtree brings along is not looked for: the new document
    // takes the old one's word.
    if (now && was) {
        now->HoldsWindowedParts |= was->HoldsWindowedParts;
        now->HoldsMarkedTexts |= was->HoldsMarkedTexts;
        // The windowed parts of the subtree are the new document's to place,
        // its marked texts the new document's to clear.
        if (!was->FWindowedElements.empty() || !was->FMarkedTexts.empty()) {
            const auto move = [&](TElement* E) {
                if (was->FWindowedElements.erase(E))
                    now->FWindowedElements.insert(E);
                if (was->FMarkedTexts.erase(E))
                    now->FMarkedTexts.insert(E);
            };
            move(this);
            WalkBelow(this, [&](TQzNode* n) {
                if (TElement* e = AsElement(n))
                    move(e);
                return TQzWalkStep::Descend;
            });
        }
    }
    if (((was && was->HoldsCounterSteps) || (now && now->HoldsCounterSteps)) && SubtreeHasCounterSteps())
        for (TQzDocument* d : { was, now })
            if (d) {
                d->HoldsCounterSteps = true;
                d->CountersMoved = true;
                d->SetChanged(true);
            }
    StyleChanged(true);
}

void TElement::MovedAmongSiblings()
{
    // The parent stays, so nothing leaves a flow or a document; but the
    // order the counters count in, the siblings selectors see and the
    // document-order indexes all changed. The siblings it passed are not
    // told, and may be the ones that step counters: in a document where
    // some do, the counters are counted again.
    CountStyleEdit();
    MarkIndexesStale();
    if (Document && Document->HoldsCounterSteps) {
        Document->CountersMoved = true;
        Document->SetChanged(true);
    }
    StyleChanged(true);
}

namespace {

// The tags of the units above this one, which register their classes when
// they start: a program that forgot to start them gets plain elements
// (tables collapse into one strip, fields vanish) and is told why.
struct TUnitTags {
    uint8_t Bit;
    std::array<plat::StringView, 4> Tags;
    plat::StringView Message;
};
constexpr TUnitTags kUnitTags[] = {
    { 1, { u"table", u"tr", u"td", u"th" },
        u"QzDocument: <table> met before the table unit started (QzTablesStartup or QzLibraryStartup): "
        u"tables are laid out as plain blocks" },
    { 2, { u"input", u"select", u"textarea", u"fieldset" },
        u"QzDocument: form fields met before the forms unit started (QzClassesStartup or QzLibraryStartup): "
        u"they are not shown" },
};

} // namespace

TQzNodeClass TElement::GetElementClass(plat::StringView Tag, TQzNode* ARoot)
{
    (void)ARoot;
    const TQzNodeClass cls = qz::GetElementClass(Tag);
    // Text (the empty tag) is asked for most often and is no unit's; the
    // units' tags begin with one of four letters.
    if (!Document || Tag.empty() || Tag.size() > 8)
        return cls;
    const char16_t first = plat::LowerCharASCII(Tag[0]);
    if (first != u't' && first != u'i' && first != u's' && first != u'f')
        return cls;
    // Only a tag left to the plain class tells of a unit not started (a
    // started unit's tags have classes of its own); the lengths are
    // compared first, as "span" and "strong" come often.
    if (cls != qz::GetElementClass(u"*"))
        return cls;
    for (const TUnitTags& unit : kUnitTags) {
        if (Document->UnitsReported & unit.Bit)
            continue;
        for (const plat::StringView t : unit.Tags)
            if (t.size() == Tag.size() && plat::SameTextASCII(Tag, t)) {
                Document->UnitsReported |= unit.Bit;
                plat::DebugOutput(unit.Message);
                break;
            }
    }
    return cls;
}

void TElement::FinishNewChild(TElement* Child, bool InheritNow)
{
    if (!Child->FStyle)
        Child->ShareStyle(FStyle);
    else if (InheritNow && StyleCalculated() && FStyle && Child->FStyle != FStyle)
        Child->FStyle->Inherit(*FStyle);
}

TQzNode* TElement::CreateChild(TQzNodeClass NodeClass)
{
    TQzNode* c = TStyledHTMLNode::CreateChild(NodeClass);
    if (TElement* e = AsElement(c)) {
        e->Document = Document;
        e->Index = Document ? Document->GenIndex() * kIndexUnit : 0;
        FinishNewChild(e, true);
    }
    return c;
}

TQzNode* TElement::AddChild(TQzNodeClass NodeClass)
{
    TQzNode* c = TStyledHTMLNode::AddChild(NodeClass);
    if (TElement* e = AsElement(c)) {
        e->Index = Document ? Document->GenIndex() * kIndexUnit : 0;
        if (StyleCalculated())
            e->CalcContainer();
        FinishNewChild(e, true);
    }
    return c;
}

// ---------------------------------------------------------------------------
// Tree editing

int64_t TElement::Midpoint(int64_t A, int64_t B)
{
    // Two neighbours one unit apart leave no value between them.
    if (A > B ? A - B < 2 : B - A < 2)
        MarkIndexesStale();
    return int64_t(numtext::RoundHalfEven((double(A) + double(B)) / 2));
}

void TElement::MarkIndexesStale()
{
    if (Document)
        Document->IndexesStale = true;
}

void TElement::DetachFromParent(TElement* E)
{
    TQzNode* old = E->FParent;
    if (!old)
        return;
    E->LeaveOuterFlows();
    if (TQzNodeList* list = old->ChildNodeList())
        list->RemoveItem(E);
    E->SetParent(nullptr);
}

void TElement::PrepareInsert(TElement* E)
{
    DetachFromParent(E);
    if (!E->FStyle || E->IsText())
        E->ShareStyle(FStyle);
}

TElement* TElement::InsertAfter(TElement* EAfter, TElement* E)
{
    PrepareInsert(E);
    int pos = -1;
    if (EAfter) {
        const TElement* n = EAfter->NextElement();
        E->Index = n ? Midpoint(EAfter->Index, n->Index) : EAfter->Index + kIndexUnit;
        pos = Nodes().IndexOf(EAfter);
        if (pos < 0)
            throw plat::Exception(u"Element not found");
        // E lands after EAfter's subtree, but its value lies before it.
        if (EAfter->Count() > 0)
            MarkIndexesStale();
    } else {
        const TElement* n = NextElement();
        E->Index = n ? Midpoint(Index, n->Index) : Index + kIndexUnit;
    }
    Nodes().Insert(pos + 1, E);
    E->SetParent(this);
    E->CalcContainer();
    // A moved subtree keeps the values of its old place.
    if (E->Count() > 0)
        MarkIndexesStale();
    return E;
}

TElement* TElement::InsertBefore(TElement* EBefore, TElement* E)
{
    PrepareInsert(E);
    if (!EBefore)
        throw plat::Exception(u"Element not found");
    const TElement* p = EBefore->PreviousElement();
    E->Index = p ? Midpoint(EBefore->Index, p->Index) : EBefore->Index - kIndexUnit;
    const int pos = Nodes().IndexOf(EBefore);
    if (pos < 0)
        throw plat::Exception(u"Element not found");
    Nodes().Insert(pos, E);
    E->SetParent(this);
    E->CalcContainer();
    if (E->Count() > 0)
        MarkIndexesStale();
    return E;
}

TElement* TElement::Add(TElement* E)
{
    // Taken out of its old place first, even within this element, so that
    // it is never listed twice.
    DetachFromParent(E);
    Nodes().Add(E);
    E->SetParent(this);
    if (E->IsText())
        E->ShareStyle(FStyle);
    const TElement* n = NextElement();
    E->Index = n ? Midpoint(Index, n->Index) : Index + kIndexUnit;
    E->CalcContainer();
    // The value lies between this element and its first child although E
    // is the last one.
    MarkIndexesStale();
    return E;
}

void TElement::Renumber()
{
    if (!Document)
        return;
    Index = Document->GenIndex() * kIndexUnit;
    WalkBelow(this, [this](TQzNode* n) {
        if (TElement* e = AsElement(n))
            e->Index = Document->GenIndex() * kIndexUnit;
        return TQzWalkStep::Descend;
    });
}

// ---------------------------------------------------------------------------
// Navigation

TElement* TElement::Next() const
{
    return AsElement(NextSibling());
}

TElement* TElement::Previous() const
{
    return AsElement(PreviousSibling());
}

TElement* TElement::NextElement() const
{
    return AsElement(NextNode());
}

TElement* TElement::PreviousElement() const
{
    return AsElement(PreviousNode());
}

TElement* TElement::NextVisibleElement() const
{
    for (TElement* e = NextElement(); e; e = e->NextElement())
        if (e->Visible())
            return e;
    return nullptr;
}

bool TElement::IsLineElement()
{
    if (IsText())
        return Visible();
    TBaseElementStyle* s = BaseStyle();
    if (!Visible() || !s || !IsReplacedElement())
        return false;
    const TElementPosition p = s->Position();
    const TDisplayStyle d = s->Display();
    return (p == epStatic || p == epRelative) && s->Float() == fNone
        && (d == dsInline || d == dsInlineBlock || d == dsInlineFlex || d == dsInlineTable);
}

TElement* TElement::NextLineElement() const
{
    for (TElement* e = NextElement(); e; e = e->NextElement())
        if (MatchesLineElement(e, true))
            return e;
    return nullptr;
}

TElement* TElement::PreviousLineElement() const
{
    for (TElement* e = PreviousElement(); e; e = e->PreviousElement())
        if (MatchesLineElement(e, false))
            return e;
    return nullptr;
}

TElement* TElement::CommonParentWith(const TElement* AElement) const
{
    if (!AElement)
        return nullptr;
    for (TElement* p = Parent(); p; p = p->Parent())
        if (AElement->HasAsParent(p))
            return p;
    return nullptr;
}

TQzLineBlock* TElement::FirstRun()
{
    return LineBlocks.Count() > 0 ? LineBlocks.First() : nullptr;
}

int TElement::StartLine()
{
    const TQzLineBlock* b = FirstRun();
    return b ? b->Line : 0;
}

int TElement::EndLine()
{
    if (LineBlocks.Count() == 0)
        return StartLine();
    int i = LineBlocks.Count() - 1;
    while (i > 0 && LineBlocks[i]->Flags.Contains(TQzTextRunFlag::trfHidden))
        --i;
    return LineBlocks[i]->Line;
}

// ---------------------------------------------------------------------------
// Flags and small operations

void TElement::SetOverflowData(std::unique_ptr<TOverflowData> Value)
{
    if (Value && Document)
        Document->NoteWindowedPart(this);
    if (Value || FindExtras())
        Extras().OverflowData = std::move(Value);
}

void TElement::SetMJoint(std::unique_ptr<TQzCustomMatrix> Value)
{
    if (Value || FindExtras())
        Extras().MJoint = std::move(Value);
}

const TQzMatrixData& TElement::M() const
{
    static const TQzMatrixData identity;
    return FindExtras() ? FindExtras()->M : identity;
}

const TCompactVector<int32_t>& TElement::ZIndexes() const
{
    static const TCompactVector<int32_t> none;
    return FindExtras() ? FindExtras()->ZIndexes : none;
}

void TElement::ResetZIndexes(bool StackingContext)
{
    if (StackingContext)
        Extras().ZIndexes.assign(1, 0);
    else if (TExtras* x = FindExtras())
        x->ZIndexes.clear();
}

const plat::String& TElement::Template() const
{
    static const plat::String none;
    return FindExtras() ? FindExtras()->Template : none;
}

void TElement::SetTemplate(plat::String Value)
{
    if (!Value.empty() || FindExtras())
        Extras().Template = std::move(Value);
}

void TElement::SetStyleCalculated(bool Value)
{
    if (Value)
        Flags.Include(efStyleCalculated);
    else
        Flags.Exclude(efStyleCalculated);
}

void TElement::SetTextFlag(TQzTextFlag TextFlag, bool Value, bool RecursiveUp, bool RecursiveDown, TElement* StopElement)
{
    if (auto* t = dynamic_cast<TTextElement*>(this); t && TextFlag < 16) {
        if (Value)
            t->TextFlags.Include(TextFlag);
        else
            t->TextFlags.Exclude(TextFlag);
    }
    if (this == StopElement)
        return;
    if (RecursiveUp)
        if (TElement* p = Parent())
            p->SetTextFlag(TextFlag, Value, true, false, nullptr);
    if (RecursiveDown) {
        for (int i = 0; i < Count(); ++i)
            if (TElement* c = AsElement(GetNode(i)))
                c->SetTextFlag(TextFlag, Value, false, true, nullptr);
        for (TElement* g : { BeforeElement(), AfterElement() })
            if (g)
                g->SetTextFlag(TextFlag, Value, RecursiveUp, RecursiveDown, StopElement);
    }
}

void TElement::NotifyChange(TElement* Element, int Kind, int Index)
{
    if (TElement* p = Parent())
        p->NotifyChange(Element, Kind, Index);
}

void TElement::RefreshStyle()
{
    if (Document)
        CalcStyle(*Document->Styles);
}

void TElement::EnsureSelfFlow()
{
    if (!SelfFlow)
        SelfFlow = std::make_unique<TFlow>(this);
}

void TElement::AddZIndex(int32_t Value)
{
    TCompactVector<int32_t>& z = Extras().ZIndexes;
    auto it = std::lower_bound(z.begin(), z.end(), Value);
    if (it != z.end() && *it == Value)
        return;
    z.insert(it, Value);
}

void TElement::ClearJointMatrices()
{
    SetMJoint(nullptr);
    for (TElement* g : { BeforeElement(), AfterElement() })
        if (g)
            g->ClearJointMatrices();
    for (int i = 0; i < Count(); ++i)
        if (TElement* c = AsElement(GetNode(i)))
            c->ClearJointMatrices();
}

void TElement::DeleteAllAnimations()
{
    if (Document)
        Document->DeleteElementAnimations(this, nullptr);
}

} // namespace qz
