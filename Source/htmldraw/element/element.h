#pragma once
// The element: the class of every node of a rendered document (elements,
// text runs, tables, form fields, images, the document itself). It extends
// the styled node with its owning document, its own formatting context, its
// line blocks, its transform and the operations that styling, layout,
// painting, hit testing and events call on each node.
//
// Ownership: an element owns its children (its child list is an owning
// TElementList), its ::before and ::after elements, its line blocks, its own
// flow, its event listeners and overflow data. Its computed style is shared
// with its text children and generated content (TStyledHTMLNode). The
// document is not owned; it is the document of the parent, set when the
// element joins a tree, and the document element's own document is itself.
//
// Document order: every element carries an Index (fixed point, value times
// 10000). Numbers handed out by the document are whole; an inserted element
// gets the midpoint of two neighbours. When a midpoint cannot be told apart
// from a neighbour, or an edit gives values out of document order, the
// document's indexes are marked stale and renumbered before they are next
// compared (TQzDocument::CheckIndexes).
//
// Destruction: the element that is freed first marks itself and its whole
// subtree as being destroyed and makes the document forget every one of
// them (selection, hover, pressed, queued events, animations) while the
// tree is still linked; its descendants are then freed after it, in
// document order, without recursion (TQzNode).

#include <cstdint>
#include <memory>
#include <vector>

#include "htmlcss/selector/csspseudo.h"
#include "htmlcss/sheet/cssstylesheet.h"
#include "htmlcss/node/styledhtmlnode.h"
#include "htmldraw/element/elementlist.h"
#include "htmldraw/element/lineblocks.h"
#include "htmldraw/element/overflowdata.h"
#include "htmldraw/style/elementstyle.h"
#include "platform/core/enumset.h"
#include "platform/graphics/uitypes.h"
#include "platform/text/ustring.h"
#include "qzcanvas/path/matrix.h"
#include "qzutils/faststringlist.h"

namespace qz {

struct TCascadeLists;
class TElement;
class TFlow;
class TQzImage;
class TQzDocument;
class TQzPath;
struct TElementShadow;
struct TTransform;
struct TQzWord;

// N as an element; nil for nil and for nodes of other classes. Cheaper than
// a dynamic_cast for the classes most nodes have (the style and layout
// passes ask it for every node).
TElement* ElementCast(TQzNode* N);

// Where a point lies against a box: outside, in the border and padding
// before or after the content, or in the content.
enum THitTestArea : uint8_t { htOutside, htBefore, htInside, htAfter };

// The paint origin carried down the paint passes: the current one, and the
// one of absolutely positioned descendants (the padding corner of the
// nearest box that positions them).
struct TQzDrawInfo {
    int32_t ZIndex = 0;
    float CX = 0, CY = 0;
    float ACX = 0, ACY = 0;
};

// A table cell's place in its table: the table, its first row and column,
// its spans, and the table's size in rows and columns.
struct TQzCellPlace {
    TElement* Table = nullptr;
    int32_t Row = 0, Col = 0, RowSpan = 1, ColSpan = 1;
    int32_t RowCount = 0, ColCount = 0;
};

// How a selection or sizing handle looks: a square, or the two circles of
// touch selection markers.
enum TQzSelectHandleStyle : uint8_t { shWindows, shiOS };

// Bits 0-8 of a text element's TextFlags.
enum TQzTextFlag : uint8_t {
    tfFontChanged,
    tfLeftIsBlock,
    tfRightIsBlock,
    tfTextPrepared,
    tfSpaceElement,
    tfSingleWord,
    tfNearBlock,
    tfInSelection,
    tfRelativeFont,
    // Text is Content under the style's text-transform; a restyle or new
    // content voids it.
    tfTransformKept,
    // The runs of spaces are measured for the runs, font, spacing and
    // white-space the text has, under tab stops as tfSpacesTabStops says.
    tfSpacesKept,
    tfSpacesTabStops
};
using TQzTextFlags = plat::TEnumSet<TQzTextFlag, uint16_t>;

// The handlers added by AddEventListener: (event name, handler object)
// pairs in the order added; the objects are owned.
class TElementEventListeners : public TFastStringList {
public:
    ~TElementEventListeners() override { FreeListObjects(); }
};

class TElement : public TStyledHTMLNode {
public:
    TElement();
    // Runs in the order the destruction steps require (see the file's
    // comment); a document being destroyed is not told.
    ~TElement() override;

    TQzNodeClass ClassType() const override;

    // ---- Fields ----

