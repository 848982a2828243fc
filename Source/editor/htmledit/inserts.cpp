// Whole elements put at the caret: a rule, an element the caller made (the
// drop of a dragged element), a footnote, images and tables. Each records
// one undo step before it changes the tree.
//
// What callers hand in (addresses, sizes, attribute text, cell content) is
// set as attribute values or cleaned of what could run: none of it is
// spliced into markup as it stands.

#include <memory>

#include "htmldraw/document/docselection.h"
#include "htmldraw/element/textelement.h"
#include "htmldraw/replaced/imageelement.h"
#include "htmledit/edithelpers_p.h"
#include "htmledit/editops_p.h"
#include "htmledit/htmleditor.h"
#include "qzutils/base64.h"

namespace qz {

using editdetail::FirstCharOf;
using editdetail::IsInside;

namespace {

// The cast checks nothing, so the element must be known to be a text: every call here comes after
// IsPlainText has accepted it.
TTextElement* AsText(TElement* E)
{
    return static_cast<TTextElement*>(E);
}

// Null gives false. A line break counts as text elsewhere but is refused here, so the inserts
// below place things beside it instead of splitting it.
bool IsPlainText(TElement* E)
{
    return E && E->IsText() && !E->IsLineBreak();
}

// True for event handlers, meaning a name longer than two characters that begins with "on" in
// either case ("onclick", "OnLoad"), and for a script address in the value. The value is tested
// whatever the attribute is called, not only for href or src.
bool IsActiveAttribute(plat::StringView Name, const plat::String& Value)
{
    if (Name.size() > 2 && (Name[0] == u'o' || Name[0] == u'O') && (Name[1] == u'n' || Name[1] == u'N'))
        return true;
    return IsScriptAddress(Value);
}

// Removes from E's subtree what could run script: script-like elements,
// event handler attributes and script addresses.
void RemoveActiveContent(TElement* E)
{
    // Walks the subtree in document order and ends at the first element that lies outside E.
    for (TElement* e = E; e && IsInside(E, e);) {
        const plat::String tag = plat::LowerCase(e->Tag());
        if (e != E && (tag == u"script" || tag == u"iframe" || tag == u"object" || tag == u"embed" || tag == u"style")) {
            // The next element is looked up before the deletion and past the last descendant,
            // because the whole subtree goes with e and a pointer into it would dangle. E itself
            // is exempt from removal: the caller goes on using it.
            TElement* after = editdetail::LastDescendant(e)->NextElement();
            e->Parent()->DeleteChild(e);
            e = after;
            continue;
        }
        // Counts down, so that taking an attribute out cannot shift one that is still to be
        // tested.
        if (TQzAttributes* a = e->Attributes())
            for (int i = a->Count() - 1; i >= 0; --i)
                if (IsActiveAttribute(a->List()[i].Name.View(), a->List()[i].Value))
                    a->ClearAttr(a->List()[i].Name.Str());
        e = e->NextElement();
    }
}

// The image formats a data address may name: a MIME subtype's characters.
bool IsImageFormat(const plat::String& F)
{
    // The format is joined into the data address just before ";base64,", so a character such as
    // ";" or "," would change what the address says. "svg+xml" passes and "png;x" does not. An
    // empty name fails as well, which is why the caller deals with that case first.
    if (F.empty() || F.size() > 32)
        return false;
    for (char16_t c : F)
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-'
                || c == u'.'))
            return false;
    return true;
}

// Blocks that hold a line of text, where a table does not belong.
bool IsTextBlock(const plat::String& Tag)
{
    // The comparison is exact, so the tag has to come in lower case.
    static const char16_t* const tags[] = { u"p", u"h1", u"h2", u"h3", u"h4", u"h5", u"h6", u"pre", u"dt", u"dd",
        u"address", u"caption" };
    for (const char16_t* t : tags)
        if (Tag == t)
            return true;
    return false;
}

