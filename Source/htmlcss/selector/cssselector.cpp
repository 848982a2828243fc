/*
 * Builds a compiled selector out of compounds chained through Left, rightmost first, each owning
 * the one to its left. The Add methods fill a compound's fields. Compile then walks the chain,
 * splits the attribute texts into conditions and picks for each compound the cheapest test that
 * covers what it asks for, so it has to run after the last change to those fields. Specificity and
 * AsString walk the same chain, and the text and class lists underneath keep small contents inside
 * the object and larger ones in pool blocks.
 */
#include "htmlcss/selector/cssselector.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/text/ustring.h"
#include "qzdictionary/stringhash.h"
#include "qzutils/numtext.h"

namespace qz {

namespace {

// The block of a long text: its length, then its characters.
char16_t* NewTextBlock(size_t Size)
{
    // One allocation holds both parts: 5 characters take 4 + 10 = 14 bytes.
    void* p = TPoolAllocator<char>().allocate(sizeof(uint32_t) + Size * sizeof(char16_t));
    *static_cast<uint32_t*>(p) = uint32_t(Size);
    return reinterpret_cast<char16_t*>(static_cast<uint32_t*>(p) + 1);
}

} // namespace

// Text must not view this object's own characters, since they are released before the copy starts.
// An empty Text leaves the released, all-zero state.
void TCSSSelectorText::Assign(plat::StringView Text, bool LowerCase)
{
    Release();
    if (Text.empty())
        return;
    // Loops the compiler runs on several characters at once: the texts are
    // short, a call to copy them costs more.
    const auto copy = [&Text, LowerCase](char16_t* To) {
        const char16_t* from = Text.data();
        const size_t n = Text.size();
        // The unsigned subtraction makes one comparison do for both bounds: 'Q' gives 16 and
        // becomes 'q', while '@' wraps to a huge number and stays. Letters outside ASCII are left
        // alone.
        if (LowerCase)
            for (size_t i = 0; i < n; ++i)
                To[i] = char16_t(from[i] + (unsigned(from[i] - u'A') <= 25u ? 32 : 0));
        else
            for (size_t i = 0; i < n; ++i)
                To[i] = from[i];
    };
    if (Text.size() <= kInPlace) {
        // The low bit marks text kept in place and the length sits above it: 3 characters store 7.
        FChars[0] = char16_t(Text.size() << 1 | 1);
        copy(FChars + 1);
        return;
    }
    char16_t* chars = NewTextBlock(Text.size());
    copy(chars);
    // Steps back over the 4-byte length to the start of the block, the address that must be freed.
    // Its even value keeps the in-place mark clear.
    const uintptr_t bits = reinterpret_cast<uintptr_t>(chars - 2);
    std::memcpy(FChars, &bits, sizeof bits);
}

void TCSSSelectorText::Release() noexcept
{
    // An even first unit means a block address or, when everything is zero, no text at all; only
    // an address is freed.
    if (!(FChars[0] & 1))
        if (const uintptr_t bits = Bits())
            TPoolAllocator<char>().deallocate(reinterpret_cast<char*>(bits), 0);
    // Zeroing makes this the empty text, so a second Release frees nothing.
    std::memset(FChars, 0, sizeof FChars);
}

TCSSSelectorClasses::~TCSSSelectorClasses()
{
    // Inline elements are members and are destroyed with the object; only a pool block needs its
    // elements ended by hand.
    if (FData != FInline) {
        std::destroy_n(FData, FSize);
        TPoolAllocator<TCSSSelectorClass>().deallocate(FData, FCapacity);
    }
}

// The reference returned holds until a later Add has to grow the list, which moves the elements.
TCSSSelectorClass& TCSSSelectorClasses::Add()
{
    if (FSize == FCapacity)
        Grow();
    // Inline slots are already constructed, but pool memory is raw and needs the element created
    // first.
    if (FData != FInline)
        new (FData + FSize) TCSSSelectorClass();
    return FData[FSize++];
}

// C must not be an element of this list: Add may move the elements to a new block before C is
// read.
void TCSSSelectorClasses::push_back(TCSSSelectorClass&& C)
{
    Add() = std::move(C);
}

void TCSSSelectorClasses::Grow()
{
    const uint32_t capacity = FCapacity * 2;
    TCSSSelectorClass* data = TPoolAllocator<TCSSSelectorClass>().allocate(capacity);
    std::uninitialized_move_n(FData, FSize, data);
    if (FData != FInline) {
        // Moved-from elements still need their destructors before the old block goes back, with
        // the capacity it was allocated for, so FCapacity changes last.
        std::destroy_n(FData, FSize);
        TPoolAllocator<TCSSSelectorClass>().deallocate(FData, FCapacity);
    }
    FData = data;
    FCapacity = capacity;
}

TCSSSelector::TCSSSelector(std::unique_ptr<TCSSSelector> ALeft)
    : Left(std::move(ALeft))
{
}

namespace {

std::atomic<uint64_t> SelectorsFreed { 0 };

} // namespace

// The count only rises, so two equal readings mean that no selector's destructor started in
// between, as far as this thread can see; the relaxed load orders no other memory.
uint64_t TCSSSelector::FreedCount()
{
    return SelectorsFreed.load(std::memory_order_relaxed);
}

TCSSSelector::~TCSSSelector()
{
    SelectorsFreed.fetch_add(1, std::memory_order_relaxed);
    // A chain may be as long as its text allows: unlink it compound by
    // compound rather than letting each free the next.
    std::unique_ptr<TCSSSelector> next = std::move(Left);
    // The assignment detaches the rest of the chain before it frees the old compound, whose own
    // destructor then finds Left null. Recursion stays one level deep, and each compound is still
    // counted.
    while (next)
        next = std::move(next->Left);
}

const TCSSSelector::TConditions& TCSSSelector::NoConditions()
{
    static const TConditions none;
    return none;
}

const TCSSSelector::TNegations& TCSSSelector::NoNots()
{
    static const TNegations none;
    return none;
}

void TCSSSelector::AddClass(plat::StringView Name)
{
    // As CSSClassRec gives it, lower-cased straight into the text.
    size_t first = 0, end = Name.size();
    while (first < end && Name[first] <= u' ')
        ++first;
    while (end > first && Name[end - 1] <= u' ')
        --end;
    // Trimming, lower-casing and hashing must give exactly what CSSClassRec gives, since the
    // hashes are compared before the texts: " Note " is stored as "note" with the hash of "note".
    TCSSSelectorClass& c = Classes.Add();
    c.s.AssignLowerCaseASCII(Name.substr(first, end - first));
    c.hash = RSHash(c.s.View());
}

namespace {

// The position an :nth-child argument names; 0 (matching nothing) for
// positions below 1, so that no number reads as the odd or even mark.
int32_t NthOfToken(const TCSSToken& T)
{
    if (plat::SameTextASCII(T.Name, u"odd"))
        return -1;
    if (plat::SameTextASCII(T.Name, u"even"))
        return -2;
    if (T.CType != ctNumber && T.CType != ctPercentage && T.CType != ctDimension)
        return 0;
    const double v = T.AsFloat();
    if (!std::isfinite(v) || v < 0.5)
        return 0;
    // Clamping comes before rounding so that a huge number still fits the result. Halves go to the
    // even neighbour: 2.5 gives 2 and 3.5 gives 4.
    const double clamped = std::min(v, double(INT32_MAX));
    return int32_t(std::max<int64_t>(numtext::RoundHalfEven(clamped), 0));
}

} // namespace

void TCSSSelector::AddPseudoClass(plat::StringView Name, const TCSSToken* Argument)
{
    const TCSSPseudoClass pc = CSSPseudoClassByName(Name);
    // A repeated pseudo-class is counted once. Names that are not known all share pcUnknown, so
    // they count as one too.
    if (PseudoClasses.Contains(pc))
        return;
    PseudoClasses.Include(pc);
    ++PseudoCount;
    if (FirstPseudo == pcNone)
        FirstPseudo = pc;
    if (const int slot = NthSlot(pc); Argument && slot >= 0)
        Rare().Nth[size_t(slot)] = NthOfToken(*Argument);
}

namespace {

// Splits the attribute text at the separators into name, operator and value. Out is cleared first,
// so compiling again does not double the conditions.
void ParseConditions(plat::StringView Text, TCSSSelector::TConditions& Out)
{
    Out.clear();
    if (Text.empty())
        return;
    Out.reserve(size_t(std::count(Text.begin(), Text.end(), CSSConditionSeparator)) + 1);
    size_t start = 0;
    for (;;) {
        const size_t end = std::min(Text.find(CSSConditionSeparator, start), Text.size());
        const plat::StringView piece = Text.substr(start, end - start);
        TCSSCondition& c = Out.emplace_back();
        const size_t eq = piece.find(u'=');
        if (eq == plat::StringView::npos) {
            c.Name.assign(plat::TrimView(piece));
            c.Operator = coExists;
        } else {
            plat::StringView name = plat::TrimView(piece.substr(0, eq));
            c.Value.assign(plat::TrimView(piece.substr(eq + 1)));
            constexpr plat::StringView ops = u"^$*~|!";
            if (!name.empty()) {
                const size_t op = ops.find(name.back());
                if (op != plat::StringView::npos) {
                    // The operators follow the order of the characters in ops, starting at 1: for
                    // "href ^= x" the name part is "href ^", '^' is at index 0 and gives operator
                    // 1, and the name becomes "href".
                    c.Operator = TCSSConditionOperator(op + 1);
                    // "[a ^= b]" keeps a blank before the operator.
                    name = plat::TrimView(name.substr(0, name.size() - 1));
                }
            }
            c.Name.assign(name);
        }
        if (end == Text.size())
            return;
        start = end + 1;
    }
}

} // namespace

void TCSSSelector::CompileCompound()
{
    if (FRare) {
        ParseConditions(FRare->AttrText, FRare->Conditions);
        for (const auto& n : FRare->Nots)
            if (n->FRare)
                ParseConditions(n->FRare->AttrText, n->FRare->Conditions);
    }

    const bool tag = !Tag.empty() && !Universal;
    const bool id = !ID.empty();
    const bool classes = !Classes.empty();
    const bool attrs = !AttrText().empty();
    const bool pseudo = !PseudoClasses.Empty();
    // The counted pseudo-classes need the general test; every other bit,
    // pseudo-elements included, is a plain state test.
    const bool states = pseudo && (PseudoClasses * CSSCountedPseudoClasses).Empty();

    // The general test is the fallback for combinations without a test of their own: ".note:hover"
    // gets TestClassesStates, while "a:hover" and ".note:nth-child(2)" stay here.
    FTest = &TCSSSelector::TestGeneral;
    if (!pseudo) {
        if (!tag && !id && !classes && !attrs)
            FTest = &TCSSSelector::TestTrue;
        else if (tag && !id && !classes && !attrs)
            FTest = &TCSSSelector::TestTag;
        else if (!tag && id && !classes && !attrs)
            FTest = &TCSSSelector::TestID;
        else if (!tag && !id && classes && !attrs)
            FTest = &TCSSSelector::TestClasses;
        else if (tag && !id && classes && !attrs)
            FTest = &TCSSSelector::TestTagClasses;
        else if (!tag && !id && !classes && attrs)
            FTest = &TCSSSelector::TestConditions;
    } else if (states && !tag && !id) {
        if (!classes && attrs)
            FTest = &TCSSSelector::TestConditionsStates;
        else if (classes && !attrs)
            FTest = &TCSSSelector::TestClassesStates;
    }
}

void TCSSSelector::Compile()
{
    for (TCSSSelector* s = this; s; s = s->Left.get())
        s->CompileCompound();
}

// Sums over the whole chain: "div.note:hover" gives 1 + 16 * (1 + 1) = 33, and "#menu a" gives 256
// + 1 = 257. The walk stops once the cap is reached, and the result never exceeds it.
int32_t TCSSSelector::Specificity() const
{
    int64_t sum = 0;
    for (const TCSSSelector* s = this; s && sum < CSSMaxSpecificity; s = s->Left.get()) {
        if (!s->Tag.empty() && !s->Universal)
            sum += 1;
        sum += 16 * (int64_t(s->Classes.size()) + s->PseudoCount);
        if (!s->ID.empty())
            sum += 256;
        if (!s->AttrText().empty())
            sum += 16;
    }
    return int32_t(std::min<int64_t>(sum, CSSMaxSpecificity));
}

namespace {

void WriteCompound(const TCSSSelector& s, plat::String& out)
{
    out += s.Tag.View();
    if (!s.ID.empty()) {
        out += u'#';
        out += s.ID.View();
    }
    for (const TCSSSelectorClass& c : s.Classes) {
        out += u'.';
        out += c.s.View();
    }
    if (!s.AttrText().empty()) {
        out += u'[';
        out += s.AttrText();
        out += u']';
    }
    // Pseudo-classes come out in ordinal order, not as written, and without dashes, as in
    // ":FirstChild"; lookup by name ignores dashes and case.
    for (int pc = pcNone; pc <= pcNthLastOfType; ++pc)
        if (s.PseudoClasses.Contains(TCSSPseudoClass(pc))) {
            out += u':';
            out += CSSPseudoClassText(TCSSPseudoClass(pc));
            // The argument too: the text reads back as the same compound.
            if (CSSCountedPseudoClasses.Contains(TCSSPseudoClass(pc)) && pc != pcLastOfType) {
                const int32_t nth = s.Nth(TCSSPseudoClass(pc));
                out += u'(';
                out += nth == -1 ? plat::String(u"odd") : nth == -2 ? plat::String(u"even") : plat::IntToStr(nth);
                out += u')';
            }
        }
    for (const auto& n : s.Nots()) {
        out += u":not(";
        out += n->AsString();
        out += u')';
    }
}

} // namespace

plat::String TCSSSelector::AsString() const
{
    std::vector<const TCSSSelector*> chain;
    for (const TCSSSelector* s = this; s; s = s->Left.get())
        chain.push_back(s);
    static constexpr char16_t combinators[] = { u' ', u'>', u'+', u'~' };
    plat::String out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const TCSSSelector& s = **it;
        // The combinator is kept on the right-hand compound and joins it to its Left: in "div > p"
        // it belongs to p, and the text becomes "div>p". The leftmost compound writes none.
        if (s.Left)
            out += combinators[std::min<unsigned>(s.Combinator, 3)];
        WriteCompound(s, out);
    }
    return out;
}

} // namespace qz
