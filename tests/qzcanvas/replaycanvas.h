/*
 * Turns drawing calls into text entries through Log, so that what a canvas was asked to draw can
 * be compared as strings. The Describe overloads put the run-time class name before an object's
 * values, so the same drawing reads differently on the two canvases here. Static class methods
 * name the kinds of paint object that belong to each canvas. NewSceneCanvas creates a canvas from
 * its class and opens a scene, after which it is ready for drawing calls.
 */
#pragma once
// A logging canvas for display lists: the test canvas with every operation a
// record draws through logged whole (paint object class and colour, text
// opacity, image bytes), and a canvas of a foreign back end whose paint
// objects, paths, fonts and images are classes of their own. Images of both
// keep their bytes as their source stream and count as loaded.

#include <string>

#include "qzcanvas/paint/fontcollection.h"
#include "qzcanvas/paint/shadow.h"
#include "testcanvas.h"

namespace qz::test {

// Needs no real picture data: the width is the number of bytes and the height 1, so 5 bytes load
// as a 5 x 1 image.
class TTestImage : public TQzImage {
public:
    // The stream belongs to the image and lives no longer than it does. Null means that no bytes
    // are held.
    plat::TStream* GetStream() override { return FBytes.Size() ? &FBytes : nullptr; }
    void LoadFromBytes(const TQzBytes& ABytes, bool AOption) override
    {
        // The base goes first, so that the size and loaded flag set below are the ones that stay.
        TQzImage::LoadFromBytes(ABytes, AOption);
        // Without this a second load would append to the bytes of the first.
        FBytes.Clear();
        FBytes.WriteBuffer(ABytes.data(), int64_t(ABytes.size()));
        Width = int32_t(ABytes.size());
        Height = 1;
        FLoaded = true;
    }

private:
    plat::TMemoryStream FBytes;
};

// Adds nothing to its base but a type of its own, which is what sets a foreign brush apart. The
// pen, path, font and image below work the same way.
class TForeignBrush : public TQzBrush {
    using TQzBrush::TQzBrush;
};
class TForeignPen : public TQzPen {
    using TQzPen::TQzPen;
};
class TForeignPath : public TQzCustomPath {
    using TQzCustomPath::TQzCustomPath;
};
class TForeignFont : public TQzFont {
    using TQzFont::TQzFont;
};
class TForeignImage : public TTestImage { };

inline std::string Name(const plat::TObject& o)
{
    return plat::StringToUTF8(o.ClassName());
}

// A null brush reads "none". Gradient stops follow as position=colour pairs, counted by the
// colours, so there must be at least as many positions.
inline std::string Describe(const TQzBrush* b)
{
    if (!b)
        return "none";
    std::string s = Name(*b) + ":" + std::to_string(int(b->Kind)) + ":" + Hex(b->Color());
    for (size_t i = 0; i < b->GradientColors.size(); ++i)
        s += " " + N(b->GradientPositions[i]) + "=" + Hex(b->GradientColors[i]);
    return s;
}

inline std::string Describe(const TQzPen* p)
{
    if (!p)
        return "none";
    // Style, join, cap and mode are written as ordinals with nothing between them: 0, 1, 2 and 3
    // give "0123". They can be told apart only while each has a single digit.
    std::string s = Name(*p) + ":" + Hex(p->Color()) + ":" + N(p->Width()) + ":" + std::to_string(int(p->Style()))
        + std::to_string(int(p->LineJoin())) + std::to_string(int(p->LineCap())) + std::to_string(int(p->Mode())) + ":"
        + N(p->DashOffset());
    for (float d : p->Dashes)
        s += " " + N(d);
    return s;
}

// The bytes go into the text raw, zero bytes included. A null image gives "none:", still with its
// colon.
inline std::string Describe(TQzImage* i)
{
    const TQzBytes b = i ? i->AsBytes() : TQzBytes();
    return (i ? Name(*i) : "none") + ":" + std::string(b.begin(), b.end());
}

// The overrides log and do not call the base, so TTestCanvas's own handling of the same call does
// not run.
class TReplayCanvas : public TTestCanvas {
public:
    // Static, so there is no virtual dispatch: the choice goes with the class, and TForeignCanvas
    // hides this one with its own.
    static TQzImageClass ImageClass(TQzCanvasClass) { return TQzImageClassType::Of<TTestImage>(); }

