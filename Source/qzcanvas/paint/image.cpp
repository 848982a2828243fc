/*
 * Recognises image formats by their first bytes and keeps the display list of a vector image,
 * which is owned, lent or still to be made. A list to be made later is stored as a function with a
 * pending flag; MetaList sees the flag and calls RenderNow, which runs the function once under a
 * lock. Setting another list first drops a pending render, so a late picture cannot replace a
 * newer one.
 */
#include "qzcanvas/paint/image.h"

#include <algorithm>

#include "platform/text/codepage.h"
#include "qzcanvas/record/metalist.h"

namespace qz {

std::unique_ptr<TQzImage> TQzImageClassType::CreateFromText(const plat::String& s) const
{
    std::unique_ptr<TQzImage> image = Create();
    if (!s.empty())
        image->LoadFromText(s);
    return image;
}

std::unique_ptr<TQzImage> TQzImageClassType::CreateFromBytes(const TQzBytes& ABytes) const
{
    std::unique_ptr<TQzImage> image = Create();
    if (!ABytes.empty())
        image->LoadFromBytes(ABytes, false);
    return image;
}

TQzImage::TQzImage()
    : FClassType(TQzImageClassType::Of<TQzImage>())
{
}

TQzImage::~TQzImage() = default;

void TQzImage::SetMetaList(std::unique_ptr<TQzMetaList> List)
{
    DropRender();
    FOwnList = std::move(List);
    // MetaList falls back to the shared list when there is no own one, so without this a null List
    // would bring the lent list back.
    FSharedList = nullptr;
}

void TQzImage::ShareMetaList(TQzMetaList* List)
{
    DropRender();
    // MetaList prefers an own list, which would hide the lent one if it stayed.
    FOwnList.reset();
    FSharedList = List;
}

void TQzImage::DropRender()
{
    if (!RenderPending())
        return;
    // Waits for a render running on another thread; the list it leaves is then replaced by the
    // caller.
    const std::lock_guard<std::mutex> guard(FRenderLock);
    FRender = nullptr;
    FRenderPending.store(false, std::memory_order_release);
}

void TQzImage::SetMetaRender(std::function<std::unique_ptr<TQzMetaList>()> Render, int32_t AWidth, int32_t AHeight)
{
    SetMetaList(nullptr);
    IsVector = true;
    Width = AWidth;
    Height = AHeight;
    FLoaded = true;
    // Without a function the image still has its size and counts as loaded, but has no picture.
    if (!Render)
        return;
    const std::lock_guard<std::mutex> guard(FRenderLock);
    FRender = std::move(Render);
    FRenderPending.store(true, std::memory_order_release);
}

void TQzImage::RenderNow() const
{
    const std::lock_guard<std::mutex> guard(FRenderLock);
    // Of two threads that both saw the flag, the second gets the lock after the list is made and
    // leaves here.
    if (!FRenderPending.load(std::memory_order_relaxed))
        return;
    // Taken out first: what the render holds (a whole private document)
    // goes with it, whatever it gives.
    const std::function<std::unique_ptr<TQzMetaList>()> render = std::move(FRender);
    FRender = nullptr;
    try {
        // Runs with FRenderLock held, and that mutex is not recursive: the function must not ask
        // this same image for its MetaList.
        FOwnList = render();
    } catch (...) {
        // A picture that cannot be made draws nothing, as a damaged PNG
        // keeps its box and shows no pixels.
        FOwnList.reset();
    }
    // Cleared last: once MetaList sees false it reads FOwnList without the lock, so the list must
    // already be in place.
    FRenderPending.store(false, std::memory_order_release);
}

void TQzImage::LoadFromText(const plat::String& s)
{
    std::string ansi = plat::StringToAnsi(s);
    // A code page may need several bytes for a character: 10 characters that become 12 bytes keep
    // the first 10.
    if (ansi.size() > s.size())
        ansi.resize(s.size());
    LoadFromBytes(TQzBytes(ansi.begin(), ansi.end()), false);
}

void TQzImage::LoadFromBytes(const TQzBytes& ABytes, bool)
{
    // FLoaded is left alone, so recognising a format does not make the image count as loaded.
    DetectFormat(ABytes);
}

bool TQzImage::NextFrame(int32_t)
{
    return false;
}

void TQzImage::SetMetaSource(std::unique_ptr<TQzMetaList> AList, int32_t AWidth, int32_t AHeight)
{
    SetMetaList(std::move(AList));
    IsVector = true;
    Width = AWidth;
    Height = AHeight;
    FLoaded = true;
}

TQzBytes TQzImage::AsBytes()
{
    plat::TStream* stream = GetStream();
    if (!stream)
        return {};
    if (auto* mem = dynamic_cast<plat::TMemoryStream*>(stream)) {
        const std::vector<uint8_t>& b = mem->Bytes();
        // The smaller size wins: a 4096-byte buffer whose stream reports 1000 gives 1000 bytes.
        // The stream's position is not touched.
        return TQzBytes(b.begin(), b.begin() + std::min<int64_t>(int64_t(b.size()), mem->Size()));
    }
    const int64_t size = stream->Size();
    TQzBytes bytes(size_t(size > 0 ? size : 0));
    // Other streams are moved to their start, and the old position is not restored.
    stream->SetPosition(0);
    if (!bytes.empty())
        stream->ReadBuffer(bytes.data(), int64_t(bytes.size()));
    return bytes;
}

namespace {

bool StartsWith(const TQzBytes& b, std::initializer_list<uint8_t> prefix)
{
    // The size test also keeps std::equal inside b: at least 6 bytes are there, and the longest
    // prefix used has 5.
    return b.size() > 5 && std::equal(prefix.begin(), prefix.end(), b.begin());
}

uint8_t Lower(uint8_t c)
{
    return c >= 'A' && c <= 'Z' ? uint8_t(c + 32) : c;
}

} // namespace

bool TQzImage::IsJPEG(const TQzBytes& Bytes)
{
    return StartsWith(Bytes, { 0xFF, 0xD8 });
}

bool TQzImage::IsPNG(const TQzBytes& Bytes)
{
    return StartsWith(Bytes, { 0x89, 'P', 'N', 'G', 0x0D });
}

bool TQzImage::IsGIF(const TQzBytes& Bytes)
{
    return StartsWith(Bytes, { 'G', 'I', 'F' });
}

bool TQzImage::IsBMP(const TQzBytes& Bytes)
{
    return StartsWith(Bytes, { 'B', 'M' });
}

bool TQzImage::IsSVG(const TQzBytes& Bytes)
{
    if (Bytes.size() <= 5)
        return false;
    // The markup must begin at the first byte, and any XML declaration counts as SVG whatever
    // document follows.
    return (Bytes[0] == '<' && Lower(Bytes[1]) == 's' && Lower(Bytes[2]) == 'v' && Lower(Bytes[3]) == 'g')
        || StartsWith(Bytes, { '<', '?', 'x', 'm', 'l' });
}

void TQzImage::DetectFormat(const TQzBytes& Bytes)
{
    if (Bytes.size() <= 5)
        return;
    // The prefixes tested here all differ in their first byte, so at most one format fits and the
    // order does not affect the result.
    if (IsJPEG(Bytes))
        Format = TQzImageFormat::ifJPEG;
    else if (IsPNG(Bytes))
        Format = TQzImageFormat::ifPNG;
    else if (IsGIF(Bytes))
        Format = TQzImageFormat::ifGIF;
    else if (IsBMP(Bytes))
        Format = TQzImageFormat::ifBMP;
    else if (IsSVG(Bytes))
        Format = TQzImageFormat::ifSVG;
    else if (StartsWith(Bytes, { 0x00, 0x00, 0x01, 0x00 }))
        Format = TQzImageFormat::ifICO;
    else if (StartsWith(Bytes, { 'I', 'I' }) || StartsWith(Bytes, { 'M', 'M' }))
        Format = TQzImageFormat::ifTIFF;
}

} // namespace qz
