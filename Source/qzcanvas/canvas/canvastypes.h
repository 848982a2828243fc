#pragma once
// Small types of the abstract canvas: its capability flags, the image colour
// matrix, the saved state, the laid-out text object of back ends that lay
// text out themselves, the font service hook and BoundsF.

#include <cstdint>
#include <functional>

#include "htmlcss/property/cssenums.h"
#include "platform/core/enumset.h"
#include "platform/graphics/geometry.h"
#include "platform/core/object.h"
#include "qzcanvas/canvas/drawtypes.h"
#include "qzcanvas/paint/font.h"
#include "qzcanvas/path/matrix.h"

namespace qz {

// What a canvas class can do, reported by GetFlags.
enum class TQzCanvasFlag : uint8_t {
    qcfNeedBuffer,
    qcfCacheTextWidth,
    qcfScaleCanvasDrawing,
    qcfSupportsTextLayouts,
    qcfSupportsSimpleLayouts,
    qcfFullRepaint,
    qcfSupportsImageRef,
    qcfHasVSync,
    qcfIntCoordinates,
};
using TQzCanvasFlags = plat::TEnumSet<TQzCanvasFlag>;

// A 5 x 5 colour transformation applied to images drawn after it is set.
struct TQzColorMatrix {
    float M[5][5] = {};
};

// What SaveState keeps; back ends keep their clip and device state beside it.
struct TQzCanvasState {
    TQzMatrixData M;
};

// Called for each page the PDF output renders.
using TRenderPDFPageEvent = std::function<void(plat::TObject* Sender, int32_t Page)>;

// A piece of text laid out by a back end (CreateTextObject); its ranges can
// be restyled before it is drawn.
class TQzTextObject : public plat::TObject {
public:
    bool Ellipsis = false;
    bool Shadow = false;
    float ShadowX = 0, ShadowY = 0;
    uint32_t ShadowColor = 0;

    virtual void SetColor(uint32_t Color, int32_t FirstChar, int32_t Length) = 0;
    virtual void SetStyle(TQzFontStyles Style, int32_t FirstChar, int32_t Length, uint32_t AUnderlineColor,
        TCSSTextDecorationStyle AUnderlineStyle)
        = 0;
    virtual void SetAlignment(THAlign Align) = 0;
};

// A font service an application registers for the whole process; the base
// canvas only keeps it (RegisterFontService, FontService). Documents hand it
// the fonts of "data:" URIs to convert into font file bytes.
class IQzFontService : public virtual plat::IInterface {
public:
    // The font file bytes for the decoded data of a font registered as
    // FontName; empty when the data cannot be converted.
    virtual TQzBytes ConvertFont(const plat::String& FontName, const TQzBytes& Data) = 0;

protected:
    ~IQzFontService() = default;
};
using IQzFontServicePtr = plat::IPtr<IQzFontService>;

// (Left, Top, Left + Width, Top + Height).
constexpr plat::TRectF BoundsF(float Left, float Top, float Width, float Height)
{
    return plat::TRectF(Left, Top, Left + Width, Top + Height);
}

} // namespace qz
