#pragma once
// Helpers shared by the display list's record files.

#include <memory>
#include <optional>

#include "qzcanvas/paint/brush.h"
#include "qzcanvas/canvas/canvas.h"
#include "qzcanvas/record/metarecords.h"
#include "qzcanvas/paint/pen.h"
#include "qzutils/colorutils.h"

namespace qz::metadetail {

// Changes the colour of a recorded pen or solid brush (the stop colours of a
// gradient) by an opacity for one call and puts it back afterwards.
class TPenOpacity {
public:
    TPenOpacity(TQzPen* Pen, float AOpacity);
    ~TPenOpacity();
    TPenOpacity(const TPenOpacity&) = delete;
    TPenOpacity& operator=(const TPenOpacity&) = delete;

private:
    TQzPen* FPen = nullptr;
    uint32_t FColor = 0;
};

class TBrushOpacity {
public:
    TBrushOpacity(TQzBrush* Brush, float AOpacity);
    ~TBrushOpacity();
    TBrushOpacity(const TBrushOpacity&) = delete;
    TBrushOpacity& operator=(const TBrushOpacity&) = delete;

private:
    TQzBrush* FBrush = nullptr;
    uint32_t FColor = 0;
    TSingleArray FPositions;
    TCardinalArray FColors;
};

// The brush to fill with on a canvas: the recorded one (its colour changed
// by the opacity for the call) when it is of the canvas's class, else an
// equivalent one made for the call.
class TFillBrush {
public:
    TFillBrush(TQzBrush& Brush, TQzCanvas& Canvas, float AOpacity);
    TQzBrush* Get() const { return FBrush; }

private:
    std::optional<TBrushOpacity> FGuard;
    TQzAdaptedBrush FAdapted;
    TQzBrush* FBrush;
};

// The same for pens; an adapted pen (the canvas's shared one) is made solid
// again afterwards.
class TStrokePen {
public:
    TStrokePen(TQzPen& Pen, TQzCanvas& Canvas, float AOpacity);
    ~TStrokePen();
    TStrokePen(const TStrokePen&) = delete;
    TStrokePen& operator=(const TStrokePen&) = delete;
    TQzPen* Get() const { return FPen; }

private:
    std::optional<TPenOpacity> FGuard;
    TQzPen* FPen;
    bool FAdapted = false;
};

// A copy of a caller's path of the same class that keeps its clip use and
// fill rule (which Clone leaves at their defaults).
std::unique_ptr<TQzPath> CopyPath(const TQzPath& Path);

// The canvas's shared pen for a colour and width alone, without the dash
// offset and draw mode an earlier call left on it.
TQzPen* PlainPenFor(TQzCanvas& Canvas, uint32_t AColor, float AWidth);

// The path to hand to Canvas for a recorded path: the path itself when it is
// of the canvas's path class, its back-end-free companion on a canvas of
// custom paths, else a path of the canvas's class parsed from the
// companion's data (kept in Own). Null when the path has no companion.
TQzPath* PathFor(TQzCanvas& Canvas, TQzPath& Path, std::unique_ptr<TQzPath>& Own);

inline bool SameClass(const TQzBrush* B, const TQzCanvas& Canvas)
{
    return B && B->ClassType() == Canvas.ClassType()->BrushClass();
}
inline bool SameClass(const TQzPen* P, const TQzCanvas& Canvas)
{
    return P && P->ClassType() == Canvas.ClassType()->PenClass();
}

// A pen that the stream and the records keep as colour and width alone.
inline bool PlainPen(const TQzPen& P)
{
    return P.Style() == TQzPenStyle::qpsSolid && P.Dashes.empty();
}

} // namespace qz::metadetail
