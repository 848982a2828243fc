/*
 * Turns one recorded print document into browsable HTML and carries what the user does there back
 * to the document's pages. SetPrintDoc takes the document and hooks its pages' display lists.
 * GeneratePreview then fills the large and thumbnail panels, which ask for page pictures through
 * PanelGetImageObject. Sheets carry an id counted from 1 ("page1") and a "page" attribute counted
 * from 0, so conversions between the two matter throughout. A selection lives both as classes in
 * the panels and in FSelectionBlend; SetSelectedPages passes the flags and the sheet order to the
 * print canvas before printing or saving.
 */
#include "qzpreview/controller.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "htmldraw/document/printpreview.h"
#include "htmlpanel/panel.h"
#include "platform/core/exceptions.h"
#include "platform/text/numfmt.h"
#include "qzcanvas/record/metacanvas.h"
#include "qzcanvas/record/metapage.h"
#include "qztables/tableelement.h"
#include "qzsvg/svgunit.h"
#include "qztables/tablesunit.h"
#include "qzutils/textfiles.h"

namespace qz {

namespace {

// With the default rounding mode ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int RoundEven(double V)
{
    return int(std::nearbyint(V));
}

// The number after the first four characters of an id ("page12" gives 12);
// 0 when there is none.
int IdNumber(const plat::String& Id)
{
    if (Id.size() <= 4)
        return 0;
    // The prefix is not checked ("abcd7" gives 7), so a caller that walks arbitrary elements has
    // to test the id itself, as BlendPages does.
    return plat::StrToIntDef(Id.substr(4), 0);
}

// Text that is not a number reads as 0, which is also the first page's index, so callers check the
// element's class or tag before they rely on the result.
int IntAttr(TElement* E, const char16_t* Name)
{
    return plat::StrToIntDef(E->GetAttribute(Name), 0);
}

// Null without a document, without a surface, or when the surface is not a recording one; callers
// then skip the work on recorded pages.
TQzMetaCanvas* MetaCanvasOf(TQzDocument* Doc)
{
    return Doc ? dynamic_cast<TQzMetaCanvas*>(Doc->Surface.get()) : nullptr;
}

} // namespace

TQzPreviewController::TQzPreviewController(TQzPanel* APreviewPanel, TQzPanel* AThumbPanel, TQzPanel* ASearchPanel)
    : PreviewPanel(APreviewPanel)
    , ThumbPanel(AThumbPanel)
    , SearchPanel(ASearchPanel)
{
    // Merged sheets are tables, and so is what CSV saves; the toolbar's
    // icons and page number are SVG.
    QzTablesEnsureStarted();
    QzSVGEnsureStarted();
    // One handler serves both page panels, because their image addresses are the same page indexes
    // into FPrintDoc.
    auto images = [this](TQzDocument* S, const plat::String& U, TElement* E) { return PanelGetImageObject(S, U, E); };
    if (ThumbPanel) {
        ThumbPanel->OnGetImageObject = images;
        ThumbPanel->OnElementClickEx = [this](TElement* E, plat::TMouseButton B, plat::TShiftState S) {
            ThumbPanelElementClickEx(E, B, S);
        };
    }
    if (PreviewPanel) {
        PreviewPanel->OnGetImageObject = images;
        PreviewPanel->OnElementClickEx = [this](TElement* E, plat::TMouseButton B, plat::TShiftState S) {
            PreviewPanelElementClickEx(E, B, S);
        };
        PreviewPanel->OnMouseDown = [this](plat::TObject*, plat::TMouseButton B, plat::TShiftState S, int X, int Y) {
            PreviewPanelMouseDown(B, S, X, Y);
        };
        PreviewPanel->OnMouseMove
            = [this](plat::TObject*, plat::TShiftState S, int X, int Y) { PreviewPanelMouseMove(S, X, Y); };
        PreviewPanel->OnMouseWheel = [this](plat::TObject*, plat::TShiftState S, int D, plat::TPoint, bool& H) {
            PreviewPanelMouseWheel(S, D, H);
        };
    }
    if (SearchPanel)
        SearchPanel->OnUrlClick = [this](TElement* E) { SearchPanelUrlClick(E); };
}

TQzPreviewController::~TQzPreviewController()
{
    // The panels outlive the controller; their handlers must not.
    for (TQzPanel* p : { PreviewPanel, ThumbPanel })
        if (p) {
            p->OnGetImageObject = nullptr;
            p->OnElementClickEx = nullptr;
        }
    if (PreviewPanel) {
        PreviewPanel->OnMouseDown = nullptr;
        PreviewPanel->OnMouseMove = nullptr;
        PreviewPanel->OnMouseWheel = nullptr;
    }
    if (SearchPanel)
        SearchPanel->OnUrlClick = nullptr;
}

// ---- The print document ----

void TQzPreviewController::SetPrintDoc(std::unique_ptr<TQzDocument> Value)
{
    // The panels' page images replay the old pages' lists until the
    // panels show the new document: the old one waits for that.
    if (FPrintDoc)
        FRetiredPrintDoc = std::move(FPrintDoc);
    FPrintDoc = std::move(Value);
    // Both point into content that belonged to the old pages, so they must not survive the change
    // of document.
    FMovingText = nullptr;
    FDragPage = nullptr;
    // Counted after the move, so this is the new document's number; a null document gives 0, which
    // skips the hooks and empties both flag vectors below.
    const int n = PageCount();
    if (TQzMetaCanvas* meta = MetaCanvasOf(FPrintDoc.get()))
        for (int i = 0; i < n; ++i)
            if (auto* page = dynamic_cast<TQzPageMeta*>(meta->GetPage(i)); page && page->Meta())
                page->Meta()->SetOnDrawRecord([this](TQzMetaCanvasRec* R, TQzCanvas& C, float O, int32_t P) {
                    PageDrawRec(R, C, O, P);
                });
    // Going from 5 pages to 3 drops the last two flags; going from 3 to 5 adds two false ones,
    // meaning not blended.
    FSearchPagesBlend.resize(size_t(n), false);
    FSelectionBlend.resize(size_t(n), false);
}

int TQzPreviewController::PageCount() const
{
    return FPrintDoc && FPrintDoc->Surface ? FPrintDoc->Surface->PageCount() : 0;
}

void TQzPreviewController::GeneratePreview()
{
    if (PreviewPanel)
        PreviewPanel->SetHTML(GeneratePrintPreviewTemplate(FPrintDoc.get(), 100, HPages, VPages, FColumnMode));
    if (ThumbPanel)
        ThumbPanel->SetHTML(GeneratePrintPreviewTemplate(FPrintDoc.get(), 12, HPages, VPages, false));
    // This has to come last: until both panels have their new HTML, their images may still replay
    // the retired document's lists.
    FRetiredPrintDoc.reset();
}

TQzDocument* TQzPreviewController::PreviewDoc() const
{
    return PreviewPanel ? PreviewPanel->Document() : nullptr;
}

TQzDocument* TQzPreviewController::ThumbDoc() const
{
    return ThumbPanel ? ThumbPanel->Document() : nullptr;
}

// Walks the document in order from its root and returns the first match, so each call costs up to
// a full walk; avoid calling it once per page.
TElement* TQzPreviewController::ById(TQzDocument* Doc, const plat::String& Id)
{
    if (!Doc)
        return nullptr;
    for (TElement* e = Doc; e; e = e->NextElement())
        if (e->GetAttribute(u"id") == Id)
            return e;
    return nullptr;
}

void TQzPreviewController::RefreshDoc(TQzDocument* Doc)
{
    if (Doc)
        Doc->Refresh();
}

// ---- Paging and zoom ----

float TQzPreviewController::PreviewScale() const
{
    // The fallback of 1 keeps callers that multiply or divide by the scale working before a
    // document is shown.
    TQzDocument* d = PreviewDoc();
    return d && d->Surface ? d->Surface->ScaleFactor() : 1;
}

plat::TPoint TQzPreviewController::PreviewArea() const
{
    if (!PreviewPanel)
        return {};
    // The reserved 30 units grow with the scale while the height stays whole: a client width of
    // 1000 at scale 1.5 leaves 955.
    return plat::TPoint(RoundEven(PreviewPanel->ClientWidth() - 30 * PreviewScale()), PreviewPanel->ClientHeight());
}

// Works out a factor f where 1.0 is natural size, converts it to the panel's scale, and scrolls
// back to the current sheet if that scale changed. FZoom keeps the request even when there is no
// document or panel to apply it to.
void TQzPreviewController::SetZoom(int Value)
{
    FZoom = Value;
    if (!FPrintDoc || !PreviewPanel)
        return;
    const plat::TPoint area = PreviewArea();
    // The scales at which one page plus its surrounding room fills the area's width and height.
    // With a page of 794 by 1123 and an area of 1648 by 1147, fitW is 2 and fitH is 1, so a Value
    // of -2 gives min(2 / 2, 1) = 1.
    const double fitW = area.X / (double(FPrintDoc->PageWidthPixels) + 30);
    const double fitH = area.Y / (double(FPrintDoc->PageHeightPixels) + 24);
    double f;
    if (Value < 0)
        f = std::min(fitW / -Value, fitH);
    else if (FColumnMode)
        f = fitH * 0.95 * Value / 100;
    else
        f = Value / 100.0;
    // The panel's scale is a percentage that depends on its DPI: a factor of 0.5 gives 50 at 96
    // DPI and, truncated, 33 at 144 DPI.
    const int scale = int(std::trunc(f * 9600 / PreviewPanel->CurrentDPI));
    if (scale == PreviewPanel->Scale())
        return;
    PreviewPanel->SetScale(scale);
    const int page = FPage;
    // ChangePage ignores a request for the current page; -1 matches no sheet, so the scroll
    // position is computed again for the new scale.
    FPage = -1;
    SetPage(page);
}

void TQzPreviewController::SetPage(int Value)
{
    ChangePage(Value, false);
}

void TQzPreviewController::ChangePage(int Value, bool ChangeRow)
{
    const int count = PageCount();
    // With no pages the range shrinks to 0..0, so std::clamp never gets an upper bound below the
    // lower one.
    Value = std::clamp(Value, 0, std::max(count - 1, 0));
    if (Value == FPage)
        return;
    TElement* container = ById(PreviewDoc(), u"container");
    if (!container)
        return;
    // Sheets are taken by their position in the container, not by id, so after a drag Value means
    // the place in the new order.
    auto sheet = [container](int I) { return static_cast<TElement*>(container->NodebyNameIndex(u"div", I)); };
    TElement* target = sheet(Value);
    if (!target)
        return;
    const float s = PreviewScale();
    if (FColumnMode) {
        // Layout positions are in document units and the panel scrolls in scaled ones. A target
        // closer than 30 to the left edge snaps to 0, which keeps the leading margin in view.
        int x = RoundEven(target->PageX() * s);
        if (x < 30)
            x = 0;
        PreviewPanel->SetTargetPosition(x, 0);
    } else {
        const int step = Value - FPage;
        TElement* old = FPage >= 0 ? sheet(FPage) : nullptr;
        // Repeats the same step until the target lies on another line. With three sheets to a
        // line, going from sheet 0 to 1 passes 1 and 2 and stops at 3; going from 3 to 2 stops at
        // once, since 2 is already on another line. At either end of the document it settles for
        // the last sheet reached.
        if (ChangeRow && old && step != 0)
            while (target->PageY() == old->PageY()) {
                const int next = Value + step;
                if (next < 0 || next > count - 1)
                    break;
                TElement* t = sheet(next);
                if (!t)
                    break;
                Value = next;
                target = t;
            }
        // Leaves 16 units of room above the sheet, and snaps to the top when little would be
        // scrolled away: PageY 500 at scale 1 scrolls to 484, PageY 30 at scale 2 gives 28 and so
        // 0.
        int y = RoundEven((target->PageY() - 16) * s);
        if (y < 32)
            y = 0;
        PreviewPanel->SetTargetPosition(0, y);
    }
    // Set only after the scroll target was found, so the early returns above leave the current
    // page as it was.
    FPage = Value;
}

void TQzPreviewController::SetColumnMode(bool Value)
{
    if (Value == FColumnMode)
        return;
    FColumnMode = Value;
    if (TQzDocument* d = PreviewDoc(); d && d->Body()) {
        d->Body()->RemoveClass(Value ? u"row" : u"column");
        d->Body()->AddClass(Value ? u"column" : u"row");
    }
    if (!FPrintDoc)
        return;
    // The changed class alters the layout, so the refresh comes before the zoom and the paging,
    // which read sheet positions.
    RefreshDoc(PreviewDoc());
    if (FColumnMode)
        SetZoom(100);
    const int page = FPage;
    FPage = 0;
    SetPage(page);
}

// Picks the grid and the sheet orientation from the document's own orientation. Anything other
// than coPortrait, including coDefault and no document at all, takes the second choice of each
// pair.
void TQzPreviewController::SetMerge(int Value)
{
    FMerge = Value;
    const TCSSOrientation o = FPrintDoc ? FPrintDoc->Orientation() : coDefault;
    const bool portrait = o == coPortrait;
    switch (Value) {
    case 1:
        HPages = VPages = 1;
        MultipageOrientation = coDefault;
        break;
    case 2:
        // Two portrait pages go side by side on a landscape sheet; otherwise the two are stacked
        // on a portrait one.
        HPages = portrait ? 2 : 1;
        VPages = portrait ? 1 : 2;
        MultipageOrientation = portrait ? coLandscape : coPortrait;
        break;
    case 4:
        HPages = VPages = 2;
        MultipageOrientation = portrait ? coPortrait : coLandscape;
        break;
    case 6:
        HPages = portrait ? 3 : 2;
        VPages = portrait ? 2 : 3;
        MultipageOrientation = portrait ? coLandscape : coPortrait;
        break;
    // The previous grid and orientation stay in force, and the preview is still rebuilt with them
    // below.
    default:
        break;
    }
    if (PageSize.empty())
        PageSize = u"A4";
    GeneratePreview();
}

// ---- Hit tests ----

TElement* TQzPreviewController::GetPageAt(plat::TPoint P) const
{
    TQzDocument* d = PreviewDoc();
    if (!d)
        return nullptr;
    // Takes the first hit that carries the class, so a point over a sheet's content still finds
    // the sheet as long as the sheet is in the hit list.
    const plat::IPtr<IQzNodeList> list = d->ElementsFromPoint(float(P.X), float(P.Y));
    for (int i = 0; i < list->GetCount(); ++i)
        if (auto* e = dynamic_cast<TElement*>(list->GetNode(i)); e && e->HasClass(u"page"))
            return e;
    return nullptr;
}

TElement* TQzPreviewController::GetPageImageAt(plat::TPoint P) const
{
    TQzDocument* d = PreviewDoc();
    if (!d)
        return nullptr;
    const plat::IPtr<IQzNodeList> list = d->ElementsFromPoint(float(P.X), float(P.Y));
    for (int i = 0; i < list->GetCount(); ++i)
        if (auto* e = dynamic_cast<TElement*>(list->GetNode(i)); e && e->Tag() == u"img")
            return e;
    return nullptr;
}

// ---- Selection ----

void TQzPreviewController::ClearSelection()
{
    for (TQzDocument* d : { ThumbDoc(), PreviewDoc() })
        if (d)
            for (TElement* e = d; e; e = e->NextElement()) {
                // The marks are opposites: a thumbnail is marked when selected, a preview sheet
                // when it is not. Search shading uses "blended" too, so it goes from the sheets
                // here, while FSearchPagesBlend keeps its flags for BlendPagesforSearch.
                const char16_t* cls = d == ThumbDoc() ? u"selected" : u"blended";
                if (e->HasClass(cls)) {
                    e->RemoveClass(cls);
                    e->StyleChanged(false);
                }
            }
    // All false means that no page is held back: without a selection the whole document prints.
    std::fill(FSelectionBlend.begin(), FSelectionBlend.end(), false);
    RefreshDoc(ThumbDoc());
    RefreshDoc(PreviewDoc());
    SelectedCount = 0;
}

// Flips one sheet's selection and keeps the thumbnail's class, the preview's class,
// FSelectionBlend and SelectedCount in step. The thumbnail decides the old state, so without one
// nothing happens.
void TQzPreviewController::TogglePageSelection(TElement* ThumbElement, TElement* PreviewElement)
{
    if (!ThumbElement && PreviewElement)
        ThumbElement = ById(ThumbDoc(), PreviewElement->GetAttribute(u"id"));
    else if (ThumbElement && !PreviewElement)
        PreviewElement = ById(PreviewDoc(), ThumbElement->GetAttribute(u"id"));
    if (!ThumbElement)
        return;
    // The first selection starts from everything blended, and the toggle below then clears the
    // chosen sheet. Selecting sheet 2 of 3 takes the flags from false, false, false through true,
    // true, true to true, false, true.
    if (SelectedCount == 0) {
        if (TQzDocument* d = PreviewDoc())
            for (TElement* e = d; e; e = e->NextElement())
                if (e->HasClass(u"page")) {
                    e->AddClass(u"blended");
                    e->StyleChanged(false);
                }
        std::fill(FSelectionBlend.begin(), FSelectionBlend.end(), true);
    }
    const int n = IdNumber(ThumbElement->GetAttribute(u"id"));
    const bool was = ThumbElement->HasClass(u"selected");
    if (n >= 1 && size_t(n) <= FSelectionBlend.size())
        FSelectionBlend[size_t(n - 1)] = was;
    SelectedCount += was ? -1 : 1;
    ThumbElement->ToggleClass(u"selected");
    ThumbElement->StyleChanged(false);
    // Deselecting the last sheet must lift the blending from all sheets, not add it to this one as
    // the toggle would.
    if (SelectedCount == 0)
        ClearSelection();
    else if (PreviewElement) {
        PreviewElement->ToggleClass(u"blended");
        PreviewElement->StyleChanged(false);
    }
    // The thumbnail panel's title shows the number of selected sheets, and nothing when there is
    // none.
    if (TElement* title = ById(ThumbDoc(), u"title"))
        title->SetInnerHTML(SelectedCount ? plat::IntToStr(SelectedCount) : plat::String());
    RefreshDoc(ThumbDoc());
    RefreshDoc(PreviewDoc());
}

void TQzPreviewController::BlendPages(const std::vector<bool>& Blend)
{
    TQzDocument* d = PreviewDoc();
    if (!d)
        return;
    // One walk over the preview: looking each sheet up by its id would
    // walk it once per page.
    for (TElement* e = d; e; e = e->NextElement()) {
        const plat::String& id = e->GetAttribute(u"id");
        if (!id.starts_with(u"page"))
            continue;
        const int n = IdNumber(id);
        // Comparing with the rebuilt id drops elements that merely start alike: "page07" yields 7
        // but is not "page7".
        if (n < 1 || size_t(n) > Blend.size() || id != u"page" + plat::IntToStr(n))
            continue;
        const bool blend = Blend[size_t(n - 1)];
        // Only sheets whose state differs are touched, so unchanged ones get no style update.
        if (blend != e->HasClass(u"blended")) {
            if (blend)
                e->AddClass(u"blended");
            else
                e->RemoveClass(u"blended");
            e->StyleChanged(false);
        }
    }
    d->Refresh();
}

void TQzPreviewController::BlendPagesforSelection()
{
    BlendPages(FSelectionBlend);
}

void TQzPreviewController::BlendPagesforSearch()
{
    BlendPages(FSearchPagesBlend);
}

// Must run before the canvas prints or exports, since it is what carries the panel state over to
// the recorded pages.
void TQzPreviewController::SetSelectedPages()
{
    TQzMetaCanvas* meta = MetaCanvasOf(FPrintDoc.get());
    if (!meta)
        return;
    meta->PrintOrder.resize(size_t(meta->PageCount()), 0);
    size_t k = 0;
    // The walk follows the document order, which dragging changes, while the "page" attribute
    // still names the recorded page. With the third of three sheets dragged to the front, the
    // order becomes 2, 0, 1.
    if (TQzDocument* d = PreviewDoc())
        for (TElement* e = d; e && k < meta->PrintOrder.size(); e = e->NextElement())
            if (e->HasClass(u"page"))
                meta->PrintOrder[k++] = IntAttr(e, u"page");
    // Flags are written for unselected and selected pages alike, so pages disabled by an earlier
    // selection are enabled again once it is cleared.
    for (int i = 0; i < meta->PageCount() && size_t(i) < FSelectionBlend.size(); ++i)
        meta->GetPage(i)->Disabled = FSelectionBlend[size_t(i)];
}

// ---- Operations of the frame ----

void TQzPreviewController::Print()
{
    SetSelectedPages();
}

void TQzPreviewController::PageSetup()
{
    plat::AbstractError();
}

void TQzPreviewController::SaveAs(const plat::String&)
{
    plat::AbstractError();
}

void TQzPreviewController::OpenBrowser()
{
    plat::AbstractError();
}

void TQzPreviewController::ShowSearch()
{
    plat::AbstractError();
}

void TQzPreviewController::ShowThumbnails()
{
    plat::AbstractError();
}

void TQzPreviewController::SaveToFile(const plat::String& AFormat, const plat::String& FileName, const plat::String& AReport)
{
    SetSelectedPages();
    plat::String file = FileName, format = AFormat;
    const size_t slash = file.find_last_of(u"/\\");
    const size_t dot = file.rfind(u'.');
    // A dot counts as an extension only after the last slash and with something behind it.
    // "dir.v2/report" saved as PDF becomes "dir.v2/report.pdf", while "out.csv" is written as CSV
    // whatever AFormat says.
    if (dot != plat::String::npos && (slash == plat::String::npos || dot > slash) && dot + 1 < file.size())
        format = file.substr(dot + 1);
    else
        file += u"." + plat::LowerCase(AFormat);
    const plat::String f = plat::UpperCase(format);
    if (f == u"PDF") {
        TQzCanvas* surface = FPrintDoc ? FPrintDoc->Surface.get() : nullptr;
        // PDF is the one format that raises without a document; CSV then writes nothing and TXT
        // writes an empty text.
        if (!surface)
            throw plat::Exception(u"There is no document to save");
        // The merge settings are handed over just before the export, so the file gets the same
        // grid of pages per sheet that SetMerge chose.
        surface->SetHPages(HPages);
        surface->SetVPages(VPages);
        surface->SetMultipageOrientation(MultipageOrientation);
        surface->SavetoPDF(file);
        return;
    }
    plat::String text;
    if (f == u"CSV") {
        TTableElement* table = nullptr;
        if (FPrintDoc) {
            const plat::IPtr<IQzNodeList> found = FPrintDoc->XPath(u"//table", true);
            if (found->GetCount() > 0)
                table = dynamic_cast<TTableElement*>(found->GetNode(0));
        }
        // Returning before the save leaves an existing file of that name untouched.
        if (!table)
            return;
        text = table->AsCSV();
    } else if (f == u"TXT")
        text = FPrintDoc ? FPrintDoc->InnerText() : plat::String();
    else
        text = AReport;
    // The file's own mark (FF FE) is the one byte-order mark it carries.
    SaveStringToFile(text, file);
}

// ---- Panel handlers ----

TQzImage* TQzPreviewController::PanelGetImageObject(TQzDocument*, const plat::String& Url, TElement*)
{
    if (!FPrintDoc || Url.empty())
        return nullptr;
    bool ok = true;
    const int i = plat::StrToIntDef(Url, -1);
    // Accepts only the plain decimal form of an existing page index: "3" passes, while "03" fails
    // the comparison and text that is no number becomes -1. A valid index also proves that the
    // surface exists, since PageCount is 0 without one.
    ok = i >= 0 && i < PageCount() && plat::IntToStr(i) == Url;
    if (!ok)
        return nullptr;
    // The image is made anew for each request, and release gives up ownership to the caller.
    return FPrintDoc->Surface->GetPage(i)->AsImage(0, 0).release();
}

void TQzPreviewController::ThumbPanelElementClickEx(TElement* E, plat::TMouseButton, plat::TShiftState Shift)
{
    if (!E || !E->HasClass(u"page"))
        return;
    // A Ctrl click changes the selection and leaves the current page alone; a plain click drops
    // the selection and goes to the page.
    if (Shift.Contains(plat::ssCtrl)) {
        TogglePageSelection(E, nullptr);
        return;
    }
    if (SelectedCount > 0)
        ClearSelection();
    SetPage(IntAttr(E, u"page"));
}

void TQzPreviewController::PreviewPanelElementClickEx(TElement* E, plat::TMouseButton, plat::TShiftState Shift)
{
    if (!E)
        return;
    // Double-clicking a sheet shown at a scale below 50 zooms in to fit two pages across and goes
    // to that sheet. Ids count from 1 and pages from 0, so "page3" leads to SetPage(2).
    if (Shift.Contains(plat::ssDouble) && E->HasClass(u"page") && PreviewPanel && PreviewPanel->Scale() < 50) {
        SetZoom(-2);
        SetPage(IdNumber(E->GetAttribute(u"id")) - 1);
    }
    // The click that ends a drag must not toggle or clear the selection; PageMoved stays set from
    // the start of the drag until the next press.
    if (PageMoved || !E->HasClass(u"page"))
        return;
    if (Shift.Contains(plat::ssCtrl))
        TogglePageSelection(nullptr, E);
    else if (SelectedCount > 0)
        ClearSelection();
}

void TQzPreviewController::PreviewPanelMouseDown(plat::TMouseButton, plat::TShiftState Shift, int X, int Y)
{
    PageMoved = false;
    // Each press picks its own text (or none): a later Shift-click must not
    // reach the text of an earlier press.
    FMovingText = nullptr;
    // Shift is tested first and this branch always returns, so pressing Shift and Ctrl together
    // picks a text and never a sheet.
    if (Shift.Contains(plat::ssShift)) {
        TQzDocument* d = PreviewDoc();
        TElement* img = GetPageImageAt(plat::TPoint(X, Y));
        if (!d || !img || !FPrintDoc)
            return;
        const int page = IntAttr(img, u"page");
        // The width test also protects the division below from an image that has not been laid
        // out.
        if (page < 0 || page >= PageCount() || img->ContentWidth <= 0)
            return;
        const TQzPage& p = *FPrintDoc->Surface->GetPage(page);
        // Converts from the image's laid-out size to the page's size at 96 pixels per inch. A 210
        // mm page is about 794 wide; shown 397 wide, k is about 2, so a point 100 from the image's
        // left edge is looked up at 200. The same factor serves both axes.
        const double natural = double(p.WidthMM) * 96 / 25.4;
        const double k = natural / img->ContentWidth;
        const plat::TPointF doc = d->ViewporttoDocument(plat::TPointF(float(X), float(Y)));
        const int x = RoundEven((doc.X - img->PageX()) * k), y = RoundEven((doc.Y - img->PageY()) * k);
        FMovingText = FPrintDoc->GetMetaTextRecAt(page, float(x), float(y));
        if (FMovingText) {
            // The press point and the text's corner are kept as the fixed start that every later
            // move is measured from.
            FMovingTextScreenPos = plat::TPoint(X, Y);
            TextMovingEnabled = false;
            FMovingTextPos = plat::TPointF(FMovingText->R.Left, FMovingText->R.Top);
        }
        return;
    }
    if (Shift.Contains(plat::ssCtrl)) {
        FDragPageStart = plat::TPoint(X, Y);
        FDragPage = GetPageAt(FDragPageStart);
    }
}

void TQzPreviewController::PreviewPanelMouseMove(plat::TShiftState Shift, int X, int Y)
{
    if (!Shift.Contains(plat::ssLeft))
        return;
    if (Shift.Contains(plat::ssCtrl) && FDragPage) {
        // A sheet has to be pulled more than 16 pixels along either axis, so a slightly shaky Ctrl
        // click still counts as a click.
        if (std::abs(X - FDragPageStart.X) > 16 || std::abs(Y - FDragPageStart.Y) > 16) {
            const plat::TPointF p
                = PreviewDoc()->ViewporttoDocument(plat::TPointF(float(FDragPageStart.X), float(FDragPageStart.Y)));
            TElement* e = FDragPage;
            PageMoved = true;
            // Cleared before the drag begins, so further mouse moves do not start a second one.
            // The drag gets the point of the press, not the current one, so the sheet is held
            // where it was grabbed.
            FDragPage = nullptr;
            e->BeginDrag(RoundEven(p.X), RoundEven(p.Y));
        }
        return;
    }
    if (Shift.Contains(plat::ssShift) && FMovingText) {
        // Once the mouse has gone more than 8 pixels the text follows it for the rest of the
        // press, even back to where it started.
        if (std::abs(X - FMovingTextScreenPos.X) > 8 || std::abs(Y - FMovingTextScreenPos.Y) > 8)
            TextMovingEnabled = true;
        if (!TextMovingEnabled)
            return;
        const float s = PreviewScale();
        // Computed from the start of the press rather than from the last move, so rounding does
        // not add up. At scale 2, moving the mouse 20 pixels right shifts the text by 10.
        const float left = FMovingTextPos.X + float(X - FMovingTextScreenPos.X) / s;
        const float top = FMovingTextPos.Y + float(Y - FMovingTextScreenPos.Y) / s;
        // This is the recorded item itself, so the move changes the print document and not just
        // the view. Width and height are kept.
        plat::TRectF& r = FMovingText->R;
        const float w = r.Right - r.Left, h = r.Bottom - r.Top;
        r = plat::TRectF(left, top, left + w, top + h);
        if (PreviewPanel)
            PreviewPanel->Repaint();
    }
}

void TQzPreviewController::PreviewPanelMouseWheel(plat::TShiftState Shift, int WheelDelta, bool& Handled)
{
    // Leaving Handled untouched hands the wheel back to the panel, for Ctrl, for row mode and when
    // there is no second page to go to.
    if (Shift.Contains(plat::ssCtrl) || !FColumnMode || PageCount() < 2)
        return;
    Handled = true;
    // One wheel event moves one sheet however large the delta is: 120 and 240 both go back by one,
    // and SetPage clamps at the ends.
    SetPage(FPage - (WheelDelta > 0 ? 1 : WheelDelta < 0 ? -1 : 0));
}

} // namespace qz
