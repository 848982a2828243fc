#pragma once
// The element of every text node of the tree and of the line-break element
// "br". It has no computed style of its own: it shares its parent's. It
// prepares its content for layout (the "xtemplate" parameter, then
// text-transform), cuts it into runs through the canvas class, measures the
// runs with its font, and turns them into line blocks under the white-space
// rules for the flow of its containing block. Positions are 1-based into
// the prepared Text and count UTF-16 code units.

#include <cstdint>
#include <memory>

#include "htmldraw/element/element.h"
#include "qzcanvas/paint/font.h"
#include "qzcanvas/text/textruns.h"
#include "qzcanvas/text/textstyle.h"

namespace qz {

class TFastString;

class TTextElement : public TElement {
public:
    TTextElement();
    // Lets go of the shared style without freeing it.
    ~TTextElement() override;

    TQzNodeClass ClassType() const override;

    // (The flags come first: they fill the room the element leaves at its
    // end, and a page has a text node for about every element.)
    TQzTextFlags TextFlags;
    // No visible text; True at creation.
    bool Empty = true;

private:
    // Cut since the last OrderSplitBlocks: moving each new block to its
    // place at once shifted the rest of the list, for every cut of a
    // paragraph broken anywhere.
    bool FBlocksUnordered = false;

public:
    // The runs that produce blocks; LastRunIndex -1 without runs.
    int32_t FirstRunIndex = 0;
    // The document's font collection keeps it: null again once the
    // collection lets it go (cleared, replaced with the canvas class, a font
    // of its family added), and the next layout looks it up anew. (Beside
    // the flags: a relayout that keeps a paragraph's blocks asks both of
    // each of its texts.)
    TQzFontRef Font;
    // The prepared text (content after template and text-transform).
    plat::String Text;
    // The runs of Text; made on the first preparation; owned. FontScale
    // records the surface scale they were measured at.
    std::unique_ptr<TQzTextRuns> Runs;
    int32_t LastRunIndex = -1;
    int32_t SelStart = 0, SelEnd = 0;
    TQzTextStyle TextStyle;

    // ---- Tree and style ----

    // Takes the parent's style object (nil without a parent); a text node
    // under "xtemplate" keeps its content as its template.
    void SetParent(TQzNode* Value) override;
    // The text must be prepared again.
    void SetContent(plat::String Value) override;
    // Nothing: text shares its parent's style.
    void CreateStyle() override { }
    void ContainerChanged() override { }
    bool IsText() override { return true; }
    // Not with an empty text between blocks, not under an invisible parent,
    // not when its only block is hidden.
    bool Visible() override;
    // The container, the line break, and the text drawing parameters from
    // the shared style; always False.
    bool CalcStyle(TCSSStyleSheet& Styles) override;

    // wsPreLine for a line break, else the shared style's.
    TWhiteSpace WhiteSpace();
    // What the box pass keeps of its work from the style between layouts
    // (the transformed text, the widths of the runs of spaces) goes: the
    // style, the parent or the content is another now.
    void VoidKeptStyleAnswers();

    // ---- Content ----

    // Edited text under the white-space protection rules: under collapsing
    // white-space, spaces that would vanish (at a block edge, doubled)
    // become no-break spaces, and a no-break space between two letters
    // turns back into a space. The length never changes.
    void SetAndPrepareContent(const plat::String& s);
    // Whether the element starts a line of its container (no earlier
    // visible text or box ends on its start line).
    bool IsLineStart();

    // ---- Font and measuring ----

    // Selects the font again when the style or the relative font size asks
    // for it, re-measures when the font or the measuring scale changed;
    // True when a font object was selected anew.
    bool ApplyFont(float COpacity, bool ApplyColor);
    // The font the next ApplyFont leaves the text with, the text left as
    // it is: an inline box measured by its first text before that text's
    // own box pass takes the font of the style it has now, not of the last.
    TQzFont* FontAhead();
    // Splits Text into Runs through the document's canvas class.
    virtual void PrepareTextRuns();
    float LineHeight();
    // The width of ALength characters of s from the 1-based AFirstChar (-1:
    // to the end).
    float TextWidth(plat::StringView s, int32_t AFirstChar, int32_t ALength);
    // Before Doc's first layout: prepares, chooses the font for and measures
    // every text its box pass will meet, splitting and measuring on several
    // threads (element/textahead.cpp). The layout then finds them ready and
    // gives what it gives without this.
    static void PrepareAhead(TQzDocument& Doc);

    // ---- Boxes ----

    // Prepares, measures and cuts the text into blocks of Flow.
    void CalcBoxes(TFlow* Flow) override;
    // True when the text has a block (the layout pass places it in its
    // container's flow).
    bool CalcLayout() override { return FirstRun() != nullptr; }
    // Cuts LB where its text passes Offset pixels (never into an empty
    // part); the block holding the rest, or LB when nothing was cut.
    TQzLineBlock* SplitBlock(TQzLineBlock* LB, float Offset);
    // Cuts LB after CharPos of its characters.
    TQzLineBlock* SplitBlockAtChar(TQzLineBlock* LB, int32_t CharPos);
    // The blocks in their chain's order again after cuts, which leave each
    // new block at the list's end: a line walk calls it when it is done.
    void OrderSplitBlocks();

    // ---- Text access ----

    plat::String InnerText() override;
    plat::String RawInnerText() override;
    // The characters of the blocks that are not hidden, from Content.
    plat::String VisibleText();
    int32_t VisibleLength();
    int32_t AbsolutePositionDelta() override;
    void FastInnerHTML(TFastString& FS) override;

