/*
 * Lays out and paints elements that attach smaller children to a base. Layout works on a copy of
 * the context, takes Ascent, Center and InnerHeight from the base, measures the scripts at about
 * 0.72 of the font size and aligns them against those values. Over and under elements share
 * LayoutBaseAndScript. Their Draw methods use the InnerWidth and child heights left by Layout, so
 * Layout has to run first, and they replace certain accents with lines, arrows or braces stretched
 * to that width.
 */
#include <algorithm>
#include <cmath>

#include "qzmathml/mathclasses.h"
#include "qzmathml/mathdocument.h"

// Scripts, limits and accents: smaller content attached to a base (child
// 0), the scripts following in MathML order.

namespace qz {

TQzNodeClass TMathSupElement::ClassType() const { return MathClassOf<TMathSupElement>(); }
TQzNodeClass TMathSubElement::ClassType() const { return MathClassOf<TMathSubElement>(); }
TQzNodeClass TMathSubSupElement::ClassType() const { return MathClassOf<TMathSubSupElement>(); }
TQzNodeClass TMathOverElement::ClassType() const { return MathClassOf<TMathOverElement>(); }
TQzNodeClass TMathUnderElement::ClassType() const { return MathClassOf<TMathUnderElement>(); }
TQzNodeClass TMathMultiScriptsElement::ClassType() const { return MathClassOf<TMathMultiScriptsElement>(); }

namespace {

// A height of 16 gives 11.52, rounded to 12; MinScriptFontSize wins when the result falls below
// it.
float RoundedScriptHeight(const TMathLayoutContext& C)
{
    return std::max(std::round(C.Font->Height() * 0.72f), MinScriptFontSize);
}

// Reads OuterWidth and InnerHeight, so the child must have been measured first. The vertical
// position is provisional, as the callers follow with AlignTo.
void Place(TMathElement& S, float X, const TMathLayoutContext& L)
{
    S.OuterRect = plat::TRectF(X, L.Y, X + S.OuterWidth(), L.Y + S.InnerHeight);
}

// Measures on a copy, so nothing the child does to its context moves the caller's L.X or changes
// its font.
void MeasureChild(TMathElement& S, const TMathLayoutContext& L)
{
    TMathLayoutContext C = L;
    S.Measure(C);
}

// A value written as the accents are: the node's own text.
bool IsThinAccent(TMathElement& S, char16_t Brace, const plat::String& AccentAttr, TMathElement& Owner)
{
    // A match makes the layouts cut the accent to a third of its height. The attribute is read
    // from the owner, not from the accent itself.
    const plat::String v = S.Value();
    return v == u"~" || v == u"-" || (v.size() == 1 && v[0] == Brace) || Owner.GetAttribute(AccentAttr) == u"true";
}

} // namespace

void TMathSupElement::Layout(TMathLayoutContext& Context)
{
    TMathLayoutContext L = Context;
    L.X = 0;
    if (Count() < 2) {
        if (Count() == 1)
            MeasureRow(L, 0, 0);
        return;
    }
    MeasureRow(L, 0, 0);
    ArrangeRow(L, 0, 0);
    TMathElement* base = ChildAt(0);
    TMathElement* script = ChildAt(1);
    if (!base || !script)
        return;
    // Not rounded, unlike the other scripts: a height of 16 asks for 11.52.
    L.Font = ScriptFont(L, std::max(Context.Font->Height() * 0.72f, MinScriptFontSize));
    MeasureChild(*script, L);
    // Taking off the base's right margin moves the script tight against the base.
    Place(*script, L.X - base->MarginRight, L);
    script->Separate = true;
    InnerWidth += script->InnerWidth;
    // Factors below 1 raise the script: with an Ascent of 20 its target is 14. The subscript uses
    // 1.2 and so goes down, to 24.
    script->AlignTo(Ascent * 0.7f, Center * 0.7f, script->OuterWidth());
    FitChildren(0);
}

void TMathSubElement::Layout(TMathLayoutContext& Context)
{
    TMathLayoutContext L = Context;
    L.X = 0;
    if (Count() < 2) {
        if (Count() == 1)
            MeasureRow(L, 0, 0);
        return;
    }
    MeasureRow(L, 0, 0);
    ArrangeRow(L, 0, 0);
    TMathElement* base = ChildAt(0);
    TMathElement* script = ChildAt(1);
    if (!base || !script)
        return;
    L.Font = ScriptFont(L, RoundedScriptHeight(Context));
    script->Separate = true;
    MeasureChild(*script, L);
    Place(*script, L.X - base->MarginRight, L);
    InnerWidth += script->InnerWidth;
    script->AlignTo(Ascent * 1.2f, Center * 1.2f, script->OuterWidth());
    FitChildren(0);
}

void TMathSubSupElement::Layout(TMathLayoutContext& Context)
{
    TMathLayoutContext L = Context;
    L.X = 0;
    if (Count() < 3) {
        if (Count() >= 1)
            MeasureRow(L, 0, 0);
        if (Count() == 2)
            if (TMathElement* c = ChildAt(1))
                MeasureChild(*c, L);
        return;
    }
    MeasureRow(L, 0, 0);
    ArrangeRow(L, 0, 0);
    TMathElement* base = ChildAt(0);
    TMathElement* sub = ChildAt(1);
    TMathElement* sup = ChildAt(2);
    if (!base || !sub || !sup)
        return;
    L.Font = ScriptFont(L, RoundedScriptHeight(Context));
    MeasureChild(*sub, L);
    // This class also serves munderover, whose children come as base, under, over. Here sub and
    // sup are the lower and upper limit, placed from 0 instead of after the base.
    if (Tag() == u"munderover") {
        const float U = FontUnit();
        L.X = 0;
        Place(*sub, 0, L);
        MeasureChild(*sup, L);
        InnerWidth = std::max({ base->OuterWidth(), sub->OuterWidth(), sup->OuterWidth() });
        // The lower limit's top goes one font unit above the base's bottom edge: InnerHeight 20, U
        // 1 and an own Ascent of 9 give a target of 28, a top of 19.
        sub->AlignTo(InnerHeight - U + sub->Ascent, InnerHeight - U + sub->Center, InnerWidth);
        Place(*sup, 0, L);
        // The upper limit ends where the base begins: its Ascent 9 and InnerHeight 12 give a
        // target of -3, a top of -12.
        sup->AlignTo(sup->Ascent - sup->InnerHeight, sup->Center - sup->InnerHeight, InnerWidth);
        const float limits = std::max(sub->OuterWidth(), sup->OuterWidth());
        if (limits > base->OuterWidth()) {
            // The base is centred by hand, both edges moving alike to keep its width: limits of 40
            // and a base of 24 shift it by 8.
            const float dx = (limits - base->OuterWidth()) / 2;
            base->OuterRect.Left += dx;
            base->OuterRect.Right += dx;
        }
        FitChildren(0);
        return;
    }
    Place(*sub, L.X, L);
    InnerWidth += sub->InnerWidth;
    // Two scripts share one column, so they are set further apart than a single one, at 1.4 and
    // 0.3 instead of 1.2 and 0.7.
    sub->AlignTo(Ascent * 1.4f, Center * 1.4f, sub->OuterWidth());
    MeasureChild(*sup, L);
    Place(*sup, L.X, L);
    // Only the wider script counts: base 20, sub 8 and sup 12 make 32.
    InnerWidth = base->OuterWidth() + std::max(sub->OuterWidth(), sup->OuterWidth());
    sup->AlignTo(Ascent * 0.3f, Center * 0.3f, sup->OuterWidth());
    FitChildren(0);
}

// L is an output, overwritten with a copy of Context that then carries the script font. The script
// comes back measured but not yet aligned; null means a child is lacking, and the caller stops
// there.
TMathElement* TMathElement::LayoutBaseAndScript(TMathLayoutContext& Context, TMathLayoutContext& L)
{
    L = Context;
    L.X = 0;
    if (Count() < 2) {
        if (Count() == 1)
            MeasureRow(L, 0, 0);
        return nullptr;
    }
    MeasureRow(L, 0, 0);
    ArrangeRow(L, 0, 0);
    TMathElement* base = ChildAt(0);
    TMathElement* script = ChildAt(1);
    if (!base || !script)
        return nullptr;
    L.Font = ScriptFont(L, RoundedScriptHeight(Context));
    script->Separate = true;
    L.X = 0;
    MeasureChild(*script, L);
    return script;
}

void TMathOverElement::Layout(TMathLayoutContext& Context)
{
    TMathLayoutContext L;
    TMathElement* over = LayoutBaseAndScript(Context, L);
    if (!over)
        return;
    TMathElement* base = ChildAt(0);
    InnerWidth = std::max(base->OuterWidth(), over->OuterWidth());
    // Thinning has to come before the sums below: an accent of 15 becomes 5, which over a base of
    // height 20 and Ascent 14 gives InnerHeight 25 and Ascent 19.
    if (IsThinAccent(*over, u'\u23DE', u"accent", *this))
        over->InnerHeight /= 3;
    InnerHeight = base->InnerHeight + over->InnerHeight;
    Ascent = over->InnerHeight + base->Ascent;
    Center = over->InnerHeight + base->Center;
    base->AlignTo(Ascent, Center, InnerWidth);
    over->AlignTo(over->Ascent, over->Center, InnerWidth);
    FitChildren(0);
}

void TMathUnderElement::Layout(TMathLayoutContext& Context)
{
    TMathLayoutContext L;
    TMathElement* under = LayoutBaseAndScript(Context, L);
    if (!under)
        return;
    TMathElement* base = ChildAt(0);
    InnerWidth = std::max(base->OuterWidth(), under->OuterWidth());
    if (IsThinAccent(*under, u'\u23DF', u"accentunder", *this))
        under->InnerHeight /= 3;
    InnerHeight = base->InnerHeight + under->InnerHeight;
    // The base stays on top, so its Ascent and Center hold for the whole, and the lower child goes
    // down by the base's height.
    Ascent = base->Ascent;
    Center = base->Center;
    base->AlignTo(Ascent, Center, InnerWidth);
    under->AlignTo(base->InnerHeight + under->Ascent, base->InnerHeight + under->Center, InnerWidth);
    FitChildren(0);
}

void TMathOverElement::Draw(TMathPaintContext& Context)
{
    if (!Font)
        return;
    TMathPaintContext C { Context.Canvas, Context.CX + OuterRect.Left + MarginLeft, Context.CY + OuterRect.Top };
    DrawFocus(Context);
    TMathElement* base = ChildAt(0);
    TMathElement* over = ChildAt(1);
    if (base)
        base->Draw(C);
    if (!over)
        return;
    const float U = FontUnit();
    const plat::String V = over->Value();
    const float y = over->InnerHeight - U;
    // Matches a value of exactly one UTF-16 unit. An accent not listed below, "~" among them,
    // draws itself and is not stretched.
    auto is = [&](char16_t ch) { return V.size() == 1 && V[0] == ch; };
    if (V == u"-" || plat::Trim(V) == u"\u00AF")
        DrawHLine(C, 0, y, InnerWidth);
    else if (is(u'\u033F')) {
        DrawHLine(C, 0, y, InnerWidth);
        DrawHLine(C, 0, over->InnerHeight - 2 * U, InnerWidth);
    } else if (is(u'\u23DE')) {
        TMathPaintContext B { Context.Canvas, Context.CX, Context.CY + over->InnerHeight - 3 * U };
        DrawOverBrace(B, 0, InnerWidth, u'\u23DE');
    } else if (is(u'\u2190'))
        DrawLeftArrow(C, 0, y, InnerWidth, false);
    else if (is(u'\u2192'))
        DrawRightArrow(C, 0, y, InnerWidth, false);
    else if (is(u'\u20D0'))
        DrawLeftArrow(C, 0, y, InnerWidth, true);
    else if (is(u'\u20D1'))
        DrawRightArrow(C, 0, y, InnerWidth, true);
    else if (is(u'\u20E1')) {
        DrawLeftArrow(C, 0, y, InnerWidth, false);
        DrawRightArrow(C, 0, y, InnerWidth, false);
    } else
        over->Draw(C);
}

void TMathUnderElement::Draw(TMathPaintContext& Context)
{
    if (!Font)
        return;
    TMathPaintContext C { Context.Canvas, Context.CX + OuterRect.Left + MarginLeft, Context.CY + OuterRect.Top };
    DrawFocus(Context);
    TMathElement* base = ChildAt(0);
    TMathElement* under = ChildAt(1);
    if (base)
        base->Draw(C);
    // The base is needed as well, because the marks are positioned from its InnerHeight.
    if (!under || !base)
        return;
    const float U = FontUnit();
    const plat::String V = under->Value();
    auto is = [&](char16_t ch) { return V.size() == 1 && V[0] == ch; };
    if (V == u"-")
        DrawHLine(C, 0, base->InnerHeight + U, InnerWidth);
    else if (is(u'\u033F')) {
        DrawHLine(C, 0, base->InnerHeight + U, InnerWidth);
        DrawHLine(C, 0, base->InnerHeight + 2 * U, InnerWidth);
    } else if (is(u'\u23DF')) {
        TMathPaintContext B { Context.Canvas, Context.CX, Context.CY + base->InnerHeight + 3 * U };
        DrawUnderBrace(B, 0, InnerWidth, u'\u23DF');
    } else
        under->Draw(C);
}

// ---- Multiple scripts ----

bool TMathMultiScriptsElement::HasStartPosition()
{
    // Inside a sequence, the first child has a start position and one after text or a non-math
    // node has none. After another element it has one only if that element has no end position, so
    // the two do not both claim the spot.
    TMathElement* p = Parent();
    if (!p || !p->IsSequence())
        return false;
    TQzNode* prev = PreviousSibling();
    if (!prev)
        return true;
    auto* e = dynamic_cast<TMathElement*>(prev);
    if (!e || e->IsText())
        return false;
    return !e->HasEndPosition();
}

void TMathMultiScriptsElement::Layout(TMathLayoutContext& Context)
{
    TMathLayoutContext L = Context;
    L.X = 0;
    const int n = Count();
    if (n < 3) {
        for (int i = 0; i < n; ++i)
            if (TMathElement* c = ChildAt(i))
                MeasureChild(*c, L);
        return;
    }
    // Index of the first mprescripts separator, or n when there is none, which makes the P + 1 < n
    // tests fail.
    int P = n;
    for (int i = 0; i < n; ++i)
        if (GetNode(i)->Tag() == u"mprescripts") {
            P = i;
            break;
        }
    TQzFont* scriptFont = ScriptFont(Context, RoundedScriptHeight(Context));
    if (P + 1 < n) {
        if (TMathElement* m = ChildAt(P))
            m->OuterRect = plat::TRectF(0, 0, 0, 0);
        L.Font = scriptFont;
        // Pre-scripts come in sub, sup pairs and a lone last one is skipped: with P = 3 and n = 7
        // only children 4 and 5 are taken.
        for (int j = P + 1; j + 1 < n; j += 2) {
            TMathElement* sub = ChildAt(j);
            TMathElement* sup = ChildAt(j + 1);
            if (!sub || !sup)
                continue;
            MeasureChild(*sup, L);
            MeasureChild(*sub, L);
            // L.X moves past the column first, so both scripts end flush at its right edge: from
            // 0, a sup of 8 and a sub of 12 start at 4 and 0.
            L.X += std::max(sup->OuterWidth(), sub->OuterWidth());
            Place(*sup, L.X - sup->OuterWidth(), L);
            Place(*sub, L.X - sub->OuterWidth(), L);
        }
    }
    // L.X still holds the width of the pre-scripts, so the base starts to their right, in its own
    // font again.
    L.Font = Context.Font;
    MeasureRow(L, 0, 0);
    ArrangeRow(L, 0, 0);
    InnerWidth = L.X;
    // The pre-scripts are aligned in a second pass, because Ascent and Center are known only once
    // the base is measured.
    if (P + 1 < n)
        for (int j = P + 1; j + 1 < n; j += 2) {
            TMathElement* sub = ChildAt(j);
            TMathElement* sup = ChildAt(j + 1);
            if (!sub || !sup)
                continue;
            sup->AlignTo(Ascent * 0.3f, Center * 0.3f, sup->OuterWidth());
            sub->AlignTo(Ascent * 1.4f, Center * 1.4f, sub->OuterWidth());
        }
    // Children 1 and 2 are a post-script pair only if the separator comes after them; with P = 1
    // they would be the separator and a pre-script.
    if (P > 2) {
        TMathElement* sub = ChildAt(1);
        TMathElement* sup = ChildAt(2);
        if (sub && sup) {
            L.Font = scriptFont;
            MeasureChild(*sub, L);
            Place(*sub, L.X, L);
            sub->AlignTo(Ascent * 1.4f, Center * 1.4f, sub->OuterWidth());
            MeasureChild(*sup, L);
            Place(*sup, L.X, L);
            sup->AlignTo(Ascent * 0.3f, Center * 0.3f, sup->OuterWidth());
            InnerWidth += std::max(sub->OuterWidth(), sup->OuterWidth());
        }
    }
    FitChildren(0);
}

} // namespace qz
