#pragma once
// The value types of the GIF codec: colours, shared arrays (palettes and
// pixel bytes), the enumerations and the fixed-size records of the file
// format.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/enumset.h"

namespace qz {

static_assert(std::endian::native == std::endian::little, "the GIF records are read and written as they stand");

// One colour table entry, in the byte order of the file.
struct TGIFColor {
    uint8_t Red = 0;
    uint8_t Green = 0;
    uint8_t Blue = 0;
    friend bool operator==(TGIFColor a, TGIFColor b) = default;
};
static_assert(sizeof(TGIFColor) == 3);

// Colours passed as integers use the platform layout $00BBGGRR.
inline int32_t GIFColorToInt(TGIFColor c)
{
    return int32_t(c.Red) | int32_t(c.Green) << 8 | int32_t(c.Blue) << 16;
}
inline TGIFColor IntToGIFColor(int32_t v)
{
    return { uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16) };
}

// A dynamic array shared by reference: copying the handle shares the
// elements, so a write through one handle shows through every other.
// Changing the length makes the handle's own copy first when the elements
// are shared (existing elements stay, new ones are zero).
template <class T> class TGIFArray {
public:
    TGIFArray() = default;
    explicit TGIFArray(int length) { SetLength(length); }

    int Length() const { return FData ? int(FData->size()) : 0; }
    bool Empty() const { return Length() == 0; }
    T* Data() { return FData ? FData->data() : nullptr; }
    const T* Data() const { return FData ? FData->data() : nullptr; }
    T& operator[](int i) { return (*FData)[size_t(i)]; }
    const T& operator[](int i) const { return (*FData)[size_t(i)]; }

    void SetLength(int length)
    {
        if (length <= 0) {
            FData.reset();
            return;
        }
        if (!FData)
            FData = std::make_shared<std::vector<T>>(size_t(length));
        else if (FData.use_count() > 1) {
            auto copy = std::make_shared<std::vector<T>>(size_t(length));
            std::copy_n(FData->begin(), std::min(FData->size(), size_t(length)), copy->begin());
            FData = std::move(copy);
        } else
            FData->resize(size_t(length));
    }
    // Takes a copy of its own when the elements are shared.
    void MakeUnique()
    {
        if (FData && FData.use_count() > 1)
            FData = std::make_shared<std::vector<T>>(*FData);
    }
    void Reset() { FData.reset(); }
    // Both handles refer to the same elements (two empty arrays count as
    // the same).
    bool SameArray(const TGIFArray& other) const { return FData == other.FData; }

private:
    std::shared_ptr<std::vector<T>> FData;
};

using TGIFPalette = TGIFArray<TGIFColor>;
using TGIFBytes = TGIFArray<uint8_t>;

enum class TQzGIFVersion { gvUnknown, gv87a, gv89a };
enum class TQzGIFPixelFormat { gpfDevice, gpf1bit, gpf4bit, gpf8bit, gpf15bit, gpf16bit, gpf24bit, gpf32bit, gpfCustom };
enum class TFrameDisposalMethod { fdmUnspecified, fdmNoDisposal, fdmBackground, fdmPreviousFrame };
enum class TColorReduction { rmNone, rmQuantize, rmPalette };
enum class TDitherMode { dmNearest, dmFloydSteinberg };
enum class TGIFOptimizeOption { ooCrop, ooMerge, ooCleanup, ooColorTable };
using TGIFOptimizeOptions = plat::TEnumSet<TGIFOptimizeOption, uint8_t>;

// The platform's value for "no colour".
constexpr int32_t clNoneColor = 0x1FFFFFFF;

#pragma pack(push, 1)
struct TGIFScreenDescriptor {
    uint16_t ScreenWidth;
    uint16_t ScreenHeight;
    uint8_t PackedFields; // 7 global table, 4-6 colour resolution, 3 sorted, 0-2 table size
    uint8_t BackgroundColorIndex;
    uint8_t AspectRatio;
};
struct TGIFImageDescriptor {
    uint8_t Separator; // always ','
    uint16_t Left;
    uint16_t Top;
    uint16_t Width;
    uint16_t Height;
    uint8_t PackedFields; // 7 local table, 6 interlaced, 5 sorted, 0-2 table size
};
struct TGIFGCERec {
    uint8_t BlockSize; // 4
    uint8_t PackedFields; // 0 transparent, 1 user input, 2-4 disposal
    uint16_t DelayTime; // hundredths of a second
    uint8_t TransparentColorIndex;
    uint8_t Terminator;
};
struct TGIFPlainTextExtensionRec {
    uint8_t BlockSize; // 12
    uint16_t Left;
    uint16_t Top;
    uint16_t Width;
    uint16_t Height;
    uint8_t CellWidth;
    uint8_t CellHeight;
    uint8_t TextFGColorIndex;
    uint8_t TextBGColorIndex;
};
struct TGIFApplicationRec {
    uint8_t Identifier[8];
    uint8_t Authentication[3];
};
#pragma pack(pop)
static_assert(sizeof(TGIFScreenDescriptor) == 7 && sizeof(TGIFImageDescriptor) == 10 && sizeof(TGIFGCERec) == 6
    && sizeof(TGIFPlainTextExtensionRec) == 13 && sizeof(TGIFApplicationRec) == 11);

} // namespace qz
