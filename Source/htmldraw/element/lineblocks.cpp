// Line blocks: the chain, geometry, classification, text and navigation.

#include "htmldraw/element/lineblocks.h"
#include "platform/core/sanitizers.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#if defined(PLAT_ASAN)
#include <sanitizer/asan_interface.h>
#endif
#include <unicode/uchar.h>

#include "htmldraw/element/element.h"
#include "htmldraw/element/flow.h"
#include "htmldraw/element/textelement.h"
#include "platform/core/exceptions.h"

namespace qz {

using enum TQzTextRunFlag;

namespace {

bool IsInlineLevel(TDisplayStyle d)
{
    return d == dsInline || d == dsInlineBlock || d == dsInlineFlex || d == dsInlineTable;
}

// The container an element's blocks are chained in, as an element.
TElement* ContainerOf(const TElement* E)
{
    return E ? ElementCast(E->FContainer) : nullptr;
}

// The next container up, nil past one that is its own container.
TElement* NextContainer(const TElement* C)
{
    return C && C->FContainer != C ? ContainerOf(C) : nullptr;
}

char16_t FirstChar(const TQzLineBlock& B)
{
    if (!B.IsText() || B.Start <= 0 || !B.E)
        return 0;
    const plat::String& s = B.E->Content();
    return size_t(B.Start) <= s.size() ? s[size_t(B.Start) - 1] : char16_t(0);
}

} // namespace

// ---------------------------------------------------------------------------
// Chain

TQzLineBlock::~TQzLineBlock()
{
    if (!E || !E->Flags.Contains(efDestroying))
        RemoveFromFlow();
}

void TQzLineBlock::SetNextBlock(TQzLineBlock* V)
{
    if (V == this)
        plat::AssertFailure(u"htmldraw", __LINE__);
    if (FNextBlock == V)
        return;
    if (FNextBlock && FNextBlock->FPreviousBlock == this)
        FNextBlock->FPreviousBlock = nullptr;
    FNextBlock = V;
    if (V && V->FPreviousBlock != this)
        V->SetPreviousBlock(this);
}

void TQzLineBlock::SetPreviousBlock(TQzLineBlock* V)
{
    if (V == this)
        plat::AssertFailure(u"htmldraw", __LINE__);
    if (FPreviousBlock == V)
        return;
    if (FPreviousBlock && FPreviousBlock->FNextBlock == this)
        FPreviousBlock->FNextBlock = nullptr;
    FPreviousBlock = V;
    if (V && V->FNextBlock != this)
        V->SetNextBlock(this);
}

void TQzLineBlock::RemoveFromFlow()
{
    // The pairs stay paired: each neighbour that points here is given the
    // other one.
    if (FPreviousBlock && FPreviousBlock->FNextBlock == this)
        FPreviousBlock->FNextBlock = FNextBlock;
    if (FNextBlock && FNextBlock->FPreviousBlock == this)
        FNextBlock->FPreviousBlock = FPreviousBlock;
    FPreviousBlock = nullptr;
    FNextBlock = nullptr;
}

void TQzLineBlock::UpdateFlags()
{
    Flags = {};
    if (!E || E->IsText())
        return;
    if (E->IsBlock()) {
        Flags.Include(trfBlock);
        if (E->OutofFlow())
            Flags.Include(trfOutofFlow);
    } else if (E->OutofFlow())
        Flags.Include(trfOutofFlow);
}

// ---------------------------------------------------------------------------
// Geometry

namespace {
bool Vertical(const TElement* E)
{
    return E && E->Flags.Contains(efVertical);
}
} // namespace

float TQzLineBlock::X() const
{
    return Vertical(E) ? Top : Left;
}

void TQzLineBlock::SetX(float V)
{
    (Vertical(E) ? Top : Left) = V;
}

float TQzLineBlock::Y() const
{
    return Vertical(E) ? Left : Top;
}

void TQzLineBlock::SetY(float V)
{
    (Vertical(E) ? Left : Top) = V;
}

float TQzLineBlock::XSize() const
{
    return Vertical(E) ? LogicalHeight() : LogicalWidth;
}

void TQzLineBlock::SetXSize(float V)
{
    if (Vertical(E))
        SetLogicalHeight(V);
    else
        LogicalWidth = V;
}

float TQzLineBlock::YSize() const
{
    return Vertical(E) ? LogicalWidth : LogicalHeight();
}

void TQzLineBlock::SetYSize(float V)
{
    if (Vertical(E))
        LogicalWidth = V;
    else
        SetLogicalHeight(V);
}

plat::TRectF TQzLineBlock::RealRect() const
{
    const float x = X() + (E ? E->RealLeft() : 0);
    const float y = Y() + (E ? E->RealTop() : 0);
    return { x, y, x + XSize(), y + YSize() };
}

// ---------------------------------------------------------------------------
// Classification

bool TQzLineBlock::IsWordText() const
{
    return Has(trfText) && !Has(trfSpace) && !Has(trfBlank) && !Has(trfLineBreak) && !Has(trfHidden);
}

bool TQzLineBlock::IsLineElement() const
{
    return IsText() || (E && E->IsLineElement());
}

bool TQzLineBlock::IsLetters() const
{
    const char16_t c = FirstChar(*this);
    return c != 0 && u_isalpha(c);
}

bool TQzLineBlock::IsNumbers() const
{
    const char16_t c = FirstChar(*this);
    return c >= u'0' && c <= u'9';
}

TWhiteSpace TQzLineBlock::WhiteSpace() const
{
    if (!E)
        return wsNormal;
    if (E->Flags.Contains(efLineBreak))
        return wsPreLine;
    const TBaseElementStyle* s = E->SharedStyle().get();
    if (!IsText() && !(s && IsInlineLevel(s->Display())))
        return wsNowrap;
    return s ? s->WhiteSpace : wsNormal;
}

bool TQzLineBlock::CanBreakBefore() const
{
    return Has(trfBreakBefore) && WhiteSpace() != wsNowrap;
}

bool TQzLineBlock::CanBreakAfter() const
{
    return Has(trfBreakAfter) && WhiteSpace() != wsNowrap;
}

int32_t TQzLineBlock::VisibleLength() const
{
    if (E && E->IsReplacedElement())
        return 1;
    return Has(trfHidden) ? 0 : Count;
}

bool TQzLineBlock::SameBlock(const TQzLineBlock* ABlock) const
{
    return ABlock && E && ABlock->E && E->FContainer == ABlock->E->FContainer;
}

// ---------------------------------------------------------------------------
// Text

plat::String TQzLineBlock::Text() const
{
    if (!E || Start <= 0 || Count <= 0)
        return {};
    const plat::String& s = E->Content();
    if (size_t(Start) > s.size())
        return {};
    return s.substr(size_t(Start) - 1, size_t(Count));
}

plat::String TQzLineBlock::DisplayText() const
{
    if (IsLineBreak() || Start <= 0 || Count <= 0)
        return {};
    auto* t = dynamic_cast<TTextElement*>(E);
    if (!t)
        return Text();
    const plat::String& s = t->Text;
    if (Start == 1 && s.size() == size_t(Count))
        return s;
    if (size_t(Start) > s.size())
        return {};
    return s.substr(size_t(Start) - 1, size_t(Count));
}

plat::String TQzLineBlock::FullLineText()
{
    plat::String s;
    const TQzLineBlock* end = LineEnd();
    for (const TQzLineBlock* b = LineStart(); b && b != end; b = b->Next())
        s += b->Text();
    return s;
}

// ---------------------------------------------------------------------------
// Navigation

TQzLineBlock* TQzLineBlock::Next() const
{
    if (E && E->SelfFlow && E->SelfFlow->FirstBlock)
        return E->SelfFlow->FirstBlock;
    if (FNextBlock)
        return FNextBlock;
    for (TElement* c = ContainerOf(E); c; c = NextContainer(c))
        if (c->LineBlocks.Count() > 0)
            if (TQzLineBlock* n = c->LineBlocks.Last()->FNextBlock)
                return n;
    return nullptr;
}

TQzLineBlock* TQzLineBlock::Last()
{
    TQzLineBlock* b = this;
    while (b->E && b->E->SelfFlow && b->E->SelfFlow->LastBlock) {
        b = b->E->SelfFlow->LastBlock;
        while (b->FNextBlock)
            b = b->FNextBlock;
    }
    return b;
}

TQzLineBlock* TQzLineBlock::Previous() const
{
    if (TQzLineBlock* p = FPreviousBlock)
        return p->E && p->E->SelfFlow ? p->Last() : p;
    for (TElement* c = ContainerOf(E); c; c = NextContainer(c))
        if (TQzLineBlock* f = c->FirstRun(); f && f->FPreviousBlock)
            return f->FPreviousBlock->Last();
    return nullptr;
}

namespace {

// B lies in a floated or positioned box that From is not inside of (the
// text of such a box shares its style, so the box is looked for among the
// element's ancestors up to one that holds From).
bool InOtherOutOfFlowBox(const TQzLineBlock* B, const TQzLineBlock* From)
{
    for (TElement* e = B->E; e; e = e->Parent()) {
        if (e == From->E || (From->E && From->E->HasAsParent(e)))
            return false;
        if (!e->IsText() && e->OutofFlow())
            return true;
    }
    return false;
}

// What NextVisible and PreviousVisible stop at, seen from From.
bool VisibleStep(const TQzLineBlock* B, const TQzLineBlock* From)
{
    if (B->Has(trfHidden) || !B->IsLineElement())
        return false;
    if (B->E && InOtherOutOfFlowBox(B, From))
        return false;
    return !B->IsText() || B->IsLineBreak() || B->Count > 0;
}

} // namespace

TQzLineBlock* TQzLineBlock::NextVisible() const
{
    for (TQzLineBlock* b = Next(); b; b = b->Next())
        if (VisibleStep(b, this))
            return b;
    return nullptr;
}

TQzLineBlock* TQzLineBlock::PreviousVisible() const
{
    for (TQzLineBlock* b = Previous(); b; b = b->Previous())
        if (VisibleStep(b, this))
            return b;
    return nullptr;
}

TQzLineBlock* TQzLineBlock::LineStart()
{
    TQzLineBlock* r = this;
    for (TQzLineBlock* p = PreviousVisible(); p && !p->IsLineBreak() && p->SameLine(this); p = p->PreviousVisible())
        r = p;
    return r;
}

TQzLineBlock* TQzLineBlock::WrappedLineStart()
{
    TQzLineBlock* r = this;
    for (TQzLineBlock* p = PreviousVisible(); p && !p->IsLineBreak() && p->SameBlock(this); p = p->PreviousVisible())
        r = p;
    return r;
}

TQzLineBlock* TQzLineBlock::LineEnd()
{
    TQzLineBlock* remembered = this;
    TQzLineBlock* lineBreak = nullptr;
    for (TQzLineBlock* n = NextVisible(); n; n = n->NextVisible()) {
        if (n->IsLineBreak()) {
            lineBreak = n;
            break;
        }
        if (!n->SameLine(this))
            break;
        remembered = n;
    }
    if (lineBreak && !remembered->IsText())
        return lineBreak;
    return remembered;
}

bool TQzLineBlock::SameLineNested(const TQzLineBlock* Inner, const TQzLineBlock* Outer) const
{
    // Inner's line is an index of a nested flow: carry it up, flow by flow,
    // adding the start line of each flow's owner in the flow around it,
    // until it is an index of Outer's flow.
    TStyledHTMLNode* target = Outer->E->FContainer;
    int32_t line = Inner->Line;
    TStyledHTMLNode* flowOwner = Inner->E->FContainer;
    for (TElement* e = Inner->E; e && e->FContainer != target;) {
        TElement* p = e->Parent();
        if (!p)
            return false;
        if (p != target && !p->IsText() && p->IsBlock())
            return false;
        if (p == flowOwner) {
            line += p->StartLine();
            flowOwner = p->FContainer;
        }
        e = p;
    }
    return line == Outer->Line;
}

bool TQzLineBlock::SameLine(const TQzLineBlock* Block) const
{
    if (!Block || !E || !Block->E)
        return false;
    TStyledHTMLNode* mine = E->FContainer;
    TStyledHTMLNode* theirs = Block->E->FContainer;
    if (mine == theirs)
        return Line == Block->Line;
    if (mine && Block->E->HasAsParent(mine))
        return SameLineNested(Block, this);
    if (theirs && E->HasAsParent(theirs))
        return SameLineNested(this, Block);
    return false;
}

TQzLineBlock* TQzLineBlock::Nearestto(int x)
{
    if (!E)
        return this;
    x -= int(std::lround(E->RealLeft()));
    TQzLineBlock* b = this;
    while (b->FPreviousBlock)
        b = b->FPreviousBlock;
    while (b && b->E != E)
        b = b->FNextBlock;
    if (!b)
        return this;
    const TBaseElementStyle* s = E->SharedStyle().get();
    const bool rtl = s && s->CalculatedDirection == cdRTL;
    if ((!rtl && b->Left > float(x)) || (rtl && float(x) > b->Left))
        return b;
    TQzLineBlock* last = b;
    for (; b; b = b->FNextBlock) {
        last = b;
        if (b->E == E && std::trunc(b->Left) <= float(x) && float(x) <= std::ceil(b->Left + b->LogicalWidth))
            return b;
    }
    return last;
}

// ---------------------------------------------------------------------------
// The owning list

namespace {

// Under AddressSanitizer a slot is poisoned while no block lives in it, so
// that a block used after it was freed is seen as with heap objects.
void Poison(void* Slot)
{
#if defined(PLAT_ASAN)
    __asan_poison_memory_region(Slot, sizeof(TQzLineBlock));
#else
    (void)Slot;
#endif
}

void Unpoison(void* Slot)
{
#if defined(PLAT_ASAN)
    __asan_unpoison_memory_region(Slot, sizeof(TQzLineBlock));
#else
    (void)Slot;
#endif
}

} // namespace

// A slab: the link to the next one, then its slots.
struct TQzLineBlocks::TSlab {
    TSlab* Next;
    char* Slot(uint32_t I) { return reinterpret_cast<char*>(this + 1) + size_t(I) * sizeof(TQzLineBlock); }
};
static_assert(alignof(TQzLineBlock) <= alignof(void*), "slots follow the slab's link");

void TQzLineBlocks::OutOfBounds(int Index)
{
    throw plat::EListError(u"List index out of bounds (%d)", { Index });
}

TQzBlockSize& TQzLineBlocks::Unkept()
{
    // Written by whoever sizes such a block, read back by nobody who
    // counts on it; one a thread, so that threads do not share it.
    thread_local TQzBlockSize none;
    none = {};
    return none;
}

namespace {

// Links N slots of a fresh slab, from First on, in front of the free ones.
void* ChainSlots(char* First, uint32_t N, void* Free)
{
    for (uint32_t i = N; i-- > 0;) {
        char* slot = First + size_t(i) * sizeof(TQzLineBlock);
        *reinterpret_cast<void**>(slot) = Free;
        Poison(slot);
        Free = slot;
    }
    return Free;
}

} // namespace

void TQzLineBlocks::Reserve(int NewCapacity)
{
    if (NewCapacity <= Capacity())
        return;
    if (FStore) {
        Grow(NewCapacity);
        return;
    }
    void* m = ::operator new(sizeof(TStore) + size_t(NewCapacity) * sizeof(TQzLineBlock));
    auto* s = new (m) TStore();
    s->Adjacent = true;
    s->FreeSlots = ChainSlots(reinterpret_cast<char*>(s->Slots()), uint32_t(NewCapacity), nullptr);
    s->Capacity = NewCapacity;
    FStore = s;
}

void TQzLineBlocks::Grow(int NewCapacity)
{
    TStore* old = FStore;
    void* m = ::operator new(sizeof(TStore) + size_t(NewCapacity) * sizeof(TQzLineBlock*));
    auto* s = new (m) TStore(*old);
    s->Adjacent = false;
    s->Capacity = NewCapacity;
    for (int i = 0; i < old->Count; ++i)
        s->Items()[i] = old->At(i);
    // The slab's link takes the store's first word; its slots follow the
    // store, where they were.
    static_assert(sizeof(TSlab) <= sizeof(TStore));
    if (old->Adjacent)
        s->Slabs = new (static_cast<void*>(old)) TSlab { nullptr };
    else
        ::operator delete(old);
    FStore = s;
}

void TQzLineBlocks::SetCapacity(int NewCapacity)
{
    if (NewCapacity < Count())
        throw plat::EListError(u"List capacity out of bounds (%d)", { NewCapacity });
    Reserve(NewCapacity);
}

void* TQzLineBlocks::TakeSlot()
{
    TStore& s = *FStore;
    // (A store with slots of its own has one for each place, so only a
    // grown list ever runs out.)
    if (!s.FreeSlots) {
        // Blocks cut from others: slabs grow by an eighth of the list.
        const auto n = uint32_t(std::clamp(s.Count / 8, 1, std::max(1, s.Capacity - s.Count)));
        auto* slab = static_cast<TSlab*>(::operator new(sizeof(TSlab) + n * sizeof(TQzLineBlock)));
        slab->Next = s.Slabs;
        s.Slabs = slab;
        s.FreeSlots = ChainSlots(slab->Slot(0), n, nullptr);
    }
    void* slot = s.FreeSlots;
    Unpoison(slot);
    s.FreeSlots = *static_cast<void**>(slot);
    return slot;
}

void TQzLineBlocks::Release(TQzLineBlock* B)
{
    if (!B->FInSlab) {
        delete B;
        return;
    }
    B->~TQzLineBlock();
    *reinterpret_cast<void**>(B) = FStore->FreeSlots;
    FStore->FreeSlots = B;
    Poison(B);
}

TQzLineBlock* TQzLineBlocks::CreateBlock(TElement* E)
{
    if (Count() == Capacity())
        Reserve(Capacity() ? 2 * Capacity() : 1);
    void* slot = TakeSlot();
    // An Adjacent store's next free slot is the one after its blocks.
    if (FStore->Adjacent && slot != FStore->Slots() + FStore->Count)
        plat::AssertFailure(u"htmldraw", __LINE__);
    auto* b = new (slot) TQzLineBlock();
    b->FInSlab = true;
    b->E = E;
    ClearSizeFor(FStore->Count);
    if (FStore->Adjacent)
        ++FStore->Count;
    else
        FStore->Items()[FStore->Count++] = b;
    b->UpdateFlags();
    return b;
}

int TQzLineBlocks::Add(TQzLineBlock* B)
{
    if (Count() == Capacity())
        Reserve(Capacity() ? 2 * Capacity() : 1);
    KeepArray();
    ClearSizeFor(FStore->Count);
    FStore->Items()[FStore->Count] = B;
    return FStore->Count++;
}

void TQzLineBlocks::Delete(int Index)
{
    TQzLineBlock* b = Get(Index);
    // The last block's slot goes back in front of the free ones, where the
    // next block made takes it: the order holds.
    if (FStore->Adjacent && Index == FStore->Count - 1) {
        --FStore->Count;
        Release(b);
        return;
    }
    KeepArray();
    TQzLineBlock** items = FStore->Items();
    std::copy(items + Index + 1, items + FStore->Count, items + Index);
    --FStore->Count;
    Release(b);
}

void TQzLineBlocks::Clear()
{
    if (!FStore)
        return;
    if (FStore->Adjacent) {
        // No place to empty: a block's destructor reads no list.
        for (int i = 0; i < FStore->Count; ++i)
            Release(FStore->Slots() + i);
    } else
        for (int i = 0; i < FStore->Count; ++i)
            if (TQzLineBlock* b = std::exchange(FStore->Items()[i], nullptr))
                Release(b);
    // (The sanitizer takes a slab back whole, poisoned slots and all; the
    // store's own slots go with it.)
    for (TSlab* slab = FStore->Slabs; slab;)
        ::operator delete(std::exchange(slab, slab->Next));
    ::operator delete(std::exchange(FStore, nullptr));
}

TQzLineBlock* TQzLineBlocks::GetLineBlock(int32_t Line) const
{
    for (int i = 0; i < Count(); ++i)
        if (Get(i)->Line == Line)
            return Get(i);
    return nullptr;
}

} // namespace qz

// ---------------------------------------------------------------------------
// Element run accessors

namespace qz {

namespace {

// The last text element at or under E (E itself not counted), nil when
// none: walks back from the deepest last descendant.
TElement* LastTextInside(TElement* E)
{
    for (TElement* e = ElementCast(E->Last()); e && e != E; e = e->PreviousElement())
        if (e->IsText())
            return e;
    return nullptr;
}

} // namespace

TQzLineBlock* TElement::LastRun()
{
    TElement* t = LastTextInside(this);
    return t ? t->LastRun() : FirstRun();
}

TQzLineBlock* TElement::LastVisibleRun()
{
    TElement* t = LastTextInside(this);
    return t ? t->LastVisibleRun() : FirstRun();
}

} // namespace qz
