/*
 * Provides the toolbar's table tools: a grid that previews a new table at the caret, a panel of
 * table properties, and buttons for merging, vertical alignment, rows and columns. Entering a grid
 * cell rolls the former preview back to its snapshot and inserts a table of the new size, which a
 * click keeps. Panel choices land in the Current fields, and ApplyTableProperties writes them to
 * EditorElement, the previewed table or one selected on the page. FRead holds the values last read
 * from the table, so that a table of the page gets only what differs. Row and column buttons go
 * through QzApplyTableOperation.
 */
#include "qzeditcontext/tableitems.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "htmlcss/selector/csspseudo.h"
#include "htmlcss/sheet/cssstylesheet.h"
#include "htmldraw/document/docselection.h"
#include "htmldraw/document/document.h"
#include "htmldraw/element/textelement.h"
#include "htmledit/editorstate.h"
#include "htmledit/htmleditor.h"
#include "htmlpars/text/colors.h"
#include "htmlpars/text/escaping.h"
#include "qzeditcontext/contextpanel.h"
#include "qzeditcontext/itemhelpers_p.h"
#include "qztables/tablecell.h"
#include "qztables/tableelement.h"
#include "qztables/tablerow.h"
#include "qzutils/colorutils.h"

namespace qz {

namespace {

using editcontext::Checked;
using editcontext::IntAttr;
using editcontext::Mark;
using editcontext::NearestBlockParent;

// Returns the first match in document order, or null. The walk runs on to the end of the document
// and does not stop at the end of Root.
TElement* ById(TElement* Root, const plat::String& Id)
{
    for (TElement* e = Root; e; e = e->NextElement())
        if (e->GetAttribute(u"id") == Id)
            return e;
    return nullptr;
}

// The style attribute without the Drop properties and with Add: written
// as text, so that it holds what the user sees and not the presentational
// CSS of the attributes that the own style sheet also carries.
void EditStyleAttribute(TElement* E, const std::vector<const char16_t*>& Drop, const plat::String& Add)
{
    const plat::String old = E->GetAttribute(u"style");
    TCSSStyleSheet s;
    if (!old.empty())
        s.Parse(u"*{" + old + u"}", -1);
    // The text as it was stays when the declarations come out the same.
    const plat::String same = s.AsInlineString();
    for (const char16_t* n : Drop)
        s.RemoveProperty(n);
    // Parsed after the removals, so a property can be both dropped and given a new value, as
    // border-color is by ApplyTableProperties.
    if (!Add.empty())
        s.Parse(u"*{" + Add + u"}", -1);
    const plat::String v = s.AsInlineString();
    if (v == same)
        return;
    // An empty result is set first and the attribute removed after it, so the element sees the
    // empty style before the attribute goes.
    E->SetAttribute(u"style", v);
    if (v.empty() && E->Attributes())
        E->Attributes()->ClearAttr(u"style");
}

// Removes an attribute whose presentational CSS a zero value takes back.
void ClearAttribute(TElement* E, const char16_t* Name, const char16_t* Zero)
{
    if (!E->HasAttribute(Name))
        return;
    // The order matters: the zero replaces the CSS that the old value produced, and removing the
    // attribute alone would leave that CSS on the element.
    E->SetAttribute(Name, Zero);
    E->Attributes()->ClearAttr(Name);
}

// E itself counts, and in nested tables the innermost cell is found.
TTableCell* CellAt(TElement* E)
{
    for (TElement* e = E; e; e = e->Parent())
        if (auto* c = dynamic_cast<TTableCell*>(e))
            return c;
    return nullptr;
}

// The first line element (text run, break, image) inside E.
TElement* FirstLineIn(TElement* E)
{
    // The body runs at most once: either the next line element already lies inside E, or E has
    // none.
    for (TElement* e = E ? E->NextLineElement() : nullptr; e; e = e->NextLineElement())
        return e->HasAsParent(E) ? e : nullptr;
    return nullptr;
}

int32_t FirstCharOf(TElement* E)
{
    return E->IsText() ? static_cast<TTextElement*>(E)->FirstChar() : 1;
}

// Null when the list was opened by some other item; Render then falls back to the grid.
TQzEditContextAddTable* AddTableItemOf(const TQzEditContextItem& Item)
{
    return dynamic_cast<TQzEditContextAddTable*>(Item.Owner().ParentItem());
}

} // namespace

// Turns a cell of the drop-down's grid into zero-based column and row. The column comes from the
// cell's id, which counts from 1, the row from the number of rows before it: id "4" in the third
// row gives Col 3 and Row 2. Col and Row may have been written even when the result is false, so
// use them only on true.
bool QzGridCellPosition(TQzNode* Node, int& Col, int& Row)
{
    auto* td = dynamic_cast<TElement*>(Node);
    if (!td || td->Tag() != u"td" || !td->Parent() || td->Parent()->Tag() != u"tr")
        return false;
    auto* table = dynamic_cast<TElement*>(td->UpTo(u"table"));
    // The id of the nearest table tells the grid's cells from those of the layout table around it.
    if (!table || table->GetAttribute(u"id") != u"main" || !plat::TryStrToInt(td->GetAttribute(u"id"), Col))
        return false;
    --Col;
    Row = 0;
    // The rows may sit in a row group of the parser's making.
    TElement* group = td->Parent()->Parent();
    for (int i = 0; group && i < group->Count(); ++i) {
        auto* r = dynamic_cast<TElement*>(group->GetNode(i));
        if (r == td->Parent())
            return Col >= 0;
        // Only rows are counted, so text or other nodes between them do not shift the result.
        if (r && r->Tag() == u"tr")
            ++Row;
    }
    return false;
}

// ---- The insert-table button ----

plat::String TQzEditContextAddTable::Render()
{
    Id = u"addtable";
    // Comes before the title is chosen, because it sets EditorElement, which decides between
    // inserting a table and editing one.
    UpdateState();
    const plat::String title = Localize(EditorElement ? u"Table properties" : u"Insert table");
    plat::String s = u"<div id=\"addtable\" class=\"ecbutton down fade\" style=\"width:16px\" title=\""
        + EscapeAttributeValue(title) + u"\">";
    s += u"<svg width=\"14\" height=\"14\"><path shape-rendering=\"crispEdges\" stroke=\"windowtext\" d=\"M-0.5,3 "
         u"h13 M-0.5,6 h13 M-0.5,9 h13 M-0.5,12 h12 M-0.5,15 h13 M0,3 v12 M4,3 v12 M8,3 v12 M12,3 v12 \"/></svg></div>";
    FSubmenuClass = ItemClass<TQzEditContextAddTableList>();
    FDefaultSubmenuWidth = 600;
    // Starting values for a new table. With a table selected, OnClick calls UpdateState again and
    // the table's own values replace them.
    CurrentWidth = 100;
    CurrentPadding = 2;
    return s;
}

void TQzEditContextAddTable::UpdateState()
{
    TQzEditContextLiveItem::UpdateState();
    THtmlEditor& ed = Editor();
    TDocSelection* sel = ed.Selection();
    // A table whose cells are selected goes before the one the grid has just made.
    EditorElement = sel && sel->CellMode ? dynamic_cast<TTableElement*>(sel->SelectedTable()) : nullptr;
    if (!EditorElement)
        EditorElement = FAddedTable;
    // Without a table the Current fields keep what was chosen last, and the next preview takes
    // them over.
    if (!EditorElement)
        return;
    CurrentLineWidth = EditorElement->CellBorderWidth;
    CurrentPadding = EditorElement->CellPadding;
    CurrentSpacing = EditorElement->VCellSpacing;
    // Encodes three cases: 0 for automatic, a positive number for per cent, and -1 for a width in
    // any other unit. So 50% gives 50 and 300 px gives -1, which matches no choice of the panel
    // and which ApplyTableProperties leaves alone.
    CurrentWidth = 0;
    if (TBaseElementStyle* st = EditorElement->BaseStyle()) {
        // The top border stands for all four sides.
        CurrentColor = st->BorderTopColor();
        const TMeasure w = st->Width();
        if (!w.GetAuto())
            CurrentWidth = w.FMUnit == muPercent ? int(std::lround(w.FValue)) : -1;
    }
    // The baseline that ApplyTableProperties compares with when it edits a table of the page.
    FRead = { CurrentLineWidth, CurrentPadding, CurrentSpacing, CurrentWidth, CurrentColor };
}

void TQzEditContextAddTable::OnClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift)
{
    // Forgotten first, or UpdateState would take the table of an earlier opening for the one to
    // edit.
    FAddedTable = nullptr;
    UpdateState();
    if (EditorElement) {
        // An existing table: no preview to take back, so each panel
        // choice is an undo step of its own (see ApplyTableProperties).
        TQzEditContextHTMLItem::OnClick(Sender, Button, Shift);
        // Called on the plain item class, past the live item, so that no preview is opened and
        // ApplyTableProperties makes its own undo steps.
        TQzEditContextHTMLItem::ShowSubmenuAt(SubmenuPointBelow(Sender), FSubmenuClass, FDefaultSubmenuWidth);
    } else
        TQzEditContextLiveItem::OnClick(Sender, Button, Shift);
    if (SubmenuShown())
        UpdateMarks();
}

