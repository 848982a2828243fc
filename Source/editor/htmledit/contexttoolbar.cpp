// The toolbar docked along the editor's bottom edge: built on the first
// caret move of a document, rendered again as the caret's context changes,
// painted by the editor over its own page while it has the focus, and fed
// the pointer events that fall on its strip.

#include <algorithm>
#include <cmath>

#include "htmldraw/document/document.h"
#include "htmledit/htmleditor.h"
#include "qzcanvas/path/matrix.h"

namespace qz {

namespace {

const char16_t* const ContextToolbarStyle
    = u"body {background: btnface} .ecbutton:hover,.ecitem:hover {background-color: btnhighlight}";

} // namespace

// The toolbar is laid out in CSS pixels, painted at the editor's DPI.
int THtmlEditor::ContextToolbarLayoutWidth() const
{
    return std::max(1, int(std::lround(double(ClientWidth()) * 96 / std::max(1, CurrentDPI))));
}

TQzEditContextPanel* THtmlEditor::ContextToolbar() const
{
    return fToolbars ? fToolbars->ContextToolbar() : nullptr;
}

void THtmlEditor::BuildContextToolbar()
{
    if (!FWindow || !HasParent() || ContextToolbar())
        return;
    IQzEditorToolbars* bars = EnsureToolbars();
    if (!bars)
        return;
    bars->BuildContextToolbar(!OnCreateContextToolbar);
    if (OnCreateContextToolbar)
        OnCreateContextToolbar(this);
    bars->DockContextToolbar(
        *FWindow, [this](plat::TPoint P) { return ContextToolbarPointToScreen(P); }, [this] { Repaint(); });
    // The strip stays where it is while the page scrolls under it.
    if (FDoc)
        FDoc->ForceFullRepaint = true;
}

void THtmlEditor::UpdateContextToolbar()
{
    if (fToolbars && ContextToolbar())
        fToolbars->UpdateContextToolbar(ContextToolbarStyle, ContextToolbarLayoutWidth());
}

int THtmlEditor::ContextToolbarHeight() const
{
    const int h = fToolbars ? fToolbars->ContextHeight() : 0;
    return h > 0 ? int(std::lround(double(h) * CurrentDPI / 96)) : 0;
}

int THtmlEditor::ContextToolbarTop() const
{
    return ClientHeight() - ContextToolbarHeight();
}

bool THtmlEditor::PointInContextToolbar(int X, int Y) const
{
    (void)X;
    if (!fToolbars || !fToolbars->ContextPanel() || !fToolbars->ContextDocument())
        return false;
    const int top = ContextToolbarTop();
    return Y >= top && Y <= top + ContextToolbarHeight();
}

plat::TPoint THtmlEditor::ContextToolbarPointToScreen(plat::TPoint P) const
{
    const plat::TPoint p { P.X, ContextToolbarTop() + P.Y };
    return FWindow ? FWindow->ClientToScreen(p) : p;
}

int THtmlEditor::GetVisibleHeight()
{
    return TQzPanel::GetVisibleHeight() - ContextToolbarHeight();
}

int THtmlEditor::GetDocumentHeight()
{
    const int h = TQzPanel::GetDocumentHeight();
    if (!ContextToolbar() || !FDoc || !FDoc->Surface)
        return h;
    // The end of the page can be scrolled above the toolbar. The page's
    // height is at least the view it was laid out for, which may be the
    // view before the toolbar came: a page that fits above the toolbar
    // gets nothing to scroll.
    const int content = int(FDoc->ContentHeight * FDoc->Surface->ScaleFactor());
    return std::max(h, content + ContextToolbarHeight());
}

void THtmlEditor::DoBeforeBeginScene(TQzCanvasScene& Scene)
{
    if (!ContextToolbar())
        return;
    if (std::lround(Scene.ScrollX) != 0 || std::lround(Scene.ScrollY) != 0) {
        const int top = ContextToolbarTop();
        Scene.AddUpdateRect(plat::TRect(0, top, ClientWidth(), top + ContextToolbarHeight()));
    }
}

void THtmlEditor::PaintContextToolbar()
{
    TQzDocument* bar = fToolbars ? fToolbars->ContextDocument() : nullptr;
    if (!bar || !FDoc || !FDoc->Surface || !HasFocus())
        return;
    const float s = float(CurrentDPI) / 96;
    const int top = ContextToolbarTop();
    const plat::TRect r(0, top, ClientWidth(), top + ContextToolbarHeight());
    if (r.Bottom <= r.Top)
        return;
    bar->ParentDocument = nullptr;
    bar->DoubleBuffered = false;
    TQzCanvasScene scene;
    scene.Init(r, FDoc->Surface.get());
    scene.Scale = s;
    if (bar->Changed() || bar->NeedFullRecalc || bar->NeedRecalc()) {
        if (bar->Changed())
            bar->RecalcStyles();
        bar->CalcSize(ContextToolbarLayoutWidth(), 1);
    }
    TQzCanvas& c = *FDoc->Surface;
    const TQzMatrixData saved = c.InitialMatrix;
    c.InitialMatrix.Scale(s, s);
    struct TRestore {
        TQzCanvas& C;
        TQzMatrixData M;
        ~TRestore() { C.InitialMatrix = M; }
    } restore { c, saved };
    TQzMatrixData inverse = c.CurrentMatrix() ? *c.CurrentMatrix() : TQzMatrixData();
    inverse.Inverse();
    c.BlurRect(inverse.TransformRect(plat::TRectF(float(r.Left), float(r.Top), float(r.Right), float(r.Bottom))),
        nullptr, 16);
    bar->DefaultBackgroundColor = 0;
    bar->RawPaint(&c, scene);
}

bool THtmlEditor::ContextToolbarMouseDown(int X, int Y)
{
    if (!PointInContextToolbar(X, Y))
        return false;
    fToolbars->ContextDocument()->OnMouseDown(X, Y - ContextToolbarTop(), true, { plat::ssLeft });
    SetCursor(plat::crArrow);
    return true;
}

bool THtmlEditor::ContextToolbarMouseMove(plat::TShiftState Shift, int X, int Y)
{
    TQzDocument* bar = fToolbars ? fToolbars->ContextDocument() : nullptr;
    if (!bar)
        return false;
    const float was = bar->Opacity;
    struct TRepaintOnChange {
        THtmlEditor& Ed;
        TQzDocument& Bar;
        float Was;
        ~TRepaintOnChange()
        {
            if (Bar.Opacity != Was)
                Ed.Repaint();
        }
    } repaint { *this, *bar, was };
    if (PointInContextToolbar(X, Y)) {
        bar->Opacity = 0.9f;
        bar->OnMouseMove(X, Y - ContextToolbarTop(), Shift);
        SetCursor(plat::crArrow);
        FMouseInContext = true;
        return true;
    }
    bar->Opacity = 0.4f;
    if (FMouseInContext) {
        // Ends the hover states of its buttons.
        bar->OnMouseMove(-1000, -1000, {});
        FMouseInContext = false;
    }
    return false;
}

bool THtmlEditor::ContextToolbarMouseUp(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y)
{
    if (!PointInContextToolbar(X, Y))
        return false;
    const int top = ContextToolbarTop();
    fToolbars->SetContextPanelTop(top);
    fToolbars->ContextPanel()->MouseUp(Button, Shift, X, Y - top);
    SetCursor(plat::crArrow);
    return true;
}

} // namespace qz
