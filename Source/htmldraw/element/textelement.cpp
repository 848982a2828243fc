// The text element: its place in the tree and its shared style, edited
// content, text access, geometry and serialisation.

#include "htmldraw/element/textelement.h"

#include "htmldraw/document/document.h"
#include "htmldraw/element/flow.h"
#include "htmldraw/element/lineblocks.h"
#include "htmldraw/style/cascade_p.h"
#include "htmldraw/style/elementstyle.h"
#include "htmlpars/text/escaping.h"
#include "qzutils/faststring.h"

// Literals are compared as views: a view knows its length when compiled,
// where a plain char16_t literal has its length counted at each comparison.
using namespace std::string_view_literals;

namespace qz {

using enum TQzTextRunFlag;

TTextElement::TTextElement()
    : TElement(TNoStyle {})
{
}

TTextElement::~TTextElement()
{
    Runs.reset();
    // The style belongs to the parent.
    FStyle.reset();
}

TQzNodeClass TTextElement::ClassType() const
{
    return ElementClassOf<TTextElement>();
}

void TTextElement::SetParent(TQzNode* Value)
{
    TElement::SetParent(Value);
    VoidKeptStyleAnswers();
    auto* p = dynamic_cast<TStyledHTMLNode*>(Value);
    ShareStyle(p ? p->SharedStyle() : nullptr);
    if (Template().empty() && p && p->Tag() == u"xtemplate")
        SetTemplate(Content());
}

void TTextElement::SetContent(plat::String Value)
{
    TElement::SetContent(std::move(Value));
    TextFlags.Exclude(tfTextPrepared);
    TextFlags.Exclude(tfTransformKept);
    if (Document)
        Document->NoteTextEdit(this);
    if (FParent && FParent->Tag() == u"xtemplate"sv)
        SetTemplate(Content());
}

void TTextElement::VoidKeptStyleAnswers()
{
    TextFlags.Exclude(tfTransformKept);
    TextFlags.Exclude(tfSpacesKept);
}

TWhiteSpace TTextElement::WhiteSpace()
{
    if (Flags.Contains(efLineBreak))
        return wsPreLine;
    return FStyle ? FStyle->WhiteSpace : wsNormal;
}

bool TTextElement::Visible()
{
    if (Empty && TextFlags.Contains(tfNearBlock))
        return false;
    if (auto* p = dynamic_cast<TStyledHTMLNode*>(FParent); p && !p->Flags.Contains(efVisible))
        return false;
    return !(LineBlocks.Count() == 1 && LineBlocks[0]->Flags.Contains(TQzTextRunFlag::trfHidden));
}

bool TTextElement::CalcStyle(TCSSStyleSheet& Styles)
{
    (void)Styles;
    // Everything here follows from the parent's style: while the parent is
    // current, so is the text.
    if (StyleCalculated())
        if (const TElement* parent = ElementCast(FParent); parent && parent->StyleCalculated())
            return false;
    if (!Tag().empty() && !Flags.Contains(efLineBreak)) {
        Flags.Include(efLineBreak);
        SetContent(u"\n");
        Empty = false;
    }
    TextFlags.Include(tfFontChanged);
    VoidKeptStyleAnswers();
    const float letterSpacing = TextStyle.LetterSpacing;
    TBaseElementStyle* s = FStyle.get();
    const auto load = [this](TBaseElementStyle& S) {
        // Few pages declare either spacing: a walk up for one that no style
        // has is spared (an initial measure is 0 pixels).
        for (const auto& [id, to] : { std::pair { cspWordSpacing, &TextStyle.WordSpacing },
                 std::pair { cspLetterSpacing, &TextStyle.LetterSpacing } }) {
            if (!SomeStyleDeclared(id)) {
                *to = 0;
                continue;
            }
            TMeasure m = AutoMeasure(&S);
            S.GetMeasureProp(id, m, &S.IntFontSize, true, false);
            *to = m.AsPixels();
        }
        if (Document && Document->DefaultColorOnly) {
            TextStyle.Color = Document->DefaultTextColor;
            TextStyle.DecorationColor = Document->DefaultTextColor;
        } else {
            // TextDecorationColor without asking for the text colour again.
            TextStyle.Color = S.TextColor();
            uint32_t decoration = 0;
            TextStyle.DecorationColor
                = S.GetColorProp(cspTextDecorationColor, decoration, false, true) ? decoration : TextStyle.Color;
        }
        TextStyle.Overflow = S.TextOverflow();
        TextStyle.RTL = S.CalculatedDirection == cdRTL;
        // A text shares its parent's style, whose flag tells whether its
        // writing mode is horizontal (TElement::ResolvePositioning): asking
        // the style walks up to the first box that declares a mode, on most
        // pages the root.
        TElement* pe = ElementCast(FParent);
        TextStyle.WritingMode
            = pe && pe->BaseStyle() == &S && !pe->Flags.Contains(efVertical) ? wmHorizontalTB : S.WritingMode();
    };
    // The container and the text's style read only the parent's style, the
    // styles above it and the parent's flags: the texts among one element's
    // children, styled in one loop, take what the first of them found.
    TKeptTextLooks* kept = CurrentTextLooks();
    if (kept && s && kept->Style == s && kept->Parent == FParent) {
        FContainer = kept->Container;
        TextStyle = kept->Text;
    } else {
        // The container: the nearest ancestor that is not an inline element
        // without a float of its own.
        TStyledHTMLNode* c = ParentElement();
        while (c) {
            TBaseElementStyle* cs = c->BaseStyle();
            const bool floated = cs && cs->Present(cspFloat) && cs->Float() != fNone;
            if (!cs || cs->Display() != dsInline || floated)
                break;
            c = c->ParentElement();
        }
        FContainer = c;
        TextStyle.Reset();
        if (!s)
            return false;
        if (kept && kept->Taken && kept->For == s)
            TextStyle = *kept->Taken;
        else {
            load(*s);
            if (kept && kept->Given && kept->For == s) {
                *kept->Given = TextStyle;
                *kept->GivenSet = true;
                kept->Given = nullptr;
            }
        }
        if (kept) {
            kept->Parent = FParent;
            kept->Style = s;
            kept->Container = FContainer;
            kept->Text = TextStyle;
        }
    }
    // The runs were measured with the spacing they had: the same font
    // measures nothing again.
    if (Runs && TextStyle.LetterSpacing != letterSpacing)
        TextFlags.Exclude(tfTextPrepared);
    SetStyleCalculated(true);
    return false;
}

} // namespace qz