// Picks the caret's block, else the top element of the selection, else the document, and keeps a
// snapshot that InsertPreviewTable's changes can be rolled back to.
TQzEditorState* TQzEditContextAddTable::SaveState()
{
    THtmlEditor& ed = Editor();
    TQzDocument* doc = ed.Document();
    // The table always takes the place of the caret's block, whatever the
    // selection covers (it goes when the table comes).
    TElement* e = doc;
    TDocSelection* sel = ed.Selection();
    if (TElement* b = ed.Current() ? NearestBlockParent(ed.Current()) : nullptr)
        e = b;
    else if (sel && !sel->Empty() && sel->TopElement())
        e = sel->TopElement();
    // One level up, because InsertPreviewTable may remove the block itself and a snapshot of it
    // would have nothing to return to.
    if (e && e->Parent())
        e = e->Parent();
    FLastState = std::make_unique<TQzEditorState>(ed, e ? e : doc);
    return FLastState.get();
}

bool TQzEditContextAddTable::IsPreviewElement(TQzNode* Node) const
{
    // The position is not needed here, only whether the node is a grid cell.
    int c = 0, r = 0;
    return QzGridCellPosition(Node, c, r);
}

void TQzEditContextAddTable::HideSubmenu()
{
    // A snapshot means that EditorElement may be the previewed table, which the base class can
    // take out of the document below. The pointer is dropped first so that it does not outlive its
    // table.
    if (FLastState)
        EditorElement = nullptr;
    FAddedTable = nullptr;
    NeedRestore = false;
    TQzEditContextLiveItem::HideSubmenu();
}

