#pragma once
// The math element: a node of a MathML tree (an XML node whose classes are
// chosen by tag from this unit's own registry) with a small box model of
// its own. Each element measures itself, lays out its children in its own
// content coordinates and paints on a canvas; the classes of mathclasses.h
// override what their tags do differently.
//
// Sizes flow up (Measure, Layout), positions flow down (the parent writes
// each child's OuterRect). Everything is in Single pixels; most gaps are
// multiples of FontUnit, a tenth of the element's font height.

#include <cstdint>
#include <memory>

#include "htmlcss/property/cssenums.h"
#include "htmlcss/value/fontstyles.h"
#include "htmlpars/tree/elementclasses.h"
#include "platform/graphics/geometry.h"
#include "platform/text/ustring.h"
#include "qzcanvas/canvas/canvas.h"
#include "qzcanvas/paint/font.h"
#include "qzxml/xmlnode.h"

namespace qz {

class TMathElement;
class TMathDocument;

// The smallest font height in pixels of a script, limit or index font.
constexpr float MinScriptFontSize = 8;

// Deeper elements than this are not laid out (nor painted, hit or entered
// by the caret): a formula nested without end is shown as far as this.
constexpr int MathMaxDepth = 200;

struct TMathLayoutContext {
    TQzCanvasClass CanvasClass = nullptr;
    TQzFont* Font = nullptr;
    // The pen position of a row, and the top given to children before
    // alignment moves them.
    float X = 0, Y = 0;
};

struct TMathPaintContext {
    TQzCanvas* Canvas = nullptr;
    // Canvas position of the content origin of the element that draws its
    // children.
    float CX = 0, CY = 0;
};

struct TMathCaret {
    TMathElement* Element = nullptr;
    // Screen values the equation editor keeps here.
    int32_t X = 0, Y = 0;
    int32_t CharPos = 0;
    int32_t Height = 0;
};

class TMathElement : public TQzXMLNode {
public:
    // Baseline alignment, margins of 1 pixel left and right.
    TMathElement();
    // The state of the node being parsed itself (a document, or what
    // InsertMath creates): every number 0.
    struct TParsing {};
    explicit TMathElement(TParsing);

    TQzNodeClass ClassType() const override;
    // From the math registry, whatever the root.
    TQzNodeClass GetElementClass(plat::StringView Tag, TQzNode* ARoot) override;

    // ---- Box ----
    // The shared font collection's: nil once the collection lets it go.
    TQzFontRef Font;
    TQzCanvasClass CanvasClass = nullptr;
    float InnerWidth = 0;
    float InnerHeight = 0;
    // Top of the content box to the baseline; 0: no baseline.
    float Ascent = 0;
    // Top of the content box to the axis.
    float Center = 0;
    float MarginLeft = 1;
    float MarginRight = 1;
    float MArginTop = 0;
    float MarginBottom = 0;
    // The outer box in the parent's content coordinates.
    plat::TRectF OuterRect {};
    TVAlign VAlign = vaBaseLine;
    // Placed apart from the parent's row (script, index, denominator, cell).
    bool Separate = false;

    float OuterWidth() const { return InnerWidth + MarginLeft + MarginRight; }
    float FontUnit() const;
    // The centre of the pixel, for crisp one-pixel lines.
    static float Snap(float X);

    // ---- Tree ----
    TMathDocument* Document() const;
    TMathElement* Parent() const;
    // The child at a zero-based index (EListError outside).
    TMathElement* GetElement(int Index) const;
    // The child at Index when it is a math element, else nil (no raising).
    TMathElement* ChildAt(int Index) const;
    bool Focused() const;
    bool CanFocus();
    TMathElement* NextTextElement() const;
    TMathElement* PreviousTextElement() const;

    // ---- Layout ----
    virtual TQzFont* CreateFont(TMathLayoutContext& Context, TQzFontStyles Style, plat::String FontName, float Size);
    virtual void Measure(TMathLayoutContext& Context);
    virtual bool IsText() { return false; }
    virtual void Layout(TMathLayoutContext& Context);
    void MeasureRow(TMathLayoutContext& Context, int First, int Last);
    void ArrangeRow(TMathLayoutContext& Context, int First, int Last);
    void AlignTo(float ParentAscent, float ParentCenter, float Width);
    void FitChildren(int MinShift);
    void ApplyStyleAttribute(plat::String& FontName, float& Size, TQzFontStyles& Style);
    // The factor of this element and every ancestor: what the tokens
    // inside it are scaled by.
    float ScriptScale() const;
    // The factor of this element alone (0.72 for the script elements).
    virtual float ScriptFactor() const { return 1.0f; }
    // The width of text in this element's font with its canvas class.
    float TextWidth(plat::StringView s) const;

