#pragma once
// The measuring canvas: fonts, metrics and text widths through the
// platform's font service, images decoded by the platform's codecs, and no
// pixels at all (its drawing operations do nothing). The recording and SVG
// canvases can take it (TQzCanvasClassType::Of<TQzMeasureCanvas>()) as their
// reference class, so that layout for printing and export measures text as
// it is drawn.
//
// Lengths are the font service's unhinted ones, the same at every zoom, so
// the Scale a caller passes to MeasureString does not change them.

#include <memory>

#include "platform/graphics/fonts.h"
#include "qzcanvas/canvas/canvas.h"
#include "qzcanvas/paint/fontcollection.h"

namespace qz {

// A font realised by the font service: the face for its RealName, weight
// (bold, light, ultra-light) and slant, with the face's metrics at its
// height.
class TQzMeasureFont : public TQzFont {
public:
    // The face comes from the owner's font service when the owner is a
    // measuring collection, else from the process-wide one.
    TQzMeasureFont(IQzFontOwner* AOwner, const plat::String& AFamily, float AHeight, TQzFontStyles AStyle);

    // Takes the face of the new weight and slant (decorations keep it).
    void SetStyle(TQzFontStyles v) override;

    const plat::TFontHandle& Face() const { return FFace; }

    // OpenType weight and slant of a style.
    static int StyleWeight(TQzFontStyles Style);
    static bool StyleItalic(TQzFontStyles Style) { return Style.Contains(TQzFontStyle::qfsItalic); }

private:
    void Realize();

    plat::TFontService* FService;
    plat::TFontHandle FFace;
};

// A collection whose custom fonts are registered with a font service: the
// shared collection with the process-wide one, a private collection with a
// service of its own, so that its fonts stay its own.
class TQzMeasureFontCollection : public TQzFontCollection {
public:
    TQzMeasureFontCollection(TQzCanvasClass ACanvasClass, bool AShared);
    ~TQzMeasureFontCollection() override;

    // Registers the font in the stream (from its position to the end) under
    // FontName (the font's own family when empty) and keeps its bytes in
    // CustomFonts. EFontError when the data is no usable font. With Traits
    // and a name, matching takes the traits, and a web font is unpacked
    // when a text first picks it (see TFontService::AddFontData).
    void AddFontStream(
        const plat::String& FontName, plat::TStream& Stream, const plat::TFaceTraits* Traits = nullptr) override;
    // Adds every custom font of Source whose name this collection lacks.
    void CopyCustomFonts(TQzFontCollection& Source) override;

    plat::TFontService& Service() { return *FService; }

private:
    std::unique_ptr<plat::TFontService> FOwnService;
    plat::TFontService* FService;
};

class TQzMeasureCanvas : public TQzCanvas {
public:
    static TQzStringList& InstalledFonts(TQzCanvasClass Self);
    static TQzFontClass FontClass(TQzCanvasClass Self);
    static TQzImageClass ImageClass(TQzCanvasClass Self);
    // The process-wide collection, made on first use.
    static TQzFontCollection* SharedFontCollection(TQzCanvasClass Self);
    static std::unique_ptr<TQzFontCollection> CreateFontCollection(TQzCanvasClass Self);
    // The installed scalable families.
    static void GetFonts(TQzCanvasClass Self, plat::TStringList& List);
    // The CSS generic families ("serif", "sans-serif", "monospace",
    // "cursive", "fantasy", "system-ui") become the installed family that
    // fontconfig chooses for them, so that HasFont confirms the answer;
    // other names stay.
    static void DecodeFontFamily(TQzCanvasClass Self, plat::String& Family);
    // The shaped advance of the characters (a negative ALength: to the end
    // of s) with the font's and the text style's font features, plus the
    // letter spacing for every character and the word spacing for every
    // blank.
    static float MeasureString(TQzCanvasClass Self, plat::StringView s, TQzFont* Font, const TQzTextStyle& TextStyle,
        float Scale, int32_t AFirstChar, int32_t ALength);
    // Each run's width as MeasureString gives it, into its LogicalWidth;
    // runs of spaces are left as they are.
    static void MeasureTextRuns(plat::StringView s, TQzFont* Font, const TQzTextStyle& TextStyle, TQzTextRuns& Runs);

    // No pixels.
    void DrawPath(TQzPen* Pen, TQzPath* Path) override;
    void FillPath(TQzBrush* Brush, TQzPath* Path) override;
    void DrawString(plat::StringView s, const plat::TRectF& R, TQzFont* Font, const TQzTextStyle& TextStyle,
        int32_t AFirstChar, int32_t ALength) override;
    void DrawShadow(TQzPath* Path, const TQzShadowProps& Props) override;
};

} // namespace qz