// Builds the markup of all cells with the caret's content in the first one, swaps the block for
// the table, applies the panel's values and puts the caret back. It expects the document without
// an earlier preview, which OnSubmenuElementEnter sees to.
void TQzEditContextAddTable::InsertPreviewTable(int Cols, int Rows)
{
    THtmlEditor& ed = Editor();
    TQzDocument* doc = ed.Document();
    if (!doc || !ed.Current())
        return;
    TElement* before = NearestBlockParent(ed.Current());
    if (!before || !before->BaseStyle())
        return;
    const TDisplayStyle d = before->BaseStyle()->Display();
    // A table cannot stand in the place of a row or a row group.
    if (d == dsTableRow || d == dsTableRowGroup)
        return;
    // Where a block only holds the caret's line (a cell, a list item, the
    // body), the table goes inside it and takes its content; a paragraph
    // or heading is replaced by the table and its content moves into the
    // first cell; any other block moves there whole.
    const plat::String tag = before->Tag();
    const bool inside = before == doc->Body() || d == dsTableCell || tag == u"li" || !before->Parent();
    const bool unwrap
        = tag == u"p" || tag == u"h1" || tag == u"h2" || tag == u"h3" || tag == u"h4" || tag == u"h5" || tag == u"h6";
    TElement* parent = inside ? before : before->Parent();
    if (!ed.CanInsertTag(parent, u"table"))
        return;
    // The caret goes back to its place among the moved text.
    const int32_t caret = ed.AbsoluteCaretPosition();
    // Kept for OnSubmenuElementEnter, which needs it after rolling back to try another size.
    FCaretPosition = caret;
    // A paragraph "abc" gives just its text to the first cell, while a preformatted block goes in
    // with its own tag around it.
    plat::String content = inside || unwrap ? before->InnerHTML() : before->OuterHTML();
    // The line end the markup writer puts after a block's last child.
    while (!content.empty() && (content.back() == u'\n' || content.back() == u'\r'))
        content.pop_back();
    // For 3 columns and 2 rows this makes six cells: the first holds the content and the other
    // five a non-breaking space.
    plat::String rows;
    for (int r = 0; r < Rows; ++r) {
        rows += u"<tr>";
        for (int c = 0; c < Cols; ++c)
            rows += u"<td>" + (r == 0 && c == 0 ? content : plat::String(u"&nbsp;")) + u"</td>";
        rows += u"</tr>";
    }
    // Owns the new table until it is released into the tree, so the early return below leaks
    // nothing.
    std::unique_ptr<TElement> made(doc->CreateElement(u"table"));
    auto* table = dynamic_cast<TTableElement*>(made.get());
    if (!table)
        return;
    // The selection, like the caret after it, may point into the block about to be deleted, so
    // both are cleared before that.
    if (ed.Selected())
        ed.ResetSelection();
    // The caret's element goes with the block.
    ed.SetCurrent(nullptr);
    if (inside) {
        while (before->Count() > 0)
            before->DeleteChild(before->GetNode(0));
        before->Add(made.release());
    } else {
        // The old block marks the place, so the table goes in before the block is deleted.
        parent->InsertBefore(before, made.release());
        parent->DeleteChild(before);
    }
    table->SetInnerHTML(rows);
    // Columns of equal width, whatever the first cell holds.
    table->SetAttribute(u"style", u"table-layout: fixed;");
    // The pointer is over the drop-down and not over the table, so the hover state is switched on
    // by hand; OnSubmenuClick switches it off when the table is kept.
    if (TBaseElementStyle* st = table->BaseStyle())
        st->ApplyPseudoClass(pcHover, true);
    // Both pointers name the same table, which makes ApplyTableProperties write every value and
    // not only the changed ones.
    EditorElement = table;
    FAddedTable = table;
    FAddedCols = Cols;
    FAddedRows = Rows;
    ApplyTableProperties();
    ed.SetAbsoluteCaretPosition(caret);
    ed.Refresh(true);
    NeedRestore = true;
    MarkDocumentChanged();
}

void TQzEditContextAddTable::OnSubmenuElementEnter(TElement* Sender)
{
    TQzEditContextLiveItem::OnSubmenuElementEnter(Sender);
    int col = 0, row = 0;
    // With an existing table no preview is open, so there is nothing to insert.
    if (!QzGridCellPosition(Sender, col, row) || !PreviewOpen())
        return;
    // Entering the cell of the size already shown would only rebuild the same table.
    if (FAddedTable && FAddedCols == col + 1 && FAddedRows == row + 1)
        return;
    // A new size is a new table from the document as it was: the caret's
    // paragraph stays in the first cell whatever the size went through.
    if (NeedRestore && FLastState) {
        Editor().History->RestoreState(*FLastState, false);
        // The block at the caret is told by its style; the caret goes
        // back where the opening found it.
        Editor().Refresh(false);
        Editor().SetAbsoluteCaretPosition(FCaretPosition);
        NeedRestore = false;
        // Both pointers refer to the table that the rollback has just removed.
        EditorElement = nullptr;
        FAddedTable = nullptr;
    }
    // Zero-based positions become counts: column 2 and row 1 insert a table of 3 by 2.
    InsertPreviewTable(col + 1, row + 1);
}

