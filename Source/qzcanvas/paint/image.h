#pragma once
// A decoded or vector image with its source bytes. The base recognises the
// source format; back ends decode by it. Callers construct images through
// the canvas class's ImageClass.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/core/streams.h"
#include "platform/text/ustring.h"
#include "qzcanvas/canvas/classhandle.h"
#include "qzcanvas/canvas/drawtypes.h"
#include "qzcanvas/canvas/styletypes.h"

namespace qz {

class TQzImage;
class TQzMetaList;

// The source format by its first bytes.
enum class TQzImageFormat : uint8_t {
    ifUnknown = 0,
    ifBMP = 2, // "BM"
    ifJPEG = 3, // FF D8
    ifPNG = 4, // 89 "PNG" 0D
    ifGIF = 5, // "GIF"
    ifSVG = 6, // "<svg" in any letter case, or "<?xml"
    ifICO = 7, // 00 00 01 00
    ifTIFF = 8, // "II" or "MM"
};

// The class handle of an image class; Of<T>() names T, which has a default
// constructor. The loading forms construct and then load through the
// image's virtual loaders, so a back end's decoder runs.
class TQzImageClassType : public TQzClassHandle<TQzImageClassType, TQzImage> {
public:
    virtual std::unique_ptr<TQzImage> Create() const = 0;
    // Loads s unless it is empty.
    std::unique_ptr<TQzImage> CreateFromText(const plat::String& s) const;
    // Loads ABytes unless they are empty.
    std::unique_ptr<TQzImage> CreateFromBytes(const TQzBytes& ABytes) const;

    template <class T> class TFor;

protected:
    ~TQzImageClassType() = default;
};
using TQzImageClass = const TQzImageClassType*;

class TQzImage : public TBaseQzImage {
public:
    TQzImage();
    ~TQzImage() override;
    TQzImage(const TQzImage&) = delete;
    TQzImage& operator=(const TQzImage&) = delete;

    TQzImageClass ClassType() const { return FClassType; }

    // The source bytes; nil in the base. Not owned by the caller.
    virtual plat::TStream* GetStream() { return nullptr; }
    virtual bool Loaded() const { return FLoaded; }
    // s in the system's 8-bit code page, cut to Length(s) bytes, through
    // LoadFromBytes; for inline SVG markup.
    virtual void LoadFromText(const plat::String& s);
    // The base only recognises the format; back ends call it first and then
    // decode. The option is the back end's.
    virtual void LoadFromBytes(const TQzBytes& ABytes, bool AOption);
    // Advances an animation; true when the visible frame changed.
    virtual bool NextFrame(int32_t ElapsedMs);
    // Makes the current frame active before drawing.
    virtual void SelectFrame() { }

    // The bytes of GetStream: a memory stream's own bytes, any other stream
    // read from its start; empty without a stream.
    TQzBytes AsBytes();
    // The image becomes the picture of the display list (owned from now
    // on), AWidth x AHeight pixels, and counts as loaded.
    void SetMetaSource(std::unique_ptr<TQzMetaList> AList, int32_t AWidth, int32_t AHeight);
    // As SetMetaSource for a picture whose size is known before it is
    // drawn: Render makes the list when it is first asked for (once, also
    // when several threads ask at once). A render that raises or gives
    // nothing leaves the image its size and no picture.
    void SetMetaRender(std::function<std::unique_ptr<TQzMetaList>()> Render, int32_t AWidth, int32_t AHeight);
    // A picture waits to be made.
    bool RenderPending() const { return FRenderPending.load(std::memory_order_acquire); }
    // A loader thread is filling the image (LoadState 1): nothing else reads
    // or changes it until the state moves on.
    bool Loading() const { return LoadState.load(std::memory_order_acquire) == 1; }

    // Each needs more than 5 bytes.
    static bool IsJPEG(const TQzBytes& Bytes);
    static bool IsPNG(const TQzBytes& Bytes);
    static bool IsGIF(const TQzBytes& Bytes);
    static bool IsBMP(const TQzBytes& Bytes);
    static bool IsSVG(const TQzBytes& Bytes);
    // Sets Format at the first match (JPEG, PNG, GIF, BMP, SVG/XML, ICO,
    // TIFF); 5 bytes or fewer, or no match, leave it unchanged.
    void DetectFormat(const TQzBytes& Bytes);

    // The display list of a vector image: one of its own, or one lent by
    // its owner (a recorded page), which the image never frees. Setting
    // either kind lets an earlier own list go.
    TQzMetaList* MetaList() const
    {
        if (RenderPending())
            RenderNow();
        return FOwnList ? FOwnList.get() : FSharedList;
    }
    bool SharedList() const { return FSharedList != nullptr; }
    void SetMetaList(std::unique_ptr<TQzMetaList> List);
    void ShareMetaList(TQzMetaList* List);

    bool IsVector = false; // holds MetaList instead of pixels
    bool Animated = false;
    int32_t TotalDuration = 0; // ms, sum of the frame delays
    // 0 none, 1 loading, 2 loaded, 3 failed. A loader thread fills an image
    // in state 1 and then publishes it by storing 2 or 3 (release): readers
    // on other threads look at the state (acquire) before anything else.
    std::atomic<uint8_t> LoadState { 0 };
    TQzImageFormat Format = TQzImageFormat::ifUnknown;
    // The address of an image made by reference, without data, for canvases
    // that draw images as links (qcfSupportsImageRef).
    plat::String Url;

protected:
    bool FLoaded = false;

private:
    friend class TQzClassHandle<TQzImageClassType, TQzImage>;
    void RenderNow() const;
    void DropRender();

    TQzImageClass FClassType;
    mutable std::unique_ptr<TQzMetaList> FOwnList;
    TQzMetaList* FSharedList = nullptr;
    // The picture SetMetaRender left to make; FRenderLock orders the making.
    mutable std::function<std::unique_ptr<TQzMetaList>()> FRender;
    mutable std::atomic<bool> FRenderPending { false };
    mutable std::mutex FRenderLock;
};

using TQzImageRef = plat::TEntryRef<TQzImage>;

template <class T> class TQzImageClassType::TFor final : public TQzImageClassType {
public:
    std::unique_ptr<TQzImage> Create() const override { return Stamp(std::make_unique<T>()); }
};

} // namespace qz
