#include "htmlcss/style/elementstyle.h"
#include "htmlcss/style/elementstyle_p.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>

#include "htmlcss/value/background.h"
#include "htmlcss/property/cssregistry.h"
#include "htmlcss/sheet/csssection.h"
#include "htmlcss/parse/csstokensequence.h"
#include "qzutils/editcounter.h"
#include "qzutils/numtext.h"
#include "qzutils/strutils.h"

namespace qz {

using detail::CopyMeasure;
using detail::IdOf;
using detail::OrdinalOf;
using detail::ValueCursor;

namespace {

constexpr uint32_t kZIndexLimit = 100000000;

float Number(const TCSSValue& V)
{
    return V.Tokens.empty() ? 0.0f : V.CompiledFloat();
}

bool IsFunction(const TCSSTokenSequence& TS, plat::StringView name)
{
    return !TS.Eof && TS.T->CType == ctFunction && plat::SameTextASCII(TS.T->Name, name);
}

} // namespace

bool SameSingle(float a, float b)
{
    const float tolerance = std::max(1e-4f, 1e-4f * std::min(std::fabs(a), std::fabs(b)));
    return std::fabs(a - b) <= tolerance;
}

int32_t RoundToInt32(double v)
{
    if (std::isnan(v))
        return 0;
    return int32_t(numtext::RoundHalfEven(std::clamp(v, double(INT32_MIN), double(INT32_MAX))));
}

namespace {

// The ids any style's PropertySet has held. Styles are loaded on several
// threads; a reader that sees a style sees the bits its load added.
std::atomic<uint64_t> DeclaredIds[TCSSproperties::Words];

void NoteDeclared(const TCSSproperties& Set)
{
    for (int i = 0; i < TCSSproperties::Words; ++i)
        if (const uint64_t w = Set.Word(i); w & ~DeclaredIds[i].load(std::memory_order_relaxed))
            DeclaredIds[i].fetch_or(w, std::memory_order_relaxed);
}

} // namespace

bool SomeStyleDeclared(int PropID)
{
    return unsigned(PropID) < TCSSproperties::Size
        && ((DeclaredIds[unsigned(PropID) >> 6].load(std::memory_order_relaxed) >> (unsigned(PropID) & 63)) & 1) != 0;
}

TMeasure AutoMeasure(TMeasureContext* Style)
{
    TMeasure m;
    m.Init(Style);
    return m;
}

namespace {

TEditCounter StyleEdits;
// The edits that void the kept inherited look-up answers: a subset of the
// style edits, those that may change one.
TEditCounter AnswerEdits;
// One more than the answer edit count at which a walk up ended at a style
// whose element has a parent without a style; 0 for none.
std::atomic<uint64_t> CutAnswersAt { 0 };

void VoidAnswers()
{
    AnswerEdits.Count();
}

// Moves the style edit count on when it goes out of scope, so that an
// answer kept while an edit was under way is not taken for the edited
// state; the answers go only if one rests on the style.
class TStyleEdit {
public:
    explicit TStyleEdit(const TBaseElementStyle& S)
        : FStyle(S)
    {
    }
    TStyleEdit(const TStyleEdit&) = delete;
    TStyleEdit& operator=(const TStyleEdit&) = delete;
    ~TStyleEdit()
    {
        StyleEdits.Count();
        if (FStyle.HoldsAnswers())
            VoidAnswers();
    }

private:
    const TBaseElementStyle& FStyle;
};

} // namespace

uint64_t StyleEditCount()
{
    return StyleEdits.Value();
}

uint64_t CountStyleEdit()
{
    VoidAnswers();
    return StyleEdits.Count();
}

void CountStyleRebind(const TBaseElementStyle* Before)
{
    StyleEdits.Count();
    if (Before ? Before->HoldsAnswers() : CutAnswersAt.load(std::memory_order_relaxed) == AnswerEdits.Value() + 1)
        VoidAnswers();
}

TBaseElementStyle::TBaseElementStyle() = default;

TBaseElementStyle::~TBaseElementStyle()
{
    // Descendants may keep this style as their answer.
    if (HoldsAnswers())
        VoidAnswers();
    StyleEdits.Count();
    if (Transitions)
        Transitions->FreeListObjects();
}

bool TBaseElementStyle::HoldsAnswers() const
{
    return FNearestStamp != 0 && FNearestEdits == uint32_t(AnswerEdits.Value());
}

void TBaseElementStyle::BindElement(TStyleElement* Value)
{
    // Its way up is another now, and so is its root: the kept root is
    // dropped here, as no other style's answer rests on it.
    const bool held = HoldsAnswers();
    FElement = Value;
    FNearestStamp = 0;
    StyleEdits.Count();
    if (held)
        VoidAnswers();
}

void TBaseElementStyle::SetDisplay(TDisplayStyle v)
{
    // Setting what is there is no edit: what was kept against the style
    // still holds (a table row asserts its display on every pass).
    if (fDisplay == v)
        return;
    const TStyleEdit edit(*this);
    fDisplay = v;
}

namespace {

// ParentStyle, kept within reach of the walks up that every inherited
// look-up makes, so that they take it in place of a call a step.
inline TBaseElementStyle* StyleAbove(const TBaseElementStyle& S)
{
    if (!S.FElement)
        return nullptr;
    TStyleElement* parent = S.FElement->ParentElement();
    return parent ? parent->BaseStyle() : nullptr;
}

} // namespace

TBaseElementStyle* TBaseElementStyle::ParentStyle() const
{
    return StyleAbove(*this);
}

void TBaseElementStyle::NoteRendered()
{
    RenderedBefore = Rendered;
    const TBaseElementStyle* parent = StyleAbove(*this);
    Rendered = fDisplay != dsNone && (!parent || parent->Rendered);
}

namespace {

// An answer packed with its key; a style at an address too high for the
// packing (none on the systems built for) is simply not kept.
constexpr int kAnswerKeyBits = 16;
bool Packable(const TBaseElementStyle* Found)
{
    return (reinterpret_cast<uintptr_t>(Found) >> (64 - kAnswerKeyBits)) == 0;
}
uint64_t PackAnswer(uint16_t Key, const TBaseElementStyle* Found)
{
    return uint64_t(reinterpret_cast<uintptr_t>(Found)) << kAnswerKeyBits | Key;
}

} // namespace

bool TBaseElementStyle::Known(uint16_t Key, uint64_t Stamp, const TBaseElementStyle*& Found) const
{
    static_assert(sizeof(uintptr_t) <= sizeof(uint64_t));
    if (FNearestStamp != Stamp)
        return false;
    const uint64_t* answers = NearestAnswers();
    for (uint32_t i = 0; i < FNearestCount; ++i)
        if (const uint64_t a = answers[i]; uint16_t(a) == Key) {
            Found = reinterpret_cast<const TBaseElementStyle*>(uintptr_t(a >> kAnswerKeyBits));
            return true;
        }
    return false;
}

void TBaseElementStyle::KeepAnswer(uint64_t Answer) const
{
    if (FNearestCount == FNearestCapacity) {
        // The heap block keeps the answers it holds when the count restarts
        // (a new stamp), as a vector kept its room.
        const uint32_t capacity = FNearestCapacity * 2;
        auto grown = std::make_unique<uint64_t[]>(capacity);
        std::copy(NearestAnswers(), NearestAnswers() + FNearestCount, grown.get());
        FNearestHeap = std::move(grown);
        FNearestCapacity = capacity;
    }
    (FNearestHeap ? FNearestHeap.get() : FNearestInline)[FNearestCount++] = Answer;
}

void TBaseElementStyle::Remember(uint16_t Key, uint64_t Stamp, const TBaseElementStyle* Found) const
{
    if (FNearestStamp != Stamp) {
        FNearestCount = 0;
        FNearestStamp = Stamp;
    }
    FNearestEdits = uint32_t(AnswerEdits.Value());
    if (!Packable(Found))
        return;
    KeepAnswer(PackAnswer(Key, Found));
}

const TBaseElementStyle* TBaseElementStyle::Nearest(uint16_t Key) const
{
    const uint64_t tree = FElement ? FElement->AncestryStamp() : 0;
    if (tree == 0) {
        for (const TBaseElementStyle* s = this; s; s = StyleAbove(*s))
            if (s->Settles(Key))
                return s;
        return nullptr;
    }
    // Both counts only grow, so their sum moves whenever either does.
    const uint64_t edits = AnswerEdits.Value();
    const uint64_t stamp = tree + edits;
    // Up to the first style that settles Key or already knows the answer;
    // then every style on the way learns it.
    const TBaseElementStyle* found = nullptr;
    const TBaseElementStyle* end = nullptr;
    const TBaseElementStyle* top = nullptr;
    for (const TBaseElementStyle* s = this; s; s = StyleAbove(*s)) {
        if (s->Known(Key, stamp, found)) {
            end = s;
            break;
        }
        if (s->Settles(Key)) {
            found = s;
            end = StyleAbove(*s);
            break;
        }
        top = s;
    }
    // Ended below an element without a style: that element's style, once
    // it has one, is on the way.
    if (!end && !found && top && top->FElement && top->FElement->ParentElement())
        CutAnswersAt.store(edits + 1, std::memory_order_relaxed);
    for (const TBaseElementStyle* s = this; s && s != end; s = StyleAbove(*s))
        s->Remember(Key, stamp, found);
    return found;
}

bool TBaseElementStyle::InheritMark(const TCSSValue& V)
{
    return V.IsInherit || (!V.Tokens.empty() && V.Compiled() == kCSSInheritMark);
}

// ---------------------------------------------------------------------------
// The cascade

void TBaseElementStyle::Reset()
{
    const TStyleEdit edit(*this);
    if (FBackground)
        FBackground->Reset();
    fDisplay = dsInline;
    FlowRoot = false;
    fPosition = epStatic;
    Sticky = false;
    OverflowToView = false;
    ZIndex = 0;
    Clear = 0;
    CalculatedTextStyle = {};
    WhiteSpace = wsNormal;
    CalculatedWordBreak = wbNormal;
    WordsCutAnywhere = false;
    CalculatedDirection = cdLTR;
    CalculatedOpacity = 0;
    Visibility = cvVisible;
    Zoom = 1;
    if (Animation)
        Animation->Declared = false;
}

void TBaseElementStyle::Inherit(TBaseElementStyle& s)
{
    const TStyleEdit edit(*this);
    if (s.Zoom != 1)
        Zoom = s.Zoom;
    if (FElement && FElement->IgnoreTagCase() && FElement->StyleTagName() == u"table") {
        CalculatedDirection = s.CalculatedDirection;
        return;
    }
    WhiteSpace = s.WhiteSpace;
    // Inherited, as CSS has it: a hidden box's inline content is hidden
    // unless it says otherwise.
    Visibility = s.Visibility;
    CalculatedWordBreak = s.CalculatedWordBreak;
    WordsCutAnywhere = s.WordsCutAnywhere;
    CalculatedTextStyle = s.CalculatedTextStyle;
    CalculatedDirection = s.CalculatedDirection;
}

namespace {


// The index after the ")" that closes the function whose name is at
// Index; Tokens.size() when it is not closed.
size_t AfterFunctionAt(std::span<const TCSSToken> Tokens, size_t Index)
{
    int depth = 0;
    for (size_t i = Index + 1; i < Tokens.size(); ++i) {
        if (Tokens[i].CType == ctOpenPar)
            ++depth;
        else if (Tokens[i].CType == ctClosePar && --depth == 0)
            return i + 1;
    }
    return Tokens.size();
}

bool IsVar(const TCSSToken& T)
{
    return T.CType == ctFunction && plat::SameTextASCII(T.Name, u"var");
}

// Substitutes var() in Tokens: Lookup answers the tokens of a name, null
// when it has none (it may compute them first).
template <class F> bool Substitute(std::span<const TCSSToken> Tokens, TCSSTokens& Out, const F& Lookup)
{
    for (size_t i = 0; i < Tokens.size(); ++i) {
        if (!IsVar(Tokens[i])) {
            Out.push_back(Tokens[i]);
            continue;
        }
        const size_t end = AfterFunctionAt(Tokens, i);
        // var( --name [, fallback] )
        const size_t name = i + 2;
        if (end > Tokens.size() || name >= end - 1 || Tokens[name].CType != ctIdent
            || !Tokens[name].Name.View().starts_with(u"--"))
            return false;
        if (const TCSSValueTokens* v = Lookup(Tokens[name].Name.View()))
            Out.insert(Out.end(), v->begin(), v->end());
        else if (name + 1 < end - 1 && Tokens[name + 1].CType == ctComma) {
            if (!Substitute(Tokens.subspan(name + 2, end - 1 - (name + 2)), Out, Lookup))
                return false;
        } else
            return false;
        i = end - 1;
    }
    return true;
}

// The ids a declaration of Prop sets: its own and its longhands'.
void CollectIds(const TCSSPropRec& Prop, TCSSproperties& Ids)
{
    Ids.Include(uint8_t(Prop.ID));
    for (const TCSSPropRec* sub : Prop.SubProperties)
        if (sub && !Ids.Contains(uint8_t(sub->ID)))
            CollectIds(*sub, Ids);
}

bool SameTokens(const TCSSValueTokens* A, const TCSSValueTokens* B)
{
    if (A == B)
        return true;
    if (!A || !B || A->size() != B->size())
        return false;
    if (A->Store() == B->Store() && A->First() == B->First())
        return true;
    for (size_t i = 0; i < A->size(); ++i) {
        const TCSSToken& a = (*A)[i];
        const TCSSToken& b = (*B)[i];
        if (a.CType != b.CType || a.MUnit != b.MUnit || a.Flags != b.Flags || a.StartPos != b.StartPos
            || a.EndPos != b.EndPos || a.Color() != b.Color() || a.Name.View() != b.Name.View())
            return false;
    }
    return true;
}

// The compiled answer to a declaration with var(), kept for the next element
// that asks: most elements of a page inherit the same custom properties, and
// substituting and compiling again for each of them is most of the cost of
// loading their declarations. The answer depends on nothing but the
// declaration and the values of the names it refers to (a custom property's
// value is stored substituted already), so that is the key.
struct TVarAnswer {
    // The declaration's own tokens, held: while they are, a declaration at
    // the same address with the same run is this one.
    TCSSValueTokens Tokens;
    plat::String Name;
    bool Important = false;
    const TCSSSection* Section = nullptr;
    plat::String URL;
    bool Custom = false;
    TCSSMediaSet* MediaSet = nullptr;
    // The properties the answer was made from and the values of the names
    // the declaration refers to, fallbacks included, pointing into them.
    std::shared_ptr<const TCSSCustomProperties> Props;
    std::vector<std::pair<plat::String, const TCSSValueTokens*>> Used;
    // Null when the declaration is invalid with these values.
    std::unique_ptr<TCSSSection> Rule;