// Sorts a click into three kinds: a colour, a grid cell or blank spot that goes to the base class,
// and a panel choice that updates the Current fields. Colours and panel choices are applied
// without going through the base class.
void TQzEditContextAddTable::OnSubmenuClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift)
{
    if (!Sender)
        return;
    // Tested first, since the next test takes every table cell and would swallow a colour swatch
    // made as one.
    if (PickColor(Sender)) {
        ApplyTableProperties();
        return;
    }
    const plat::String id = Sender->GetAttribute(u"id");
    if (id.empty() || IsPreviewElement(Sender) || Sender->Tag() == u"td") {
        // A click without the pointer having rested on the cell first
        // (keyboard, a fast click) still inserts what the cell offers.
        if (IsPreviewElement(Sender))
            OnSubmenuElementEnter(Sender);
        // The kept table is one of the page: hovered only under the pointer.
        if (FAddedTable && FAddedTable->BaseStyle() && IsPreviewElement(Sender))
            FAddedTable->BaseStyle()->ApplyPseudoClass(pcHover, false);
        // Cleared before the base class handles the click, so the table is no longer marked as one
        // to roll back.
        NeedRestore = false;
        TQzEditContextLiveItem::OnSubmenuClick(Sender, Button, Shift);
        return;
    }
    if (!Checked(Sender)) {
        // An element carries at most one of these attributes; IntAttr tells whether it is there,
        // and only then is v used.
        int v = 0;
        if (IntAttr(Sender, u"w", v))
            CurrentLineWidth = v;
        if (IntAttr(Sender, u"p", v))
            CurrentPadding = v;
        if (IntAttr(Sender, u"m", v))
            CurrentSpacing = v;
        // The two plus buttons go up from the current value in steps of 2: a padding of 8 becomes
        // 10, then 12.
        if (id == u"pp")
            CurrentPadding += 2;
        else if (id == u"mp")
            CurrentSpacing += 2;
        if (IntAttr(Sender, u"ww", v))
            CurrentWidth = v;
    }
    if (SubmenuShown())
        UpdateMarks();
    ApplyTableProperties();
}

// True means that the click was on a colour control, even if the dialog was cancelled and the
// colour stayed the same.
bool TQzEditContextAddTable::PickColor(TElement* Sender)
{
    const plat::String id = Sender->GetAttribute(u"id");
    if (id == u"c")
        CurrentColor = Sender->BackgroundColor();
    else if (id == u"auto")
        CurrentColor = 0xFF000000;
    else if (id == u"other") {
        uint32_t c = CurrentColor;
        // Forces the colour opaque: 0x00FF8000 becomes 0xFFFF8000.
        if (Owner().Host().ChooseColor(c))
            CurrentColor = c | 0xFF000000;
    } else
        return false;
    return true;
}

// Collects the style properties to drop and to add while it sets the table's attributes, then
// writes the style attribute once. Does nothing without a table, for instance when a colour is
// picked before any grid cell was entered.
void TQzEditContextAddTable::ApplyTableProperties()
{
    TTableElement* t = EditorElement;
    if (!t)
        return;
    THtmlEditor& ed = Editor();
    // While the preview is open history is off and the whole opening is
    // one step; on a table that was there, each choice that changes it is
    // a step (a choice already made leaves none).
    const bool step = !PreviewOpen();
    const plat::String was = step ? t->OuterHTML() : plat::String();
    const bool wasModified = ed.Modified();
    // The size before DocChanged, by which the step it adds can be recognised and removed again.
    const size_t steps = ed.History->Stack.size();
    if (step)
        ed.DocChanged(t, eopOther);
    // The table the grid made gets every value; a table of the page only
    // those the panel changed, so that what it had otherwise (a border
    // of its own style, say) stays as it was.
    const bool all = t == FAddedTable;
    std::vector<const char16_t*> drop;
    plat::String css;
    // A value of -1 stands for a width the panel cannot express, so such a table keeps its own.
    if (CurrentWidth >= 0 && (all || CurrentWidth != FRead.Width)) {
        // The style attribute's width would win over the attribute.
        drop.push_back(u"width");
        if (CurrentWidth == 0)
            ClearAttribute(t, u"width", u"0");
        else
            t->SetAttribute(u"width", plat::IntToStr(CurrentWidth) + u"%");
    }
    // A spacing of 0 also collapses the borders, so that neighbouring cells share one line; any
    // other value drops the collapse again.
    if (all || CurrentSpacing != FRead.Spacing) {
        t->SetAttribute(u"cellspacing", plat::IntToStr(CurrentSpacing));
        drop.push_back(u"border-collapse");
        if (CurrentSpacing == 0)
            css += u"border-collapse: collapse;";
    }
    if (all || CurrentPadding != FRead.Padding)
        t->SetAttribute(u"cellpadding", plat::IntToStr(CurrentPadding));
    if (all || CurrentLineWidth != FRead.LineWidth) {
        if (CurrentLineWidth != 0) {
            t->SetAttribute(u"border", plat::IntToStr(CurrentLineWidth));
            // The "none" written for no border goes when a border comes.
            if (const TBaseElementStyle* st = t->BaseStyle(); st && st->BorderTopStyle() == lsNone)
                drop.push_back(u"border-style");
        } else {
            // A border attribute's presentational CSS stays with the
            // element after the attribute goes: the own style takes it back.
            const bool had = t->VirtualSelfStyle().find(u"border-style:") != plat::String::npos;
            if (t->Attributes())
                t->Attributes()->ClearAttr(u"border");
            drop.insert(drop.end(), { u"border", u"border-style", u"border-width" });
            if (had)
                css += u"border-style: none;";
            // The attribute is gone by now, so the table's own fields are set to zero directly.
            t->BorderWidth = 0;
            t->CellBorderWidth = 0;
        }
    }
    if (all || CurrentColor != FRead.Color) {
        const plat::String color = ARGBToHTMLColor(CurrentColor);
        t->SetAttribute(u"bordercolor", color);
        drop.push_back(u"border-color");
        css += u"border-color: " + color + u";";
    }
    EditStyleAttribute(t, drop, css);
    // Nothing changed, so the undo step goes and the modified flag returns to its former value.
    // The step is removed only if exactly one was added, which keeps older steps on the stack.
    if (step && t->OuterHTML() == was) {
        if (ed.History->Stack.size() == steps + 1)
            ed.History->Stack.pop_back();
        ed.SetModified(wasModified);
    }
    ed.Refresh(true);
}

