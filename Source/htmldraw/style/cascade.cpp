// The style cascade of elements: the built-in, the document's and the
// element's own sheet matched and merged into the element's style, the
// structural pseudo-classes, key-frame animations, the stacking and
// positioning facts, change detection and transitions.

#include <algorithm>
#include <deque>
#include <memory>
#include <typeinfo>
#include <vector>

#include "htmlani/animation.h"
#include "htmlcss/sheet/cssdefaultsheet.h"
#include "htmldraw/document/document.h"
#include "htmldraw/element/element.h"
#include "htmldraw/element/textelement.h"
#include "htmldraw/style/cascade_p.h"
#include "htmldraw/style/elementstyle.h"
#include "htmldraw/style/selfstyles.h"
#include "htmlpars/tree/attributes.h"
#include "htmlpars/tree/treeedits.h"

// Literals are compared as views: a view knows its length when compiled,
// where a plain char16_t literal has its length counted at each comparison.
using namespace std::string_view_literals;

namespace qz {

namespace {

// z-index values beyond this are capped before the factor 3.
constexpr int64_t kMaxZIndex = 100000000;

constexpr uint32_t PCBit(TCSSPseudoClass P)
{
    return uint32_t(1) << unsigned(P);
}

constexpr uint32_t kStructuralPCs = PCBit(pcFirstChild) | PCBit(pcLastChild) | PCBit(pcOnlyChild)
    | PCBit(pcFirstOfType) | PCBit(pcOnlyOfType) | PCBit(pcEmpty) | PCBit(pcRoot);

// The document whose media-query restyle is running on this thread (see
// TMediaRestyleScope); nil outside one.
thread_local const TQzDocument* MediaRestyleDocument = nullptr;

// The properties of a box that nothing below it reads while it is styled:
// its edges, sizes, overflow, background, outline, shadow and transform.
// Children inherit none of them, and their containers, visibility and
// fonts do not follow from them; layout and painting read them afresh.
const TCSSproperties& OwnBoxProperties()
{
    static const TCSSproperties set = [] {
        TCSSproperties s;
        for (int id : { cspMinWidth, cspMaxWidth, cspMinHeight, cspMaxHeight, cspMarginLeft, cspMarginTop,
                 cspMarginRight, cspMarginBottom, cspMargin, cspPaddingLeft, cspPaddingTop, cspPaddingRight,
                 cspPaddingBottom, cspPadding, cspWidth, cspHeight, cspBorder, cspBorderRadius,
                 cspBorderTopLeftradius, cspBorderTopRightRadius, cspBorderBottomLeftRadius,
                 cspBorderBottomRightRadius, cspBorderColor, cspBorderTopColor, cspBorderRightColor,
                 cspBorderBottomColor, cspBorderLeftColor, cspBorderWidth, cspBorderTopWidth, cspBorderRightWidth,
                 cspBorderBottomWidth, cspBorderLeftWidth, cspBorderStyle, cspBorderTopStyle, cspBorderRightStyle,
                 cspBorderBottomStyle, cspBorderLeftStyle, cspBorderTop, cspBorderRight, cspBorderBottom,
                 cspBorderLeft, cspBoxShadow, cspOverflowX, cspOverflowY, cspOverflow, cspBackground,
                 cspBackgroundColor, cspBackgroundImage, cspBackgroundPositionX, cspBackgroundPosition,
                 cspBackgroundRepeat, cspBackgroundOrigin, cspBackgroundSize, cspOutline, cspOutlineColor,
                 cspOutlineStyle, cspOutlineWidth, cspOutlineOffset, cspTransform })
            s.Include(id);
        return s;
    }();
    return set;
}

// Whether E shows text that counters may go into.
bool ShowsGeneratedContent(const TElement& E, const TElementStyle& S)
{
    return E.Before() || E.After() || S.Display() == dsListItem;
}

// After a restyle of E alone, whether its descendants keep their styles:
// apart from its own box properties E loaded the very declarations it had
// (its snapshot), it sets no custom property of its own, and no child
// takes a value from it with "inherit" (unless it loaded all it had: a
// change of its states alone, as :active up a cell's way). The cells of a table read the
// table's and the rows' box properties, so a table, a row group or a row
// keeps its descendants only when nothing of its style changed.
bool RestyleStaysOwn(TElement& E, const TElementStyle& S)
{
    if (E.Flags.Contains(efHasCounters))
        return false;
    const TBaseElementStyle* parent = S.ParentStyle();
    if (S.CustomProperties != (parent ? parent->CustomProperties : nullptr))
        return false;
    const TDisplayStyle d = S.Display();
    static const TCSSproperties none;
    const TCSSproperties& own = d == dsTable || d == dsInlineTable || d == dsTableRowGroup || d == dsTableRow
        ? none
        : OwnBoxProperties();
    const auto isOwn = [&](const TCSSPropRec* P) { return P && P->ID != cspUnknown && own.Contains(P->ID); };
    const std::vector<PCSSValue>& now = S.FProps;
    const std::vector<TCSSPropValueRec>& before = S.FLastProps;
    size_t i = 0, j = 0;
    for (;;) {
        while (i < now.size() && isOwn(now[i]->Prop))
            ++i;
        while (j < before.size() && isOwn(before[j].Prop))
            ++j;
        if (i == now.size() || j == before.size()) {
            if (i != now.size() || j != before.size())
                return false;
            break;
        }
        if (now[i] != before[j].Entry)
            return false;
        ++i;
        ++j;
    }
    // Nothing of the style changed: a child's "inherit" takes what it took.
    if (now.size() == before.size()
        && std::equal(now.begin(), now.end(), before.begin(), [](PCSSValue A, const TCSSPropValueRec& B) { return A == B.Entry; }))
        return true;
    for (TQzNode* n = E.Count() > 0 ? E.GetNode(0) : nullptr; n; n = n->NextSibling()) {
        TElement* c = ElementCast(n);
        const TBaseElementStyle* cs = c && !c->IsText() ? c->BaseStyle() : nullptr;
        if (!cs)
            continue;
        for (const PCSSValue v : cs->FProps)
            if (TBaseElementStyle::InheritMark(*v))
                return false;
    }
    return true;
}

// The matched rules of children a CalcChildStyles loop matched, for the
// children after them: a child with the same markup, parent and states
// (its place apart) matches the same rules when the rules that read places
// answer for it as they did for the other (TCSSPlaceRules). On long pages
// of repeated rows and items a good part of the elements find theirs here;
// the few last markups are kept, so that children that alternate (a
// paragraph, an example, a paragraph) find theirs as well.
struct TSiblingMatch {
    struct TSlot {
        // The child whose rules Items holds; nil when the slot is free.
        const TElement* Prev = nullptr;
        const TCSSStyleSheet* Defaults = nullptr;
        const TCSSStyleSheet* Styles = nullptr;
        uint32_t States = 0;
        // No tree changed since: Prev's markup is what it was matched with.
        uint64_t Edits = 0;
        // When the slot was last matched into or taken from.
        uint64_t Used = 0;
        std::vector<TIDItem> Items;
        TCSSPlaceRules Place;
        // What loading Items alone gave a child under Parent, when a copy
        // of it is what loading them would give another child there (see
        // TLoadedStyle); Parent is nil when nothing is kept.
        const TBaseElementStyle* Parent = nullptr;
        TLoadedStyle Loaded;
        // What the texts under the child that kept Loaded found, once one
        // was styled (see TKeptTextLooks).
        TQzTextStyle Looks;
        bool HasLooks = false;
    };
    // As many markups are kept as later siblings are looked at for one.
    static constexpr int kSlots = 8;
    // The child the loop styles now; only its MatchRules uses the record.
    const TElement* Next = nullptr;
    TSlot Slots[kSlots];
    uint64_t Clock = 0;

