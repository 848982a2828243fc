#pragma once
// The class handle of a canvas: a value that names a canvas class, makes
// canvases of it (its virtual constructor) and answers its class operations,
// which each canvas class may replace.
//
// A canvas class T replaces a class operation by declaring a static member
// of the same name whose first argument is the class the operation is
// called on ("Self", as TQzCanvas declares them); TQzCanvasClassType::Of<T>()
// is the handle that calls T's members, so a class operation that calls
// another one on Self reaches the most derived class's version.
//
// A canvas class that adds class operations of its own (the recording and
// SVG canvases add RefCanvas) declares a handle type derived from
// TQzCanvasClassType with them as pure virtual operations, and a nested
// TFor<T> derived from TQzCanvasClassImpl<T, ThatHandle> that implements
// them:
//
//     class TMyCanvasClassType : public TQzCanvasClassType {
//     public:
//         virtual TQzCanvasClass RefCanvas() const = 0;
//         template <class T> class TFor final : public TQzCanvasClassImpl<T, TMyCanvasClassType> {
//         public:
//             TQzCanvasClass RefCanvas() const override { return T::RefCanvas(this); }
//         };
//         template <class T> static const TMyCanvasClassType* Of()
//         {
//             static const TFor<T> handle {};
//             return &handle;
//         }
//     };

#include <cstdint>
#include <memory>

#include "platform/core/lists.h"
#include "platform/text/ustring.h"
#include "qzcanvas/bitmap/bitmap.h"
#include "qzcanvas/paint/brush.h"
#include "qzcanvas/canvas/canvastypes.h"
#include "qzcanvas/canvas/classhandle.h"
#include "qzcanvas/canvas/drawtypes.h"
#include "qzcanvas/paint/font.h"
#include "qzcanvas/paint/image.h"
#include "qzcanvas/paint/page.h"
#include "qzcanvas/path/path.h"
#include "qzcanvas/paint/pen.h"

namespace qz {

class TQzCanvas;
class TQzCanvasClassType;
class TQzFontCollection;
class TQzStringList;
class TQzTextRun;
class TQzTextRuns;
struct TQzTextStyle;

using TQzCanvasClass = const TQzCanvasClassType*;
// The handle of a text run class: Create().
using TQzTextRunClassType = TQzSimpleClassType<TQzTextRun>;
using TQzTextRunClass = const TQzTextRunClassType*;

class TQzCanvasClassType : public TQzClassHandle<TQzCanvasClassType, TQzCanvas> {
public:
    // A new canvas of the class.
    virtual std::unique_ptr<TQzCanvas> Create() const = 0;

    // The class's process-wide set of installed font names (lower case).
    virtual TQzStringList& InstalledFonts() const = 0;
    // The classes of the paint objects of the back end.
    virtual TQzBrushClass BrushClass() const = 0;
    virtual TQzPenClass PenClass() const = 0;
    virtual TQzFontClass FontClass() const = 0;
    virtual TQzImageClass ImageClass() const = 0;
    virtual TQzPathClass PathClass() const = 0;
    virtual TQzPageClass PageClass() const = 0;
    // The class that prints.
    virtual TQzCanvasClass PrintCanvasClass() const = 0;
    virtual TQzBitmapClass BitmapClass() const = 0;
    // The class's process-wide font collection, or null.
    virtual TQzFontCollection* SharedFontCollection() const = 0;
    virtual std::unique_ptr<TQzFontCollection> CreateFontCollection() const = 0;
    virtual TQzCanvasFlags GetFlags() const = 0;
    // Adds the installed family names to List.
    virtual void GetFonts(plat::TStringList& List) const = 0;
    virtual bool HasFont(plat::StringView FontName) const = 0;
    virtual TQzBytes ImageListItemtoBytes(plat::TObject* ImageList, int32_t Index) const = 0;
    // The advance width of the ALength characters of s from the 1-based
    // AFirstChar.
    virtual float MeasureString(plat::StringView s, TQzFont* Font, const TQzTextStyle& TextStyle, float Scale,
        int32_t AFirstChar, int32_t ALength) const = 0;
    // Appends the runs of s to Runs, each made through RunClass.
    virtual void SplitString(plat::StringView s, TQzTextRuns& Runs, TQzTextRunClass RunClass) const = 0;
    // A generic family name to the font name the class draws it with.
    virtual void DecodeFontFamily(plat::String& Family) const = 0;
    virtual bool PointInPath(float X, float Y, TQzPath* Path) const = 0;
    virtual bool PointOnPath(float X, float Y, TQzPath* Path, float w) const = 0;

    template <class T, class Handle> friend class TQzCanvasClassImpl;
    template <class T> class TFor;

protected:
    ~TQzCanvasClassType() = default;
};

// Implements the class operations of Handle (TQzCanvasClassType or a handle
// type derived from it) with the static members of the canvas class T.
template <class T, class Handle> class TQzCanvasClassImpl : public Handle {
public:
    std::unique_ptr<TQzCanvas> Create() const override { return this->Stamp(std::make_unique<T>()); }
    TQzStringList& InstalledFonts() const override { return T::InstalledFonts(this); }
    TQzBrushClass BrushClass() const override { return T::BrushClass(this); }
    TQzPenClass PenClass() const override { return T::PenClass(this); }
    TQzFontClass FontClass() const override { return T::FontClass(this); }
    TQzImageClass ImageClass() const override { return T::ImageClass(this); }
    TQzPathClass PathClass() const override { return T::PathClass(this); }
    TQzPageClass PageClass() const override { return T::PageClass(this); }
    TQzCanvasClass PrintCanvasClass() const override { return T::PrintCanvasClass(this); }
    TQzBitmapClass BitmapClass() const override { return T::BitmapClass(this); }
    TQzFontCollection* SharedFontCollection() const override { return T::SharedFontCollection(this); }
    std::unique_ptr<TQzFontCollection> CreateFontCollection() const override { return T::CreateFontCollection(this); }
    TQzCanvasFlags GetFlags() const override { return T::GetFlags(this); }
    void GetFonts(plat::TStringList& List) const override { T::GetFonts(this, List); }
    bool HasFont(plat::StringView FontName) const override { return T::HasFont(this, FontName); }
    TQzBytes ImageListItemtoBytes(plat::TObject* ImageList, int32_t Index) const override
    {
        return T::ImageListItemtoBytes(this, ImageList, Index);
    }
    float MeasureString(plat::StringView s, TQzFont* Font, const TQzTextStyle& TextStyle, float Scale,
        int32_t AFirstChar, int32_t ALength) const override
    {
        return T::MeasureString(this, s, Font, TextStyle, Scale, AFirstChar, ALength);
    }
    void SplitString(plat::StringView s, TQzTextRuns& Runs, TQzTextRunClass RunClass) const override
    {
        T::SplitString(this, s, Runs, RunClass);
    }
    void DecodeFontFamily(plat::String& Family) const override { T::DecodeFontFamily(this, Family); }
    bool PointInPath(float X, float Y, TQzPath* Path) const override { return T::PointInPath(this, X, Y, Path); }
    bool PointOnPath(float X, float Y, TQzPath* Path, float w) const override
    {
        return T::PointOnPath(this, X, Y, Path, w);
    }
};

template <class T> class TQzCanvasClassType::TFor final : public TQzCanvasClassImpl<T, TQzCanvasClassType> {
};

} // namespace qz
