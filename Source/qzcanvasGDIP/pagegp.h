#pragma once
// A page of the fallback canvas's own paging: what the canvas draws on the
// page is recorded (the platform's metafile) while the page is open. Text
// that holds the page-count placeholder is kept aside as a text record
// (its characters, each glyph at its place) until paging ends, when the
// count is written into the record and the record joins the recording.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/drawing.h"
#include "platform/graphics/fonts.h"
#include "platform/text/ustring.h"
#include "qzcanvas/paint/page.h"

namespace qz {

// The first "$$|$#" of Text overwritten by the page count padded on the
// right with spaces to the placeholder's five characters (a count of more
// digits is written whole and lengthens the text); false when Text holds no
// placeholder.
bool QzWritePageCount(plat::String& Text, int32_t PageCount);

// A run of text drawn with the placeholder in it: its characters, the
// glyph each character starts (-1 inside a cluster) and the glyphs at
// their places, with what the run was drawn with.
struct TQzPageTextRecord {
    plat::String Text;
    std::vector<int32_t> CharGlyph;
    std::vector<plat::TGlyphPlacement> Glyphs;
    plat::TFontHandle Face;
    double EmPixels = 0;
    plat::TDrawPaint Paint;
    plat::TDrawMatrix Matrix;
    plat::TDrawRect Clip; // device space
};

class TQzPageGP : public TQzPage {
public:
    // The recording is the page's size in pixels at DPI (mm × DPI / 25.4,
    // rounded) and open for drawing.
    TQzPageGP(float AWidthMM, float AHeightMM, int32_t ANumber, int32_t ADPI);

    // The recording; drawn onto, played, never null.
    plat::TDrawRecording& Meta() { return *FMeta; }
    // The recording while the page is open, the scene target of the
    // canvas's paged scenes; null once the page is closed.
    plat::TDrawRecording* MetaCanvas() { return FOpen ? FMeta.get() : nullptr; }
    // The placeholder's first occurrence in each text record overwritten by
    // the count, the records drawn into the recording, the page closed.
    void Close(int32_t PageCount);

    // The recording rasterised at its own size; AWidth and DPI are not used.
    std::unique_ptr<TQzImage> AsImage(int32_t AWidth, int32_t DPI) override;
    // The recording played onto a one-page PDF document of the page's size
    // in points.
    TQzBytes AsMetaFileBytes() override;
    // A TQzPageMetaFile holding AsMetaFileBytes.
    std::unique_ptr<plat::TObject> AsMetaFile() override;

    std::vector<TQzPageTextRecord> Texts;

private:
    std::unique_ptr<plat::TDrawRecording> FMeta;
    bool FOpen = true;
};

} // namespace qz
