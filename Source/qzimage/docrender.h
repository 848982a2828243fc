#pragma once
// Documents rendered to pictures: a view of a page (as a browser window of
// a given width shows it, or the whole length of the page), one printed
// page replayed over white, or one printed page as SVG markup. The image
// converter and the command-line renderer share these.
//
// Everything is made for the call and freed before it returns (but the
// document RenderHTMLPicture hands over); an error raises before anything
// is handed back, so callers never get half a picture.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/graphics/bitmap32.h"
#include "platform/text/ustring.h"
#include "qzcanvas/canvas/canvasclass.h"

namespace qz {

class TQzDocument;

struct TQzRenderRequest {
    plat::String HTML;
    // The file the page is read as: linked style sheets, fonts and images
    // are looked up from its folder. Empty: the process's current folder.
    plat::String FileName;
    // The folder outside which nothing is read; empty: the page's own
    // folder. Relative links resolve against the page's folder (as in a
    // browser), their query and fragment left out.
    plat::String RootFolder;
    // The view in CSS pixels. Height 0: as high as the laid-out page.
    int32_t Width = 1000;
    int32_t Height = 0;
    // 0: the screen view. 1 or more: that printed page (the page size from
    // the document's @page rules, A4 when it names none).
    int32_t Page = 0;
    // Device pixels per CSS pixel of the picture.
    float Scale = 1;
    // A browser's default sheet the document reads ahead of the page's own
    // (TQzDocument::ParseDefaultStyles); empty: the library's built-in
    // sheet alone.
    plat::String DefaultStyles;
};

// The largest side of a picture, in device pixels.
constexpr int32_t QzMaxRenderSide = 32000;

// The request as a premultiplied 32-bit picture. Raises plat::Exception
// for a page outside the document ("Page 5 is out of range: the document
// has 3 pages"), a zero or negative size or scale, and a picture larger
// than QzMaxRenderSide on a side.
plat::TBitmap32 RenderHTMLToBitmap(const TQzRenderRequest& Request);

// RenderHTMLToBitmap's picture with the document it was drawn from, which
// the caller frees. A program that ends once the picture is written may
// leave it to the end of the process: freeing a long page's tree costs
// about a tenth of rendering it.
struct TQzRenderedPicture {
    plat::TBitmap32 Bitmap;
    std::unique_ptr<TQzDocument> Document;
    // Made and freed where the document's type is known, so that callers
    // need not include it.
    TQzRenderedPicture(plat::TBitmap32 ABitmap, std::unique_ptr<TQzDocument> ADocument);
    TQzRenderedPicture(TQzRenderedPicture&&);
    TQzRenderedPicture& operator=(TQzRenderedPicture&&);
    ~TQzRenderedPicture();
};
TQzRenderedPicture RenderHTMLPicture(const TQzRenderRequest& Request);
// The same for a request handed over: its text is let go as soon as the
// page is read, before the layout and the picture take their memory (the
// text of a long page in UTF-16 is a megabyte or more).
TQzRenderedPicture RenderHTMLPicture(TQzRenderRequest&& Request);

// The request's picture as PNG bytes (plat::EncodePNG's of
// RenderHTMLPicture's bitmap), with the document it was drawn from. A view
// is drawn and written a few rows at a time, so that the picture is never
// held whole; a printed page is drawn whole.
struct TQzRenderedPNG {
    std::string Bytes;
    std::unique_ptr<TQzDocument> Document;
    TQzRenderedPNG(std::string ABytes, std::unique_ptr<TQzDocument> ADocument);
    TQzRenderedPNG(TQzRenderedPNG&&);
    TQzRenderedPNG& operator=(TQzRenderedPNG&&);
    ~TQzRenderedPNG();
};
TQzRenderedPNG RenderHTMLToPNG(const TQzRenderRequest& Request);
TQzRenderedPNG RenderHTMLToPNG(TQzRenderRequest&& Request);

// The printed page Request.Page (the first when 0) as one standalone SVG
// element: the page's markup with the style sheet of its text classes and
// a view box, so that its width and height are the page's size times
// Request.Scale. Width and Height are not used: SVG is made of pages.
plat::String RenderHTMLToSVG(const TQzRenderRequest& Request);

// The request's page read and paged for print on the recording canvas of
// the default back end (Width, Height, Page and Scale are not used): its
// Surface is a TQzMetaCanvas holding one display list per page.
std::unique_ptr<TQzDocument> LoadPrintedHTML(const TQzRenderRequest& Request);
// The same with the request's HTML given over: it is let go once the tree
// is built, so that the layout and the pages take its room.
std::unique_ptr<TQzDocument> LoadPrintedHTML(TQzRenderRequest&& Request);

// The request's page printed (as LoadPrintedHTML pages it) to a PDF
// document of the printed pages First to Last (1-based; Last 0: to the
// end) through the registered "PDF" exporter. Each page is written as soon
// as the next one starts and its records are let go then, unless it shows
// the page count, which is known only once paging ends: a long document
// never holds all its pages at once. Exception when First or Last is past
// the last page, or no PDF exporter is registered.
std::string PrintHTMLToPDF(TQzRenderRequest&& Request, int32_t First, int32_t Last);

} // namespace qz
