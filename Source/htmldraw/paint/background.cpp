// The background layers of an element: colour, image and gradient.
//
// Roots (the document, its body, a box that is its own container) cover the
// whole visible area. Inline boxes that wrap fill one rectangle per line.
// Square corners fill rectangles without anti-aliasing, equal corners one
// rounded rectangle; only irregular corners build a path, which the
// gradient layer then reuses.

#include <algorithm>
#include <cmath>

#include "htmldraw/document/docselection.h"
#include "htmldraw/document/document.h"
#include "htmldraw/element/element.h"
#include "htmldraw/element/textelement.h"
#include "htmlpars/text/colors.h"
#include "qzcanvas/canvas/canvas.h"
#include "qzcanvas/paint/brush.h"
#include "qzcanvas/paint/image.h"
#include "qzcanvas/path/path.h"
#include "qzutils/colorutils.h"
#include "qzutils/urlutils.h"

namespace qz {

namespace {

bool PaintableColor(uint32_t C)
{
    return C != ARGBNone && (C >> 24) != 0;
}

plat::TRectF MovedBy(plat::TRectF R, float DX, float DY)
{
    R.Left += DX, R.Right += DX;
    R.Top += DY, R.Bottom += DY;
    return R;
}

float WidthOf(const plat::TRectF& R)
{
    return R.Right - R.Left;
}

float HeightOf(const plat::TRectF& R)
{
    return R.Bottom - R.Top;
}

// The document, its body, or a box that is its own container: their
// background covers everything visible.
bool IsBackgroundRoot(TElement& E)
{
    return &E == E.Document || E.Document->Body() == &E || E.Container() == &E;
}

// Boxes painted where they are placed, whatever the page: they are neither
// clipped to the page nor stretched over it.
bool PlacedOutsidePageFlow(TBaseElementStyle& S)
{
    const TElementPosition p = S.Position();
    return p == epAbsolute || p == epFixed || p == epRunning || S.Float() != fNone;
}

// Inline content is painted line by line; everything else as one box.
bool PaintsAsBox(TElement& E, TBaseElementStyle& S)
{
    if (E.LineBlocks.Count() == 0)
        return true;
    const TDisplayStyle d = S.Display();
    return !E.IsText() && d != dsInline && d != dsNone && d != dsInlineFlex;
}

// The deepest last node of E (E itself without children).
TQzNode* LastNodeOf(TQzNode* E)
{
    while (E->Count() > 0)
        E = E->GetNode(E->Count() - 1);
    return E;
}

// Whether the document selection holds the whole of the cell: it starts
// at or before the cell's first character and ends after its last one.
bool CellFullySelected(TElement& Cell)
{
    TDocSelection* sel = Cell.Document->Selection.get();
    if (!sel || sel->Empty() || !sel->StartElement || !sel->EndElement)
        return false;
    TQzDocument& doc = *Cell.Document;
    TElement* first = sel->StartElement;
    TElement* last = sel->EndElement;
    int32_t firstPos = sel->StartPos, lastPos = sel->EndPos;
    const int order = doc.CompareDocumentOrder(first, last);
    if (order > 0 || (first == last && firstPos > lastPos)) {
        std::swap(first, last);
        std::swap(firstPos, lastPos);
    }
    // The start: before the cell, or inside it at its very beginning.
    if (first != &Cell && doc.CompareDocumentOrder(first, &Cell) >= 0) {
        if (!first->HasAsParent(&Cell))
            return false;
        for (TQzNode* n = &Cell; n != first; n = n->GetNode(0))
            if (n->Count() == 0)
                return false;
        if (firstPos > 1)
            return false;
    }
    // The end: after the cell's last node, or at that node past its last
    // character.
    auto* tail = ElementCast(LastNodeOf(&Cell));
    if (!tail)
        return false;
    if (last == tail) {
        const auto* text = dynamic_cast<const TTextElement*>(tail);
        return lastPos > (text ? int32_t(text->Text.size()) : tail->LastChar());
    }
    return doc.CompareDocumentOrder(tail, last) < 0;
}

// Points the percentage references of the image layer's measures at local
// values for one paint, and back at the element's own box afterwards (also
// when painting raises).
class TBackgroundReferences {
public:
    TBackgroundReferences(TElementBackground& B, TElement& E)
        : FB(B)
        , FE(E)
    {
    }
    ~TBackgroundReferences()
    {
        FB.SizeX.Parent = FB.PositionX.Parent = FE.InnerWidthRef();
        FB.SizeY.Parent = FB.PositionY.Parent = FE.InnerHeightRef();
    }
    TBackgroundReferences(const TBackgroundReferences&) = delete;
    TBackgroundReferences& operator=(const TBackgroundReferences&) = delete;

