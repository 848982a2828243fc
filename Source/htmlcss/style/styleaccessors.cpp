// The typed accessors of the computed style: where each value comes from,
// its default, and the percent reference bound into returned measures.

#include <algorithm>
#include <cmath>

#include "htmlcss/value/background.h"
#include "htmlcss/property/cssregistry.h"
#include "htmlcss/parse/csstokensequence.h"
#include "htmlcss/style/elementstyle.h"
#include "htmlcss/style/elementstyle_p.h"
#include "htmlcss/value/transform.h"
#include "htmlcss/value/valuereading.h"
#include "qzutils/numtext.h"
#include "qzutils/numutils.h"
#include "qzutils/strutils.h"

namespace qz {

using detail::ckKeyword;
using detail::ckLineHeight;
using detail::CopyMeasure;
using detail::IdOf;
using detail::OrdinalOf;
using detail::ValueCursor;

namespace {

// Per side (top, right, bottom, left): shorthand, colour, style, width.
constexpr int kSideShorthand[] = { cspBorderTop, cspBorderRight, cspBorderBottom, cspBorderLeft };
// These four tables are indexed by TBoxSide, so their order has to stay that of the enumerators:
// an entry moved in one table pairs the style of one side with the colour or width of another.
constexpr int kSideColor[] = { cspBorderTopColor, cspBorderRightColor, cspBorderBottomColor, cspBorderLeftColor };
constexpr int kSideStyle[] = { cspBorderTopStyle, cspBorderRightStyle, cspBorderBottomStyle, cspBorderLeftStyle };
constexpr int kSideWidth[] = { cspBorderTopWidth, cspBorderRightWidth, cspBorderBottomWidth, cspBorderLeftWidth };

constexpr uint32_t kDefaultBorderColor = 0xFF808080;
constexpr uint32_t kDefaultTextColor = 0xFF000000;

bool IsSlash(const TCSSToken& t)
{
    // The slash can arrive as a token type of its own or as a general delimiter named "/"; testing
    // for just one form would miss the line height of some font shorthands.
    return t.CType == ctSlash || (t.CType == ctDelimiter && t.Name == u"/");
}

bool IsNumeric(const TCSSToken& t)
{
    return t.CType == ctNumber || t.CType == ctPercentage || t.CType == ctDimension;
}

bool LineStyleName(const TCSSToken& t, TLineStyle& style)
{
    // The prefix ties the CSS keyword to the enumerator: "solid" is looked up as lsSolid. A new
    // line style is thus recognised in shorthands by its enumerator's name.
    return t.CType == ctIdent && TryNameToEnum(u"ls", t.Name, CSSEnumType<TLineStyle>(), style);
}

// The first token of a border or outline shorthand that names a line style.
TLineStyle ShorthandLineStyle(const TCSSValue& V)
{
    TLineStyle style = lsNone;
    for (const TCSSToken& t : V.Tokens)
        if (LineStyleName(t, style))
            return style;
    return lsNone;
}

// The colour of a border or outline shorthand: an identifier that names no
// line style, a hash or a function; false when there is none.
bool ShorthandColor(const TCSSValue& V, uint32_t& Color)
{
    TCSSTokenSequence TS = ValueCursor(V);
    for (; !TS.Eof; TS.Next()) {
        const TCSSToken& t = *TS.T;
        TLineStyle style = lsNone;
        // Line style names are ruled out before a colour read is tried, so in "solid red" the
        // first word is passed over and the second read.
        if (t.CType == ctIdent && !LineStyleName(t, style)) {
            // Read into nothing: a name that is no colour (a width keyword
            // such as "thin") leaves 0 and is passed over.
            uint32_t c = 0;
            if (TS.ReadColor(c) && c != 0) {
                Color = c;
                return true;
            }
        } else if (t.CType == ctHash || t.CType == ctFunction) {
            // A hash or function ends the search whether or not it can be read. When it cannot,
            // Color keeps what the caller put there, which is why the callers load their default
            // colour first.
            uint32_t c = Color;
            if (TS.ReadColor(c))
                Color = c;
            return true;
        }
    }
    return false;
}

// The pixels of a border width keyword; 0 for any other text.
float WidthKeywordPixels(const TCSSToken& t)
{
    if (t.CType != ctIdent)
        return 0;
    return t.Name == u"thin" ? 1 : t.Name == u"medium" ? 3 : t.Name == u"thick" ? 5 : 0;
}

// The width of a border or outline shorthand: "none" ends with the measure
// still auto; keywords give pixels; the first number or dimension decides.
// A colour function is passed whole.
void ShorthandWidth(const TCSSValue& V, TMeasure& M)
{
    TCSSTokenSequence TS = ValueCursor(V);
    for (; !TS.Eof; TS.Next()) {
        // In "solid thick red" the word "solid" gives 0 pixels and is passed over, "thick" gives 5
        // and ends the walk. With no width at all M leaves as it came in, still auto, and the
        // caller chooses what that means.
        const TCSSToken& t = *TS.T;
        if (t.CType == ctIdent) {
            if (t.Name == u"none")
                return;
            if (const float px = WidthKeywordPixels(t)) {
                M.SetPixels(px);
                return;
            }
        } else if (t.CType == ctNumber || t.CType == ctDimension) {
            M.Decode(TS);
            return;
        } else if (t.CType == ctFunction)
            SkipFunction(TS);
    }
}

TMeasure ZeroPixels(TMeasureContext* Style)
{
    // mfInitial marks the zero as nobody's declaration. CopyMeasure overwrites the flags together
    // with the value, so the mark goes as soon as a declared entry is copied in.
    TMeasure m;
    m.Init(Style);
    m.FMUnit = muPX;
    m.Flags = { mfNotAuto, mfInitial };
    return m;
}

// The value at `index` of a shorthand as written, decoded into M.
void DecodeAt(const TCSSValue& V, size_t index, TMeasure& M)
{
    // The index counts tokens, not values, and must lie below V.Tokens.size(); the callers check
    // the size before they pick one.
    TCSSTokenSequence TS = ValueCursor(V);
    TS.Next(int(index));
    M.Decode(TS);
}

// A line-height of a plain number is inherited as the number: it is
// that many times each element's own font size.
void OwnFontForNumber(TBaseElementStyle& S, TMeasure& m)
{
    // A number of 1.5 set on an ancestor with a 20 px font gives 15 px on an element whose font is
    // 10 px. A line height of 150% keeps the ancestor's binding instead and stays 30 px. Measures
    // that still say "inherit" are left alone, as their unit means nothing yet.
    if (m.FMUnit == muNone && !m.Flags.Contains(mfInherit)) {
        m.Style = &S;
        m.Parent = &S.IntFontSize;
    }
}

// The declaration of S that decides the line height: a line-height other
// than "inherit", or a font shorthand with one after its slash; nil when
// S has none.
PCSSValue LineHeightEntry(const TBaseElementStyle& S)
{
    if (!S.Present(cspLineHeight) && !S.Present(cspFont))
        return nullptr;
    // The first entry in FProps order that qualifies wins. Entries that leave the line height
    // open, a "line-height: inherit" or a font without a slash, are passed over rather than ending
    // the search, so a later entry can still decide.
    for (const PCSSValue E : S.FProps) {
        const uint8_t id = IdOf(*E);
        if (id == cspLineHeight) {
            if (E->Measure().Flags.Contains(mfInherit) || E->IsInherit)
                continue;
            return E;
        }
        if (id != cspFont)
            continue;
        TCSSTokenSequence TS = ValueCursor(*E);
        while (!TS.Eof && !IsSlash(*TS.T))
            TS.Next();
        // The slash must be followed by a token. FindLineHeight relies on this when it steps over
        // the slash and decodes without testing for the end.
        if (!TS.Eof && TS.Next())
            return E;
    }
    return nullptr;
}

} // namespace

// Tells whether this style answers a look-up for Key. The line height is compared as a whole key
// first, since its low byte is no property id; other keys carry the id in the low byte, and
// ckKeyword on top of it turns away an entry that says "inherit".
bool TBaseElementStyle::Settles(uint16_t Key) const
{
    if (Key == ckLineHeight)
        return LineHeightEntry(*this) != nullptr;
    const uint8_t id = uint8_t(Key & 0xFF);
    if (!Present(id))
        return false;
    const PCSSValue E = FindOwnProp(id);
    return E && (!(Key & ckKeyword) || !InheritMark(*E));
}

// Returns the first entry of FProps whose id is among ids. The order of FProps decides, not the
// order of the list, so a shorthand and its longhand compete by their place in FProps and swapping
// the ids in a call changes nothing.
PCSSValue TBaseElementStyle::FirstOf(std::initializer_list<int> ids) const
{
    for (const PCSSValue E : FProps) {
        const uint8_t id = IdOf(*E);
        for (int want : ids)
            if (id == want)
                return E;
    }
    return nullptr;
}

// The gate put before the FProps walks. A true answer does not promise an entry, so the callers
// still test what FirstOf returns for nil.
bool TBaseElementStyle::AnyPresent(std::initializer_list<int> ids) const
{
    for (int id : ids)
        if (Present(id))
            return true;
    return false;
}

// ---------------------------------------------------------------------------
// Keywords

uint8_t TBaseElementStyle::OwnKeyword(int PropID, uint8_t Default) const
{
    // For properties that do not inherit by themselves: an ancestor is consulted just while
    // entries say "inherit". The parent is then asked the same question, so a chain of "inherit"
    // ends at the first real keyword, at a style without the property, or at the root, the last
    // two giving Default.
    if (!Present(PropID))
        return Default;
    const PCSSValue E = FindOwnProp(PropID);
    if (!E)
        return Default;
    if (InheritMark(*E)) {
        const TBaseElementStyle* parent = ParentStyle();
        return parent ? parent->OwnKeyword(PropID, Default) : Default;
    }
    return OrdinalOf(*E);
}

// For properties that inherit by themselves. FindOwnProp is dereferenced without a test, which
// relies on the style handed back by Nearest having an entry of its own for PropID. The id is cut
// to eight bits so that it cannot run into the ckKeyword flag above it.
uint8_t TBaseElementStyle::InheritedKeyword(int PropID, uint8_t Default) const
{
    const TBaseElementStyle* s = Nearest(uint16_t(ckKeyword | uint8_t(PropID)));
    return s ? OrdinalOf(*s->FindOwnProp(PropID)) : Default;
}

uint8_t TBaseElementStyle::NearestKeyword(int PropID, uint8_t Default) const
{
    return InheritedKeyword(PropID, Default);
}

// The keyword accessors from here on differ in two choices only: OwnKeyword or a look-up through
// the ancestors, and the default. The cast takes the compiled ordinal for the enumerator's value,
// so the default must come from the same enumeration the property is compiled with.
TFloat TBaseElementStyle::Float() const
{
    return TFloat(OwnKeyword(cspFloat, fNone));
}
TCSSAppearance TBaseElementStyle::Appearance() const
{
    return TCSSAppearance(OwnKeyword(cspAppearance, caNone));
}
TCSSJustifyContent TBaseElementStyle::JustifyContent() const
{
    return TCSSJustifyContent(OwnKeyword(cspJustifyContent, jcFlexStart));
}
TElementResize TBaseElementStyle::Resize() const
{
    return TElementResize(OwnKeyword(cspResize, erNone));
}
TCSSTableLayout TBaseElementStyle::TableLayout() const
{
    return TCSSTableLayout(OwnKeyword(cspTableLayout, tlAuto));
}
TCSSTextDecorationStyle TBaseElementStyle::TextDecorationStyle() const
{
    return TCSSTextDecorationStyle(OwnKeyword(cspTextDecorationStyle, tsSolid));
}
TCSSTextOverflow TBaseElementStyle::TextOverflow() const
{
    return TCSSTextOverflow(OwnKeyword(cspTextOverflow, toClip));
}
TCSSDraggable TBaseElementStyle::Draggable() const
{
    return TCSSDraggable(OwnKeyword(cspDraggable, dgFalse));
}
TCSSFlexDirection TBaseElementStyle::FlexDirection() const
{
    return TCSSFlexDirection(OwnKeyword(cspFlexDirection, fdRow));
}
TCSSFlexWrap TBaseElementStyle::FlexWrap() const
{
    return TCSSFlexWrap(OwnKeyword(cspFlexWrap, fwNowrap));
}
TCSSAlignItems TBaseElementStyle::AlignItems() const
{
    return TCSSAlignItems(OwnKeyword(cspAlignItems, aiNormal));
}
TCSSAlignItems TBaseElementStyle::AlignSelf() const
{
    return TCSSAlignItems(OwnKeyword(cspAlignSelf, aiInherit));
}
TBackgroundAttachment TBaseElementStyle::BackgroundAttachment() const
{
    return TBackgroundAttachment(OwnKeyword(cspBackgroundAttachment, baScroll));
}
TBackgroundOrigin TBaseElementStyle::BackgroundOrigin() const
{
    return TBackgroundOrigin(OwnKeyword(cspBackgroundOrigin, boPaddingBox));
}
TBackgroundRepeat TBaseElementStyle::BackgroundRepeat() const
{
    return TBackgroundRepeat(OwnKeyword(cspBackgroundRepeat, brRepeat));
}
TCSSPageBreak TBaseElementStyle::PageBreakBefore() const
{
    return TCSSPageBreak(OwnKeyword(cspPageBreakBefore, pbAuto));
}
TCSSPageBreak TBaseElementStyle::PageBreakAfter() const
{
    return TCSSPageBreak(OwnKeyword(cspPageBreakAfter, pbAuto));
}
// Looked up through the ancestors, unlike the breaks before and after: a box inside a block that
// forbids breaks answers with that block's value.
TCSSPageBreak TBaseElementStyle::PageBreakInside() const
{
    return TCSSPageBreak(NearestKeyword(cspPageBreakInside, pbAuto));
}
TCSSBreakAfter TBaseElementStyle::BreakAfter() const
{
    return TCSSBreakAfter(OwnKeyword(cspBreakAfter, cbaAuto));
}
TCSSPointerEvents TBaseElementStyle::PointerEvents() const
{
    return TCSSPointerEvents(OwnKeyword(cspPointerEvents, peAuto));
}
TCSSCursor TBaseElementStyle::Cursor() const
{
    return TCSSCursor(InheritedKeyword(cspCursor, ecAuto));
}
TCSSDirection TBaseElementStyle::Direction() const
{
    return TCSSDirection(InheritedKeyword(cspDirection, cdLTR));
}
TCSSWordBreak TBaseElementStyle::WordBreak() const
{
    return TCSSWordBreak(InheritedKeyword(cspWordBreak, wbNormal));
}
TCSSWordWrap TBaseElementStyle::WordWrap() const
{
    return TCSSWordWrap(InheritedKeyword(cspWordWrap, wwNormal));
}
TCSSWritingMode TBaseElementStyle::WritingMode() const
{
    return TCSSWritingMode(InheritedKeyword(cspWritingMode, wmHorizontalTB));
}
TCSSHyphens TBaseElementStyle::Hyphens() const
{
    return TCSSHyphens(InheritedKeyword(cspHyphens, chNone));
}
TBorderCollapse TBaseElementStyle::BorderCollapse() const
{
    return TBorderCollapse(InheritedKeyword(cspBorderCollapse, bcSeparate));
}
TListStyleType TBaseElementStyle::ListStyleType() const
{
    return TListStyleType(InheritedKeyword(cspListStyleType, lstDisk));
}
TCSSListStylePosition TBaseElementStyle::ListStylePosition() const
{
    return TCSSListStylePosition(InheritedKeyword(cspListStylePosition, lspOutside));
}
TCSSTextTransform TBaseElementStyle::TextTransform() const
{
    return TCSSTextTransform(NearestKeyword(cspTextTransform, cttNone));
}
TCSSTextDecorationLine TBaseElementStyle::TextDecorationLine() const
{
    return TCSSTextDecorationLine(OwnKeyword(cspTextDecorationLine, tlNone));
}
TBoxSizing TBaseElementStyle::BoxSizing() const
{
    return TBoxSizing(OwnKeyword(cspBoxSizing, bsContentbox));
}

TVAlign TBaseElementStyle::VerticalAlign() const
{
    if (Present(cspVerticalAlign)) {
        // A length aligns by the baseline, raised.
        const uint8_t v = OwnKeyword(cspVerticalAlign, vaBaseLine);
        // Ordinals up to vaTextBottom are keywords; a higher one marks a length, whose amount
        // VerticalAlignRaise delivers separately.
        return v <= vaTextBottom ? TVAlign(v) : vaBaseLine;
    }
    // Without an own declaration the nearest inline ancestor that has one decides, and just "sub"
    // and "super" are handed down to the text inside it. A "middle" there, or an "inherit", yields
    // the baseline. The first ancestor that is not inline ends the walk.
    for (const TBaseElementStyle* s = ParentStyle(); s && s->fDisplay == dsInline; s = s->ParentStyle())
        if (s->Present(cspVerticalAlign)) {
            const PCSSValue E = s->FindOwnProp(cspVerticalAlign);
            const uint8_t v = E && !InheritMark(*E) ? OrdinalOf(*E) : uint8_t(vaBaseLine);
            return v == vaSub || v == vaSuper ? TVAlign(v) : vaBaseLine;
        }
    return vaBaseLine;
}

namespace {

// The raising vertical-align lengths of a box and of the inline boxes
// around it, which carry theirs with them, each with the style that set it.
template <class F> void EachRaise(TBaseElementStyle* Box, F&& Visit)
{
    // The box itself is visited whatever its display; after that the walk goes on only through
    // inline ancestors. An entry that says "inherit" is skipped, as are plain keywords, so Visit
    // sees lengths, percentages and calc() alone.
    for (TBaseElementStyle* s = Box; s; s = s->ParentStyle()) {
        if (s != Box && s->Display() != dsInline)
            break;
        const PCSSValue E = s->Present(cspVerticalAlign) ? s->FindOwnProp(cspVerticalAlign) : nullptr;
        if (E && !TBaseElementStyle::InheritMark(*E) && OrdinalOf(*E) > vaTextBottom)
            Visit(*s, E->Measure());
    }
}

// Percentages, also inside calc(), are of the line height.
bool ReadsLineHeight(const TMeasure& M)
{
    // A calc() counts as reading the line height without a look inside it, so the answer may be a
    // needless yes but misses no percentage.
    return M.FMUnit == muPercent || M.Calc;
}

} // namespace

// Adds up the raises of the box and its inline ancestors: 50% with a line height of 20 gives 10,
// and a surrounding box raised by 3 px makes it 13. Plain lengths are asked of the style that set
// them, so their relative units belong to that box and not to this one.
float TBaseElementStyle::VerticalAlignRaise(float LineHeightPx)
{
    float raise = 0;
    EachRaise(this, [&](TBaseElementStyle& s, TMeasure m) {
        if (m.Calc) {
            // m is the lambda's own copy, so rebinding it leaves the stored entry untouched.
            // Parent points at the parameter of this call, which is why the pixels are taken at
            // once.
            m.Style = &s;
            m.Parent = &LineHeightPx;
            raise += m.AsPixels();
        } else
            raise += m.FMUnit == muPercent ? m.FValue * LineHeightPx / 100 : s.GetOwnLengthPx(cspVerticalAlign);
    });
    return raise;
}

// Lets a caller learn, before it has a line height, whether VerticalAlignRaise would give a
// different answer for a different one.
bool TBaseElementStyle::VerticalAlignReadsLineHeight()
{
    bool reads = false;
    EachRaise(this, [&](TBaseElementStyle&, const TMeasure& m) { reads = reads || ReadsLineHeight(m); });
    return reads;
}

// Takes the nearest alignment up the chain, then turns "start" and "end" into a side by the
// direction. An entry that says "inherit" is treated like no entry, and the walk goes on.
THAlign TBaseElementStyle::TextAlign() const
{
    const THAlign defaultAlign = FElement ? FElement->GetDefaultTextAlign() : thStart;
    THAlign align = thInherit;
    bool tablePassed = false;
    for (const TBaseElementStyle* s = this; s && align == thInherit;) {
        if (s->Present(cspTextAlign))
            if (const PCSSValue E = s->FindOwnProp(cspTextAlign); E && !InheritMark(*E)) {
                const uint8_t v = OrdinalOf(*E);
                // A centring of the old table kind does not cross a table.
                if (!(tablePassed && v == thXCenter))
                    align = THAlign(v);
            }
        s = s->ParentStyle();
        // Raised on stepping up to a table, before that table's own entry is read. A thXCenter on
        // the table is therefore dropped for its contents, while the table asking for itself still
        // gets it.
        if (s && s->fDisplay == dsTable)
            tablePassed = true;
    }
    if (align == thInherit)
        align = defaultAlign;
    if (CalculatedDirection == cdRTL) {
        if (align == thStart)
            align = thRight;
        else if (align == thEnd)
            align = defaultAlign;
    } else {
        if (align == thStart)
            align = defaultAlign;
        else if (align == thEnd)
            align = thRight;
    }
    // The element's default may itself be thStart or thEnd, so one of them can still be left here:
    // from left to right, "start" with a default of thStart arrives unchanged and becomes thLeft.
    if (align == thStart)
        return thLeft;
    if (align == thEnd)
        return thRight;
    return align;
}

// The axis property and the overflow shorthand compete by their place in FProps. "inherit" asks
// the parent about the same axis. While OverflowToView is set the answer is visible whatever was
// declared.
TElementOverflow TBaseElementStyle::OverflowOf(int PropID) const
{
    if (OverflowToView || !AnyPresent({ PropID, cspOverflow }))
        return eoVisible;
    const PCSSValue E = FirstOf({ PropID, cspOverflow });
    if (E && InheritMark(*E)) {
        const TBaseElementStyle* parent = ParentStyle();
        return parent ? parent->OverflowOf(PropID) : eoVisible;
    }
    return E ? TElementOverflow(OrdinalOf(*E)) : eoVisible;
}

// Only a first token spelled "false" switches editing off; no declaration, an empty value and any
// other word all answer true.
bool TBaseElementStyle::ContentEditable() const
{
    const PCSSValue E = FindProp(cspContentEditable, true);
    return !(E && !E->Tokens.empty() && E->Tokens[0].Name == u"false");
}

TLineStyle TBaseElementStyle::BorderSideStyle(TBoxSide Side) const
{
    if (!AnyPresent({ cspBorder, cspBorderStyle, kSideStyle[Side], kSideShorthand[Side] })) {
        // A table cell without a border declaration still has a solid line on a side where its
        // element reports a border width.
        if (fDisplay == dsTableCell && FElement && FElement->BoxBorder(Side) != 0)
            return lsSolid;
        return lsNone;
    }
    const PCSSValue E = FirstOf({ kSideStyle[Side], cspBorderStyle, cspBorder, kSideShorthand[Side] });
    if (!E)
        return lsNone;
    const uint8_t id = IdOf(*E);
    if (id == kSideStyle[Side] || id == cspBorderStyle) {
        // "inherit" asks the parent for the same side with the whole of this method, so the
        // parent's shorthands and table cell rule count too.
        if (InheritMark(*E)) {
            const TBaseElementStyle* parent = ParentStyle();
            return parent ? parent->BorderSideStyle(Side) : lsNone;
        }
        // A longhand or a lone value is complete in the compiled ordinal. Just a border-style of
        // several values has to go back to its tokens.
        if (id == kSideStyle[Side] || E->Tokens.size() < 2)
            return TLineStyle(OrdinalOf(*E));
        // Four-side values as written: top, right, bottom, left, with the
        // missing sides taken from their opposites.
        static constexpr size_t kIndex[4][4] = {
            { 0, 0, 0, 0 }, // one value
            { 0, 1, 0, 1 }, // two
            { 0, 1, 2, 1 }, // three
            { 0, 1, 2, 3 }, // four
        };
        const size_t n = std::min<size_t>(E->Tokens.size(), 4);
        // For "solid dashed" n is 2; the left side, the last of the four, reads kIndex[1][3],
        // which is 1, and gets "dashed", while the bottom reads 0 and gets "solid". More than four
        // tokens are cut to four above, which keeps the row inside the table.
        const size_t index = kIndex[n - 1][Side];
        // Index 0 is the value the compiled ordinal already holds, so no name has to be looked up.
        if (index == 0)
            return TLineStyle(OrdinalOf(*E));
        TLineStyle style = lsNone;
        return LineStyleName(E->Tokens[index], style) ? style : lsNone;
    }
    return ShorthandLineStyle(*E);
}

// Like BorderSideStyle but with a single side: the longhand gives its compiled keyword or asks the
// parent on "inherit", and the outline shorthand is searched for the first style name.
TLineStyle TBaseElementStyle::OutlineStyle() const
{
    if (!AnyPresent({ cspOutline, cspOutlineStyle }))
        return lsNone;
    const PCSSValue E = FirstOf({ cspOutlineStyle, cspOutline });
    if (!E)
        return lsNone;
    if (IdOf(*E) == cspOutlineStyle) {
        if (InheritMark(*E)) {
            const TBaseElementStyle* parent = ParentStyle();
            return parent ? parent->OutlineStyle() : lsNone;
        }
        return TLineStyle(OrdinalOf(*E));
    }
    return ShorthandLineStyle(*E);
}

// ---------------------------------------------------------------------------
// Measures

TMeasure TBaseElementStyle::PlainMeasure(int PropID, const float* Parent, bool AInherited)
{
    TMeasure m;
    GetMeasureProp(PropID, m, Parent, AInherited, true);
    return m;
}

TMeasure TBaseElementStyle::Width()
{
    // The root element has no parent to measure against, so its percentages refer to the page
    // width.
    const bool root = FElement && !FElement->ParentElement();
    return PlainMeasure(cspWidth, root ? FElement->PageWidthRef() : ContainerInnerWidth(), false);
}

TMeasure TBaseElementStyle::Height()
{
    const float* parent = ContainerInnerHeight();
    if (FElement && !FElement->ParentElement())
        parent = FElement->PageHeightRef();
    else if (FElement && fDisplay == dsTableCell) {
        // The percentages of a cell refer to the table, which is two containers up, or three when
        // a row group lies between. The second container is taken if it is a table, otherwise the
        // next one out; a container without a style counts as no table. When the chain is too
        // short there is no reference.
        TStyleElement* c = FElement->Container();
        TStyleElement* cc = c ? c->Container() : nullptr;
        if (cc && !(cc->BaseStyle() && cc->BaseStyle()->fDisplay == dsTable))
            cc = cc->Container();
        parent = cc ? cc->InnerHeightRef() : nullptr;
    }
    return PlainMeasure(cspHeight, parent, false);
}

TMeasure TBaseElementStyle::MinWidth()
{
    const float* parent = ContainerInnerWidth();
    // A running element is measured against the inner width of the root element instead of its
    // container's, here and in MaxWidth.
    if (fPosition == epRunning && FElement && FElement->RootElement())
        parent = FElement->RootElement()->InnerWidthRef();
    return PlainMeasure(cspMinWidth, parent, false);
}

TMeasure TBaseElementStyle::MaxWidth()
{
    const float* parent = ContainerInnerWidth();
    if (fPosition == epRunning && FElement && FElement->RootElement())
        parent = FElement->RootElement()->InnerWidthRef();
    return PlainMeasure(cspMaxWidth, parent, false);
}

TMeasure TBaseElementStyle::MinHeight()
{
    return PlainMeasure(cspMinHeight, ContainerInnerHeight(), false);
}

TMeasure TBaseElementStyle::MaxHeight()
{
    TStyleElement* c = FElement ? FElement->Container() : nullptr;
    // Climbs to the nearest container with one of these size flags set. If none has them the
    // outermost one reached is used; the test for a container that is its own container keeps the
    // loop from running for ever. Without any container the measure gets no percent reference.
    while (c && !(c->SizeFlags() & 0x300)) {
        TStyleElement* next = c->Container();
        if (!next || next == c)
            break;
        c = next;
    }
    return PlainMeasure(cspMaxHeight, c ? c->InnerHeightRef() : nullptr, false);
}

TMeasure TBaseElementStyle::Left()
{
    return PlainMeasure(cspLeft, ContainerInnerWidth(), false);
}
TMeasure TBaseElementStyle::Top()
{
    return PlainMeasure(cspTop, ContainerInnerHeight(), false);
}
TMeasure TBaseElementStyle::Right()
{
    return PlainMeasure(cspRight, ContainerInnerWidth(), false);
}
TMeasure TBaseElementStyle::Bottom()
{
    return PlainMeasure(cspBottom, ContainerInnerHeight(), false);
}
TMeasure TBaseElementStyle::FlexBasis()
{
    return PlainMeasure(cspFlexBasis, ContainerInnerWidth(), false);
}
TMeasure TBaseElementStyle::TextIndent()
{
    return PlainMeasure(cspTextIndent, OwnInnerWidth(), true);
}
TMeasure TBaseElementStyle::LetterSpacing()
{
    // Percentages of the letter and word spacing refer to this element's font size, not to a box.
    return PlainMeasure(cspLetterSpacing, &IntFontSize, true);
}
TMeasure TBaseElementStyle::WordSpacing()
{
    return PlainMeasure(cspWordSpacing, &IntFontSize, true);
}
TMeasure TBaseElementStyle::ColumnWidth()
{
    return PlainMeasure(cspColumnWidth, OwnInnerWidth(), false);
}
TMeasure TBaseElementStyle::TabInterval()
{
    return PlainMeasure(cspTabInterval, OwnInnerWidth(), false);
}
TMeasure TBaseElementStyle::TabSize()
{
    // A plain number counts spaces; the measure decoder would take it for
    // pixels, so the token's kind is read here.
    TMeasure m = AutoMeasure(this);
    // The answer for every case that gives nothing usable: eight spaces, with muNone saying that
    // the value is a count and no length.
    m.FValue = 8;
    m.FMUnit = muNone;
    m.Flags = { mfNotAuto };
    for (const TBaseElementStyle* s = this; s; s = s->ParentStyle()) {
        const PCSSValue E = s->FirstOf({ cspTabSize });
        // An "inherit" here simply moves the loop on to the parent, which for an inherited
        // property is the same as no entry.
        if (!E || InheritMark(*E) || E->IsInherit)
            continue;
        const TCSSTokenSequence TS = ValueCursor(*E);
        if (TS.Eof || TS.T->CType == ctNumber) {
            // "tab-size: 4" gives 4 spaces. A negative number or an empty value keeps the 8, and
            // the search still ends here instead of falling back to an ancestor.
            if (!TS.Eof && TS.T->AsFloat() >= 0)
                m.FValue = TS.T->AsFloat();
            return m;
        }
        TMeasure given;
        // The length is bound to the style that declares it, so "2em" set on an ancestor with a 16
        // px font stays 32 px in a descendant with a smaller font. The cast is there because the
        // loop walks const styles while Init wants a context it may modify.
        given.Init(const_cast<TBaseElementStyle*>(s));
        given.Parent = &s->IntFontSize;
        given.Decode(TS);
        // Only a real length is taken; auto, initial and percentages end in the eight spaces set
        // up above.
        if (given.Flags.Contains(mfNotAuto) && !given.Flags.Contains(mfInitial) && given.FMUnit != muPercent)
            return given;
        return m;
    }
    return m;
}
TMeasure TBaseElementStyle::BackgroundPositionX()
{
    return PlainMeasure(cspBackgroundPositionX, OwnInnerWidth(), false);
}
TMeasure TBaseElementStyle::BackgroundPositionY()
{
    return PlainMeasure(cspbackgroundPositionY, OwnInnerHeight(), false);
}
TMeasure TBaseElementStyle::BorderSpacingX()
{
    return PlainMeasure(cspBorderSpacing, OwnInnerHeight(), false);
}

TMeasure TBaseElementStyle::RowGap()
{
    return PlainMeasure(cspRowGap, OwnInnerHeight(), false);
}

TMeasure TBaseElementStyle::ColumnGap()
{
    TMeasure m = PlainMeasure(cspColumnGap, OwnInnerWidth(), false);
    // Without a usable declaration the gap is 1em. The flags are replaced as a whole so that the
    // measure no longer reads as auto.
    if (m.GetAuto()) {
        m.FValue = 1;
        m.FMUnit = muEM;
        m.Flags = { mfNotAuto };
    }
    return m;
}

TMeasure TBaseElementStyle::BorderSpacingY()
{
    TMeasure m = AutoMeasure(this);
    m.Flags = { mfInitial };
    if (!Present(cspBorderSpacing))
        return m;
    m.Parent = OwnInnerHeight();
    const PCSSValue E = FindProp(cspBorderSpacing, true);
    if (!E || E->Tokens.empty())
        return m;
    // The second value is the vertical one: "2px 5px" gives 5px. A lone value serves both
    // directions, so "2px" is decoded from index 0.
    DecodeAt(*E, E->Tokens.size() >= 2 && IsNumeric(E->Tokens[1]) ? 1 : 0, m);
    return m;
}

TMeasure TBaseElementStyle::MarginSide(int PropID)
{
    TMeasure m = ZeroPixels(this);
    m.Parent = ContainerInnerWidth();
    // A value in transition goes before the declared one; GetTransitionMeasure has then filled m
    // already.
    if (!Present(PropID) || GetTransitionMeasure(PropID, m))
        return m;
    const TBaseElementStyle* from = nullptr;
    // Value and flags come from the entry that gives the margin, but Style and Parent stay those
    // of this element. A margin of 10% taken over through "inherit" is therefore 10% of this
    // element's own container width.
    if (const PCSSValue E = detail::OwnEntryThroughInherit(*this, PropID, from))
        CopyMeasure(m, E->Measure());
    return m;
}

TMeasure TBaseElementStyle::PaddingSide(TBoxSide Side)
{
    static constexpr int kPadding[] = { cspPaddingTop, cspPaddingRight, cspPaddingBottom, cspPaddingLeft };
    const int id = kPadding[Side];
    TMeasure m = ZeroPixels(this);
    // Percentages of a padding refer to the container's width on all four sides, top and bottom
    // included.
    m.Parent = ContainerInnerWidth();
    if (!Present(id) && (Side == bsdTop || !Present(cspPadding)))
        return m;
    const PCSSValue E = FirstOf({ id, cspPadding });
    if (!E)
        return m;
    if (IdOf(*E) == id) {
        // When the side's own longhand comes first in FProps, it is followed through "inherit" as
        // a margin is, while the percent reference stays the one set above.
        const TBaseElementStyle* from = nullptr;
        if (const PCSSValue given = detail::OwnEntryThroughInherit(*this, id, from))
            CopyMeasure(m, given->Measure());
        return m;
    }
    const size_t n = E->Tokens.size();
    size_t index = 0;
    if (Side == bsdLeft && n == 2)
        index = 1;
    else if (Side == bsdLeft && n == 4)
        index = 3;
    else if (Side == bsdRight && n >= 2)
        index = 1;
    else if (Side == bsdBottom && n == 4)
        index = 2;
    // The first value of the shorthand is ready in the compiled measure; a later one is decoded
    // from the tokens.
    if (index == 0)
        CopyMeasure(m, E->Measure());
    else
        DecodeAt(*E, index, m);
    return m;
}

// Pixels of one margin or padding side, with a quick 0 when the property group or the property is
// absent. The cut turns 1.6 into 102/64 = 1.59375 and -1.6 into -1.59375, while 2.5 is a whole
// number of 64ths and stays.
float TBaseElementStyle::GroupSidePx(TCSSGeneralProperty Group, int PropID)
{
    if (!GeneralProps.Contains(Group) || !Present(PropID))
        return 0;
    // Cut to 1/64 px towards zero, as browsers store lengths: nested boxes
    // with margins or paddings of a fraction of a pixel do not drift from
    // a browser's by a hundredth at every level.
    return std::trunc(GetOwnLengthPx(PropID) * 64) / 64;
}

// The width as declared, without regard to the line style. Auto on return means that no width was
// given; BorderSideWidth and BorderSideWidthPx turn that into 3 px, the value of "medium", once
// they know a line is drawn.
TMeasure TBaseElementStyle::BorderSideWidthRead(TBoxSide Side)
{
    TMeasure m = AutoMeasure(this);
    if (!AnyPresent({ cspBorder, cspBorderWidth, kSideWidth[Side], kSideShorthand[Side] })
        || GetTransitionMeasure(cspBorderWidth, m) || GetTransitionMeasure(kSideWidth[Side], m))
        return m;
    const PCSSValue E = FirstOf({ cspBorderWidth, kSideWidth[Side], cspBorder, kSideShorthand[Side] });
    if (!E)
        return m;
    const uint8_t id = IdOf(*E);
    if (id == cspBorderWidth || id == kSideWidth[Side]) {
        // The keywords count as in the shorthands.
        if (const float px = E->Tokens.empty() ? 0 : WidthKeywordPixels(E->Tokens[0]))
            m.SetPixels(px);
        else
            CopyMeasure(m, E->Measure());
    } else
        ShorthandWidth(*E, m);
    return m;
}

TMeasure TBaseElementStyle::BorderSideWidth(TBoxSide Side)
{
    TMeasure m = BorderSideWidthRead(Side);
    const TLineStyle style = BorderSideStyle(Side);
    // A side that draws no line has no width, whatever was declared. Calc is cleared as well, or a
    // calc() width would stay attached to the zero.
    if (style == lsNone || style == lsHidden) {
        m.FValue = 0;
        m.FMUnit = muPX;
        m.Flags = { mfNotAuto };
        m.Calc = nullptr;
    } else if (m.GetAuto())
        m.SetPixels(3);
    return m;
}

float TBaseElementStyle::BorderSideWidthPx(TBoxSide Side)
{
    // The width properties are missing from this gate on purpose of the rule that a width alone
    // draws nothing: without a property that can name a line style the side is 0 at once.
    if (!GeneralProps.Contains(cgBorder)
        || !AnyPresent({ cspBorder, cspBorderStyle, kSideStyle[Side], kSideShorthand[Side] }))
        return 0;
    const TLineStyle style = BorderSideStyle(Side);
    if (style == lsNone || style == lsHidden)
        return 0;
    TMeasure m = BorderSideWidthRead(Side);
    if (m.GetAuto())
        return 3;
    // Borders are whole pixels, as browsers draw them: a ".1em" rule under a
    // 16 px quote is 1 px, not 1.6, and a hairline of less than a pixel
    // still shows as one.
    const float px = m.AsPixels();
    // 0.4 becomes 1, 2.9 becomes 2, and zero or a negative result becomes 0. The test for less
    // than 1 must come before the floor, which would make the hairline vanish.
    return px <= 0 ? 0 : px < 1 ? 1 : std::floor(px);
}

// Unlike the border sides, the outline is not cut to whole pixels here, and its line style is not
// consulted.
float TBaseElementStyle::OutlineWidthPx()
{
    if (!AnyPresent({ cspOutline, cspOutlineWidth }))
        return 0;
    TMeasure m = AutoMeasure(this);
    if (GetTransitionMeasure(cspOutlineWidth, m))
        return m.AsPixels();
    const PCSSValue E = FirstOf({ cspOutlineWidth, cspOutline });
    if (!E)
        return 0;
    if (IdOf(*E) == cspOutlineWidth)
        CopyMeasure(m, E->Measure());
    else
        ShorthandWidth(*E, m);
    return m.AsPixels();
}

void TBaseElementStyle::BorderRadius(TMeasure& RX, TMeasure& RY)
{
    RX = ZeroPixels(this);
    // Drops the mfInitial that ZeroPixels sets: a radius of zero counts as a given value.
    RX.Flags = { mfNotAuto };
    RY = RX;
    if (!AnyPresent({ cspBorderRadius, cspBorderTopLeftradius }))
        return;
    const float* w = OwnInnerWidth();
    const float* h = OwnInnerHeight();
    // Both radii share one percent reference, the longer of the two inner sides. If just one side
    // is known that one is used, and with neither the reference is nil.
    const float* ref = w && h ? (*w >= *h ? w : h) : (w ? w : h);
    RX.Parent = RY.Parent = ref;
    if (GetTransitionMeasure(cspBorderRadius, RX) || GetTransitionMeasure(cspBorderTopLeftradius, RX)) {
        RY = RX;
        return;
    }
    const PCSSValue E = FirstOf({ cspBorderRadius, cspBorderTopLeftradius });
    if (!E || E->Tokens.empty())
        return;
    TCSSTokenSequence TS = ValueCursor(*E);
    RX.Decode(TS);
    // A slash right after the first value starts the vertical radius: "10px / 5px" gives RX 10 and
    // RY 5. Otherwise RY takes over RX.
    if (IdOf(*E) == cspBorderRadius && TS.Next() && IsSlash(*TS.T) && TS.Next())
        RY.Decode(TS);
    else
        CopyMeasure(RY, RX);
}

// Reads one corner and returns it with relative values already turned into pixels, since the
// border box they refer to is worked out only for this call. A value in transition goes before the
// declared one and serves both axes.
void TBaseElementStyle::CornerRadius(int PropID, TMeasure& RX, TMeasure& RY)
{
    RX = ZeroPixels(this);
    RX.Flags = { mfNotAuto };
    RY = RX;
    if (!AnyPresent({ cspBorderRadius, PropID }))
        return;
    // The border box: percentages of the radii refer to its sides.
    float width = 0, height = 0;
    if (FElement) {
        width = *FElement->InnerWidthRef() + FElement->BoxPadding(bsdLeft) + FElement->BoxPadding(bsdRight)
            + FElement->BoxBorder(bsdLeft) + FElement->BoxBorder(bsdRight);
        height = *FElement->InnerHeightRef() + FElement->BoxPadding(bsdTop) + FElement->BoxPadding(bsdBottom)
            + FElement->BoxBorder(bsdTop) + FElement->BoxBorder(bsdBottom);
    }
    // The references point at local variables, so both measures must pass through toPixels before
    // the method returns; it resolves what is relative and then clears Parent. A path that left it
    // out would hand back a dangling pointer.
    RX.Parent = &width;
    RY.Parent = &height;
    auto toPixels = [](TMeasure& m) {
        if (m.Relative())
            m.SetPixels(m.AsPixels());
        m.Parent = nullptr;
    };
    if (GetTransitionMeasure(cspBorderRadius, RX) || GetTransitionMeasure(PropID, RX)) {
        toPixels(RX);
        RY = RX;
        return;
    }
    const PCSSValue E = FirstOf({ cspBorderRadius, PropID });
    // CopyMeasure leaves RY bound to the height, so one value can give two radii: 50% on a border
    // box of 200 by 100 is 100 across and 50 down.
    if (E && !E->Tokens.empty()) {
        TCSSTokenSequence TS = ValueCursor(*E);
        RX.Decode(TS);
        if (TS.Next() && IsSlash(*TS.T) && TS.Next())
            RY.Decode(TS);
        else
            CopyMeasure(RY, RX);
    }
    toPixels(RX);
    toPixels(RY);
}

// The two maxima are taken independently and may come from different corners: 10 by 4 and 6 by 8
// give 10 and 8.
void TBaseElementStyle::MaxBorderRadiusXY(float& RX, float& RY)
{
    RX = RY = 0;
    if (!AnyPresent({ cspBorderRadius, cspBorderTopLeftradius, cspBorderTopRightRadius, cspBorderBottomLeftRadius,
            cspBorderBottomRightRadius }))
        return;
    for (int id :
        { cspBorderTopLeftradius, cspBorderTopRightRadius, cspBorderBottomLeftRadius, cspBorderBottomRightRadius }) {
        TMeasure x, y;
        CornerRadius(id, x, y);
        RX = std::max(RX, x.AsPixels());
        RY = std::max(RY, y.AsPixels());
    }
}

int TBaseElementStyle::MaxBorderRadius()
{
    float x = 0, y = 0;
    MaxBorderRadiusXY(x, y);
    return int(numtext::RoundHalfEven(std::max(x, y)));
}

// Tells whether all four corners match the given radius to within a pixel: against 10, a corner of
// 10.8 passes and one of 11.5 does not.
bool TBaseElementStyle::BorderOneRadius(float RX, float RY, float MaxRadius)
{
    const bool any = AnyPresent({ cspBorderRadius, cspBorderTopLeftradius, cspBorderTopRightRadius,
        cspBorderBottomLeftRadius, cspBorderBottomRightRadius });
    if (RX == 0 && RY == 0 && !any)
        return true;
    for (int id :
        { cspBorderTopLeftradius, cspBorderTopRightRadius, cspBorderBottomLeftRadius, cspBorderBottomRightRadius }) {
        TMeasure x, y;
        CornerRadius(id, x, y);
        // The corner is capped before it is compared, so a radius of 999 px with a MaxRadius of 20
        // counts as 20. RX and RY are not capped here and should come in already limited.
        if (std::fabs(std::min(x.AsPixels(), MaxRadius) - RX) > 1.0f
            || std::fabs(std::min(y.AsPixels(), MaxRadius) - RY) > 1.0f)
            return false;
    }
    return true;
}

TMeasure TBaseElementStyle::FontSize()
{
    TBaseElementStyle* parent = ParentStyle();
    // The root has no parent font, so its em and percentages refer to its own IntFontSize.
    TBaseElementStyle* bound = parent ? parent : this;
    TMeasure m = AutoMeasure(this);
    m.Flags = { mfInitial };
    bool found = false;
    // The first entry in FProps order that yields a size wins. A font shorthand without a number
    // before its slash yields none, and the search goes on behind it.
    if (AnyPresent({ cspFontSize, cspFont }))
        for (const PCSSValue E : FProps) {
            const uint8_t id = IdOf(*E);
            if (id == cspFontSize) {
                // "inherit" hands back the parent's measure as it is, bound to the parent's own
                // reference. At the root there is nothing to ask, and the entry is read like any
                // other.
                if (E->IsInherit && parent)
                    return parent->FontSize();
                CopyMeasure(m, E->Measure());
                found = true;
            } else if (id == cspFont) {
                // The walk ends at the slash because what follows is the line height: "italic
                // 12px/18px Arial" gives 12px.
                for (TCSSTokenSequence TS = ValueCursor(*E); !TS.Eof && !IsSlash(*TS.T); TS.Next())
                    if (IsNumeric(*TS.T)) {
                        m.Decode(TS);
                        found = true;
                        break;
                    }
            }
            if (found)
                break;
        }
    if (found) {
        // em and percentages refer to the parent's font size.
        m.Style = bound;
        m.Parent = &bound->IntFontSize;
        return m;
    }
    m.Init(this);
    // With no declaration the size is the parent's in pixels times InheritedSizeFactor, a factor
    // left out at the root, which keeps its own size.
    m.SetPixels(bound == this ? IntFontSize : bound->IntFontSize * InheritedSizeFactor);
    return m;
}

// Finds the deciding declaration and the style s that owns it, then binds the measure to s, so
// that relative values refer to the owner's font; a plain number is rebound to this element at the
// end. False means no declaration was found, with m left auto.
bool TBaseElementStyle::FindLineHeight(TMeasure& m)
{
    const bool H = FElement && FElement->IgnoreTagCase();
    const bool inlineElement = fDisplay == dsInline;
    m = AutoMeasure(this);
    TBaseElementStyle* s = nullptr;
    PCSSValue E = nullptr;
    if (inlineElement && H) {
        // An inline box of HTML looks no further than the first box around
        // it that is no inline one.
        for (TBaseElementStyle* t = this; t && !s; t = t->ParentStyle()) {
            // The entry is looked for before the display is tested, so a declaration on the first
            // box that is not inline still counts; just what lies beyond it is out of reach.
            if ((E = LineHeightEntry(*t)))
                s = t;
            else if (t != this && t->fDisplay != dsInline)
                break;
        }
    } else if ((E = LineHeightEntry(*this)))
        // Its own declaration: no walk up, and no answer to keep for one.
        s = this;
    else if ((s = const_cast<TBaseElementStyle*>(Nearest(ckLineHeight))))
        E = LineHeightEntry(*s);
    if (!E)
        return false;
    if (IdOf(*E) == cspLineHeight) {
        CopyMeasure(m, E->Measure());
        m.Style = s;
        m.Parent = &s->IntFontSize;
        // Exactly these two flags stand for "normal", which is given the factor 1.2.
        if (m.Flags == TMeasureFlags { mfNotAuto, mfInitial })
            m.FValue = 1.2f;
        // Outside HTML a plain number below 1.2 is raised on inline elements: 1 becomes 1.2.
        // Lengths and percentages keep their value.
        if (!H && m.FMUnit == muNone && m.FValue < 1.2f && inlineElement)
            m.FValue = 1.2f;
        OwnFontForNumber(*this, m);
        return true;
    }
    TCSSTokenSequence TS = ValueCursor(*E);
    // Goes to the token behind the slash. LineHeightEntry accepted this shorthand only because
    // there is one, so no end test is needed after the step.
    while (!TS.Eof && !IsSlash(*TS.T))
        TS.Next();
    TS.Next();
    m.Decode(TS);
    m.Style = s;
    m.Parent = &s->IntFontSize;
    const bool inherit = m.Flags.Contains(mfInherit);
    // Decoding takes a plain number for pixels, but behind the slash it is a factor: without this,
    // "12px/1.5" would be a line of 1.5 px.
    if (TS.T->CType != ctPercentage && TS.T->CType != ctDimension && !inherit)
        m.FMUnit = muNone;
    if (inherit && !s->ParentStyle())
        m.Flags.Include(mfInitial);
    // For the font shorthand this floor holds whatever the display, while a line-height
    // declaration gets it on inline elements alone.
    if (!H && m.FMUnit == muNone && m.FValue < 1.2f)
        m.FValue = 1.2f;
    OwnFontForNumber(*this, m);
    return true;
}

// Always gives a usable measure: without a declaration, 1.2 times the element's own font size. The
// fallback lives here and not in FindLineHeight, so that ExplicitLineHeight can tell it from a
// declared value.
TMeasure TBaseElementStyle::LineHeight()
{
    TMeasure m;
    if (FindLineHeight(m))
        return m;
    m.Init(this);
    m.FValue = 1.2f;
    m.FMUnit = muNone;
    m.Flags = { mfNotAuto };
    m.Parent = &IntFontSize;
    return m;
}

// m is written even when the answer is false, so a caller may use it only after a true.
bool TBaseElementStyle::ExplicitLineHeight(TMeasure& m)
{
    // The 1.2 of "normal" and of no declaration at all reads like a number,
    // but the layout leaves such lines to the font's own line height.
    return FindLineHeight(m) && !m.GetAuto() && !m.Flags.Contains(mfInherit) && !m.Flags.Contains(mfInitial);
}

// ---------------------------------------------------------------------------
// Text

plat::String TBaseElementStyle::FontFamily()
{
    const PCSSValue E = FindProp(cspFontFamily, true);
    if (E && InheritMark(*E)) {
        // The family of the nearest ancestor above the one that inherits.
        const TBaseElementStyle* s = this;
        // The entry is shared by the styles below its owner, so the owner is found by comparing
        // pointers; the search for the family then restarts at the owner's parent.
        while (s && s->FindOwnProp(cspFontFamily) != E)
            s = s->ParentStyle();
        if (TBaseElementStyle* above = s ? s->ParentStyle() : nullptr)
            return above->FontFamily();
    }
    // An "inherit" gets here only when no ancestor is left to ask, and then counts like no
    // declaration.
    if (!E || E->Tokens.empty() || InheritMark(*E))
        return FElement ? FElement->GetDefaultFontName() : plat::String(u"Arial");
    plat::String s;
    for (const TCSSToken& t : E->Tokens) {
        // Only the first family of the list is returned. A name written as several words is put
        // together again: "Times New Roman, serif" gives "Times New Roman".
        if (t.CType == ctComma)
            break;
        if (!s.empty())
            s += u' ';
        s += t.Name;
    }
    return plat::TrimRight(s);
}

plat::String TBaseElementStyle::PageSize() const
{
    plat::String s;
    if (const PCSSValue E = Present(cspSize) ? FindOwnProp(cspSize) : nullptr)
        for (const TCSSToken& t : E->Tokens)
            AppendWithSeparator(s, t.Name, u" ");
    return s;
}

plat::String TBaseElementStyle::RunningBlock() const
{
    // The name is the third token of the position, so a position that is a single keyword gives an
    // empty string.
    const PCSSValue E = Present(cspPosition) ? FindOwnProp(cspPosition) : nullptr;
    return E && E->Tokens.size() > 2 ? E->Tokens[2].Name.Str() : plat::String();
}

TQzFontStyles TBaseElementStyle::FontStyle() const
{
    return CalculatedTextStyle - TQzFontStyles { TQzFontStyle::qfsUnderline, TQzFontStyle::qfsStrikeOut };
}

// ---------------------------------------------------------------------------
// Colours and numbers

uint32_t TBaseElementStyle::TextColor() const
{
    uint32_t c = 0;
    if (GetColorProp(cspColor, c, true, true))
        return c;
    return FElement ? FElement->GetDefaultTextColor() : kDefaultTextColor;
}

uint32_t TBaseElementStyle::TextDecorationColor() const
{
    uint32_t c = 0;
    if (GetColorProp(cspTextDecorationColor, c, false, true))
        return c;
    return TextColor();
}

uint32_t TBaseElementStyle::BackgroundColor() const
{
    uint32_t c = 0;
    if (!GeneralProps.Contains(cgBackground) || !GetColorProp(cspBackgroundColor, c, false, true))
        return 0;
    return c;
}

bool TBaseElementStyle::BackgroundPresent() const
{
    return GeneralProps.Contains(cgBackground) && BackgroundColor() != 0x1FFFFFFF;
}

uint32_t TBaseElementStyle::BorderSideColor(TBoxSide Side) const
{
    if (!AnyPresent({ cspBorderColor, kSideShorthand[Side], kSideColor[Side], kSideStyle[Side] })
        && fDisplay != dsTableCell)
        return 0;
    uint32_t c = 0;
    // A running colour transition goes before the declaration, be it on the border colour as a
    // whole or on this side.
    if (GetTransitionColor(cspBorderColor, c) || GetTransitionColor(kSideColor[Side], c))
        return c;
    // The default is loaded before the declaration is read because ShorthandColor leaves it
    // untouched when the shorthand names no colour.
    c = FElement ? FElement->GetDefaultBorderColor() : kDefaultBorderColor;
    const PCSSValue E = FirstOf({ cspBorderColor, kSideColor[Side], cspBorder, kSideShorthand[Side] });
    if (!E || E->Tokens.empty())
        return c;
    const uint8_t id = IdOf(*E);
    if (id == cspBorderColor || id == kSideColor[Side]) {
        if (InheritMark(*E)) {
            const TBaseElementStyle* parent = ParentStyle();
            return parent ? parent->BorderSideColor(Side) : c;
        }
        return E->Compiled();
    }
    ShorthandColor(*E, c);
    return c;
}

uint32_t TBaseElementStyle::OutlineColor() const
{
    if (!AnyPresent({ cspOutline, cspOutlineColor }))
        return 0;
    uint32_t c = 0;
    // Same order as for a border side: transition, then declaration, with the default border
    // colour where the shorthand names none.
    if (GetTransitionColor(cspOutlineColor, c))
        return c;
    c = FElement ? FElement->GetDefaultBorderColor() : kDefaultBorderColor;
    const PCSSValue E = FirstOf({ cspOutlineColor, cspOutline });
    if (!E || E->Tokens.empty())
        return c;
    if (IdOf(*E) == cspOutlineColor) {
        if (!InheritMark(*E))
            return E->Compiled();
        const TBaseElementStyle* parent = ParentStyle();
        return parent ? parent->OutlineColor() : c;
    }
    ShorthandColor(*E, c);
    return c;
}

float TBaseElementStyle::Opacity() const
{
    float v = 1;
    if (GetTransitionNumber(cspOpacity, v) || GetNumberProp(cspOpacity, v, false, false))
        return v;
    return 1;
}

float TBaseElementStyle::FlexGrow() const
{
    float v = 0;
    return GetNumberProp(cspFlexGrow, v, false, false) ? v : 0;
}

float TBaseElementStyle::FlexShrink() const
{
    float v = 1;
    return GetNumberProp(cspFlexShrink, v, false, false) ? v : 1;
}

int TBaseElementStyle::ColumnCount() const
{
    float v = 1;
    return GetNumberProp(cspColumnCount, v, false, false) ? RoundToInt32(v) : 1;
}

int TBaseElementStyle::TransitionDelay() const
{
    const PCSSValue E = Present(cspTransitionDelay) ? FindOwnProp(cspTransitionDelay) : nullptr;
    // An "inherit" counts as no delay; the parent is not asked.
    if (!E || E->Tokens.empty() || InheritMark(*E))
        return 0;
    return CSSTimeMilliseconds(E->CompiledFloat(), E->Tokens[0].MUnit);
}

// Packs a page choice into one integer: 0 for none or unreadable text, 1 for the first page, fixed
// negative codes for the other words. A lone number stands for itself, and one followed by further
// tokens is returned negated, so "5" is 5 and a 5 with something behind it is -5.
int TBaseElementStyle::Page() const
{
    const PCSSValue E = Present(cspPage) ? FindOwnProp(cspPage) : nullptr;
    if (!E || E->Tokens.empty())
        return 0;
    const plat::StringView text = E->Tokens[0].Name;
    if (text == u"none")
        return 0;
    if (text == u"first")
        return 1;
    if (text == u"last")
        return -9991;
    if (text == u"last-")
        return -9994;
    if (text == u"odd")
        return -9992;
    if (text == u"even")
        return -9993;
    int32_t n = 0;
    if (!plat::TryStrToInt(text, n))
        return 0;
    if (E->Tokens.size() == 1)
        return n;
    // Negating INT32_MIN would overflow, so it is mapped to the largest value instead.
    return n == INT32_MIN ? INT32_MAX : -n;
}

// ---------------------------------------------------------------------------
// Records

TCSSColumnRule TBaseElementStyle::ColumnRule()
{
    TCSSColumnRule r;
    r.Width.Init(this);
    const PCSSValue E = Present(cspColumnRule) ? FindOwnProp(cspColumnRule) : nullptr;
    if (!E)
        return r;
    r.Width.Parent = OwnInnerWidth();
    for (TCSSTokenSequence TS = ValueCursor(*E); !TS.Eof && TS.T->CType != ctComma; TS.Next()) {
        const TCSSToken& t = *TS.T;
        TLineStyle style = lsNone;
        // Style names are tried first, since they are identifiers too and would otherwise be taken
        // for a colour.
        if (LineStyleName(t, style))
            r.Style = style;
        else if (t.CType == ctIdent && (t.Name == u"thin" || t.Name == u"thick"))
            r.Width.Decode(TS);
        else if (t.CType == ctIdent || t.CType == ctHash || t.CType == ctFunction) {
            TS.ReadColor(r.Color);
            if (t.CType == ctFunction)
                SkipFunction(TS);
        } else if (IsNumeric(t))
            r.Width.Decode(TS);
        // Decoding and skipping move the cursor and may have used up the last token; the loop must
        // not step on from there.
        if (TS.Eof)
            break;
    }
    return r;
}

namespace {

TElementShadow ZeroShadow(TMeasureContext* Style)
{
    TElementShadow s;
    s.X.Init(Style);
    s.Y.Init(Style);
    s.Blur.Init(Style);
    return s;
}

} // namespace

TElementShadow TBaseElementStyle::BoxShadow()
{
    TElementShadow s = ZeroShadow(this);
    const PCSSValue E = Present(cspBoxShadow) ? FindOwnProp(cspBoxShadow) : nullptr;
    if (!E)
        return s;
    s.X.Parent = s.Y.Parent = OwnInnerWidth();
    TCSSTokenSequence TS = ValueCursor(*E);
    s.ParseBoxShadow(TS);
    return s;
}

TElementShadow TBaseElementStyle::TextShadow()
{
    TElementShadow s = ZeroShadow(this);
    // The nearest style that has the property decides, but the shadow is bound to this element:
    // its lengths and percentages are worked out here, not at the ancestor.
    for (const TBaseElementStyle* a = this; a; a = a->ParentStyle())
        if (a->Present(cspTextShadow)) {
            const PCSSValue E = a->FindOwnProp(cspTextShadow);
            if (!E)
                break;
            s.X.Parent = s.Y.Parent = OwnInnerWidth();
            TCSSTokenSequence TS = ValueCursor(*E);
            s.ParseTextShadow(TS);
            break;
        }
    return s;
}

bool TBaseElementStyle::NoShadow()
{
    if (!Present(cspBoxShadow) || Opacity() == 0)
        return true;
    return BoxShadow().IsEmpty();
}

bool TBaseElementStyle::NoTextShadow() const
{
    if (Opacity() == 0)
        return true;
    // The presence of the property is enough for a false; the value is not read, so even a
    // text-shadow that draws nothing counts as one.
    for (const TBaseElementStyle* a = this; a; a = a->ParentStyle())
        if (a->Present(cspTextShadow))
            return false;
    return true;
}

// Made on first use and kept, so later calls return the same object with whatever was stored in
// it. The percent references are pointers to the element's inner size and not copies, bound once
// when the object is made.
TElementBackground& TBaseElementStyle::Background()
{
    if (!FBackground) {
        FBackground = std::make_unique<TElementBackground>();
        TElementBackground& b = *FBackground;
        for (TMeasure* m : { &b.SizeX, &b.SizeY, &b.PositionX, &b.PositionY, &b.Gradient.CenterX, &b.Gradient.CenterY })
            m->Style = this;
        if (FElement) {
            b.SizeX.Parent = b.PositionX.Parent = FElement->InnerWidthRef();
            b.SizeY.Parent = b.PositionY.Parent = FElement->InnerHeightRef();
        }
    }
    return *FBackground;
}

void TBaseElementStyle::GetTransform(TTransform& T, bool UseTransitions)
{
    T.Style = this;
    T.Reset();
    T.OriginX.Flags = { mfNotAuto, mfCenter };
    T.OriginY.Flags = { mfNotAuto, mfCenter };
    // With nothing to apply, T is left reset with a centred origin, and a transform-origin alone
    // is not read.
    if (!Present(cspTransform) && !(UseTransitions && Transitions))
        return;
    if (const PCSSValue E = FindOwnProp(cspTransform)) {
        TCSSTokenSequence TS = ValueCursor(*E);
        T.Parse(TS);
    }
    if (Present(cspTransformOrigin))
        if (const PCSSValue E = FindOwnProp(cspTransformOrigin)) {
            TCSSTokenSequence TS = ValueCursor(*E);
            T.ParseOrigin(TS);
        }
    if (!UseTransitions || !Transitions)
        return;
    // Runs after the declared transform has been parsed, so that the running values replace single
    // parts of it: a "transform.x" at 12 sets the horizontal shift to 12 px and leaves a declared
    // rotation in place.
    for (int i = 0; i < Transitions->Count(); ++i) {
        const auto* t = static_cast<const TCSSTransition*>(Transitions->GetObject(i));
        if (!t || !t->Running)
            continue;
        const plat::String& name = Transitions->Get(i);
        if (name == u"transform.x")
            T.TranslateX(true)->SetPixels(t->CurrentValue);
        else if (name == u"transform.y")
            T.TranslateY(true)->SetPixels(t->CurrentValue);
        else if (name == u"transform.r")
            T.Rotate(true)->SetValue(t->CurrentValue);
        else if (name == u"transform.sx")
            T.ScaleX(true)->SetValue(t->CurrentValue);
        else if (name == u"transform.sy")
            T.ScaleY(true)->SetValue(t->CurrentValue);
        else if (name == u"transform.rx")
            T.RotateX(true)->SetValue(t->CurrentValue);
    }
}

// A running transition of the transform counts even without a declaration, since GetTransform can
// apply its values on their own.
bool TBaseElementStyle::HasTransform() const
{
    if (Present(cspTransform))
        return true;
    if (Transitions)
        for (int i = 0; i < Transitions->Count(); ++i) {
            const auto* t = static_cast<const TCSSTransition*>(Transitions->GetObject(i));
            if (t && t->Running && t->Prop && t->Prop->ID == cspTransform)
                return true;
        }
    return false;
}

PCSSValue TBaseElementStyle::BoxReflect() const
{
    return Present(cspBoxReflect) ? FindOwnProp(cspBoxReflect) : nullptr;
}
PCSSValue TBaseElementStyle::Filter() const
{
    return Present(cspFilter) ? FindOwnProp(cspFilter) : nullptr;
}
PCSSValue TBaseElementStyle::TabStops() const
{
    return Present(cspTabStops) ? FindOwnProp(cspTabStops) : nullptr;
}

bool TBaseElementStyle::BorderPresent() const
{
    if (!GeneralProps.Contains(cgBorder))
        return false;
    // A corner radius counts as a border even when no side has a line style.
    if (Present(cspBorderTopLeftradius))
        return true;
    for (int side = bsdTop; side <= bsdLeft; ++side)
        if (BorderSideStyle(TBoxSide(side)) != lsNone)
            return true;
    return false;
}

bool TBaseElementStyle::BorderOneStyle()
{
    if (!GeneralProps.Contains(cgBorder))
        return true;
    const TLineStyle style = BorderTopStyle();
    const float width = BorderTopWidthPx();
    // The other sides are compared with the top one. The widths can be compared exactly because
    // BorderSideWidthPx gives whole pixels.
    for (int side = bsdRight; side <= bsdLeft; ++side)
        if (BorderSideStyle(TBoxSide(side)) != style || BorderSideWidthPx(TBoxSide(side)) != width)
            return false;
    if (!AnyPresent(
            { cspBorderColor, cspBorderTopColor, cspBorderRightColor, cspBorderBottomColor, cspBorderLeftColor }))
        return true;
    const uint32_t color = BorderTopColor();
    return BorderRightColor() == color && BorderBottomColor() == color && BorderLeftColor() == color;
}

// Scales the four edges, not position and size. Two rectangles that meet at 11 both get 16.5 at a
// ratio of 1.5, round it alike and still meet, which widths rounded on their own would not ensure.
plat::TRect TBaseElementStyle::ScaleRect(const plat::TRect& R) const
{
    const float ratio = FElement ? FElement->PixelRatio() : 1;
    plat::TRect r;
    r.Left = RoundAway(double(R.Left) * ratio);
    r.Top = RoundAway(double(R.Top) * ratio);
    r.Right = RoundAway(double(R.Right) * ratio);
    r.Bottom = RoundAway(double(R.Bottom) * ratio);
    return r;
}

} // namespace qz
