#pragma once
// Fonts by the family declaration they were chosen for. The texts and
// inline elements of a page take their family from few declarations (the
// body's, a code rule's), yet each new style found the family from the
// declaration's words, then the custom font name and the collection's font,
// again: the most of a short text's or a link's box pass. The family is a
// function of the declaration's words, the document's fonts and its canvas
// class alone, so the font for a declaration at a size and a font style is
// kept on the thread while no tree, style or font collection is edited.

#include <cstdint>

#include "htmlcss/style/elementstyle.h"
#include "qzcanvas/paint/font.h"

namespace qz {

class TQzDocument;

struct TFontRequest {
    const TCSSValue* Declaration = nullptr;
    const TQzDocument* Document = nullptr;
    float Size = 0;
    TQzFontStyles Style;
};

// The declaration S takes its family from, where the family is that
// declaration's answer alone; nil where it is the element's default family
// or S is a style of another kind.
const TCSSValue* FamilyDeclaration(const TBaseElementStyle& S);

// The font kept for the request, or nil.
TQzFont* KeptFontByDeclaration(const TFontRequest& Request);
// Keeps Font as the request's answer.
void KeepFontByDeclaration(const TFontRequest& Request, TQzFont* Font);

} // namespace qz
