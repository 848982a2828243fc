#pragma once
// Test helpers for line layout: a flow broken into lines at a given width,
// and what each line holds.

#include <string>
#include <vector>

#include "docs.h"

namespace qz::test {

// Lays out the lines of the element Id's own flow at Width.
inline TFlow& BreakLines(TQzDocument& Doc, std::string_view Id, float Width)
{
    TElement& e = ById(Doc, Id);
    e.InnerWidth = Width;
    e.FOuterRect = { 0, 0, Width, 600 };
    e.SelfFlow->CalcLines();
    return *e.SelfFlow;
}

// The text of each line ("_" for a blank, "<br>" for a line break; inline
// markers left out), from the blocks' Line numbers.
inline std::vector<std::string> LineTexts(const TFlow& F)
{
    std::vector<std::string> lines(size_t(F.LineCount()));
    for (const TQzLineBlock* b = F.FirstBlock; b; b = b->NextBlock()) {
        if (b->Line >= 0 && b->Line < F.LineCount() && !b->IsInlineMarker() && !b->Has(TQzTextRunFlag::trfHidden)) {
            std::string& s = lines[size_t(b->Line)];
            if (b->IsLineBreak())
                s += "<br>";
            else if (b->IsText())
                s += b->Has(TQzTextRunFlag::trfBlank) ? "_" : U8(b->Text());
            else
                s += "[" + U8(b->E->GetAttribute(u"id")) + "]";
        }
        if (b == F.LastBlock)
            break;
    }
    return lines;
}

// The first block of the text child Child of the element Id.
inline TQzLineBlock& RunOf(TQzDocument& Doc, std::string_view Id, int Child = 0)
{
    return *TextOf(Doc, Id, Child).FirstRun();
}

} // namespace qz::test