// Case is ignored, so "Middle" passes, and the caller then writes the value in lower case. An
// empty value is not an alignment here; the caller tests for it beforehand.
bool IsImageAlign(const plat::String& A)
{
    static const char16_t* const values[] = { u"left", u"right", u"top", u"middle", u"bottom", u"center", u"baseline",
        u"texttop", u"absmiddle", u"absbottom" };
    const plat::String a = plat::LowerCase(A);
    for (const char16_t* v : values)
        if (a == v)
            return true;
    return false;
}

} // namespace

// Compares only after dropping every character up to and including the space, wherever it stands,
// and lowering ASCII letters. Browsers also ignore tabs and line ends inside an address, so "
// Java\tScript:x" is read as "javascript:x" and gives true. Other data addresses, such as those of
// images, are not matched.
bool IsScriptAddress(const plat::String& Url)
{
    plat::String s;
    for (char16_t c : Url)
        if (c > u' ')
            s.push_back(c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c);
    return s.starts_with(u"javascript:") || s.starts_with(u"vbscript:") || s.starts_with(u"data:text/html");
}

// ---- Rules ----

TElement* THtmlEditor::AddHR()
{
    if (!FDoc)
        return nullptr;
    // Without a caret the end of the document is tried. If that finds no place either, the rule is
    // appended to the body.
    if (!fCurrent)
        CaretEnd();
    TElement* body = FDoc->Body();
    if (!fCurrent) {
        // The permission test comes before DocChanged here and in the branches below, so a refused
        // rule leaves no undo step behind.
        if (!body || !CanInsertTag(body, u"hr"))
            return nullptr;
        DocChanged(body, eopOther);
        TElement* hr = body->Add(FDoc->CreateElement(u"hr"));
        Refresh(true);
        return hr;
    }
    TElement* cur = fCurrent;
    // Caret positions count from 1, and FirstChar can lie further on. A caret at or before that
    // character counts as the start of the text and takes the path further down, which splits no
    // text.
    if (IsPlainText(cur) && Caret.CurrentChar > std::max(1, AsText(cur)->FirstChar())) {
        // Inside a text: the rule goes between its halves.
        TElement* parent = cur->Parent();
        if (!CanInsertTag(parent, u"hr"))
            return nullptr;
        DocChanged(parent, eopOther);
        TTextElement *left = nullptr, *right = nullptr;
        SplitTextAt(AsText(cur), Caret.CurrentChar, left, right);
        // Either half can be missing after the split, so the rule is placed by whichever one there
        // is.
        TElement* hr = FDoc->CreateElement(u"hr");
        if (left)
            parent->InsertAfter(left, hr);
        else
            parent->InsertBefore(right, hr);
        // The caret goes on behind the rule, at the first character of the right half.
        if (right)
            fCurrent = right, Caret.CurrentChar = std::max(1, right->FirstChar());
        SetModified(true);
        Refresh(true);
        return hr;
    }
    // At the start of a text or on another element: the rule goes beside
    // the outermost element the caret's line starts with.
    TElement* e = cur;
    // Climbs out of inline wrappers as long as the element is its parent's first node. For a caret
    // at the start of "two" in <p>one<b>two</b></p>, e climbs from the text to the b and stops
    // there, since "one" comes before it.
    while (e->Parent() && !e->Parent()->IsBlockContainer() && e->Parent()->GetNode(0) == e)
        e = e->Parent();
    TElement* block = ElementCast(e->NearestBlockParent());
    TElement* ref = nullptr;
    // HTML allows no hr inside a p, so with a paragraph the rule has to go among the paragraph's
    // siblings. In other blocks, such as a div, it can stand directly beside e.
    if (!block || block->Tag() != u"p") {
        if (!e->Parent() || !CanInsertTag(e->Parent(), u"hr"))
            return nullptr;
        DocChanged(e->Parent(), eopOther);
        ref = e;
    } else {
        if (!block->Parent() || !CanInsertTag(block->Parent(), u"hr"))
            return nullptr;
        DocChanged(block->Parent(), eopOther);
        // A paragraph is split only when a text has something before it in the same paragraph: in
        // the example above it is cut before the b. If e comes first, or the caret is on another
        // element, the paragraph stays whole and the rule goes beside it.
        ref = !cur->IsText() || block->GetNode(0) == e ? block : SplitBlockBefore(block, e);
    }
    TElement* hr = FDoc->CreateElement(u"hr");
    // With a text the caret stands at its start, so the rule goes before; with any other element
    // it goes after.
    if (cur->IsText())
        ref->Parent()->InsertBefore(ref, hr);
    else
        ref->Parent()->InsertAfter(ref, hr);
    SetModified(true);
    Refresh(true);
    return hr;
}

