#pragma once
// One image of a GIF file: its descriptor, optional local colour table,
// 8-bit pixel indices (Width x Height bytes, rows top to bottom) and
// extensions, with a cached bitmap and palette built on demand.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/geometry.h"
#include "qzgif/colortable.h"
#include "qzgif/gifbitmap.h"
#include "qzgif/gifextensions.h"
#include "qzgif/gifparts.h"

namespace qz {

class TQzGIFFrame : public TQzGIFPart {
public:
    // Appends the frame to the image's frame list, which owns it.
    explicit TQzGIFFrame(TQzGifImage* GIFImage);
    ~TQzGIFFrame() override;

    // Extensions, local table and pixels go; bounds 0, 0, 0, 0.
    void Clear();
    // Extensions, then (unless empty) descriptor, local table and pixels.
    void SaveToStream(plat::TStream& Stream) override;
    void LoadFromStream(plat::TStream& Stream) override;
    // nullptr: Clear; another frame: a copy of it (descriptor, pixels,
    // active table as local table, extensions; the logical screen is not
    // grown); a TGifBitmap: its pixels, reduced to a palette when they are
    // true colour. Anything else raises EConvertError.
    void Assign(plat::TObject* Source);
    // A TGifBitmap gets the frame's bitmap; anything else raises
    // EConvertError.
    void AssignTo(plat::TObject* Dest);
    // Cuts a transparent frame down to the pixels that are not transparent.
    void Crop();
    // Makes pixels that repeat Previous on screen transparent.
    void Merge(TQzGIFFrame* Previous);
    void MakeTransparent(int ColorIndex);

    // "Invalid pixel coordinates" outside the frame.
    uint8_t GetPixel(int X, int Y);
    // Also "Color not in color table" for a value not below the active
    // table's count.
    void SetPixel(int X, int Y, uint8_t Value);
    uint8_t Pixels(int X, int Y) { return GetPixel(X, Y); }
    // Row Y; missing pixels are made first; "Image is empty" without pixels.
    uint8_t* GetScanline(int Y);
    uint8_t* Scanline(int Y) { return GetScanline(Y); }

    bool HasBitmap() const { return FBitmap != nullptr; }
    void SetHasBitmap(bool Value);
    int Left() const { return FImageDescriptor.Left; }
    int Top() const { return FImageDescriptor.Top; }
    int Width() const { return FImageDescriptor.Width; }
    int Height() const { return FImageDescriptor.Height; }
    void SetLeft(int Value) { SetBounds(Value, Top(), Width(), Height()); }
    void SetTop(int Value) { SetBounds(Left(), Value, Width(), Height()); }
    void SetWidth(int Value) { SetBounds(Left(), Top(), Value, Height()); }
    void SetHeight(int Value) { SetBounds(Left(), Top(), Width(), Value); }
    // Left + Width and Top + Height must lie in 0..65535 ("Invalid image
    // size"); a new size makes new pixels (the transparent index or 0); the
    // logical screen grows to cover the frame.
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    plat::TRect BoundsRect() const { return plat::TRect(Left(), Top(), Left() + Width(), Top() + Height()); }
    // Width and Height are R.Right - R.Left + 1 and R.Bottom - R.Top + 1.
    void SetBoundsRect(const plat::TRect& R);
    plat::TRect ClientRect() const { return plat::TRect(0, 0, Width(), Height()); }
    bool Interlaced() const { return FImageDescriptor.PackedFields & 0x40; }
    void SetInterlaced(bool Value);

    TGIFLocalColorTable* ColorTable() const { return FColorTable.get(); }
    // The local table when it has entries, else the global one when that
    // has entries, else the (empty) local table.
    TGIFColorTable* ActiveColorTable() const;
    uint8_t* Data() { return FData.data(); }
    const uint8_t* Data() const { return FData.data(); }
    int64_t DataSize() const { return int64_t(FData.size()); }
    TGIFExtensionList& Extensions() { return *FExtensions; }
    const TGIFImageDescriptor& ImageDescriptor() const { return FImageDescriptor; }
    TQzGIFVersion GetVersion() const override;
    int ColorResolution() const { return ColorTable()->BitsPerPixel() - 1; }
    int BitsPerPixel() const { return ColorTable()->BitsPerPixel(); }
    // Built and cached on first use when the frame is not empty.
    TGifBitmap* Bitmap();
    // Drops the cached bitmap; a bitmap given is assigned to the frame.
    void SetBitmap(TGifBitmap* Value);
    TGIFPalette Palette();
    void SetPalette(const TGIFPalette& Value);
    bool Empty() const { return FData.empty() || Width() == 0 || Height() == 0; }
    bool Transparent() const;
    TGIFGraphicControlExtension* GraphicControlExtension() const { return FGCE; }
    // The graphic control extension's delay when it is not 0, else 10.
    int Delay() const;
    // Makes a graphic control extension when there is none.
    void SetDelay(int Value);

    // Drops the cached bitmap (and the image's composite).
    void DropBitmap();
    // Drops the cached palette, and the cached bitmap unless it is built on
    // the local table's own palette array.
    void PaletteChanged();
    // Gives the cached bitmap the frame's transparency and drops the
    // image's composite.
    void TransparencyChanged();

private:
    friend class TGIFGraphicControlExtension;
    friend class TQzGifImage;
    void AssignFrame(TQzGIFFrame& Source);
    void AssignBitmap(TGifBitmap& Source);
    void BuildBitmap();
    void CopyBitmapPixels(const TGifBitmap& Cached);
    void CollectTrueColors(const TGifBitmap& Cached);
    void LoadPixels(plat::TStream& Stream);
    void SavePixels(plat::TStream& Stream);
    // Pixels of Width x Height bytes filled with the transparent index or 0.
    void MakePixels();
    uint8_t FillIndex() const;
    // The index Merge makes the repeated pixels: black added to the frame's
    // table, or the global table's transparent index of another frame.
    int ChooseTransparentIndex();

    std::unique_ptr<TGifBitmap> FBitmap;
    TGIFPalette FLocalPalette;
    std::vector<uint8_t> FData;
    std::unique_ptr<TGIFLocalColorTable> FColorTable;
    TGIFImageDescriptor FImageDescriptor {};
    std::unique_ptr<TGIFExtensionList> FExtensions;
    TGIFGraphicControlExtension* FGCE = nullptr; // owned by FExtensions
};

} // namespace qz
