#pragma once
// The math document: the root of a math tree, built from MathML text. It
// lays the tree out for a canvas class (Calc, again after every change:
// Recalc), paints it centred in a rectangle, and keeps the caret and the
// focused element through which the equation editor edits it.
//
// The document owns the tree; fonts belong to the canvas class's shared
// font collection. Layout results stay in the elements until the next Calc.

#include "qzmathml/mathclasses.h"

namespace qz {

class TMathDocument : public TMathMrowElement {
public:
    // Reads the text (its first element becomes the document itself, with
    // that element's tag and attributes); InitialFontSize 26. The XML
    // reader's errors (EQzXML) pass on.
    explicit TMathDocument(const plat::String& AXML);
    // An empty formula (for the node class registry).
    TMathDocument();
    TQzNodeClass ClassType() const override;
    bool IsSequence() override { return true; }

    // The formula for a canvas class: the base font "Arial" of
    // InitialFontSize from the class's shared font collection.
    void Calc(TQzCanvasClass ACanvasClass);
    void Recalc();
    // Centred in R on whole pixels; not clipped.
    void Paint(TQzCanvas* ACanvas, const plat::TRectF& R);

    TQzCanvas* Canvas() const { return FCanvas; }
    int32_t LeftOffset() const { return FLeftOffset; }
    int32_t TopOffset() const { return FTopOffset; }

    // ---- Caret ----
    TMathElement* Current() const { return Caret.Element; }
    // The caret element; the focus mark goes to the nearest element that
    // can hold it.
    void SetCurrent(TMathElement* Value);
    int AbsoluteCaretPosition();
    void SetAbsoluteCaretPosition(int Value);
    void CaretStart();
    void CaretEnd();
    bool CaretNext();
    bool CaretPrevious();
    void CarettoStartOf(TMathElement* M);
    void CarettoEndOf(TMathElement* M);
    bool CarettoFirstPlaceholder(TMathElement* M);
    // The caret's rectangle in formula coordinates (empty without a caret).
    plat::TRectF CaretRect();

    // ---- Editing at the caret ----
    void AddString(const plat::String& s);
    void InsertMathAtCaret(const plat::String& s);
    void DeleteCurrentChar();
    void DeletePreviousChar();
    void DeleteElement(TMathElement* AElement);
    void ReplaceWithPlaceholder(TMathElement* AElement);

    TMathElement* FocusedElement = nullptr;
    TMathCaret Caret;
    int32_t InitialFontSize = 26;
    // ARGB of every line, curve and glyph; 0 until the host sets it.
    uint32_t Color = 0;
    bool EditorMode = false;

private:
    // The caret element is AElement or lies inside it.
    bool CaretIn(const TMathElement* AElement) const;
    // After a deletion: a caret at a position its element no longer has
    // moves to the same place of the new tree.
    void KeepCaretOnTree();

    TQzCanvas* FCanvas = nullptr; // the last Paint's
    int32_t FLeftOffset = 0;
    int32_t FTopOffset = 0;
};

} // namespace qz
