#pragma once
// What one style pass of an element works with: the three match buffers of
// the document (the element's declarations and those of its ::before and
// ::after elements), reused for every element; an element outside a
// document gets buffers of its own.

#include <cstdint>
#include <memory>

#include "htmlcss/sheet/cssweightlist.h"
#include "qzcanvas/text/textstyle.h"

namespace qz {

class TBaseElementStyle;
class TQzDocument;
class TQzNode;
class TStyledHTMLNode;

struct TCascadeLists {
    explicit TCascadeLists(TQzDocument* Doc);

    TCSSWeightList* Main;
    TCSSWeightList* Before;
    TCSSWeightList* After;
    // Some rule may give the element a ::before (an ::after) element.
    bool UseBefore = false;
    bool UseAfter = false;

private:
    std::unique_ptr<TCSSWeightList[]> FOwn;
};

// What a text of the loop over an element's children found (see
// TTextElement::CalcStyle). While the loop runs, neither the element's
// style nor any style above it changes, so what a text reads of them alone
// holds for every text of the loop.
struct TKeptTextLooks {
    const TQzNode* Parent = nullptr;
    const TBaseElementStyle* Style = nullptr;
    TStyledHTMLNode* Container = nullptr;
    TQzTextStyle Text;
    // The element's style was loaded as a sibling's was (see TLoadedStyle),
    // under the same parent: its texts read the same from it as the
    // sibling's texts did. For is that style; Taken, when set, what the
    // sibling's texts found; Given, when set, where the first text found
    // here hands on what it found (and GivenSet says so).
    const TBaseElementStyle* For = nullptr;
    const TQzTextStyle* Taken = nullptr;
    TQzTextStyle* Given = nullptr;
    bool* GivenSet = nullptr;
};

// The record of the loop over children that the style pass on this thread
// runs now (the innermost); nil outside one.
TKeptTextLooks* CurrentTextLooks();

// How many element styles the style passes on this thread took whole from
// a sibling's load (see TLoadedStyle), for measurements.
int64_t SiblingLoadCount();

// While it lives, the style pass of Doc on this thread restyles the
// elements a flipped media query marked: an element whose restyle changes
// nothing its descendants read leaves them as they were.
class TMediaRestyleScope {
public:
    explicit TMediaRestyleScope(const TQzDocument* Doc);
    ~TMediaRestyleScope();
    TMediaRestyleScope(const TMediaRestyleScope&) = delete;
    TMediaRestyleScope& operator=(const TMediaRestyleScope&) = delete;

private:
    const TQzDocument* FOuter;
};

} // namespace qz