// Brings the panel's marks in line with the Current fields; without a drop-down there is nothing
// to mark.
void TQzEditContextAddTable::UpdateMarks()
{
    TQzEditContextPanel* sub = Submenu();
    TQzDocument* d = sub ? sub->Document() : nullptr;
    if (!d)
        return;
    // With a width of -1 none of the four is marked.
    Mark(ById(d, u"w50"), CurrentWidth == 50);
    Mark(ById(d, u"w75"), CurrentWidth == 75);
    Mark(ById(d, u"w100"), CurrentWidth == 100);
    Mark(ById(d, u"wauto"), CurrentWidth == 0);
    if (TElement* panel = ById(d, u"tableborder"))
        for (int i = 0; i < panel->Count(); ++i) {
            auto* e = dynamic_cast<TElement*>(panel->GetNode(i));
            int v = 0;
            if (!e || e->IsText())
                continue;
            // The attribute an element carries says which value it stands for. The width choices
            // and the plus buttons have none of the three and are passed over.
            if (IntAttr(e, u"w", v))
                Mark(e, v == CurrentLineWidth);
            else if (IntAttr(e, u"p", v))
                Mark(e, v == CurrentPadding);
            else if (IntAttr(e, u"m", v))
                Mark(e, v == CurrentSpacing);
        }
    d->Refresh();
}

// ---- Its drop-down ----