    // ---- Geometry ----

    float RealLeft() override;
    float RealTop() override;
    float SurfaceLeft() override;
    float SurfaceTop() override;
    // The blocks of the element on its Line-th line as one rectangle.
    plat::TRectF Rects(int Line) override;
    plat::TRectF InnerRect() override { return Rects(0); }
    // The point (X - Left, Y - Top) lies in one of the blocks.
    bool IsPointInside(float X, float Y, float Left, float Top, bool SelfOnly, bool Outside) override;
    TQzLineBlock* FirstRun() override;
    TQzLineBlock* LastRun() override;
    TQzLineBlock* LastVisibleRun() override;

    // ---- Painting (paint/textpaint.cpp) ----

    // Every block of the element in the pass of DI.
    void Draw(TFlow* Flow, const TQzDrawInfo& DI) override;
    // The block LB at the origin the flow painter set in Flow.
    void DrawRun(TFlow* Flow, TQzLineBlock* LB, const TQzDrawInfo& DI) override;
    // Block LB into R (canvas coordinates): search matches, selection,
    // glyphs, spelling mark.
    void DT(TQzLineBlock* LB, TFlow* Flow, plat::TRectF R, const TQzDrawInfo& DI);
    // The layers, also called for the blocks of a joined run.
    void DrawHighlightMatches(TQzLineBlock* LB, const plat::TRectF& R, TFlow* Flow);
    void DrawSelectionHighlight(TQzLineBlock* LB, TFlow* Flow, const plat::TRectF& R);
    void DrawSpellingMark(TQzLineBlock* LB, const plat::TRectF& R, float YOffset);
    // Only blanks, under white-space that collapses them.
    bool CollapsibleBlank();
    // Collapsible blanks without an underline or strike-out.
    bool PaintsNothing();

    // ---- Text positions (element/textpositions.cpp) ----
    // Character indexes are 1-based into Text; a caret position p stands
    // before character p. Each answers 0 (or nil) without blocks unless
    // said otherwise.

    int32_t FirstChar();
    int32_t LastChar() override;
    int32_t LastVisibleChar();
    // The last block starting at or before CharIndex; the first block for
    // an index before it.
    TQzLineBlock* CharBlock(int32_t CharIndex);
    // The index of CharBlock(n), moved back over hidden blocks.
    int32_t CharBlockIndex(int32_t n);
    // The position among the characters that are not hidden, and back.
    int32_t VisibleCharIndex(int32_t ACharIndex);
    int32_t CharIndex(int32_t AVisibleIndex);
    // The same conversion over all blocks; past the end LastVisibleChar + 1.
    int32_t CharIndexFromVisible(int32_t V);
    int32_t AbsoluteCharPosition(int32_t CharIndex);
    // The line (relative to StartLine) whose rectangle holds the point; -1.
    int LineAt(int X, int Y);
    // The character under a point in block coordinates; 0 off every line.
    int32_t CharAtPoint(int X, int Y);
    plat::TPointF CharPoint(int32_t CharIndex, bool AfterPrevious) override;
    // The caret position in LB nearest to the document x X.
    int32_t NearestSpace(int X, TQzLineBlock* LB);

    TTextElement* NextTextElement() const;
    TTextElement* PreviousTextElement() const;
    // Nothing visible but inline boxes and empty text lies between TE and
    // this element.
    bool IsNext(TElement* TE) const;
    bool IsLineEnd();

    // ---- The element's part of the selection ----

    // SelStart, SelEnd and tfInSelection from the document selection.
    void GetSelectionRange();
    void UpdateControls() override;
    plat::String SelectedText();
    plat::String SelectedHTMLText();
    void SelectWordAt(int32_t CharPos);
    void SelectPara();
    plat::String GetWordAt(int32_t CharPos);
    void ReplaceWordAt(int32_t CharPos, const plat::String& NewWord);
    // A hook for spell-check user interfaces; nothing here.
    void IgnoreWordAt(int32_t CharPos) { (void)CharPos; }

private:
    void PrepareText();
    // Text from Content by text-transform; replaced only when it changes.
    void ApplyTextTransform();
    void MeasureRuns();
    // The style may ask for another font than the text has.
    bool ChoosesFont() const;
    // The font the style asks for: the text's own while it answers the
    // request (Keep), else the collection's at the surface's scale.
    // Unit, when given, takes the unit of the style's font size.
    TQzFont* RequestedFont(bool& Keep, TMeasureUnit* Unit = nullptr);
    // TabStops: the container sets tab stops (TabStopsOfContainer).
    void MeasureSpaces(TWhiteSpace WS, bool TabStops);
    void BuildBlocks(TFlow& Flow, TWhiteSpace WS, bool TabStops);
    bool TabStopsOfContainer() const;
    // The heights and vertical alignment every block of the text takes.
    struct TBlockLook {
        float LogicalHeight = 0, Ascent = 0, Raise = 0;
        TVAlign VAlign = vaBaseLine;
    };
    TBlockLook BlockLook();
    void FillBlock(TQzLineBlock& B, const TQzTextRun& R, TWhiteSpace WS, bool TabStops);
    bool FontSizeIsZero() const;
    TQzLineBlock* SplitAfter(TQzLineBlock* LB, int32_t A, float HeadWidth);
    float MeasureScale() const;
};

} // namespace qz