// ---------------------------------------------------------------------------
// Edited content

namespace qz {

namespace {

constexpr char16_t kNBSP = 0xA0;

// Walking from B (inclusive) in one direction over blanks, hidden blocks
// and inline markers: is the first block left a block-level box, or is
// there none?
bool EdgeFrom(TQzLineBlock* B, bool Forward)
{
    while (B
        && (B->Has(trfBlank) || B->Has(trfHidden) || B->Has(trfInlineStart) || B->Has(trfInlineEnd)))
        B = Forward ? B->NextBlock() : B->PreviousBlock();
    return !B || B->Has(trfBlock);
}

// Spaces that collapsing white-space would drop become no-break spaces.
// A no-break space that stood for a space at the old text's edge (one
// typed last) turns back into a space once a letter follows it: only one
// right beside the change from Old, so that no-break spaces the text
// holds elsewhere, or that are themselves what came in, stay.
void ProtectSpaces(plat::String& T, const plat::String& Old, bool EdgeBefore, bool EdgeAfter)
{
    if (T.empty())
        return;
    if (EdgeBefore && T.front() == u' ')
        T.front() = kNBSP;
    if (EdgeAfter && T.back() == u' ')
        T.back() = kNBSP;
    // The change: T from p up to T.size() - q replaced what Old held there.
    const size_t most = std::min(T.size(), Old.size());
    size_t p = 0;
    while (p < most && T[p] == Old[p])
        ++p;
    size_t q = 0;
    while (q < most - p && T[T.size() - 1 - q] == Old[Old.size() - 1 - q])
        ++q;
    auto blank = [](char16_t c) { return c == u' ' || c == kNBSP; };
    auto rebalance = [&](size_t i) {
        if (i >= 1 && i + 1 < T.size() && T[i] == kNBSP && !blank(T[i - 1]) && !blank(T[i + 1]))
            T[i] = u' ';
    };
    if (!Old.empty()) {
        if (p >= 1)
            rebalance(p - 1);
        rebalance(T.size() - q);
    }
    // Doubled spaces, left to right without overlap: "  " -> NBSP + space.
    for (bool again = true; again;) {
        again = false;
        for (size_t i = 0; i + 1 < T.size(); ++i)
            if (T[i] == u' ' && T[i + 1] == u' ') {
                T[i] = kNBSP;
                ++i;
                again = true;
            }
    }
}

} // namespace

bool TTextElement::IsLineStart()
{
    for (TElement* e = PreviousElement(); e; e = e->PreviousElement()) {
        if (!e->Visible())
            continue;
        TBaseElementStyle* s = e->BaseStyle();
        if (!e->IsText() && (!s || s->Display() == dsInline))
            continue;
        if (e->FContainer == FContainer && e->Tag() != u"br")
            return e->EndLine() < StartLine();
        return true;
    }
    return true;
}

void TTextElement::SetAndPrepareContent(const plat::String& s)
{
    const TWhiteSpace ws = FStyle ? FStyle->WhiteSpace : wsNormal;
    if (ws == wsPre || ws == wsPreWrap)
        SetContent(s);
    else {
        bool before = true, after = true;
        if (LineBlocks.Count() > 0) {
            before = EdgeFrom(LineBlocks.First()->PreviousBlock(), false);
            after = EdgeFrom(LineBlocks.Last()->NextBlock(), true);
        }
        plat::String t = s;
        ProtectSpaces(t, Content(), before || IsLineStart(), after);
        SetContent(std::move(t));
    }
    Text = Content();
    if (FContainer)
        FContainer->Flags.Exclude(efSpellChecked);
    NotifyChange(this, 0, 0);
}

// ---------------------------------------------------------------------------
// Text access

plat::String TTextElement::VisibleText()
{
    plat::String r;
    const plat::String& c = Content();
    int32_t from = 0, to = 0; // the pending range, 1-based, exclusive end
    const auto flush = [&] {
        if (to > from && from >= 1 && size_t(from) <= c.size())
            r.append(c, size_t(from) - 1, size_t(to - from));
    };
    for (int i = 0; i < LineBlocks.Count(); ++i) {
        const TQzLineBlock* b = LineBlocks[i];
        if (b->Has(trfHidden) || b->Count <= 0)
            continue;
        if (b->Start != to) {
            flush();
            from = b->Start;
        }
        to = b->Start + b->Count;
    }
    flush();
    return r;
}

int32_t TTextElement::VisibleLength()
{
    int32_t n = 0;
    for (int i = 0; i < LineBlocks.Count(); ++i)
        if (!LineBlocks[i]->Has(trfHidden))
            n += LineBlocks[i]->Count;
    return n;
}

int32_t TTextElement::AbsolutePositionDelta()
{
    return Flags.Contains(efLineBreak) ? 2 : VisibleLength();
}

plat::String TTextElement::InnerText()
{
    if (Flags.Contains(efLineBreak))
        return u"\r\n";
    plat::String s = TextFlags.Contains(tfTextPrepared) ? VisibleText() : Content();
    if (!Template().empty())
        s = Template();
    if (WhiteSpace() == wsNormal)
        std::replace_if(s.begin(), s.end(), [](char16_t c) { return c == u'\r' || c == u'\n'; }, u' ');
    return s;
}

plat::String TTextElement::RawInnerText()
{
    return Flags.Contains(efLineBreak) ? plat::String(u"\r\n") : VisibleText();
}

void TTextElement::FastInnerHTML(TFastString& FS)
{
    // A tagged text is a line break from the start, before the style pass
    // marks it (a select reads its options' captions right after parsing).
    const bool lineBreak = Flags.Contains(efLineBreak) || !Tag().empty();
    if (Document && Document->SerializingSelection) {
        // Only the selected part of a text goes into a selection's HTML.
        if (!TextFlags.Contains(tfInSelection))
            return;
        if (lineBreak)
            FS.Add(u"<br/>");
        else if (!Template().empty())
            FS.Add(EscapeHTMLText(Template()));
        else if (SelStart >= 1 && SelEnd >= SelStart && size_t(SelStart) <= Text.size())
            FS.Add(EscapeHTMLText(Text.substr(size_t(SelStart) - 1, size_t(SelEnd - SelStart + 1))));
        return;
    }
    if (!Template().empty())
        FS.Add(EscapeHTMLText(Template()));
    else if (lineBreak)
        FS.Add(u"<br/>");
    else
        FS.Add(EscapeHTMLText(Content()));
}

// ---------------------------------------------------------------------------
// Geometry

float TTextElement::RealLeft()
{
    TElement* p = Parent();
    return p ? p->RealLeft() + p->FOuterRect.Left + p->LeftDelta() : 0;
}

float TTextElement::RealTop()
{
    TStyledHTMLNode* c = FContainer;
    if (!c)
        return 0;
    float y = c->RealTop() + c->FOuterRect.Top + c->TopDelta();
    if (c->BaseStyle() && c->BaseStyle()->Display() == dsTableCell)
        y += c->VDelta;
    return y;
}

float TTextElement::SurfaceLeft()
{
    TElement* p = Parent();
    return p ? p->SurfaceLeft() + p->LeftDelta() : 0;
}

float TTextElement::SurfaceTop()
{
    TElement* p = Parent();
    return p ? p->SurfaceTop() + p->InnerRect().Top + p->VDelta : 0;
}

plat::TRectF TTextElement::Rects(int Line)
{
    TElement* p = Parent();
    if (p && FStyle != p->SharedStyle() && FStyle && FStyle->Display() != dsInline && LineBlocks.Count() == 0)
        return TElement::Rects(Line);
    const int target = Line + StartLine();
    for (int i = 0; i < LineBlocks.Count(); ++i) {
        const TQzLineBlock* b = LineBlocks[i];
        if (b->Line < target)
            continue;
        plat::TRectF r = b->R();
        // A blank collapsed away at the text's end stands where no layout
        // put it (where the last one left it, or nowhere), and one that
        // hangs past the line's end takes no room on it.
        for (int j = i + 1; j < LineBlocks.Count() && LineBlocks[j]->Line == b->Line; ++j)
            if (const TQzLineBlock* n = LineBlocks[j]; !n->Has(TQzTextRunFlag::trfHidden))
                r.Right = std::max(r.Right, n->Left + std::max(0.0f, n->LogicalWidth));
        return r;
    }
    return {};
}

bool TTextElement::IsPointInside(float X, float Y, float Left, float Top, bool SelfOnly, bool Outside)
{
    (void)SelfOnly;
    if (Outside || !FStyle || FStyle->Display() == dsNone || !Flags.Contains(efDrawn) || LineBlocks.Count() == 0)
        return false;
    const float x = X - Left, y = Y - Top;
    if (y < LineBlocks.First()->R().Top || y > LineBlocks.Last()->R().Bottom)
        return false;
    for (int i = 0; i < LineBlocks.Count(); ++i) {
        const plat::TRectF r = LineBlocks[i]->R();
        if (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom)
            return true;
    }
    return false;
}

TQzLineBlock* TTextElement::FirstRun()
{
    return LineBlocks.Count() > 0 ? LineBlocks.First() : TElement::FirstRun();
}

TQzLineBlock* TTextElement::LastRun()
{
    return LineBlocks.Count() > 0 ? LineBlocks.Last() : nullptr;
}

TQzLineBlock* TTextElement::LastVisibleRun()
{
    for (int i = LineBlocks.Count() - 1; i >= 0; --i)
        if (i == 0 || !LineBlocks[i]->Has(trfHidden))
            return LineBlocks[i];
    return nullptr;
}

} // namespace qz
