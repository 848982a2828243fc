#pragma once
// The GIF container: the header (logical screen and global colour table)
// and the list of frames, with loading, saving, optimisation, compositing
// and the conversion of device-independent bitmaps into GIF bytes.
//
// An image and its parts belong to one thread at a time.

#include <cstdint>
#include <memory>
#include <vector>

#include "qzgif/colortable.h"
#include "qzgif/gifbitmap.h"
#include "qzgif/gifframe.h"
#include "qzgif/gifparts.h"

namespace qz {

class TGIFHeader : public TQzGIFPart {
public:
    explicit TGIFHeader(TQzGifImage* GIFImage);

    // 89a when the global table is sorted or the aspect ratio is not 0.
    TQzGIFVersion GetVersion() const override;
    // Signature by the image's version ("Cannot save empty GIF" without
    // frames), screen descriptor, global table.
    void SaveToStream(plat::TStream& Stream) override;
    // Signature (case-insensitive; a 4-byte prefix is skipped once), screen
    // descriptor and global table.
    void LoadFromStream(plat::TStream& Stream) override;
    // A header: global table and the whole descriptor; a colour table:
    // Clear, then the table. Anything else raises EConvertError.
    void Assign(const plat::TObject* Source);
    // Clears the global table and zeroes the descriptor.
    void Clear();
    // Sets the packed field from the global table.
    void Prepare();

    int Width() const { return FScreenDescriptor.ScreenWidth; }
    int Height() const { return FScreenDescriptor.ScreenHeight; }
    uint8_t BackgroundColorIndex() const { return FScreenDescriptor.BackgroundColorIndex; }
    // An index not below the count of a non-empty global table becomes 0.
    void SetBackgroundColorIndex(uint8_t Value);
    int32_t BackgroundColor() const;
    void SetBackgroundColor(int32_t Value);
    uint8_t AspectRatio() const { return FScreenDescriptor.AspectRatio; }
    void SetAspectRatio(uint8_t Value) { FScreenDescriptor.AspectRatio = Value; }
    TGIFGlobalColorTable* ColorTable() const { return FColorTable.get(); }
    int BitsPerPixel() const { return FColorTable->BitsPerPixel(); }
    const TGIFScreenDescriptor& ScreenDescriptor() const { return FScreenDescriptor; }

private:
    friend class TQzGifImage;
    TGIFScreenDescriptor FScreenDescriptor {};
    std::unique_ptr<TGIFGlobalColorTable> FColorTable;
};

class TQzGifImage : public plat::TObject {
public:
    TQzGifImage();
    ~TQzGifImage() override;
    TQzGifImage(const TQzGifImage&) = delete;
    TQzGifImage& operator=(const TQzGifImage&) = delete;

    void Clear();
    // Replaces everything with the image read from the stream's position.
    // Every failure is an EQzGIFException (a stream that fails raises its
    // own error); the frames read before it stay.
    void LoadFromStream(plat::TStream& Stream);
    void LoadfromFile(const plat::String& FileName);
    void SaveToStream(plat::TStream& Stream);
    virtual void SaveToFile(const plat::String& Filename);
    // A TQzGifImage: copies of its frames (answers the last one); a
    // TGifBitmap or a TQzGIFFrame: one new frame from it. Anything else
    // raises "Object type not supported for operation".
    TQzGIFFrame* Add(plat::TObject* Source);
    void Assign(plat::TObject* Source);
    void Pack();
    void Optimize(TGIFOptimizeOptions Options);
    void OptimizeColorTable();

    // Reads the device-independent bitmap (40-byte information header,
    // palette, uncompressed bits) at the stream's position and replaces Data
    // with the bytes of a one-frame GIF of it.
    static void ConvertDIB(plat::TStream& ST, std::vector<uint8_t>& Data, bool Flip, bool Transparent);
    // The frames up to FrameIndex composited into one buffer; the single
    // frame's own bitmap for a one-frame image; nullptr without frames.
    TGifBitmap* Bitmap();
    int FrameIndex() const { return FFrameIndex; }
    void SetFrameIndex(int Value);

    int32_t EffectiveBackgroundColor() const;
    TGIFGlobalColorTable* GlobalColorTable() const { return FHeader->ColorTable(); }
    TGIFHeader& Header() { return *FHeader; }
    TQzGIFVersion Version() const;
    TGIFImageList& Frames() { return *FFrames; }
    const TGIFImageList& Frames() const { return *FFrames; }
    int ColorResolution() const;
    int BitsPerPixel() const;
    uint8_t BackgroundColorIndex() const { return FHeader->BackgroundColorIndex(); }
    void SetBackgroundColorIndex(uint8_t Value);
    int32_t BackgroundColor() const { return FHeader->BackgroundColor(); }
    void SetBackgroundColor(int32_t Value);
    uint8_t AspectRatio() const { return FHeader->AspectRatio(); }
    void SetAspectRatio(uint8_t Value);
    bool IsTransparent() const;
    int32_t DrawBackgroundColor() const { return FDrawBackgroundColor; }
    void SetDrawBackgroundColor(int32_t Value) { FDrawBackgroundColor = Value; }
    TColorReduction ColorReduction() const { return FColorReduction; }
    void SetColorReduction(TColorReduction Value) { FColorReduction = Value; }
    int ReductionBits() const { return FReductionBits; }
    // "Invalid Bits Per Pixel value" outside 3..8.
    void SetReductionBits(int Value);
    TDitherMode DitherMode() const { return FDitherMode; }
    void SetDitherMode(TDitherMode Value) { FDitherMode = Value; }
    int Width() const { return FHeader->Width(); }
    int Height() const { return FHeader->Height(); }
    // The logical screen never shrinks below a frame: the value is raised to
    // every frame's right (bottom) edge; values outside 0..65535 count as 0.
    void SetWidth(int Value);
    void SetHeight(int Value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value) { FTransparent = Value; }
    bool Empty() const { return FFrames->Count() == 0; }
    TGIFPalette Palette();
    // How many times the animation plays (0: without end); 1 without a loop
    // extension.
    int LoopCount() const;

    // Drops the composite bitmap; compositing starts again from frame 0.
    void DropBitmap();
    void DropPalette() { FGlobalPalette.Reset(); }

    bool Modified = false;

private:
    friend class TQzGIFFrame;
    void AssignImage(TQzGifImage& Source);
    void CompositeTo(int Index);
    void ApplyDisposal(TQzGIFFrame& Previous, bool CurrentTransparent);
    void DrawFrame(TQzGIFFrame& Frame);
    // The value (0 outside 0..65535) raised to every frame's right edge
    // (Across) or bottom edge.
    int CoveringSize(int Value, bool Across) const;

    std::unique_ptr<TGIFImageList> FFrames;
    std::unique_ptr<TGIFHeader> FHeader;
    TGIFPalette FGlobalPalette;
    TColorReduction FColorReduction = TColorReduction::rmQuantize;
    int FReductionBits = 8;
    std::unique_ptr<TGifBitmap> FBitmap;
    int32_t FDrawBackgroundColor = clNoneColor;
    TDitherMode FDitherMode = TDitherMode::dmFloydSteinberg;
    bool FTransparent = true;
    int FFrameIndex = -1;
    bool IsInsideGetPalette = false;
};

} // namespace qz
