/*
 * Turns MathML tags into element types that share one protocol inherited from TMathElement:
 * Measure sets the font and calls Layout, which leaves sizes and child rectangles in the elements,
 * and Draw paints from them afterwards, so layout comes first. The predicates overridden here
 * steer the shared caret and editing code. IsText gives an element caret positions from 1 to
 * CharCount() + 1, HasStartPosition and HasEndPosition stand for the positions 1 and 2 around its
 * content, and IsSequence lets children be inserted or removed without an empty row taking their
 * place.
 */
#pragma once
// The element classes of the math registry: tokens, rows and placeholders;
// scripts, limits and accents; fractions, radicals, fences and enclosures;
// tables. Child 0 is the base wherever an element has one.

#include <vector>

#include "qzmathml/mathelement.h"

namespace qz {

// "mrow", "mtd"; the base of the document and of "menclose". An empty row
// is the placeholder of missing content.
class TMathMrowElement : public TMathElement {
public:
    TMathMrowElement();
    explicit TMathMrowElement(TParsing);
    TQzNodeClass ClassType() const override;
    // An empty row counts as text, so the caret can rest in it at position 1 and InsertMath can
    // fill it in place. The answer changes as soon as a child is added, so ask again after an
    // edit.
    bool IsText() override { return Count() == 0; }
    void Layout(TMathLayoutContext& Context) override;
    // With a start of its own the row lets DeleteCharAt(1) remove the first child; without one
    // that call falls through to the base class, which deals with the row as a whole.
    bool HasStartPosition() override;
    bool HasEndPosition() override;
    void DeleteCharAt(int CharPos) override;
    // Acts at position 2 alone, the end of the row, where it removes the last child.
    void DeleteCharBefore(int CharPos) override;
    void Draw(TMathPaintContext& Context) override;
    plat::TRectF CharRect(int Index) override;
    void InsertString(const plat::String& s, int CharPos) override;
    bool IsSequence() override { return true; }
};

// "menclose": a row with one notation drawn around or over it.
class TMathMEncloseElement : public TMathMrowElement {
public:
    using TMathMrowElement::TMathMrowElement;
    TQzNodeClass ClassType() const override;
    void Draw(TMathPaintContext& Context) override;
};

// "mi", "mn", "mo", "mtext", "ms", "mspace".
class TMathTextElement : public TMathElement {
public:
    using TMathElement::TMathElement;
    TQzNodeClass ClassType() const override;
    bool IsText() override { return true; }
    void Layout(TMathLayoutContext& Context) override;
    void DeleteCharAt(int CharPos) override;
    void DeleteCharBefore(int CharPos) override;
    void Draw(TMathPaintContext& Context) override;
    void HitTest(float X, float Y, TMathElement*& Target, int& CharPos) override;
    // Counts Text() rather than the stored value, so trailing blanks add no caret positions: "ab "
    // has 2 characters and the positions 1 to 3.
    int CharCount() override { return int(Text().size()); }
    plat::TRectF CharRect(int Index) override;
    void InsertString(const plat::String& s, int CharPos) override;
    // The value with line breaks as blanks and no trailing blanks.
    plat::String Text() override;
};

// "ph": an outlined square.
class TMathPlaceholderElement : public TMathElement {
public:
    using TMathElement::TMathElement;
    TQzNodeClass ClassType() const override;
    bool IsText() override { return true; }
    void Layout(TMathLayoutContext& Context) override;
    void Draw(TMathPaintContext& Context) override;
    // One character as far as the caret is concerned, so after a deletion a caret here is clamped
    // to position 1 or 2.
    int CharCount() override { return 1; }
    plat::TRectF CharRect(int Index) override;
};

class TMathSupElement : public TMathElement {
public:
    using TMathElement::TMathElement;
    TQzNodeClass ClassType() const override;
    void Layout(TMathLayoutContext& Context) override;
    bool HasStartPosition() override { return true; }
    // Multiplied into ScriptScale for this element and for what lies below it, so nested scripts
    // keep shrinking.
    float ScriptFactor() const override { return 0.72f; }
};

class TMathSubElement : public TMathElement {
public:
    using TMathElement::TMathElement;
    TQzNodeClass ClassType() const override;
    void Layout(TMathLayoutContext& Context) override;
    bool HasStartPosition() override { return true; }
    float ScriptFactor() const override { return 0.72f; }
};

// "msubsup" and "munderover" (told apart by the tag).
class TMathSubSupElement : public TMathElement {
public:
    using TMathElement::TMathElement;
    TQzNodeClass ClassType() const override;
    void Layout(TMathLayoutContext& Context) override;
    float ScriptFactor() const override { return 0.72f; }
};

class TMathOverElement : public TMathElement {
public:
    using TMathElement::TMathElement;
    TQzNodeClass ClassType() const override;
    void Layout(TMathLayoutContext& Context) override;
    void Draw(TMathPaintContext& Context) override;
};

class TMathUnderElement : public TMathElement {
public:
    using TMathElement::TMathElement;
    TQzNodeClass ClassType() const override;
    void Layout(TMathLayoutContext& Context) override;
    void Draw(TMathPaintContext& Context) override;
};

class TMathMultiScriptsElement : public TMathElement {
public:
    using TMathElement::TMathElement;
    TQzNodeClass ClassType() const override;
    void Layout(TMathLayoutContext& Context) override;
    bool HasStartPosition() override;
    // Puts the new token beside this element in the parent, not inside it, so the script children
    // and their indexes stay untouched.
    void InsertString(const plat::String& s, int CharPos) override;
};

class TMathFracElement : public TMathElement {
public:
    using TMathElement::TMathElement;
    TQzNodeClass ClassType() const override;
    void Layout(TMathLayoutContext& Context) override;
    bool HasStartPosition() override;
    void Draw(TMathPaintContext& Context) override;
    // An exact comparison: "True" or a missing attribute gives false.
    bool Bevelled() const { return GetAttribute(u"bevelled") == u"true"; }
};

class TMathSqrtElement : public TMathElement {
public:
    using TMathElement::TMathElement;
    TQzNodeClass ClassType() const override;
    void Layout(TMathLayoutContext& Context) override;
    bool HasStartPosition() override { return true; }
    void Draw(TMathPaintContext& Context) override;
    bool IsSequence() override { return true; }
    void DrawRadical(TMathPaintContext& Context, float XOffset);
};

// Takes the start position and IsSequence from the square root, so a change to either there
// changes caret and editing behaviour here too.
class TMathRootElement : public TMathSqrtElement {
public:
    using TMathSqrtElement::TMathSqrtElement;
    TQzNodeClass ClassType() const override;
    void Layout(TMathLayoutContext& Context) override;
    void Draw(TMathPaintContext& Context) override;
};

class TMathFencedElement : public TMathElement {
public:
    using TMathElement::TMathElement;
    TQzNodeClass ClassType() const override;
    void Layout(TMathLayoutContext& Context) override;
    void Draw(TMathPaintContext& Context) override;
    bool IsSequence() override { return true; }
    plat::String OpenFence() const;
    plat::String CloseFence() const;
};

class TMathTableElement : public TMathElement {
public:
    TMathTableElement();
    explicit TMathTableElement(TParsing);
    TQzNodeClass ClassType() const override;
    void Layout(TMathLayoutContext& Context) override;

    std::vector<float> ColWidths;
    // CreateFromCode in the editing code sets this to 0 before it reads a fragment.
    float CellSpacing = 2.0f;
    // Follows ColWidths, so it is 0 as long as that list is empty.
    int ColumnCount() const { return int(ColWidths.size()); }
    float ColumnX(int Index) const;
};

} // namespace qz
