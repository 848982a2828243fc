#pragma once
// Document converters (other formats into HTML or plain text, chosen by file
// type), the one format qualifier that recognises a format from a stream's
// content, and the one image converter of the process (raster codecs and
// conversions between HTML, SVG and metafiles). The library declares the
// interfaces and keeps the registrations; it registers none itself.

#include <cstdint>
#include <functional>
#include <memory>
#include <typeinfo>

#include "platform/core/object.h"
#include "platform/core/streams.h"
#include "platform/text/ustring.h"
#include "qzcanvas/bitmap/bitmapdata.h"
#include "qzcanvas/canvas/drawtypes.h"
#include "qzutils/faststring.h"
#include "qzutils/objectlist.h"

namespace qz {

// Receives the text a converter extracts, piece by piece; false stops it.
using TQzTextCallback = std::function<bool(plat::TObject* Sender, const TFastString& AText)>;
// A converter's progress event; the registry always passes none.
using TQzConvertEvent = std::function<void(plat::TObject* Sender)>;
// Identifies a converter by the document class it converts for.
using TQzDocumentClass = const std::type_info*;

class IQzDocumentConverter : public virtual plat::IInterface {
public:
    virtual plat::String ConvertFileToHTML(const plat::String& AFileName, const TQzConvertEvent& AEvent) = 0;
    virtual plat::String ConvertStreamToHTML(plat::TStream& AStream, const TQzConvertEvent& AEvent) = 0;
    virtual plat::String ConvertStreamToText(
        plat::TStream& AStream, const TQzConvertEvent& AEvent, const TQzTextCallback& AOnText)
        = 0;
    virtual TQzDocumentClass DocumentClass() = 0;

protected:
    ~IQzDocumentConverter() = default;
};
using IQzDocumentConverterPtr = plat::IPtr<IQzDocumentConverter>;

class IQzDocumentFormatQualifier : public virtual plat::IInterface {
public:
    // The format name of the stream's content; empty when not recognised.
    virtual plat::String GetDocumentFormat(plat::TStream& AStream) = 0;

protected:
    ~IQzDocumentFormatQualifier() = default;
};
using IQzDocumentFormatQualifierPtr = plat::IPtr<IQzDocumentFormatQualifier>;

// The bytes of the image at a URL.
using TQzGetImageData = std::function<TQzBytes(plat::TObject* Sender, const plat::String& URL)>;

class IQzImageConverter : public virtual plat::IInterface {
public:
    // Markup showing an enhanced metafile.
    virtual plat::String EMFtoSVG(plat::TObject* Sender, const TQzBytes& PictData, int32_t Width, int32_t Height,
        const plat::String& AStyle, bool ATextOnly)
        = 0;
    // JPEG data with a colour other than 0 made transparent comes back as
    // PNG data (Ext "PNG"); anything else stays.
    virtual void MakeTransparent(plat::TObject* Sender, TQzBytes& Data, plat::String& Ext, uint32_t TransparentColor)
        = 0;
    virtual bool DecodeJPEG(const TQzBytes& Data, std::unique_ptr<TQzBitmapData>& Res) = 0;
    virtual bool DecodeJPEG2000(const TQzBytes& Data) = 0;
    virtual bool DecodePNG(const TQzBytes& Data, std::unique_ptr<TQzBitmapData>& Res) = 0;
    virtual bool DecodeGIF(const TQzBytes& Data, std::unique_ptr<TQzBitmapData>& Res) = 0;
    virtual bool EncodePNG(TQzBitmapData& ABitmap, TQzBytes& Res) = 0;
    virtual bool EncodeJPEG(TQzBitmapData& ABitmap, TQzBytes& Res) = 0;
    virtual bool HTMLtoPNG(plat::TObject* Sender, const plat::String& HTML, int32_t MaxWidth, int32_t MaxHeight,
        int32_t PageWidth, int32_t PageHeight, const TQzGetImageData& OnGetImage, TQzBytes& Res, bool PagedMedia)
        = 0;
    virtual plat::String WMZtoSVG(
        plat::TObject* Sender, const TQzBytes& PictData, int32_t Width, int32_t Height, const plat::String& AStyle)
        = 0;
    virtual TQzBytes SVGtoEMF(plat::TObject* Sender, const plat::String& SVG, int32_t& Width, int32_t& Height) = 0;
    // Page by page when Paged; empty otherwise.
    virtual plat::String HTMLtoSVG(
        const plat::String& HTML, const plat::String& Style, int32_t Width, int32_t Height, bool Paged)
        = 0;

protected:
    ~IQzImageConverter() = default;
};
using IQzImageConverterPtr = plat::IPtr<IQzImageConverter>;

class TQzDocumentConverterRec : public plat::TObject {
public:
    plat::String FileType; // the format name
    plat::String FileExt;
    plat::String Name; // for display
    IQzDocumentConverterPtr Converter;
};

// The registry: its entries (owned) and the format qualifier. All
// operations are class-level; the registry exists from the first
// registration until the drawing unit shuts down.
class TQzDocumentConverter : public TQzObjectListOf<TQzDocumentConverterRec> {
public:
    TQzDocumentConverter();

    // Replaces the converter of the entry with exactly this file type, or
    // appends an entry.
    static void RegisterConverter(const plat::String& AFileType, const plat::String& AFileExt,
        const plat::String& AName, IQzDocumentConverterPtr AConverter);
    // Removes the first entry whose converter is for ADocumentClass.
    static void UnRegisterConverter(TQzDocumentClass ADocumentClass);
    static void RegisterFormatQualifier(IQzDocumentFormatQualifierPtr AQualifier);
    static int32_t ConverterCount();
    // EListError outside 0 .. ConverterCount - 1.
    static TQzDocumentConverterRec* Converters(int32_t Index);
    // The converter of the first entry whose file type equals AFileFormat
    // ignoring case.
    static IQzDocumentConverterPtr GetConverter(plat::StringView AFileFormat);
    // What the qualifier reports for the stream; empty without one.
    static plat::String GetStreamFormat(plat::TStream& ADocument);
    // GetStreamFormat of the file; empty on any error.
    static plat::String GetFileFormat(const plat::String& AFileName);

    // Each gives an empty string when no format or no converter is found.
    static plat::String FiletoHTML(const plat::String& AFileName);
    static plat::String StreamtoHTML(plat::TStream& AStream, const plat::String& AFormat);
    static plat::String FiletoText(const plat::String& AFileName, const TQzTextCallback& AOnText);
    static plat::String StreamtoText(plat::TStream& AStream, const TQzTextCallback& AOnText);

    static void RegisterImageConverter(IQzImageConverterPtr AConverter);
    // Null until a back end registers one.
    static IQzImageConverterPtr ImageConverter();

private:
    IQzDocumentFormatQualifierPtr FQualifier;
};

namespace detail {
// Frees the converter registry and releases the image converter (the
// drawing unit's shutdown).
void FreeConverters();
} // namespace detail

} // namespace qz