plat::String TQzEditContextAddTableList::Render()
{
    // The shades of the panel's gradients are derived from the system's button colour, so they
    // follow its theme.
    const uint32_t base = HTMLColorToARGB(u"btnface");
    const plat::String light = ARGBToHTMLColor(LightenColor(base, 10));
    const plat::String dark = ARGBToHTMLColor(DarkenColor(base, 10));
    const plat::String nl = u"\r\n";
    plat::String s = u"<style> body{font-size: 12pt; min-height: 192px;} #main td {width: 12px; height: 14px; border: "
                     u"solid silver 1px;}\r\n #main td:hover {background: orange} \r\n #main td:checked {background: "
                     u"orange}\r\n.title {color: navy; text-align: center; font-size: 18px; font-family: 'Arial'; "
                     u"padding: 2px 3px; }";
    s += u".x {border: dotted silver 1px; width:20px; color: gray; height: 20px; position: absolute;}.x:hover, "
         u".lt:hover, .ma:hover, .mx:hover {background: #ffea70; border-color: darkorange; color: "
         u"darkorange!important}.x:active, .lt:active, .ma:active {background: #ffef90; }.ma {position: absolute; "
         u"border: solid btnface 1px; color: gray}.mx {position: absolute; color: btntext; background: graytext} .mx "
         u"div {padding: 1px}.b {border: solid btnface 1px; background: window; color: gray}.lt {width: 60px; height: "
         u"10px; position: absolute; border-left: none; border-top: none; border-right: none; border-color: silver; "
         u"border-width: 1px;}.s  {box-shadow: 0 0 1 #ccc}.w {height: 14px; font-size: 10px; border: solid btnface "
         u"1px; text-align: center; padding: 2px 0px 0px 0px}.x, .ma, .mx {background: linear-gradient(to bottom, "
        + light + u", " + ARGBToHTMLColor(base) + u" 50%, " + dark
        + u" 100%); }#left {border-left: solid silver 2px;}#top {border-top: solid silver 2px;}#right {border-right: "
          u"solid silver 2px;}#bottom {border-bottom: solid silver 2px;}#all:checked {border: solid darkorange "
          u"2px}#none:checked {border: dotted darkorange 1px}#left:checked {border-left: solid darkorange "
          u"2px;}#top:checked {border-top: solid darkorange 2px;}#right:checked {border-right: solid darkorange "
          u"2px;}#bottom:checked {border-bottom: solid darkorange 2px;}.lt:checked {border-color: "
          u"darkorange}.ma:checked, "
          u".mx:checked, .mx:checked div, .w:checked {border-color: darkorange; color: darkorange}</style>"
        + nl;
    TQzEditContextAddTable* parent = AddTableItemOf(*this);
    // The grid is offered only when there is no table to edit; otherwise the drop-down holds just
    // the property panel.
    const bool grid = !parent || !parent->EditorElement;
    if (grid) {
        s += u"<table><tr><td><div class=\"title\" id=\"title\">1 x 1</div><table id=\"main\" cellspacing=\"2\" "
             u"style=\"border-collapse: separate\">";
        // Eight rows of ten cells. Each id is the column counted from 1, as QzGridCellPosition
        // expects; the rows carry no number and are counted there.
        for (int r = 0; r < 8; ++r) {
            s += u"<tr>";
            for (int c = 1; c <= 10; ++c)
                s += u"<td id=\"" + plat::IntToStr(c) + u"\"/>";
            s += u"</tr>" + nl;
        }
        // The panel's choices are placed absolutely: the cell is given their
        // width, or the drop-down would cut them off.
        s += u"</table></td><td style=\"padding: 5px; position: relative; vertical-align: top; width: 400px;\">";
    }
    struct TChoice {
        const char16_t* Id;
        const char16_t* Class;
        const char16_t* Attrs;
        const char16_t* Content;
        const char16_t* Style;
    };
    // The attributes are the contract with the button: OnSubmenuClick reads w, p, m and ww as line
    // width, padding, spacing and width in per cent, and UpdateMarks reads the first three back.
    static constexpr TChoice choices[] = {
        { u"s0", u"lt", u"w=\"0\" ls=\"2\"", u"", u"border-bottom-style: dotted; left: 122px; top: 5px;" },
        { u"s1", u"lt", u"w=\"1\" ls=\"2\"", u"", u"border-bottom-style: solid; left: 122px; top: 20px;" },
        { u"s2", u"lt", u"w=\"2\" ls=\"2\"", u"",
            u"border-bottom-style: solid; border-width: 2px; left: 122px; top: 35px;" },
        { u"s3", u"lt", u"w=\"3\" ls=\"2\"", u"",
            u"border-bottom-style: solid; border-width: 3px; left: 122px; top: 50px;" },
        { u"s4", u"lt", u"w=\"4\" ls=\"2\"", u"",
            u"border-bottom-style: solid; border-width: 4px; left: 122px; top: 65px;" },
        { u"s5", u"lt", u"w=\"5\" ls=\"2\"", u"",
            u"border-bottom-style: solid; border-width: 5px; left: 122px; top: 80px;" },
        { u"w50", u"x s w", u"ww=\"50\"", u"50%", u"width: 50px; left: 10px; top: 10px;" },
        { u"w75", u"x s w", u"ww=\"75\"", u"75%", u"width: 75px; left: 10px; top: 35px;" },
        { u"w100", u"x s w", u"ww=\"100\"", u"100%", u"width: 100px; left: 10px; top: 60px;" },
        { u"wauto", u"x s w", u"ww=\"0\"", u"Auto", u"width: 70px; left: 10px; top: 85px;" },
        { u"m1", u"ma", u"p=\"0\"", u"A", u"padding: -2px 2px; left: 11px; top: 126px;" },
        { u"m2", u"ma", u"p=\"2\"", u"A", u"padding: -1px 3px; left: 34px; top: 124px;" },
        { u"m3", u"ma", u"p=\"5\"", u"A", u"padding: 1px 5px; left: 60px; top: 120px;" },
        { u"m4", u"ma", u"p=\"8\"", u"A", u"padding: 3px 6px; left: 90px; top: 116px;" },
        { u"m5", u"ma", u"p=\"12\"", u"A", u"padding: 6px 8px; left: 122px; top: 110px;" },
        { u"pp", u"ma s", u"", u"+",
            u"color: gray; padding: 0px 5px; left: 159px; top: 112px;border: none; border-radius: 9px;font-size: "
            u"18px" },
        { u"r1", u"mx", u"m=\"0\"", u"<div class=\"b\" style=\"margin: 0px;\">M</div>", u"left: 11px; top: 155px;" },
        { u"r2", u"mx", u"m=\"2\"", u"<div class=\"b\" style=\"margin: 2px\">M</div>", u"left: 34px; top: 153px; " },
        { u"r2", u"mx", u"m=\"4\"", u"<div class=\"b\" style=\"margin: 4px\">M</div>", u"left: 60px; top: 151px; " },
        { u"r2", u"mx", u"m=\"6\"", u"<div class=\"b\" style=\"margin: 6px\">M</div>", u"left: 89px; top: 149px; " },
        { u"r2", u"mx", u"m=\"8\"", u"<div class=\"b\" style=\"margin: 8px\">M</div>", u"left: 121px; top: 147px; " },
        { u"mp", u"ma s", u"", u"+",
            u"color: gray; padding: 0px 5px; left: 159px; top: 153px;border: none; border-radius: 9px;font-size: "
            u"18px" },
    };
    // UpdateMarks finds this element by its id and looks at its direct children only, so the
    // choices must not be nested deeper.
    s += u"<div id=\"tableborder\" style=\"position:absolute; width:190px\">";
    for (const TChoice& c : choices) {
        const plat::String attrs = c.Attrs;
        s += u"<div id=\"" + plat::String(c.Id) + u"\" class=\"" + c.Class + u"\""
            + (attrs.empty() ? u"" : u" " + attrs) + u" style=\"" + c.Style + u"\">" + c.Content + u"</div>";
    }
    s += u"</div><div style=\"border-left: solid btnface 1px; padding-left: 10px; position: absolute; left: 190px; "
         u"top:0; width: 200px; height: 190px;\">"
        + ColorPaletteHTML() + u"</div>";
    if (grid)
        s += u"</td></tr></table>";
    return s;
}