    // ---- Painting ----
    virtual void Draw(TMathPaintContext& Context);
    void DrawChildren(TMathPaintContext& Context);
    void DrawFocus(TMathPaintContext& Context);
    void DrawHLine(TMathPaintContext& Context, float X1, float Y, float X2);
    void DrawLine(TMathPaintContext& Context, float X1, float Y1, float X2, float Y2);
    void DrawLeftArrow(TMathPaintContext& Context, float X1, float Y, float X2, bool Half);
    void DrawRightArrow(TMathPaintContext& Context, float X1, float Y, float X2, bool Half);
    void DrawOverBrace(TMathPaintContext& Context, float X, float Width, char16_t Ch);
    void DrawUnderBrace(TMathPaintContext& Context, float X, float Width, char16_t Ch);
    void DrawOpenFence(TMathPaintContext& Context, float X, char16_t Ch);
    void DrawCloseFence(TMathPaintContext& Context, float X, char16_t Ch);
    // Text in the document colour into R.
    void DrawText(TMathPaintContext& Context, plat::StringView s, const plat::TRectF& R, TQzFont* AFont);
    // The document's colour (opaque black without a document).
    uint32_t DocumentColor() const;
    std::unique_ptr<TQzPen> NewPen(TMathPaintContext& Context, uint32_t AColor, float Width = 1.0f) const;

    // ---- Caret ----
    virtual void OffsetToDocument(plat::TRectF& R);
    virtual bool HasStartPosition() { return false; }
    virtual bool HasEndPosition() { return false; }
    virtual int AbsoluteCaretPos(int CharPos);
    virtual void HitTest(float X, float Y, TMathElement*& Target, int& CharPos);
    virtual int CharCount() { return 0; }
    virtual plat::TRectF CharRect(int Index);
    virtual bool IsSequence() { return false; }
    virtual void GetNextCaretPos(TMathElement*& E, int& CharPos);
    virtual void GetPreviousCaretPos(TMathElement*& E, int& CharPos);
    void GetEndCaretPos(TMathElement*& E, int& CharPos);
    // One step back through the tree from this position, as the element
    // order gives it (GetPreviousCaretPos retraces the forward steps).
    void StepBack(TMathElement*& E, int& CharPos);

    // ---- Editing ----
    virtual void DeleteCharAt(int CharPos);
    virtual void DeleteCharBefore(int CharPos);
    virtual void InsertString(const plat::String& s, int CharPos);
    virtual void InsertMath(const plat::String& s, int CharPos);
    virtual plat::String Text() { return {}; }

    // The depth below the root (0 for the root).
    int Depth() const;

protected:
    // A new token "mi" holding s, for the editing operations.
    static std::unique_ptr<TMathElement> NewToken(const plat::String& s);
    // The same measure, scaled, for scripts and indices.
    TQzFont* ScriptFont(const TMathLayoutContext& Context, float Height) const;
    // For over and under scripts: the base (child 0) laid out as a row and
    // the script (child 1) measured at script size in L, which starts as
    // Context; the script, or nullptr with fewer than two children (one is
    // then laid out as a row).
    TMathElement* LayoutBaseAndScript(TMathLayoutContext& Context, TMathLayoutContext& L);
    // The child laid out when the depth allows it.
    bool TooDeep() const;
};

// A math element class by value.
template <class T> TQzNodeClass MathClassOf() { return NodeClassOf<T>(); }

// Builds the math registry when it does not exist.
void InitMathElementClasses();
// Adds (or replaces) the class of a lower-cased tag; "*" also becomes the
// class of unregistered tags, the empty tag that of text nodes.
void RegisterMathElement(plat::StringView Tag, TQzNodeClass ElementClass);
// The class registered for Tag (TMathElement for any other).
TQzNodeClass GetMathElementClass(plat::StringView Tag);
// Frees the registry (the unit's last shutdown).
void FreeMathElementClasses();

} // namespace qz