    void Reset()
    {
        Next = nullptr;
        for (TSlot& s : Slots) {
            s.Prev = nullptr;
            s.Parent = nullptr;
            s.HasLooks = false;
        }
    }
};

// The text looks an element's loop over its children takes or hands on
// (see TKeptTextLooks), set by its MatchRules for its CalcChildStyles.
struct TLooksHandOff {
    const TElement* Element = nullptr;
    TSiblingMatch::TSlot* Slot = nullptr;
    bool Take = false;
};
thread_local TLooksHandOff LooksHandOff;

// One record per depth of nested CalcChildStyles loops on this thread
// (a deque: records stay in place as it grows), made on first use; the
// depth; and the record of the loop whose child is being styled.
std::deque<TSiblingMatch>& SiblingMatches()
{
    thread_local std::deque<TSiblingMatch> records;
    return records;
}
thread_local size_t SiblingDepth = 0;
thread_local TSiblingMatch* CurrentSiblingMatch = nullptr;
thread_local TKeptTextLooks* TextLooks = nullptr;
thread_local int64_t SiblingLoads = 0;

// The records of a loop over children: the looks its texts share, and,
// for a parent with two or more, the sibling match (a single child has no
// sibling to take rules from, and the loop's child never finds an outer
// loop's record naming it).
class TSiblingLoop {
public:
    TSiblingLoop(TElement& Owner, bool Siblings)
        : FOuter(CurrentSiblingMatch)
        , FOuterLooks(TextLooks)
    {
        TextLooks = &FLooks;
        if (LooksHandOff.Element == &Owner) {
            TSiblingMatch::TSlot& slot = *LooksHandOff.Slot;
            FLooks.For = Owner.BaseStyle();
            if (LooksHandOff.Take)
                FLooks.Taken = &slot.Looks;
            else {
                FLooks.Given = &slot.Looks;
                FLooks.GivenSet = &slot.HasLooks;
            }
        }
        LooksHandOff = {};
        if (!Siblings)
            return;
        std::deque<TSiblingMatch>& records = SiblingMatches();
        if (records.size() == SiblingDepth)
            records.emplace_back();
        FOwn = &records[SiblingDepth++];
        FOwn->Reset();
    }
    ~TSiblingLoop()
    {
        if (FOwn) {
            FOwn->Reset();
            // The record outlives the pass: it holds no answer of a document
            // that may close before the next.
            for (TSiblingMatch::TSlot& s : FOwn->Slots) {
                s.Loaded.VarRules.clear();
                s.Loaded.CustomProperties.reset();
            }
            --SiblingDepth;
        }
        CurrentSiblingMatch = FOuter;
        TextLooks = FOuterLooks;
    }
    TSiblingLoop(const TSiblingLoop&) = delete;
    TSiblingLoop& operator=(const TSiblingLoop&) = delete;
    void Styling(const TElement* Child)
    {
        if (FOwn) {
            FOwn->Next = Child;
            CurrentSiblingMatch = FOwn;
        }
    }

private:
    TSiblingMatch* FOuter;
    TKeptTextLooks* FOuterLooks;
    TKeptTextLooks FLooks;
    TSiblingMatch* FOwn = nullptr;
};

bool SameAttributes(const TQzAttributes* A, const TQzAttributes* B)
{
    const int n = A ? A->Count() : 0;
    if (n != (B ? B->Count() : 0))
        return false;
    if (n == 0)
        return true;
    if (A->CaseSensitive() != B->CaseSensitive())
        return false;
    for (int i = 0; i < n; ++i)
        if (A->GetName(i) != B->GetName(i) || A->GetValue(i) != B->GetValue(i))
            return false;
    return true;
}

// What selectors read of an element apart from its place and states.
bool SameMarkup(const TElement& A, const TElement& B)
{
    return A.TagHash() == B.TagHash() && A.Tag() == B.Tag() && A.ClassHashes() == B.ClassHashes()
        && SameAttributes(A.Attributes(), B.Attributes());
}

// One of the next siblings that are elements (texts have no tag), as many
// as a loop keeps markups, has E's markup: only then is E's match worth
// keeping for it.
bool LaterHasSameMarkup(const TElement& E)
{
    int elements = 0;
    for (const TQzNode* n = E.NextSibling(); n && elements < TSiblingMatch::kSlots; n = n->NextSibling()) {
        if (n->Tag().empty())
            continue;
        ++elements;
        if (n->TagHash() != E.TagHash())
            continue;
        if (const TElement* e = ElementCast(const_cast<TQzNode*>(n)); e && SameMarkup(E, *e))
            return true;
    }
    return false;
}

bool IsOutOfFlowPosition(TElementPosition P)
{
    return P == epAbsolute || P == epFixed || P == epRunning;
}

bool OutOfFlow(const TBaseElementStyle& S)
{
    return IsOutOfFlowPosition(S.Position()) || S.Float() != fNone;
}

bool IsInlineLevel(TDisplayStyle D)
{
    return D == dsInline || D == dsInlineBlock || D == dsInlineFlex || D == dsInlineTable;
}

// Whether the font size declared comes from a size keyword: one of the
// absolute size keywords does; a size relative to the parent's (em, a
// percentage, "smaller") does as the parent's does (Parent); a length
// does not.
bool SizeKeyword(const TCSSValue& V, bool Parent)
{
    for (const TCSSToken& t : V.Tokens) {
        if (t.CType == ctSpace)
            continue;
        if (t.CType == ctPercentage || (t.CType == ctDimension && (t.MUnit == muEM || t.MUnit == muEX || t.MUnit == muCH)))
            return Parent;
        if (t.CType != ctIdent)
            return false;
        if (plat::SameTextASCII(t.Name, u"smaller") || plat::SameTextASCII(t.Name, u"larger"))
            return Parent;
        for (const char16_t* k : { u"xx-small", u"x-small", u"small", u"medium", u"large", u"x-large", u"xx-large",
                 u"xxx-large" })
            if (plat::SameTextASCII(t.Name, k))
                return true;
        return false;
    }
    return false;
}

// The family list is the generic monospace family alone, as written.
bool MonospaceAlone(const TBaseElementStyle& S)
{
    const PCSSValue v = S.FindProp(cspFontFamily, true);
    if (!v)
        return false;
    bool found = false;
    for (const TCSSToken& t : v->Tokens) {
        if (t.CType == ctSpace)
            continue;
        if (found || !plat::SameTextASCII(t.Name, u"monospace"))
            return false;
        found = true;
    }
    return found;
}

// As browsers do: the root's overflow goes to the view when it is not
// visible; else the body's does. The box it goes from neither clips nor
// scrolls nor starts a formatting context for it. S is Root's or the
// body's style, just matched (the root is styled before the body).
void GiveOverflowToView(TQzDocument& Doc, TBaseElementStyle& S)
{
    S.OverflowToView = false;
    const TElementOverflow x = S.OverflowX(), y = S.OverflowY();
    const bool visible = x == eoVisible && y == eoVisible;
    TBaseElementStyle* root = Doc.BaseStyle();
    if (&S != root && root && root->OverflowToView)
        return;
    Doc.ViewOverflowX = x;
    Doc.ViewOverflowY = y;
    S.OverflowToView = !visible;
}

} // namespace

TKeptTextLooks* CurrentTextLooks()
{
    return TextLooks;
}

int64_t SiblingLoadCount()
{
    return SiblingLoads;
}

TMediaRestyleScope::TMediaRestyleScope(const TQzDocument* Doc)
    : FOuter(MediaRestyleDocument)
{
    MediaRestyleDocument = Doc;
}

TMediaRestyleScope::~TMediaRestyleScope()
{
    MediaRestyleDocument = FOuter;
}

// ---------------------------------------------------------------------------
// Helpers of the pass

TCascadeLists::TCascadeLists(TQzDocument* Doc)
{
    if (Doc) {
        Main = &Doc->MatchList;
        Before = &Doc->BeforeMatchList;
        After = &Doc->AfterMatchList;
    } else {
        FOwn = std::make_unique<TCSSWeightList[]>(3);
        Main = &FOwn[0];
        Before = &FOwn[1];
        After = &FOwn[2];
    }
}

namespace {

// The last child element: a comment after it, as generators leave one
// after a page's last section, is no element and does not make it any
// less the last child.
TQzNode* LastChildElement(const TQzNode& Parent)
{
    for (int i = Parent.Count() - 1; i >= 0; --i)
        if (TQzNode* n = Parent.GetNode(i); !n->Tag().empty() && n->Tag() != u"!"sv)
            return n;
    return nullptr;
}

// Comments (and processing instructions) inside an element are no
// content: it is still :empty.
bool HasNoContentChild(const TQzNode& E)
{
    for (int i = 0, n = E.Count(); i < n; ++i)
        if (const plat::String& tag = E.GetNode(i)->Tag(); tag != u"!"sv && tag != u"?"sv)
            return false;
    return true;
}

// The elements whose top margin, from a browser's default sheet, quirks
// mode drops at the top of a body or table cell.
bool HasDefaultTextMargins(const TQzNode& E)
{
    static constexpr std::u16string_view tags[] = { u"blockquote", u"dir", u"dl", u"h1", u"h2", u"h3", u"h4", u"h5",
        u"h6", u"listing", u"menu", u"ol", u"p", u"plaintext", u"pre", u"ul", u"xmp" };
    const plat::String& tag = E.Tag();
    return std::find(std::begin(tags), std::end(tags), std::u16string_view(tag)) != std::end(tags);
}

// Only the browser default sheet's margin is quirky: a page's rule or
// presentational attribute keeps its margin, and the library's own sheet
// (weight 0) is no browser's.
bool HasQuirkyTopMargin(const TElement& E, const TCSSWeightList& Matched)
{
    if (!E.Document || !E.Document->QuirksMode() || !HasDefaultTextMargins(E))
        return false;
    // The list runs from the lowest weight up: the last margin wins.
    for (int i = Matched.Count() - 1; i >= 0; --i) {
        const PCSSValue v = Matched.Value(i);
        if (v->Prop && (v->Prop->ID == cspMarginTop || v->Prop->ID == cspMargin))
            return Matched.Weight(i) > 0 && Matched.Weight(i) < CSSPresentationalWeight;
    }
    return false;
}

} // namespace

void TElement::StructuralPseudoClasses(TElementStyle& S)
{
    S.CurrentPC &= ~kStructuralPCs;
    TQzNode* parent = FParent;
    if (!ElementCast(parent))
        S.CurrentPC |= PCBit(pcRoot);
    if (!parent || !parent->ChildNodeList())
        return;
    if (parent->Count() == 1) {
        S.CurrentPC
            |= PCBit(pcFirstChild) | PCBit(pcLastChild) | PCBit(pcOnlyChild) | PCBit(pcFirstOfType) | PCBit(pcOnlyOfType);
        return;
    }
    const bool first = parent->FirstChildTag() == this;
    const bool last = LastChildElement(*parent) == this;
    if (first)
        S.CurrentPC |= PCBit(pcFirstChild);
    if (last)
        S.CurrentPC |= PCBit(pcLastChild);
    if (first && last)
        S.CurrentPC |= PCBit(pcOnlyChild);
    // The places among the siblings are counted once per list and edit: a
    // walk from the first child for each element made a long list of one
    // tag after many of another quadratic. Only the first of its tag walks
    // on, to the next of its tag, to tell whether it is the only one.
    if (TagIndex() != 0)
        return;
    S.CurrentPC |= PCBit(pcFirstOfType) | PCBit(pcOnlyOfType);
    // The hash first: most siblings differ in tag, and texts have none.
    const int32_t hash = TagHash();
    for (TQzNode* c = NextSibling(); c; c = c->NextSibling())
        if (c->TagHash() == hash && c->Tag() == Tag()) {
            S.CurrentPC &= ~PCBit(pcOnlyOfType);
            break;
        }
}

plat::String PresentationalStyleKey(plat::StringView Presentational, plat::StringView Attr)
{
    // The length first: no split of other texts gives the same key.
    plat::String key = plat::IntToStr(int64_t(Presentational.size()));
    key += u':';
    key += Presentational;
    key += Attr;
    return key;
}

void TElement::LoadSelfStyleSheet(std::unique_ptr<TCSSStyleSheet>& Dropped)
{
    // The old sheet lives until the end of the pass: the snapshot of the
    // previous values still points at its declarations.
    if (TCSSStyleSheet* old = SelfStyleSheet()) {
        if (old->RefCounter.load() != 0)
            --old->RefCounter;
        else
            Dropped.reset(old);
        SetSelfStyleSheet(nullptr);
    }
    const plat::String& attr = SelfStyle();
    const plat::String& presentational = VirtualSelfStyle();
    if (presentational.empty() && !HasAttribute(u"style")) {
        Flags.Include(efSelfStyleProcessed);
        return;
    }
    // Presentational CSS ranks below every rule of the page, above the
    // default sheets, as browsers rank it.
    const auto build = [&]() {
        auto sheet = std::make_unique<TCSSStyleSheet>();
        if (!presentational.empty())
            sheet->ParseValues(presentational, int32_t(CSSPresentationalWeight));
        if (!attr.empty())
            sheet->ParseValues(attr, int32_t(CSSOwnStyleWeight));
        return sheet;
    };
    if (Document && Document->SharedStyles()) {
        // Presentational CSS is shared too: a long table repeats the same
        // cell attributes thousands of times, and a sheet of its own for
        // every cell was a good part of its styling. Every edit of a
        // shared sheet makes the element's own first (UniqueSelfStyle).
        const bool plain = presentational.empty();
        TSelfStyles& cache = plain ? SelfStyleAttributeCache() : PresentationalStyleCache();
        const plat::String key = plain ? plat::String() : PresentationalStyleKey(presentational, attr);
        const plat::String& k = plain ? attr : key;
        TCSSStyleSheet* found = nullptr;
        TCSSStyleSheet* shared = cache.FindSS(k, found) ? found : cache.AddSS(k, build());
        ++shared->RefCounter;
        SetSelfStyleSheet(shared);
    } else
        SetSelfStyleSheet(build().release());
    Flags.Include(efSelfStyleProcessed);
}

void TElement::CalcPseudoClasses()
{
    PseudoClasses = {};
    DefaultStyleSheet().GetElementPseudoClasses(*this, PseudoClasses);
    if (Document)
        Document->Styles->GetElementPseudoClasses(*this, PseudoClasses);
}

// ---------------------------------------------------------------------------
// Key-frame animations

void TElement::StepCSSAnimation(TElementStyle& S, TCSSWeightList& WL, TCSSStyleSheet& Styles)
{
    TQzDocument* doc = Document;
    if (S.Animation && !S.Animation->Declared) {
        // Its element animation goes with it: an object left behind would
        // step the next animation of this style a second time.
        if (doc)
            doc->DeleteElementAnimationOf(this);
        S.Animation.reset();
    }
    if (!S.Animation || S.Animation->IterationCount == 0)
        return;
    TCSSAnimation& a = *S.Animation;
    if (a.Steps.empty()) {
        Styles.GetAnimationSteps(a.Name, a.Steps);
        if (doc && a.Steps.size() >= 2) {
            auto ea = std::make_unique<TAnimatedElement>();
            ea->Element = this;
            ea->ChangeStyle = true;
            ea->NeedRecalc = true;
            doc->AddAnimation(std::move(ea));
        }
    }
    WL.Clear();
    if (a.Duration > 0) {
        const int frame = a.StartStep();
        Styles.GetAnimationSelectors(a.Name, frame, WL);
        if (WL.Count() > 0)
            S.LoadProps(WL, true);
    }
}

// ---------------------------------------------------------------------------
// CalcStyle

bool TElement::CalcStyle(TCSSStyleSheet& Styles)
{
    TElementStyle* S = Style();
    if (!S)
        return CalcChildStyles(Styles);
    // An element never styled counts as changed. (Not every element without
    // declarations: one that matches no rule would report a change on every
    // pass.)
    bool R = !FStyledOnce;
    using TT = THTMLTokenType;
    if (TagType == TT::htScript || TagType == TT::htStyle || TagType == TT::htComment || TagType == TT::htDirective) {
        S->SetDisplay(dsNone);
        SetStyleCalculated(true);
        return R;
    }
    if (Flags.Contains(efHasCounters))
        for (int i = 0; i < Count(); ++i)
            if (auto* c = dynamic_cast<TStyledHTMLNode*>(GetNode(i)))
                c->SetFlag(efStyleCalculated, false, false, true, nullptr);
    // Marked by a media-query restyle under a parent that keeps its style:
    // such an element may restyle alone (see RestyleStaysOwn).
    bool marked = false;
    if (StyleCalculated()) {
        if (const TElement* p = ElementCast(FParent))
            SetStyleCalculated(p->StyleCalculated());
        // A running element keeps the counters of its place (see
        // KeepRunningCounters), which have moved.
        if (StyleCalculated() && Document && Document->CountersMoved
            && (ShowsGeneratedContent(*this, *S) || (Document->Paged && S->Position() == epRunning)))
            SetStyleCalculated(false);
        if (StyleCalculated()) {
            // In the order a restyle applies them.
            ReplayCounterSteps();
            for (TStyledHTMLNode* g : { Before(), After() })
                if (g)
                    g->ReplayCounterSteps();
            if (Document && Document->KeepsUnmarkedBelow(*this))
                return R;
            const bool children = CalcChildStyles(Styles);
            return R || children;
        }
    } else if (const TElement* p = ElementCast(FParent); (p ? p->StyleCalculated() : this == Document) && FStyledOnce)
        // (The document itself only in a state restyle: a media restyle
        // starts with its style current.)
        marked = true;
    const uint32_t oldPC = S->CurrentPC;
    TQzDocument* doc = Document;
    const bool paged = doc && doc->Paged;
    const bool alone = marked && doc && doc == MediaRestyleDocument && !paged;
    if (doc) {
        ++doc->StyledElementCount;
        doc->NoteRestyled(this);
    }
    // An SVG link may name its target in xlink:href alone.
    if (Tag() == u"a"sv && (HasAttribute(u"href") || HasAttribute(u"xlink:href")))
        S->CurrentPC |= PCBit(pcLink);
    // A details element's open state is its :checked state, which starts
    // from its "open" attribute (a click toggles it afterwards).
    if (!FStyledOnce && Tag() == u"details"sv && HasAttribute(u"open"))
        S->CurrentPC |= PCBit(pcChecked);
    if (Tag() == u"body"sv && doc && doc->BodyElement != this && FParent && FParent->Tag() != u"foreignobject"sv)
        SetTag(u"xbody");
    // Its descendants set it again as they are styled, unless they keep
    // their styles.
    const bool hadOutOfFlow = Flags.Contains(efHasOutOfFlowElements);
    Flags.Exclude(efHasOutOfFlowElements);
    StructuralPseudoClasses(*S);
    ContainerChanged();
    const TDisplayStyle oldDisplay = S->Display();
    const TCSSVisibility oldVisibility = S->Visibility;
    if (!paged && S->FLastProps.empty())
        S->SaveLastProps();
    const TCompactVector<TCounterStep> oldSteps = TakeCounterSteps();
    ResetStyle();
    if (TStyledHTMLNode* p = ParentElement(); p && p->BaseStyle())
        S->Inherit(*p->BaseStyle());
    std::unique_ptr<TCSSStyleSheet> droppedSheet;
    if (!Flags.Contains(efSelfStyleProcessed)) {
        LoadSelfStyleSheet(droppedSheet);
        PseudoClasses = {};
        DefaultStyleSheet().GetElementPseudoClasses(*this, PseudoClasses);
        Styles.GetElementPseudoClasses(*this, PseudoClasses);
    }
    if (Content().empty() && HasNoContentChild(*this))
        S->CurrentPC |= PCBit(pcEmpty);
    TCascadeLists lists(doc);
    MatchRules(*S, Styles, lists);
    if (doc && (this == doc || doc->BodyElement == this))
        GiveOverflowToView(*doc, *S);
    // The rules decide display: none (what follows only moves between the
    // other displays); the pseudo-elements read the mark below.
    S->NoteRendered();
    CalcBoxEdges();
    ResolvePositioning();
    if (paged && S->Position() == epRunning)
        doc->KeepRunningCounters(*this);
    // Each list is filled just before its element is made: the children of
    // the ::before element are styled with the same buffers.
    if (lists.UseBefore)
        CollectPseudoRules(*lists.Before, pcBefore, Styles);
    // (Without a rule to build from, an element that has none is done.)
    if (Before() || (lists.UseBefore && lists.Before->Count() > 0))
        CalcPseudoElement(BeforeSlot(), *lists.Before, lists.UseBefore, Styles);
    if (lists.UseAfter)
        CollectPseudoRules(*lists.After, pcAfter, Styles);
    if (After() || (lists.UseAfter && lists.After->Count() > 0))
        CalcPseudoElement(AfterSlot(), *lists.After, lists.UseAfter, Styles);
    FinishPseudoElements(*S, Styles, *lists.Main);
    CounterStepsChanged(oldSteps, CounterSteps());
    if (paged)
        S->ZIndex = 0;
    // A floated or positioned box is a block outside; a positioned flex
    // container stays one inside (a page's fixed bar of a logo and a
    // search form). Floated flex containers, and positioned inline-flex
    // ones, are laid out as blocks still.
    const bool positionedFlex
        = S->Float() == fNone && IsOutOfFlowPosition(S->Position()) && S->Display() == dsFlex;
    if ((S->Float() != fNone || IsOutOfFlowPosition(S->Position())) && S->Display() != dsInlineBlock
        && S->Display() != dsNone && S->Display() != dsTable && S->Display() != dsTableCell && !positionedFlex)
        S->SetDisplay(dsBlock);
    R = DetectChanges(*S, oldDisplay, oldVisibility) || R;
    // Children styled under a parent that is not yet current are styled
    // again: where nothing they read changed, they keep their styles.
    if (alone && !S->FLastProps.empty() && S->CurrentPC == oldPC && S->Display() == oldDisplay
        && S->Visibility == oldVisibility && RestyleStaysOwn(*this, *S)) {
        SetStyleCalculated(true);
        if (hadOutOfFlow)
            Flags.Include(efHasOutOfFlowElements);
    }
    if ((R || S->CurrentPC != oldPC || S->Rendered != S->RenderedBefore)
        && (S->Present(cspTransition) || S->Transitions))
        S->ApplyTransitions();
    S->RememberTransform();
    S->FLastProps.clear();
    droppedSheet.reset();
    if (S->Float() == fLeft || S->Float() == fRight)
        if (FParent)
            if (TStyledHTMLNode* b = BlockContainer())
                b->Flags.Include(efHasFloatElements);
    UpdateVisibleFlag(*S);
    if (R)
        UpdateStyleFlags();
    // A bounded view's pass may leave the subtree for later (the box pass
    // styles it when it makes its boxes).
    const bool children = doc && doc->DefersChildStyles(*this) ? false : CalcChildStyles(Styles);
    // Only the loop just run takes what MatchRules handed its texts.
    LooksHandOff = {};
    R = R || children;
    if (paged && S->Position() == epRunning && doc)
        doc->AddRunningElement(this);
    SetStyleCalculated(true);
    FStyledOnce = true;
    MarkOutOfFlowAncestors(*S);
    return R;
}

void TElement::MatchRules(TElementStyle& S, TCSSStyleSheet& Styles, TCascadeLists& Lists)
{
    TCSSStyleSheet& defaults = DefaultStyleSheet();
    Lists.Main->Clear();
    Lists.UseBefore = (Styles.Before || defaults.Before) && PseudoClasses.Contains(pcBefore);
    Lists.UseAfter = (Styles.After || defaults.After) && PseudoClasses.Contains(pcAfter);
    LooksHandOff = {};
    TSiblingMatch* sibling = CurrentSiblingMatch && CurrentSiblingMatch->Next == this ? CurrentSiblingMatch : nullptr;
    const uint32_t states = S.CurrentPC & ~kStructuralPCs;
    // The slot whose rules this element takes, or the one it keeps its own
    // in (the slot of its markup, else the one unused longest).
    TSiblingMatch::TSlot* slot = nullptr;
    bool taken = false;
    if (sibling) {
        const uint64_t edits = TreeEditCount();
        for (TSiblingMatch::TSlot& s : sibling->Slots) {
            if (!s.Prev || s.Prev->TagHash() != TagHash() || !SameMarkup(*s.Prev, *this))
                continue;
            slot = &s;
            taken = s.Defaults == &defaults && s.Styles == &Styles && s.States == states && s.Edits == edits
                && s.Place.Agree(*this);
            break;
        }
    }
    if (taken) {
        Lists.Main->AssignItems(slot->Items.data(), int(slot->Items.size()));
        slot->Used = ++sibling->Clock;
        if (Document)
            ++Document->SiblingMatchCount;
    } else {
        // A match is kept for a later sibling of the same markup alone.
        TCSSPlaceRules* place = nullptr;
        if (sibling && LaterHasSameMarkup(*this)) {
            if (!slot) {
                slot = &sibling->Slots[0];
                for (TSiblingMatch::TSlot& s : sibling->Slots)
                    if (!s.Prev || s.Used < slot->Used)
                        slot = &s;
            }
            place = &slot->Place;
            place->Clear();
        } else
            slot = nullptr;
        defaults.GetElementSelectors(*this, *Lists.Main, defaults.Main, {}, place);
        Styles.GetElementSelectors(*this, *Lists.Main, Styles.Main, {}, place);
        if (slot) {
            slot->Prev = !place->Overflow ? this : nullptr;
            slot->Parent = nullptr;
            slot->HasLooks = false;
            if (slot->Prev) {
                slot->Defaults = &defaults;
                slot->Styles = &Styles;
                slot->States = states;
                slot->Edits = TreeEditCount();
                slot->Used = ++sibling->Clock;
                slot->Items.assign(Lists.Main->List(), Lists.Main->List() + Lists.Main->Count());
            } else
                slot = nullptr;
        }
    }
    if (TCSSStyleSheet* own = SelfStyleSheet())
        own->GetAllSelectors(*Lists.Main);
    // The animation thread steps the style's CSS animation: loading the
    // declarations (which set its fields) and freeing it hold the lock.
    const auto guard = Document ? Document->LockAnimations() : TQzAnimationGuard();
    // The list is the slot's Items exactly: no own sheet added to it.
    const bool itemsAlone = slot && !SelfStyleSheet();
    const TBaseElementStyle* parent = itemsAlone ? S.ParentStyle() : nullptr;
    const auto sizeFactor = [&] {
        S.InheritedSizeFactor = 1;
        const TBaseElementStyle* up = S.ParentStyle();
        const PCSSValue own = S.FindOwnProp(cspFontSize);
        const bool parentKeyword = !up || up->KeywordFontSize;
        if (S.FindOwnProp(cspFont))
            S.KeywordFontSize = false;
        else if (own && !TBaseElementStyle::InheritMark(*own))
            S.KeywordFontSize = SizeKeyword(*own, parentKeyword);
        else
            S.KeywordFontSize = parentKeyword;
        if (!Document || !Document->BrowserPage || !up || own || S.FindOwnProp(cspFont) || !up->KeywordFontSize)
            return;
        const bool mono = MonospaceAlone(S), parentMono = MonospaceAlone(*up);
        if (mono != parentMono)
            S.InheritedSizeFactor = mono ? 13.0f / 16 : 16.0f / 13;
    };
    if (taken && itemsAlone && parent && slot->Parent == parent) {
        S.TakeLoaded(slot->Loaded);
        sizeFactor();
        ++SiblingLoads;
        if (slot->HasLooks)
            LooksHandOff = { this, slot, true };
    } else {
        const bool fieldsOnly = S.LoadProps(*Lists.Main, false);
        sizeFactor();
        S.IntFontSize = S.Zoom == 0 ? 1 : S.FontSize().AsPixels() / S.Zoom;
        // Styles of a class of their own (SVG's) load fields a copy would
        // miss.
        if (parent && fieldsOnly && typeid(S) == typeid(TElementStyle)) {
            S.KeepLoaded(slot->Loaded);
            slot->Parent = parent;
            slot->HasLooks = false;
            LooksHandOff = { this, slot, false };
        }
    }
    StepCSSAnimation(S, *Lists.Main, Styles);
    FQuirkyTopMargin = HasQuirkyTopMargin(*this, *Lists.Main);
}

void TElement::CollectPseudoRules(TCSSWeightList& WL, TCSSPseudoClass Pseudo, TCSSStyleSheet& Styles)
{
    TCSSStyleSheet& defaults = DefaultStyleSheet();
    const auto map = Pseudo == pcBefore ? &TCSSStyleSheet::Before : &TCSSStyleSheet::After;
    WL.Clear();
    if (const auto& m = defaults.*map)
        defaults.GetElementSelectors(*this, WL, *m, TCSSPseudo { Pseudo });
    if (const auto& m = Styles.*map)
        Styles.GetElementSelectors(*this, WL, *m, TCSSPseudo { Pseudo });
}

bool TElement::DetectChanges(TElementStyle& S, TDisplayStyle OldDisplay, TCSSVisibility OldVisibility)
{
    TQzDocument* doc = Document;
    const bool displayChanged = S.Display() != OldDisplay;
    const bool visibilityChanged = S.Visibility != OldVisibility;
    bool R = false;
    if (FContainer != this) {
        if (S.Display() != dsNone && !S.FLastProps.empty()) {
            bool recalc = false, repaint = false;
            R = S.StyleChanged(recalc, repaint);
            if (doc && recalc)
                doc->SetNeedRecalc(true);
            if (doc && repaint)
                doc->NeedRepaint = true;
        } else
            R = displayChanged || visibilityChanged;
    }
    if (doc && displayChanged) {
        doc->SetNeedRecalc(true);
        doc->NeedRepaint = true;
        doc->NeedFullRecalc = true;
    } else if (doc && visibilityChanged)
        doc->NeedRepaint = true;
    return R;
}

void TElement::UpdateVisibleFlag(TElementStyle& S)
{
    // The class mark: every element of every pass comes here.
    const TStyledHTMLNode* p = ParentElement();
    const bool paged = Document && Document->Paged;
    const bool visible = S.Display() != dsNone && S.Visibility != cvHidden && (!p || p->Flags.Contains(efVisible))
        && (paged || S.Position() != epRunning);
    if (visible)
        Flags.Include(efVisible);
    else
        Flags.Exclude(efVisible);
}

void TElement::MarkOutOfFlowAncestors(TElementStyle& S)
{
    const auto outOfFlow = [](TStyledHTMLNode* N) { return N && N->BaseStyle() && OutOfFlow(*N->BaseStyle()); };
    if (outOfFlow(Before()) || outOfFlow(After()))
        SetFlag(efHasOutOfFlowElements, true, true, false, nullptr);
    if ((OutOfFlow(S) || S.Position() == epRelative) && FParent && Flags.Contains(efVisible))
        if (TStyledHTMLNode* p = ParentElement())
            p->SetFlag(efHasOutOfFlowElements, true, true, false, nullptr);
}

void TElement::CounterStep(plat::StringView Name, int Value, bool Reset)
{
    if (Document)
        Document->CounterStepsSeen = true;
    TStyledHTMLNode::CounterStep(Name, Value, Reset);
}

bool TElement::CalcChildStyles(TCSSStyleSheet& Styles)
{
    bool R = false;
    if (Document && !Document->ChildStyleOrders.empty())
        if (const auto order = Document->ChildStyleOrders.find(this); order != Document->ChildStyleOrders.end()) {
            // Out of the tree's order no child takes its sibling's match.
            TSiblingLoop loop(*this, false);
            for (TElement* c : order->second) {
                R = c->CalcStyle(Styles) || R;
                Document->NoteStyledChild(*c);
            }
            return R;
        }
    TSiblingLoop loop(*this, Count() > 1);
    for (TQzNode* n = Count() > 0 ? GetNode(0) : nullptr; n; n = n->NextSibling())
        if (TElement* c = ElementCast(n)) {
            loop.Styling(c);
            R = c->CalcStyle(Styles) || R;
            if (Document)
                Document->NoteStyledChild(*c);
        }
    return R;
}

// ---------------------------------------------------------------------------
// Positioning and flags

void TElement::ResolvePositioning()
{
    TElementStyle* S = Style();
    if (!S)
        return;
    TQzDocument* doc = Document;
    const TElementPosition pos = S->Position();
    if (S->Present(cspOpacity) || S->Present(cspTransform) || S->Present(cspZIndex) || pos == epAbsolute
        || pos == epFixed || FContainer == this || IsReplacedElement() || (doc && doc->BodyElement == this)) {
        // In a pass of marked elements alone the descendants that keep
        // their styles do not give their z-indexes again: the context keeps
        // those it knew (one no box holds any more costs an empty paint
        // pass). Without them its positioned boxes went unpainted until the
        // next whole restyle.
        if (!Flags.Contains(efStackingContext) || !doc || !doc->StylingMarkedOnly())
            ResetZIndexes(true);
        Flags.Include(efStackingContext);
    } else {
        ResetZIndexes(false);
        Flags.Exclude(efStackingContext);
    }
    const bool floated = S->Float() != fNone;
    if ((floated || pos == epAbsolute || pos == epFixed) && IsInlineLevel(S->Display()))
        S->SetDisplay(dsBlock);
    if (Flags.Contains(efDrag) && S->Position() == epStatic)
        S->SetPosition(epRelative);
    if (const PCSSValue f = S->Present(cspFloat) ? S->FindOwnProp(cspFloat) : nullptr; f && S->Float() == fFootNote) {
        // A class the pass gives after the media index filed the element.
        if (doc && !HasClass(u"footnote"))
            doc->SpoilMediaIndex();
        AddClass(u"footnote");
        S->SetPosition(epRunning);
    }
    CalcContainer();
    const TBaseElementStyle* cs = FContainer ? FContainer->BaseStyle() : nullptr;
    if (S->Display() == dsTableRowGroup && !(cs && (cs->Display() == dsTable || cs->Display() == dsInlineTable)))
        S->SetDisplay(dsBlock);
    if (S->Display() == dsTableCell && !IsTableCellClass()) {
        S->SetDisplay(dsInlineBlock);
        Flags.Include(efTableCell);
    }
    if (S->Display() == dsInline && cs && cs->Display() == dsFlex)
        S->SetDisplay(dsInlineBlock);
    ResolveZIndex(*S);
    const auto* ps = ParentElement() ? ParentElement()->BaseStyle() : nullptr;
    S->CalculatedOpacity = S->Opacity() * (ps ? ps->CalculatedOpacity : (doc ? doc->Opacity : 1.0f));
    // The writing mode is inherited: a box that declares none has its
    // parent's, which the parent's own pass put into its flag before its
    // children were styled. Asking the style walks up to the first box that
    // declares one, on most pages the root.
    TElement* pe = ElementCast(FParent);
    const bool vertical = ps && pe && pe->BaseStyle() == ps && !S->Present(cspWritingMode)
        ? pe->Flags.Contains(efVertical)
        : S->WritingMode() != wmHorizontalTB;
    if (vertical)
        Flags.Include(efVertical);
    else
        Flags.Exclude(efVertical);
}

void TElement::ResolveZIndex(TElementStyle& S)
{
    TQzDocument* doc = Document;
    // Capped before the factor and summed in 64 bits: neither can overflow.
    int64_t z = S.ZIndex;
    if (z != 0)
        z = std::clamp<int64_t>(z, -kMaxZIndex, kMaxZIndex) * 3;
    else if (S.Position() != epStatic || S.Float() != fNone)
        z = 1;
    if (FContainer && FContainer != this && !FContainer->Flags.Contains(efStackingContext) && FContainer->BaseStyle())
        z += FContainer->BaseStyle()->ZIndex;
    if (doc && doc->DragElement == this)
        z = 1000;
    if (FContainer == this)
        z = 0;
    S.ZIndex = int32_t(std::clamp<int64_t>(z, INT32_MIN, INT32_MAX));
    if (S.ZIndex == 0)
        return;
    for (TStyledHTMLNode* c = FContainer; c; c = c->FContainer == c ? nullptr : c->FContainer)
        if (c->Flags.Contains(efStackingContext)) {
            if (TElement* e = ElementCast(c))
                e->AddZIndex(S.ZIndex);
            break;
        }
}

void TElement::UpdateStyleFlags()
{
    TElementStyle* S = Style();
    if (!S)
        return;
    if (S->Position() == epFixed && S->Display() != dsNone && Document)
        Document->HasFixedAttachment = true;
    if (S->BackgroundPresent())
        Flags.Include(efHasBackground);
    else
        Flags.Exclude(efHasBackground);
    if (S->BorderPresent() || S->PageBreakBefore() == pbAlways || S->PageBreakAfter() == pbAlways)
        Flags.Include(efHasBorder);
    else
        Flags.Exclude(efHasBorder);
    // A box that turned invisible takes its bars away at once.
    if (OverflowData() && !Visible())
        OverflowData()->Updatepos();
    CalcRelativeBoxEdges();
}

void TElement::StyleChanged(bool ForceRecalc)
{
    Flags.Exclude(efStyleCalculated);
    if (!Document || !(Document->Active() || ForceRecalc))
        return;
    if (Document->StyleMarkWatch)
        Document->StyleMarkWatch->Marked.push_back(this);
    Document->SetChanged(true);
    if (FParent)
        if (auto* next = dynamic_cast<TStyledHTMLNode*>(NextSibling()))
            next->Flags.Exclude(efStyleCalculated);
}

void TElement::SetPseudoClass(TCSSPseudoClass PClass, bool Add, bool Recursive)
{
    if (TBaseElementStyle* s = BaseStyle(); s && !IsText())
        s->ApplyPseudoClass(PClass, Add);
    if (!Recursive)
        return;
    WalkBelow(this, [&](TQzNode* n) {
        if (auto* e = dynamic_cast<TElement*>(n); e && !e->IsText())
            if (TBaseElementStyle* s = e->BaseStyle())
                s->ApplyPseudoClass(PClass, Add);
        return TQzWalkStep::Descend;
    });
}

} // namespace qz
