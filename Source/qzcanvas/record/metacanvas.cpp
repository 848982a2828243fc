/*
 * Turns each drawing call into a record appended to the current list, FList, which is a page's
 * list, one set by the caller, or one the canvas makes on demand and owns through FOwnList. While
 * paging, NewPage points FList at the new page's list, and EndPaging writes the final page count
 * into the recorded texts. ExportTo then hands an exporter either the single pages or the sheets
 * that BuildMultipages composes. Sheet lists share the pages' records without owning them, so they
 * are dropped before pages are replaced or moved away.
 */
#include "qzcanvas/record/metacanvas.h"

#include <algorithm>
#include <utility>

#include "platform/core/exceptions.h"
#include "qzcanvas/canvas/canvas_p.h"
#include "qzcanvas/record/metarecords.h"

namespace qz {

using canvasdetail::Chars;

TQzMetaCanvas::~TQzMetaCanvas()
{
    // The sheet lists must go before the records they point to. Left to member destruction,
    // FSheetRecords, declared after Multipages, would be freed first.
    FreeMultipages();
}

// ---- Class operations ----

TQzPageClass TQzMetaCanvas::PageClass(TQzCanvasClass)
{
    return TQzPageClassType::Of<TQzPageMeta>();
}

TQzCanvasFlags TQzMetaCanvas::GetFlags(TQzCanvasClass Self)
{
    return Ref(Self)->GetFlags()
        - TQzCanvasFlags { TQzCanvasFlag::qcfNeedBuffer, TQzCanvasFlag::qcfSupportsTextLayouts };
}

// ---- Scenes ----

void TQzMetaCanvas::SetMeta(TQzMetaList* v)
{
    // Setting the canvas's own list again keeps it. With another list, or null, the own list is
    // freed, so FOwnList is either null or the current list.
    if (v != FOwnList.get())
        FOwnList.reset();
    FList = v;
}

std::unique_ptr<TQzMetaList> TQzMetaCanvas::TakeMeta()
{
    // FList is cleared even when it belongs to a page or to the caller; the result is then null
    // because FOwnList is empty. The next recorded call makes a fresh list through EnsureList.
    FList = nullptr;
    return std::move(FOwnList);
}

void TQzMetaCanvas::EnsureList()
{
    // The test is on FList rather than FOwnList, so a page's list or one set from outside is used
    // before a new one is made.
    if (!FList) {
        FOwnList = std::make_unique<TQzMetaList>(true);
        FList = FOwnList.get();
    }
}

template <class T> void TQzMetaCanvas::Record(std::unique_ptr<T> ARec)
{
    // Drawing before any scene or page still keeps what was drawn.
    EnsureList();
    // This overload of Add raises EInvalidOperation if the list given to SetMeta shares its
    // records, since nobody would then own the new one.
    FList->Add(std::move(ARec));
}

void TQzMetaCanvas::BeginScene(const TQzCanvasScene& AScene)
{
    TQzCanvas::BeginScene(AScene);
    EnsureList();
    // The list must exist before the transforms, which end up in it as records. A scale of 1 and a
    // viewport at 0, 0 change nothing and leave no record.
    if (!SameSingle(AScene.Scale, 1))
        ScaleTransform(AScene.Scale, AScene.Scale);
    if (AScene.ViewPort.Left != 0 || AScene.ViewPort.Top != 0)
        TranslateTransform(float(AScene.ViewPort.Left), float(AScene.ViewPort.Top));
}

// ---- Recording ----

void TQzMetaCanvas::DrawPath(TQzPen* Pen, TQzPath* Path)
{
    // Stroking and filling share one record type and differ in which of brush and pen is null. A
    // missing tool or path is skipped before Record, so it does not create a list either.
    if (Pen && Path)
        Record(std::make_unique<TQzMetaPathRec>(Path, nullptr, Pen));
}

void TQzMetaCanvas::FillPath(TQzBrush* Brush, TQzPath* Path)
{
    if (Brush && Path)
        Record(std::make_unique<TQzMetaPathRec>(Path, Brush, nullptr));
}

void TQzMetaCanvas::DrawLine(TQzPen* Pen, float x1, float y1, float x2, float y2)
{
    if (Pen)
        Record(std::make_unique<TQzMetaLineRec>(Pen, x1, y1, x2, y2));
}

void TQzMetaCanvas::FillEllipse(TQzBrush* Brush, float X, float Y, float w, float h)
{
    if (Brush)
        Record(std::make_unique<TQzMetaEllipseRec>(Brush, nullptr, X, Y, w, h));
}

void TQzMetaCanvas::DrawEllipse(TQzPen* Pen, float X, float Y, float w, float h)
{
    if (Pen)
        Record(std::make_unique<TQzMetaEllipseRec>(nullptr, Pen, X, Y, w, h));
}

void TQzMetaCanvas::FillRectangle(TQzBrush* Brush, float X, float Y, float w, float h)
{
    if (Brush)
        Record(std::make_unique<TQzMetaRectRec>(Brush, nullptr, X, Y, w, h));
}

void TQzMetaCanvas::DrawRectangle(TQzPen* Pen, float X, float Y, float w, float h)
{
    if (Pen)
        Record(std::make_unique<TQzMetaRectRec>(nullptr, Pen, X, Y, w, h));
}

namespace {

std::unique_ptr<TQzMetaRectRec> RoundRectRec(
    TQzBrush* Brush, TQzPen* Pen, const plat::TRectF& R, float RadiusX, float RadiusY)
{
    // The record wants a position and a size, not edges: a rectangle from 10, 20 to 110, 70
    // becomes 10, 20, 100, 50.
    auto rec = std::make_unique<TQzMetaRectRec>(Brush, Pen, R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
    rec->Rounded = true;
    rec->Rx = RadiusX;
    rec->Ry = RadiusY;
    return rec;
}

} // namespace

void TQzMetaCanvas::FillRoundRect(TQzBrush* Brush, const plat::TRectF& R, float RadiusX, float RadiusY)
{
    if (Brush)
        Record(RoundRectRec(Brush, nullptr, R, RadiusX, RadiusY));
}

void TQzMetaCanvas::RoundRect(TQzPen* Pen, const plat::TRectF& R, float RadiusX, float RadiusY)
{
    if (Pen)
        Record(RoundRectRec(nullptr, Pen, R, RadiusX, RadiusY));
}

void TQzMetaCanvas::DrawString(plat::StringView s, const plat::TRectF& R, TQzFont* Font, const TQzTextStyle& TextStyle,
    int32_t AFirstChar, int32_t ALength)
{
    const plat::StringView text = Chars(s, AFirstChar, ALength);
    // The top byte of Color is its alpha: 0x00FF0000 is skipped and 0x80FF0000 is recorded. What
    // passes is copied into a string of the record's own, because the view refers to the caller's
    // text.
    if (text.empty() || TextStyle.Opacity == 0 || (TextStyle.Color >> 24) == 0)
        return;
    Record(std::make_unique<TQzMetaTextRec>(plat::String(text), R, Font, TextStyle));
}

void TQzMetaCanvas::DrawStringEx(plat::StringView s, const plat::TRectF& R, TQzFont* Font,
    const TQzTextStyle& TextStyle, const TSingleArray& ASpacing, TQzBrush* AFill, TQzPen* AStroke, int32_t AFirstChar,
    int32_t ALength)
{
    const plat::StringView text = Chars(s, AFirstChar, ALength);
    // The alpha of Color is not tested here, unlike in DrawString, because the call also brings a
    // fill brush and a stroke pen.
    if (text.empty() || TextStyle.Opacity == 0)
        return;
    Record(std::make_unique<TQzMetaTextExRec>(plat::String(text), R, Font, TextStyle, ASpacing, AFill, AStroke));
}

void TQzMetaCanvas::DrawImage(TQzImage* Image, const plat::TRectF& R, float Opacity)
{
    if (Image)
        Record(std::make_unique<TQzMetaImageRec>(Image, R, Opacity));
}

void TQzMetaCanvas::FillImage(const plat::TRectF& R, TQzImage* Image, float OriginDeltaX, float OriginDeltaY,
    TElementBackground* Background, float Opacity, float Radius)
{
    if (Image)
        Record(
            std::make_unique<TQzMetaFillImageRec>(R, Image, OriginDeltaX, OriginDeltaY, Background, Opacity, Radius));
}

void TQzMetaCanvas::DrawLink(const plat::TRectF& R, const plat::String& Href, bool IsAnchor)
{
    Record(std::make_unique<TQzMetaLinkRec>(R, Href, IsAnchor));
}

void TQzMetaCanvas::DrawShadow(TQzPath* Path, const TQzShadowProps& Props)
{
    Record(std::make_unique<TQzMetaShadowRec>(Path, Props));
}

void TQzMetaCanvas::IntersectClip(const plat::TRectF& R)
{
    Record(std::make_unique<TQzMetaClipRec>(R, nullptr));
}

void TQzMetaCanvas::IntersectClip(TQzPath* ClipPath)
{
    // A null path adds no clip record, so replay keeps the clip it has at that point.
    if (ClipPath)
        Record(std::make_unique<TQzMetaClipRec>(plat::TRectF(), ClipPath));
}

void TQzMetaCanvas::MatrixTransform(const TQzMatrixData& M, bool Add)
{
    Record(std::make_unique<TQzMetaMatrixRec>(M));
    TQzCanvas::MatrixTransform(M, Add);
}

void TQzMetaCanvas::SaveState()
{
    TQzCanvas::SaveState();
    // The flag tells the two uses of this record apart: true saves, false in RestoreState
    // restores. BuildMultipages wraps its pages in the same pair.
    Record(std::make_unique<TQzMetaStateRec>(true));
}

void TQzMetaCanvas::RestoreState()
{
    TQzCanvas::RestoreState();
    Record(std::make_unique<TQzMetaStateRec>(false));
}

// ---- Paging ----

void TQzMetaCanvas::FreeMultipages()
{
    // The lists go first because they hold plain pointers to the records in FSheetRecords.
    Multipages.clear();
    FSheetRecords.clear();
}

void TQzMetaCanvas::BeginPaging(float APageWidthMM, float APageHeightMM, int32_t ADPI)
{
    // The sheets share the records of the pages about to go.
    FreeMultipages();
    // Without an own list, FList may point into a page that is about to be freed, so it is reset.
    // An own list stays current until NewPage replaces it.
    if (!FOwnList)
        FList = nullptr;
    TQzCanvas::BeginPaging(APageWidthMM, APageHeightMM, ADPI);
}

void TQzMetaCanvas::NewPage(TCSSOrientation Orientation)
{
    TQzCanvas::NewPage(Orientation);
    // The page gets its type from the class operation PageClass, which applies only when the
    // canvas was made through its handle. The cast catches a canvas made another way before its
    // list is touched.
    auto* page = dynamic_cast<TQzPageMeta*>(fPages.back().get());
    if (!page)
        throw plat::EInvalidOperation(u"A recording canvas is made through its class handle");
    // Whatever was recorded into the canvas's own list before the first page is freed here; a
    // caller that wants it must call TakeMeta first. From now on FList borrows the page's list.
    FOwnList.reset();
    FList = page->Meta();
}

namespace {

// The texts that EndPaging gives the page count: plain text records alone.
template <class F> void ForEachCountedText(TQzMetaList& List, F&& Fn)
{
    for (int32_t i = 0; i < List.Count(); ++i) {
        TQzMetaCanvasRec* rec = List.GetRec(i);
        // An exact type match, so records of a class derived from TQzMetaTextRec are passed over,
        // where a dynamic_cast would accept them.
        if (typeid(*rec) == typeid(TQzMetaTextRec))
            Fn(static_cast<TQzMetaTextRec*>(rec)->Text);
    }
}

} // namespace

void TQzMetaCanvas::EndPaging()
{
    TQzCanvas::EndPaging();
    const plat::String count = plat::IntToStr(PageCount());
    const plat::StringView placeholder = QzPageCountPlaceholder;
    for (const std::unique_ptr<TQzPage>& p : fPages)
        ForEachCountedText(*static_cast<TQzPageMeta&>(*p).Meta(), [&](plat::String& text) {
            // The search resumes behind the inserted number, so new text is never scanned again.
            // With 12 pages, "Page 1 of $$|$#" matches at 10, becomes "Page 1 of 12", and the
            // search goes on from 12.
            for (size_t at = text.find(placeholder); at != plat::String::npos;
                 at = text.find(placeholder, at + count.size()))
                text.replace(at, placeholder.size(), count);
        });
}

TQzMetaCanvas::TEarlyExport TQzMetaCanvas::ExportPageAndRelease(TQzPagedExporter& AExporter, int32_t Index)
{
    auto& page = static_cast<TQzPageMeta&>(*GetPage(Index));
    TQzMetaList& list = *page.Meta();
    bool waits = false;
    ForEachCountedText(
        list, [&](plat::String& text) { waits = waits || text.find(QzPageCountPlaceholder) != text.npos; });
    // The page keeps its records here, so it can be exported once EndPaging has filled in the
    // count.
    if (waits)
        return TEarlyExport::WaitsForCount;
    // A disabled page skips RenderPage and still counts as Written. The records are cleared in
    // either case, also when the exporter answers false and the result is Stopped.
    const bool go = page.Disabled || AExporter.RenderPage(list, float(page.WidthPx), float(page.HeightPx));
    list.Clear();
    return go ? TEarlyExport::Written : TEarlyExport::Stopped;
}

void TQzMetaCanvas::AddPages(TQzMetaCanvas& Source)
{
    // Adding a canvas to itself would grow fPages while the loop below walks it.
    if (&Source == this)
        return;
    // The source's sheets and current list point into the pages that leave.
    Source.FreeMultipages();
    // A borrowed FList would go on pointing into a page now owned by this canvas, and later
    // drawing on Source would land there.
    if (!Source.FOwnList)
        Source.FList = nullptr;
    for (std::unique_ptr<TQzPage>& p : Source.fPages) {
        auto& page = static_cast<TQzPageMeta&>(*p);
        page.Meta()->Unify();
        // The number is taken before the page is appended: with three pages here, the first one
        // moved in becomes 4 and the next 5.
        page.SetNumber(PageCount() + 1);
        fPages.push_back(std::move(p));
    }
    // The moved entries are null by now and must not stay behind as pages.
    Source.fPages.clear();
}

// ---- Output ----

namespace {

// The width and height of a sheet of several pages: the page's sides, the
// longer one across on a landscape sheet.
std::pair<float, float> SheetSize(TCSSOrientation Orientation, float pw, float ph)
{
    if (Orientation == coLandscape)
        return { std::max(pw, ph), std::min(pw, ph) };
    return { std::min(pw, ph), std::max(pw, ph) };
}

} // namespace

void TQzMetaCanvas::BuildMultipages()
{
    FreeMultipages();
    // Zero or negative counts are taken as 1, which keeps P at least 1 for the modulo and the
    // divisions below.
    const int32_t hp = std::max(FHPages, 1), vp = std::max(FVPages, 1);
    const int32_t P = hp * vp;
    const float pw = float(FPageWidthPixels), ph = float(FPageHeightPixels);
    const auto [a, b] = SheetSize(FMultipageOrientation, pw, ph);
    float s;
    // Four pages are halved. Two use the ratio of the short to the long side: 794 by 1123 gives
    // 0.707, so a page is 561 wide, half of a landscape sheet 1123 across. Other counts take the
    // tighter direction: pages of 800 by 1200, three across and two down on a 1200 by 800 sheet,
    // allow 0.5 and 0.333, so 0.333 is used. Sides of zero fall back to 1 instead of dividing by
    // zero.
    if (P == 4)
        s = 0.5f;
    else if (P == 2)
        s = std::max(pw, ph) > 0 ? std::min(pw, ph) / std::max(pw, ph) : 1;
    else // each page fits its cell
        s = pw > 0 && ph > 0 ? std::min(a / float(hp) / pw, b / float(vp) / ph) : 1;
    for (int32_t j = 0; j < PageCount(); ++j) {
        // The cell within the sheet, counted row by row. With 2 by 2 cells, page index 6 is cell 2
        // of the second sheet: column 0, row 1.
        const int32_t c = j % P;
        if (c == 0) {
            Multipages.push_back(std::make_unique<TQzMetaList>(false));
            Multipages.back()->Page = int32_t(Multipages.size()) - 1;
        }
        TQzMetaList& sheet = *Multipages.back();
        TQzMatrixData m;
        // Scales the page and moves it to the top left corner of its cell. On a 1200 by 800 sheet
        // with 2 by 2 cells, cell 2 starts at 0, 400.
        m.Init(s, 0, 0, s, a / float(hp) * float(c % hp), b / float(vp) * float(c / hp));
        // Save, matrix and restore enclose each page, so its scale and offset do not carry over to
        // the next cell. FSheetRecords owns these three, because the sheet list only borrows what
        // it is given.
        FSheetRecords.push_back(std::make_unique<TQzMetaStateRec>(true));
        sheet.Add(FSheetRecords.back().get());
        FSheetRecords.push_back(std::make_unique<TQzMetaMatrixRec>(m));
        sheet.Add(FSheetRecords.back().get());
        const TQzMetaList& page = *static_cast<TQzPageMeta&>(*fPages[size_t(j)]).Meta();
        for (int32_t i = 0; i < page.Count(); ++i)
            sheet.Add(page.GetRec(i));
        FSheetRecords.push_back(std::make_unique<TQzMetaStateRec>(false));
        sheet.Add(FSheetRecords.back().get());
    }
}

void TQzMetaCanvas::ExportTo(TQzPagedExporter& AExporter)
{
    AExporter.BeginDocument();
    try {
        if (FMultipageOrientation == coDefault) {
            // Answers whether to go on: a disabled page is skipped with true, while false from
            // RenderPage ends the loop.
            auto render = [&](int32_t index) {
                auto& page = static_cast<TQzPageMeta&>(*GetPage(index));
                return page.Disabled || AExporter.RenderPage(*page.Meta(), float(page.WidthPx), float(page.HeightPx));
            };
            if (PrintOrder.empty()) {
                for (int32_t i = 0; i < PageCount(); ++i)
                    if (!render(i))
                        break;
            } else
                for (int32_t index : PrintOrder)
                    if (!render(index))
                        break;
        } else {
            BuildMultipages();
            const auto [w, h] = SheetSize(FMultipageOrientation, float(FPageWidthPixels), float(FPageHeightPixels));
            for (const std::unique_ptr<TQzMetaList>& sheet : Multipages)
                if (!AExporter.RenderPage(*sheet, w, h))
                    break;
        }
    } catch (...) {
        // EndDocument follows BeginDocument on each way out: after a full run, after an early stop
        // and, here, before the exception travels on.
        AExporter.EndDocument();
        throw;
    }
    AExporter.EndDocument();
}

namespace {

// A new exporter of the registered PDF class with the canvas's pages
// exported to it.
std::unique_ptr<TQzPagedExporter> ExportedPDF(TQzMetaCanvas& Canvas)
{
    // The class is looked up by name at run time, so this code needs no particular PDF exporter,
    // but one must have been registered beforehand.
    const TQzPagedExporterClass cls = TQzPagedExporter::FindExporter(u"PDF");
    if (!cls)
        throw plat::Exception(u"PDF exporter not registered (add qzsynpdf unit into project)");
    std::unique_ptr<TQzPagedExporter> exporter = cls->Create();
    Canvas.ExportTo(*exporter);
    return exporter;
}

} // namespace

void TQzMetaCanvas::SavetoPDFStream(plat::TStream& AStream)
{
    // The whole export runs before SavetoStream is called, so an error while rendering leaves
    // AStream unwritten. The exporter lives until the end of the statement.
    ExportedPDF(*this)->SavetoStream(AStream);
}

void TQzMetaCanvas::SavetoPDF(const plat::String& FileName)
{
    ExportedPDF(*this)->SavetoFile(FileName);
}

} // namespace qz
