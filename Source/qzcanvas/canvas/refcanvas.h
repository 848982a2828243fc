#pragma once
// Canvases that draw nothing themselves but lay documents out exactly as a
// screen canvas would (the recording and the SVG canvas) measure text, load
// fonts and make paint objects through a reference canvas class, so that
// layout on them matches the screen and paint objects made for them belong
// to that back end. Their class handles answer it as RefCanvas.
//
// Such a canvas derives from TQzRefCanvas and is made through
// TQzRefCanvasClassType::Of<T>(); a descendant may replace RefCanvas with a
// static RefCanvas(Self) of its own, and the class operations passed on
// follow it.

#include "qzcanvas/canvas/canvas.h"

namespace qz {

// Set by applications that want measuring done by a particular back end;
// nothing in the library sets it.
extern TQzCanvasClass QzMeasureCanvasClass;

// QzMeasureCanvasClass when set, else QzDefaultCanvasClass; the measuring
// canvas while no back end has come up.
TQzCanvasClass QzRefCanvasClass();

// The handle type of canvas classes with a reference class.
class TQzRefCanvasClassType : public TQzCanvasClassType {
public:
    // The class that measures for this one.
    virtual TQzCanvasClass RefCanvas() const = 0;

    template <class T> class TFor final : public TQzCanvasClassImpl<T, TQzRefCanvasClassType> {
    public:
        TQzCanvasClass RefCanvas() const override { return T::RefCanvas(this); }
    };
    template <class T> static const TQzRefCanvasClassType* Of()
    {
        static const TFor<T> handle {};
        return &handle;
    }

protected:
    ~TQzRefCanvasClassType() = default;
};

class TQzRefCanvas : public TQzCanvas {
public:
    // QzRefCanvasClass().
    static TQzCanvasClass RefCanvas(TQzCanvasClass Self);

    // Passed on to the reference class of Self.
    static TQzBrushClass BrushClass(TQzCanvasClass Self);
    static TQzPenClass PenClass(TQzCanvasClass Self);
    static TQzFontClass FontClass(TQzCanvasClass Self);
    static TQzImageClass ImageClass(TQzCanvasClass Self);
    static TQzPathClass PathClass(TQzCanvasClass Self);
    static TQzBitmapClass BitmapClass(TQzCanvasClass Self);
    static TQzFontCollection* SharedFontCollection(TQzCanvasClass Self);
    static std::unique_ptr<TQzFontCollection> CreateFontCollection(TQzCanvasClass Self);
    static void GetFonts(TQzCanvasClass Self, plat::TStringList& List);
    static bool HasFont(TQzCanvasClass Self, plat::StringView FontName);
    static void DecodeFontFamily(TQzCanvasClass Self, plat::String& Family);
    static TQzBytes ImageListItemtoBytes(TQzCanvasClass Self, plat::TObject* ImageList, int32_t Index);
    static float MeasureString(TQzCanvasClass Self, plat::StringView s, TQzFont* Font, const TQzTextStyle& TextStyle,
        float Scale, int32_t AFirstChar, int32_t ALength);
    static bool PointInPath(TQzCanvasClass Self, float X, float Y, TQzPath* Path);
    static bool PointOnPath(TQzCanvasClass Self, float X, float Y, TQzPath* Path, float w);

protected:
    // The RefCanvas of Self; QzRefCanvasClass() when Self is a handle
    // without the operation or its RefCanvas gives none.
    static TQzCanvasClass Ref(TQzCanvasClass Self);
};

} // namespace qz
