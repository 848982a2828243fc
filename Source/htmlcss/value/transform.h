#pragma once
// The list of CSS transform functions with the transform origin, and the
// accessors through which transitions and dragging write one component.

#include <initializer_list>
#include <utility>
#include <vector>

#include "htmlcss/property/cssenums.h"
#include "htmlcss/value/measure.h"
#include "htmlcss/value/styleboxcontext.h"

namespace qz {

struct TCSSTokenSequence;

struct TTransformItem {
    TTransformType TransformType = ttNone;
    // The function's arguments in order.
    std::vector<TMeasure> Args;
};

// Measures of the items point at RefWidth and RefHeight once the component
// accessors ran: a transform is not copied or moved while they are in use.
struct TTransform {
    // The border-box size, set by TranslateX and TranslateY as the percent
    // reference of translations.
    float RefWidth = 0;
    float RefHeight = 0;
    std::vector<TTransformItem> Items;
    // The owning computed style, given to every argument; may be null.
    TStyleBoxContext* Style = nullptr;
    TMeasure OriginX, OriginY;

    // Reads the transform functions from the current token on. The first
    // name that is no transform function ends the list; translate(x) reads
    // as translate(x, 0) and scale(s) as scale(s, s).
    void Parse(TCSSTokenSequence& TS);
    // transform-origin: "top left" and "bottom right" name the vertical side
    // first.
    void ParseOrigin(TCSSTokenSequence& TS);
    // No items; the origins get the style and the value 0 (flags and units
    // stay).
    void Reset();

    // The argument carrying the component, or null. With Add a missing
    // component is appended as an item of its own first: translateX(0px),
    // translateY(0px), scaleX(1), scaleY(1), rotate(0), rotateX(0).
    TMeasure* TranslateX(bool Add);
    TMeasure* TranslateY(bool Add);
    TMeasure* ScaleX(bool Add);
    TMeasure* ScaleY(bool Add);
    TMeasure* Rotate(bool Add);
    TMeasure* RotateX(bool Add);

private:
    // The argument `arg` of the first item of one of the types that has it.
    TMeasure* Find(std::initializer_list<std::pair<TTransformType, size_t>> places);
    TMeasure* Append(TTransformType type, const TMeasure& arg);
    // TranslateX and TranslateY.
    TMeasure* Translation(bool vertical, bool Add);
    // A number argument with unit and flags zero (scale and rotate).
    TMeasure NumberArg(float v) const;
};

} // namespace qz
