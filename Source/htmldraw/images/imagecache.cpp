// The document's image cache: URLs resolved into shared images (data URIs,
// virtual sources, the background loader, the host's events, local files
// and the URL resolver), the files read for them, and freeing the images
// again.

#include <cmath>
#include <filesystem>
#include <system_error>
#include <utility>

#include "htmldraw/document/document.h"
#include "htmldraw/document/global.h"
#include "htmlcss/value/background.h"
#include "htmldraw/style/elementstyle.h"
#include "htmlpars/xpath/xpath.h"
#include "platform/text/codepage.h"
#include "platform/core/debuglog.h"
#include "platform/core/exceptions.h"
#include "platform/core/streams.h"
#include "qzcanvas/bitmap/bmpfile.h"
#include "qzcanvas/paint/imagelist.h"
#include "qzutils/base64.h"
#include "qzutils/checksum.h"
#include "qzutils/strutils.h"
#include "qzutils/textfiles.h"
#include "qzutils/urlutils.h"

namespace qz {

namespace {

bool NamesSVG(const plat::String& Url)
{
    return plat::LowerCase(Url).find(u".svg") != plat::String::npos;
}

bool StartsMarkup(plat::StringView Payload)
{
    return Payload.starts_with(u"<svg") || Payload.starts_with(u"<?xml");
}

// The payload of a data URI and whether it is Base64 text. The forms
// ";base64," and ";utf8," are read where they stand (after the first ";");
// any other URI has its payload after the first ",", Base64 when the media
// part ends in ";base64", else URL-encoded text.
struct TDataPayload {
    plat::String Text;
    bool Base64 = false;
};

TDataPayload DataPayload(const plat::String& Url)
{
    const size_t semi = Url.find(u';');
    const size_t p = semi == plat::String::npos ? 0 : semi + 1;
    const plat::StringView at = plat::StringView(Url).substr(std::min(p, Url.size()));
    if (at.starts_with(u"bas") && p + 7 < Url.size())
        return { Url.substr(p + 7), true };
    const size_t comma = Url.find(u',', at.starts_with(u"ut") ? p : 0);
    if (comma == plat::String::npos)
        return { {}, false };
    if (!at.starts_with(u"ut") && plat::StringView(Url).substr(0, comma).ends_with(u";base64"))
        return { Url.substr(comma + 1), true };
    return { URLDecodeUTF8(plat::StringView(Url).substr(comma + 1)), false };
}

} // namespace

// ---------------------------------------------------------------------------
// The cache

TQzImage* TQzDocument::CacheImage(const plat::String& Key, TQzImage* Image)
{
    // A host's image object is cached like the document's own: the cache
    // owns it from here on.
    return CacheImage(Key, std::unique_ptr<TQzImage>(Image));
}

TQzImage* TQzDocument::CacheImage(const plat::String& Key, std::unique_ptr<TQzImage> Image)
{
    // The animation thread walks the cache for animated images.
    const auto guard = LockAnimations();
    // A key already listed keeps its image and frees the one given.
    return ImageCache->Image(ImageCache->AddImage(Key, std::move(Image)));
}

TQzImage* TQzDocument::DataImage(const plat::String& Url)
{
    const TDataPayload payload = DataPayload(Url);
    const plat::String head = payload.Text.substr(0, 1024);
    const plat::String key = plat::IntToStr(int64_t(StrCRC32(head.c_str()))) + payload.Text.substr(0, 100);
    if (TQzImage* cached = ImageCache->FindImage(key))
        return cached;
    std::unique_ptr<TQzImage> image;
    TQzBytes bytes;
    plat::String text;
    try {
        if (!payload.Base64 && StartsMarkup(payload.Text)) {
            text = payload.Text;
            image = FCanvasClass->ImageClass()->CreateFromText(text);
        } else {
            if (payload.Base64)
                bytes = Base64ToBytes(payload.Text);
            else {
                const std::string utf8 = plat::StringToUTF8(payload.Text);
                bytes.assign(utf8.begin(), utf8.end());
            }
            image = FCanvasClass->ImageClass()->CreateFromBytes(bytes);
        }
        image->LoadState = 2;
        if (image->Format == TQzImageFormat::ifSVG)
            RenderMarkupImage(image.get(), bytes, text);
        else if (!image->Loaded())
            throw plat::EImageError(u"The image cannot be decoded");
    } catch (const std::exception& e) {
        image = BrokenImage(u"in a data: address", e);
    }
    return CacheImage(key, std::move(image));
}

std::unique_ptr<TQzImage> TQzDocument::BrokenImage(plat::StringView Source, const std::exception& Error)
{
    const auto* own = dynamic_cast<const plat::Exception*>(&Error);
    plat::DebugOutput(u"QzDocument: the image " + plat::String(Source) + u" cannot be read: "
        + (own ? own->Message() : plat::UTF8ToString(Error.what())));
    std::unique_ptr<TQzImage> image = FCanvasClass->ImageClass()->Create();
    image->LoadState = 3;
    return image;
}

std::unique_ptr<TQzImage> TQzDocument::ImageFromBytes(const plat::String& Url, const TQzBytes& Bytes)
{
    std::unique_ptr<TQzImage> image = FCanvasClass->ImageClass()->Create();
    if (NamesSVG(Url))
        RenderMarkupImage(image.get(), Bytes, {});
    else {
        image->LoadFromBytes(Bytes, false);
        if (!image->Loaded())
            throw plat::EImageError(u"The image cannot be decoded");
    }
    image->LoadState = 2;
    return image;
}

// Nothing for a file the page may not read or that is not there; a file
// that does not decode raises.
TQzImage* TQzDocument::LocalFileImage(const plat::String& Url)
{
    TQzBytes bytes;
    try {
        const plat::String folder = CurrentFile().empty()
            ? ProgramFolder()
            : plat::UTF8ToString(std::filesystem::path(plat::StringToUTF8(CurrentFile())).parent_path().string());
        // A page names files inside its folder only, unless the host allows
        // more (the policy).
        const plat::String path = FilePolicy.LocalPath(folder, Url);
        std::error_code ec;
        if (path.empty() || !std::filesystem::is_regular_file(plat::StringToUTF8(path), ec))
            return nullptr;
        bytes = ImageFiletoBytes(path);
    } catch (const std::exception&) {
        return nullptr;
    }
    if (bytes.empty())
        return nullptr;
    return CacheImage(Url, ImageFromBytes(Url, bytes));
}

TQzImage* TQzDocument::GetImage(const plat::String& Url, TElement* Element, bool SetURLOnly)
{
    if (!ImageCache) {
        const auto guard = LockAnimations();
        ImageCache = std::make_unique<TQzImages>();
    }
    if (StrStartsWith(Url, u"data:"))
        return DataImage(Url);
    if (TQzImage* cached = ImageCache->FindImage(Url))
        return cached;
    try {
        return ReadImage(Url, Element, SetURLOnly);
    } catch (const std::exception& e) {
        // Kept, so that the address is not read again.
        return CacheImage(Url, BrokenImage(Url, e));
    }
}

TQzImage* TQzDocument::ReadImage(const plat::String& Url, TElement* Element, bool SetURLOnly)
{
    TQzGlobal& global = QzGlobal();
    if (global.IsVirtualImage(Url)) {
        TQzBytes bytes;
        if (global.GetImage(this, Url, bytes)) {
            std::unique_ptr<TQzImage> image = FCanvasClass->ImageClass()->CreateFromBytes(bytes);
            if (image->Format == TQzImageFormat::ifSVG)
                RenderMarkupImage(image.get(), bytes, {});
            else if (!image->Loaded())
                throw plat::EImageError(u"The image cannot be decoded");
            image->LoadState = 2;
            return CacheImage(Url, std::move(image));
        }
    }
    if (BackgroundImageLoading) {
        TQzImage* image = CacheImage(Url, FCanvasClass->ImageClass()->CreateFromText({}));
        global.LoadImage(this, Url, image, false);
        return image;
    }
    if (OnGetImageObject)
        if (TQzImage* image = OnGetImageObject(this, Url, Element)) {
            image->LoadState = 2;
            return CacheImage(Url, image);
        }
    if (SetURLOnly) {
        std::unique_ptr<TQzImage> image = FCanvasClass->ImageClass()->Create();
        image->Url = Url;
        return CacheImage(Url, std::move(image));
    }
    if (OnGetImage) {
        const TQzBytes bytes = OnGetImage(this, Url, Element);
        if (!bytes.empty())
            return CacheImage(Url, ImageFromBytes(Url, bytes));
    } else if (!OnGetUrl)
        if (TQzImage* image = LocalFileImage(Url))
            return image;
    const plat::String text = GetURL(Url, Element);
    std::unique_ptr<TQzImage> image = FCanvasClass->ImageClass()->Create();
    if (!text.empty()) {
        if (NamesSVG(Url))
            RenderMarkupImage(image.get(), {}, text);
        else {
            image->LoadFromText(text);
            if (!image->Loaded())
                throw plat::EImageError(u"The image cannot be decoded");
        }
        image->LoadState = 2;
    }
    return CacheImage(Url, std::move(image));
}

// ---------------------------------------------------------------------------
// Files

TQzBytes TQzDocument::ImageFiletoBytes(const plat::String& FileName)
{
    if (plat::Trim(FileName).empty())
        return {};
    try {
        const std::string raw = FileToRawString(FileName);
        TQzBytes bytes(raw.begin(), raw.end());
        const plat::String ext = plat::LowerCase(plat::UTF8ToString(
            std::filesystem::path(plat::StringToUTF8(FileName)).extension().string()));
        // Bitmaps of every depth go out as 24 bits a pixel, the form the
        // drawing back ends all read.
        if (ext == u".bmp")
            bytes = WriteBMP24(ReadBMPFile(bytes));
        return bytes;
    } catch (const std::exception&) {
        return {};
    }
}

plat::String TQzDocument::ImageFiletoString(const plat::String& FileName)
{
    if (FileName.empty())
        return {};
    try {
        return plat::AnsiToString(FileToRawString(FileName));
    } catch (const std::exception&) {
        return {};
    }
}

TQzBytes TQzDocument::ImageListItemtoBytes(plat::TObject* ImageList, int Index)
{
    return FCanvasClass->ImageListItemtoBytes(ImageList, Index);
}

// ---------------------------------------------------------------------------
// Freeing the images

void TQzDocument::ClearSharedImages()
{
    // Backgrounds and image elements hold the images by handles, which read
    // as null once the cache goes: they ask the new cache when they next
    // lay out or paint. No load of the document may go on filling an image
    // about to be freed.
    if (TQzGlobal* global = QzGlobalIfExists())
        global->UnsubscribeLoads(this);
    std::unique_ptr<TQzImages> old;
    {
        const auto guard = LockAnimations();
        if (ImageCache)
            old = std::exchange(ImageCache, std::make_unique<TQzImages>());
    }
    // Freed outside the animation lock: an image still waiting for a load
    // has the loader forget it, which waits for the loader's own lock.
    old.reset();
}

void TQzDocument::ResetImageCache()
{
    if (ImageCache)
        ClearSharedImages();
}

bool TQzDocument::AllImagesLoaded() const
{
    const TQzGlobal* global = QzGlobalIfExists();
    return !global || !global->ImageLoader() || !ImagesLoading();
}

// ---------------------------------------------------------------------------
// Embedding

namespace {

plat::String MediaType(TQzImageFormat Format)
{
    switch (Format) {
    case TQzImageFormat::ifJPEG:
        return u"jpeg";
    case TQzImageFormat::ifPNG:
        return u"png";
    case TQzImageFormat::ifGIF:
        return u"gif";
    case TQzImageFormat::ifSVG:
        return u"svg";
    default:
        return u"bitmap";
    }
}

} // namespace

void TQzDocument::EmbedAllImages()
{
    const plat::IPtr<IQzNodeList> images = XPath(u"//img");
    for (int i = 0; i < images->GetCount(); ++i) {
        TElement* img = ElementCast(images->GetNode(i));
        if (!img || !img->InlinePrefix().empty())
            continue;
        TQzImage* image = img->ShownImage();
        if (!image || !image->Loaded())
            continue;
        const plat::String prefix = u"data:image/" + MediaType(image->Format) + u";base64,";
        img->SetInlinePrefix(prefix);
        img->SetAttr(u"src", prefix + FastBase64Encode(image->AsBytes()));
    }
}

} // namespace qz