// ---- Any element ----

bool THtmlEditor::InsertElementTo(TElement* Element, TElement* InsertTo, int32_t CharPos, bool& MoveCaret)
{
    // MoveCaret becomes true only when Element lands after InsertTo. On false nothing has changed
    // and the caller still owns Element; on true the tree owns it.
    MoveCaret = false;
    // An element cannot be moved next to itself or to something inside its own subtree.
    if (!FDoc || !Element || !InsertTo || !InsertTo->Parent() || Element == InsertTo || IsInside(Element, InsertTo))
        return false;
    if (!Element->Tag().empty() && !CanInsertTag(InsertTo->Parent(), Element->Tag()))
        return false;
    // The undo step has to cover both the old and the new place of a moved element, hence the
    // common parent. A new element needs only the target's parent, and the document stands in when
    // there is no common one.
    TElement* top = Element->Parent() ? ElementCast(InsertTo->CommonParentWith(Element)) : InsertTo->Parent();
    DocChanged(top ? top : FDoc.get(), eopOther);
    // A moved element leaves its place first, with the caret kept off it.
    if (Element->Parent()) {
        MoveCaretOutOf(Element);
        if (Selected())
            ResetSelection();
    }
    // Positions below 1 count as 1, the place before the first character.
    CharPos = std::max(CharPos, 1);
    if (IsPlainText(InsertTo) && CharPos < 2)
        InsertTo->Parent()->InsertBefore(InsertTo, Element);
    else {
        // With CharPos 3 in "abcd", at is 2: t keeps "ab" and "cd" goes into a new text. A caret
        // at 4, before the "d", then moves to position 2 of the new text. Past the last character
        // nothing is cut.
        if (IsPlainText(InsertTo) && CharPos <= InsertTo->LastChar()) {
            auto* t = AsText(InsertTo);
            const plat::String content = t->Content();
            const size_t at = std::min(size_t(CharPos - 1), content.size());
            t->SetAndPrepareContent(content.substr(0, at));
            TTextElement* rest = AddTextElement(nullptr, t, content.substr(at));
            if (fCurrent == t && Caret.CurrentChar > int32_t(at))
                fCurrent = rest, Caret.CurrentChar -= int32_t(at);
        }
        InsertTo->Parent()->InsertAfter(InsertTo, Element);
        MoveCaret = true;
    }
    SetModified(true);
    // The layout is only marked as out of date; InsertFootnote and AddImageAtCursor call Refresh
    // once they are done.
    FDoc->RecalcIndexes();
    FDoc->SetNeedRecalc(true);
    return true;
}

// ---- Footnotes ----

TElement* THtmlEditor::InsertFootnote(const plat::String& Footnote)
{
    if (!FDoc || !fCurrent)
        return nullptr;
    // The pointer owns the span until the insert succeeds, so a refused insert frees it. It is
    // released as soon as the tree has taken it over.
    std::unique_ptr<TElement> span(FDoc->CreateElement(u"span"));
    span->SetAttribute(u"style", u"float:footnote");
    bool moveCaret = false;
    bool inserted;
    // With a selection the footnote goes to the selection's end, and the selected text is kept.
    if (Selected()) {
        TDocSelection& sel = *FDoc->Selection;
        inserted = InsertElementTo(span.get(), sel.RealEndElement(), sel.RealEndPos(), moveCaret);
    } else
        inserted = InsertElementTo(span.get(), fCurrent, Caret.CurrentChar, moveCaret);
    if (!inserted)
        return nullptr;
    TElement* s = span.release();
    // The text is a text node's content: written out escaped, never read
    // as markup.
    if (!Footnote.empty())
        s->Add(FDoc->CreateTextNode(Footnote));
    Refresh(true);
    if (AfterChange)
        AfterChange(this);
    return s;
}

