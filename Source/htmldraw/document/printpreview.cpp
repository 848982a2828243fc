/*
 * Builds one HTML string: a style block sized from the first page, then a body with an empty title
 * and a container that holds the sheets. Zoom and the first page set the sheet size and margins,
 * and the sum HPages + VPages picks either one div per page or a table layout whose cells take
 * page images in page order. No picture data is written: each image only carries a page number as
 * its src. Every branch has to close the container div exactly once, either in the helper or at
 * the final return.
 */
#include "htmldraw/document/printpreview.h"

#include <cmath>
#include <vector>

#include "htmldraw/document/document.h"
#include "platform/text/numfmt.h"

namespace qz {

namespace {

int RoundHalfEven(double V)
{
    // nearbyint follows the current rounding mode; in the default one a tie goes to the even
    // number, so 2.5 gives 2 and 3.5 gives 4.
    return int(std::nearbyint(V));
}

plat::String Int(int V)
{
    return plat::IntToStr(V);
}

plat::String Image(int Page)
{
    // The same zero-based number goes into the id, the page attribute and the src, so the image
    // for page 0 is pageimage0 with src 0.
    const plat::String n = Int(Page);
    return u"<img id=\"pageimage" + n + u"\" class=\"pageimage\" page=\"" + n + u"\" src=\"" + n + u"\"/>";
}

// One page a sheet, each page at its own size.
plat::String PagesHTML(TQzCanvas& Surface, double Zoom)
{
    plat::String out;
    // The div's id and the printed number count from 1 while the page attribute and the image
    // count from 0: the first page is page1 with page="0". The inline width and height override
    // the .page rule, which knows only the first page's size. Zoom is a factor here, 0.5 for 50
    // percent.
    for (int i = 0; i < Surface.PageCount(); ++i) {
        const TQzPage& page = *Surface.GetPage(i);
        const plat::String n = Int(i);
        out += u"<div class=\"page\" id=\"page" + Int(i + 1) + u"\" page=\"" + n + u"\" style=\"width:"
            + plat::FormatFloatPattern(u"0.##", page.WidthPx * Zoom) + u"px;height:"
            + plat::FormatFloatPattern(u"0.##", page.HeightPx * Zoom) + u"px\">"
            + u"<img id=\"pageimage" + n + u"\" class=\"pageimage\" page=\"" + n + u"\" src=\"" + n + u"\"/>"
            + u"<div class=\"pagenum\">" + Int(i + 1) + u"</div></div>";
    }
    // This closes the container div opened by the caller, which therefore returns the result
    // without adding its own closing tag.
    return out + u"</div>";
}

// A sheet of several pages: its head (the three texts around the sheet's
// number, its index and its number again, then "</div>"), and the cells:
// the page images go between consecutive pieces.
struct TSheetLayout {
    // Pieces must hold PagesPerSheet + 1 strings, because an image goes into each gap between
    // them: 2 pages need 3 pieces and 6 pages need 7. Too few would drop pages, too many would
    // repeat the next sheet's first ones.
    int PagesPerSheet;
    const char16_t* Head[3];
    // The first piece opens the table and its first cell, the last closes the table and the
    // sheet's own div, which the head leaves open.
    std::vector<const char16_t*> Pieces;
};

const TSheetLayout kTwoStacked { 2,
    { u"<div id=\"page", u"\" page=\"", u"\" class=\"page\"><div class=\"pagenum\">" },
    { uR"~(<table width="100%" height="100%" cellspacing="0"><tr height="50%"><td width="100%" style="border-bottom: solid #ea5 1px">)~",
        uR"~(</td></tr><tr height="50%"><td width="100%">)~", uR"~(</td></tr></table></div>)~" } };

const TSheetLayout kTwoSideBySide { 2,
    { u"<div id=\"page", u"\" page=\"", u"\" class=\"page\"><div class=\"pagenum\">" },
    { uR"~(<table width="100%" height="100%" cellspacing="0"><tr height="100%"><td width="50%" style="border-right: solid #ea5 1px">)~",
        uR"~(</td><td width="50%">)~", uR"~(</td></tr></table></div>)~" } };

// Cells fill row by row: pages 0 and 1 go on top, 2 and 3 below. The borders are drawn only on the
// inner edges.
const TSheetLayout kFour { 4, { u"<div id=\"page", u"\" class=\"page\" page=\"", u"\" ><div class=\"pagenum\">" },
    { uR"~(<table cellspacing="0" style="height: 100%; "><tr height="50%"><td width="50%" style="border-bottom: solid #ea5 1px;border-right: solid #ea5 1px;">)~",
        uR"~(</td><td width="50%" style="border-bottom: solid #ea5 1px;">)~",
        uR"~(</td></tr><tr height="50%"><td width="50%" style="border-right: solid #ea5 1px;">)~",
        uR"~(</td><td width="50%">)~", uR"~(</td></tr></table></div>)~" } };

const TSheetLayout kSixInThreeColumns { 6,
    { u"<div id=\"page", u"\" class=\"page\" page=\"", u"\"><div class=\"pagenum\">" },
    { uR"~(<table cellspacing="0" style="height: 100%"><tr height="50%"><td width="33.3%" style="border-bottom: solid #ea5 1px;border-right: solid #ea5 1px;">)~",
        uR"~(</td><td width="33.3%" style="border-bottom: solid #ea5 1px;border-right: solid #ea5 1px;">)~",
        uR"~(</td><td width="33.3%" style="border-bottom: solid #ea5 1px;">)~",
        uR"~(</td></tr><tr height="50%"><td width="33.3%" style="border-right: solid #ea5 1px;">)~",
        uR"~(</td><td width="33.3%" style="border-right: solid #ea5 1px;">)~", uR"~(</td><td width="33.3%">)~",
        uR"~(</td></tr></table></div>)~" } };

const TSheetLayout kSixInThreeRows { 6,
    { u"<div id=\"page", u"\" class=\"page\" page=\"", u"\"><div class=\"pagenum\">" },
    { uR"~(<table cellspacing="0" style="height: 100%"><tr height="33.3%"><td width="50%" style="border-bottom: solid #ea5 1px;border-right: solid #ea5 1px;">)~",
        uR"~(</td><td width="50%" style="border-bottom: solid #ea5 1px;">)~",
        uR"~(</td></tr><tr height="33.3%"><td width="50%" style="border-bottom: solid #ea5 1px;border-right: solid #ea5 1px;">)~",
        uR"~(</td><td width="50%" style="border-bottom: solid #ea5 1px;">)~",
        uR"~(</td></tr><tr height="33.3%"><td width="50%" style="border-right: solid #ea5 1px;">)~",
        uR"~(</td><td width="50%">)~", uR"~(</td></tr></table></div>)~" } };

const TSheetLayout* SheetLayout(int HPages, int VPages)
{
    // Only the sum chooses the number of pages; the single counts merely settle the direction for
    // 3 and 5. So 3 + 2 gives three columns, and 2 + 3 gives three rows.
    switch (HPages + VPages) {
    case 3:
        return VPages == 2 ? &kTwoStacked : &kTwoSideBySide;
    case 4:
        return &kFour;
    case 5:
        return HPages == 3 ? &kSixInThreeColumns : &kSixInThreeRows;
    default:
        return nullptr;
    }
}

// Every sheet the pages fill, the last one possibly in part.
plat::String SheetsHTML(const TSheetLayout& L, int PageCount)
{
    plat::String out;
    // Division rounded up: 5 pages at 4 a sheet give (5 + 3) / 4 = 2 sheets, and the second one
    // names pages 4 to 7.
    const int sheets = (PageCount + L.PagesPerSheet - 1) / L.PagesPerSheet;
    for (int s = 0; s < sheets; ++s) {
        out += L.Head[0] + Int(s + 1) + L.Head[1] + Int(s) + L.Head[2] + Int(s + 1) + u"</div>";
        for (size_t p = 0; p < L.Pieces.size(); ++p) {
            out += L.Pieces[p];
            // No image follows the last piece, which only closes the markup.
            if (p + 1 < L.Pieces.size())
                out += Image(s * L.PagesPerSheet + int(p));
        }
    }
    return out;
}

} // namespace

plat::String GeneratePrintPreviewTemplate(TQzDocument* PrintDoc, int Zoom, int HPages, int VPages, bool ColumnView)
{
    // An empty surface has to be turned away before page 0 is read for the sheet size.
    if (!PrintDoc || !PrintDoc->Surface || PrintDoc->Surface->PageCount() == 0)
        return {};
    TQzCanvas& surface = *PrintDoc->Surface;
    const double z = Zoom / 100.0;
    const TQzPage& first = *surface.GetPage(0);
    int w = RoundHalfEven(z * first.WidthPx), h = RoundHalfEven(z * first.HeightPx);
    const int sum = HPages + VPages;
    if (sum == 3 || sum == 5)
        std::swap(w, h); // the sheet is turned
    // The margin is 12 px at 100 percent and shrinks with the zoom, but not below 4: at 20 percent
    // 2.4 rounds to 2 and becomes 4. The body's top and bottom margin is one and a half times
    // that, 18 px at 100 percent.
    const int m = std::max(RoundHalfEven(Zoom * 12 / 100.0), 4);
    const int b = RoundHalfEven(m * 1.5);

    plat::String out = u"<style> body {margin: " + Int(b) + u"px " + Int(m) + u"px} .page {width: " + Int(w)
        + u"px; height: " + Int(h) + u"px; margin: " + Int(m) + u"px " + Int(m)
        + u"px; } .pageimage {width: 100%; display: block;  } td {vertical-align: top}  .title {text-align: center; "
          u"color: #fe9; font-size: 18px; font-family: Arial; padding-top: 5px;}</style><body class=\""
        + (ColumnView ? u"column" : u"row")
        + u"\"><div class=\"title\" id=\"title\"></div><div id=\"container\" class=\"sortable\">";
    // One page a sheet returns here because PagesHTML has already closed the container.
    if (sum == 2)
        return out + PagesHTML(surface, z);
    if (const TSheetLayout* layout = SheetLayout(HPages, VPages))
        out += SheetsHTML(*layout, surface.PageCount());
    return out + u"</div>";
}

} // namespace qz
