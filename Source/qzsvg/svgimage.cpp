/*
 * Paints and hit tests pictures and repeated elements inside an SVG drawing. An image fetches its
 * picture through the document when it is painted, then works out its size and box, which later
 * hit tests read again. A use finds its target by id on demand and lends it its paint and offset
 * while drawing. Painting, hit testing and path building through a use share a nesting depth and
 * an element budget, both kept per thread, and each use marks itself active so that it cannot be
 * entered twice.
 */
#include "qzsvg/svgimage.h"

#include <cmath>
#include <vector>

#include "htmldraw/document/document.h"
#include "platform/core/debuglog.h"
#include "platform/text/format.h"
#include "qzcanvas/canvas/canvas.h"
#include "qzcanvas/paint/image.h"
#include "qzutils/urlutils.h"

namespace qz {

// Shared by all uses on the thread, so it counts nesting across different elements; every
// increment needs its decrement.
thread_local int TSVGUseElement::FDepth = 0;

namespace {

// The budget of the pass now running on this thread. Said is borrowed from whoever opened the
// budget and may be null.
struct TUseBudgetState {
    bool Open = false;
    bool Logged = false;
    int Left = 0;
    bool* Said = nullptr;
};
thread_local TUseBudgetState tUseBudget;

// The elements of E's subtree, E included, counted up to Limit + 1 (enough
// to know that they do not fit).
int ElementsIn(TElement& E, int Limit)
{
    // An explicit stack instead of recursion, so a deep tree does not use up the call stack. With
    // a Limit of 10 the walk ends at 11, however large the subtree is.
    int n = 0;
    std::vector<TQzNode*> pending { &E };
    while (!pending.empty() && n <= Limit) {
        TQzNode* node = pending.back();
        pending.pop_back();
        ++n;
        for (int i = node->Count() - 1; i >= 0; --i)
            if (auto* c = dynamic_cast<TElement*>(node->GetNode(i)); c && !c->IsText())
                pending.push_back(c);
    }
    return n;
}

float PixelsOf(TMeasure M, float Ref)
{
    return SVGLength(M, Ref);
}

} // namespace

// ---------------------------------------------------------------------------
// image

TQzNodeClass TSVGImageElement::ClassType() const
{
    return ElementClassOf<TSVGImageElement>();
}

void TSVGImageElement::ParseAttribute(plat::StringView Param, plat::StringView Value)
{
    const plat::String old = Url;
    if (Param == u"src")
        Url = Value;
    else if (Param == u"xlink:href" || Param == u"href")
        Url = Value.starts_with(u"data:") ? plat::String(Value) : URLDecodeUTF8(Value);
    // Letting go of the old picture makes the next LoadImage ask for the new address; setting the
    // same address again keeps what is loaded.
    if (Url != old && HI) {
        HI = nullptr;
        if (Document)
            Document->StyleChanged(false);
    }
    TSVGBaseElement::ParseAttribute(Param, Value);
}

void TSVGImageElement::LoadImage()
{
    // Called at every painting, so it returns at once while a picture is held.
    if (Url.empty() || !Document || HI)
        return;
    const bool refOnly = Document->CanvasClass()->GetFlags().Contains(TQzCanvasFlag::qcfSupportsImageRef);
    // The document's image machinery applies its file policy and cache.
    HI = Document->GetImage(Url, this, refOnly);
    if (HI && HI->LoadState == 0 && !HI->Loaded() && HI->Url.empty())
        HI = nullptr;
    if (!HI) {
        // An address that gave nothing is not asked for again.
        Url.clear();
        return;
    }
    if (HI->Loaded() && HI->Animated) {
        Document->Flags.Include(efHasAnimatedImages);
        Document->SubscribetoAnimation();
    }
}

void TSVGImageElement::CalcImageSize()
{
    TElementStyle* s = Style();
    if (!s)
        return;
    // The test for positive sides also protects the divisions by the natural size below.
    const bool loaded = HI && HI->Loaded() && HI->Width > 0 && HI->Height > 0;
    if (loaded) {
        ContentWidth = float(HI->Width);
        ContentHeight = float(HI->Height);
    }
    TMeasure w = s->Width(), h = s->Height();
    const bool wSet = s->Present(cspWidth) && !w.GetAuto();
    const bool hSet = s->Present(cspHeight) && !h.GetAuto();
    const TSVGViewport vp = SVGViewportOf(this);
    // One given side sets the other by the natural proportions: a 200 x 100 picture with width 50
    // gets height 50 * 100 / 200 = 25. With both given, each is taken as it stands.
    if (wSet) {
        ContentWidth = PixelsOf(w, vp.Width);
        if (!hSet && loaded)
            ContentHeight = ContentWidth * float(HI->Height) / float(HI->Width);
    }
    if (hSet) {
        ContentHeight = PixelsOf(h, vp.Height);
        if (!wSet && loaded)
            ContentWidth = ContentHeight * float(HI->Width) / float(HI->Height);
    }
}

plat::TRectF TSVGImageElement::ImageBox()
{
    // Reads the size CalcImageSize left behind, so that has to run first when the style or picture
    // has changed.
    TSVGElementStyle* s = SVGStyle();
    const TSVGViewport vp = SVGViewportOf(this);
    const float x = s ? PixelsOf(s->X, vp.Width) : 0, y = s ? PixelsOf(s->Y, vp.Height) : 0;
    return { x, y, x + ContentWidth, y + ContentHeight };
}

void TSVGImageElement::DrawInline(TFlow*, const TQzDrawInfo&)
{
    TQzDocument* doc = Document;
    TSVGElementStyle* s = SVGStyle();
    if (!doc || !doc->Surface || !s)
        return;
    // The order matters: the size needs the picture, and the box needs the size. FOuterRect is
    // updated even when nothing gets painted.
    LoadImage();
    CalcImageSize();
    const plat::TRectF R = ImageBox();
    FOuterRect = R;
    if (!HI || R.Width() <= 0 || R.Height() <= 0 || !doc->Surface->DocumentRectInView(R))
        return;
    // A canvas that takes images by reference can be handed one whose pixels are not loaded.
    const bool byReference = doc->CanvasClass()->GetFlags().Contains(TQzCanvasFlag::qcfSupportsImageRef);
    if (!HI->Loaded() && !byReference)
        return;
    // ApplyClipPath saves the canvas state just when it returns true, so the restore below depends
    // on its result.
    const bool clipped = ApplyClipPath();
    doc->Surface->DrawImage(HI, R, s->CalculatedOpacity);
    if (clipped)
        doc->Surface->RestoreState();
}

bool TSVGImageElement::IsPointInside(float X, float Y, float, float, bool, bool Outside)
{
    // The box is the one of the last size calculation. Its right and bottom edges are excluded, so
    // a point on the border of two adjoining images hits one of them.
    if (Outside || !Style() || Style()->Display() == dsNone)
        return false;
    const plat::TRectF R = ImageBox();
    return X >= R.Left && Y >= R.Top && X < R.Right && Y < R.Bottom;
}

// ---------------------------------------------------------------------------
// use budget

TSVGUseBudget::TSVGUseBudget(bool* Said)
{
    if (tUseBudget.Open)
        return;
    // Starting Logged from the picture's flag keeps a picture that was reported in an earlier pass
    // from being reported again.
    tUseBudget = { true, Said && *Said, kMaxInstances, Said };
    FOwner = true;
}

TSVGUseBudget::~TSVGUseBudget()
{
    // Only the scope that opened the budget closes it; an inner one would otherwise end it for the
    // rest of the pass. The reset also forgets the borrowed Said pointer.
    if (FOwner)
        tUseBudget = {};
}

bool TSVGUseBudget::Take(TElement& E)
{
    TUseBudgetState& b = tUseBudget;
    if (!b.Open)
        return false;
    // Once nothing is left the walk is skipped: 1 is enough to be refused.
    const int n = b.Left > 0 ? ElementsIn(E, b.Left) : 1;
    if (n > b.Left) {
        // A subtree that does not fit uses up the remainder: with 30 left, one of 40 is refused,
        // and so is a later one of 5.
        b.Left = 0;
        if (!b.Logged) {
            b.Logged = true;
            if (b.Said)
                *b.Said = true;
            plat::DebugOutput(plat::Format(u"SVG: more than %d elements painted through use in one picture; the "
                                           u"rest of its uses is not painted",
                { kMaxInstances }));
        }
        return false;
    }
    b.Left -= n;
    return true;
}

// ---------------------------------------------------------------------------
// use

TQzNodeClass TSVGUseElement::ClassType() const
{
    return ElementClassOf<TSVGUseElement>();
}

void TSVGUseElement::ParseAttribute(plat::StringView Param, plat::StringView Value)
{
    TSVGBaseElement::ParseAttribute(Param, Value);
    // The next painting, hit test or path looks the target up again.
    if (Param == u"href" || Param.ends_with(u":href"))
        Target = nullptr;
}

void TSVGUseElement::ResolveTarget()
{
    if (Target || !Document)
        return;
    // xlink:href, or SVG 2's plain href.
    plat::String ref;
    // The first prefixed href that is not empty wins over a plain one. The reference needs a # and
    // at least one more character, so addresses of other documents give no target.
    if (const TQzAttributes* a = Attributes())
        for (int i = 0; i < a->Count() && ref.empty(); ++i) {
            const TQzAttribute& at = a->GetItem(i);
            const plat::StringView name = at.Name.View();
            if (name.ends_with(u":href"))
                ref = at.Value;
        }
    if (ref.empty())
        ref = GetAttribute(u"href");
    if (ref.size() < 2 || ref[0] != u'#')
        return;
    const plat::StringView id = plat::StringView(ref).substr(1);
    // The use's own svg is searched first, so an id repeated in several drawings of a page finds
    // the nearest one.
    TElement* scope = dynamic_cast<TElement*>(FContainer);
    TQzNode* n = scope && scope != Document ? scope->FindNodebyAttr(u"", u"id", id) : nullptr;
    if (!n)
        n = Document->FindNodebyAttr(u"", u"id", id);
    auto* t = dynamic_cast<TSVGBaseElement*>(n);
    // Never itself or an ancestor: a use never paints itself.
    if (!t)
        return;
    for (TQzNode* p = this; p; p = p->Parent())
        if (p == t)
            return;
    // A failed search leaves Target null and is repeated at the next call, so an element added
    // later is still found.
    Target = t;
}

plat::TPointF TSVGUseElement::Offset()
{
    TSVGElementStyle* s = SVGStyle();
    const TSVGViewport vp = SVGViewportOf(this);
    return s ? plat::TPointF { PixelsOf(s->X, vp.Width), PixelsOf(s->Y, vp.Height) } : plat::TPointF {};
}

namespace {

// What a use changes in the subtree it paints: the fill and stroke of the
// elements that do not set their own, which inherit the use's instead.
struct TPaintSave {
    TSVGElementStyle* S;
    uint32_t Fill, Stroke;
    plat::String FillUrl;
};

// Writes the inherited paint straight into the subtree's styles, after saving each one for the
// caller to put back. Each level hands down its own resulting paint: under a red use, a group
// without a fill turns red and so do its unset children, while a blue group passes on blue. An
// element without an SVG style ends the descent there.
void InheritPaint(TElement& E, uint32_t Fill, uint32_t Stroke, const plat::String& FillUrl,
    std::vector<TPaintSave>& Saved)
{
    auto* se = dynamic_cast<TSVGBaseElement*>(&E);
    TSVGElementStyle* s = se ? se->SVGStyle() : nullptr;
    if (!s)
        return;
    Saved.push_back({ s, s->Fill, s->Stroke, s->FillUrl });
    if (!s->Present(cspFill)) {
        s->Fill = Fill;
        s->FillUrl = FillUrl;
        // The cached brush was made for the previous FillUrl.
        se->FillBrush.reset();
    }
    if (!s->Present(cspStroke))
        s->Stroke = Stroke;
    for (int i = 0; i < E.Count(); ++i)
        if (auto* c = dynamic_cast<TElement*>(E.GetNode(i)))
            InheritPaint(*c, s->Fill, s->Stroke, s->FillUrl, Saved);
}

} // namespace

void TSVGUseElement::DrawInline(TFlow* Flow, const TQzDrawInfo& DI)
{
    ResolveTarget();
    TSVGElementStyle* s = SVGStyle();
    TQzCanvas* C = Document ? Document->Surface.get() : nullptr;
    if (!Target || !s || !C || FActive || FDepth >= kMaxDepth)
        return;
    // Opens a budget when this use is painted on its own; inside a running pass it joins the one
    // already open.
    const TSVGUseBudget budget;
    if (!TSVGUseBudget::Take(*Target))
        return;
    FActive = true;
    ++FDepth;
    const plat::TPointF o = Offset();
    const bool moved = o.X != 0 || o.Y != 0;
    std::vector<TPaintSave> saved;
    InheritPaint(*Target, s->Fill, s->Stroke, s->FillUrl, saved);
    // As a destructor it puts the borrowed styles, the canvas state and the nesting marks back
    // even if drawing throws.
    struct TGuard {
        TSVGUseElement* U;
        TQzCanvas* C;
        bool Moved;
        std::vector<TPaintSave>& Saved;
        ~TGuard()
        {
            for (auto it = Saved.rbegin(); it != Saved.rend(); ++it) {
                it->S->Fill = it->Fill;
                it->S->Stroke = it->Stroke;
                it->S->FillUrl = it->FillUrl;
            }
            if (Moved)
                C->RestoreState();
            U->FActive = false;
            --FDepth;
        }
    } guard { this, C, moved, saved };
    // Clipped before the translation, so the clip path is not shifted by the use's x and y.
    const bool clipped = ApplyClipPath();
    if (moved) {
        C->SaveState();
        C->TranslateTransform(o.X, o.Y);
    }
    Target->Draw(Flow, DI);
    if (clipped)
        C->RestoreState();
}

bool TSVGUseElement::IsPointInside(float X, float Y, float, float, bool, bool Outside)
{
    ResolveTarget();
    if (Outside || !Target || FActive || FDepth >= kMaxDepth)
        return false;
    const TSVGUseBudget budget;
    if (!TSVGUseBudget::Take(*Target))
        return false;
    FActive = true;
    ++FDepth;
    const plat::TPointF o = Offset();
    // Undoes the offset first: with x = 100 and y = 20, the point (110, 50) becomes (10, 30)
    // before the target converts it to its own space.
    const plat::TPointF p = Target->ToOwnSpace(X - o.X, Y - o.Y);
    const bool hit = Target->IsPointInside(p.X, p.Y, 0, 0, false, false);
    FActive = false;
    --FDepth;
    return hit;
}

void TSVGUseElement::AddToPath(TQzPath& Path)
{
    ResolveTarget();
    if (!Target || FActive || FDepth >= kMaxDepth)
        return;
    const TSVGUseBudget budget;
    if (!TSVGUseBudget::Take(*Target))
        return;
    FActive = true;
    ++FDepth;
    const plat::TPointF o = Offset();
    AddTransformed(Path, [&](TQzPath& P) {
        // Built in a separate path, so the offset moves the target's outline and not what P
        // already holds.
        std::unique_ptr<TQzPath> own = P.ClassType()->Create(P.ForClip());
        Target->AddToPath(*own);
        TQzMatrixData m;
        m.Translate(o.X, o.Y);
        own->Transform(m);
        P.AddPath(*own);
    });
    FActive = false;
    --FDepth;
}

} // namespace qz