// ---- Images ----

TElement* THtmlEditor::AddImageAtCursor(const std::vector<uint8_t>& ImageData, const plat::String& Url,
    const plat::String& AFormat, const plat::String& AStyle)
{
    // When image bytes are given they become a data address and Url is ignored; Url counts only
    // without them. Both checks throw before the tree or the undo history is touched.
    if (!FDoc || !fCurrent)
        return nullptr;
    plat::String src;
    if (ImageData.empty()) {
        if (IsScriptAddress(Url))
            throw EHtmlEditorException(u"AddImageAtCursor: the address runs script: " + Url);
        src = Url;
    } else {
        if (!AFormat.empty() && !IsImageFormat(AFormat))
            throw EHtmlEditorException(u"AddImageAtCursor: invalid image format \"" + AFormat + u"\"");
        // "PNG" gives "data:image/png;base64," followed by the encoded bytes, and an empty format
        // gives "bitmap".
        src = u"data:image/" + (AFormat.empty() ? plat::String(u"bitmap") : plat::LowerCase(AFormat)) + u";base64,"
            + FastBase64Encode(ImageData);
    }
    std::unique_ptr<TElement> img(FDoc->CreateElement(u"img"));
    img->SetAttribute(u"src", src);
    if (!AStyle.empty())
        img->SetSelfStyle(AStyle);
    bool moveCaret = false;
    if (!InsertElementTo(img.get(), fCurrent, Caret.CurrentChar, moveCaret))
        return nullptr;
    TElement* e = img.release();
    Refresh(true);
    if (moveCaret)
        CaretNext();
    if (AfterChange)
        AfterChange(this);
    return e;
}

TElement* THtmlEditor::AddImageAtCursor(const plat::String& Url, int AWidth, int AHeight, const plat::String& Align)
{
    // All refusals come before DocChanged, so neither a null result nor an exception leaves a
    // change or an undo step.
    if (!FDoc || !fCurrent || !fCurrent->Parent() || !CanInsertTag(fCurrent->Parent(), u"img"))
        return nullptr;
    if (IsScriptAddress(Url))
        throw EHtmlEditorException(u"AddImageAtCursor: the address runs script: " + Url);
    if (!Align.empty() && !IsImageAlign(Align))
        throw EHtmlEditorException(u"AddImageAtCursor: invalid alignment \"" + Align + u"\"");
    TElement* cur = fCurrent;
    TElement* parent = cur->Parent();
    DocChanged(parent, eopOther);
    TElement* img = FDoc->CreateElement(u"img");
    img->SetAttribute(u"src", Url);
    if (!Align.empty())
        img->SetAttribute(u"align", plat::LowerCase(Align));
    // A size of zero or less means none was given, and the attribute is left out.
    if (AWidth > 0)
        img->SetAttribute(u"width", plat::IntToStr(AWidth));
    if (AHeight > 0)
        img->SetAttribute(u"height", plat::IntToStr(AHeight));
    bool beforeText = false, split = false;
    if (IsPlainText(cur)) {
        auto* t = AsText(cur);
        const int32_t size = int32_t(t->Content().size());
        // For "abcd", size is 4: position 1 puts the image before the text, 5 puts it after, and 2
        // to 4 split the text.
        if (Caret.CurrentChar < 2) {
            parent->InsertBefore(cur, img);
            beforeText = true;
        } else if (Caret.CurrentChar > size)
            parent->InsertAfter(cur, img);
        else {
            TTextElement *left = nullptr, *right = nullptr;
            SplitTextAt(t, Caret.CurrentChar, left, right);
            parent->InsertAfter(left, img);
            if (right)
                fCurrent = right, split = true;
        }
    } else if (Caret.CurrentChar <= 1) {
        // At the front of another element the image itself becomes the current element, with the
        // caret before it.
        parent->InsertBefore(cur, img);
        fCurrent = img;
        Caret.CurrentChar = 1;
    } else
        parent->InsertAfter(cur, img);
    SetModified(true);
    Refresh(true);
    // The caret is placed only after Refresh. It is not stepped past an image that has an
    // alignment, one put before the text, or one that is now the current element.
    if (beforeText || !Align.empty() || fCurrent == img)
        UpdateCaret();
    else if (split)
        // The caret was inside the text it split: it stands after the image,
        // at the start of the rest.
        CarettoElement(fCurrent, FirstCharOf(fCurrent), true, false);
    else
        CaretNext();
    if (AfterChange)
        AfterChange(this);
    return img;
}

