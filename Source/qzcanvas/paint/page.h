#pragma once
// One page of a paged canvas. Recorded pages derive from it; callers
// construct pages through the canvas class's PageClass.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/object.h"
#include "qzcanvas/canvas/classhandle.h"
#include "qzcanvas/canvas/drawtypes.h"
#include "qzcanvas/canvas/styletypes.h"

namespace qz {

class TQzImage;
class TQzPage;

// The handle of a page class: Create(AWidthMM, AHeightMM, ANumber, ADPI).
using TQzPageClassType = TQzSimpleClassType<TQzPage, float, float, int32_t, int32_t>;
using TQzPageClass = const TQzPageClassType*;

// A page's picture, as AsMetaFile hands it out: the bytes of a one-page
// PDF document, the form this system keeps a page's picture in.
class TQzPageMetaFile : public plat::TObject {
public:
    explicit TQzPageMetaFile(std::string ABytes)
        : Bytes(std::move(ABytes))
    {
    }
    std::string Bytes;
};

class TQzPage : public plat::TObject {
public:
    // Landscape when wider than high; pixel sizes are mm × DPI / 25.4
    // rounded (halves to even).
    TQzPage(float AWidthMM, float AHeightMM, int32_t ANumber, int32_t ADPI);

    TQzPageClass ClassType() const { return FClassType; }

    // The page as an image AWidth pixels wide; nil in the base.
    virtual std::unique_ptr<TQzImage> AsImage(int32_t AWidth, int32_t DPI);
    // Raise "Metafile is not implemented for class <class name>" unless a
    // back end can produce metafiles.
    virtual TQzBytes AsMetaFileBytes();
    virtual std::unique_ptr<plat::TObject> AsMetaFile();

    int32_t Number; // 1-based
    float WidthMM, HeightMM;
    int32_t WidthPx, HeightPx;
    int32_t DPI;
    TCSSOrientation Orientation;
    bool Disabled = false; // excluded from output

private:
    [[noreturn]] void MetafileError() const;

    friend class TQzClassHandle<TQzPageClassType, TQzPage>;
    TQzPageClass FClassType;
};

} // namespace qz