// Shows the size under the pointer: entering column 2, row 1 sets the title to "3 x 2" and marks
// the six cells from the top left corner to there.
void TQzEditContextAddTableList::OnElementEnter(TElement* Sender)
{
    TQzEditContextHTMLItem::OnElementEnter(Sender);
    TQzDocument* d = Document();
    int col = 0, row = 0;
    if (!d)
        return;
    if (QzGridCellPosition(Sender, col, row)) {
        if (TElement* title = ById(d, u"title"))
            title->SetInnerHTML(plat::IntToStr(col + 1) + u" x " + plat::IntToStr(row + 1));
        // Walks the whole drop-down, since QzGridCellPosition rejects whatever is not a grid cell.
        // Cells outside the rectangle are unmarked in the same pass.
        for (TElement* e = d; e; e = e->NextElement()) {
            int c = 0, r = 0;
            if (QzGridCellPosition(e, c, r))
                Mark(e, r <= row && c <= col);
        }
    }
    d->Refresh();
}

// ---- Merge, vertical alignment ----

namespace {

// A null object, or one that is not an editor, answers false.
bool InCellMode(plat::TObject* E)
{
    auto* ed = dynamic_cast<THtmlEditor*>(E);
    TDocSelection* sel = ed ? ed->Selection() : nullptr;
    return sel && sel->CellMode;
}

} // namespace

bool TQzEditContextMergeCells::IsApplicable(plat::TObject* E, bool)
{
    return InCellMode(E);
}

plat::String TQzEditContextMergeCells::Render()
{
    Id = u"mergecells";
    return u"<div id=\"mergecells\" class=\"ecbutton fade\" title=\"" + EscapeAttributeValue(Localize(u"Merge Cells"))
        + u"\"><span style=\"font-size: 18px; line-height: 16px; color: darkorange;\">&#9869;</span></div>";
}

void TQzEditContextMergeCells::OnClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift)
{
    TQzEditContextHTMLItem::OnClick(Sender, Button, Shift);
    Editor().MergeSelectedCells();
}

bool TQzEditContextVAlignItem::IsApplicable(plat::TObject* E, bool)
{
    return InCellMode(E);
}

plat::String TQzEditContextVAlignItem::RenderButton(const char16_t* AId, const char16_t* Glyph)
{
    Id = AId;
    return u"<div id=\"" + Id + u"\" class=\"ecbutton fade\" style=\"color:#668\">" + Glyph + u"</div>";
}

void TQzEditContextVAlignItem::UpdateState()
{
    TQzEditContextHTMLItem::UpdateState();
    // Compares with the style read at the caret, so the button reflects that place and not every
    // selected cell.
    SetActive(Editor().TextStyle.fVAlign == Value());
}

void TQzEditContextVAlignItem::OnClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift)
{
    TQzEditContextHTMLItem::OnClick(Sender, Button, Shift);
    const TVAlign v = Value();
    // Anything other than top and bottom is applied as middle.
    Editor().SetVerticalAlignment(v == vaTop ? u"top" : v == vaBottom ? u"bottom" : u"middle");
    // Reads the style at the caret again, or UpdateState would go on comparing with the former
    // alignment.
    if (Editor().Current())
        Editor().TextStyle.Assign(Editor().Current());
}

plat::String TQzEditContexAlignTop::Render()
{
    return RenderButton(u"aligntop", u"&#9620;");
}
TVAlign TQzEditContexAlignTop::Value() const
{
    return vaTop;
}

plat::String TQzEditContexAlignMiddle::Render()
{
    return RenderButton(u"alignmiddle", u"&#10134;");
}
TVAlign TQzEditContexAlignMiddle::Value() const
{
    return vaMiddle;
}

plat::String TQzEditContexAlignBottom::Render()
{
    return RenderButton(u"alignbottom", u"&#9601;");
}
TVAlign TQzEditContexAlignBottom::Value() const
{
    return vaBottom;
}

// ---- Rows and columns ----

namespace {

struct TOpLook {
    const char16_t* Id;
    const char16_t* Title;
    const char16_t* Glyph;
};

// Indexed directly by Operation(), so the order must follow the values of TQzTableOperation; a new
// operation needs its entry in the same place.
constexpr TOpLook kOpLooks[] = {
    { u"rowabove", u"Insert row above", u"&#8613;" },
    { u"rowbelow", u"Insert row below", u"&#8615;" },
    { u"colleft", u"Insert column left", u"&#8612;" },
    { u"colright", u"Insert column right", u"&#8614;" },
    { u"deleterow", u"Delete row", u"&#8863;" },
    { u"deletecol", u"Delete column", u"&#8862;" },
};

} // namespace

// Needs just the caret in a cell, unlike the merge and alignment buttons, which need selected
// cells.
bool TQzEditContextTableOperation::IsApplicable(plat::TObject* E, bool)
{
    auto* ed = dynamic_cast<THtmlEditor*>(E);
    return ed && ed->Current() && CellAt(ed->Current());
}

plat::String TQzEditContextTableOperation::Render()
{
    const TOpLook& l = kOpLooks[Operation()];
    Id = l.Id;
    return u"<div id=\"" + Id + u"\" class=\"ecbutton fade\" title=\"" + EscapeAttributeValue(Localize(l.Title))
        + u"\">" + l.Glyph + u"</div>";
}