    // The overflow scroll data of a scrolling box; owned, nil otherwise.
    TOverflowData* OverflowData() const { return FindExtras() ? FindExtras()->OverflowData.get() : nullptr; }
    void SetOverflowData(std::unique_ptr<TOverflowData> Value);
    // The handlers added; nil until the first one.
    TElementEventListeners* EventListeners() const { return FindExtras() ? FindExtras()->EventListeners.get() : nullptr; }
    // On a stacking-context element: the distinct z-index values of the
    // boxes painted in its context, ascending (AddZIndex).
    const TCompactVector<int32_t>& ZIndexes() const;
    // The owning document; the document's own field points to itself.
    TQzDocument* Document = nullptr;
    // The element's own formatting context; nil until needed; owned.
    std::unique_ptr<TFlow> SelfFlow;
    // The element's runs on lines; owns its blocks.
    TQzLineBlocks LineBlocks;
    // The element's own transform, as the last CalcTransformMatrix made it;
    // the identity for all but the few elements a transform applies to.
    const TQzMatrixData& M() const;

private:
    // A style pass has computed the element's style.
    bool FStyledOnce = false;
    // In quirks mode, the top margin is the browser default sheet's, on an
    // element that sheet gives margins of text (headings, paragraphs,
    // lists, ...): browsers drop it at the top of a body or table cell.
    bool FQuirkyTopMargin = false;
    // Whether this element's top margin meets the top of the body or of a
    // table cell with nothing laid out before it.
    bool TopMeetsQuirkyContainer() const;

public:
    // The vertical alignment of the element's line blocks, and how far a
    // baseline-aligned one sits above the baseline (a length or percentage
    // vertical-align), as the box pass found them. Every block of an
    // element takes the same, and a document has several blocks an
    // element, so the blocks read them here (TQzLineBlock::VAlign).
    TVAlign BlockVAlign = vaBaseLine;
    // The pseudo-classes and pseudo-elements that rules of the built-in and
    // the document sheets can match on this element (CalcPseudoClasses).
    TCSSPseudo PseudoClasses;
    float BlockRaise = 0;
    // The accumulated transform of the element and its transformed
    // ancestors; nil when there is none; owned.
    TQzCustomMatrix* MJoint() const { return FindExtras() ? FindExtras()->MJoint.get() : nullptr; }
    void SetMJoint(std::unique_ptr<TQzCustomMatrix> Value);
    // A parameter name whose value the document's OnGetParam supplies;
    // empty on almost every element.
    const plat::String& Template() const;
    void SetTemplate(plat::String Value);

private:
    // What few elements have, in the styled node's block of rare fields:
    // the node keeps one pointer for both.
    struct TExtras : TRare {
        TQzMatrixData M;
        std::unique_ptr<TOverflowData> OverflowData;
        std::unique_ptr<TElementEventListeners> EventListeners;
        std::unique_ptr<TQzCustomMatrix> MJoint;
        plat::String Template;
        TCompactVector<int32_t> ZIndexes;
    };
    std::unique_ptr<TRare> CreateRare() override { return std::make_unique<TExtras>(); }
    // (Every block an element makes is a TExtras.)
    TExtras* FindExtras() const { return static_cast<TExtras*>(FindRare()); }
    TExtras& Extras() { return static_cast<TExtras&>(Rare()); }

public:

    // ---- Tree (node-level overrides) ----

    // The child list, an owning TElementList made on first use.
    TQzNodeList& Nodes() override;
    TElementList& Elements() { return static_cast<TElementList&>(Nodes()); }
    TElement* Parent() const { return ElementCast(FParent); }
    // Stores the parent, takes its document and marks the style changed.
    void SetParent(TQzNode* Value) override;
    // The document's, while the element stands in its tree: one taken out
    // of its place counts nowhere until it has a new one.
    TEditCounter* OwnTreeEdits() const override;
    // A reorder of the parent's children moved it: noted as a move out and
    // back in would note it.
    void MovedAmongSiblings() override;
    // The class the element-class registry gives for Tag (ARoot unused).
    TQzNodeClass GetElementClass(plat::StringView Tag, TQzNode* ARoot) override;
    // The child factories of the tree builder, completed with the document,
    // the ordering index and the shared or inherited style.
    TQzNode* CreateChild(TQzNodeClass NodeClass) override;
    TQzNode* AddChild(TQzNodeClass NodeClass) override;
    // The element iteration and comparison of node lists, through the
    // document's script adapter.
    void CallEach(plat::TObject* Func) override;
    int CallCompare(plat::TObject* Func, TQzNode* Other) override;

    // ---- Tree editing (each returns E) ----

    // Appends E as the last child.
    TElement* Add(TElement* E);
    // Inserts E right after the child EAfter; nil EAfter: as first child.
    // "Element not found" when EAfter is not a child (E stays detached).
    TElement* InsertAfter(TElement* EAfter, TElement* E);
    // Inserts E right before the child EBefore; "Element not found" when
    // EBefore is not a child (nil included).
    TElement* InsertBefore(TElement* EBefore, TElement* E);
    // E becomes the FIRST child (InsertAfter(nil, E)).
    TElement* AppendChild(TElement* E) { return InsertAfter(nullptr, E); }

    // ---- Navigation ----

    TElement* Next() const;
    TElement* Previous() const;
    TElement* NextElement() const;
    TElement* PreviousElement() const;
    TElement* NextVisibleElement() const;
    bool IsLineElement();
    TElement* NextLineElement() const;
    TElement* PreviousLineElement() const;
    // The nearest proper ancestor that is also an ancestor of AElement; this
    // element itself is never the answer.
    TElement* CommonParentWith(const TElement* AElement) const;

    // ---- Style ----

    // The style object is made through GetStyleClass, a TElementStyle or a
    // class derived from it.
    TElementStyle* Style() const { return static_cast<TElementStyle*>(FStyle.get()); }
    // Stores the style without further action.
    void SetStyle(std::shared_ptr<TElementStyle> Value)
    {
        FStyle = std::move(Value);
        CountStyleEdit();
    }
    bool StyleCalculated() const { return Flags.Contains(efStyleCalculated); }
    void SetStyleCalculated(bool Value);

