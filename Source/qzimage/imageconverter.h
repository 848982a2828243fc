#pragma once
// The one image converter of the process: raster bytes to bitmap data and
// back, documents to PNG and to paged SVG, SVG to a vector page, and colour
// keys made transparent. The unit's start-up registers it with
// TQzDocumentConverter.
//
// The decoders hand out pixels in the layout the platform's codec classes
// give for each source (see TGPPixelFormat): 24-bit blue-green-red for
// colour JPEGs and RGB PNGs, 32-bit straight ARGB for PNGs with alpha and
// for palette images (each index replaced by its palette entry), 8-bit for
// grey JPEGs. Metafiles are read into SVG (see metafiles.h) and SVG is
// written as an enhanced metafile of vectors (see emfwriter.h).

#include <cstdint>
#include <mutex>

#include "qzcanvas/canvas/canvasclass.h"
#include "qzcanvas/export/docconverter.h"

namespace qz {

// The pixel formats decoding meets and encoding makes, as the platform's
// codecs name them.
enum class TGPPixelFormat : uint8_t {
    gpf1bppIndexed,
    gpf4bppIndexed,
    gpf8bppIndexed,
    gpf16bppRGB555,
    gpf24bppRGB,
    gpf32bppARGB,
    gpf32bppCMYK,
    gpf48bppRGB,
    gpf64bppARGB,
    gpfOther,
};

// The bit count of bitmap data of the format; 0 for a format outside the
// table (64-bit ARGB, anything else).
int32_t GPPixelFormatBits(TGPPixelFormat Format);
// The format bitmap data of Bits is encoded from; gpfOther for a bit count
// outside the table (32 bits are ARGB, never CMYK).
TGPPixelFormat GPPixelFormatOf(int32_t Bits);

// The size an image of W x H gets under the limits (0: none): first the
// width, then the height, each side rounded to nearest, halves to even.
void FitImageSize(int32_t& W, int32_t& H, int32_t MaxWidth, int32_t MaxHeight);

class TQzImageConverter : public plat::TInterfacedObject, public IQzImageConverter {
public:
    TQzImageConverter();

    // The canvas class documents are rendered with (the default canvas).
    TQzCanvasClass CanvasClass;

    // The "svg" element of the enhanced metafile (gzip-compressed too), at
    // Width x Height (its own size when below 1), AStyle its style; with
    // ATextOnly only the texts it draws, one line each. Empty for no bytes;
    // EImageError for bytes that are no readable metafile.
    plat::String EMFtoSVG(plat::TObject* Sender, const TQzBytes& PictData, int32_t Width, int32_t Height,
        const plat::String& AStyle, bool ATextOnly) override;
    void MakeTransparent(plat::TObject* Sender, TQzBytes& Data, plat::String& Ext, uint32_t TransparentColor) override;
    bool DecodeJPEG(const TQzBytes& Data, std::unique_ptr<TQzBitmapData>& Res) override;
    // Not supported: false.
    bool DecodeJPEG2000(const TQzBytes& Data) override;
    bool DecodePNG(const TQzBytes& Data, std::unique_ptr<TQzBitmapData>& Res) override;
    bool DecodeGIF(const TQzBytes& Data, std::unique_ptr<TQzBitmapData>& Res) override;
    // 8-bit data becomes a palette PNG of 256 greys (index i is grey i); 1-
    // and 4-bit data palette PNGs of the codecs' default palettes; 16-bit
    // 5-5-5 data an RGB PNG; 48-bit data a 16-bit RGB PNG.
    bool EncodePNG(TQzBitmapData& ABitmap, TQzBytes& Res) override;
    // At the codec's default quality (75); indexed data as greys.
    bool EncodeJPEG(TQzBitmapData& ABitmap, TQzBytes& Res) override;
    // One conversion at a time in the process. PagedMedia: the document's
    // view laid out at PageWidth x PageHeight and drawn scaled to the
    // fitted size. Otherwise: the document printed (its own page size) and
    // its first page replayed over white at the fitted size.
    bool HTMLtoPNG(plat::TObject* Sender, const plat::String& HTML, int32_t MaxWidth, int32_t MaxHeight,
        int32_t PageWidth, int32_t PageHeight, const TQzGetImageData& OnGetImage, TQzBytes& Res,
        bool PagedMedia) override;
    // As EMFtoSVG for a Windows metafile, gzip-compressed (WMZ) or plain,
    // or a compressed enhanced metafile.
    plat::String WMZtoSVG(plat::TObject* Sender, const TQzBytes& PictData, int32_t Width, int32_t Height,
        const plat::String& AStyle) override;
    // The SVG markup laid out at Width (and Height, or its content height
    // when Height < 1, handed back) as an enhanced metafile of Width x
    // Height pixels: its shapes, text and images as records. Empty when a
    // side is below 1.
    TQzBytes SVGtoEMF(plat::TObject* Sender, const plat::String& SVG, int32_t& Width, int32_t& Height) override;
    // "<style>" Style, the white-space rule and the SVG canvas's text
    // classes "</style><body>", then one "<div class=\"part\">" per page;
    // empty unless Paged.
    plat::String HTMLtoSVG(
        const plat::String& HTML, const plat::String& Style, int32_t Width, int32_t Height, bool Paged) override;

private:
    std::mutex FSection;
};

} // namespace qz
