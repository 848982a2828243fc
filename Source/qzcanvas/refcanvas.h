#pragma once
// Canvases that draw nothing themselves but lay documents out exactly as a
// screen canvas would (the recording and SVG canvases) measure text, load
// fonts and make paint objects through a reference canvas class: the
// process-wide QzMeasureCanvasClass when an application sets it, else the
// default class of the back end.
//
// Such a canvas derives from TQzRefCanvas and is made through
// TQzRefCanvasClassType::Of<T>(), whose RefCanvas operation it may replace
// with a static RefCanvas(Self) of its own.

#include "qzcanvas/canvas.h"

namespace qz {

// Set by applications that want measuring done by a particular back end;
// null unless set.
extern TQzCanvasClass QzMeasureCanvasClass;

// QzMeasureCanvasClass when set, else QzDefaultCanvasClass; raises
// plat::Exception when neither is set.
TQzCanvasClass QzReferenceCanvasClass();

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
    // QzReferenceCanvasClass().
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
    static TQzBytes ImageListItemtoBytes(TQzCanvasClass Self, plat::TObject* ImageList, int32_t Index);
    static float MeasureString(TQzCanvasClass Self, plat::StringView s, TQzFont* Font, const TQzTextStyle& TextStyle,
        float Scale, int32_t AFirstChar, int32_t ALength);
    static bool PointInPath(TQzCanvasClass Self, float X, float Y, TQzPath* Path);
    static bool PointOnPath(TQzCanvasClass Self, float X, float Y, TQzPath* Path, float w);

protected:
    // The RefCanvas of Self (of its own class when Self is a handle without
    // the operation); raises plat::Exception when there is none.
    static TQzCanvasClass Ref(TQzCanvasClass Self);
};

} // namespace qz
