/*
 * Measures and paints text tokens, rows and placeholders, and converts between points and caret
 * indexes. Layout sets the sizes, and for tokens also the Font, that Draw, HitTest and CharRect
 * use, so it has to run first. Token text passes through Text() in each of these steps, which
 * keeps widths and caret indexes in agreement. Rows with children leave layout and painting to
 * TMathElement and handle only the empty case themselves.
 */
#include <algorithm>
#include <cmath>

#include "qzmathml/mathclasses.h"
#include "qzmathml/mathdocument.h"

// The leaves and plain containers: tokens, rows (an empty row is the
// placeholder of missing content) and "ph".

namespace qz {

TQzNodeClass TMathMrowElement::ClassType() const { return MathClassOf<TMathMrowElement>(); }
TQzNodeClass TMathMEncloseElement::ClassType() const { return MathClassOf<TMathMEncloseElement>(); }
TQzNodeClass TMathTextElement::ClassType() const { return MathClassOf<TMathTextElement>(); }
TQzNodeClass TMathPlaceholderElement::ClassType() const { return MathClassOf<TMathPlaceholderElement>(); }

// ---- Rows ----

TMathMrowElement::TMathMrowElement()
{
    MarginLeft = 0;
    MarginRight = 0;
}

TMathMrowElement::TMathMrowElement(TParsing P)
    : TMathElement(P)
{
}

void TMathMrowElement::Layout(TMathLayoutContext& Context)
{
    if (Count() > 0) {
        TMathElement::Layout(Context);
        return;
    }
    // An empty row takes no room in a page, as in browsers; the equation
    // editor gives it a square for its caret.
    const TMathDocument* d = Document();
    if (!d || !d->EditorMode) {
        InnerWidth = InnerHeight = 0;
        Ascent = Center = 0;
        return;
    }
    const float h = Font->Height();
    InnerWidth = InnerHeight = h;
    Ascent = Font->Ascent;
    Center = InnerHeight / 2;
}

bool TMathMrowElement::HasStartPosition()
{
    TMathElement* c = ChildAt(0);
    return c && !c->IsText();
}

bool TMathMrowElement::HasEndPosition()
{
    TMathElement* c = ChildAt(Count() - 1);
    return c && !c->IsText();
}

void TMathMrowElement::Draw(TMathPaintContext& Context)
{
    if (!Font)
        return;
    if (Count() > 0) {
        TMathElement::Draw(Context);
        return;
    }
    // The box gives the equation editor's caret a place to stand; a page
    // shows an empty row as browsers do: as nothing.
    const TMathDocument* d = Document();
    if (!d || !d->EditorMode)
        return;
    // Keeps the document's colour but replaces its alpha: 0xFF102030 becomes 0xAA102030.
    uint32_t color = (DocumentColor() & 0x00FFFFFF) | 0xAA000000;
    std::unique_ptr<TQzPen> pen = NewPen(Context, color);
    pen->SetStyle(TQzPenStyle::qpsDot);
    const plat::TRectF R(OuterRect.Left + MarginLeft, OuterRect.Top + MArginTop, OuterRect.Right - MarginRight,
        OuterRect.Bottom);
    Context.Canvas->DrawRectangle(
        pen.get(), Context.CX + R.Left, Context.CY + R.Top, R.Right - R.Left, R.Bottom - R.Top);
}

plat::TRectF TMathMrowElement::CharRect(int Index)
{
    // A caret rectangle without width: index 1 is the start of the row, any other the end, and an
    // empty row uses the middle of its box.
    float x = Index == 1 ? 0 : InnerWidth;
    if (Count() == 0)
        x = InnerWidth / 2;
    plat::TRectF R(x, 0, x, InnerHeight);
    OffsetToDocument(R);
    return R;
}

// ---- Tokens ----

plat::String TMathTextElement::Text()
{
    // Each CR or LF becomes one space, so a CR LF inside the text leaves two; then trailing spaces
    // go. Leading spaces and tabs stay.
    plat::String s = Value();
    for (char16_t& c : s)
        if (c == u'\r' || c == u'\n')
            c = u' ';
    size_t n = s.size();
    while (n > 0 && s[n - 1] == u' ')
        --n;
    s.resize(n);
    return s;
}

void TMathTextElement::Layout(TMathLayoutContext& Context)
{
    plat::String FontName = Context.Font->Family();
    TQzFontStyles Style;
    // Only mi starts out italic. An unlisted variant leaves this default, and monospace changes
    // just the font name, so a monospace mi stays italic.
    if (Tag() == u"mi")
        Style.Include(TQzFontStyle::qfsItalic);
    const plat::String& variant = GetAttribute(u"mathvariant");
    if (variant == u"normal")
        Style = {};
    else if (variant == u"bold")
        Style = { TQzFontStyle::qfsBold };
    else if (variant == u"bold-italic")
        Style = { TQzFontStyle::qfsBold, TQzFontStyle::qfsItalic };
    else if (variant == u"monospace")
        FontName = u"Courier New";
    // Rounded before and after shrinking: 15.6 becomes 16, and small then gives 11.2, so 11.
    float Size = std::round(Context.Font->Height());
    if (GetAttribute(u"mathsize") == u"small")
        Size = std::round(Size * 0.7f);
    // The font comes first because the measurements below depend on it.
    Font = CreateFont(Context, Style, FontName, Size);
    InnerWidth = TextWidth(Text());
    InnerHeight = Font->LineHeight;
    Ascent = Font->Ascent;
    Center = InnerHeight / 2;
}

void TMathTextElement::Draw(TMathPaintContext& Context)
{
    if (!Font)
        return;
    DrawFocus(Context);
    const plat::String s = Text();
    if (s.empty())
        return;
    const plat::TRectF R(Context.CX + MarginLeft + OuterRect.Left, Context.CY + OuterRect.Top,
        Context.CX + MarginLeft + OuterRect.Right, Context.CY + OuterRect.Bottom);
    DrawText(Context, s, R, Font);
}

void TMathTextElement::HitTest(float X, float Y, TMathElement*& Target, int& CharPos)
{
    // A miss leaves Target and CharPos as the caller passed them.
    if (!Font || X < OuterRect.Left || X > OuterRect.Right || Y < OuterRect.Top || Y > OuterRect.Bottom)
        return;
    Target = this;
    CharPos = 1;
    const plat::String s = Text();
    const int n = int(s.size());
    const float x = X - OuterRect.Left - MarginLeft;
    // CharPos runs from 1, before the first character, to n + 1, after the last. It steps on once
    // x passes a character's right edge less half of MinCharWidth: with characters 10 wide and
    // MinCharWidth 4, x = 7 stays at 1 and x = 9 gives 2.
    while (CharPos <= n && x > TextWidth(plat::StringView(s).substr(0, size_t(CharPos))) - Font->MinCharWidth / 2)
        ++CharPos;
}

plat::TRectF TMathTextElement::CharRect(int Index)
{
    const plat::String s = Text();
    const int n = int(s.size());
    const plat::StringView v(s);
    // Index counts from 1. Clamping makes n + 1 a rectangle without width at the end of the text,
    // and 0 one at its start.
    const float l = TextWidth(v.substr(0, size_t(std::clamp(Index - 1, 0, n))));
    const float r = TextWidth(v.substr(0, size_t(std::clamp(Index, 0, n))));
    plat::TRectF R(l, 0, r, InnerHeight);
    OffsetToDocument(R);
    return R;
}

// ---- Placeholders ----

void TMathPlaceholderElement::Layout(TMathLayoutContext& Context)
{
    (void)Context;
    // Font must be set before this runs, as the context is not read.
    InnerWidth = InnerHeight = Font->Height();
    Ascent = Font->Ascent;
    Center = InnerHeight / 2;
}

void TMathPlaceholderElement::Draw(TMathPaintContext& Context)
{
    if (!Font)
        return;
    // Drawn in a fixed colour and regardless of EditorMode, unlike the empty row.
    std::unique_ptr<TQzPen> pen = NewPen(Context, 0xFF908080);
    pen->SetStyle(TQzPenStyle::qpsDot);
    const plat::TRectF R(OuterRect.Left + MarginLeft, OuterRect.Top + MArginTop, OuterRect.Right - MarginRight,
        OuterRect.Bottom);
    Context.Canvas->DrawRectangle(
        pen.get(), Context.CX + R.Left, Context.CY + R.Top, R.Right - R.Left, R.Bottom - R.Top);
}

plat::TRectF TMathPlaceholderElement::CharRect(int Index)
{
    (void)Index;
    plat::TRectF R(InnerWidth / 2, 0, InnerWidth / 2, InnerHeight);
    OffsetToDocument(R);
    return R;
}

} // namespace qz
