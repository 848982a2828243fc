/*
 * Records a page's drawing and turns the recording into an image or a PDF. Text with the
 * page-count placeholder waits in Texts until Close knows the count, patches the glyphs and draws
 * the records. The exports play just the recording, so waiting text appears in them after Close.
 */
#include "qzcanvasGDIP/pagegp.h"

#include <cmath>

#include "qzcanvas/record/metacanvas.h"
#include "qzcanvasGDIP/imagegp.h"

namespace qz {

bool QzWritePageCount(plat::String& Text, int32_t PageCount)
{
    const plat::String placeholder(QzPageCountPlaceholder);
    const size_t at = Text.find(placeholder);
    if (at == plat::String::npos)
        return false;
    // A count of 12 is padded to "12" and three spaces; 1234567 replaces five characters with
    // seven.
    plat::String count = plat::IntToStr(PageCount);
    if (count.size() < placeholder.size())
        count.append(placeholder.size() - count.size(), u' ');
    Text.replace(at, placeholder.size(), count);
    return true;
}

// A page of 210 by 297 mm at 96 DPI gives 794 by 1123 pixels.
TQzPageGP::TQzPageGP(float AWidthMM, float AHeightMM, int32_t ANumber, int32_t ADPI)
    : TQzPage(AWidthMM, AHeightMM, ANumber, ADPI)
    , FMeta(std::make_unique<plat::TDrawRecording>(
          std::nearbyint(double(AWidthMM) * ADPI / 25.4), std::nearbyint(double(AHeightMM) * ADPI / 25.4)))
{
}

void TQzPageGP::Close(int32_t PageCount)
{
    if (!FOpen)
        return;
    FOpen = false;
    if (Texts.empty())
        return;
    plat::TDrawContext dc(*FMeta);
    for (TQzPageTextRecord& r : Texts) {
        // The old text is kept because the placeholder's position cannot be found once it is
        // overwritten.
        const plat::String before = r.Text;
        if (QzWritePageCount(r.Text, PageCount) && r.Face) {
            // The placeholder's characters take the glyphs of the count's,
            // each at the place of the character it overwrites; digits past
            // the fifth follow the last one.
            const size_t at = before.find(QzPageCountPlaceholder);
            // Five plus the growth of the text: a count of 123456 gives 6.
            const size_t n = r.Text.size() - before.size() + 5;
            double x = 0, y = 0;
            for (size_t c = at; c < at + n; ++c) {
                const plat::TGlyphRun g = r.Face->ShapeText(plat::StringView(&r.Text[c], 1), r.EmPixels);
                const uint32_t id = g.Glyphs.empty() ? 0 : g.Glyphs[0].GlyphId;
                // CharGlyph still describes the old text, so from the sixth digit on its entries
                // belong to the characters after the placeholder and are not used.
                const int32_t gi = c < r.CharGlyph.size() && c < at + 5 ? r.CharGlyph[c] : -1;
                if (gi >= 0 && size_t(gi) < r.Glyphs.size()) {
                    r.Glyphs[size_t(gi)].GlyphId = id;
                    x = r.Glyphs[size_t(gi)].X;
                    y = r.Glyphs[size_t(gi)].Y;
                } else if (c >= at + 5)
                    r.Glyphs.push_back({ id, x, y });
                // Moves past this glyph, so that an appended digit lands right after the one
                // before it.
                x += g.Glyphs.empty() ? 0 : g.Glyphs[0].Advance;
            }
        }
        dc.Save();
        // Clip is in device space, so it is applied under the identity matrix before the record's
        // own matrix is set.
        dc.SetMatrix({});
        dc.ClipRect(r.Clip);
        dc.SetMatrix(r.Matrix);
        dc.DrawGlyphs(r.Face, r.EmPixels, r.Glyphs, r.Paint);
        dc.Restore();
    }
    Texts.clear();
}

std::unique_ptr<TQzImage> TQzPageGP::AsImage(int32_t, int32_t)
{
    auto image = std::make_unique<TQzImageGP>();
    image->LoadFromMetafile(*FMeta);
    return image;
}

TQzBytes TQzPageGP::AsMetaFileBytes()
{
    // Points per pixel: 0.75 at 96 DPI, with 96 assumed when DPI is not positive.
    const double k = 72.0 / (DPI > 0 ? DPI : 96);
    plat::TPdfDocument document(std::max(1.0, FMeta->Width() * k), std::max(1.0, FMeta->Height() * k));
    {
        // This context ends with the block, before the page and the document are finished.
        plat::TDrawContext dc(document);
        dc.SetMatrix(plat::TDrawMatrix::Scaling(k, k));
        dc.DrawRecording(*FMeta);
    }
    document.NextPage();
    const std::string bytes = document.Finish();
    return TQzBytes(bytes.begin(), bytes.end());
}

std::unique_ptr<plat::TObject> TQzPageGP::AsMetaFile()
{
    const TQzBytes bytes = AsMetaFileBytes();
    return std::make_unique<TQzPageMetaFile>(std::string(bytes.begin(), bytes.end()));
}

} // namespace qz
