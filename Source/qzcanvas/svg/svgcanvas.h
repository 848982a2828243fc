#pragma once
// The SVG canvas: drawing calls become SVG markup, one svg element per page.
// A document is laid out and painted on it in paged mode; at the end of each
// page's scene the page (TQzPageSVG) holds the complete svg element, and
// Style gives the CSS rules of the text classes collected on the way, which
// the caller puts into its own result beside the pages.
//
// Transforms and clips open g elements that the matching RestoreState (or
// the end of the scene) closes, written only when something is drawn in
// them; clip-path ids count up over the canvas's
// whole life, so they stay unique across pages. Made through
// TQzRefCanvasClassType::Of<TQzSVGCanvas>(); text is measured and paint
// objects are made by the reference class (refcanvas.h).

#include <cstdint>
#include <memory>
#include <vector>

#include "htmlcss/sheet/cssstyleset.h"
#include "platform/core/lists.h"
#include "qzcanvas/paint/page.h"
#include "qzcanvas/canvas/refcanvas.h"
#include "qzcanvas/paint/brush.h"
#include "qzcanvas/svg/svgwriter.h"

namespace qz {

class TQzPageSVG : public TQzPage {
public:
    using TQzPage::TQzPage;

    // The finished svg element of the page; empty until a scene ends on it.
    plat::String SVG;
};

class TQzSVGCanvas : public TQzRefCanvas {
public:
    TQzSVGCanvas();
    ~TQzSVGCanvas() override;

    static TQzPageClass PageClass(TQzCanvasClass Self);
    // The reference class's, without text layouts and with image references:
    // images the document has not loaded are written as links.
    static TQzCanvasFlags GetFlags(TQzCanvasClass Self);

    // A new writer; then the scene's zoom and the viewport's origin as
    // groups.
    void BeginScene(const TQzCanvasScene& AScene) override;
    // Closes the groups still open and, on a paged canvas, makes the last
    // page's svg element of the scene's markup.
    void EndScene() override;
    void SaveState() override;
    // Closes the groups opened since the matching SaveState.
    void RestoreState() override;
    // A group with the transform, unless it changes nothing.
    void MatrixTransform(const TQzMatrixData& M, bool Add) override;
    // A clip path of R and a group clipped by it.
    void IntersectClip(const plat::TRectF& R) override;
    // A clip path of the path's figures (its fill rule as clip-rule) and a
    // group clipped by it.
    void IntersectClip(TQzPath* ClipPath) override;
    void DrawShadow(TQzPath* Path, const TQzShadowProps& Props) override;

    void DrawLine(TQzPen* Pen, float x1, float y1, float x2, float y2) override;
    void DrawRectangle(TQzPen* Pen, float X, float Y, float w, float h) override;
    void FillRectangle(TQzBrush* Brush, float X, float Y, float w, float h) override;
    using TQzCanvas::DrawRectangle;
    using TQzCanvas::FillRectangle;
    void RoundRect(TQzPen* Pen, const plat::TRectF& R, float RadiusX, float RadiusY) override;
    void FillRoundRect(TQzBrush* Brush, const plat::TRectF& R, float RadiusX, float RadiusY) override;
    void DrawEllipse(TQzPen* Pen, float X, float Y, float w, float h) override;
    void FillEllipse(TQzBrush* Brush, float X, float Y, float w, float h) override;
    void DrawPath(TQzPen* Pen, TQzPath* Path) override;
    void FillPath(TQzBrush* Brush, TQzPath* Path) override;
    // An image element for an image with source bytes (embedded) or an
    // address (linked); other images, and the opacity, are not written.
    void DrawImage(TQzImage* Image, const plat::TRectF& R, float Opacity) override;
    // A text element with its baseline at R.Top plus the font's ascent; the
    // font family, size, colour, weight and slant go into a shared class,
    // decorations and the writing mode into its style, and the pending
    // custom attributes onto it.
    void DrawString(plat::StringView s, const plat::TRectF& R, TQzFont* Font, const TQzTextStyle& TextStyle,
        int32_t AFirstChar, int32_t ALength) override;
    void BeginLink(const plat::String& Href, const plat::String& Title) override;
    void EndLink() override;
    // An anchor: its name becomes the id of the next text (a name that no
    // text took is written as an empty a element first). Links are ignored.
    void DrawLink(const plat::TRectF& R, const plat::String& Href, bool IsAnchor) override;

    // The CSS rules of the text classes collected so far.
    plat::String Style() const;
    // name=value pairs written onto the next text element, then cleared.
    const plat::TStringList& CustomAttributes() const { return *FCustomAttributes; }

private:
    static bool IsGradient(const TQzBrush* B)
    {
        return B && (B->Kind == TQzBrushKind::qbGradient || B->Kind == TQzBrushKind::qbRadial);
    }
    // The fill attribute of a brush: its colour, or a gradient written as a
    // definition right before the element that uses it (ids count up with
    // the clip paths').
    plat::String FillAttribute(TQzBrush* Brush);
    // The markup of the current scene, the groups still unwritten opened
    // first.
    TQzSVGWriter& W();
    // A group (with the markup Before it) written only once something is
    // drawn inside it.
    void OpenGroup(plat::StringView Attributes, plat::StringView Before = u"");
    void CloseGroups(int32_t Count);

    std::unique_ptr<TQzSVGWriter> FWriter;
    // Groups opened and not yet closed, one entry per saved state level.
    std::vector<int32_t> FGCounts;
    // The opening markup of the innermost groups not yet written, outermost
    // first.
    std::vector<plat::String> FPendingGroups;
    std::unique_ptr<TStyleIndexer> FIndexer;
    std::unique_ptr<plat::TStringList> FCustomAttributes;
    // The next clip-path id.
    int32_t FIds = 0;
};

} // namespace qz