    void PointAt(const float* W, const float* H, const float* FreeW, const float* FreeH)
    {
        FB.SizeX.Parent = W;
        FB.SizeY.Parent = H;
        FB.PositionX.Parent = FreeW;
        FB.PositionY.Parent = FreeH;
    }

private:
    TElementBackground& FB;
    TElement& FE;
};

// The canvas's smoothing off for square fills, on again at the end (also
// when painting raises).
class TSharpFills {
public:
    TSharpFills(TQzCanvas& C, bool Sharp)
        : FC(C)
    {
        FC.SetSmoothingMode(!Sharp);
    }
    ~TSharpFills() { FC.SetSmoothingMode(true); }
    TSharpFills(const TSharpFills&) = delete;
    TSharpFills& operator=(const TSharpFills&) = delete;

private:
    TQzCanvas& FC;
};

} // namespace

// ---- FillBackground ----

namespace {

// The rectangle the colour and gradient layers cover, moved by the paint
// offsets; roots cover what is visible, paged boxes stay on their page.
plat::TRectF BackgroundRect(TElement& E, TBaseElementStyle& S, const TQzDrawInfo& DI, bool Root)
{
    TQzDocument& doc = *E.Document;
    TQzCanvas& C = *doc.Surface;
    plat::TRectF R = E.BorderRect();
    if (E.LineBlocks.Count() > 0 && S.Display() == dsInline)
        R = E.Rects(0);
    R = MovedBy(R, DI.CX, DI.CY);
    if (Root) {
        const plat::TRect& vp = C.Scene.ViewPort;
        // Device pixels come from the current matrix followed by the
        // scene's (view origin, offset, zoom).
        TQzMatrixData inverse = C.RootMatrix;
        inverse.Multiply(*C.CurrentMatrix());
        inverse.Inverse();
        R = inverse.TransformRect(plat::TRectF(float(vp.Left), float(vp.Top), float(vp.Right), float(vp.Bottom)));
    }
    if (doc.Paged && !PlacedOutsidePageFlow(S)) {
        if (Root)
            R = plat::TRectF(E.MarginLeft, E.MarginTop, float(doc.DocumentWidth) - E.MarginRight, doc.PageBottom());
        else {
            R.Top = std::max(R.Top, doc.MarginTop + doc.PaddingTop);
            R.Bottom = std::min(R.Bottom, doc.PageBottom());
        }
    }
    return R;
}

// One fill of the whole box in the brush, by the shape of its corners; the
// path of irregular corners is handed back for the gradient layer.
std::unique_ptr<TQzPath> FillBox(
    TElement& E, TBaseElementStyle& S, TQzBrush* Brush, const plat::TRectF& R, bool Root)
{
    TQzCanvas& C = *E.Document->Surface;
    if (Root && (Brush->Color() >> 24) == 0xFF) {
        C.Clear(Brush->Color());
        return nullptr;
    }
    if (S.BorderOneRadius(0, 0, 1000)) {
        TSharpFills sharp(C, true);
        C.FillRectangle(Brush, R);
        return nullptr;
    }
    C.SetSmoothingMode(true);
    float RX = 0, RY = 0;
    S.MaxBorderRadiusXY(RX, RY);
    if (S.BorderOneRadius(RX, RY, 1000)) {
        const float M = std::min(WidthOf(R), HeightOf(R)) / 2;
        C.FillRoundRect(Brush, R, std::min(RX, M), std::min(RY, M));
        return nullptr;
    }
    std::unique_ptr<TQzPath> path = E.CreateRadiusPath(R, false);
    C.FillPath(Brush, path.get());
    return path;
}

// One fill per line of a wrapping inline box, each inset by half its
// border widths.
void FillLines(TElement& E, TBaseElementStyle& S, TQzBrush* Brush, const TQzDrawInfo& DI)
{
    TQzCanvas& C = *E.Document->Surface;
    const bool square = S.BorderOneRadius(0, 0, 1000);
    TSharpFills sharp(C, square);
    const bool bordered = S.BorderPresent();
    const int first = E.StartLine(), last = std::max(first, E.EndLine());
    for (int L = first; L <= last; ++L) {
        plat::TRectF RL = MovedBy(E.Rects(L - first), DI.CX, DI.CY);
        if (bordered) {
            RL.Left += E.BorderLeft / 2;
            RL.Top += E.BorderTop / 2;
            RL.Right -= E.BorderRight / 2;
            RL.Bottom -= E.BorderBottom / 2;
        }
        if (square)
            C.FillRectangle(Brush, RL);
        else {
            std::unique_ptr<TQzPath> path = E.CreateRadiusPath(RL, false);
            C.FillPath(Brush, path.get());
        }
    }
}

// The whole pixels of M with its percentages referring to Ref.
float PixelsOf(TMeasure M, const float& Ref)
{
    M.Parent = &Ref;
    return float(M.AsIntPixels());
}

// The gradient layer over GR (the box of background-size inside R).
void FillGradient(TElement& E, TElementBackground& B, float Opacity, const plat::TRectF& R, const plat::TRectF& GR,
    TQzPath* Path)
{
    TQzCanvas& C = *E.Document->Surface;
    const TGradient& G = B.Gradient;
    const float W = WidthOf(GR), H = HeightOf(GR);
    TSingleArray positions(G.Stops.size(), 0.0f);
    TCardinalArray colors(G.Stops.size(), 0u);
    const bool alongHeight = !G.Radial && G.Direction == gsBottom;
    for (size_t i = 0; i < G.Stops.size(); ++i) {
        const TGradientStop& stop = G.Stops[i];
        colors[i] = ScaleAlpha(stop.Color, Opacity);
        if (alongHeight) {
            const bool whole = stop.Position.FMUnit == muPercent && stop.Position.FValue == 100;
            positions[i] = whole ? 1.0f : PixelsOf(stop.Position, H) / H;
        } else if (std::abs(W) > 0.5f)
            positions[i] = PixelsOf(stop.Position, W) / W;
    }
    TQzBrushClass brushes = C.ClassType()->BrushClass();
    std::unique_ptr<TQzBrush> brush;
    if (G.Radial) {
        const float cx = PixelsOf(G.CenterX, W), cy = PixelsOf(G.CenterY, H);
        const float rx = std::max(cx, W - cx), ry = std::max(cy, H - cy);
        const float radius = std::sqrt(rx * rx + ry * ry);
        brush = brushes->CreateRadialGradient(
            0, 0, GR.Left + cx, GR.Top + cy, GR.Left + cx, GR.Top + cy, radius, TQzMatrixData());
    } else
        brush = brushes->CreateGradient(GR, 0, 0, G.Angle, GR);
    brush->SetGradientColors(positions, colors);
    if (G.Radial)
        brush->FillRect = R;
    C.FillPath(brush.get(), Path);
}

} // namespace

void TElement::FillBackground(const TQzDrawInfo& DI)
{
    TElementStyle* S = Style();
    if (!S || !Document || !Document->Surface)
        return;
    const bool present = S->BackgroundPresent();
    const bool selectedCell = !present && IsTableCellClass() && !Document->HideSelection && CellFullySelected(*this);
    if ((!present && !selectedCell) || !BoxInView(DI.CX, DI.CY) || S->Opacity() == 0)
        return;
    const bool root = IsBackgroundRoot(*this);
    plat::TRectF R = BackgroundRect(*this, *S, DI, root);
    const float opacity = S->CalculatedOpacity;

    // The highlight of a selected cell is kept light, whatever the system's.
    const uint32_t color = selectedCell
        ? ColorToOpaqueARGB(plat::clSystemColor | plat::COLOR_HIGHLIGHT) & 0x30FFFFFFu
        : S->BackgroundColor();
    std::unique_ptr<TQzPath> path;
    if (PaintableColor(color)) {
        TQzBrush* brush = S->CreateBGColorBrush(color, opacity);
        if (PaintsAsBox(*this, *S))
            path = FillBox(*this, *S, brush, R, root);
        else
            FillLines(*this, *S, brush, DI);
    }
    if (!present)
        return;
    TElementBackground& B = S->Background();
    const bool hasImage = S->Present(cspBackgroundImage);
    if (hasImage && !B.Url.empty())
        DrawBackgroundImage(R, S, false, opacity);

    float W = WidthOf(R), H = HeightOf(R);
    if (B.SizeX.Flags.Contains(mfNotAuto)) {
        W = float(B.SizeX.AsIntPixels());
        R.Right = R.Left + W;
    }
    if (B.SizeY.Flags.Contains(mfNotAuto)) {
        H = float(B.SizeY.AsIntPixels());
        R.Bottom = R.Top + H;
    }
    if (!hasImage || B.Gradient.Stops.empty() || !(H > 0))
        return;
    if (!path)
        path = CreateRadiusPath(R, false);
    FillGradient(*this, B, opacity, R, plat::TRectF(R.Left, R.Top, R.Left + W, R.Top + H), path.get());
}

// ---- DrawBackgroundImage ----

namespace {

// The image of the background's URL, asked for once: a URL that yields
// nothing is emptied, so that it is not asked for again.
TQzImage* ResolveBackgroundImage(TElement& E, TElementBackground& B)
{
    if (B.LoadedUrl != B.Url)
        B.Image = nullptr;
    if (!B.Image && !B.Url.empty()) {
        plat::String url = B.Url;
        if (url.find(u':') == plat::String::npos && !B.BaseUrl.empty())
            url = CombineURL(B.BaseUrl, url);
        TQzDocument& doc = *E.Document;
        const bool byReference = doc.CanvasClass()->GetFlags().Contains(TQzCanvasFlag::qcfSupportsImageRef);
        B.Image = doc.GetImage(url, &E, byReference);
        if (!B.Image)
            B.Url.clear();
        B.LoadedUrl = B.Url;
    }
    return static_cast<TQzImage*>(B.Image.Get());
}

// The box the image is placed in, in the element's coordinates (the
// background rectangle itself for roots).
plat::TRectF ImageBox(TElement& E, TBaseElementStyle& S, const plat::TRectF& R)
{
    if (IsBackgroundRoot(E)) {
        plat::TRectF B = R;
        // The body's image runs over the whole document.
        if (E.Document->Body() == &E) {
            B.Right = B.Left + float(E.Document->DocumentWidth);
            B.Bottom = B.Top + float(E.Document->DocumentHeight);
        }
        return B;
    }
    if (E.LineBlocks.Count() > 0 && S.Display() == dsInline)
        return MovedBy(E.Rects(0), E.MarginLeft, E.MarginTop);
    switch (S.BackgroundOrigin()) {
    case boContentBox: return E.InnerRect();
    case boBorderBox: return E.BorderRect();
    default: return E.PaddingRect();
    }
}

} // namespace

void TElement::DrawBackgroundImage(const plat::TRectF& R, TBaseElementStyle* AStyle, bool TransitionPass, float Opacity)
{
    if (!Document || !Document->Surface || !Document->ShowImages() || !AStyle)
        return;
    TQzDocument& doc = *Document;
    TQzCanvas& C = *doc.Surface;
    TElementBackground& B = AStyle->Background();
    B.Repeat = AStyle->BackgroundRepeat();
    B.Attachment = AStyle->BackgroundAttachment();
    ResolveBackgroundImage(*this, B);
    if (B.Attachment == baFixed)
        doc.HasFixedAttachment = doc.HasFixedBackground = true;

    float progress = 1;
    if (AStyle->Transitions) {
        float v = 1;
        if (AStyle->GetTransitionNumber(cspBackgroundImage, v))
            progress = std::clamp(v, 0.0f, 1.0f);
    }
    const bool crossFade = AStyle == Style() && progress != 1;
    if (crossFade && !TransitionPass)
        DrawBackgroundImage(R, AStyle, true, Opacity);
    auto* image = static_cast<TQzImage*>((TransitionPass ? B.PreviousImage : B.Image).Get());
    if (crossFade)
        Opacity *= TransitionPass ? 1 - progress : progress;
    // An image without size (not loaded yet, or nothing came) shows nothing.
    // Nor one a loader thread is still filling.
    if (!image || image->Loading() || image->Width < 1 || image->Height < 1)
        return;

    plat::TRectF box = ImageBox(*this, *AStyle, R);
    const float W = WidthOf(box), H = HeightOf(box);
    const float freeW = std::max(0.0f, W - float(image->Width)), freeH = std::max(0.0f, H - float(image->Height));
    TBackgroundReferences refs(B, *this);
    refs.PointAt(&W, &H, &freeW, &freeH);

    C.SaveState();
    try {
        box = MovedBy(box, SurfaceLeft(), SurfaceTop());
        const float dx = B.Attachment == baFixed ? doc.FDocOffsetX : 0;
        const float dy = B.Attachment == baFixed ? doc.FDocOffsetY : 0;
        // The colour again beneath the image, where it cannot double a
        // translucent colour or hide the image a cross-fade leaves.
        const uint32_t color = AStyle->BackgroundColor();
        const bool underlay = PaintableColor(color) && (color >> 24) == 0xFF && !(crossFade && !TransitionPass);
        if (AStyle->BorderOneRadius(0, 0, 1000)) {
            C.IntersectClip(box);
            if (underlay)
                C.FillRectangle(C.GetBrush(color), box);
            C.FillImage(box, image, dx, dy, &B, Opacity, 0);
        } else {
            std::unique_ptr<TQzPath> clip = CreateRadiusPath(box, true);
            C.IntersectClip(clip.get());
            if (underlay)
                C.FillPath(C.GetBrush(color), clip.get());
            C.FillImage(box, image, dx, dy, &B, Opacity, float(AStyle->MaxBorderRadius()));
        }
    } catch (...) {
        C.RestoreState();
        throw;
    }
    C.RestoreState();
    if (image->Animated && !doc.Paged)
        doc.Flags.Include(efHasAnimatedImages);
}

} // namespace qz
