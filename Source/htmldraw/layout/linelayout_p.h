#pragma once
// What line breaking and line placement both ask of the boxes on a line.

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>

#include "htmldraw/element/element.h"

namespace qz {

class TQzFont;
class TQzFontCollection;

namespace linelayout {

inline bool OneOf(TDisplayStyle d, std::initializer_list<TDisplayStyle> set)
{
    return std::find(set.begin(), set.end(), d) != set.end();
}

inline TDisplayStyle DisplayOf(TElement* E)
{
    TBaseElementStyle* s = E ? E->BaseStyle() : nullptr;
    return s ? s->Display() : dsInline;
}

// Inline-block, inline-flex or inline-table: laid out as one box on a line.
inline bool IsAtomicInlineBox(TElement* E)
{
    return OneOf(DisplayOf(E), { dsInlineBlock, dsInlineFlex, dsInlineTable });
}

inline bool RightToLeft(TElementStyle* S)
{
    return S && (S->CalculatedDirection == cdRTL || S->Direction() == cdRTL);
}

// The answers every line of one walk asks of the flow's owner and of the
// styles of its texts. Reading them from a style costs a search of its
// declarations (a line height is decoded from its tokens, a font found
// by family, size and style), and a paragraph asks them for each line and
// each run on it; styles do not change while a flow's lines are built, so
// they are found once a walk.
class TLineLooks {
public:
    explicit TLineLooks(TElement& AOwner);
    TLineLooks(const TLineLooks&) = delete;
    TLineLooks& operator=(const TLineLooks&) = delete;

    TElementStyle* const OS;
    // RightToLeft(OS).
    const bool RTL;
    // OS's text-align (thLeft without a style).
    const THAlign TextAlign;
    // OS sets a tab interval.
    const bool TabInterval;
    // LineHeightInPixels of the owner.
    const float OwnerLineHeight;
    // The owner's document is a page read as a browser reads it, in quirks
    // mode: a line gets the strut only when it holds text of the owner
    // itself.
    const bool QuirkyStrut;

    // OS->GetFont(), with the font left in the state that call leaves it.
    // Asked again whenever the font collection may answer otherwise: a
    // font was added or retired since, or the collection was cleared.
    TQzFont* StrutFont();
    // LineHeightInPixels(E), kept by E's style (texts of one paragraph
    // share a handful).
    float LineHeightOf(TElement* E);

private:
    TElement& Owner;
    TQzFont* FStrut = nullptr;
    bool FStrutKnown = false;
    const TQzFontCollection* FStrutCollection = nullptr;
    uint64_t FStrutRetired = 0, FStrutEdits = 0;
    float FStrutScale = 1;
    TQzFontStyles FStrutStyle;

    struct TLineHeightSlot {
        const TElementStyle* Style = nullptr;
        float Px = 0;
    };
    std::array<TLineHeightSlot, 16> FLineHeights {};
};

} // namespace linelayout
} // namespace qz
