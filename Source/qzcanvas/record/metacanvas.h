#pragma once
// The recording canvas: it draws nothing and stores every drawing call as a
// record in the display list of the current page (or of the one scene when
// it does not page). Measuring, fonts and paint objects come from the
// reference canvas class (refcanvas.h), so that layout matches the screen
// and records replay directly on canvases of that class. The pages go to
// paged exporters (exporter.h) or replay anywhere.

#include <cstdint>
#include <memory>
#include <vector>

#include "qzcanvas/canvas/canvas.h"
#include "qzcanvas/export/exporter.h"
#include "qzcanvas/record/metalist.h"
#include "qzcanvas/record/metapage.h"
#include "qzcanvas/canvas/refcanvas.h"

namespace qz {

// The text the document writes where the total number of pages belongs;
// EndPaging puts the count in its place.
inline constexpr char16_t QzPageCountPlaceholder[] = u"$$|$#";

class TQzMetaCanvas : public TQzRefCanvas {
public:
    TQzMetaCanvas() = default;
    ~TQzMetaCanvas() override;

    // The handle of the class; make recording canvases through it.
    static const TQzRefCanvasClassType* Class() { return TQzRefCanvasClassType::Of<TQzMetaCanvas>(); }

    // ---- Class operations (the rest are the reference class's) ----

    // TQzPageMeta.
    static TQzPageClass PageClass(TQzCanvasClass Self);
    // The reference class's flags without qcfNeedBuffer and
    // qcfSupportsTextLayouts.
    static TQzCanvasFlags GetFlags(TQzCanvasClass Self);

    // ---- Scenes ----

    // The base scene; a list of its own when there is no current list; then
    // the scene's zoom and viewport origin as matrix records.
    void BeginScene(const TQzCanvasScene& AScene) override;

    // ---- Recording (nothing is drawn) ----

    void DrawPath(TQzPen* Pen, TQzPath* Path) override;
    void FillPath(TQzBrush* Brush, TQzPath* Path) override;
    void DrawLine(TQzPen* Pen, float x1, float y1, float x2, float y2) override;
    void FillEllipse(TQzBrush* Brush, float X, float Y, float w, float h) override;
    void DrawEllipse(TQzPen* Pen, float X, float Y, float w, float h) override;
    void FillRectangle(TQzBrush* Brush, float X, float Y, float w, float h) override;
    void DrawRectangle(TQzPen* Pen, float X, float Y, float w, float h) override;
    using TQzCanvas::DrawRectangle;
    using TQzCanvas::FillRectangle;
    void FillRoundRect(TQzBrush* Brush, const plat::TRectF& R, float RadiusX, float RadiusY) override;
    void RoundRect(TQzPen* Pen, const plat::TRectF& R, float RadiusX, float RadiusY) override;
    // The ALength characters from the 1-based AFirstChar (a negative length:
    // the rest of s); nothing for no characters, opacity 0 or a fully
    // transparent colour.
    void DrawString(plat::StringView s, const plat::TRectF& R, TQzFont* Font, const TQzTextStyle& TextStyle,
        int32_t AFirstChar, int32_t ALength) override;
    // The same characters; nothing for none or opacity 0, whatever the
    // colour.
    void DrawStringEx(plat::StringView s, const plat::TRectF& R, TQzFont* Font, const TQzTextStyle& TextStyle,
        const TSingleArray& ASpacing, TQzBrush* AFill, TQzPen* AStroke, int32_t AFirstChar, int32_t ALength) override;
    // Borrows Image.
    void DrawImage(TQzImage* Image, const plat::TRectF& R, float Opacity) override;
    void FillImage(const plat::TRectF& R, TQzImage* Image, float OriginDeltaX, float OriginDeltaY,
        TElementBackground* Background, float Opacity, float Radius) override;
    void DrawLink(const plat::TRectF& R, const plat::String& Href, bool IsAnchor) override;
    void DrawShadow(TQzPath* Path, const TQzShadowProps& Props) override;
    void IntersectClip(const plat::TRectF& R) override;
    void IntersectClip(TQzPath* ClipPath) override;
    // Records M, then changes the current matrix as the base does.
    void MatrixTransform(const TQzMatrixData& M, bool Add) override;
    void SaveState() override;
    void RestoreState() override;

    // ---- Paging and output ----

    void BeginPaging(float APageWidthMM, float APageHeightMM, int32_t ADPI) override;
    // The new page's list becomes the current one.
    void NewPage(TCSSOrientation Orientation) override;
    // Writes the page count in place of the placeholder in every plain text
    // record of every page.
    void EndPaging() override;
    // Moves the pages of Source (their lists unified first, then numbered on
    // from this canvas's pages) to the end of this canvas's pages.
    void AddPages(TQzMetaCanvas& Source);
    // Hands the pages (or, several to a sheet, the sheets) to AExporter
    // between BeginDocument and EndDocument.
    void ExportTo(TQzPagedExporter& AExporter);
    // Hands finished page Index to AExporter, whose document has begun, as
    // ExportTo does, and lets its records go: a long print then holds the
    // pages not yet written rather than all of them. Nothing is handed over
    // while the page waits for the page count (EndPaging writes it in).
    enum class TEarlyExport { Written, WaitsForCount, Stopped };
    TEarlyExport ExportPageAndRelease(TQzPagedExporter& AExporter, int32_t Index);
    // Exception "PDF exporter not registered (add qzsynpdf unit into
    // project)" when no exporter is registered for "PDF".
    void SavetoPDFStream(plat::TStream& AStream) override;
    // The same check before the file is touched; the file is written only
    // once the document is complete.
    void SavetoPDF(const plat::String& FileName) override;
    // The sheet lists for several pages per sheet (HPages x VPages).
    void BuildMultipages();

    // The list records go into now. A list set here stays its owner's (the
    // canvas's own list, if any, goes); the list the canvas made for an
    // unpaged scene the caller keeps by taking it, which leaves no list.
    TQzMetaList* Meta() const { return FList; }
    void SetMeta(TQzMetaList* v);
    std::unique_ptr<TQzMetaList> TakeMeta();

    // Sheet lists built for several pages per sheet; they share the pages'
    // records.
    std::vector<std::unique_ptr<TQzMetaList>> Multipages;
    // Zero-based page numbers to export, in export order; empty: all pages.
    std::vector<int32_t> PrintOrder;

private:
    // An owned list of the canvas's own when there is no current list.
    void EnsureList();
    template <class T> void Record(std::unique_ptr<T> ARec);
    void FreeMultipages();

    // The current list; FOwnList when the canvas made it itself (FOwnList is
    // then the current list, or nil).
    TQzMetaList* FList = nullptr;
    std::unique_ptr<TQzMetaList> FOwnList;
    // The state and matrix records the sheet lists wrap the pages in.
    std::vector<std::unique_ptr<TQzMetaCanvasRec>> FSheetRecords;
};

} // namespace qz