    bool IsFor(const TCSSValue& V) const
    {
        const TCSSSection* s = V.Section;
        return Tokens.Store() == V.Tokens.Store() && Tokens.First() == V.Tokens.First()
            && Tokens.size() == V.Tokens.size() && Important == V.Important && Section == s
            && SameUnits(Name, V.NameText())
            && (!s || (Custom == s->Custom && MediaSet == s->MediaSet && SameUnits(URL, s->URL)));
    }

    // Every element with the declaration asks this, and a sheet's address
    // is long: compared as bytes at once, not unit by unit.
    static bool SameUnits(plat::StringView A, plat::StringView B)
    {
        return A.size() == B.size()
            && (A.empty() || std::memcmp(A.data(), B.data(), A.size() * sizeof(char16_t)) == 0);
    }
};

// Per thread: style passes of different documents may run at once. The
// styles that use an answer hold it, so that a closed document's answers
// and the token runs they hold go with its styles.
std::unordered_map<const TCSSValue*, std::weak_ptr<TVarAnswer>>& VarAnswers()
{
    thread_local std::unordered_map<const TCSSValue*, std::weak_ptr<TVarAnswer>> answers;
    return answers;
}

} // namespace

const TCSSValueTokens* TBaseElementStyle::CustomProperty(plat::StringView Name) const
{
    if (!CustomProperties)
        return nullptr;
    const auto it = CustomProperties->find(plat::String(Name));
    return it == CustomProperties->end() ? nullptr : &it->second;
}

bool TBaseElementStyle::SubstituteVariables(std::span<const TCSSToken> Tokens, TCSSTokens& Out) const
{
    return Substitute(Tokens, Out, [this](plat::StringView Name) { return CustomProperty(Name); });
}

namespace {

// The custom properties last computed on this thread from declarations of
// their own, and what they were computed from: the inherited properties
// and the element's custom declarations in order. The properties follow
// from nothing else, so the next element with the same inputs (a sibling
// that matched the same rules, as every item of a list whose rule sets a
// custom property does) takes the same object instead of copying every
// inherited property again. The declarations' token arrays are held: while
// they are, a declaration at the same address with the same run and name
// is the same declaration.
struct TCustomAnswer {
    std::shared_ptr<const TCSSCustomProperties> Inherited;
    std::vector<std::pair<PCSSValue, TCSSValueTokens>> Declared;
    std::shared_ptr<const TCSSCustomProperties> Answer;

