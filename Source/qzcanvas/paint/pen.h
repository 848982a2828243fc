#pragma once
// The stroke description every outline call takes. Back ends derive from it
// and make native pens; callers construct pens through the canvas class's
// PenClass. Colours are $AARRGGBB.

#include <cstdint>
#include <memory>

#include "platform/core/object.h"
#include "qzcanvas/canvas/classhandle.h"
#include "qzcanvas/canvas/drawtypes.h"

namespace qz {

class TQzPen;

enum class TQzLineJoin : uint8_t { ljMiter, ljBevel, ljRound };
enum class TQzLineCap : uint8_t { lcFlat, lcSquare, lcRound };
enum class TQzPenStyle : uint8_t { qpsSolid, qpsDash, qpsDot, qpsDashDot, qpsDashDotDot, qpsClear };
enum class TQzLineDrawMode : uint8_t { ldmCopy, ldmXOR };

// The handle of a pen class: Create(AColor, AWidth).
using TQzPenClassType = TQzSimpleClassType<TQzPen, uint32_t, float>;
using TQzPenClass = const TQzPenClassType*;

class TQzPen : public plat::TObject {
public:
    // The colour and width given, everything else zero: mitre joins, flat
    // caps, solid, no dash offset, copy mode, no dashes.
    TQzPen(uint32_t AColor, float AWidth);

    TQzPenClass ClassType() const { return FClassType; }

    virtual uint32_t Color() const { return FColor; }
    virtual float Width() const { return FWidth; }
    // Stroking inside the outline; the base has none and ignores writes.
    virtual bool AlignInset() const { return false; }
    virtual TQzPenStyle Style() const { return FPenStyle; }
    virtual TQzLineJoin LineJoin() const { return FLineJoin; }
    virtual float DashOffset() const { return FDashOffset; }
    virtual TQzLineCap LineCap() const { return FLineCap; }
    virtual void SetColor(uint32_t v) { FColor = v; }
    virtual void SetWidth(float v) { FWidth = v; }
    virtual void SetAlignInset(bool) { }
    virtual void SetStyle(TQzPenStyle v) { FPenStyle = v; }
    virtual void SetLineJoin(TQzLineJoin v) { FLineJoin = v; }
    virtual void SetDashOffset(float v) { FDashOffset = v; }
    virtual void SetLineCap(TQzLineCap v) { FLineCap = v; }

    TQzLineDrawMode Mode() const { return FMode; }
    void SetMode(TQzLineDrawMode v) { FMode = v; }

    // Dash and gap lengths in pixels, stored in units of the pen's current
    // width (set the width first).
    virtual void SetDashes(const TSingleArray& ADashes);
    virtual std::unique_ptr<TQzPen> Clone() const;
    virtual void Assign(const TQzPen& ASource);

    // Dash and gap lengths in units of the pen width.
    TSingleArray Dashes;

protected:
    TQzLineJoin FLineJoin = TQzLineJoin::ljMiter;
    TQzLineCap FLineCap = TQzLineCap::lcFlat;
    uint32_t FColor;
    float FWidth;
    TQzPenStyle FPenStyle = TQzPenStyle::qpsSolid;
    float FDashOffset = 0;
    TQzLineDrawMode FMode = TQzLineDrawMode::ldmCopy;

private:
    friend class TQzClassHandle<TQzPenClassType, TQzPen>;
    TQzPenClass FClassType;
};

} // namespace qz