    TElementStyleClass GetStyleClass() override;
    // Binds the style to the element again and sets its pixel font size.
    void ContainerChanged() override;
    // The inherited reset, then the calculated text style of the document's
    // body.
    void ResetStyle() override;
    plat::String GetDefaultFontName() override;
    THAlign GetDefaultTextAlign() override;
    uint32_t GetDefaultTextColor() override;
    float PixelRatio() override;
    plat::TRectF GetViewport() override;
    float* PageWidthRef() override;
    float* PageHeightRef() override;
    int UserWidth() override;
    int UserHeight() override;
    void SetUserWidth(int Value) override;
    void SetUserHeight(int Value) override;
    bool IgnoreTagCase() override;
    // Sets the style attribute and has the next CalcStyle rebuild the own
    // sheet.
    void SetSelfStyle(const plat::String& Value) override;

    // The cascade (htmldraw/style/cascade.cpp): computes the element's style
    // and its children's; True when something changed that matters.
    virtual bool CalcStyle(TCSSStyleSheet& Styles);
    // Stacking context, float, position and display fix-ups, z-index,
    // opacity and writing mode.
    virtual void ResolvePositioning();
    virtual void UpdateStyleFlags();
    // CalcStyle of every child; True when one reported a change.
    virtual bool CalcChildStyles(TCSSStyleSheet& Styles);
    // Tells the document that counters run through it.
    void CounterStep(plat::StringView Name, int Value, bool Reset) override;
    void CalcPseudoClasses() override;
    // Expands a content text at paint time.
    plat::String EvalContent(const plat::String& Source) override;
    void StyleChanged(bool ForceRecalc) override;
    // Adds or removes a pseudo-class of the current state (without
    // restyling); Recursive: on every descendant too.
    void SetPseudoClass(TCSSPseudoClass PClass, bool Add, bool Recursive);
    // CalcStyle with the document's sheet.
    virtual void RefreshStyle();
    // The element is of the table-cell class (which keeps display
    // table-cell); False here.
    virtual bool IsTableCellClass() const { return false; }
    // Where a cell of the table-cell class lies in its table (the selection
    // asks it to select cells as rows and columns); False here.
    virtual bool GetCellPlace(TQzCellPlace& Place) const
    {
        (void)Place;
        return false;
    }
    // Generated content that is an image ("data:image..."): the image
    // element class takes its address; nothing here.
    virtual void SetGeneratedImage(const plat::String& Url) { (void)Url; }
    // Embedding (the document's EmbedAllImages): the image an image element
    // shows, and the data-URI prefix its source went into the page with
    // once embedded. The image element class holds both; an element has no
    // image and keeps no prefix.
    virtual TQzImage* ShownImage() const { return nullptr; }
    virtual plat::String InlinePrefix() const { return {}; }
    virtual void SetInlinePrefix(const plat::String& Value) { (void)Value; }

    // ---- Markup ----

    // After the tree builder completed the element: its class names go into
    // the document's DocumentClasses.
    void AfterParse() override;
    // The attribute pass, right after the start tag was read: the attributes
    // of a nested body ("xbody") go to the document; otherwise the element
    // takes the parser's attributes, a style element's text goes to the
    // document's sheet, a script element's to its script adapter, a style
    // sheet link's file to its sheet, and every attribute to ParseAttribute.
    void ParseAttributes(THtmlParser& HP) override;
    using THtmlNode::ParseAttributes;
    // The styled node's handling; a body's "link" colours the page's links.
    void ParseAttribute(plat::StringView Param, plat::StringView Value) override;
    // Attribute text as it stands inside a start tag: its attributes
    // replace the element's and go through the attribute pass.
    void ParseAttributesString(const plat::String& s);
    // Nothing for an element; the document adds the text to its sheet.
    virtual void ParseStyles(const plat::String& StyleText);
    void AddEventListener(const plat::String& Event, std::unique_ptr<plat::TObject> AHandler);

    // Replacing and extending from HTML text. Each leaves the document
    // marked for relayout, repaint and renumbering; SetInnerHTML restyles
    // the element, AddHTML and InsertHTML the document.
    void SetInnerHTML(const plat::String& s) override;
    void SetInnerText(const plat::String& Value) override;
    // The element object stays in the tree with the tag, attributes and
    // children of the first element of s.
    void SetOuterHTML(const plat::String& s) override;
    THtmlNode* AddHTML(const plat::String& HTML) override;
    // The nodes of the fragment before the current children; the first of
    // them, nil when it gives none.
    THtmlNode* InsertHTML(const plat::String& HTML);
    // The node writer's HTML; while the document serialises its selection,
    // FastSelectedHTML.
    void FastInnerHTML(TFastString& FS) override;
    // The nearest sibling that is not text without visible characters (a
    // line break counts as such text).
    TElement* NextNonEmptySibling() const;
    TElement* PreviousNonEmptySibling() const;

    // ---- Events (htmldraw/events) ----

    // Queues the event for the element.
    virtual void RunEvent(const plat::String& Event, plat::TShiftState Shift);
    // Runs the element's handlers now.
    virtual void RunImmediateEvent(const plat::String& Event);

    // ---- Pointer input and hit testing (events/mouseinput.cpp, events/hittest.cpp) ----
    // Points are document points (CSS pixels); DI carries the paint origin
    // of the container and the z-index pass being searched.