    bool Matches(const std::shared_ptr<const TCSSCustomProperties>& AInherited,
        std::span<const PCSSValue> Custom) const
    {
        if (!Answer || Inherited != AInherited || Declared.size() != Custom.size())
            return false;
        for (size_t i = 0; i < Custom.size(); ++i) {
            const auto& [v, tokens] = Declared[i];
            const TCSSValue& c = *Custom[i];
            if (v != &c || tokens.Store() != c.Tokens.Store() || tokens.First() != c.Tokens.First()
                || tokens.size() != c.Tokens.size() || v->NameText() != c.NameText())
                return false;
        }
        return true;
    }
};

TCustomAnswer& LastCustomAnswer()
{
    thread_local TCustomAnswer answer;
    return answer;
}

} // namespace

void TBaseElementStyle::ComputeCustomProperties(std::span<const PCSSValue> WL)
{
    const TBaseElementStyle* parent = ParentStyle();
    CustomProperties = parent ? parent->CustomProperties : nullptr;
    thread_local std::vector<PCSSValue> custom;
    custom.clear();
    for (const PCSSValue V : WL)
        if (V->IsCustomProperty())
            custom.push_back(V);
    if (custom.empty())
        return;
    TCustomAnswer& last = LastCustomAnswer();
    if (last.Matches(CustomProperties, custom)) {
        CustomProperties = last.Answer;
        return;
    }
    last.Answer.reset();
    last.Inherited = CustomProperties;
    last.Declared.clear();
    for (const PCSSValue V : custom)
        last.Declared.emplace_back(V, V->Tokens);
    // The winning declaration of each name: the list ascends, so the last
    // one of a name wins.
    std::unordered_map<plat::String, PCSSValue> own;
    for (const PCSSValue V : custom)
        own[plat::String(V->NameText())] = V;
    auto computed = std::make_shared<TCSSCustomProperties>();
    if (CustomProperties)
        *computed = *CustomProperties;
    // 0 not yet computed, 1 being computed (met again: a cycle), 2 done.
    std::unordered_map<plat::String, int> state;
    std::function<const TCSSValueTokens*(plat::StringView)> lookup;
    const auto compute = [&](const plat::String& Name, const TCSSValue& V) {
        int& st = state[Name];
        if (st == 2)
            return;
        if (st == 1) {
            // Every property of a cycle is invalid.
            computed->erase(Name);
            st = 2;
            return;
        }
        st = 1;
        const plat::StringView first = V.Tokens[0].Name.View();
        const bool single = V.Tokens.size() == 1 && V.Tokens[0].CType == ctIdent;
        if (single && plat::SameTextASCII(first, u"inherit")) {
            const TCSSValueTokens* p = parent ? parent->CustomProperty(Name) : nullptr;
            if (p)
                (*computed)[Name] = *p;
            else
                computed->erase(Name);
        } else if (single && (plat::SameTextASCII(first, u"initial") || plat::SameTextASCII(first, u"unset"))) {
            computed->erase(Name);
        } else if (!V.HasVar)
            (*computed)[Name] = V.Tokens;
        else {
            TCSSTokens out;
            const bool ok = Substitute(V.Tokens.View(), out, lookup);
            if (state[Name] == 2)
                return; // part of a cycle found meanwhile
            if (ok)
                (*computed)[Name] = TCSSValueTokens(std::move(out));
            else
                computed->erase(Name);
        }
        state[Name] = 2;
    };
    lookup = [&](plat::StringView Name) -> const TCSSValueTokens* {
        const plat::String name(Name);
        if (const auto o = own.find(name); o != own.end()) {
            if (state[name] == 1) {
                state[name] = 2;
                computed->erase(name);
                return nullptr;
            }
            compute(name, *o->second);
        }
        const auto it = computed->find(name);
        return it == computed->end() ? nullptr : &it->second;
    };
    for (const auto& [name, V] : own)
        compute(name, *V);
    CustomProperties = std::move(computed);
    last.Answer = CustomProperties;
}

bool TBaseElementStyle::SubstituteMatched(std::span<const PCSSValue> WL, std::vector<PCSSValue>& Values)
{
    const bool any = std::any_of(WL.begin(), WL.end(), [](PCSSValue V) { return V->HasVar || V->IsCustomProperty(); });
    if (!any) {
        const TBaseElementStyle* parent = ParentStyle();
        CustomProperties = parent ? parent->CustomProperties : nullptr;
        return false;
    }
    ComputeCustomProperties(WL);
    Values.reserve(WL.size());
    for (const PCSSValue V : WL) {
        if (V->IsCustomProperty())
            continue;
        if (!V->HasVar) {
            Values.push_back(V);
            continue;
        }
        TCSSSection* answer = VarAnswer(*V);
        if (answer) {
            for (TCSSValue& cv : answer->CompiledValues())
                Values.push_back(&cv);
        } else if (V->Prop && V->Prop->ID != cspUnknown) {
            // Invalid at computed-value time: the property is unset, as if
            // nothing before it had been declared either.
            TCSSproperties ids;
            CollectIds(*V->Prop, ids);
            std::erase_if(Values, [&](PCSSValue E) { return ids.Contains(IdOf(*E)); });
        }
    }
    return true;
}

TCSSSection* TBaseElementStyle::VarAnswer(const TCSSValue& V)
{
    auto& answers = VarAnswers();
    const auto found = answers.find(&V);
    std::shared_ptr<TVarAnswer> held = found == answers.end() ? nullptr : found->second.lock();
    if (held && held->IsFor(V)) {
        TVarAnswer& a = *held;
        bool same = a.Props == CustomProperties;
        if (!same) {
            same = true;
            for (const auto& [name, value] : a.Used)
                if (!SameTokens(value, CustomProperty(name))) {
                    same = false;
                    break;
                }
            if (same) {
                // The next element most likely has these very properties.
                a.Props = CustomProperties;
                for (auto& [name, value] : a.Used)
                    value = CustomProperty(name);
            }
        }
        if (same) {
            TCSSSection* rule = a.Rule.get();
            FVarRules.emplace_back(std::move(held), rule);
            return rule;
        }
    }
    // Answers of freed styles are swept now and then, less often the more
    // stay alive.
    thread_local size_t sweepAt = 4096;
    if (found == answers.end() && answers.size() >= sweepAt) {
        std::erase_if(answers, [](const auto& E) { return E.second.expired(); });
        sweepAt = std::max<size_t>(4096, answers.size() * 2);
    }
    // Not made with make_shared: an expired entry keeps only its counts.
    held.reset(new TVarAnswer());
    answers[&V] = held;
    TVarAnswer& a = *held;
    a.Tokens = V.Tokens;
    a.Name = plat::String(V.NameText());
    a.Important = V.Important;
    a.Section = V.Section;
    if (V.Section) {
        a.URL = V.Section->URL;
        a.Custom = V.Section->Custom;
        a.MediaSet = V.Section->MediaSet;
    }
    a.Props = CustomProperties;
    const std::span<const TCSSToken> src = V.Tokens.View();
    for (size_t i = 0; i + 2 < src.size(); ++i)
        if (IsVar(src[i]) && src[i + 2].CType == ctIdent) {
            const plat::StringView name = src[i + 2].Name.View();
            a.Used.emplace_back(plat::String(name), CustomProperty(name));
        }
    a.Rule = CompileSubstituted(V);
    TCSSSection* rule = a.Rule.get();
    FVarRules.emplace_back(std::move(held), rule);
    return rule;
}

std::unique_ptr<TCSSSection> TBaseElementStyle::CompileSubstituted(const TCSSValue& Declared) const
{
    const TCSSValue* V = &Declared;
    {
        TCSSTokens tokens;
        bool ok = SubstituteVariables(V->Tokens.View(), tokens) && !tokens.empty();
        if (ok) {
            auto rule = std::make_unique<TCSSSection>(true);
            if (V->Section) {
                rule->URL = V->Section->URL;
                rule->Custom = V->Section->Custom;
                rule->MediaSet = V->Section->MediaSet;
            }
            TCSSValue& nv = rule->Values.emplace_back();
            nv.SetNameText(V->NameText());
            nv.Tokens = TCSSValueTokens(std::move(tokens));
            nv.Important = V->Important;
            nv.Section = rule.get();
            ok = CompileDeclaration(nv, rule.get());
            if (ok) {
                rule->Compile();
                for (TCSSValue& cv : rule->CompiledValues())
                    cv.Section = rule.get();
                return rule;
            }
        }
    }
    return nullptr;
}

namespace {

// Whether V's applier leaves something in an object the style keeps from
// load to load (its background, transitions, animation, the element's
// counters), which a copy of the loaded fields would not carry.
bool AppliesToOwnObjects(const TCSSValue& V)
{
    switch (V.Applier) {
    case capNone:
    case capDisplay:
    case capFontWeight:
    case capWhiteSpace: return false;
    case capBackground: return true;
    case capGeneral: break;
    }
    switch (IdOf(V)) {
    case cspPosition:
    case cspTextDecorationLine:
    case cspTextDecoration:
    case cspFontStyle:
    // Reset has already emptied the stops it clears.
    case cspBackgroundColor:
    case cspVisibility:
    case cspZIndex:
    case cspDirection:
    case cspWordWrap:
    case cspWordBreak:
    case cspZoom:
    case cspHyphens:
    case cspClear: return false;
    default: return true;
    }
}

} // namespace

TCSSDirection TBaseElementStyle::OwnDirection(std::span<const PCSSValue> WL) const
{
    // The declaration of highest weight decides, as the load below will.
    for (size_t i = WL.size(); i-- > 0;)
        if (IdOf(*WL[i]) == cspDirection) {
            if (InheritMark(*WL[i]))
                break;
            const uint8_t d = OrdinalOf(*WL[i]);
            return d == cdRTL ? cdRTL : cdLTR;
        }
    return CalculatedDirection;
}

bool TBaseElementStyle::LoadProps(const TCSSMatchedValues& Matched, bool Append)
{
    const TStyleEdit edit(*this);
    // The lists of the thread's last load, reused: every element loads, and
    // two fresh arrays each cost more than filling them. A load inside a
    // load (none is known) takes arrays of its own.
    thread_local std::vector<PCSSValue> keptMatched, keptSubstituted;
    thread_local bool keptInUse = false;
    std::vector<PCSSValue> ownMatched, ownSubstituted;
    const bool reuse = !keptInUse;
    std::vector<PCSSValue>& matched = reuse ? keptMatched : ownMatched;
    std::vector<PCSSValue>& substituted = reuse ? keptSubstituted : ownSubstituted;
    struct TRelease {
        bool Reuse;
        ~TRelease()
        {
            if (Reuse)
                keptInUse = false;
        }
    } release { reuse };
    keptInUse = true;
    matched.clear();
    substituted.clear();
    Matched.AppendTo(matched);
    if (!Append) {
        FVarRulesBefore = std::move(FVarRules);
        FVarRules.clear();
    }
    const std::span<const PCSSValue> WL
        = !Append && SubstituteMatched(matched, substituted) ? std::span<const PCSSValue>(substituted) : matched;
    const int count = int(WL.size());
    // The longhands of logical properties for the other direction are not
    // this element's.
    const uint8_t otherFlow = OwnDirection(WL) == cdRTL ? TCSSValue::kFlowLTR : TCSSValue::kFlowRTL;
    if (!Append) {
        FProps.clear();
        PropertySet.Clear();
        if (count == 0) {
            UpdateGeneralProps();
            return true;
        }
        // Highest weight first: the first entry of an id wins. The style
        // keeps room for the winners alone: a page's rules declare much
        // again, and room for the losers would stay with every style.
        thread_local std::vector<PCSSValue> winners;
        winners.clear();
        for (int i = count - 1; i >= 0; --i) {
            const PCSSValue V = WL[size_t(i)];
            const uint8_t id = IdOf(*V);
            if (PropertySet.Contains(id) || V->Flow == otherFlow)
                continue;
            winners.push_back(V);
            PropertySet.Include(id);
        }
        FProps.assign(winners.begin(), winners.end());
    } else {
        std::vector<PCSSValue> front;
        front.reserve(size_t(count));
        for (int i = count - 1; i >= 0; --i) {
            const PCSSValue V = WL[size_t(i)];
            if (V->IsCustomProperty() || V->Flow == otherFlow)
                continue;
            front.push_back(V);
            PropertySet.Include(IdOf(*V));
        }
        FProps.insert(FProps.begin(), front.begin(), front.end());
    }
    // Lowest weight first, so that the winning declaration decides whether
    // its id counts as present and its applier runs last.
    bool fieldsOnly = true;
    for (int i = 0; i < count; ++i) {
        const PCSSValue V = WL[size_t(i)];
        if (V->IsCustomProperty() || V->Flow == otherFlow)
            continue;
        if (fieldsOnly && AppliesToOwnObjects(*V))
            fieldsOnly = false;
        const uint8_t id = IdOf(*V);
        if (V->Prop && V->Prop->PropType == cptLength && (id < cspMarginLeft || id > cspMargin)
            && V->Measure().GetAuto()
            // A padding's "inherit" is read through to the parent's length.
            && !(id >= cspPaddingLeft && id <= cspPadding && InheritMark(*V)))
            PropertySet.Exclude(id);
        else
            PropertySet.Include(id);
        RunApplier(*V);
    }
    // (A loaded copy, TakeLoaded, holds a set noted here already.)
    NoteDeclared(PropertySet);
    UpdateGeneralProps();
    return fieldsOnly;
}

void TBaseElementStyle::KeepLoaded(TLoadedStyle& Out) const
{
    Out.Props = FProps;
    Out.PropertySet = PropertySet;
    Out.GeneralProps = GeneralProps;
    Out.RelativeProps = RelativeProps;
    Out.Display = fDisplay;
    Out.FlowRoot = FlowRoot;
    Out.Sticky = Sticky;
    Out.Position = fPosition;
    Out.Clear = Clear;
    Out.ZIndex = ZIndex;
    Out.TextStyle = CalculatedTextStyle;
    Out.Zoom = Zoom;
    Out.IntFontSize = IntFontSize;
    Out.WhiteSpace = WhiteSpace;
    Out.WordBreak = CalculatedWordBreak;
    Out.WordsCutAnywhere = WordsCutAnywhere;
    Out.Direction = CalculatedDirection;
    Out.Visibility = Visibility;
    Out.CustomProperties = CustomProperties;
    Out.VarRules = FVarRules;
}

void TBaseElementStyle::TakeLoaded(const TLoadedStyle& Loaded)
{
    const TStyleEdit edit(*this);
    // As a load does: the snapshot may still point into the rules before.
    FVarRulesBefore = std::move(FVarRules);
    FVarRules = Loaded.VarRules;
    FProps.assign(Loaded.Props.begin(), Loaded.Props.end());
    PropertySet = Loaded.PropertySet;
    GeneralProps = Loaded.GeneralProps;
    RelativeProps = Loaded.RelativeProps;
    fDisplay = Loaded.Display;
    FlowRoot = Loaded.FlowRoot;
    Sticky = Loaded.Sticky;
    fPosition = Loaded.Position;
    Clear = Loaded.Clear;
    ZIndex = Loaded.ZIndex;
    CalculatedTextStyle = Loaded.TextStyle;
    Zoom = Loaded.Zoom;
    IntFontSize = Loaded.IntFontSize;
    WhiteSpace = Loaded.WhiteSpace;
    CalculatedWordBreak = Loaded.WordBreak;
    WordsCutAnywhere = Loaded.WordsCutAnywhere;
    CalculatedDirection = Loaded.Direction;
    Visibility = Loaded.Visibility;
    CustomProperties = Loaded.CustomProperties;
}

void TBaseElementStyle::RunApplier(const TCSSValue& V)
{
    if (V.Applier == capNone)
        return;
    TCSSTokenSequence TS = ValueCursor(V);
    switch (V.Applier) {
    case capGeneral: ApplyValue(V, TS); break;
    case capBackground: ApplyBackground(*this, V, TS); break;
    case capDisplay: ApplyDisplay(*this, V, TS); break;
    case capFontWeight: ApplyFontWeight(*this, V, TS); break;
    case capWhiteSpace: ApplyWhiteSpace(*this, V, TS); break;
    case capNone: break;
    }
}

void TBaseElementStyle::UpdateGeneralProps()
{
    GeneralProps = {};
    RelativeProps = {};
    for (const PCSSValue E : FProps) {
        const uint8_t id = IdOf(*E);
        switch (id) {
        case cspMarginLeft:
        case cspMarginTop:
        case cspMarginRight:
        case cspMarginBottom:
        case cspPaddingLeft:
        case cspPaddingTop:
        case cspPaddingRight:
        case cspPaddingBottom: {
            const bool margin = id <= cspMarginBottom;
            const TCSSGeneralProperty group = margin ? cgMargin : cgPadding;
            if (InheritMark(*E)) {
                // The parent's length, whatever it is: the group counts as
                // the parent's does.
                if (const TBaseElementStyle* parent = ParentStyle(); parent && parent->GeneralProps.Contains(group)) {
                    GeneralProps.Include(group);
                    if (parent->RelativeProps.Contains(group))
                        RelativeProps.Include(group);
                }
                break;
            }
            if (!margin && E->Measure().GetAuto())
                break;
            if (E->Measure().FValue != 0 || E->Measure().Calc) {
                GeneralProps.Include(group);
                if (E->Measure().FMUnit == muPercent)
                    RelativeProps.Include(group);
            }
            break;
        }
        case cspBorderStyle:
        case cspBorderTopStyle:
        case cspBorderRightStyle:
        case cspBorderBottomStyle:
        case cspBorderLeftStyle:
            if (OrdinalOf(*E) != lsNone)
                GeneralProps.Include(cgBorder);
            break;
        case cspBorderRadius: GeneralProps.Include(cgBorder); break;
        case cspBackgroundColor:
            if (!InheritMark(*E))
                GeneralProps.Include(cgBackground);
            else if (const TBaseElementStyle* parent = ParentStyle();
                     parent && parent->GeneralProps.Contains(cgBackground))
                GeneralProps.Include(cgBackground);
            break;
        case cspBackgroundImage: GeneralProps.Include(cgBackground); break;
        default: break;
        }
    }
    if (!AnyPresent({ cspBorder, cspBorderTop, cspBorderRight, cspBorderBottom, cspBorderLeft }))
        return;
    for (int side = bsdTop; side <= bsdLeft; ++side)
        if (BorderSideWidth(TBoxSide(side)).FValue != 0) {
            GeneralProps.Include(cgBorder);
            return;
        }
}

template <class E> E TBaseElementStyle::AppliedKeyword(const TCSSValue& V, E TBaseElementStyle::*Field, E Default) const
{
    if (!InheritMark(V))
        return E(OrdinalOf(V));
    const TBaseElementStyle* parent = ParentStyle();
    return parent ? parent->*Field : Default;
}

void TBaseElementStyle::ApplyValue(const TCSSValue& V, TCSSTokenSequence& TS)
{
    if (V.Name().size() < 2 || V.Tokens.empty())
        return;
    if (IsFunction(TS, u"var"))
        ResolveVariables(TS);
    const plat::StringView text = TS.Eof ? plat::StringView() : TS.T->Name.View();
    const uint32_t value = V.Compiled();
    const uint8_t ordinal = uint8_t(value & 0xFF);
    const bool inherit = InheritMark(V);
    TBaseElementStyle* parent = ParentStyle();
    using FS = TQzFontStyle;
    switch (IdOf(V)) {
    case cspPosition: {
        const TElementPosition p = AppliedKeyword(V, &TBaseElementStyle::fPosition, epStatic);
        const TBaseElementStyle* from = InheritMark(V) ? ParentStyle() : nullptr;
        Sticky = p == epSticky || (from && from->Sticky);
        fPosition = p == epSticky ? epRelative : p;
        break;
    }
    case cspTransition: ApplyTransition(*this, TS); break;
    case cspTextDecorationLine:
        if (inherit) {
            if (parent) {
                if (parent->CalculatedTextStyle.Contains(FS::qfsUnderline))
                    CalculatedTextStyle.Include(FS::qfsUnderline);
                else
                    CalculatedTextStyle.Exclude(FS::qfsUnderline);
            }
        } else if (ordinal == tlUnderline)
            CalculatedTextStyle.Include(FS::qfsUnderline);
        else if (ordinal == tlLineThrough)
            CalculatedTextStyle.Include(FS::qfsStrikeOut);
        else if (ordinal == tlNone)
            CalculatedTextStyle.Exclude(FS::qfsUnderline).Exclude(FS::qfsStrikeOut);
        break;
    case cspTextDecoration:
        CalculatedTextStyle.Exclude(FS::qfsUnderline).Exclude(FS::qfsStrikeOut);
        if (value == kCSSInheritMark) {
            if (parent)
                CalculatedTextStyle = parent->CalculatedTextStyle;
        } else
            CalculatedTextStyle = TQzFontStyles::FromBits(CalculatedTextStyle.Bits() | ordinal);
        break;
    case cspFontStyle:
        // "inherit" keeps the parent's slant, which Inherit copied.
        if (inherit) {
            if (parent && parent->CalculatedTextStyle.Contains(FS::qfsItalic))
                CalculatedTextStyle.Include(FS::qfsItalic);
            else
                CalculatedTextStyle.Exclude(FS::qfsItalic);
        } else if (plat::SameTextASCII(text, u"italic"))
            CalculatedTextStyle.Include(FS::qfsItalic);
        else
            CalculatedTextStyle.Exclude(FS::qfsItalic);
        break;
    case cspBackgroundColor:
        // A colour alone needs no background object (a new one has no
        // stops): most styles with a background have nothing else.
        if (FBackground)
            FBackground->Gradient.Stops.clear();
        break;
    case cspBackgroundImage:
        Background().Parse(TS);
        if (V.Section)
            Background().BaseUrl = V.Section->URL;
        break;
    case cspBackgroundPositionX: Background().PositionX.Decode(TS); break;
    case cspbackgroundPositionY: Background().PositionY.Decode(TS); break;
    case cspBackgroundPosition: {
        TElementBackground& b = Background();
        const bool vertical = text == u"top" || text == u"bottom";
        (vertical ? b.PositionY : b.PositionX).Decode(TS);
        if (TS.Next())
            (vertical ? b.PositionX : b.PositionY).Decode(TS);
        break;
    }
    case cspBackgroundAttachment: {
        TBackgroundAttachment a = baScroll;
        if (TryNameToEnum(u"ba", text, CSSEnumType<TBackgroundAttachment>(), a))
            Background().Attachment = a;
        break;
    }
    case cspBackgroundSize: {
        TElementBackground& b = Background();
        if (text == u"cover")
            b.Size = bsCover;
        else if (text == u"contain")
            b.Size = bsContain;
        else
            b.SizeX.Decode(TS);
        if (TS.Next())
            b.SizeY.Decode(TS);
        break;
    }
    case cspVisibility: Visibility = AppliedKeyword(V, &TBaseElementStyle::Visibility, cvVisible); break;
    case cspZIndex:
        if (inherit)
            ZIndex = parent ? parent->ZIndex : 0;
        else
            // Limited both ways: a huge negative value must not wrap round.
            ZIndex = RoundToInt32(std::clamp<double>(Number(V), -double(kZIndexLimit), kZIndexLimit));
        break;
    case cspDirection: CalculatedDirection = AppliedKeyword(V, &TBaseElementStyle::CalculatedDirection, cdLTR); break;
    case cspWordWrap:
        // "anywhere" breaks lines as "break-word" does, and its words also
        // stop setting the narrowest width.
        if (!inherit) {
            WordsCutAnywhere = ordinal == wwAnywhere;
            if (ordinal == wwBreakWord || ordinal == wwAnywhere)
                CalculatedWordBreak = wbBreakWord;
        }
        break;
    case cspWordBreak:
        CalculatedWordBreak = AppliedKeyword(V, &TBaseElementStyle::CalculatedWordBreak, wbNormal);
        break;
    case cspZoom:
        if (inherit)
            Zoom = parent ? parent->Zoom : 1;
        else if (V.Tokens[0].CType == ctPercentage)
            Zoom = Number(V) / 100;
        else
            Zoom = Number(V);
        break;
    case cspHyphens:
        if (!inherit && ordinal == chAuto)
            CalculatedWordBreak = wbHyphens;
        break;
    case cspAnimation: ApplyAnimation(*this, TS); break;
    case cspAnimationName: EnsureAnimation().Name = text; break;
    case cspAnimationDuration: EnsureAnimation().Duration = CSSTimeMilliseconds(Number(V), V.Tokens[0].MUnit); break;
    case cspAnimationTimingFunction: {
        TCSSTiming timing = tmEase;
        if (TryNameToEnum(u"tm", text, CSSEnumType<TCSSTiming>(), timing))
            EnsureAnimation().Timing = timing;
        break;
    }
    case cspClear:
        if (text == u"left")
            Clear = 1;
        else if (text == u"right")
            Clear = 2;
        else if (text == u"both")
            Clear = 3;
        break;
    case cspCounterReset:
        if (FElement)
            FElement->CounterStep(text, V.Tokens.size() >= 2 ? RoundToInt32(V.Tokens[1].AsFloat()) : 0, true);
        break;
    case cspCounterIncrement:
        if (FElement)
            FElement->CounterStep(text, 0, false);
        break;
    case cspTransitionDuration:
        if (Transitions) {
            const int32_t ms = CSSTimeMilliseconds(Number(V), V.Tokens[0].MUnit);
            for (int i = 0; i < Transitions->Count(); ++i)
                static_cast<TCSSTransition*>(Transitions->GetObject(i))->Duration = ms;
        }
        break;
    default: break;
    }
}

void TBaseElementStyle::ResolveVariables(TCSSTokenSequence& TS)
{
    // The rest of the sequence from the var() function on, substituted.
    if (TS.Eof || !TS.FTokens)
        return;
    TCSSTokens out;
    if (SubstituteVariables(std::span<const TCSSToken>(TS.FTokens + TS.Index, size_t(TS.Count - TS.Index)), out))
        TS.InitStore(std::move(out));
}

void TBaseElementStyle::ApplyDisplay(TBaseElementStyle& S, const TCSSValue& V, TCSSTokenSequence& TS)
{
    (void)TS;
    const TDisplayStyle d = S.AppliedKeyword(V, &TBaseElementStyle::fDisplay, dsInline);
    S.FlowRoot = d == dsFlowRoot;
    S.fDisplay = S.FlowRoot ? dsBlock : d;
}

void TBaseElementStyle::ApplyWhiteSpace(TBaseElementStyle& S, const TCSSValue& V, TCSSTokenSequence& TS)
{
    (void)TS;
    S.WhiteSpace = S.AppliedKeyword(V, &TBaseElementStyle::WhiteSpace, wsNormal);
}

void TBaseElementStyle::ApplyBackground(TBaseElementStyle& S, const TCSSValue& V, TCSSTokenSequence& TS)
{
    (void)V;
    S.Background().Parse(TS);
}

void TBaseElementStyle::ApplyFontWeight(TBaseElementStyle& S, const TCSSValue& V, TCSSTokenSequence& TS)
{
    (void)TS;
    using FS = TQzFontStyle;
    if (V.Tokens.empty())
        return;
    const TCSSToken& t = V.Tokens[0];
    TQzFontStyles& style = S.CalculatedTextStyle;
    if (t.CType == ctIdent) {
        if (InheritMark(V)) {
            // The parent's boldness, which Inherit copied.
            const TBaseElementStyle* parent = S.ParentStyle();
            if (parent && parent->CalculatedTextStyle.Contains(FS::qfsBold))
                style.Include(FS::qfsBold);
            else
                style.Exclude(FS::qfsBold);
            return;
        }
        switch (OrdinalOf(V)) {
        case fwBold:
        case fwBolder: style.Include(FS::qfsBold); break;
        case fwLighter: style.Exclude(FS::qfsBold).Include(FS::qfsLight); break;
        default: style.Exclude(FS::qfsBold);
        }
    } else if (t.CType == ctNumber) {
        int32_t weight = 0;
        if (!plat::TryStrToInt(t.Name, weight))
            return;
        if (weight > 600)
            style.Include(FS::qfsBold);
        else {
            style.Exclude(FS::qfsBold);
            if (weight < 300)
                style.Include(FS::qfsUltraLight);
            else if (weight < 400)
                style.Include(FS::qfsLight);
        }
    } else
        style.Exclude(FS::qfsBold);
}

TCSSAnimation& TBaseElementStyle::EnsureAnimation()
{
    if (!Animation) {
        Animation = std::make_unique<TCSSAnimation>();
        Animation->IterationCount = 1;
    }
    Animation->Declared = true;
    return *Animation;
}

TCSSTransition* TBaseElementStyle::FindTransition(plat::StringView Name) const
{
    int index = 0;
    if (!Transitions || !Transitions->Find(plat::String(Name), index))
        return nullptr;
    return static_cast<TCSSTransition*>(Transitions->GetObject(index));
}

void TBaseElementStyle::AddTransition(const plat::String& Name, std::unique_ptr<TCSSTransition> T)
{
    if (!Transitions) {
        Transitions = std::make_unique<TFastStringList>();
        Transitions->SetSorted(true);
    }
    Transitions->AddObject(Name, T.release());
}

void TBaseElementStyle::DeleteProps(const TCSSproperties& Props)
{
    // Nothing to delete is no edit.
    if ((PropertySet & Props).Empty()
        && std::none_of(FProps.begin(), FProps.end(), [&](const auto& P) { return Props.Contains(IdOf(*P)); }))
        return;
    const TStyleEdit edit(*this);
    for (size_t i = FProps.size(); i-- > 0;)
        if (Props.Contains(IdOf(*FProps[i])))
            FProps.erase(FProps.begin() + std::ptrdiff_t(i));
    PropertySet -= Props;
}

void TBaseElementStyle::ForgetProps()
{
    const TStyleEdit edit(*this);
    PropertySet = {};
    FProps.clear();
}

bool TBaseElementStyle::ApplyPseudoClass(int PClass, bool Add)
{
    const uint32_t bit = uint32_t(1) << (unsigned(PClass) & 31);
    if (((CurrentPC & bit) != 0) == Add)
        return false;
    if (Add)
        CurrentPC |= bit;
    else
        CurrentPC &= ~bit;
    if (FElement) {
        if (TStyleElement* parent = FElement->ParentElement())
            parent->StyleChanged(false);
        FElement->StyleChanged(false);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Lookup

PCSSValue TBaseElementStyle::FindOwnProp(int PropID) const
{
    const uint8_t id = uint8_t(PropID);
    for (const PCSSValue E : FProps)
        if (IdOf(*E) == id)
            return E;
    return nullptr;
}

PCSSValue TBaseElementStyle::FindProp(int PropID, bool AInherited) const
{
    if (!AInherited)
        return Present(PropID) ? FindOwnProp(PropID) : nullptr;
    const TBaseElementStyle* s = Nearest(uint8_t(PropID));
    return s ? s->FindOwnProp(PropID) : nullptr;
}

bool TBaseElementStyle::GetNumberProp(int PropID, float& Res, bool AInherit, bool ATransitions) const
{
    if (!AInherit && !Present(PropID))
        return false;
    for (const TBaseElementStyle* s = this; s; s = StyleAbove(*s)) {
        if (ATransitions && s->Transitions && s->GetTransitionNumber(PropID, Res))
            return true;
        if (s->Present(PropID))
            if (const PCSSValue E = s->FindOwnProp(PropID)) {
                // "inherit" asks the parent instead of reading the mark as
                // a number.
                if (!InheritMark(*E)) {
                    Res = Number(*E);
                    return true;
                }
                AInherit = true;
            }
        if (!AInherit)
            return false;
    }
    return false;
}

bool TBaseElementStyle::GetColorProp(int PropID, uint32_t& Res, bool AInherit, bool ATransitions) const
{
    if (!AInherit && !Present(PropID))
        return false;
    const TBaseElementStyle* s = this;
    for (; s; s = StyleAbove(*s)) {
        if (ATransitions && s->Transitions && s->GetTransitionColor(PropID, Res))
            return true;
        if (s->Present(PropID)) {
            if (const PCSSValue E = s->FindOwnProp(PropID); E && !E->Tokens.empty()) {
                if (!InheritMark(*E)) {
                    const TCSSToken& first = E->Tokens[0];
                    if (first.CType == ctFunction && plat::SameTextASCII(first.Name, u"var")) {
                        // Resolved on a copy: the rule keeps its tokens as written.
                        TCSSTokenSequence TS;
                        TS.InitStore(E->Tokens.ToVector());
                        const_cast<TBaseElementStyle*>(s)->ResolveVariables(TS);
                        uint32_t c = Res;
                        if (TS.ReadColor(c))
                            Res = c;
                    } else
                        Res = E->Compiled();
                    return true;
                }
                AInherit = true;
            }
        } else if (!AInherit)
            return false;
    }
    if (uint8_t(PropID) == cspColor && FElement) {
        Res = FElement->GetDefaultTextColor();
        return true;
    }
    return false;
}

void TBaseElementStyle::GetMeasureProp(int PropID, TMeasure& M, const float* Parent, bool AInherited, bool ATransitions)
{
    M.Init(this);
    M.FMUnit = muPX;
    M.Flags = { mfInitial };
    M.Parent = Parent;
    // A running transition wins, also for a property no longer declared
    // (it is on its way back to its default).
    if (ATransitions && Transitions && GetTransitionMeasure(PropID, M))
        return;
    if (!AInherited && !Present(PropID))
        return;
    const TBaseElementStyle* s = AInherited ? Nearest(uint8_t(PropID)) : this;
    PCSSValue E = s ? s->FindOwnProp(PropID) : nullptr;
    // "inherit" takes the value of the nearest ancestor above the entry's
    // style that sets one.
    while (E && E->IsInherit) {
        s = s->ParentStyle();
        s = s ? s->Nearest(uint8_t(PropID)) : nullptr;
        E = s ? s->FindOwnProp(PropID) : nullptr;
    }
    if (!E || E->IsInherit)
        return;
    CopyMeasure(M, E->Measure());
}

float* TBaseElementStyle::OwnInnerWidth() const
{
    return FElement ? FElement->InnerWidthRef() : nullptr;
}

float* TBaseElementStyle::OwnInnerHeight() const
{
    return FElement ? FElement->InnerHeightRef() : nullptr;
}

float* TBaseElementStyle::ContainerInnerWidth() const
{
    TStyleElement* c = FElement ? FElement->Container() : nullptr;
    return c ? c->InnerWidthRef() : nullptr;
}

float* TBaseElementStyle::ContainerInnerHeight() const
{
    TStyleElement* c = FElement ? FElement->Container() : nullptr;
    return c ? c->InnerHeightRef() : nullptr;
}

float TBaseElementStyle::GetOwnLengthPx(int PropID)
{
    float v = 0;
    if (Transitions && GetTransitionNumber(PropID, v))
        return v;
    // "inherit" takes the parent's value: em counts in the font of the
    // style that set it, a percentage of this box's container.
    const TBaseElementStyle* from = nullptr;
    const PCSSValue E = detail::OwnEntryThroughInherit(*this, PropID, from);
    if (!E)
        return 0;
    TMeasure m = E->Measure();
    auto bound = [&]() {
        m.Style = this;
        m.Parent = ContainerInnerWidth();
        return m.AsPixels();
    };
    if (m.Calc)
        return bound();
    v = m.FValue;
    switch (m.FMUnit) {
    case muPX:
    case muNone: return v;
    case muIN: return v * 96;
    case muMM: return float(double(v) * 96 / 25.4);
    case muPt: return v * 96 / 72;
    case muCM: return float(double(v) * 96 / 2.54);
    case muEM: return v * from->IntFontSize;
    case muEX:
    case muCH: return v * from->IntFontSize / 2;
    case muPC: return v * 96 / 6;
    default: return SameSingle(v, 0) ? 0 : bound();
    }
}

const float* TBaseElementStyle::GetPropParent(const TCSSPropRec& Prop) const
{
    switch (Prop.PercentRef) {
    case prOwnWidth: return OwnInnerWidth();
    case prOwnHeight: return OwnInnerHeight();
    case prFontSize: return &IntFontSize;
    case prContainerWidth: return ContainerInnerWidth();
    case prContainerHeight: return ContainerInnerHeight();
    }
    return nullptr;
}

namespace {

// The first transition of the property decides; nil when it is not running
// or there is none.
const TCSSTransition* RunningTransition(const TFastStringList* transitions, int PropID)
{
    if (!transitions)
        return nullptr;
    const uint8_t id = uint8_t(PropID);
    for (int i = 0; i < transitions->Count(); ++i) {
        const auto* t = static_cast<const TCSSTransition*>(transitions->GetObject(i));
        if (t && t->Prop && t->Prop->ID == id)
            return t->Running ? t : nullptr;
    }
    return nullptr;
}

} // namespace

bool TBaseElementStyle::GetTransitionColor(int PropID, uint32_t& Res) const
{
    const TCSSTransition* t = RunningTransition(Transitions.get(), PropID);
    if (t)
        Res = t->CurrentColor;
    return t != nullptr;
}

bool TBaseElementStyle::GetTransitionNumber(int PropID, float& Res) const
{
    const TCSSTransition* t = RunningTransition(Transitions.get(), PropID);
    if (t)
        Res = t->CurrentValue;
    return t != nullptr;
}

bool TBaseElementStyle::GetTransitionMeasure(int PropID, TMeasure& M)
{
    const TCSSTransition* t = RunningTransition(Transitions.get(), PropID);
    if (t) {
        const float v = t->CurrentValue;
        M.SetPixels(Zoom != 0 ? v / Zoom : v);
    }
    return t != nullptr;
}

// ---------------------------------------------------------------------------
// Change detection

void TBaseElementStyle::SaveLastProps()
{
    FLastProps.resize(FProps.size());
    for (size_t i = 0; i < FProps.size(); ++i) {
        const PCSSValue E = FProps[i];
        TCSSPropValueRec& r = FLastProps[i];
        r = TCSSPropValueRec {};
        r.Entry = E;
        r.Prop = E->Prop;
        if (!r.Prop || r.Prop->ID == cspUnknown)
            continue;
        switch (r.Prop->PropType) {
        case cptLength: {
            TMeasure m = AutoMeasure(this);
            m.Parent = GetPropParent(*r.Prop);
            if (!E->Tokens.empty()) {
                TCSSTokenSequence TS;
                TS.Init(E->Tokens.Walk());
                m.Decode(TS);
            }
            r.Value = std::bit_cast<uint32_t>(m.AsPixels());
            r.Value2 = m.FValue;
            break;
        }
        case cptNumber:
        case cptColor:
        case cptEnum:
            if (!E->Tokens.empty())
                r.Value = E->Compiled();
            break;
        case cptComplex:
        case cptString:
            // Text values change with their tokens: font-family and content
            // are compared like the complex ones.
            r.Value = CSSValueHash(*E);
            break;
        }
    }
}

namespace {

// The property's value differs from the snapshot record.
bool ValueChanged(const TCSSValue& E, const TCSSPropValueRec& r)
{
    const uint32_t first = E.Tokens.empty() ? 0 : E.Compiled();
    switch (E.Prop->PropType) {
    case cptLength: {
        const TMeasure m = E.Measure();
        return !m.Calc && !SameSingle(m.FValue, r.Value2);
    }
    case cptNumber: return !SameSingle(std::bit_cast<float>(first), std::bit_cast<float>(r.Value));
    case cptColor:
    case cptEnum: return first != r.Value;
    // By the text: a value substituted for var() is a record of its own on
    // every pass.
    case cptComplex: return CSSValueHash(E) != r.Value;
    // Text values (font-family, content) change with their text.
    case cptString: return CSSValueHash(E) != r.Value;
    }
    return false;
}

} // namespace

bool TBaseElementStyle::StyleChanged(bool& NeedRecalc, bool& NeedRepaint)
{
    if (FProps.empty()) {
        if (FLastProps.empty())
            return false;
        NeedRepaint = true;
        for (const TCSSPropValueRec& r : FLastProps)
            if (r.Prop && r.Prop->AffectsLayout) {
                NeedRecalc = true;
                return true;
            }
        return false;
    }
    bool result = false;
    TCSSproperties seen;
    for (const PCSSValue E : FProps) {
        const uint8_t id = IdOf(*E);
        if (id == cspUnknown || seen.Contains(id))
            continue;
        seen.Include(id);
        const TCSSPropValueRec* rec = detail::SnapshotOf(FLastProps, E->Prop);
        if (rec && !ValueChanged(*E, *rec))
            continue;
        NeedRepaint = true;
        result = true;
        if (E->Prop->AffectsLayout) {
            NeedRecalc = true;
            return true;
        }
    }
    for (const TCSSPropValueRec& r : FLastProps) {
        if (!r.Prop || r.Prop->ID == cspUnknown || seen.Contains(r.Prop->ID))
            continue;
        seen.Include(r.Prop->ID);
        NeedRepaint = true;
        result = true;
        if (r.Prop->AffectsLayout) {
            NeedRecalc = true;
            return true;
        }
    }
    return result;
}

bool TBaseElementStyle::SameAs(TBaseElementStyle& S, bool Force)
{
    if (Force)
        return true;
    if (FProps.size() != FLastProps.size())
        return false;
    if (!FBackground && !S.FBackground)
        return true;
    const TElementBackground& a = Background();
    const TElementBackground& b = S.Background();
    const bool sameStops = (a.Gradient.Stops.empty() && b.Gradient.Stops.empty()) || &a == &b;
    return sameStops && a.Url == b.Url;
}

void TBaseElementStyle::SetLastPropValue(plat::StringView PropName, double AValue)
{
    TCSSPropRec* R = FindCSSProp(PropName);
    if (!R)
        return;
    auto store = [&](TCSSPropValueRec& r) {
        if (R->PropType == cptLength) {
            r.Value = std::bit_cast<uint32_t>(float(AValue));
            r.Value2 = float(AValue);
        } else if (R->PropType == cptNumber)
            // Numbers are read back as Singles.
            r.Value = std::bit_cast<uint32_t>(float(AValue));
        else
            r.Value = uint32_t(int32_t(std::lround(AValue)));
    };
    for (TCSSPropValueRec& r : FLastProps)
        if (r.Prop == R) {
            store(r);
            return;
        }
    for (const PCSSValue E : FProps)
        if (E->Prop == R) {
            TCSSPropValueRec r;
            r.Entry = E;
            r.Prop = R;
            store(r);
            FLastProps.push_back(r);
            return;
        }
}

namespace {

const TCSSPropValueRec* LastRecord(const TBaseElementStyle& s, int PropID)
{
    const uint8_t id = uint8_t(PropID);
    for (const TCSSPropValueRec& r : s.FLastProps)
        if (r.Prop && r.Prop->ID == id)
            return &r;
    return nullptr;
}

} // namespace

uint32_t TBaseElementStyle::GetLastColorProp(int PropID, bool AInherit) const
{
    for (const TBaseElementStyle* s = this; s; s = s->ParentStyle()) {
        if (const TCSSPropValueRec* r = LastRecord(*s, PropID))
            return r->Value;
        if (!AInherit)
            return 0;
    }
    if (uint8_t(PropID) == cspColor && FElement)
        return FElement->GetDefaultTextColor();
    return 0;
}

bool TBaseElementStyle::GetLastNumberProp(int PropID, float& Res, bool AInherit) const
{
    for (const TBaseElementStyle* s = this; s; s = s->ParentStyle()) {
        if (const TCSSPropValueRec* r = LastRecord(*s, PropID)) {
            Res = std::bit_cast<float>(r->Value);
            return true;
        }
        if (!AInherit)
            return false;
    }
    return false;
}

// ---------------------------------------------------------------------------
// What the style's measures ask

TStyleElement* TBaseElementStyle::RootOf() const
{
    const uint64_t tree = FElement ? FElement->AncestryStamp() : 0;
    if (tree == 0)
        return FElement ? FElement->RootElement() : nullptr;
    // Every rem length asks, and the root is a walk up the elements away.
    // The answer holds while no tree is edited (a tag change in a child
    // list counts as one) and neither end's style object is another: the
    // root's style keeps the answer too, so that rebinding it voids it.
    const uint64_t stamp = tree + AnswerEdits.Value();
    if (const TBaseElementStyle* known = nullptr; Known(detail::ckRoot, stamp, known))
        return known->FElement;
    TStyleElement* root = FElement->RootElement();
    const TBaseElementStyle* rs = root ? root->BaseStyle() : nullptr;
    // Only a root bound to its own style is kept: the answer is its element.
    if (!rs || rs->FElement != root)
        return root;
    const TBaseElementStyle* kept = nullptr;
    if (rs == this || !rs->Known(detail::ckRoot, stamp, kept))
        rs->Remember(detail::ckRoot, stamp, rs);
    if (rs != this) {
        // Kept without counting as an answer others rest on: it rests on
        // the tree and the root's style alone, and rem lengths are asked
        // while the style is loaded, whose end would void every answer.
        if (FNearestStamp != stamp) {
            FNearestCount = 0;
            FNearestStamp = stamp;
        }
        if (Packable(rs))
            KeepAnswer(PackAnswer(detail::ckRoot, rs));
    }
    return root;
}

bool TBaseElementStyle::MeasureRootFontSize(int& size)
{
    TStyleElement* root = RootOf();
    if (!root || !root->BaseStyle())
        return false;
    // The size the root computed when it was styled (the root is styled
    // first): asked again, a percentage of the root would be taken of that
    // size once more, the root having no parent to take it of. The root's
    // own measures ask too, and so do its children's font sizes, which are
    // bound to their parent: while the root's own size is computed, it
    // holds the document's default size.
    const float computed = root->BaseStyle()->IntFontSize;
    if (root == FElement && computed <= 0)
        return false;
    size = computed > 0 ? int(std::lround(computed)) : root->BaseStyle()->FontSize().AsIntPixels();
    return true;
}

bool TBaseElementStyle::MeasureViewport(plat::TRectF& viewport, float& pixelRatio)
{
    if (!FElement)
        return false;
    viewport = FElement->GetViewport();
    pixelRatio = FElement->PixelRatio();
    return true;
}

bool TBaseElementStyle::StyleBorderBox(float& width, float& height)
{
    if (!FElement)
        return false;
    const plat::TRectF r = FElement->OuterRect();
    width = r.Right - r.Left - FElement->BoxMargin(bsdLeft) - FElement->BoxMargin(bsdRight);
    height = r.Bottom - r.Top - FElement->BoxMargin(bsdTop) - FElement->BoxMargin(bsdBottom);
    return true;
}

} // namespace qz
