/*
 * Lays out, paints and hit-tests SVG text. The outermost text element owns the runs: its CalcRuns
 * walks the nested text elements through LayOut with one shared TPen, so position, blank state and
 * chunk start carry over from one element to the next, and EndChunk shifts finished chunks for the
 * anchor. DrawInline lays the text out again before DrawRuns paints it, while IsPointInside does
 * so only when BoxesReady is false.
 */
#include "qzsvg/svgtext.h"

#include <algorithm>
#include <cmath>

#include "htmldraw/document/document.h"
#include "qzcanvas/canvas/canvas.h"
#include "qzcanvas/paint/font.h"

namespace qz {

namespace {

float PixelsOf(TMeasure M, float Ref)
{
    return SVGLength(M, Ref);
}

// Numbers of a list attribute ("dx" with several values).
std::vector<float> NumberList(plat::StringView s)
{
    // An empty number is not stored, so "4, 1 2" gives 4, 1 and 2 although two separators follow
    // the 4. Characters beyond ASCII are dropped.
    std::vector<float> out;
    std::string num;
    const auto flush = [&] {
        if (!num.empty())
            out.push_back(std::strtof(num.c_str(), nullptr));
        num.clear();
    };
    for (char16_t c : s) {
        if (c <= u' ' || c == u',')
            flush();
        else if (c < 128)
            num += char(c);
    }
    flush();
    return out;
}

} // namespace

TQzNodeClass TSVGTextElement::ClassType() const
{
    return ElementClassOf<TSVGTextElement>();
}

void TSVGTextElement::ParseAttribute(plat::StringView Param, plat::StringView Value)
{
    TSVGBaseElement::ParseAttribute(Param, Value);
    if (Param == u"xml:space" && Value == u"preserve")
        AddVirtualCSS2(u"white-space", u"pre");
    else if (Param == u"dx") {
        // A dx of "4 1 2" sets DX to 4 and leaves 1 and 2 in Spacing. A single value has no blank
        // or comma, so Spacing ends up empty and DX stays as the base class left it.
        Spacing.clear();
        if (Value.find(u' ') != plat::StringView::npos || Value.find(u',') != plat::StringView::npos)
            Spacing = NumberList(Value);
        // The first value shifts the whole text; the others space its
        // characters.
        if (!Spacing.empty()) {
            if (TSVGElementStyle* s = SVGStyle())
                s->DX.Parse(plat::FloatToStr(double(Spacing[0])));
            Spacing.erase(Spacing.begin());
        }
    }
    BoxesReady = false;
}

void TSVGTextElement::SetInnerText(const plat::String& Value)
{
    TSVGBaseElement::SetInnerText(Value);
    BoxesReady = false;
    // The runs live in the root, so its flag must fall too, or IsPointInside would go on testing
    // the old boxes of a changed tspan.
    if (TSVGTextElement* r = TextRoot())
        r->BoxesReady = false;
}

TSVGTextElement* TSVGTextElement::TextRoot()
{
    TSVGTextElement* r = this;
    while (auto* p = dynamic_cast<TSVGTextElement*>(r->Parent()))
        r = p;
    return r;
}

// Moves the runs from From to the end of Out. A chunk from 100 to 160 goes to 40..100 with taEnd
// and to 70..130 with taMiddle. An empty chunk returns before Out[From] is read.
void TSVGTextElement::EndChunk(std::vector<TRun>& Out, size_t From, TQzTextAnchor Anchor)
{
    if (From >= Out.size() || Anchor == taStart)
        return;
    float left = Out[From].R.Left, right = left;
    for (size_t i = From; i < Out.size(); ++i)
        right = std::max(right, Out[i].R.Right);
    const float shift = Anchor == taEnd ? -(right - left) : -(right - left) / 2;
    for (size_t i = From; i < Out.size(); ++i) {
        Out[i].R.Left += shift;
        Out[i].R.Right += shift;
    }
}

void TSVGTextElement::LayOut(TSVGTextElement& Root, TPen& P, std::vector<TRun>& Out)
{
    TSVGElementStyle* s = SVGStyle();
    if (!s || !Document || s->Display() == dsNone)
        return;
    const bool root = this == &Root;
    const TSVGViewport vp = SVGViewportOf(this);
    if (!s->X.GetAuto()) {
        // A new absolute position starts a chunk of its own.
        EndChunk(Out, P.ChunkStart, Root.SVGStyle()->TextAnchor);
        // Set after EndChunk, which needs the old start to shift the chunk that ends here.
        P.ChunkStart = Out.size();
        P.X = PixelsOf(s->X, vp.Width);
    }
    if (!s->Y.GetAuto())
        P.Y = PixelsOf(s->Y, vp.Height);
    // dx and dy add to the position just set: x 10 with dx 4 starts at 14. The shared pen carries
    // the shift on to the text after a tspan.
    P.X += PixelsOf(s->DX, vp.Width);
    P.Y += PixelsOf(s->DY, vp.Height);
    (void)root;
    TQzFont* font = s->GetFont();
    const bool preserve = s->WhiteSpace == wsPre;
    for (int i = 0; i < Count(); ++i) {
        TQzNode* n = GetNode(i);
        if (auto* t = dynamic_cast<TSVGTextElement*>(n)) {
            t->LayOut(Root, P, Out);
            continue;
        }
        auto* e = ElementCast(n);
        if (!e || !e->IsText() || !font)
            continue;
        // Blanks, tabs and line breaks collapse into one blank, and none
        // starts the text.
        plat::String text;
        for (char16_t c : e->InnerText()) {
            // Dropped without touching P.Space, so a line break between two letters leaves no
            // blank.
            if (!preserve && (c == u'\n' || c == u'\r'))
                continue;
            const bool blank = c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
            if (blank && !preserve) {
                // P.Space starts true and outlives the node: blanks at the start vanish, and a
                // blank ending one node swallows a blank starting the next.
                if (P.Space)
                    continue;
                P.Space = true;
                text += u' ';
            } else {
                P.Space = false;
                text += c;
            }
        }
        if (text.empty())
            continue;
        TQzTextStyle ts;
        const float w = Document->CanvasClass()->MeasureString(text, font, ts, 1, 1, -1);
        TRun r;
        r.Owner = this;
        r.Text = std::move(text);
        // With the pen at 10, 50, a width of 30, Ascent 12 and Descent 4 the box is 10, 38, 40,
        // 54, and the pen moves on to X 40.
        r.R = { P.X, P.Y - font->Ascent, P.X + w, P.Y + font->Descent };
        Out.push_back(std::move(r));
        P.X += w;
    }
}

void TSVGTextElement::CalcRuns()
{
    if (TextRoot() != this) {
        TextRoot()->CalcRuns();
        return;
    }
    Runs.clear();
    TPen P;
    LayOut(*this, P, Runs);
    // A blank that ends the text takes no room.
    if (!Runs.empty() && Runs.back().Text.ends_with(u' ') && SVGStyle()->WhiteSpace != wsPre) {
        // Must come before the final EndChunk, or the blank's width would count in the anchor
        // shift. The run may belong to a tspan, so it is measured again with its owner's font.
        TRun& last = Runs.back();
        last.Text.pop_back();
        TSVGElementStyle* s = last.Owner->SVGStyle();
        if (TQzFont* f = s ? s->GetFont() : nullptr) {
            TQzTextStyle ts;
            last.R.Right = last.R.Left + Document->CanvasClass()->MeasureString(last.Text, f, ts, 1, 1, -1);
        }
    }
    EndChunk(Runs, P.ChunkStart, SVGStyle()->TextAnchor);
    // Starts inside out, so that the first run sets all four edges; without runs the rectangle is
    // emptied below.
    FOuterRect = { 2e9f, 2e9f, -2e9f, -2e9f };
    for (const TRun& r : Runs) {
        FOuterRect.Left = std::min(FOuterRect.Left, r.R.Left);
        FOuterRect.Top = std::min(FOuterRect.Top, r.R.Top);
        FOuterRect.Right = std::max(FOuterRect.Right, r.R.Right);
        FOuterRect.Bottom = std::max(FOuterRect.Bottom, r.R.Bottom);
    }
    if (Runs.empty())
        FOuterRect = {};
    BoxesReady = true;
}

void TSVGTextElement::DrawInline(TFlow*, const TQzDrawInfo&)
{
    // A tspan is painted with its text.
    if (TextRoot() != this)
        return;
    TQzCanvas* C = Document ? Document->Surface.get() : nullptr;
    if (!C || !SVGStyle())
        return;
    // Layout comes before the view test, which needs the FOuterRect it computes.
    CalcRuns();
    if (Runs.empty() || !C->DocumentRectInView(FOuterRect))
        return;
    const bool clipped = ApplyClipPath();
    struct TGuard {
        TQzCanvas* C;
        ~TGuard()
        {
            if (C)
                C->RestoreState();
        }
    } guard { clipped ? C : nullptr };
    DrawRuns(*this);
}

void TSVGTextElement::DrawRuns(TSVGTextElement& Root)
{
    TQzCanvas& C = *Document->Surface;
    for (const TRun& r : Runs) {
        TSVGTextElement& o = *r.Owner;
        TSVGElementStyle* s = o.SVGStyle();
        TQzFont* font = s ? s->GetFont() : nullptr;
        if (!font)
            continue;
        // A tspan without a fill of its own paints with its text's, over
        // the text's box (a gradient spans the whole text).
        TSVGTextElement& filler = s->Present(cspFill) || &o == &Root ? o : Root;
        // A root with CalculatedOpacity 0.5 and a tspan with an own opacity of 0.4 paint at 0.2.
        const float opacity = Root.SVGStyle()->CalculatedOpacity * (&o == &Root ? 1 : o.OwnOpacity());
        // CalcRuns sets FOuterRect on the root alone; a filler without a width falls back to the
        // root's box.
        TQzBrush* brush = filler.GetFillBrush(opacity, filler.FOuterRect.Width() > 0 ? filler.FOuterRect : Root.FOuterRect);
        TQzPen* pen = o.GetStrokePen(opacity);
        if (!brush && !pen)
            continue;
        TQzTextStyle ts;
        const uint32_t fill = s->ResolvedColor(s->Fill);
        ts.Color = PaintsColor(s->Fill) ? fill : s->TextColor();
        ts.Opacity = s->FillOpacity() * opacity;
        ts.DecorationColor = ts.Color;
        if (brush && brush->Kind == TQzBrushKind::qbSolid)
            ts.Color = brush->Color();
        C.DrawStringEx(r.Text, r.R, font, ts, o.Spacing, brush, pen, 1, -1);
    }
}

bool TSVGTextElement::IsPointInside(float X, float Y, float, float, bool, bool Outside)
{
    if (Outside || !Style() || Style()->Display() == dsNone)
        return false;
    TSVGTextElement* root = TextRoot();
    if (!root->BoxesReady)
        root->CalcRuns();
    for (const TRun& r : root->Runs) {
        // A tspan is hit by its own runs, a text by all of them.
        bool mine = false;
        for (TElement* e = r.Owner; e; e = e->Parent())
            if (e == this) {
                mine = true;
                break;
            }
        // Right and Bottom are excluded, so a point on the edge two neighbouring runs share hits
        // the second one alone.
        if (mine && X >= r.R.Left && X < r.R.Right && Y >= r.R.Top && Y < r.R.Bottom)
            return true;
    }
    return false;
}

void TSVGTextElement::GetStats(TSVGStats& Stats)
{
    TSVGBaseElement::GetStats(Stats);
    ++Stats.Texts;
}

} // namespace qz