    // The pointer-target search: sets the document's Event.Target to the
    // top-most element under (X, Y) and, near a resizable edge, its
    // SizingElement and Cursor. Always False.
    virtual bool MouseMove(int X, int Y, plat::TShiftState State, bool Outside, const TQzDrawInfo& DI);
    // The children a point of the element's own space may hit, as indexes
    // last first, for an element that keeps an index of its children's
    // boxes; False (Out untouched) to search every child.
    virtual bool HitCandidates(float X, float Y, std::vector<int>& Out)
    {
        (void)X, (void)Y, (void)Out;
        return false;
    }
    // Hover: :hover added (mouseover) and removed (mouseout).
    virtual void MouseEnter(int X, int Y, plat::TShiftState Shift);
    virtual void MouseLeave(int X, int Y, plat::TShiftState Shift);
    // Press (Down) or release delivered to the element; overrides read
    // Ignore (a release that ended a moved drag sets it).
    virtual void DoMouseDown(int X, int Y, bool Down, bool& Ignore, plat::TShiftState Shift);
    // Scrolls every scrollable box under MousePos by WheelDelta / 10.
    virtual void MouseWheel(plat::TShiftState Shift, int WheelDelta, plat::TPoint MousePos);
    // The top-most line block under (X, Y) whose element matches the tag
    // ("*": any element with a tag) and class filters; Res keeps the best
    // block found so far.
    virtual void GetLineBlockAt(float X, float Y, const plat::String& ATag, const plat::String& AStyleClass,
        TQzLineBlock*& Res, const TQzDrawInfo& DI, bool Outside);
    // The line block of the own flow nearest to a document point.
    virtual TQzLineBlock* GetNearestLineBlockAt(float X, float Y);
    // Appends the elements under (X, Y) painted in the pass ZIndex.
    void AddElementsAtPoint(float X, float Y, int32_t ZIndex, bool Outside, std::vector<TElement*>& List,
        const TQzDrawInfo& DI);

    // ---- Dragging, sizing, dropping (events/dragging.cpp, sizing.cpp, dropping.cpp) ----

    // Arms a drag at a document point.
    virtual void BeginDrag(int X, int Y);
    // Follows the pointer once it left the square of 10 pixels around the
    // point the drag began at.
    virtual void DragMove(int X, int Y, plat::TShiftState Shift);
    // Ends the drag at a document point: the element is reordered in its
    // sortable container, or its new place is stored in its style.
    virtual void EndDrag(int X, int Y);
    // Reorders the dragged element among the children of the sortable
    // container under the drop point.
    void DropIntoSortable(int X, int Y);
    // The press on the document's SizingElement (element-local point):
    // picks the edge or designer handle that the pointer sizes.
    void StartSizing(int X, int Y, plat::TShiftState Shift);
    virtual void BeginSizing(bool Horizontal, bool Vertical, float X, float Y);
    void EndSizing();
    // Follows the pointer while sizing (a document point).
    void SizeTo(int X, int Y, plat::TShiftState Shift);
    // The size the user dragged becomes the element's width and height.
    virtual void ApplyUserSize();
    // A table ungroups the column named Field back to the place Column; an
    // element has no columns.
    virtual void Ungroup(const plat::String& Field, int Column) { (void)Field, (void)Column; }

    // ---- Runs and words (element/lineblocks.cpp, element/words.cpp) ----

    // The first of the element's line blocks; nil without one.
    virtual TQzLineBlock* FirstRun();
    // The last block of the last text inside the element (its own first
    // block when it holds no text); the last one that is not hidden.
    virtual TQzLineBlock* LastRun();
    virtual TQzLineBlock* LastVisibleRun();
    virtual int32_t LastChar() { return 0; }
    // The top-left point of a caret before (CharIndex < 2) or after the
    // element, in document coordinates.
    virtual plat::TPointF CharPoint(int32_t CharIndex, bool AfterPrevious);
    // The line of the first block (0 without blocks), and of the last block
    // that is not hidden.
    int StartLine() override;
    int EndLine() override;
    // The first word of the element's own flow (letters only).
    virtual bool GetFirstWord(TQzWord& W);
    // The word after W in the element's own chain (the first one when W's
    // StartBlock is nil); nested flows are not entered.
    bool GetNextSiblingWord(TQzWord& W, bool LettersOnly);
    // Marks the words of the own flow that the document's OnSpellCheck
    // rejects (with SpellChecking on); sets efSpellChecked.
    void ProcessSpellcheck();
    // The character positions the element occupies in document order (0
    // here), and the sum of those of everything before it.
    virtual int32_t AbsolutePositionDelta() { return 0; }
    int32_t AbsoluteLinePosition();

    // ---- Box pass (layout/boxpass.cpp) ----

    // Makes the element's blocks and adds them to Flow (the container's
    // flow; nil: made but added nowhere), and its own flow's content.
    virtual void CalcBoxes(TFlow* Flow);
    virtual void CalcChildBoxes(TFlow* Flow);
    // Its lines do not flow around outer floats, and its floats stay in.
    bool StartsFormattingContext();
    // A block whose width need not follow its container's (a set width or
    // maximum width): its lines are worth keeping for a layout at another
    // view width, where its own width may stay.
    bool MayKeepLayout();
    // This layout takes the lines the last one left (its flow's memo):
    // the box and reset passes left the subtree as it stood.
    bool KeptLines();

    // ---- Box sizing (layout/boxsizing.cpp) ----

