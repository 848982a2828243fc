#pragma once
// The plain canvas's pen. A solid, mitred, flat-capped pen of at most one
// unit is the canvas's own one-pixel pen of its colour; any other pen is a
// geometric pen of its rounded width, style, caps and joins. The dash
// array, dash offset and alignment are not used.

#include <cstdint>

#include "qzcanvas/paint/pen.h"

namespace qz {

class TQzPenGDI : public TQzPen {
public:
    TQzPenGDI(uint32_t AColor, float AWidth);

    void SetColor(uint32_t v) override;
    void SetWidth(float v) override;
    void SetAlignInset(bool v) override;
    void SetStyle(TQzPenStyle v) override;
    void SetLineJoin(TQzLineJoin v) override;
    void SetDashOffset(float v) override;
    void SetLineCap(TQzLineCap v) override;

    // Whether the pen is a geometric one.
    bool Geometric() const { return FGeometric; }
    // The device width: the rounded width of a geometric pen, else 1.
    int32_t DeviceWidth() const { return FDeviceWidth; }

private:
    void RealizePen();

    bool FGeometric = false;
    int32_t FDeviceWidth = 1;
};

} // namespace qz
