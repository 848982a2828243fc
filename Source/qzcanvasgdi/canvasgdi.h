#pragma once
// A canvas that draws on integer coordinates, as a device context does:
// lines and rectangles are snapped to whole pixels and drawn without
// anti-aliasing, so that what it draws itself is exact to the pixel;
// ellipses and curved paths are the calls it would borrow from the
// anti-aliasing layer (AllowGDIP), and without that they are drawn aliased
// too. Translucent rectangles and frames blend solid strips; a frame's
// corners, where two strips overlap, are blended twice.
//
// It draws through the same drawing layer as the default canvas and, for
// now, keeps that canvas's text, paths, images and scenes (bitmaps, PDF
// pages); what differs is its own rules above, its flags and its state
// stack.

#include <cstdint>
#include <vector>

#include "qzcanvasdx/canvasdx.h"

namespace qz {

class TQzCanvasGDI : public TQzCanvasDX {
public:
    TQzCanvasGDI();

    // {qcfNeedBuffer, qcfCacheTextWidth, qcfScaleCanvasDrawing,
    // qcfSupportsSimpleLayouts, qcfFullRepaint, qcfIntCoordinates}: 311.
    static TQzCanvasFlags GetFlags(TQzCanvasClass Self);

    // Whether ellipses, curved paths and translucent fills may be drawn
    // anti-aliased; printing switches it off.
    bool AllowGDIP = true;
    // The canvas draws on a printer.
    bool PrintMode = false;

    void BeginScene(const TQzCanvasScene& AScene) override;
    // False; printing goes through the recording canvas.
    bool Print(plat::TObject* PrintDialog, const plat::String& Title) override;

    void SaveState() override;
    // plat::Exception "Restore from empty GDI state stack" without a
    // matching SaveState.
    void RestoreState() override;
    void SetSmoothingMode(bool Smooth) override;

    void DrawLine(TQzPen* Pen, float x1, float y1, float x2, float y2) override;
    void DrawRectangle(TQzPen* Pen, float X, float Y, float w, float h) override;
    void FillRectangle(TQzBrush* Brush, float X, float Y, float w, float h) override;
    void DrawEllipse(TQzPen* Pen, float X, float Y, float w, float h) override;
    void FillEllipse(TQzBrush* Brush, float X, float Y, float w, float h) override;
    void DrawPath(TQzPen* Pen, TQzPath* Path) override;
    void FillPath(TQzBrush* Brush, TQzPath* Path) override;

    // The whole pixel X falls on under the current matrix: with m11 > 0 and
    // m12 = 0, RoundAway(RoundAway((X - 0.5)·m11) / m11); else RoundAway(X).
    int32_t SnapToPixel(float X) const;
    // The same for the end of a line, which a device leaves out: half a
    // device pixel further.
    int32_t SnapToPixelEnd(float X) const;

    int32_t StateDepth() const { return int32_t(FStateStack.size()); }

private:
    // Runs Draw with anti-aliasing as the smoothing mode says when the
    // borrowed calls are allowed, aliased otherwise.
    template <class F> void Borrowed(F Draw);
    // Fills whole device pixels: (L, T) to (R, B) in canvas units.
    void FillPixels(int32_t L, int32_t T, int32_t R, int32_t B, uint32_t Color);

    std::vector<int32_t> FStateStack;
    bool FSmoothingGDIP = true;
};

} // namespace qz
