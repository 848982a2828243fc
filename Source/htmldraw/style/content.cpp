// Generated content: the ::before and ::after elements, the content of
// list markers, and the expansion of content texts (strings, attr(),
// counter(), counters(), the page counters).

#include <memory>
#include <span>
#include <vector>

#include "htmlcss/sheet/cssdefaultsheet.h"
#include "htmldraw/document/document.h"
#include "htmldraw/element/element.h"
#include "htmldraw/element/elementregistry.h"
#include "htmldraw/element/flow.h"
#include "htmldraw/element/textelement.h"
#include "htmldraw/style/elementstyle.h"
#include "qzutils/strutils.h"

namespace qz {

namespace {

// The page-count placeholder the recording canvas replaces when paging ends.
constexpr char16_t kPageCountMark[] = u"$$|$#";

// An empty name or one that is no list style gives decimal, so counter(sec) and counter(sec,
// no-such-style) both count 1, 2, 3.
TListStyleType MarkerStyle(plat::StringView Name)
{
    TListStyleType t = lstDecimal;
    if (Name.empty() || !TryNameToEnum(u"lst", Name, CSSEnumType<TListStyleType>(), t))
        return lstDecimal;
    return t;
}

// The first counter called Name: the node's own, then each earlier
// sibling's, then its parent's and so on; From is the node where it was
// found.
bool FindCounter(TQzNode* Start, plat::StringView Name, int& Value, TQzNode*& From)
{
    // The search visits earlier siblings but not what is inside them, then moves up one level and
    // repeats. Value and From are written only on a match, so a caller must test the result before
    // it reads them.
    for (TQzNode* level = Start; level; level = level->Parent())
        for (TQzNode* n = level; n; n = n->PreviousSibling())
            if (auto* e = dynamic_cast<TStyledHTMLNode*>(n))
                for (const TElementCounter& c : e->Counters())
                    if (c.Name == Name) {
                        Value = c.Value;
                        From = n;
                        return true;
                    }
    return false;
}

// The argument texts of the function whose name is at Tokens[I]; I ends on
// its closing parenthesis.
std::vector<plat::String> FunctionArguments(std::span<const TCSSToken> Tokens, size_t& I)
{
    // The list starts with one empty text, so args[0] exists even when nothing stands between the
    // parentheses, and callers index it without a check.
    std::vector<plat::String> args(1);
    size_t i = I + 1;
    if (i < Tokens.size() && Tokens[i].CType == ctOpenPar)
        ++i;
    // Only a comma outside inner parentheses starts a new argument, and spaces between tokens are
    // dropped: sec, ".", upper-roman gives the three texts "sec", "." and "upper-roman".
    int depth = 0;
    for (; i < Tokens.size(); ++i) {
        const TCSSToken& t = Tokens[i];
        if (t.CType == ctClosePar && depth == 0)
            break;
        if (t.CType == ctOpenPar)
            ++depth;
        else if (t.CType == ctClosePar)
            --depth;
        if (t.CType == ctComma && depth == 0)
            args.emplace_back();
        else if (t.CType != ctSpace)
            args.back() += t.Name;
    }
    // When the closing parenthesis is missing this is Tokens.size(), so the caller's loop ends
    // after its next increment.
    I = i;
    return args;
}

} // namespace

// ---------------------------------------------------------------------------
// Content of pseudo-elements and markers

plat::String TElement::CounterText(const std::vector<plat::String>& Args, bool Nested, plat::String Text)
{
    // Args must hold at least one text, which FunctionArguments guarantees. Nested tells
    // counters() from counter(). Text is what the content has produced so far, and the result
    // replaces it.
    const plat::String& name = Args[0];
    TQzDocument* doc = Document;
    // Page counts from zero, so page 0 shows as 1; an element without a document also shows 1. The
    // page names are tested before any counter is looked up, so a counter called page is not
    // reached through counter().
    if (!Nested && name == u"page")
        return Text + plat::IntToStr(doc ? doc->Page + 1 : 1);
    if (!Nested && name == u"pagecount")
        return Text + kPageCountMark;
    // The style is the second argument of counter(name, style) but the third of counters(name,
    // separator, style), where the separator comes between.
    const TListStyleType style = MarkerStyle(Args.size() > (Nested ? 2u : 1u) ? Args[Nested ? 2 : 1] : plat::String());
    if (!Nested && name == u"list-item") {
        int start = 1;
        if (FContainer)
            start = plat::StrToIntDef(FContainer->GetAttribute(u"start"), 1);
        // The sum is made in 64 bits and then clamped, since a start near INT32_MAX plus the index
        // would overflow an int. With start="5" and a TagIndex of 2 the item shows 7.
        const int64_t n = std::clamp<int64_t>(int64_t(start) + TagIndex(), INT32_MIN, INT32_MAX);
        return Text + ListMarkerText(style, int(n));
    }
    if (!Nested) {
        int value = 0;
        TQzNode* from = nullptr;
        if (FindCounter(this, name, value, from))
            Text += ListMarkerText(style, value);
        return Text;
    }
    const plat::String separator = Args.size() > 1 ? Args[1] : plat::String();
    TQzNode* from = nullptr;
    int value = 0;
    // Each round goes on from the parent of the node where the last value was found, so a level
    // gives one value even if several siblings hold the counter. Values come innermost first: with
    // an empty Text and the separator ".", an inner 2 gives "2", then an outer 1 makes it "1.2".
    for (TQzNode* start = this; start && FindCounter(start, name, value, from); start = from->Parent()) {
        const plat::String v = ListMarkerText(style, value);
        Text = Text.empty() ? v : v + separator + Text;
    }
    return Text;
}

// Builds the text of Node from the tokens of its own content declaration. Attributes and counters
// are read from this element, not from Node: for ::before and ::after this is the element they
// belong to, while for a list marker both are the same. Without a declaration the content becomes
// empty.
void TElement::EvalGeneratedContent(TElement& Node)
{
    const TBaseElementStyle* s = Node.BaseStyle();
    const PCSSValue E = s ? s->FindOwnProp(cspContent) : nullptr;
    plat::String text;
    if (E)
        for (size_t i = 0; i < E->Tokens.size(); ++i) {
            const TCSSToken& t = E->Tokens[i];
            if (t.CType == ctIdent) {
                if (t.Name == u"none")
                    text.clear();
                else
                    text += t.Name;
            } else if (t.CType == ctString)
                text += t.Name;
            else if (t.CType == ctFunction) {
                const plat::String fn = plat::LowerCaseASCII(t.Name);
                // This also moves i to the closing parenthesis. Without it the arguments would be
                // read as content of their own, and attr(title) would add the word title as well.
                // An unknown function is skipped whole in the same way.
                const std::vector<plat::String> args = FunctionArguments(E->Tokens, i);
                if (fn == u"attr")
                    text += GetAttribute(args[0]);
                else if (fn == u"counter" || fn == u"counters")
                    text = CounterText(args, fn == u"counters", std::move(text));
            }
        }
    Node.SetContent(std::move(text));
}

// Expands content given as plain text instead of tokens. Here attr() reads the parent element, and
// the forms with arguments are recognised only at the start of the text.
plat::String TElement::EvalContent(const plat::String& Source)
{
    plat::String result = Source;
    if (result == u"none")
        return result;
    TQzDocument* doc = Document;
    const auto* owner = dynamic_cast<TElement*>(FParent);
    if (StrStartsWith(result, u"attr(")) {
        const size_t close = result.find(u')');
        const plat::String name = plat::Trim(result.substr(5, close == plat::String::npos ? plat::String::npos : close - 5));
        result = owner ? owner->GetAttribute(name) : plat::String();
    }
    // The page counters must be replaced before the test for "counter(" below, which would
    // otherwise take page for the name of an ordinary counter.
    result = FastStringReplace(result, u"counter(page)", plat::IntToStr(doc ? doc->Page + 1 : 1));
    result = FastStringReplace(result, u"counter(pagecount)", kPageCountMark);
    // Prefix is the length of the function name with its parenthesis. For "counter(sec,
    // upper-roman) x" it is 8, the parenthesis closes at 24, and Name is "sec", Second
    // "upper-roman" and Rest " x". If nothing closes it, all that follows counts as arguments and
    // Rest is empty.
    const auto split = [&](size_t Prefix, plat::String& Name, plat::String& Second, plat::String& Rest) {
        const size_t close = result.find(u')', Prefix);
        const plat::String inside = result.substr(Prefix, close == plat::String::npos ? plat::String::npos : close - Prefix);
        Rest = close == plat::String::npos ? plat::String() : result.substr(close + 1);
        const size_t comma = inside.find(u',');
        Name = plat::Trim(inside.substr(0, comma));
        Second = comma == plat::String::npos ? plat::String() : plat::Trim(inside.substr(comma + 1));
    };
    plat::String name, second, rest;
    if (StrStartsWith(result, u"counter(")) {
        split(8, name, second, rest);
        // Unlike FindCounter, this looks only at the node and its ancestors, not at earlier
        // siblings.
        for (TQzNode* n = this; n; n = n->Parent())
            if (auto* e = dynamic_cast<TStyledHTMLNode*>(n))
                for (const TElementCounter& c : e->Counters())
                    if (c.Name == name)
                        return ListMarkerText(MarkerStyle(second), c.Value) + rest;
        return rest;
    }
    if (StrStartsWith(result, u"counters(")) {
        split(9, name, second, rest);
        result = rest;
        for (TQzNode* n = this; n; n = n->Parent())
            if (auto* e = dynamic_cast<TStyledHTMLNode*>(n))
                for (const TElementCounter& c : e->Counters())
                    if (c.Name == name)
                        result = plat::IntToStr(c.Value) + second + result;
    }
    return result;
}

// ---------------------------------------------------------------------------
// ::before and ::after

void TElement::CalcPseudoElement(
    std::unique_ptr<TStyledHTMLNode>& Slot, TCSSWeightList& WL, bool Use, TCSSStyleSheet& Styles)
{
    TQzDocument* doc = Document;
    // No rule matches any more, so an existing pseudo-element is taken down. Its counter steps are
    // reported and the line blocks reset while it is still alive, because both need the element
    // that Slot.reset() destroys.
    if (!Use || WL.Count() == 0) {
        if (!Slot)
            return;
        if (Slot->HasCounterSteps())
            CounterStepsChanged(Slot->TakeCounterSteps(), {});
        // The container's line blocks point into the element.
        if (auto* c = dynamic_cast<TElement*>(Slot->FContainer); c && c->SelfFlow && c != Slot.get())
            c->SelfFlow->Reset();
        Slot.reset();
        // A box is gone: laying out again the boxes there were is not
        // enough (as for a change of display).
        if (doc) {
            doc->SetNeedRecalc(true);
            doc->NeedRepaint = true;
            doc->NeedFullRecalc = true;
        }
        return;
    }
    // An existing element is kept across restyles and only its content is cleared, so that old
    // text does not outlive the rule that gave it.
    const bool created = !Slot;
    if (created) {
        auto node = std::make_unique<TElement>();
        node->SetParent(this);
        node->CalcContainer();
        node->ContainerChanged();
        Slot = std::move(node);
    } else
        Slot->SetContent({});
    auto& n = static_cast<TElement&>(*Slot);
    TElementStyle& ns = *n.Style();
    n.Index = Index;
    // The order matters from here on. The old values are saved before ResetStyle, inherited values
    // come before the matched declarations so that these win, and FLastProps is cleared only after
    // transitions and the change check have run.
    ns.SaveLastProps();
    // The old steps are taken out before the style is loaded again, so they can be compared with
    // the new ones; equal steps cause no renumbering.
    const TCompactVector<TCounterStep> oldSteps = n.TakeCounterSteps();
    n.ResetStyle();
    ns.Inherit(*Style());
    ns.LoadProps(WL, false);
    CounterStepsChanged(oldSteps, n.CounterSteps());
    // Content is evaluated only during a layout pass; in a restyle outside one, a reused element
    // keeps the empty content set above.
    if (ns.Present(cspContent)) {
        if (doc && doc->InLayoutPass)
            EvalGeneratedContent(n);
    } else
        n.SetContent({});
    if (created && doc) {
        doc->SetNeedRecalc(true);
        doc->NeedRepaint = true;
        doc->NeedFullRecalc = true;
    }
    if (n.Content() == u"none")
        return;
    n.CalcContainer();
    n.ContainerChanged();
    // A float such as an inline ::before with float: left is laid out as a block. Display none is
    // left alone, or a hidden element would appear, and inline-block is kept.
    if (ns.Display() != dsNone && (ns.Position() != epStatic || ns.Float() != fNone) && ns.Display() != dsInlineBlock)
        ns.SetDisplay(dsBlock);
    n.UpdateStyleFlags();
    const auto* p = dynamic_cast<TStyledHTMLNode*>(FParent);
    const bool visible = ns.Display() != dsNone && ns.Visibility != cvHidden && (!p || p->Flags.Contains(efVisible));
    if (visible)
        n.Flags.Include(efVisible);
    else
        n.Flags.Exclude(efVisible);
    {
        // What generated content holds is no part of the tree: the media
        // index files none of it (restyles make and drop it).
        struct TGenerated {
            // Was holds the value from before the flag is set below. Putting that back, rather
            // than false, keeps the flag right for an outer pass when generated elements nest, and
            // the destructor does so on every way out of the block.
            TQzDocument* Doc;
            bool Was;
            ~TGenerated()
            {
                if (Doc)
                    Doc->StylingGenerated = Was;
            }
        } generated { doc, doc && doc->StylingGenerated };
        if (doc)
            doc->StylingGenerated = true;
        n.StyleGeneratedChildren(Styles);
    }
    {
        const auto guard = doc ? doc->LockAnimations() : TQzAnimationGuard();
        n.StepCSSAnimation(ns, WL, Styles);
    }
    ns.NoteRendered();
    ns.ApplyTransitions();
    bool recalc = false, repaint = false;
    ns.StyleChanged(recalc, repaint);
    if (doc && recalc)
        doc->SetNeedRecalc(true);
    if (doc && repaint)
        doc->NeedRepaint = true;
    n.CalcBoxEdges();
    ns.FLastProps.clear();
    n.ResolvePositioning();
    const TElementPosition pos = ns.Position();
    // FirstRun may give null, when there is no run to mark.
    if (pos == epAbsolute || pos == epFixed || pos == epRunning || ns.Float() != fNone)
        if (TQzLineBlock* b = n.FirstRun())
            b->Flags.Include(TQzTextRunFlag::trfOutofFlow);
}

// To be called after each change of an element's counter steps, with an empty New when the element
// goes away. Equal lists do nothing. Removing the last steps still sets CountersMoved, but
// HoldsCounterSteps is only ever raised here, not lowered.
void TElement::CounterStepsChanged(const TCompactVector<TCounterStep>& Old, const TCompactVector<TCounterStep>& New)
{
    if (Old == New || !Document)
        return;
    if (!New.empty())
        Document->HoldsCounterSteps = true;
    Document->CountersMoved = true;
    // Restyled outside a style pass: the next one shows the moved counters.
    Document->SetChanged(true);
}

bool TElement::SubtreeHasCounterSteps() const
{
    // The pseudo-elements hang in slots of their own and not among the child nodes, so the walk
    // below would miss them; they are asked through their element.
    const auto holds = [](const TElement& E) {
        return E.HasCounterSteps() || (E.Before() && E.Before()->HasCounterSteps())
            || (E.After() && E.After()->HasCounterSteps());
    };
    if (holds(*this))
        return true;
    return WalkBelow(this, [&](TQzNode* n) {
        const TElement* e = ElementCast(n);
        return e && holds(*e) ? TQzWalkStep::Stop : TQzWalkStep::Descend;
    }) != nullptr;
}

// With content, the element gets a single generated child, an image for a data:image URI and a
// text otherwise. Without content, the child elements it already has are styled.
void TElement::StyleGeneratedChildren(TCSSStyleSheet& Styles)
{
    const plat::String& content = Content();
    if (content.empty()) {
        for (int i = 0; i < Count(); ++i)
            if (TElement* c = Elements().GetElement(i))
                c->CalcStyle(Styles);
        return;
    }
    const bool image = StrStartsWith(content, u"data:image");
    // A data URI shows through the image element class when one is
    // registered; the document model alone has none, and then shows nothing
    // rather than the URI's text.
    const TQzNodeClass imageClass = qz::GetElementClass(u"img");
    const TQzNodeClass cls = image ? imageClass : ElementClassOf<TTextElement>();
    const bool usable = !image || (cls != ElementClassOf<TElement>() && cls != ElementClassOf<TTextElement>());
    TQzNode* first = Count() > 0 ? GetNode(0) : nullptr;
    // The child is reused while its class fits. When the content turns from text to image or back,
    // or cannot be shown, the old child is dropped first.
    if (first && (!usable || first->ClassType() != cls)) {
        Nodes().Clear();
        first = nullptr;
    }
    if (!usable)
        return;
    if (!first)
        first = AddChild(cls);
    auto* child = dynamic_cast<TElement*>(first);
    if (!child)
        return;
    child->CalcContainer();
    if (image)
        child->SetGeneratedImage(content);
    else {
        // The text child uses this element's style object itself, so it reads the values loaded
        // for the pseudo-element.
        child->ShareStyle(FStyle);
        child->SetContent(content);
    }
    child->CalcStyle(Styles);
}

// Step 23 and 24 of the pass: the footnote mark and list-item markers.
void TElement::FinishPseudoElements(TElementStyle& S, TCSSStyleSheet& Styles, TCSSWeightList& WL)
{
    // Applies only to a running element whose own declarations make it a footnote float. Its
    // ::after is moved to the nearest block parent and carries the note's text as its title.
    if (TStyledHTMLNode* after = After(); after && S.Position() == epRunning && S.Present(cspFloat)
        && S.FindOwnProp(cspFloat) && S.Float() == fFootNote) {
        after->FContainer = NearestBlockParent();
        after->SetAttr(u"title", InnerText());
    }
    if (S.Display() != dsListItem || !Styles.Marker)
        return;
    // The buffer is refilled with the ::marker rules, so the element's own matches are lost here
    // and nothing after this step may count on them.
    WL.Clear();
    Styles.GetElementSelectors(*this, WL, *Styles.Marker, TCSSPseudo { pcMarker });
    if (WL.Count() == 0)
        return;
    // No element is made for the marker: its declarations go into the list item's own style, and
    // the evaluated text becomes the item's own content.
    S.LoadProps(WL, true);
    EvalGeneratedContent(*this);
}

} // namespace qz
