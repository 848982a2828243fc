/*
 * Carries SVG content from parsed attributes to painting and hit testing. Parsing turns attributes
 * into declarations or style fields, and the style pass builds the element's own sheet from them
 * before the general cascade runs. The nearest svg element becomes the container, and its viewport
 * is what percentages measure against. Painting computes the matrix, applies it to the canvas,
 * marks the element as drawn, paints the children and then refreshes their hit index. Hit testing
 * relies on that state: it takes a point down through the inverse matrices and passes over
 * children not yet drawn, so it has to follow a painting.
 */
#include "qzsvg/svgbase.h"

#include <algorithm>
#include <cmath>

#include "htmlcss/parse/csstokenizer.h"
#include "htmlcss/parse/csstokensequence.h"
#include "htmlcss/sheet/cssdefaultsheet.h"
#include "htmlcss/sheet/cssweightlist.h"
#include "htmlcss/value/transform.h"
#include "htmldraw/document/document.h"
#include "htmldraw/element/elementregistry.h"
#include "qzsvg/svgroot.h"

namespace qz {

namespace {

// The presentation attributes that become presentational declarations of
// the same name.
constexpr plat::StringView kPresentation[] = { u"display", u"fill", u"fill-opacity", u"fill-rule", u"font-size",
    u"opacity", u"stroke", u"stroke-width", u"stroke-opacity", u"stop-color", u"stop-opacity", u"stroke-dasharray",
    u"stroke-linejoin", u"stroke-linecap", u"shape-rendering", u"transform", u"text-anchor", u"stroke-dashoffset",
    u"font-weight", u"font-style", u"visibility", u"color", u"clip-path", u"dominant-baseline" };

// Compares exactly, so the name has to arrive in lower case as the table spells it.
bool IsPresentation(plat::StringView Name)
{
    for (plat::StringView p : kPresentation)
        if (p == Name)
            return true;
    return false;
}

} // namespace

plat::String ClipPathIdOf(plat::StringView Value)
{
    const size_t hash = Value.find(u'#');
    // A "#" at the very end gives an empty id: hash + 1 is then the size, which substr accepts.
    plat::StringView s = hash == plat::StringView::npos ? Value : Value.substr(hash + 1);
    const size_t close = s.find(u')');
    if (close != plat::StringView::npos)
        s = s.substr(0, close);
    return plat::String(s);
}

void RestoreSVGSpelling(TElement& E)
{
    static constexpr plat::StringView kNames[] = { u"viewBox", u"preserveAspectRatio", u"gradientTransform",
        u"gradientUnits", u"patternTransform", u"patternUnits", u"patternContentUnits", u"clipPathUnits",
        u"spreadMethod", u"textLength", u"lengthAdjust", u"markerWidth", u"markerHeight", u"markerUnits",
        u"refX", u"refY", u"stdDeviation", u"maskUnits", u"maskContentUnits", u"filterUnits",
        u"primitiveUnits", u"startOffset", u"pathLength", u"baseProfile", u"zoomAndPan", u"attributeName",
        u"repeatCount", u"keyTimes", u"keySplines", u"calcMode", u"requiredFeatures", u"systemLanguage" };
    TQzAttributes* a = E.Attributes();
    if (!a)
        return;
    for (int i = 0; i < a->Count(); ++i) {
        TQzAttribute& at = a->GetItem(i);
        const plat::StringView name = at.Name.View();
        // The shortest listed names, refX and refY, have four characters, so anything shorter
        // cannot match.
        if (name.size() < 4)
            continue;
        // The cheap size test comes first, and a name already in its proper spelling is left
        // untouched.
        for (plat::StringView n : kNames)
            if (n.size() == name.size() && n != name && plat::SameTextASCII(n, name)) {
                // name was taken from the text replaced here, so the loop has to end without
                // reading it again.
                at.Name = n;
                break;
            }
    }
}

void LoadSVGSelfSheet(TElement& E, std::unique_ptr<TCSSStyleSheet>& Dropped)
{
    // The flag makes this run once until something clears it; later calls return before touching
    // the sheet or the pseudo-classes.
    if (E.Flags.Contains(efSelfStyleProcessed))
        return;
    // RefCounter counts the holders beyond the first. At 2 it falls to 1 and the sheet lives on
    // with the others; at 0 this element was the last holder and ownership passes to Dropped. The
    // element's pointer is cleared either way, so an element left without declarations ends up
    // with no sheet.
    if (TCSSStyleSheet* old = E.SelfStyleSheet()) {
        if (old->RefCounter.load() != 0)
            --old->RefCounter;
        else
            Dropped.reset(old);
        E.SetSelfStyleSheet(nullptr);
    }
    const plat::String& presentational = E.VirtualSelfStyle();
    const plat::String& attr = E.SelfStyle();
    if (!presentational.empty() || !attr.empty()) {
        // Both texts go into one sheet, each with its own weight. With fill="red" and
        // style="fill:blue" the sheet holds two fill declarations, and the higher weight of the
        // style attribute makes blue win.
        auto sheet = std::make_unique<TCSSStyleSheet>();
        if (!presentational.empty())
            sheet->ParseValues(presentational, int32_t(CSSPresentationalWeight));
        if (!attr.empty())
            sheet->ParseValues(attr, int32_t(CSSOwnStyleWeight));
        // release hands the sheet over to the element, which gives it up again in the branch above
        // when the next one is built.
        E.SetSelfStyleSheet(sheet.release());
    }
    E.Flags.Include(efSelfStyleProcessed);
    // Emptied first, because the default sheet and then the document's sheets are both asked to
    // fill the same set.
    E.PseudoClasses = {};
    DefaultStyleSheet().GetElementPseudoClasses(E, E.PseudoClasses);
    if (E.Document && E.Document->Styles)
        E.Document->Styles->GetElementPseudoClasses(E, E.PseudoClasses);
}

float SVGLength(TMeasure M, float Ref)
{
    if (M.GetAuto() || M.Flags.Contains(mfZero))
        return 0;
    // A unitless number is already in user units. A calc() value has to go on to AsPixels even if
    // its unit reads as none.
    if (M.FMUnit == muNone && !M.Calc)
        return M.FValue;
    // Ref is this call's own parameter, so the pointer is good only until the return. That is why
    // M is taken by value: the caller's measure never holds it. With 50% and a Ref of 200 the
    // result is 100.
    M.Parent = &Ref;
    return M.AsPixels();
}

plat::String SVGAttr(const TElement& E, plat::StringView Name)
{
    return E.GetAttribute(plat::LowerCaseASCII(Name));
}

bool HasSVGAttr(const TElement& E, plat::StringView Name)
{
    return E.HasAttribute(plat::LowerCaseASCII(Name));
}

namespace {

// The items of a transform list as one matrix, the first item applied last
// (the SVG order). Skews and 3D items other than translations are left out.
TQzMatrixData FoldTransform(TTransform& T)
{
    TQzMatrixData M;
    // px resolves units and percentages, for distances; num takes the bare number, for angles,
    // factors and matrix entries. An argument that was not written reads as 0, so translate(10)
    // moves by 10 and 0.
    const auto px = [](TTransformItem& I, size_t N) { return N < I.Args.size() ? I.Args[N].AsPixels() : 0.0f; };
    const auto num = [](TTransformItem& I, size_t N) { return N < I.Args.size() ? I.Args[N].FValue : 0.0f; };
    // Each call on M acts after what M already holds, so walking backwards puts the last item
    // nearest the shape. For translate(10) scale(2) the scale goes in first: x = 3 becomes 6, then
    // 16.
    for (auto it = T.Items.rbegin(); it != T.Items.rend(); ++it) {
        TTransformItem& I = *it;
        switch (I.TransformType) {
        case ttTranslate:
        case ttTranslate3d: M.Translate(px(I, 0), px(I, 1)); break;
        case ttTranslateX: M.Translate(px(I, 0), 0); break;
        case ttTranslateY: M.Translate(0, px(I, 0)); break;
        case ttRotate:
            if (num(I, 0) != 0) {
                // The three-argument form turns around a point: the centre is moved to the origin,
                // the turn made, the centre moved back. rotate(180 10 0) takes (0, 0) to (-10, 0),
                // then (10, 0), then (20, 0).
                if (I.Args.size() >= 3) {
                    M.Translate(-num(I, 1), -num(I, 2));
                    M.Rotate(num(I, 0));
                    M.Translate(num(I, 1), num(I, 2));
                } else
                    M.Rotate(num(I, 0));
            }
            break;
        case ttScale: {
            // A single factor serves both axes: scale(2) doubles the height as well, while
            // scale(2, 3) keeps them apart.
            const float sx = num(I, 0), sy = I.Args.size() > 1 ? num(I, 1) : sx;
            if (sx != 1 || sy != 1)
                M.Scale(sx, sy);
            break;
        }
        case ttScaleX:
            if (num(I, 0) != 1)
                M.Scale(num(I, 0), 1);
            break;
        case ttScaleY:
            if (num(I, 0) != 1)
                M.Scale(1, num(I, 0));
            break;
        case ttMatrix: {
            // The matrix acts after what the items behind it contributed.
            TQzMatrixData m;
            m.Init(num(I, 0), num(I, 1), num(I, 2), num(I, 3), num(I, 4), num(I, 5));
            // The argument of Multiply acts first and the receiver after it, which is why the
            // result is built in m and then copied back to M.
            m.Multiply(M);
            M = m;
            break;
        }
        default: break;
        }
    }
    return M;
}

} // namespace

TQzMatrixData ParseTransformList(plat::StringView Text, TBaseElementStyle* Style)
{
    TCSSTokenizer tok(plat::String(Text), true);
    TCSSTokens tokens;
    // Spaces and comments are dropped here, so the transform parser sees only the meaningful
    // tokens. Text with nothing else in it returns the identity matrix below.
    while (tok.Next())
        if (tok.Token.CType != ctSpace && tok.Token.CType != ctComment)
            tokens.push_back(tok.Token);
    if (tokens.empty())
        return {};
    TCSSTokenSequence TS;
    TS.InitStore(std::move(tokens));
    TTransform T;
    T.Style = Style;
    T.Parse(TS);
    return FoldTransform(T);
}

// ---------------------------------------------------------------------------
// TSVGBaseElement

TSVGBaseElement::TSVGBaseElement()
{
    // The base made its style before this class could answer the SVG one.
    CreateStyle();
}
TSVGBaseElement::~TSVGBaseElement() = default;

TQzNodeClass TSVGBaseElement::ClassType() const
{
    return ElementClassOf<TSVGBaseElement>();
}

// Good once CalcContainer has run; an element whose container is the document gets null.
TSVGElement* TSVGBaseElement::SVGRoot() const
{
    return dynamic_cast<TSVGElement*>(FContainer);
}

// SVGStyle casts statically to this class, so an override has to answer it or a class derived from
// it.
TElementStyleClass TSVGBaseElement::GetStyleClass()
{
    return ElementStyleClass<TSVGElementStyle>();
}

TQzNodeClass TSVGBaseElement::GetElementClass(plat::StringView Tag, TQzNode* ARoot)
{
    // Without this case an a tag would go to the general lookup and miss the class that groups SVG
    // children and paints them as a link.
    if (plat::SameTextASCII(Tag, u"a"))
        return ElementClassOf<TSVGAElement>();
    return TElement::GetElementClass(Tag, ARoot);
}

void TSVGBaseElement::ParseAttribute(plat::StringView Param, plat::StringView Value)
{
    TElement::ParseAttribute(Param, Value);
    // May be null. Presentation attributes are still recorded then, but x, y, dx, dy and offset
    // are parsed straight into the style and are passed over.
    TSVGElementStyle* s = SVGStyle();
    if (Param == u"clip-path") {
        ClipPathId = ClipPathIdOf(Value);
        // The element found for the previous id must not stay in use under the new one.
        ClipPath = nullptr;
    } else if (Param == u"font-family") {
        // Built by appending: GCC's optimiser warns, wrongly, about the
        // same string made by operator+.
        plat::String quoted(1, u'\'');
        quoted.append(Value).push_back(u'\'');
        AddVirtualCSS2(u"font-family", quoted);
    } else if (IsPresentation(Param))
        AddVirtualCSS2(Param, Value);
    else if (!s)
        return;
    else if (Param == u"x")
        s->X.Parse(Value);
    else if (Param == u"y")
        s->Y.Parse(Value);
    else if (Param == u"dx")
        s->DX.Parse(Value);
    else if (Param == u"dy")
        s->DY.Parse(Value);
    else if (Param == u"offset")
        s->StopOffset.Parse(Value);
}

void TSVGBaseElement::ParseAttributes(THtmlParser& HP)
{
    TElement::ParseAttributes(HP);
    // Comes after the base call because ParseAttribute compares against lower-case names and the
    // base is what reads the attributes in.
    RestoreSVGSpelling(*this);
}

bool TSVGBaseElement::CalcStyle(TCSSStyleSheet& Styles)
{
    // Declared in this scope so that a replaced sheet outlives the base's style pass, which may
    // still read its declarations; it is freed on return.
    std::unique_ptr<TCSSStyleSheet> dropped;
    LoadSVGSelfSheet(*this, dropped);
    return TElement::CalcStyle(Styles);
}

TSVGElement* NearestSVGRoot(const TQzNode* N)
{
    // The walk starts at the parent, so a nested svg finds the svg around it. A null N gives null.
    for (TQzNode* p = N ? N->Parent() : nullptr; p; p = p->Parent())
        if (auto* svg = dynamic_cast<TSVGElement*>(p))
            return svg;
    return nullptr;
}

float TSVGViewport::Diagonal() const
{
    // The squares are summed in double before the root is taken. A 300 x 400 viewport gives
    // sqrt(125000), about 353.6; a square one gives its own side.
    return float(std::sqrt((double(Width) * Width + double(Height) * Height) / 2));
}

TSVGViewport SVGViewportOf(const TQzNode* N)
{
    TSVGElement* svg = NearestSVGRoot(N);
    return svg ? svg->ContentViewport() : TSVGViewport {};
}

void TakeSVGContainer(TElement& E)
{
    TStyledHTMLNode* c = NearestSVGRoot(&E);
    if (!c)
        c = E.Document;
    // Announced on a real change only, and after the assignment, so that ContainerChanged finds
    // the new container in place.
    if (c != E.FContainer) {
        E.FContainer = c;
        E.ContainerChanged();
    }
}

void TSVGBaseElement::CalcContainer()
{
    TakeSVGContainer(*this);
}

void TSVGBaseElement::ResolvePositioning()
{
    TElement::ResolvePositioning();
    // SVG content paints in the pass of its svg element and never forms
    // z-index layers of its own.
    if (TElementStyle* s = Style())
        s->ZIndex = 0;
}

void TSVGBaseElement::UpdateStyleFlags()
{
    TElement::UpdateStyleFlags();
    TSVGElementStyle* s = SVGStyle();
    if (!s)
        return;
    if (s->HasTransform()) {
        CalcSVGMatrix();
        // The joint matrix is brought up to date only if one exists; painting creates it
        // otherwise. Without InitJointMatrix ahead of the multiplication, each style pass would
        // multiply the element's own matrix in once more.
        if (MJoint()) {
            InitJointMatrix();
            TQzMatrixData own = M();
            MJoint()->Matrix.Multiply(own);
        }
    }
    // A first value for code that reads the width before painting. The viewport may not be laid
    // out yet, so Draw resolves it again.
    ResolveStrokeWidth();
    s->FStrokeOpacity = s->StrokeOpacity();
}

void TSVGBaseElement::ResolveStrokeWidth()
{
    TSVGElementStyle* s = SVGStyle();
    if (!s)
        return;
    // A stroke is neither horizontal nor vertical: a percentage is of the
    // viewport's normalised diagonal, never of the element's own box.
    TMeasure m = s->StrokeWidth();
    // In a 300 x 400 viewport a width of 1% is about 3.54. Other units do not need the viewport.
    s->FStrokeWidth = m.FMUnit == muPercent ? SVGLength(m, SVGViewportOf(this).Diagonal()) : m.AsPixels();
}

void TSVGBaseElement::RefreshStyle()
{
    // The refresh is handed to the containing svg element instead of being done here; with the
    // document as container nothing happens.
    if (auto* c = dynamic_cast<TElement*>(FContainer); c && c != Document)
        c->RefreshStyle();
}

void TSVGBaseElement::CalcBoxes(TFlow*)
{
    // SVG content takes no part in line placement: its geometry is its own,
    // in the user space of its svg root.
}

bool TSVGBaseElement::CalcLayout()
{
    return true;
}

float TSVGBaseElement::OwnOpacity() const
{
    TElementStyle* s = Style();
    return s ? std::min(s->Opacity(), 1.0f) : 1;
}

void SVGViewBoxOrigin(const TQzNode* N, TTransform& T, float& OX, float& OY)
{
    // Keywords, percentages and lengths all measure from the user-space
    // origin across the viewport's size: content without a CSS box of its
    // own takes the view box as its reference box, as browsers do (and
    // the percentages of its transform refer to the same box).
    const TSVGViewport vp = SVGViewportOf(N);
    float w = vp.Width, h = vp.Height;
    const auto along = [](TMeasure& m, float size, float* ref, TMeasureFlag low, TMeasureFlag high) {
        if (m.Flags.Contains(low))
            return 0.0f;
        if (m.Flags.Contains(high))
            return size;
        // The centre keyword counts only while no percentage or other value is set. In a 200 x 100
        // viewport "right center" gives (200, 50) and "25% 10px" gives (50, 10).
        if (m.Flags.Contains(mfCenter) && m.FMUnit != muPercent && m.FValue == 0)
            return size / 2;
        m.Parent = ref;
        return m.AsPixels();
    };
    OX = along(T.OriginX, w, &w, mfLeft, mfRight);
    OY = along(T.OriginY, h, &h, mfTop, mfBottom);
}

void TSVGBaseElement::SVGTransformOrigin(float& OX, float& OY, TTransform& T)
{
    // SVG transforms turn around the user-space origin unless a
    // transform-origin is declared.
    TBaseElementStyle* s = BaseStyle();
    if (!s || !s->Present(cspTransformOrigin)) {
        OX = 0;
        OY = 0;
        return;
    }
    SVGViewBoxOrigin(this, T, OX, OY);
}

bool TSVGBaseElement::CalcSVGMatrix()
{
    TBaseElementStyle* s = BaseStyle();
    if (!s || !s->HasTransform()) {
        // Clears a matrix left from an earlier style, since hit testing goes on reading it after
        // the transform is gone.
        ResetM();
        return true;
    }
    TQzMatrixData& M = EditM();
    M.Reset();
    TTransform T;
    s->GetTransform(T, true);
    // Percentages of a CSS transform are of the same reference box as its
    // origin: the viewport, not the shape's own box.
    const TSVGViewport vp = SVGViewportOf(this);
    T.RefWidth = vp.Width;
    T.RefHeight = vp.Height;
    // The second argument, and the single one of translateY, measure against the height and the
    // rest against the width: translate(50%, 50%) in a 200 x 100 viewport moves by 100 and 50. The
    // pointers lead into T itself, so T has to stay where it is until FoldTransform has read them.
    for (TTransformItem& I : T.Items)
        for (size_t k = 0; k < I.Args.size(); ++k)
            if (I.Args[k].FMUnit == muPercent)
                I.Args[k].Parent = k == 1 || I.TransformType == ttTranslateY ? &T.RefHeight : &T.RefWidth;
    float ox = 0, oy = 0;
    SVGTransformOrigin(ox, oy, T);
    // Moves the origin to (0, 0) first; the transform follows and the shift is undone last. With
    // scale(2) around x = 50, a point at 60 goes to 10, 20 and finally 70.
    if (ox != 0 || oy != 0)
        M.Translate(-ox, -oy);
    TQzMatrixData f = FoldTransform(T);
    // The shift in M has to act before the transform, so it is the argument and f the receiver.
    f.Multiply(M);
    M = f;
    if (ox != 0 || oy != 0)
        M.Translate(ox, oy);
    // Needed after the last change to the matrix: ApplySVGTransform and ToParentSpace take their
    // shortcuts from the identity flag.
    M.UpdateFlags();
    // False when both entries of a row are 0, as with scale(0, 1), where m11 and m12 vanish. The
    // matrix itself stays set.
    return !((std::abs(M.m11) + std::abs(M.m12)) == 0 || (std::abs(M.m21) + std::abs(M.m22)) == 0);
}

bool TSVGBaseElement::ApplySVGTransform()
{
    TSVGElementStyle* s = SVGStyle();
    if (!s || !s->HasTransform()) {
        ResetM();
        return true;
    }
    if (!CalcSVGMatrix())
        return false;
    // An identity matrix leaves both the canvas and the joint matrix alone, so True does not by
    // itself mean that a canvas state was saved.
    if (M().Flags == TQzMatrixFlag::mfIdentity)
        return true;
    InitJointMatrix();
    TQzMatrixData own = M();
    MJoint()->Matrix.Multiply(own);
    if (Document && Document->Surface) {
        Document->Surface->SaveState();
        Document->Surface->MatrixTransform(M(), true);
    }
    return true;
}

plat::TPointF TSVGBaseElement::ToOwnSpace(float X, float Y)
{
    plat::TPointF p { X, Y };
    InverseTransformPoint(p);
    return p;
}

void TSVGBaseElement::Draw(TFlow* Flow, const TQzDrawInfo& DI)
{
    TQzDocument* doc = Document;
    TSVGElementStyle* s = SVGStyle();
    if (!doc || !s || s->Display() == dsNone)
        return;
    // Has to be tested before efDrawn is set below, so that the anchors of a paged document are
    // drawn at the first painting only.
    if (doc->Paged && !Flags.Contains(efDrawn))
        DrawAnchors();
    // Besides recording the painting, this flag opens the element to its parent's hit test.
    Flags.Include(efDrawn);
    Flags.Include(efCompletelyDrawn);
    if (s->Visibility == cvHidden) {
        // Hidden groups still paint children that are made visible again.
        if (Count() > 0)
            DrawChildren(Flow, DI);
        return;
    }
    // A False answer comes before any canvas state is saved, so leaving ahead of the guard is
    // balanced.
    if (!ApplySVGTransform())
        return;
    // Undoes the transform on every way out from here on.
    struct TGuard {
        TSVGBaseElement* E;
        ~TGuard() { E->RestoreTransform(); }
    } guard { this };
    const TElementStyle* ps = Parent() ? Parent()->Style() : nullptr;
    // Opacity multiplies down the tree: 0.5 inside a parent of 0.5 gives 0.25. It has to be stored
    // before DrawInline, because the children multiply their own onto it.
    s->CalculatedOpacity = s->Opacity() * (ps ? ps->CalculatedOpacity : doc->Opacity);
    // The viewport a percentage needs is laid out by now.
    ResolveStrokeWidth();
    DrawInline(Flow, DI);
}

void TSVGBaseElement::DrawChildren(TFlow* Flow, const TQzDrawInfo& DI)
{
    for (int i = 0; i < Count(); ++i) {
        TElement* c = ElementCast(GetNode(i));
        if (!c || c->IsText())
            continue;
        TBaseElementStyle* cs = c->BaseStyle();
        if (!cs || cs->Display() == dsNone)
            continue;
        c->Draw(Flow, DI);
    }
    // Comes after the loop because the boxes the index works from describe the children as last
    // painted.
    TSVGHitIndex::Refresh(FHitIndex, *this);
}

bool TSVGBaseElement::HitBounds(plat::TRectF&)
{
    return false;
}

plat::TRectF TSVGBaseElement::ToParentSpace(const plat::TRectF& R) const
{
    // No corners are computed for an identity matrix, and the box comes back without the margin
    // added below.
    if (M().Flags == TQzMatrixFlag::mfIdentity)
        return R;
    plat::TRectF out {};
    bool first = true;
    // All four corners are needed, since a rotation can make any of them the outermost. The first
    // one seeds the box; starting from the zero rectangle would pull (0, 0) into it. Under
    // scale(2) the box 0, 0, 10, 20 becomes 0, 0, 20, 40, and with the margin -1, -1, 21, 41.
    for (const plat::TPointF corner : { plat::TPointF { R.Left, R.Top }, plat::TPointF { R.Right, R.Top },
             plat::TPointF { R.Left, R.Bottom }, plat::TPointF { R.Right, R.Bottom } }) {
        const plat::TPointF p = M().TransformPoint(corner);
        out = first ? plat::TRectF { p.X, p.Y, p.X, p.Y }
                    : plat::TRectF { std::min(out.Left, p.X), std::min(out.Top, p.Y), std::max(out.Right, p.X),
                          std::max(out.Bottom, p.Y) };
        first = false;
    }
    // A point is mapped back through the inverse and rounded on the way.
    return { out.Left - 1, out.Top - 1, out.Right + 1, out.Bottom + 1 };
}

bool TSVGBaseElement::HitCandidates(float X, float Y, std::vector<int>& Out)
{
    return TSVGHitIndex::Candidates(FHitIndex.get(), *this, X, Y, Out);
}

void TSVGBaseElement::DrawInline(TFlow* Flow, const TQzDrawInfo& DI)
{
    // ApplyClipPath saves the canvas state only when it answers True, so the guard holds a canvas
    // only then; restoring without a clip would undo somebody else's state. The element's
    // transform is already on the canvas, so the clip is set in its own space.
    const bool clipped = ApplyClipPath();
    struct TGuard {
        TQzCanvas* C;
        ~TGuard()
        {
            if (C)
                C->RestoreState();
        }
    } guard { clipped ? Document->Surface.get() : nullptr };
    // An element with a flow of its own passes that one to its children instead of the caller's.
    DrawChildren(SelfFlow ? SelfFlow.get() : Flow, DI);
}

bool TSVGBaseElement::MouseMove(int X, int Y, plat::TShiftState State, bool Outside, const TQzDrawInfo& DI)
{
    Flags.Include(efHasOutOfFlowElements);
    return TElement::MouseMove(X, Y, State, Outside, DI);
}

bool TSVGBaseElement::IsPointInside(float X, float Y, float, float, bool, bool Outside)
{
    if (Outside)
        return false;
    // There is no geometry at this level, so a point is inside where a child is hit. X and Y are
    // already in this element's own space, because ChildrenHit maps them before asking.
    return ChildrenHit(X, Y);
}

bool TSVGBaseElement::ChildrenHit(float X, float Y)
{
    const auto hit = [&](int i) {
        auto* c = dynamic_cast<TSVGBaseElement*>(GetNode(i));
        // Children that are not SVG elements, are not displayed or have not been painted cannot be
        // hit.
        if (!c || !c->Style() || c->Style()->Display() == dsNone || !c->Flags.Contains(efDrawn))
            return false;
        // The test runs in the child's own space: for a child under translate(10, 0) a point at x
        // = 15 is tested at 5. The origin passed on is 0, 0, as the geometry needs no offset.
        const plat::TPointF p = c->ToOwnSpace(X, Y);
        return c->IsPointInside(p.X, p.Y, 0, 0, false, false);
    };
    std::vector<int> candidates;
    // True means the index could answer. It only narrows the choice: each candidate still takes
    // the full test, and when none is hit the other children are not tried. The check against
    // Count guards against an index older than the child list.
    if (HitCandidates(X, Y, candidates)) {
        for (const int i : candidates)
            if (i < Count() && hit(i))
                return true;
        return false;
    }
    // Without an index the children are tried from the last painted back, so the topmost one wins
    // where they overlap.
    for (int i = Count() - 1; i >= 0; --i)
        if (hit(i))
            return true;
    return false;
}

void TSVGBaseElement::AddToPath(TQzPath& Path)
{
    for (int i = 0; i < Count(); ++i)
        if (auto* c = dynamic_cast<TSVGBaseElement*>(GetNode(i)))
            c->AddToPath(Path);
}

void TSVGBaseElement::GetStats(TSVGStats& Stats)
{
    // Counts the element itself, containers included: one with two childless children counted the
    // same way adds 3.
    ++Stats.Primitives;
    for (int i = 0; i < Count(); ++i)
        if (auto* c = dynamic_cast<TSVGBaseElement*>(GetNode(i)))
            c->GetStats(Stats);
}

// ---------------------------------------------------------------------------
// Containers

TQzNodeClass TSVGDefsElement::ClassType() const
{
    return ElementClassOf<TSVGDefsElement>();
}

bool TSVGDefsElement::CalcStyle(TCSSStyleSheet& Styles)
{
    // The base has to run first, because the cascade would otherwise put the CSS display value
    // back. The result reports the base's changes alone, not the forced display. DrawChildren and
    // ChildrenHit both stop at dsNone, which keeps the whole subtree out of painting and hit
    // testing.
    const bool changed = TSVGBaseElement::CalcStyle(Styles);
    // Paint servers, clip paths and definitions never paint themselves,
    // whatever the CSS says; their children keep their styles to be read.
    if (TElementStyle* s = Style())
        s->SetDisplay(dsNone);
    return changed;
}

TQzNodeClass TSVGClipPathElement::ClassType() const
{
    return ElementClassOf<TSVGClipPathElement>();
}

TQzNodeClass TSVGGElement::ClassType() const
{
    return ElementClassOf<TSVGGElement>();
}

bool TSVGGElement::IsPointInside(float X, float Y, float, float, bool, bool Outside)
{
    if (Outside || Count() == 0)
        return false;
    return ChildrenHit(X, Y);
}

TQzNodeClass TSVGAElement::ClassType() const
{
    return ElementClassOf<TSVGAElement>();
}

void TSVGAElement::DrawInline(TFlow* Flow, const TQzDrawInfo& DI)
{
    TQzDocument* doc = Document;
    plat::String href = GetAttribute(u"href");
    // The plain href takes precedence; an empty one counts as missing and falls back to the older
    // prefixed name.
    if (href.empty())
        href = GetAttribute(u"xlink:href");
    // Links are recorded for paged output alone. The answer is kept, so that BeginLink and EndLink
    // stay paired around the group's painting and what the children paint falls inside the link.
    const bool link = doc && doc->Paged && doc->Surface && !href.empty();
    if (link)
        doc->Surface->BeginLink(href, GetAttribute(u"title"));
    TSVGGElement::DrawInline(Flow, DI);
    if (link)
        doc->Surface->EndLink();
}

} // namespace qz
