#pragma once
// Fonts of the fallback canvas. A font is measured on its face at 1000
// pixels to the em and drawn at its own height, so measuring and drawing
// agree at every size. Its metrics are the face's cell: the Windows ascent
// and descent (OS/2) shared out over the line spacing. Fonts the program
// loads (CSS @font-face, the icon font) are looked up in the document's
// collection, then in the back end's shared one, then among the installed
// families.

#include <cstdint>
#include <functional>

#include "platform/graphics/fonts.h"
#include "qzcanvas/canvas/measurecanvas.h"
#include "qzcanvas/paint/font.h"
#include "qzcanvasdx/fontdx.h"

namespace qz {

// The cell of a face at 1000 pixels to the em, as a device context reports
// it: the OS/2 table's Windows ascent and descent, the line gap beyond
// them as external leading. Valid is false without an OS/2 table.
struct TGDITextMetrics {
    bool Valid = false;
    int32_t Ascent = 0, Descent = 0, Height = 0, ExternalLeading = 0;
    bool FixedPitch = false;
};
TGDITextMetrics GDITextMetrics(const plat::TFontFace& Face);

class TQzFontGP : public TQzFont {
public:
    TQzFontGP(IQzFontOwner* AOwner, const plat::String& AFamily, float AHeight, TQzFontStyles AStyle);

    // A new scale clears the cached widths.
    void SetScale(float v) override;
    // Only underline or strike-out changing keeps the font as it is;
    // anything else realises it again.
    void SetStyle(TQzFontStyles v) override;

    // The face drawn and measured with.
    const plat::TFontHandle& Face() const { return FFace; }
    // The text brush's colour, set before each string.
    uint32_t BrushColor = 0xFF000000u;

    // How installed families are found; tests replace it. EFontError means
    // the family is refused.
    using TResolver = std::function<plat::TFontHandle(plat::StringView Family, int Weight, bool Italic)>;
    static TResolver Resolver;

private:
    // plat::Exception "Invalid font parameter" when neither the family nor
    // "Arial" can be had.
    void RealizeFont();

    plat::TFontHandle FFace;
};

// The collection of the fallback canvas: fonts loaded from memory go to
// its own font service (the process-wide one for the shared collection)
// and keep their bytes, so a collection made from another one (a printed
// copy of a document) can take them over; a name already registered, in
// any case, adds nothing.
class TQzGPFontCollection : public TQzDXFontCollection {
public:
    using TQzDXFontCollection::TQzDXFontCollection;

    // A file that cannot be read registers nothing.
    void AddFontFile(const plat::String& FontName, const plat::String& FileName,
        const plat::TFaceTraits* Traits = nullptr) override;
    void AddFontStream(
        const plat::String& FontName, plat::TStream& Stream, const plat::TFaceTraits* Traits = nullptr) override;
    // Every custom font of Source with bytes whose name this one lacks.
    void CopyCustomFonts(TQzFontCollection& Source) override;
};

} // namespace qz