    // The content box from the CSS sizes, the container and the content;
    // DX and DY are the horizontal and vertical sums of paddings, borders,
    // margins and scroll bars, MinW and MaxW the width limits.
    void CalcInnerSize(float DX, float DY, float MinW, float MaxW);
    // True when the width (height) was set explicitly.
    bool CalcInnerWidth(float DX, float MinW, float MaxW);
    bool CalcInnerHeight();
    // An inner height within min-height and max-height, which bound it with
    // the horizontal scroll bar.
    float ClampedInnerHeight(float Height);
    virtual void CalcElementHeight() { CalcInnerHeight(); }
    // The natural size in pixels of a replaced element; False here.
    virtual bool HasIntrinsicSize(int& Width, int& Height, bool& HasRatio);
    // The min-content and max-content widths of the content box.
    float MinContentWidth() override;
    float MaxContentWidth() override;
    // Finishes the own flow's measure after the box pass.
    virtual void CalcMinMaxWidth(float MinW, float MaxW);
    bool IsFlexItem();

    // ---- Layout pass (layout/layoutpass.cpp) ----

    // Margins in pixels, the line state of the own flow; the subtree too.
    virtual void BeforeCalcLayout();
    // Sizes the box again where its container's flow put it and lays out
    // its own flow; True when the line layout asks for a repeat.
    virtual bool CalcLayout();
    // The own flow's lines, the height, the baseline, the overflow bars and
    // the content rectangle.
    bool CalcFlowLayout(bool Relayout, bool UpdateHeight);
    // The own flow's line breaking, or with MayReuse what the last one of
    // this pass left when it was given the same sizes.
    bool BreakOwnLines(bool MayReuse);
    // The vertical place of a table cell's content.
    virtual void UpdateVAlign();
    virtual void CalcTableColumns() { }
    // Moves the margin box to (X, Y), keeping its size.
    void MoveOuterTo(float X, float Y);
    // The logical size of the element's block B from its box.
    void UpdateBlockSize(TQzLineBlock& B);
    // No float of the last layout was placed in this box's float map.
    bool PlacesNoFloats() const
    {
        const TBlockFloats* m = FloatMapOrNil();
        return !m || (m->LeftSide.Items.empty() && m->RightSide.Items.empty());
    }

    // ---- Positioning (layout/positioning.cpp) ----

    // Places the box at its block of Flow (nil: the positioning pass of
    // absolute, fixed and running boxes). SVG's foreignObject places itself
    // in its svg's user space instead.
    virtual void PositionBox(TFlow* Flow);
    void PositionOutOfFlow();
    // The pass over the boxes below that it stops at, as OutOfFlowStops
    // found them (a paged document finds them once for all its pages).
    void PositionOutOfFlow(const std::vector<TElement*>& Stops);
    // Every element below that the positioning pass places or enters, in
    // document order.
    std::vector<TElement*> OutOfFlowStops();
    virtual void CalcDrawOrigin(TQzDrawInfo& DI);
    // From the children's coordinates into this element's.
    virtual void AddContentOffset(float& X, float& Y);
    // Through the inverse of the own transform.
    virtual void PointToLocal(plat::TPointF& P);
    void UpdateOverflowBars();
    virtual void UpdateControls();
    // Whether what UpdateControls places depends on the scrolling (hosted
    // controls, the bars of an overflowing box): a scroll alone updates
    // only such elements, through UpdateScrolledControls, which leaves the
    // children to their own entries.
    virtual bool FollowsScrolling() const { return OverflowData() != nullptr; }
    virtual void UpdateScrolledControls();
    virtual void HideControls();

    // ---- Element painting (paint/elementpaint.cpp, paint/boxeffects.cpp) ----

    // The painters by display: blocks (every display but inline and the
    // tables), inline boxes, tables (here the block painter).
    virtual void DrawBlock(TFlow* Flow, const TQzDrawInfo& DI);
    virtual void DrawInline(TFlow* Flow, const TQzDrawInfo& DI);
    virtual void DrawTable(TFlow* Flow, const TQzDrawInfo& DI);
    // The element on behalf of its run LB: painted at its first run (or
    // whatever its display when not inline); a later run of a link in paged
    // output closes the link area opened at the first.
    virtual void DrawRun(TFlow* Flow, TQzLineBlock* LB, const TQzDrawInfo& DI);
    // Link targets (elements with an id) and, in paged output, link areas
    // (links): every line rectangle on the surface.
    void DrawAnchors();
    void DrawLinkAreas();
    void DrawBoxShadow(const TQzDrawInfo& DI, TElementShadow& Shadow);
    void DrawFilterBlur(const TQzDrawInfo& DI);
    // New paths of R with the element's rounded corners: the outer edge
    // (circular corners limited to half the smaller side) and the inner
    // edge (elliptical corners limited to the box).
    std::unique_ptr<TQzPath> CreateRadiusPath(const plat::TRectF& R, bool AForClip);
    std::unique_ptr<TQzPath> CreatePaddingRadiusPath(const plat::TRectF& R);
    // The designer's frame and sizing handles.
    void DrawDesignerSelection(const TQzDrawInfo& DI);
    plat::TRectF GetSizingRect();
    void DrawSelectionHandle(float X, float Y, int Size, uint32_t Color, TQzSelectHandleStyle Style);
    void DrawDesignerGrid(const TQzDrawInfo& DI);
    // The designer marks a table cell adds (its column selected, the grid);
    // nothing here: the table-cell class paints them.
    virtual void DrawCellDesignerMarks(const TQzDrawInfo& DI) { (void)DI; }

    // ---- Borders and outlines (paint/borders.cpp) ----

    // Column rules, page-break marks and the four borders.
    virtual void DrawBorder(const TQzDrawInfo& DI);
    virtual void DrawOutline(const TQzDrawInfo& DI);

    // ---- Painting ----

