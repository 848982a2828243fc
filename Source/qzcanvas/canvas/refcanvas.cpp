/*
 * Forwards the class operations of canvases that do not measure for themselves to a reference
 * class. Each operation first resolves its own handle through Ref and then repeats the call on the
 * result. Nothing is cached, so a change of the global classes takes effect at the next call, and
 * fonts or paths made before it may stem from another back end than the one now measuring them.
 */
#include "qzcanvas/canvas/refcanvas.h"

#include "qzcanvas/canvas/measurecanvas.h"
#include "qzcanvas/paint/fontcollection.h"

namespace qz {

// The class set here must answer the operations itself. One that derives from TQzRefCanvas and
// keeps its default RefCanvas would resolve to itself again and recurse without end.
TQzCanvasClass QzMeasureCanvasClass = nullptr;

TQzCanvasClass QzRefCanvasClass()
{
    if (QzMeasureCanvasClass)
        return QzMeasureCanvasClass;
    if (QzDefaultCanvasClass)
        return QzDefaultCanvasClass;
    // Measuring always has a canvas: the abstract one raises on every call.
    return TQzCanvasClassType::Of<TQzMeasureCanvas>();
}

TQzCanvasClass TQzRefCanvas::RefCanvas(TQzCanvasClass)
{
    return QzRefCanvasClass();
}

TQzCanvasClass TQzRefCanvas::Ref(TQzCanvasClass Self)
{
    // The cast yields null for a null handle as well as for one of another type, so both take the
    // fallback and callers can use the result unchecked.
    const auto* handle = dynamic_cast<const TQzRefCanvasClassType*>(Self);
    TQzCanvasClass ref = handle ? handle->RefCanvas() : nullptr;
    return ref ? ref : QzRefCanvasClass();
}

TQzBrushClass TQzRefCanvas::BrushClass(TQzCanvasClass Self)
{
    return Ref(Self)->BrushClass();
}

TQzPenClass TQzRefCanvas::PenClass(TQzCanvasClass Self)
{
    return Ref(Self)->PenClass();
}

TQzFontClass TQzRefCanvas::FontClass(TQzCanvasClass Self)
{
    return Ref(Self)->FontClass();
}

TQzImageClass TQzRefCanvas::ImageClass(TQzCanvasClass Self)
{
    return Ref(Self)->ImageClass();
}

TQzPathClass TQzRefCanvas::PathClass(TQzCanvasClass Self)
{
    return Ref(Self)->PathClass();
}

TQzBitmapClass TQzRefCanvas::BitmapClass(TQzCanvasClass Self)
{
    return Ref(Self)->BitmapClass();
}

TQzFontCollection* TQzRefCanvas::SharedFontCollection(TQzCanvasClass Self)
{
    return Ref(Self)->SharedFontCollection();
}

std::unique_ptr<TQzFontCollection> TQzRefCanvas::CreateFontCollection(TQzCanvasClass Self)
{
    return Ref(Self)->CreateFontCollection();
}

void TQzRefCanvas::GetFonts(TQzCanvasClass Self, plat::TStringList& List)
{
    Ref(Self)->GetFonts(List);
}

bool TQzRefCanvas::HasFont(TQzCanvasClass Self, plat::StringView FontName)
{
    return Ref(Self)->HasFont(FontName);
}

void TQzRefCanvas::DecodeFontFamily(TQzCanvasClass Self, plat::String& Family)
{
    Ref(Self)->DecodeFontFamily(Family);
}

TQzBytes TQzRefCanvas::ImageListItemtoBytes(TQzCanvasClass Self, plat::TObject* ImageList, int32_t Index)
{
    return Ref(Self)->ImageListItemtoBytes(ImageList, Index);
}

// FontClass resolves through the same Ref, so a font made from that class is measured by its own
// back end.
float TQzRefCanvas::MeasureString(TQzCanvasClass Self, plat::StringView s, TQzFont* Font, const TQzTextStyle& TextStyle,
    float Scale, int32_t AFirstChar, int32_t ALength)
{
    return Ref(Self)->MeasureString(s, Font, TextStyle, Scale, AFirstChar, ALength);
}

bool TQzRefCanvas::PointInPath(TQzCanvasClass Self, float X, float Y, TQzPath* Path)
{
    return Ref(Self)->PointInPath(X, Y, Path);
}

bool TQzRefCanvas::PointOnPath(TQzCanvasClass Self, float X, float Y, TQzPath* Path, float w)
{
    return Ref(Self)->PointOnPath(X, Y, Path, w);
}

} // namespace qz
