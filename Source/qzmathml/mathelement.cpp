/*
 * Supplies what the element types build on: the class registry by tag, tree navigation, the
 * measuring and arranging of children in a row, and the shared strokes for lines, arrows, braces
 * and fences. Measure goes down the tree with a copied context and calls the virtual Layout. The
 * default Layout first runs MeasureRow for the common baseline and centre, then ArrangeRow to
 * place the children against them. Draw repeats the descent, adding up the origins, so a child's
 * rectangle is relative to its parent. A null Font marks an element as not laid out and stops its
 * painting.
 */
#include "qzmathml/mathelement.h"

#include <algorithm>
#include <cmath>

#include "htmlcss/sheet/cssstyleset.h"
#include "qzcanvas/paint/fontcollection.h"
#include "qzmathml/mathdocument.h"

// The element base: the registry, the tree helpers, the layout protocol
// every element follows and the drawing rules they share.

namespace qz {

namespace {

// A function-local static is built on first use, so registering a class does not depend on the
// order in which source files are initialised.
std::unique_ptr<TElementClasses>& Registry()
{
    static std::unique_ptr<TElementClasses> registry;
    return registry;
}

// How deep the element being measured lies; Measure counts it on the way
// down so that no element has to walk to the root for it.
thread_local int tMeasureDepth = 0;

// The destructor counts back down even when a Layout throws. A copy would count down twice, hence
// no copying.
struct TDepthScope {
    TDepthScope() { ++tMeasureDepth; }
    ~TDepthScope() { --tMeasureDepth; }
    TDepthScope(const TDepthScope&) = delete;
    TDepthScope& operator=(const TDepthScope&) = delete;
};

// Switches smoothing on at the end whatever it was before, so one scope must not be opened inside
// another: the inner one would end the effect for both.
struct TSmoothingOff {
    explicit TSmoothingOff(TQzCanvas* C)
        : Canvas(C)
    {
        Canvas->SetSmoothingMode(false);
    }
    ~TSmoothingOff() { Canvas->SetSmoothingMode(true); }
    TSmoothingOff(const TSmoothingOff&) = delete;
    TSmoothingOff& operator=(const TSmoothingOff&) = delete;
    TQzCanvas* Canvas;
};

} // namespace

// Does nothing once the registry exists, so the functions below can call it each time.
void InitMathElementClasses()
{
    if (Registry())
        return;
    Registry() = std::make_unique<TElementClasses>();
    TElementClasses& r = *Registry();
    r.BaseClass = MathClassOf<TMathElement>();
    r.RegisterElementClass(u"", MathClassOf<TMathElement>());
    r.RegisterElementClass(u"mtext", MathClassOf<TMathTextElement>());
    r.RegisterElementClass(u"mrow", MathClassOf<TMathMrowElement>());
    r.RegisterElementClass(u"menclose", MathClassOf<TMathMEncloseElement>());
    r.RegisterElementClass(u"mtd", MathClassOf<TMathMrowElement>());
    for (const char16_t* tag : { u"mi", u"mn", u"mo", u"mspace", u"ms" })
        r.RegisterElementClass(tag, MathClassOf<TMathTextElement>());
    r.RegisterElementClass(u"msup", MathClassOf<TMathSupElement>());
    r.RegisterElementClass(u"msub", MathClassOf<TMathSubElement>());
    r.RegisterElementClass(u"msubsup", MathClassOf<TMathSubSupElement>());
    r.RegisterElementClass(u"munderover", MathClassOf<TMathSubSupElement>());
    r.RegisterElementClass(u"mover", MathClassOf<TMathOverElement>());
    r.RegisterElementClass(u"munder", MathClassOf<TMathUnderElement>());
    r.RegisterElementClass(u"mmultiscripts", MathClassOf<TMathMultiScriptsElement>());
    r.RegisterElementClass(u"mfrac", MathClassOf<TMathFracElement>());
    r.RegisterElementClass(u"msqrt", MathClassOf<TMathSqrtElement>());
    r.RegisterElementClass(u"mroot", MathClassOf<TMathRootElement>());
    r.RegisterElementClass(u"mtable", MathClassOf<TMathTableElement>());
    r.RegisterElementClass(u"mfenced", MathClassOf<TMathFencedElement>());
    r.RegisterElementClass(u"ph", MathClassOf<TMathPlaceholderElement>());
}

// The built-in classes are entered first, so an element registered by the host comes after them.
// The tag is stored in lower case.
void RegisterMathElement(plat::StringView Tag, TQzNodeClass ElementClass)
{
    InitMathElementClasses();
    Registry()->RegisterElementClass(plat::LowerCase(plat::String(Tag)), ElementClass);
}

TQzNodeClass GetMathElementClass(plat::StringView Tag)
{
    InitMathElementClasses();
    return Registry()->GetElementClass(Tag);
}

// The next lookup builds the registry again with the built-in classes; classes added through
// RegisterMathElement have to be registered anew.
void FreeMathElementClasses() { Registry().reset(); }

// ---- Construction ----

TMathElement::TMathElement() = default;

// Margins start at 0 for an element about to be read from text, in place of the defaults that an
// element built in code has.
TMathElement::TMathElement(TParsing)
    : MarginLeft(0)
    , MarginRight(0)
{
}

TQzNodeClass TMathElement::ClassType() const { return MathClassOf<TMathElement>(); }

TQzNodeClass TMathElement::GetElementClass(plat::StringView Tag, TQzNode* ARoot)
{
    (void)ARoot;
    return GetMathElementClass(Tag);
}

// ---- Tree ----

float TMathElement::FontUnit() const { return Font ? Font->Height() / 10 : 0; }

// Gives the middle of a pixel, so a line one unit wide fills one pixel row instead of straddling
// two. Values from 9.75 up to just below 10.75 yield 10.5; 10.8 yields 11.5.
float TMathElement::Snap(float X) { return std::round(X - 0.25f) + 0.5f; }

// Null when the root is no math document, as for an element not yet inserted; callers have to test
// it.
TMathDocument* TMathElement::Document() const { return dynamic_cast<TMathDocument*>(Root()); }

TMathElement* TMathElement::Parent() const { return dynamic_cast<TMathElement*>(TQzNode::Parent()); }

TMathElement* TMathElement::GetElement(int Index) const
{
    // The list's own range check, also for an element without children.
    return dynamic_cast<TMathElement*>(const_cast<TMathElement*>(this)->TQzNode::Nodes().GetNode(Index));
}

TMathElement* TMathElement::ChildAt(int Index) const
{
    // Out of range gives null instead of an error, which lets callers ask for Count() - 1 of an
    // empty element.
    if (Index < 0 || Index >= Count())
        return nullptr;
    return dynamic_cast<TMathElement*>(TQzNode::GetNode(Index));
}

bool TMathElement::Focused() const
{
    const TMathDocument* d = Document();
    return d && d->FocusedElement == this;
}

bool TMathElement::CanFocus()
{
    if (IsSequence() || Separate || HasStartPosition())
        return true;
    // An element with no position of its own can still hold the focus when its parent is no
    // sequence, since it then fills a fixed slot there.
    TMathElement* p = Parent();
    return p && !p->IsSequence();
}

TMathElement* TMathElement::NextTextElement() const
{
    // Going forward also stops at an element with a start position; the backward search below
    // accepts text elements alone.
    for (TQzNode* n = NextNode(); n; n = n->NextNode())
        if (auto* e = dynamic_cast<TMathElement*>(n); e && (e->IsText() || e->HasStartPosition()))
            return e;
    return nullptr;
}

TMathElement* TMathElement::PreviousTextElement() const
{
    for (TQzNode* n = PreviousNode(); n; n = n->PreviousNode())
        if (auto* e = dynamic_cast<TMathElement*>(n); e && e->IsText())
            return e;
    return nullptr;
}

int TMathElement::Depth() const
{
    int d = 0;
    for (const TQzNode* n = TQzNode::Parent(); n; n = n->Parent())
        ++d;
    return d;
}

// Meaningful during Measure only: outside it the counter is 0 and the answer false.
bool TMathElement::TooDeep() const { return tMeasureDepth > MathMaxDepth; }

std::unique_ptr<TMathElement> TMathElement::NewToken(const plat::String& s)
{
    std::unique_ptr<TQzNode> n = GetMathElementClass(u"mi")->Create();
    std::unique_ptr<TMathElement> e(static_cast<TMathElement*>(n.release()));
    // The class does not tell the tag, since "mi", "mn", "mo" and others share one, so it is set
    // here.
    e->SetTag(u"mi");
    e->TagType = THTMLTokenType::htIdent;
    e->SetValue(s);
    return e;
}

// ---- Layout ----

float TMathElement::ScriptScale() const
{
    // Factors multiply along the way to the root: two ancestors of 0.72 give 0.5184, so a size of
    // 26 comes out near 13.5.
    float s = 1.0f;
    for (const TQzNode* n = this; n; n = n->Parent())
        if (auto* e = dynamic_cast<const TMathElement*>(n))
            s *= e->ScriptFactor();
    return s;
}

TQzFont* TMathElement::ScriptFont(const TMathLayoutContext& Context, float Height) const
{
    return Context.CanvasClass->SharedFontCollection()->GetFont(Context.Font->Family(), Height, {});
}

float TMathElement::TextWidth(plat::StringView s) const
{
    // Before a successful Measure there is no font to measure with, and the width is 0.
    if (!Font || !CanvasClass || s.empty())
        return 0;
    return CanvasClass->MeasureString(s, Font, TQzTextStyle::Default(), 1.0f, 1, -1);
}

TQzFont* TMathElement::CreateFont(TMathLayoutContext& Context, TQzFontStyles Style, plat::String FontName, float Size)
{
    // Size 0 stands for the size of the surrounding font; an explicit size is not rounded.
    if (Size == 0)
        Size = std::round(Context.Font->Height());
    if (FontName.empty())
        FontName = Context.Font->Family();
    if (FontName == u"Cambria Math")
        FontName = u"Cambria";
    // Applied before scaling, so a size from the "style" attribute shrinks in scripts as well: 20
    // under a factor of 0.72 becomes 14.4.
    ApplyStyleAttribute(FontName, Size, Style);
    return Context.CanvasClass->SharedFontCollection()->GetFont(FontName, Size * ScriptScale(), Style);
}

void TMathElement::ApplyStyleAttribute(plat::String& FontName, float& Size, TQzFontStyles& Style)
{
    const plat::String& text = GetAttribute(u"style");
    if (text.empty())
        return;
    TCSSStyleSet set;
    set.Parse(text);
    int i = 0;
    // A size in units that need an element (em, %) gives no pixels: the
    // token keeps its size rather than vanish.
    if (set.Find(u"font-size", i))
        if (const float px = set.PixelValue(u"font-size"); px > 0)
            Size = px;
    // Italic and bold can be added here but not taken away: other values leave the Style passed in
    // as it is.
    if (plat::Trim(set.Values(u"font-style")) == u"italic")
        Style.Include(TQzFontStyle::qfsItalic);
    if (plat::Trim(set.Values(u"font-weight")) == u"bold")
        Style.Include(TQzFontStyle::qfsBold);
    if (set.Find(u"font-family", i))
        FontName = plat::Trim(set.Values(u"font-family"));
}

void TMathElement::Measure(TMathLayoutContext& Context)
{
    // Has to live until Measure returns, because the children are measured from inside Layout and
    // count on top of this level.
    TDepthScope depth;
    Font = Context.Font;
    CanvasClass = Context.CanvasClass;
    // A copy, so that setting X to 0 and what Layout does to the context stay hidden from the
    // caller.
    TMathLayoutContext L = Context;
    L.X = 0;
    // Ends the recursion at the depth limit. The element takes no height, and Draw skips it
    // together with its subtree because Font is null.
    if (TooDeep() || !Font || !CanvasClass) {
        // Not laid out: nothing of it is painted or hit.
        Font = nullptr;
        InnerWidth = InnerHeight = Ascent = Center = 0;
    } else
        Layout(L);
    // A provisional place; the parent moves it once the metrics of its other children are known.
    OuterRect = plat::TRectF(L.X, L.Y, L.X + OuterWidth(), L.Y + InnerHeight);
}

void TMathElement::Layout(TMathLayoutContext& Context)
{
    TMathLayoutContext L = Context;
    MeasureRow(L, 0, Count() - 1);
    ArrangeRow(L, 0, Count() - 1);
}

void TMathElement::MeasureRow(TMathLayoutContext& Context, int First, int Last)
{
    // Ascent and Center run from the top to the baseline and to the centre line; Dbase and Dcen
    // are the depths below them, and Acen is the distance from centre to baseline. A token 20 high
    // with Ascent 15 and Center 10 beside a middle-aligned child 40 high with Center 20 gives
    // Center 20, Acen 5, Ascent max(15, 20 + 5) = 25 and height 40.
    InnerWidth = InnerHeight = Ascent = Center = 0;
    float Dbase = 0, Dcen = 0, Acen = 0;
    for (int i = First; i <= Last; ++i) {
        TMathElement* c = ChildAt(i);
        if (!c)
            continue;
        // Cleared on each pass so that a mark from an earlier layout does not linger. A Layout
        // that sets it has to do so after measuring.
        c->Separate = false;
        TMathLayoutContext L = Context;
        c->Measure(L);
        InnerWidth += c->OuterWidth();
        // Read after Measure, since measuring a child can change its VAlign. Children aligned by
        // their middle have no say in the baseline.
        if (c->VAlign == vaBaseLine) {
            Ascent = std::max(Ascent, c->Ascent);
            Dbase = std::max(Dbase, c->InnerHeight - c->Ascent);
            Acen = std::max(Acen, c->Ascent - c->Center);
        }
        Center = std::max(Center, c->Center);
        Dcen = std::max(Dcen, c->InnerHeight - c->Center);
    }
    // No child brought a baseline, or there are no children: the element is then aligned by its
    // middle in its own parent, and an empty range gets height 0.
    if (Ascent == 0) {
        VAlign = vaMiddle;
        InnerHeight = Center + Dcen;
    } else {
        VAlign = vaBaseLine;
        Ascent = std::max(Ascent, Center + Acen);
        Dbase = std::max(Dbase, Dcen - Acen);
        InnerHeight = std::max(Ascent + Dbase, Center + Dcen);
    }
}

// Needs the Ascent and Center left by MeasureRow for the same range. Context.X is advanced past
// the last child, so the caller can go on from there.
void TMathElement::ArrangeRow(TMathLayoutContext& Context, int First, int Last)
{
    for (int i = First; i <= Last; ++i) {
        TMathElement* c = ChildAt(i);
        if (!c)
            continue;
        const float w = c->OuterWidth();
        c->OuterRect = plat::TRectF(Context.X, Context.Y, Context.X + w, Context.Y + c->InnerHeight);
        // Replaces the Top and Bottom just set and keeps their difference. In the example at
        // MeasureRow the token gets top 25 - 15 = 10 and the tall child 20 - 20 = 0, so both
        // centres lie at 20.
        c->AlignTo(Ascent, Center, w);
        Context.X += w;
    }
}

void TMathElement::AlignTo(float ParentAscent, float ParentCenter, float Width)
{
    const bool base = VAlign == vaBaseLine;
    const float top = (base ? ParentAscent : ParentCenter) - (base ? Ascent : Center);
    const float h = OuterRect.Bottom - OuterRect.Top;
    OuterRect.Top = top;
    OuterRect.Bottom = top + h;
    // Centres the element in a wider space: an outer width of 20 in 30 shifts it by 5. ArrangeRow
    // passes the child's own width, so nothing shifts there.
    if (Width > OuterWidth()) {
        const float dx = (Width - OuterWidth()) / 2;
        OuterRect.Left += dx;
        OuterRect.Right += dx;
    }
}

void TMathElement::FitChildren(int MinShift)
{
    // Makes room for children that stick out. With InnerHeight 25, a child top at -4 and another
    // child's bottom at 30, Shift is 4 and Extra 5; the height becomes 34, which the lowest child
    // reaches after the shift.
    float Shift = float(MinShift), Extra = 0;
    for (int i = 0; i < Count(); ++i)
        if (TMathElement* c = ChildAt(i)) {
            if (c->OuterRect.Top < 0)
                Shift = std::max(Shift, -c->OuterRect.Top);
            Extra = std::max(Extra, c->OuterRect.Bottom - InnerHeight);
        }
    if (Shift > 0) {
        // Baseline and centre move with the children, so the element still lines up with its
        // neighbours by the same content.
        Ascent += Shift;
        Center += Shift;
        for (int i = 0; i < Count(); ++i)
            if (TMathElement* c = ChildAt(i)) {
                c->OuterRect.Top += Shift;
                c->OuterRect.Bottom += Shift;
            }
    }
    InnerHeight += Shift + Extra;
}

// ---- Painting ----

uint32_t TMathElement::DocumentColor() const
{
    const TMathDocument* d = Document();
    // Opaque black for an element outside a document.
    return d ? d->Color : 0xFF000000;
}

std::unique_ptr<TQzPen> TMathElement::NewPen(TMathPaintContext& Context, uint32_t AColor, float Width) const
{
    // The pen comes from the canvas's own class, so it fits the canvas that draws with it.
    return Context.Canvas->ClassType()->PenClass()->Create(AColor, Width);
}

void TMathElement::Draw(TMathPaintContext& Context)
{
    if (!Font)
        return;
    // The focus background goes first, otherwise it would cover the children.
    DrawFocus(Context);
    DrawChildren(Context);
}

void TMathElement::DrawChildren(TMathPaintContext& Context)
{
    // The new origin is the inside of this element, past the left margin: with CX 100, Left 5 and
    // MarginLeft 2 the children start at 107.
    TMathPaintContext C { Context.Canvas, Context.CX + OuterRect.Left + MarginLeft, Context.CY + OuterRect.Top };
    for (int i = 0; i < Count(); ++i)
        if (TMathElement* c = ChildAt(i))
            c->Draw(C);
}

void TMathElement::DrawFocus(TMathPaintContext& Context)
{
    if (!Focused())
        return;
    std::unique_ptr<TQzBrush> brush = Context.Canvas->ClassType()->BrushClass()->Create(0xFFEEEEFA);
    Context.Canvas->FillRectangle(brush.get(), Context.CX + OuterRect.Left, Context.CY + OuterRect.Top,
        OuterRect.Right - OuterRect.Left, OuterRect.Bottom - OuterRect.Top);
}

void TMathElement::DrawHLine(TMathPaintContext& Context, float X1, float Y, float X2)
{
    std::unique_ptr<TQzPen> pen = NewPen(Context, DocumentColor());
    // Smoothing is off for the horizontal line and comes back on when the function returns;
    // together with Snap this keeps the line sharp.
    TSmoothingOff off(Context.Canvas);
    const float y = Snap(Context.CY + Y);
    Context.Canvas->DrawLine(pen.get(), Snap(Context.CX + X1), y, Snap(Context.CX + X2), y);
}

// Takes canvas coordinates, unlike DrawHLine, which adds CX and CY itself. Smoothing is left to
// the caller.
void TMathElement::DrawLine(TMathPaintContext& Context, float X1, float Y1, float X2, float Y2)
{
    std::unique_ptr<TQzPen> pen = NewPen(Context, DocumentColor());
    Context.Canvas->DrawLine(pen.get(), X1, Y1, X2, Y2);
}

// The shaft is drawn without smoothing to stay sharp, the slanted head with it. The head is 3
// units long and 1.5 high on each side, a unit being a tenth of the font height: 6 by 3 for a font
// of 20. Half leaves out the lower stroke.
void TMathElement::DrawLeftArrow(TMathPaintContext& Context, float X1, float Y, float X2, bool Half)
{
    const float U = FontUnit();
    const float cx = Context.CX, cy = Context.CY;
    std::unique_ptr<TQzPen> pen = NewPen(Context, DocumentColor());
    TQzCanvas* c = Context.Canvas;
    c->SetSmoothingMode(false);
    c->DrawLine(pen.get(), cx + X1, Snap(cy + Y), cx + X2, Snap(cy + Y));
    c->SetSmoothingMode(true);
    c->DrawLine(pen.get(), cx + X1, cy + Y, Snap(cx + X1 + 3 * U), Snap(cy + Y - 1.5f * U));
    if (!Half)
        c->DrawLine(pen.get(), cx + X1, cy + Y, Snap(cx + X1 + 3 * U), Snap(cy + Y + 1.5f * U));
}

// Mirrors DrawLeftArrow, with the head at X2.
void TMathElement::DrawRightArrow(TMathPaintContext& Context, float X1, float Y, float X2, bool Half)
{
    const float U = FontUnit();
    const float cx = Context.CX, cy = Context.CY;
    std::unique_ptr<TQzPen> pen = NewPen(Context, DocumentColor());
    TQzCanvas* c = Context.Canvas;
    c->SetSmoothingMode(false);
    c->DrawLine(pen.get(), cx + X1, Snap(cy + Y), cx + X2, Snap(cy + Y));
    c->SetSmoothingMode(true);
    c->DrawLine(pen.get(), cx + X2, cy + Y, Snap(cx + X2 - 3 * U), Snap(cy + Y - 1.5f * U));
    if (!Half)
        c->DrawLine(pen.get(), cx + X2, cy + Y, Snap(cx + X2 - 3 * U), Snap(cy + Y + 1.5f * U));
}

void TMathElement::DrawText(TMathPaintContext& Context, plat::StringView s, const plat::TRectF& R, TQzFont* AFont)
{
    if (s.empty() || !AFont)
        return;
    TQzTextStyle ts;
    ts.Color = DocumentColor();
    Context.Canvas->DrawString(s, R, AFont, ts, 1, -1);
}

namespace {

void StrokePath(TMathElement& E, TMathPaintContext& Context, TQzPath& Path)
{
    std::unique_ptr<TQzPen> pen = E.NewPen(Context, E.DocumentColor());
    Context.Canvas->DrawPath(pen.get(), &Path);
}

std::unique_ptr<TQzPath> NewPath(TMathPaintContext& Context)
{
    return Context.Canvas->ClassType()->PathClass()->Create(false);
}

} // namespace

void TMathElement::DrawOverBrace(TMathPaintContext& Context, float X, float Width, char16_t Ch)
{
    // Horizontal steps are tenths of the width and vertical ones font units, so a wide brace gets
    // longer but not taller.
    const float w = Width / 10, h = FontUnit();
    float X0 = Context.CX + OuterRect.Left + MarginLeft + X;
    const float Y0 = Context.CY + OuterRect.Top + MArginTop;
    // When one line of the font is as high as the element, the character itself is drawn;
    // otherwise the shape is stroked as a path.
    if (Font && Font->LineHeight >= InnerHeight) {
        const char16_t s[1] = { Ch };
        DrawText(Context, plat::StringView(s, 1), plat::TRectF(X0, Y0, X0 + 5 * w, Y0 + InnerHeight), Font);
        return;
    }
    X0 += MarginLeft;
    std::unique_ptr<TQzPath> p = NewPath(Context);
    if (Ch == u'\u23DE') {
        // The ends lie at Y0 + 3 h and the tip at Y0 - h in the middle; with a Width of 50 the tip
        // is 25 from the left end.
        p->MoveTo(X0, Y0 + 3 * h);
        p->AddQBeziers({ { X0, Y0 + 3 * h }, { X0, Y0 }, { X0 + 3 * w, Y0 + h }, { X0 + 4 * w, Y0 + h },
            { X0 + 5 * w, Y0 - h } });
        p->AddQBeziers({ { X0 + 5 * w, Y0 - h }, { X0 + 5 * w, Y0 + h }, { X0 + 8 * w, Y0 + h },
            { X0 + 10 * w, Y0 + h }, { X0 + 10 * w, Y0 + 3 * h } });
    }
    StrokePath(*this, Context, *p);
}

void TMathElement::DrawUnderBrace(TMathPaintContext& Context, float X, float Width, char16_t Ch)
{
    const float w = Width / 10, h = FontUnit();
    float X0 = Context.CX + OuterRect.Left + MarginLeft + X;
    const float Y0 = Context.CY + OuterRect.Top + MArginTop;
    if (Font && Font->LineHeight >= InnerHeight) {
        const char16_t s[1] = { Ch };
        DrawText(Context, plat::StringView(s, 1), plat::TRectF(X0, Y0, X0 + 5 * w, Y0 + InnerHeight), Font);
        return;
    }
    X0 += MarginLeft;
    std::unique_ptr<TQzPath> p = NewPath(Context);
    if (Ch == u'\u23DF') {
        // The over brace turned upside down: ends at Y0 - 3 h, tip at Y0 + h.
        p->MoveTo(X0, Y0 - 3 * h);
        p->AddQBeziers({ { X0, Y0 - 3 * h }, { X0, Y0 }, { X0 + 3 * w, Y0 - h }, { X0 + 4 * w, Y0 - h },
            { X0 + 5 * w, Y0 + h } });
        p->AddQBeziers({ { X0 + 5 * w, Y0 + h }, { X0 + 5 * w, Y0 - h }, { X0 + 8 * w, Y0 - h },
            { X0 + 10 * w, Y0 - h }, { X0 + 10 * w, Y0 - 3 * h } });
    }
    StrokePath(*this, Context, *p);
}

void TMathElement::DrawOpenFence(TMathPaintContext& Context, float X, char16_t Ch)
{
    // Here w is a tenth of the height and serves vertical steps, except in the round bracket,
    // whose bulge grows with the height; h is a font unit and keeps the other shapes equally wide
    // at any height.
    const float w = InnerHeight / 10, h = FontUnit(), Hc = InnerHeight;
    const float X0 = Context.CX + OuterRect.Left + MarginLeft + X - h;
    const float Y0 = Context.CY + OuterRect.Top + MArginTop;
    // A fence no higher than a text line uses the font's glyph; the strokes below serve taller
    // content.
    if (Font && Font->LineHeight >= Hc) {
        const char16_t s[1] = { Ch };
        DrawText(Context, plat::StringView(s, 1), plat::TRectF(X0 - MarginLeft + h, Y0, X0 + 2 * h, Y0 + Hc), Font);
        return;
    }
    std::unique_ptr<TQzPath> p = NewPath(Context);
    TQzCanvas* c = Context.Canvas;
    switch (Ch) {
    case u'(':
        p->MoveTo(X0, Y0);
        p->AddQBeziers({ { X0, Y0 }, { X0 - 2 * w, Y0 + Hc / 2 }, { X0, Y0 + Hc } });
        break;
    // Stroked inside the case, because smoothing comes back on as soon as this scope ends; the
    // shared StrokePath at the end would draw it smoothed.
    case u'[': {
        TSmoothingOff off(c);
        p->MoveTo(X0, Y0);
        p->LineTo(X0 - 3 * h, Y0);
        p->LineTo(X0 - 3 * h, Y0 + Hc);
        p->LineTo(X0, Y0 + Hc);
        StrokePath(*this, Context, *p);
        return;
    }
    case u'{':
        // The brace's tip points left to X0 - 3 h at half the height, 5 w, where the two curve
        // groups meet.
        p->MoveTo(X0 + 3 * h, Y0);
        p->AddQBeziers({ { X0, Y0 }, { X0 - 3 * h, Y0 }, { X0 - 2 * h, Y0 + 3 * w }, { X0 - 2 * h, Y0 + 4 * w },
            { X0 - 3 * h, Y0 + 5 * w } });
        p->AddQBeziers({ { X0 - 3 * h, Y0 + 5 * w }, { X0 - 2 * h, Y0 + 5 * w }, { X0 - 2 * h, Y0 + 8 * w },
            { X0 - 2 * h, Y0 + 10 * w }, { X0, Y0 + 10 * w } });
        break;
    case u'|': {
        TSmoothingOff off(c);
        DrawLine(Context, Snap(X0), Y0, Snap(X0), Y0 + Hc);
        return;
    }
    // Two bars two font units apart, the second one further out to the left.
    case u'\u2016': {
        TSmoothingOff off(c);
        DrawLine(Context, Snap(X0), Y0, Snap(X0), Y0 + Hc);
        DrawLine(Context, Snap(X0 - 2 * h), Y0, Snap(X0 - 2 * h), Y0 + Hc);
        return;
    }
    default:
        break;
    }
    StrokePath(*this, Context, *p);
}

// The counterpart of DrawOpenFence: X0 lies one font unit to the right of X instead of to the
// left, and the shapes open towards the content on the left.
void TMathElement::DrawCloseFence(TMathPaintContext& Context, float X, char16_t Ch)
{
    const float w = InnerHeight / 10, h = FontUnit(), Hc = InnerHeight;
    const float X0 = Context.CX + OuterRect.Left + MarginLeft + X + h;
    const float Y0 = Context.CY + OuterRect.Top + MArginTop;
    if (Font && Font->LineHeight >= Hc) {
        const char16_t s[1] = { Ch };
        DrawText(Context, plat::StringView(s, 1), plat::TRectF(X0 - h, Y0, X0 + 5 * w, Y0 + Hc), Font);
        return;
    }
    std::unique_ptr<TQzPath> p = NewPath(Context);
    TQzCanvas* c = Context.Canvas;
    switch (Ch) {
    case u')':
        p->MoveTo(X0, Y0);
        p->AddQBeziers({ { X0, Y0 }, { X0 + 2 * w, Y0 + Hc / 2 }, { X0, Y0 + Hc } });
        break;
    case u']': {
        TSmoothingOff off(c);
        p->MoveTo(X0, Y0);
        p->LineTo(X0 + 3 * h, Y0);
        p->LineTo(X0 + 3 * h, Y0 + Hc);
        p->LineTo(X0, Y0 + Hc);
        StrokePath(*this, Context, *p);
        return;
    }
    case u'|': {
        TSmoothingOff off(c);
        DrawLine(Context, X0, Y0, X0, Y0 + Hc);
        return;
    }
    case u'}':
        // Starts 3 h left of X0 and has its tip at X0 + h, half way down.
        p->MoveTo(X0 - 3 * h, Y0);
        p->AddQBeziers({ { X0 - 3 * h, Y0 }, { X0, Y0 }, { X0 - h, Y0 + 3 * w }, { X0 - h, Y0 + 4 * w },
            { X0 + h, Y0 + 5 * w } });
        p->AddQBeziers({ { X0 + h, Y0 + 5 * w }, { X0 - h, Y0 + 5 * w }, { X0 - h, Y0 + 8 * w },
            { X0 - h, Y0 + 10 * w }, { X0 - 3 * h, Y0 + 10 * w } });
        break;
    // The second bar goes to the right, away from the content.
    case u'\u2016': {
        TSmoothingOff off(c);
        DrawLine(Context, X0, Y0, X0, Y0 + Hc);
        DrawLine(Context, X0 + 2 * h, Y0, X0 + 2 * h, Y0 + Hc);
        return;
    }
    default:
        break;
    }
    StrokePath(*this, Context, *p);
}

} // namespace qz