    // Paints the element for the z-index pass of DI, in Flow (the flow it
    // is laid out in).
    virtual void Draw(TFlow* Flow, const TQzDrawInfo& DI);
    // Paints what lies inside the box: the list marker and the blocks of
    // the own flow (text runs and child boxes) for the pass of DI.
    // Flow is the flow the element is laid out in.
    virtual void DrawInnerElements(TFlow* Flow, const TQzDrawInfo& DI);
    // Paints the element's CSS background (colour, image, gradient) for the
    // paint offsets of DI (paint/background.cpp).
    virtual void FillBackground(const TQzDrawInfo& DI);
    // The image layer: R is the background rectangle FillBackground
    // computed, AStyle the element's style; the transition pass paints the
    // image of the previous value of a cross-fade.
    void DrawBackgroundImage(const plat::TRectF& R, TBaseElementStyle* AStyle, bool TransitionPass, float Opacity);
    // The marker of a list item, left of (right of, for right-to-left
    // text) its first line.
    void DrawListMarker(const TQzDrawInfo& DI);
    // The touch selection marker at the caret rectangle R (canvas
    // coordinates), at the start of the selection (IsLeft) or its end;
    // while it is dragged (Tracking) the magnified caret line above it.
    void DrawSelectionMarker(const plat::TRectF& R, bool IsLeft, bool Tracking, const TQzDrawInfo& DI);
    void DrawMagnifier(const plat::TRectF& R, TFlow* Flow, const TQzDrawInfo& DI);

    // ---- Geometry (layout/geometry.cpp) ----

    float RealLeft() override;
    float RealTop() override;
    float SurfaceLeft() override;
    float SurfaceTop() override;
    plat::TPoint AbsolutePosition();
    plat::TPoint ClientToDestCanvas(plat::TPoint P);
    plat::TPoint ClienttoDocument(plat::TPoint P);
    plat::TRectF GetBoundingClientRect();
    int ControlLeft();
    int ControlTop();
    plat::TRectF Rects(int Line) override;
    // Builds M; False when the transform scales to nothing.
    bool CalcTransformMatrix(float CX, float CY);
    bool ApplyTransform(float CX, float CY);
    void RestoreTransform();
    // The point the transform turns around; CX, CY place the coordinates
    // the border box is given in. SVG content turns around its user-space
    // origin instead of the box centre.
    virtual void GetTransformOrigin(float& OX, float& OY, float CX, float CY, TTransform& T);
    void InitJointMatrix();
    void InverseTransformPoint(plat::TPointF& P);
    plat::TPointF TransformByParents(plat::TPointF P);
    bool InView();
    virtual bool BoxInView(float X, float Y);
    bool RectInView(const plat::TRectF& R);
    bool RectInView(const plat::TRect& R);
    bool InFixedBox();
    bool HitTest(float X, float Y, bool SelfOnly, bool Outside);
    virtual bool IsPointInside(float X, float Y, float OriginX, float OriginY, bool SelfOnly, bool Outside);
    THitTestArea HitTestEx(int X, int Y);
    virtual int ScrollLeft();
    virtual int ScrollTop();
    virtual void SetScrollLeft(int Value);
    virtual void SetScrollTop(int Value);
    int VScrollBarWidth() override;
    int HScrollBarHeight() override;
    void ScrollIntoView(TElement* E);
    void ExtendContentBounds();
    // Sizes a flex item again once its main size is fixed
    // (layout/flexlayout.cpp).
    virtual void CalcBlockSizes();

    // ---- Margins between block lines (layout/flowpasses.cpp) ----

    // How much of the top margin Margin (rounded, positive) overlaps the
    // margin above it in Flow.
    float CollapseTopMargin(TFlow& Flow, float Margin);
    // The same with Top standing for the element's own top margin where it
    // meets the sibling above.
    float CollapseTopMarginAs(TFlow& Flow, float Margin, float Top);
    // The box is first in its container's flow and its top margin
    // collapses with the container's.
    bool TopMarginJoinsContainer();
    // How far a box with a negative top margin moves up under a negative
    // bottom margin of the block above it in Flow.
    float CollapseUnderNegativeMargin(TFlow& Flow);
    // What a last child's bottom margin adds to its container's.
    float CollapseBottomMargin(TFlow& Flow);
    // A box with no height, border or padding that starts no formatting
    // context: its margins (not negative) collapse through it with those
    // around it.
    bool CollapsesThrough()
    {
        return InnerHeight == 0 && BorderTop == 0 && BorderBottom == 0 && PaddingTop == 0 && PaddingBottom == 0
            && MarginTop >= 0 && MarginBottom >= 0 && !StartsFormattingContext();
    }
    // A first child's top margin Margin meeting this container's: how far
    // the child's line goes up. The margins above that it reaches grow.
    float TakeChildTopMargin(float Margin);
    // The offsets of the ancestors up to the container: the static place of
    // an absolute box inside inline elements.
    void AddAncestorOffsets(float& X, float& Y);
    // False when the paged element started on an earlier page.
    bool NotOnEarlierPage();
    // Whether the element's page selector (the CSS property page) takes
    // the current page, pages counted from FirstPage.
    bool MatchesPage(int FirstPage);
    // An element that forces a page break may name the orientation of the
    // page after it: orientation="portrait" or "landscape".
    void ApplyPageOrientation();

    // ---- Other ----