    // The pen may be null, but the path is dereferenced for its class name and must exist.
    void DrawPath(TQzPen* Pen, TQzPath* Path) override
    {
        Log("DrawPath " + Describe(Pen) + " " + Name(*Path) + " " + PathText(Path));
    }
    void FillPath(TQzBrush* Brush, TQzPath* Path) override
    {
        // Winding is marked only when set; an even-odd fill ends with the path text.
        Log("FillPath " + Describe(Brush) + " " + Name(*Path) + " " + PathText(Path)
            + (Path->FillModeWinding() ? " winding" : ""));
    }
    void DrawLine(TQzPen* Pen, float x1, float y1, float x2, float y2) override
    {
        Log("DrawLine " + Describe(Pen) + " " + N(x1) + "," + N(y1) + " " + N(x2) + "," + N(y2));
    }
    void FillEllipse(TQzBrush* Brush, float X, float Y, float w, float h) override
    {
        // Position and size become a rectangle first, so these calls share one text form with
        // those that are given a TRectF.
        Log("FillEllipse " + Describe(Brush) + " " + Rect(BoundsF(X, Y, w, h)));
    }
    void DrawEllipse(TQzPen* Pen, float X, float Y, float w, float h) override
    {
        Log("DrawEllipse " + Describe(Pen) + " " + Rect(BoundsF(X, Y, w, h)));
    }
    void FillRectangle(TQzBrush* Brush, float X, float Y, float w, float h) override
    {
        Log("FillRectangle " + Describe(Brush) + " " + Rect(BoundsF(X, Y, w, h)));
    }
    void DrawRectangle(TQzPen* Pen, float X, float Y, float w, float h) override
    {
        Log("DrawRectangle " + Describe(Pen) + " " + Rect(BoundsF(X, Y, w, h)));
    }
    void FillRoundRect(TQzBrush* Brush, const plat::TRectF& R, float RadiusX, float RadiusY) override
    {
        Log("FillRoundRect " + Describe(Brush) + " " + Rect(R) + " " + N(RadiusX) + "," + N(RadiusY));
    }
    void RoundRect(TQzPen* Pen, const plat::TRectF& R, float RadiusX, float RadiusY) override
    {
        Log("RoundRect " + Describe(Pen) + " " + Rect(R) + " " + N(RadiusX) + "," + N(RadiusY));
    }
    void DrawString(plat::StringView s, const plat::TRectF& R, TQzFont* Font, const TQzTextStyle& TextStyle,
        int32_t AFirstChar, int32_t ALength) override
    {
        Log("DrawString " + Text(s, R, Font, TextStyle, AFirstChar, ALength));
    }
    void DrawStringEx(plat::StringView s, const plat::TRectF& R, TQzFont* Font, const TQzTextStyle& TextStyle,
        const TSingleArray& ASpacing, TQzBrush* AFill, TQzPen* AStroke, int32_t AFirstChar, int32_t ALength) override
    {
        std::string spacing;
        // Every value ends in a semicolon, so no spacing shows as "[]" and two values show two
        // semicolons.
        for (float v : ASpacing)
            spacing += N(v) + ";";
        Log("DrawStringEx " + Text(s, R, Font, TextStyle, AFirstChar, ALength) + " [" + spacing + "] " + Describe(AFill)
            + " " + Describe(AStroke));
    }
    void DrawImage(TQzImage* Image, const plat::TRectF& R, float Opacity) override
    {
        Log("DrawImage " + Describe(Image) + " " + Rect(R) + " " + N(Opacity));
    }
    void FillImage(const plat::TRectF& R, TQzImage* Image, float OriginDeltaX, float OriginDeltaY,
        TElementBackground* Background, float Opacity, float Radius) override
    {
        // Of the background only the horizontal position is logged, in pixels, or "none" without a
        // background.
        Log("FillImage " + Describe(Image) + " " + Rect(R) + " " + N(OriginDeltaX) + "," + N(OriginDeltaY) + " "
            + (Background ? N(Background->PositionX.AsPixels()) : "none") + " " + N(Opacity) + " " + N(Radius));
    }
    void DrawLink(const plat::TRectF& R, const plat::String& Href, bool IsAnchor) override
    {
        Log("DrawLink " + Rect(R) + " " + plat::StringToUTF8(Href) + (IsAnchor ? " anchor" : ""));
    }
    void DrawShadow(TQzPath* Path, const TQzShadowProps& Props) override
    {
        // Only the rectangle and colour of the properties are logged. The path may be null here,
        // unlike in DrawPath.
        Log("DrawShadow " + (Path ? PathText(Path) : std::string("none")) + " " + Rect(Props.R) + " "
            + Hex(Props.Color));
    }
    // Declaring this overload hides the base's others of the same name; the using line after it
    // makes them callable again.
    void IntersectClip(TQzPath* ClipPath) override
    {
        Log("IntersectClipPath " + Name(*ClipPath) + " " + PathText(ClipPath));
    }
    using TTestCanvas::IntersectClip;

private:
    // Shared by both text calls so that their entries agree. The whole string is logged, with the
    // first character and length beside it as given, not cut to that range. The font must not be
    // null.
    static std::string Text(plat::StringView s, const plat::TRectF& R, TQzFont* Font, const TQzTextStyle& TextStyle,
        int32_t AFirstChar, int32_t ALength)
    {
        return "'" + plat::StringToUTF8(s) + "' " + Rect(R) + " " + Name(*Font) + ":"
            + plat::StringToUTF8(Font->RealName) + ":" + N(Font->Height()) + ":" + std::to_string(Font->Style().Bits())
            + " " + Hex(TextStyle.Color) + " " + N(TextStyle.Opacity) + " " + std::to_string(AFirstChar) + ":"
            + std::to_string(ALength);
    }
};

// Inherits all the logging and changes only the classes it names, so differences from
// TReplayCanvas come down to class names.
class TForeignCanvas : public TReplayCanvas {
public:
    static TQzBrushClass BrushClass(TQzCanvasClass) { return TQzBrushClassType::Of<TForeignBrush>(); }
    static TQzPenClass PenClass(TQzCanvasClass) { return TQzPenClassType::Of<TForeignPen>(); }
    static TQzPathClass PathClass(TQzCanvasClass) { return TQzPathClassType::Of<TForeignPath>(); }
    static TQzFontClass FontClass(TQzCanvasClass) { return TQzFontClassType::Of<TForeignFont>(); }
    static TQzImageClass ImageClass(TQzCanvasClass) { return TQzImageClassType::Of<TForeignImage>(); }
};

// Gives the class, not an object; NewSceneCanvas can create a canvas from it.
inline TQzCanvasClass ReplayCanvasClass()
{
    return TQzCanvasClassType::Of<TReplayCanvas>();
}
inline TQzCanvasClass ForeignCanvasClass()
{
    return TQzCanvasClassType::Of<TForeignCanvas>();
}

// A canvas of the class in a scene of an 800 x 600 view.
inline std::unique_ptr<TQzCanvas> NewSceneCanvas(TQzCanvasClass Class, TQzFontCollection* Fonts = nullptr)
{
    // The font collection, null included, is handed over before the scene begins. The caller owns
    // the canvas and gets it with the scene still open, since nothing here ends it.
    std::unique_ptr<TQzCanvas> c = Class->Create();
    c->SetFontCollection(Fonts);
    TQzCanvasScene scene;
    scene.Init(plat::TRect(0, 0, 800, 600), nullptr);
    c->BeginScene(scene);
    return c;
}

} // namespace qz::test
