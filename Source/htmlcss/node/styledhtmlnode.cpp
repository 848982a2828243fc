// The styled node: its own style sheet, presentational attributes, classes,
// flags, counters and list markers.

#include "htmlcss/node/styledhtmlnode.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "htmlcss/sheet/cssdefaultsheet.h"
#include "htmlpars/parse/htmlparser.h"
#include "htmlpars/tree/treeedits.h"
#include "qzdictionary/stringhash.h"
#include "platform/core/enumset.h"
#include "qzutils/numtext.h"
#include "qzutils/strutils.h"

// Literals are compared as views: a view knows its length when compiled,
// where a plain char16_t literal has its length counted at each comparison.
using namespace std::string_view_literals;

namespace qz {

namespace {

// The weight a style attribute gets in BuildSelfStyleSheet, and the one AddCSS falls back on when
// it is called with weight 0.
constexpr uint32_t kOwnWeight = CSSOwnStyleWeight;

// The sheet parser reads whole rules, so a bare declaration list is wrapped first: "color:red"
// becomes "*{color:red}". Text holding its own "}" would end the rule early, which is why
// attribute values are checked before they get here.
plat::String Rule(plat::StringView Declarations)
{
    return u"*{" + plat::String(Declarations) + u"}";
}

// True when Value reads as one declaration value: outside quoted strings it
// holds no ";", "{", "}" or "!", and every string is closed. An attribute
// value such as "red;display:none" must not add declarations of its own.
bool IsSingleCSSValue(plat::StringView Value)
{
    char16_t quote = 0;
    for (size_t i = 0; i < Value.size(); ++i) {
        const char16_t c = Value[i];
        // A backslash takes the next character with it, so the escaped quote in "a\"b" does not
        // close the string. After a trailing backslash i passes the end and the loop stops.
        if (c == u'\\') {
            ++i;
            continue;
        }
        if (quote) {
            // An unescaped line break ends a CSS string as a broken one, so such a value is
            // refused rather than read on.
            if (c == quote)
                quote = 0;
            else if (c == u'\n' || c == u'\r' || c == u'\f')
                return false;
        } else if (c == u'"' || c == u'\'')
            quote = c;
        else if (c == u';' || c == u'{' || c == u'}' || c == u'!')
            return false;
    }
    // A string left open would swallow the ";" and "}" that are put after the value.
    return quote == 0;
}

// Value as the body of a CSS string in Quote.
plat::String QuotedCSS(plat::StringView Value, char16_t Quote)
{
    plat::String out(1, Quote);
    for (char16_t c : Value) {
        if (c == Quote || c == u'\\') {
            out += u'\\';
            out += c;
        } else if (c == u'\n' || c == u'\r' || c == u'\f')
            out += u"\\a ";
        else
            out += c;
    }
    out += Quote;
    return out;
}

} // namespace

// The sheet goes first, because releasing it makes the computed style drop its borrowed
// declarations and that needs FStyle. A shared style may be bound to another element, so it is
// unbound only when it points here.
TStyledHTMLNode::~TStyledHTMLNode()
{
    ReleaseSelfStyleSheet();
    if (FStyle && FStyle->FElement == this)
        FStyle->BindElement(nullptr);
}

// The old style is held in a local until CountStyleRebind has compared it with the new one.
// Dropping it at the assignment could destroy it too early.
void TStyledHTMLNode::SetBaseStyle(std::shared_ptr<TBaseElementStyle> Value)
{
    const std::shared_ptr<TBaseElementStyle> before = std::exchange(FStyle, std::move(Value));
    if (FStyle)
        FStyle->BindElement(this);
    CountStyleRebind(before.get());
}

// Unlike SetBaseStyle this does not bind the style to the node: its FElement stays the element it
// was bound to, and the destructor relies on that to leave the style alone.
void TStyledHTMLNode::ShareStyle(std::shared_ptr<TBaseElementStyle> Value)
{
    const std::shared_ptr<TBaseElementStyle> before = std::exchange(FStyle, std::move(Value));
    // The children's parent style is another now.
    CountStyleRebind(before.get());
}

uint64_t TStyledHTMLNode::AncestryStamp()
{
    // Every change of a child list moves the tree count on; a parent link
    // set without one (TElement::SetParent) moves the style count. Never 0,
    // which would say that no count is kept.
    return TreeEditCount() + 1;
}

TCSSPseudo TStyledHTMLNode::CurrentPC() const
{
    // The computed style keeps the state as plain bits, one per ordinal of
    // TCSSPseudoClass, which is the set's own layout.
    return FStyle ? TCSSPseudo::FromBits(FStyle->CurrentPC) : TCSSPseudo {};
}

// Attributes and tree building

bool TStyledHTMLNode::SetAttribute(plat::StringView Name, plat::StringView Value)
{
    // The base class stores the value before anything is derived from it, since UpdateClassHashes
    // reads the stored attribute and not the argument. Setting the value already there reports no
    // change and costs no restyle.
    const bool changed = THtmlNode::SetAttribute(Name, Value);
    if (changed) {
        ParseAttribute(Name, Value);
        CalcPseudoClasses();
        StyleChanged(false);
    }
    return changed;
}

THtmlNode* TStyledHTMLNode::InternalParse(THtmlParser& HP)
{
    THtmlNode* result = THtmlNode::InternalParse(HP);
    // The parser stores attributes directly: selectors must see the classes
    // of a parsed tree all the same. Most elements hashed theirs as their
    // attributes were read, and keep them unless the value changed since
    // (a re-read in another encoding).
    if (const TQzAttributes* a = Attributes()) {
        int at;
        if (a->Find(u"class"sv, at)) {
            // The flag has to be right before the comparison, because ClassHashesMatch reads it to
            // decide whether the value is cut at spaces.
            SetMultiClass(a->GetValue(at));
            if (!ClassHashesMatch(a->GetValue(at)))
                UpdateClassHashes();
        }
    }
    TQzNode* parent = FParent;
    // A body inside another body, or under a root that is itself a body, is renamed, so later
    // tests for the tag "body" pass it by. The one directly in a foreignobject keeps its name. A
    // nested html element is treated alike below.
    if (Tag() == u"body"sv && parent && parent->Tag() != u"foreignobject"sv) {
        if (Root()->Tag() == u"body"sv || HasParentTag(u"body"))
            SetTag(u"xbody");
    } else if (Tag() == u"html"sv && parent) {
        if (HasParentTag(u"html") || HasParentTag(u"body"))
            SetTag(u"xhtml");
    } else if (StrStartsWith(Tag(), u"c:")) {
        // A tag such as "c:red" is shorthand for a coloured span: the text after the two-character
        // prefix, "red", becomes the color and the tag becomes "span". The colour is copied out
        // before SetTag replaces the tag.
        const plat::String color = Tag().substr(2);
        ParseAttribute(u"color", color);
        SetTag(u"span");
    }
    return result;
}

// The own sheet was built from the old markup's attributes, so it is released before the new
// markup is read. The next use then builds it afresh.
void TStyledHTMLNode::SetOuterHTML(const plat::String& s)
{
    ClearSelfStyle();
    THtmlNode::SetOuterHTML(s);
}

void TStyledHTMLNode::SetMultiClass(plat::StringView Value)
{
    if (Value.find(u' ') != plat::StringView::npos)
        Flags.Include(efMultiClass);
    else
        Flags.Exclude(efMultiClass);
}

// The order matters: the attribute is stored first, then the flag is set from it, and
// UpdateClassHashes reads both.
void TStyledHTMLNode::SetStyleClass(const plat::String& Value)
{
    THtmlNode::SetStyleClass(Value);
    SetMultiClass(Value);
    UpdateClassHashes();
    StyleChanged(true);
}

// Rebuilds the list from the stored class attribute, trimmed and in lower case. With efMultiClass
// set, " Foo  bar " gives "foo" and "bar"; without it the whole value is one name. A missing or
// blank attribute leaves the list empty.
void TStyledHTMLNode::UpdateClassHashes()
{
    FClassHashes.clear();
    const plat::String value = plat::LowerCaseASCII(plat::Trim(StyleClass()));
    if (value.empty())
        return;
    if (!Flags.Contains(efMultiClass)) {
        FClassHashes.push_back(CSSClassRec(value));
        return;
    }
    size_t i = 0;
    while (i < value.size()) {
        while (i < value.size() && value[i] == u' ')
            ++i;
        size_t j = i;
        while (j < value.size() && value[j] != u' ')
            ++j;
        if (j > i)
            FClassHashes.push_back(CSSClassRec(plat::StringView(value).substr(i, j - i)));
        i = j;
    }
}

bool TStyledHTMLNode::ClassHashesMatch(plat::StringView Value) const
{
    // The names as UpdateClassHashes cuts them, compared with those kept
    // without making them again.
    size_t kept = 0;
    // Takes the kept names in order, one for each call, so the same names in another order do not
    // match. It also fails when the value has more names than were kept.
    const auto next = [&](plat::StringView name) {
        name = plat::TrimView(name);
        return kept < FClassHashes.size() && plat::SameTextASCIILower(name, FClassHashes[kept++].s);
    };
    const plat::StringView value = plat::TrimView(Value);
    if (value.empty())
        return FClassHashes.empty();
    if (!Flags.Contains(efMultiClass)) {
        if (!next(value))
            return false;
    } else
        for (size_t i = 0; i < value.size();) {
            while (i < value.size() && value[i] == u' ')
                ++i;
            size_t j = i;
            while (j < value.size() && value[j] != u' ')
                ++j;
            if (j > i && !next(value.substr(i, j - i)))
                return false;
            i = j;
        }
    // Names left over mean the value has lost some: with "a" and "b" kept, the value "a" matches
    // once but 1 is not 2.
    return kept == FClassHashes.size();
}

// Goes to the presentational text, so the style attribute is not rewritten.
void TStyledHTMLNode::CSS(plat::StringView Value)
{
    AddVirtualCSS(Value);
}

void TStyledHTMLNode::AddClass(plat::StringView CSSClass)
{
    const plat::String current = StyleClass();
    // Built by appending: GCC 12 warns falsely (-Wrestrict) on a literal
    // prepended to a temporary here.
    plat::String probe(1, u' ');
    // Both sides are padded with spaces so that only whole names match: " bar " is not found in "
    // foobar ". The comparison is case sensitive, unlike the one in RemoveClass.
    probe.append(CSSClass).push_back(u' ');
    plat::String padded(1, u' ');
    padded.append(current).push_back(u' ');
    if (padded.find(probe) != plat::String::npos)
        return;
    // With no class so far this passes " x", with a leading space. That sets efMultiClass, but
    // cutting the trimmed value still gives the single name "x".
    SetStyleClass(current + u" " + plat::String(CSSClass));
    StyleChanged(true);
}

void TStyledHTMLNode::RemoveClass(plat::StringView CSSClass)
{
    if (!HasAttribute(u"class"))
        return;
    const plat::String current = StyleClass();
    std::vector<plat::String> names;
    bool found = false;
    size_t i = 0;
    // The bound includes size() so that an empty piece after a trailing space is read as well. The
    // last piece sets i to size() + 1, which ends the loop.
    while (i <= current.size()) {
        size_t j = current.find(u' ', i);
        if (j == plat::String::npos)
            j = current.size();
        plat::String name = current.substr(i, j - i);
        // Only the first match is taken out, ignoring ASCII case: removing "a" from "a b a" leaves
        // "b a". Empty pieces from double spaces are kept and joined back, so the spacing between
        // other names survives.
        if (!found && plat::SameTextASCII(name, CSSClass))
            found = true;
        else
            names.push_back(std::move(name));
        i = j + 1;
    }
    // Leaving here when the name is absent avoids a needless restyle.
    if (!found)
        return;
    plat::String joined;
    for (size_t k = 0; k < names.size(); ++k)
        joined += (k ? u" " : u"") + names[k];
    SetStyleClass(plat::Trim(joined));
    StyleChanged(true);
    CalcPseudoClasses();
}

// UpdateClassHashes keeps the names in lower case and this comparison is exact, so CSSClass must
// be given in lower case to be found.
bool TStyledHTMLNode::HasClass(plat::StringView CSSClass)
{
    for (const TCSSClassRec& c : FClassHashes)
        if (c.s == CSSClass)
            return true;
    return false;
}

// Turns an HTML attribute into declarations of the presentational text. Param is compared exactly,
// so it must be in lower case. Most branches go through AddVirtualCSS2, which drops blank values
// and those holding more than one declaration; branches that pass Value on without testing it for
// empty lean on that.
void TStyledHTMLNode::ParseAttribute(plat::StringView Param, plat::StringView Value)
{
    const plat::String& tag = Tag();
    const bool body = tag == u"body"sv;
    if (Param == u"align"sv) {
        // Center alignment is stored as the separate keyword "xcenter", so that it can be told
        // from a plain text-align:center. On a table the attribute does not set text-align at all.
        if (tag != u"table"sv && !Value.empty())
            AddVirtualCSS2(u"text-align", HTMLAlignKind(Value) == thCenter ? plat::StringView(u"xcenter") : Value);
    } else if (Param == u"background"sv) {
        // Quoting keeps the address one CSS value whatever it contains: a";b becomes url("a\";b"),
        // where IsSingleCSSValue skips the escaped quote and accepts the semicolon inside the
        // string.
        if (!Value.empty())
            AddVirtualCSS2(u"background-image", u"url(" + QuotedCSS(Value, u'"') + u")");
    } else if (Param == u"bgcolor"sv) {
        if (!Value.empty())
            AddVirtualCSS2(u"background-color", Value);
    } else if (Param == u"color"sv) {
        if (!Value.empty())
            AddVirtualCSS2(u"color", Value);
    } else if (Param == u"class"sv) {
        SetMultiClass(Value);
        // Reads the class attribute from the node, not Value, so the attribute must have been
        // stored before this is called.
        UpdateClassHashes();
        StyleChanged(true);
    } else if (Param == u"contenteditable"sv)
        AddVirtualCSS2(u"contenteditable", Value);
    else if (Param == u"dir"sv) {
        if (!Value.empty())
            AddVirtualCSS2(u"direction", plat::LowerCaseASCII(Value));
    } else if (Param == u"face"sv || Param == u"family"sv)
        AddVirtualCSS2(u"font-family", QuotedCSS(Value, u'\''));
    else if (Param == u"height"sv)
        AddVirtualCSS2(u"height", Value);
    else if (Param == u"id"sv)
        SetId(Value);
    else if (Param == u"nowrap"sv)
        AddVirtualCSS2(u"white-space", u"nowrap");
    else if (Param == u"size"sv) {
        if (tag == u"font"sv) {
            const int32_t n = HTMLFontSizeToPixels(Value);
            if (n > 1)
                AddVirtualCSS2(u"font-size", plat::IntToStr(n) + u"px");
        }
    } else if (Param == u"style"sv) {
        // The sheet holds the old attribute's declarations: it is rebuilt.
        // The computed style lets go of them with it, so what they were is
        // noted first: the restyle compares against it and asks for the
        // layout (and the scroll bars) a changed value needs.
        SaveLastPropsOnce();
        ClearSelfStyle();
        StyleChanged(true);
    } else if (Param == u"valign"sv) {
        // The enum value serves only as a test: a name TVAlign does not know is dropped, and a
        // known one is stored as lower-case text.
        TVAlign v;
        if (TryNameToEnum(u"va", Value, CSSEnumType<TVAlign>(), v))
            AddVirtualCSS2(u"vertical-align", plat::LowerCaseASCII(Value));
    } else if (Param == u"width"sv)
        AddVirtualCSS2(u"width", Value);
    else if (Param == u"wrap"sv) {
        if (Value == u"soft"sv)
            AddVirtualCSS2(u"white-space", u"pre-wrap");
    } else if (body) {
        // Body margins are given as bare numbers, so "10" becomes "10px". The two-sided forms,
        // marginwidth and marginheight, set a pair of margins each.
        const plat::String px = plat::String(Value) + u"px";
        if (Param == u"bottommargin"sv)
            AddVirtualCSS2(u"margin-bottom", px);
        else if (Param == u"leftmargin"sv)
            AddVirtualCSS2(u"margin-left", px);
        else if (Param == u"rightmargin"sv)
            AddVirtualCSS2(u"margin-right", px);
        else if (Param == u"topmargin"sv)
            AddVirtualCSS2(u"margin-top", px);
        else if (Param == u"marginwidth"sv) {
            AddVirtualCSS2(u"margin-left", px);
            AddVirtualCSS2(u"margin-right", px);
        } else if (Param == u"marginheight"sv) {
            AddVirtualCSS2(u"margin-top", px);
            AddVirtualCSS2(u"margin-bottom", px);
        } else if (Param == u"text"sv)
            AddVirtualCSS2(u"color", Value);
    }
}

// Own style

std::unique_ptr<TCSSStyleSheet> TStyledHTMLNode::BuildSelfStyleSheet() const
{
    // Presentational CSS ranks as browsers rank it: below every rule of
    // the page (see GetAllSelectors), above the built-in sheets.
    auto sheet = std::make_unique<TCSSStyleSheet>();
    if (!VirtualSelfStyle().empty())
        sheet->Parse(Rule(VirtualSelfStyle()), int32_t(CSSPresentationalWeight));
    // Kept as a parse of its own because the two texts carry different weights. An element with
    // neither text gets an empty sheet, not a null one.
    if (!SelfStyle().empty())
        sheet->Parse(Rule(SelfStyle()), int32_t(kOwnWeight));
    return sheet;
}

void TStyledHTMLNode::ReleaseSelfStyleSheet()
{
    TCSSStyleSheet* own = SelfStyleSheet();
    if (!own)
        return;
    // RefCounter counts the holders besides this one. At 0 the node is the sole owner and deletes
    // the sheet; at 2 it only lowers the count to 1 and leaves the sheet to the others.
    if (own->RefCounter != 0)
        --own->RefCounter;
    else
        delete own;
    SetSelfStyleSheet(nullptr);
    // The computed style borrowed the sheet's declarations.
    ForgetComputedProps();
}

// Builds the sheet at first use. Ownership passes to the node as a raw pointer that
// ReleaseSelfStyleSheet later deletes or gives up. An existing sheet is returned as it is, so
// whoever changes the texts must also update or release the sheet.
TCSSStyleSheet& TStyledHTMLNode::EnsureSelfStyleSheet()
{
    if (!SelfStyleSheet()) {
        SetSelfStyleSheet(BuildSelfStyleSheet().release());
        Flags.Include(efSelfStyleProcessed);
    }
    return *SelfStyleSheet();
}

// Copy on write: to be called before the sheet is edited, or the edit would show on every element
// sharing it. The node's own copy is parsed again from its texts, and the shared sheet loses one
// holder. A sheet with count 0 is already private and stays.
void TStyledHTMLNode::UniqueSelfStyle()
{
    TCSSStyleSheet* shared = SelfStyleSheet();
    if (!shared || shared->RefCounter == 0)
        return;
    std::unique_ptr<TCSSStyleSheet> own = BuildSelfStyleSheet();
    --shared->RefCounter;
    SetSelfStyleSheet(own.release());
}

void TStyledHTMLNode::ClearSelfStyle()
{
    ReleaseSelfStyleSheet();
    Flags.Exclude(efSelfStyleProcessed);
}

void TStyledHTMLNode::SaveLastPropsOnce()
{
    // Saves only while nothing is saved. In a run of edits the first snapshot is the one to
    // compare against; a second would overwrite it with values that are already changed or
    // forgotten.
    if (FStyle && FStyle->FLastProps.empty())
        FStyle->SaveLastProps();
}

void TStyledHTMLNode::ForgetComputedProps()
{
    if (FStyle)
        FStyle->ForgetProps();
}

// Adds declarations to the element's own sheet. The old computed values are saved first, since
// they are forgotten at the end, and the sheet is made private before it is parsed into. A weight
// of 0 means kOwnWeight.
void TStyledHTMLNode::AddCSS(const plat::String& css, bool UpdateStyleAttr, uint32_t AWeight)
{
    SaveLastPropsOnce();
    if (SelfStyleSheet())
        UniqueSelfStyle();
    else
        EnsureSelfStyleSheet();
    SelfStyleSheet()->Parse(Rule(css), int32_t(AWeight ? AWeight : kOwnWeight));
    // Written with StoreAttr because SetAttribute would lead to the "style" branch of
    // ParseAttribute, which releases the very sheet just edited.
    if (UpdateStyleAttr)
        StoreAttr(u"style", SelfStyleSheet()->AsInlineString());
    StyleChanged(true);
    // The computed style borrows declarations from the sheet that has just been changed, so it
    // must not keep them.
    ForgetComputedProps();
}

// Removes from the presentational text each property that Names declares, whatever its value
// there. With "color:red;width:5px" and a color in Names, only the width remains. The text goes
// through a temporary sheet and is written back from it.
void TStyledHTMLNode::DropVirtualProperties(const TCSSStyleSheet& Names)
{
    TCSSStyleSheet current;
    current.Parse(Rule(VirtualSelfStyle()), -1);
    for (int i = 0; i < Names.Sections().Count(); ++i)
        for (const TCSSValue& v : Names.Sections()[i]->Values)
            current.RemoveProperty(v.Name());
    EditVirtualSelfStyle() = current.AsInlineString();
}

void TStyledHTMLNode::AddVirtualCSS(plat::StringView css)
{
    if (IsBlankStr(css))
        return;
    // Properties declared anew replace their old entries, so repeated calls do not make the text
    // grow. With no text yet there is nothing to replace and the parse is saved.
    if (!VirtualSelfStyle().empty()) {
        TCSSStyleSheet added;
        added.Parse(Rule(css), -1);
        if (added.Sections().Count() == 0)
            return;
        DropVirtualProperties(added);
    }
    EditVirtualSelfStyle() += css;
    // The closing semicolon lets the next declaration be appended directly. Blank text was turned
    // away above, so back() has a character to read.
    if (css.back() != u';')
        EditVirtualSelfStyle() += u';';
    // An existing sheet is not rebuilt by EnsureSelfStyleSheet, so it must be given the
    // declarations now. Otherwise clearing the flag is enough, and the sheet is built from the
    // text later.
    if (SelfStyleSheet())
        AddCSS(plat::String(css), false, 0);
    else {
        Flags.Exclude(efSelfStyleProcessed);
        StyleChanged(true);
    }
}

void TStyledHTMLNode::AddVirtualCSS2(plat::StringView CSSName, plat::StringView CSSValue)
{
    if (IsBlankStr(CSSValue) || !IsSingleCSSValue(CSSValue))
        return;
    // The text search is a cheap first test that may hit too often: "color" is also found in
    // "background-color". That costs only a parse, as RemoveProperty then goes by the property
    // name.
    if (VirtualSelfStyle().find(CSSName) != plat::String::npos) {
        TCSSStyleSheet current;
        current.Parse(Rule(VirtualSelfStyle()), -1);
        current.RemoveProperty(CSSName);
        EditVirtualSelfStyle() = current.AsInlineString();
    }
    const plat::String decl = plat::String(CSSName) + u":" + plat::String(CSSValue) + u";";
    EditVirtualSelfStyle() += decl;
    if (SelfStyleSheet())
        AddCSS(decl, false, kOwnWeight);
    else {
        Flags.Exclude(efSelfStyleProcessed);
        StyleChanged(true);
    }
}

void TStyledHTMLNode::ClearCSS(plat::StringView PropName, bool UpdateStyleAttr)
{
    // A style attribute rewritten after presentational attributes holds
    // more than one section; the property may be in any of them.
    if (!SelfStyleSheet())
        return;
    bool found = false;
    const auto& sections = SelfStyleSheet()->Sections();
    for (int i = 0; i < sections.Count() && !found; ++i)
        found = !sections[i]->ValuebyName(PropName).empty();
    // Nothing to remove means no restyle, and a shared sheet stays shared.
    if (!found)
        return;
    // The snapshot has to come before the removal, while the computed style still has the old
    // values.
    SaveLastPropsOnce();
    UniqueSelfStyle();
    SelfStyleSheet()->RemoveProperty(PropName);
    if (UpdateStyleAttr)
        StoreAttr(u"style", SelfStyleSheet()->AsInlineString());
    StyleChanged(true);
    ForgetComputedProps();
}

void TStyledHTMLNode::ClearCSSRecursive(plat::StringView PropName, bool UpdateStyleAttr)
{
    ClearCSS(PropName, UpdateStyleAttr);
    // The walk covers only what lies below, hence the separate call for this node. Nodes that are
    // not styled are passed over, but the walk still goes on into their children.
    WalkBelow(this, [&](TQzNode* n) {
        if (auto* e = dynamic_cast<TStyledHTMLNode*>(n))
            e->ClearCSS(PropName, UpdateStyleAttr);
        return TQzWalkStep::Descend;
    });
}

// Presentational CSS

const plat::String& TStyledHTMLNode::VirtualSelfStyle() const
{
    // Reading hands out a shared empty string, so asking for the text does not create the rare
    // record. EditVirtualSelfStyle goes through Rare() and is meant for changes only.
    static const plat::String none;
    return FRare ? FRare->VirtualSelfStyleText : none;
}

plat::String& TStyledHTMLNode::EditVirtualSelfStyle()
{
    return Rare().VirtualSelfStyleText;
}

// Style objects

void TStyledHTMLNode::CreateStyle()
{
    // GetStyleClass gives a factory. When it gives none, the node keeps the style it has.
    if (TElementStyleClass cls = GetStyleClass())
        SetBaseStyle(cls());
}

void TStyledHTMLNode::ResetStyle()
{
    if (FStyle)
        FStyle->Reset();
}

void TStyledHTMLNode::StyleChanged(bool ForceRecalc)
{
    (void)ForceRecalc;
    // Only marks the style as out of date; no value is recalculated here.
    Flags.Exclude(efStyleCalculated);
}

TStyledHTMLNode* TStyledHTMLNode::RootElement()
{
    // Every rem length walks up here: the kept hash of the tag settles
    // almost every step without reading its text.
    constexpr int32_t htmlHash = RSHash(u"html", 4);
    TStyledHTMLNode* top = this;
    for (TStyledHTMLNode* e = this; e; e = e->ParentElement()) {
        // The hash is a filter, not proof: other tags may share it, so a hit is confirmed by the
        // text.
        if (e->TagHash() == htmlHash && e->Tag() == u"html")
            return e;
        // Remembers the highest element seen, which is the answer for a tree without an html
        // element.
        top = e;
    }
    return top;
}

// Flags

void TStyledHTMLNode::SetFlag(
    TElementFlag Flag, bool Value, bool RecursiveUp, bool RecursiveDown, TStyledHTMLNode* StopElement)
{
    // A node already marked as completely drawn is taken to have its whole subtree marked, which
    // saves the walk. Code that clears the flag on a descendant must therefore clear it on the
    // ancestors too, or the next marking stops above it.
    if (Flag == efCompletelyDrawn && Value && RecursiveDown && !RecursiveUp && Flags.Contains(efCompletelyDrawn))
        return;
    if (Value)
        Flags.Include(Flag);
    else
        Flags.Exclude(Flag);
    // StopElement gets the flag itself; only the spreading ends there.
    if (this == StopElement)
        return;
    if (RecursiveUp)
        for (TStyledHTMLNode* p = ParentElement(); p; p = p->ParentElement())
            p->SetFlag(Flag, Value, false, false, nullptr);
    if (RecursiveDown) {
        // The class mark, not a dynamic_cast: this walks the whole tree at
        // every layout.
        for (TQzNode* n = Count() > 0 ? TQzNode::GetNode(0) : nullptr; n; n = n->NextSibling())
            if (n->IsStyledNodeClass())
                static_cast<TStyledHTMLNode*>(n)->SetFlag(Flag, Value, false, true, nullptr);
        if (TStyledHTMLNode* before = Before())
            before->SetFlag(Flag, Value, RecursiveUp, RecursiveDown, StopElement);
        if (TStyledHTMLNode* after = After())
            after->SetFlag(Flag, Value, RecursiveUp, RecursiveDown, StopElement);
    }
}

// Text

plat::String TStyledHTMLNode::InnerText()
{
    using TT = THTMLTokenType;
    if (DisplayOr(dsInline) == dsNone || TagType == TT::htScript || TagType == TT::htStyle || TagType == TT::htComment
        || TagType == TT::htDirective)
        return {};
    plat::String text = THtmlNode::InnerText();
    if (DisplayOr(dsInline) != dsListItem || !FContainer || !FContainer->FStyle)
        return text;
    const TListStyleType type = FContainer->FStyle->ListStyleType();
    if (type == lstNone)
        return text;
    // The first two characters make way for the new line and the marker. Text shorter than that
    // leaves nothing after the marker.
    const plat::String rest = text.size() >= 2 ? text.substr(2) : plat::String();
    if (type == lstCircle || type == lstDisk || type == lstSquare)
        return u"\r\n* " + rest;
    // A missing or unreadable start counts as 1, so the item with index 0 is number 1. With start
    // 3, the item with index 1 is number 4, or "d" in a lower-case alphabetic list.
    const int start = plat::StrToIntDef(FContainer->GetAttribute(u"start"), 1);
    // A start near the integer limit must not overflow on the way.
    const int64_t n = std::clamp<int64_t>(int64_t(TagIndex()) + start, INT32_MIN, INT32_MAX);
    return u"\r\n" + ListMarkerText(type, int(n)) + u". " + rest;
}

void TStyledHTMLNode::DebugPrint(const plat::String& Offset, plat::TStringList& L)
{
    plat::String line;
    // Spaces become entities because the line is HTML, where a run of plain spaces would collapse
    // and the indentation be lost.
    for (char16_t c : Offset)
        line += c == u' ' ? plat::String(u"&nbsp;") : plat::String(1, c);
    line += u"<b>" + Tag() + u"</b>";
    if (HasAttribute(u"class"))
        line += u"." + StyleClass();
    if (HasAttribute(u"id"))
        line += u"#" + Id();
    // Coordinates are written rounded to the nearest whole number.
    const auto n = [](float v) { return plat::IntToStr(numtext::RoundHalfEven(double(v))); };
    line += u"<span color=\"green\">" + Content() + u"</span> [" + n(RealLeft()) + u", " + n(RealTop()) + u"] ("
        + n(FOuterRect.Left) + u", " + n(FOuterRect.Top) + u", " + n(FOuterRect.Right) + u", " + n(FOuterRect.Bottom)
        + u")<br>";
    L.Add(line);
    for (int i = 0; i < Count(); ++i)
        if (auto* child = dynamic_cast<TStyledHTMLNode*>(TQzNode::GetNode(i)))
            child->DebugPrint(Offset + u"  ", L);
}

// Counters and markers

const TCompactVector<TElementCounter>& TStyledHTMLNode::Counters() const
{
    static const TCompactVector<TElementCounter> none;
    return FRare ? FRare->Counters : none;
}

// Keeps one entry per name: an existing counter is overwritten and a new one is added only when
// none has the name.
void TStyledHTMLNode::SetCounter(plat::StringView Name, int Value)
{
    TCompactVector<TElementCounter>& counters = EditCounters();
    for (TElementCounter& c : counters)
        if (c.Name == Name) {
            c.Value = Value;
            return;
        }
    counters.push_back({ plat::String(Name), Value });
    Flags.Include(efHasCounters);
}

// Each step is recorded as well as applied, so that ReplayCounterSteps can apply it again later.
void TStyledHTMLNode::CounterStep(plat::StringView Name, int Value, bool Reset)
{
    Rare().CounterSteps.push_back({ plat::String(Name), Value, Reset });
    TStyleElement::CounterStep(Name, Value, Reset);
}

const TCompactVector<TCounterStep>& TStyledHTMLNode::CounterSteps() const
{
    static const TCompactVector<TCounterStep> none;
    return FRare ? FRare->CounterSteps : none;
}

void TStyledHTMLNode::ReplayCounterSteps()
{
    // Calls the base method by name. The override here would append to CounterSteps while this
    // loop runs over it, and record each step twice.
    if (FRare)
        for (const TCounterStep& s : FRare->CounterSteps)
            TStyleElement::CounterStep(s.Name, s.Value, s.Reset);
}

// Moves the recorded steps out to the caller and drops the counters that those steps reset. With a
// reset step for "a" and counters "a" and "b", only "b" stays; a step that is not a reset removes
// nothing.
TCompactVector<TCounterStep> TStyledHTMLNode::TakeCounterSteps()
{
    TCompactVector<TCounterStep> steps;
    if (!FRare || FRare->CounterSteps.empty())
        return steps;
    steps = std::move(FRare->CounterSteps);
    // A moved-from container need not be empty, so it is cleared explicitly.
    FRare->CounterSteps.clear();
    const auto reset = [&](const TElementCounter& c) {
        for (const TCounterStep& s : steps)
            if (s.Reset && s.Name == c.Name)
                return true;
        return false;
    };
    TCompactVector<TElementCounter> kept;
    for (const TElementCounter& c : FRare->Counters)
        if (!reset(c))
            kept.push_back(c);
    FRare->Counters = std::move(kept);
    return steps;
}

void TStyledHTMLNode::IncrementCounter(plat::StringView Name)
{
    // Raises the counter if this node holds one of that name. It returns true even when the value
    // is already at its limit, so the search ends at the nearest holder and does not move on to
    // another.
    const auto bump = [&](TQzNode* n) {
        auto* e = dynamic_cast<TStyledHTMLNode*>(n);
        if (!e)
            return false;
        TRare* r = e->FindRare();
        if (!r)
            return false;
        for (TElementCounter& c : r->Counters)
            if (c.Name == Name) {
                // Stops at the largest value rather than wrapping round.
                if (c.Value < INT32_MAX)
                    ++c.Value;
                return true;
            }
        return false;
    };
    // Looks for the nearest holder: the node itself, then its earlier siblings from the closest
    // back, then the parent and its earlier siblings, and so on up. Only the first one found is
    // raised; if there is none, nothing happens.
    for (TQzNode* level = this; level; level = level->Parent()) {
        if (bump(level))
            return;
        for (TQzNode* s = level->PreviousSibling(); s; s = s->PreviousSibling())
            if (bump(s))
                return;
    }
}

namespace {

// Alphabetic markers go on past the last letter as a spreadsheet counts its
// columns: z, aa, ab ... az, ba.
plat::String AlphaMarker(int N, char16_t First)
{
    plat::String out;
    // There is no zero digit, hence the n - 1 at both places. For 28, 27 % 26 is 1, "b", and 27 /
    // 26 leaves 1, which gives "a" in front: "ab". For 0 the loop does not run and the marker is
    // empty.
    for (unsigned n = unsigned(N); n > 0; n = (n - 1) / 26)
        out.insert(out.begin(), char16_t(First + (n - 1) % 26));
    return out;
}

plat::String RomanMarker(int N, bool Lower)
{
    // Must stay in falling order with the subtractive pairs in their places, because the loop
    // takes the largest value that fits each time.
    static constexpr struct {
        int Value;
        const char16_t* Letters;
    } steps[] = { { 1000, u"M" }, { 900, u"CM" }, { 500, u"D" }, { 400, u"CD" }, { 100, u"C" }, { 90, u"XC" },
        { 50, u"L" }, { 40, u"XL" }, { 10, u"X" }, { 9, u"IX" }, { 5, u"V" }, { 4, u"IV" }, { 1, u"I" } };
    plat::String out;
    // 1994 takes M, CM, XC and IV in turn and gives "MCMXCIV". Zero and negative numbers match no
    // step and give an empty marker.
    for (const auto& s : steps)
        for (; N >= s.Value; N -= s.Value)
            out += s.Letters;
    return Lower ? plat::LowerCaseASCII(out) : out;
}

} // namespace

// Types without a case here are written as decimal numbers. The bullet types and "none" do not
// arrive from InnerText, which deals with them first.
plat::String TStyledHTMLNode::ListMarkerText(TListStyleType Type, int N)
{
    switch (Type) {
    case lstLowerAlpha:
    case lstLowerLatin: return AlphaMarker(N, u'a');
    case lstUpperAlpha:
    case lstUpperLatin: return AlphaMarker(N, u'A');
    case lstLowerRoman: return RomanMarker(N, true);
    case lstUpperRoman: return RomanMarker(N, false);
    default: return plat::IntToStr(N);
    }
}

} // namespace qz