void TQzEditContextTableOperation::OnClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift)
{
    TQzEditContextHTMLItem::OnClick(Sender, Button, Shift);
    QzApplyTableOperation(Editor(), Operation());
}

// Works on the innermost cell around the caret and does nothing without one or in a read-only
// editor. Apart from row deletion, each case records the undo step before it changes the tree.
void QzApplyTableOperation(THtmlEditor& Ed, TQzTableOperation Op)
{
    TTableCell* cell = Ed.Current() ? CellAt(Ed.Current()) : nullptr;
    TTableElement* table = cell ? cell->Table() : nullptr;
    if (!table || !table->Parent() || Ed.ReadOnly())
        return;
    // Read before the table changes, while the cell is sure to exist.
    const int row = cell->Row();
    const int col = cell->Col;
    switch (Op) {
    // Handed to the editor as a whole, so the steps after the switch are skipped.
    case toDeleteRow: Ed.DeleteTableRow(table, row); return;
    case toDeleteCol: {
        // The caret leaves the column first: to the cell beside it, else
        // (the only column) the table goes and the caret with it.
        TElement* to = nullptr;
        if (table->ColCount() > 1) {
            TTableCell* n = cell->NextCell();
            // The next cell may belong to the following row: from the last of three columns the
            // caret therefore goes to the second, not to the start of the next row.
            if (!n || n->ParentRow() != cell->ParentRow())
                n = cell->PreviousCell();
            to = n ? FirstLineIn(n) : nullptr;
        }
        if (table->ColCount() < 2) {
            // Parent and neighbours are looked up before the deletion, since the table cannot be
            // asked afterwards.
            TElement* parent = table->Parent();
            to = table->PreviousLineElement();
            TElement* next = nullptr;
            // The line elements right after the table's start are its own content, so the walk
            // goes on to the first one outside it.
            for (TElement* e = table->NextLineElement(); e && !next; e = e->NextLineElement())
                if (!e->HasAsParent(table))
                    next = e;
            // Recorded on the parent, because the table itself is what disappears.
            Ed.DocChanged(parent, eopOther);
            Ed.SetCurrent(nullptr);
            parent->DeleteChild(table);
            Ed.SetModified(true);
            Ed.Refresh(true);
            // The text after the table is preferred, with the caret at its start; otherwise the
            // caret goes behind the last character before the table. With neither, no caret is
            // set.
            if (TElement* c = next ? next : to)
                Ed.CarettoElement(c, next ? FirstCharOf(c) : c->LastChar() + 1, true, false);
            return;
        }
        Ed.DocChanged(table, eopOther);
        if (to)
            Ed.CarettoElement(to, FirstCharOf(to), true, false);
        else
            Ed.SetCurrent(nullptr);
        // Done last, when the caret no longer points into a cell that is about to go.
        table->DeleteCol(col);
        break;
    }
    case toRowAbove:
    case toRowBelow:
        Ed.DocChanged(table, eopOther);
        {
            // Below means below the whole cell: in row 1 with a row span of 2, the new row is
            // inserted at 3.
            const int at = Op == toRowAbove ? row : row + cell->RowSpan();
            table->InsertRow(at, u"");
            // Cells made by the table are laid out only once their content
            // comes as markup.
            if (TTableRow* r = table->Row(at))
                for (int i = 0; i < r->Count(); ++i)
                    if (auto* c = dynamic_cast<TTableCell*>(r->GetNode(i)))
                        c->SetInnerHTML(u"&nbsp;");
            break;
        }
    case toColLeft:
    case toColRight: {
        Ed.DocChanged(table, eopOther);
        // The column descriptions the insertion makes for a table that had
        // none say nothing: they go again.
        std::vector<TElement*> cols;
        // Column descriptions that were there before the insertion; finding even one keeps the
        // cleanup further down from running.
        for (TElement* e = table->NextElement(); e && e->HasAsParent(table); e = e->NextElement())
            if (e->Tag() == u"col")
                cols.push_back(e);
        // Right means past the whole cell: column 1 with a span of 3 inserts at 4. The lower limit
        // of 1 covers a span reported as 0.
        const int at = Op == toColLeft ? col : col + std::max(1, int(cell->ColSpan()));
        table->InsertCol(at, u"", u"");
        // A cell that spans across the new column starts further left, so its Col differs from the
        // new index and its content stays. Cells that already hold something are skipped too.
        for (int r = 0; r < table->RowCount(); ++r)
            if (TTableCell* c = table->GetCells(at, r); c && c->Col == at && c->Count() == 0)
                c->SetInnerHTML(u"&nbsp;");
        if (cols.empty()) {
            // Collected first and deleted afterwards, so that the walk never steps on from a
            // deleted element. Descriptions with attributes stay.
            std::vector<TElement*> made;
            for (TElement* e = table->NextElement(); e && e->HasAsParent(table); e = e->NextElement())
                if (e->Tag() == u"col" && (!e->Attributes() || e->Attributes()->Count() == 0))
                    made.push_back(e);
            for (TElement* e : made)
                e->Parent()->DeleteChild(e);
        }
        break;
    }
    }
    Ed.SetModified(true);
    Ed.Refresh(true);
    // Deleting a column may have left no cell for the caret, so it is given a place again.
    if (!Ed.Current())
        Ed.CaretStart();
}

} // namespace qz
