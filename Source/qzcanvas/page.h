#pragma once
// One page of a paged canvas. Recorded pages derive from it; callers
// construct pages through the canvas class's PageClass.

#include <cstdint>
#include <memory>

#include "platform/object.h"
#include "qzcanvas/drawtypes.h"
#include "qzcanvas/styletypes.h"

namespace qz {

class TQzImage;
class TQzPage;

// The class handle of a page class; Of<T>() names T, which has the
// constructor of TQzPage.
class TQzPageClassType {
public:
    virtual std::unique_ptr<TQzPage> Create(float AWidthMM, float AHeightMM, int32_t ANumber, int32_t ADPI) const = 0;

    template <class T> static const TQzPageClassType* Of();

protected:
    ~TQzPageClassType() = default;
    static std::unique_ptr<TQzPage> Stamp(std::unique_ptr<TQzPage> page, const TQzPageClassType* cls);
};
using TQzPageClass = const TQzPageClassType*;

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

    friend class TQzPageClassType;
    TQzPageClass FClassType;
};

template <class T> const TQzPageClassType* TQzPageClassType::Of()
{
    static_assert(std::is_base_of_v<TQzPage, T>, "a page class derives from TQzPage");
    struct THandle final : TQzPageClassType {
        std::unique_ptr<TQzPage> Create(float AWidthMM, float AHeightMM, int32_t ANumber, int32_t ADPI) const override
        {
            return Stamp(std::make_unique<T>(AWidthMM, AHeightMM, ANumber, ADPI), this);
        }
    };
    static const THandle handle {};
    return &handle;
}

} // namespace qz