// ---- Tables ----

plat::String QzTableHTML(int Cols, int Rows, const plat::String& Attributes, const plat::String& CellContent, int HeaderRows)
{
    // Attributes and CellContent go into the markup unescaped, so a caller has to deal with them
    // itself: AddTable passes no attributes and filters the parsed result. Header rows come on top
    // of Rows, so 2 columns, 3 rows and 1 header row make 4 rows with 8 cells.
    plat::String h = u"<table " + Attributes + u">\r\n";
    if (HeaderRows > 0) {
        h += u"  <thead>\r\n";
        for (int r = 0; r < HeaderRows; ++r) {
            h += u"    <tr>\r\n";
            for (int c = 0; c < Cols; ++c)
                h += u"      <th>" + CellContent + u"</th>\r\n";
            h += u"    </tr>\r\n";
        }
        h += u"</thead>";
    }
    for (int r = 0; r < Rows; ++r) {
        h += u"  <tr>\r\n";
        for (int c = 0; c < Cols; ++c)
            h += u"    <td>" + CellContent + u"</td>\r\n";
        h += u"  </tr>\r\n";
    }
    return h + u"</table>";
}

TElement* THtmlEditor::AddTable(int Cols, int Rows, const plat::String& Attributes, const plat::String& CellContent,
    int HeaderRows)
{
    if (!FDoc || !fCurrent)
        return nullptr;
    // A table of header rows alone is accepted: Rows may be 0 if HeaderRows is at least 1.
    if (Cols < 1 || Rows < 0 || HeaderRows < 0 || Rows + HeaderRows < 1)
        throw EHtmlEditorException(u"AddTable: a table needs at least one column and one row");
    // The table goes after the caret's paragraph, heading or other text
    // block (never into one), or into the block container that holds the
    // caret's line directly.
    TElement* ref = fCurrent;
    TElement* parent = ref->Parent();
    // For a text in a b in a p in a td, ref climbs to the p and parent to the td, so the table
    // follows the paragraph inside the cell. The body ends the climb in any case.
    while (parent && parent != FDoc->Body() && (!editdetail::IsBlockLevel(parent) || IsTextBlock(parent->Tag()))) {
        ref = parent;
        parent = parent->Parent();
    }
    if (!parent || !CanInsertTag(parent, u"table"))
        return nullptr;
    // The table's own attributes are read apart from the markup, and what
    // could run script is left out.
    std::unique_ptr<TElement> probe(FDoc->CreateElement(u"table"));
    // The probe never enters the tree; it only serves to parse the attribute string and is freed
    // on return.
    if (!plat::Trim(Attributes).empty())
        probe->ParseAttributesString(Attributes);
    DocChanged(parent, eopOther);
    TElement* table = FDoc->CreateElement(u"table");
    parent->InsertAfter(ref, table);
    // The markup's table tag carries no attributes, so the caller's are set on the element
    // afterwards, one by one.
    table->SetOuterHTML(QzTableHTML(Cols, Rows, u"", CellContent, HeaderRows));
    if (TQzAttributes* a = probe->Attributes())
        for (int i = 0; i < a->Count(); ++i)
            if (!IsActiveAttribute(a->List()[i].Name.View(), a->List()[i].Value))
                table->SetAttribute(a->List()[i].Name.View(), a->List()[i].Value);
    // Cell content may be markup, so it is filtered after parsing, on the elements the parser
    // really made, and before the page is refreshed.
    RemoveActiveContent(table);
    SetModified(true);
    Refresh(true);
    if (AfterChange)
        AfterChange(this);
    return table;
}

} // namespace qz