    // Passes the notice on to the parent; the root ignores it.
    virtual void NotifyChange(TElement* Element, int Kind, int Index);
    // Nothing here; form elements take the focus.
    virtual void Focus() { }
    // Sets or clears a text flag on text nodes, optionally up the ancestors
    // and down the subtree (the generated elements included).
    void SetTextFlag(TQzTextFlag TextFlag, bool Value, bool RecursiveUp, bool RecursiveDown, TElement* StopElement);
    void EnsureSelfFlow();
    // Inserts Value into ZIndexes, kept ascending without duplicates.
    void AddZIndex(int32_t Value);
    // ZIndexes becomes { 0 } for a stacking context, empty otherwise.
    void ResetZIndexes(bool StackingContext);
    // Removes the element's animations from its document.
    void DeleteAllAnimations();
    // The element and its descendants get new whole indexes in document
    // order.
    void Renumber();
    // Frees the accumulated transforms of the element, its generated
    // elements and its descendants (the document's canvas class changed).
    virtual void ClearJointMatrices();

    // The generated elements as elements.
    TElement* BeforeElement() const;
    TElement* AfterElement() const;

protected:
    // The own transform to set, made on first use; ResetM leaves an element
    // that has none as it is.
    TQzMatrixData& EditM() { return Extras().M; }
    void ResetM()
    {
        if (TExtras* x = FindExtras())
            x->M.Reset();
    }
    // For element classes that make no style object of their own (text).
    struct TNoStyle {
    };
    explicit TElement(TNoStyle);

    // Steps of the cascade (htmldraw/style), for element classes that
    // override CalcStyle.
    void StructuralPseudoClasses(TElementStyle& S);
    // Builds the own sheet from the presentational CSS and the style
    // attribute, shared through the cache of style attributes; the sheet
    // dropped is handed out to be freed once the pass is over.
    void LoadSelfStyleSheet(std::unique_ptr<TCSSStyleSheet>& Dropped);
    void MatchRules(TElementStyle& S, TCSSStyleSheet& Styles, TCascadeLists& Lists);
    void CollectPseudoRules(TCSSWeightList& WL, TCSSPseudoClass Pseudo, TCSSStyleSheet& Styles);
    // The current key frame of the style's CSS animation loaded on top.
    void StepCSSAnimation(TElementStyle& S, TCSSWeightList& WL, TCSSStyleSheet& Styles);
    bool DetectChanges(TElementStyle& S, TDisplayStyle OldDisplay, TCSSVisibility OldVisibility);
    void UpdateVisibleFlag(TElementStyle& S);
    void MarkOutOfFlowAncestors(TElementStyle& S);
    void ResolveZIndex(TElementStyle& S);
    void CalcPseudoElement(std::unique_ptr<TStyledHTMLNode>& Slot, TCSSWeightList& WL, bool Use, TCSSStyleSheet& Styles);
    // Steps of box sizing (layout/boxsizing.cpp).
    float ShrinkToFitWidth(float Available, bool K, bool WidthSet, TMeasure& Width);
    void ApplyIntrinsicSize(int W, int H, bool KeepRatio, bool WidthSet, bool HeightSet, float MinW, float MaxW);
    // The reset of this element alone (the reset pass walks the subtree);
    // element classes with layout state of their own extend it.
    virtual void ResetLayout();
    // The reset of the element's own box, not of its flow; False without a
    // style.
    bool ResetBoxLayout();
    // The margins the style gives, of the containing block's width now: the
    // box pass reads an inline box's before the reset pass comes to it.
    void ResetMargins(TElementStyle& S);
    // The reset pass below the element: its generated boxes, its subtree.
    void ResetBelow();
    // The box pass meets the element hidden: the rectangles the last layout
    // gave it and the elements below are gone, as are its texts' blocks and
    // the lines of the flows below, as in a document that never showed them.
    void DropHiddenBoxes();
    // A kept subtree's box and reset passes, late: this layout could not
    // take the lines the last one left.
    void CalcKeptBoxesAgain();
    // The same where the kept chain stays valid (TLinesMemo::BoxesAcross):
    // the reset pass alone, for the lines to be broken again.
    void ForgoKeptLines();
    // The first children's top margins the kept lines took, met again from
    // where the box stands now; False (and nothing changed) where one would
    // lift its line otherwise than the kept lines have it.
    bool TakeKeptChildTops();
    void RewindFlow(TFlow& F);
    void RewindFlow(TFlow& F, uint32_t Generation);
    // The reset of the element's box and flow for the layout Generation
    // counts (TElement::ResetLayout without the virtual extensions).
    void ResetOwnLayout(uint32_t Generation);
    // The reset pass of the element and its subtree, made by the box pass as
    // it closes the box (Document->ResetInBoxPass); Whole: every element
    // below was reset so. Marks the subtree done (FResetFor) where it is.
    void ResetAfterBoxes(bool Whole);
    // Whether the box pass may make the element's reset as it closes its
    // box: true where the reset is TElement's and nothing of the box pass
    // follows the close (a class with a box pass or reset of its own that
    // does not say so is reset by the reset pass).
    virtual bool ResetsWithBoxes() const;
    // The layout (Document->ResetInBoxPass) for which the box pass reset
    // this element and everything below it.
    uint32_t FResetFor = 0;
    void SetLaidOutBaseline(TQzLineBlock& B);
    void PositionFloat(TFlow* Flow);
    void PositionAbsolute();
    // Steps of the box pass (layout/boxpass.cpp).
    TQzLineBlock* ReuseBlock(int Index);
    void SetBlockBaseline(TQzLineBlock& B);
    void CalcReplacedBoxes(TFlow* Flow);
    void CalcGeneratedBoxes(TStyledHTMLNode* Node, bool OwnLayout = false);
    bool IsSelfOrAncestorOf(const TQzNode* N) const;
    // The box pass's steps around the children (layout/boxpass.cpp).
    struct TBoxFrame;
    struct TBlockBoxSizes {
        float DX = 0, MinW = 0, MaxW = 0;
        // The children's boxes were taken as they stood (InlineBoxesStand).
        bool InlineKept = false;
        // So were the chain's texts and inline boxes, but the block
        // children's box passes are to be made.
        bool BlocksKept = false;
        // The texts and inline boxes the chain holds were reset with the
        // box pass (Document->ResetInBoxPass).
        bool InlineReset = false;
    };
    TElement* NextBoxChild(int& Next);
    // Works the open frames off; the frame of Keep is not closed.
    static void RunBoxFrames(std::vector<TBoxFrame>& Open, TElement* Keep);
    void OpenBoxes(TFlow* Flow, std::vector<TBoxFrame>& Open);
    void CloseBoxes(const TBoxFrame& F);
    TBlockBoxSizes OpenBlockBoxes();
    // Whether the box pass of the children would give what the last one
    // left, where the flow holds texts and inline boxes alone
    // (TFlow::KeptInlineGeneration): nothing of them was styled again and
    // their inline boxes keep their edges. It makes what of their box
    // pass lies outside the chain (the inline boxes' sizing flags); false,
    // having changed nothing the box pass does not make again, where the
    // pass must be made. BlockChildren: how many block children the chain
    // holds besides, whose own box passes are made after.
    // Reset: where given, the inline boxes walked, for a reset pass that
    // comes with the box pass; cleared where one was skipped that the reset
    // pass would have entered.
    struct TInlineReset {
        std::vector<TElement*> Boxes;
        bool Whole = true;
    };
    bool InlineBoxesStand(uint32_t BlockChildren, TInlineReset* Reset = nullptr);
    // Notes in the flow what its box pass made, where the next whole
    // layout may take it back.
    void RecordInlineChain(TFlow& F);
    void CloseBlockBoxes(TFlow* Flow, const TBlockBoxSizes& Z);
    void OpenInlineBoxes(TFlow* Flow);
    void CloseInlineBoxes(TFlow* Flow);
    // The children of a generated element: its text or image child.
    void StyleGeneratedChildren(TCSSStyleSheet& Styles);
    void CounterStepsChanged(const TCompactVector<TCounterStep>& Old, const TCompactVector<TCounterStep>& New);
    // Whether the element, its descendants or their ::before and ::after
    // hold counter steps.
    bool SubtreeHasCounterSteps() const;
    void FinishPseudoElements(TElementStyle& S, TCSSStyleSheet& Styles, TCSSWeightList& WL);
    // Node's content from its own content declaration, with this element as
    // the one whose attributes and counters it shows.
    void EvalGeneratedContent(TElement& Node);
    plat::String CounterText(const std::vector<plat::String>& Args, bool Nested, plat::String Text);

