#pragma once
// An enhanced metafile written as it is drawn: a drawing sink (see
// TDrawSink) whose shapes become paths of records, their paints created
// pens and brushes, their matrices world transforms, glyph runs text
// records and bitmaps device-independent bitmaps.
//
// Logical units are sixteenths of a pixel, so that curves keep their
// sub-pixel places in integer records; the world transform of each shape is
// its matrix scaled down by those sixteen. Points that fit 16 bits go into
// the 16-bit forms of the records, others into the 32-bit ones, clamped to
// the range GDI itself accepts. A shape with a point or a matrix that is not
// finite is left out.
//
// What the format cannot hold is approximated: a gradient by the mean of
// its stops, a bitmap paint by the mean of its pixels, translucency by the
// colour laid over white, layers (groups) by their contents drawn in place.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics/drawing.h"

namespace qz {

class TEmfWriter : public plat::TDrawSink {
public:
    // A picture of Width x Height pixels at 96 to the inch: its frame in
    // hundredths of a millimetre, its reference device a 96 DPI screen.
    TEmfWriter(int32_t Width, int32_t Height);

    void Save() override;
    void Restore() override;
    void ClipPath(const plat::TDrawPath& Path, plat::TFillRule Rule, const plat::TDrawMatrix& M) override;
    void ResetClip() override;
    void Fill(const plat::TDrawPath& Path, const plat::TDrawPaint& Paint, plat::TFillRule Rule,
        const plat::TDrawMatrix& M) override;
    void Stroke(const plat::TDrawPath& Path, const plat::TDrawPaint& Paint, const plat::TStrokeStyle& Style,
        const plat::TDrawMatrix& M) override;
    void PaintAll(const plat::TDrawPaint& Paint, const plat::TDrawMatrix& M) override;
    void DrawBitmap(const plat::TBitmap32& Source, const plat::TDrawRect& Src, const plat::TDrawRect& Dest,
        double Opacity, const plat::TDrawMatrix& M) override;
    void DrawGlyphs(const plat::TFontHandle& Face, double EmPixels, std::span<const plat::TGlyphPlacement> Glyphs,
        const plat::TDrawPaint& Paint, plat::StringView Text, const plat::TDrawMatrix& M) override;

    // The metafile: header, the records drawn, end of file. Drawing after
    // it adds to a later Finish.
    std::string Finish();

    // The colour (0x00BBGGRR) a paint is written with, and whether it
    // shows at all.
    static bool PaintColor(const plat::TDrawPaint& Paint, uint32_t& ColorRef);

private:
    int32_t FWidth, FHeight;
    std::string FRecords;
    uint32_t FCount = 0; // records in FRecords
    int32_t FDepth = 0; // open saves
    // The objects selected now (none after a restore, which may bring back
    // others): a pen, brush or font is made again only when it changes.
    std::string FPenKey, FBrushKey, FFontKey;
    uint32_t FTextColor = 0xFFFFFFFFu;
    int FFillMode = 0;
    bool FHaveTransform = false;
    plat::TDrawMatrix FTransform;

    class TRecord;
    void Add(TRecord& R);
    void ReplaceObject(uint32_t Slot, uint32_t Stock, TRecord& Make);
    bool SetTransform(const plat::TDrawMatrix& M);
    bool WritePath(const plat::TDrawPath& Path);
    // The 16-bit form when every coordinate fits, else the 32-bit one.
    void WritePoints(uint32_t Type16, uint32_t Type32, const std::vector<int32_t>& Pts);
    void StrokeFigures(const plat::TDrawPath& Path);
    void SetFillMode(plat::TFillRule Rule);
    void SelectBrush(uint32_t ColorRef);
    void SelectPen(uint32_t ColorRef, const plat::TStrokeStyle& Style);
    void SelectFont(const plat::TFontHandle& Face, double EmPixels);
    void Forget();
};

} // namespace qz