    // The selection-mode writer: only what the document's selection holds.
    // The document selection supplies it; until then nothing may ask.
    virtual void FastSelectedHTML(TFastString& FS);

private:
    // A script element's text (or, when the document's policy allows it,
    // the file its src names) goes to the document's script adapter.
    // PageCodePage: what a linked file falls back to without a charset of
    // its own (the page's encoding while it is being read).
    void TakeScript(int PageCodePage);
    // A style element of type text/css (or none): its text without comment
    // or CDATA marks goes to the document's ParseStyles.
    void TakeStyle();
    // A style sheet link for the document's medium: the file, read through
    // the document's GetURL (and so its file policy), into its sheet.
    void TakeLink(int PageCodePage);
    // After an inner or outer HTML replacement.
    void MarkMarkupChanged();
    void DetachFromParent(TElement* E);
    // Steps 1 and 2 of the insertions: detach E, share this style with it.
    void PrepareInsert(TElement* E);
    int64_t Midpoint(int64_t A, int64_t B);
    void MarkIndexesStale();
    void FinishNewChild(TElement* Child, bool InheritNow);
    // The topmost element of a destroyed subtree: marks the subtree and has
    // the document forget it.
    void BeginDestroySubtree();
    // The element's blocks leave the flow of Container.
    void LeaveFlowOf(TElement* Container);
    // Before the element leaves its place: its subtree's blocks leave the
    // flows of containers outside it, and forget those containers.
    void LeaveOuterFlows();
};

inline TVAlign TQzLineBlock::VAlign() const
{
    return E ? E->BlockVAlign : vaBaseLine;
}
inline float TQzLineBlock::Raise() const
{
    return E ? E->BlockRaise : 0;
}
inline TQzBlockSize& TQzLineBlock::SizeEntry() const
{
    return E ? E->LineBlocks.SizeOf(this) : TQzLineBlocks::Unkept();
}
// Inline: the placing and painting passes ask it of every block.
inline plat::TRectF TQzLineBlock::R(const TQzBlockSize& S) const
{
    if (E && E->Flags.Contains(efVertical))
        return { Top, Left, Left + S.LogicalHeight, Top + LogicalWidth };
    return { Left, Top, Left + LogicalWidth, Top + S.LogicalHeight };
}
inline plat::TRectF TQzLineBlock::R() const
{
    return R(Size());
}

// The element-class handle of T (derived from TElement).
template <class T> TQzNodeClass ElementClassOf()
{
    static_assert(std::is_base_of_v<TElement, T>, "element classes derive from TElement");
    return NodeClassOf<T>();
}

} // namespace qz
