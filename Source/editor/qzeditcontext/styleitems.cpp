/*
 * Keeps the process's list of named styles and runs the gallery that tries them on the document.
 * The list is filled when the unit starts, and QzStyleBook starts the unit on demand. SaveState
 * records a snapshot together with the caret and selection as tree paths, Preview then changes the
 * document, and TakeBack undoes that from the snapshot and the paths. NeedRestore marks an inline
 * preview on the document and Changed a block one, which decides what has to be undone before the
 * next entry is tried. The entries come from TEntryBuilder, which styles every sample in a scratch
 * document to describe its font.
 */
#include "qzeditcontext/styleitems.h"

#include "htmldraw/document/docselection.h"
#include "htmldraw/document/document.h"
#include "htmldraw/element/textelement.h"
#include "htmledit/editorstate.h"
#include "htmledit/htmleditor.h"
#include "htmlpars/text/colors.h"
#include "htmlpars/text/escaping.h"
#include "platform/text/format.h"
#include "platform/text/formatsettings.h"
#include "qzcanvas/canvas/canvas.h"
#include "qzeditcontext/contextpanel.h"
#include "qzeditcontext/editortoolbars.h"

namespace qz {

namespace {

// A function-local static is constructed on first use, whatever order other units initialise in.
// The pointer is null before DoStartup and after DoShutdown, so QzStyleBook tests it before use.
std::unique_ptr<TQzStyleBook>& Book()
{
    static std::unique_ptr<TQzStyleBook> book;
    return book;
}

void DoStartup()
{
    InstallEditorToolbars();
    Book() = std::make_unique<TQzStyleBook>();
    TQzStyleBook& b = *Book();
    // The order of these calls is the order of the gallery, since Render walks the book by index.
    b.Add(u"Normal", u"p", u"", u"", true);
    // Gives "Header 1" with h1 up to "Header 5" with h5.
    for (int i = 1; i <= 5; ++i)
        b.Add(u"Header " + plat::IntToStr(i), u"h" + plat::IntToStr(i), u"", u"", true);
    b.Add(u"Pre", u"pre", u"", u"", true);
    b.Add(u"Quote", u"blockquote", u"type=\"cite\"", u"", true);
    b.Add(u"Citation", u"cite", u"", u"", true);
    b.Add(u"Marked", u"mark", u"", u"", false);
}

void DoShutdown()
{
    UninstallEditorToolbars();
    // References handed out earlier by QzStyleBook, Add or GetItem dangle from here on.
    Book().reset();
}

plat::TUnitLifetime& Lifetime()
{
    static plat::TUnitLifetime lifetime(DoStartup, DoShutdown);
    return lifetime;
}

// Accepts ASCII letters anywhere, and digits and hyphens after the first character: "h1" passes,
// "1h" does not. An empty string passes because the loop never runs, and CreateStyle depends on
// that for its styles without a tag.
bool IsTagName(const plat::String& Tag)
{
    for (size_t i = 0; i < Tag.size(); ++i) {
        const char16_t c = Tag[i];
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        if (!letter && (i == 0 || !((c >= u'0' && c <= u'9') || c == u'-')))
            return false;
    }
    return true;
}

// Null when there is no caret; CanRetag accepts that null and answers false.
TElement* BlockAtCaret(THtmlEditor& Ed)
{
    return Ed.Current() ? ElementCast(Ed.Current()->NearestBlockParent()) : nullptr;
}

// A block style goes nowhere but on a block of the text: never the
// document, the body, a table or a cell.
bool CanRetag(THtmlEditor& Ed, TElement* Block)
{
    if (!Block || Block == Ed.Document() || Block == Ed.Document()->Body())
        return false;
    const plat::String& tag = Block->Tag();
    return tag != u"td" && tag != u"th" && tag != u"table";
}

// Decides by the computed display of the sample in the gallery, so the document's own sheets can
// turn an entry from inline to block or back. A sample without a computed style counts as inline.
bool IsBlockSample(TQzNode* Sample)
{
    TElement* e = ElementCast(Sample);
    if (!e || e->IsText() || !e->BaseStyle())
        return false;
    switch (e->BaseStyle()->Display()) {
    case dsBlock:
    case dsTable:
    case dsTableRow:
    case dsTableRowGroup:
    case dsListItem:
    case dsFlex: return true;
    default: return false;
    }
}

// The text of the edited document's style elements, as the gallery's own
// sheet: the samples look as the text will look.
plat::String DocumentCSS(TQzDocument* Doc)
{
    // Sheets are joined in document order, so that a later rule still overrides an earlier one of
    // equal weight. The escaping below turns two characters into three, which is why its search
    // resumes three further on.
    plat::String css;
    if (Doc)
        for (TElement* e = Doc; e; e = e->NextElement())
            if (e->Tag() == u"style")
                css += e->TextContent() + u"\r\n";
    // The text lands inside a style element of its own.
    for (size_t at = css.find(u"</"); at != plat::String::npos; at = css.find(u"</", at + 3))
        css.replace(at, 2, u"<\\/");
    return css;
}

// Builds the entries: one scratch document with the edited document's
// sheets and default size, where each sample is styled to describe it.
class TEntryBuilder {
public:
    // Doc may be null: the default canvas class and the scratch document's own font size then
    // stand in.
    TEntryBuilder(TQzDocument* Doc, const plat::String& CSS)
    {
        TQzCanvasClass canvas = Doc ? Doc->CanvasClass() : nullptr;
        FDoc = std::make_unique<TQzDocument>(canvas ? canvas : QzDefaultCanvasClass, false);
        FDoc->Parse(u"<style>" + CSS + u"</style><body></body>");
        FDefaultFontSize = Doc ? Doc->DefaultFontSize : FDoc->DefaultFontSize;
    }

    // Puts the sample into the scratch document, reads its computed font for the caption and
    // returns the entry's markup. The tag is written unescaped, which relies on the check in
    // TQzStyleBook::Add.
    plat::String Entry(
        const TQzStyleBookItem& Item, const plat::String& Name, const char16_t* Right, const char16_t* LineHeight)
    {
        // A style without a tag is shown in a span, and Preview takes a span to mean that only CSS
        // is to be applied.
        const plat::String sample = Item.Tag.empty() ? plat::String(u"span") : Item.Tag;
        TElement* body = FDoc->Body();
        if (!body)
            throw EHtmlEditorException(u"Document is not created");
        TElement* e = body->Add(FDoc->CreateElement(sample));
        if (!Item.Attr.empty())
            e->ParseAttributesString(Item.Attr);
        // The attributes as read, written back escaped: attribute text of
        // any shape cannot break the gallery's markup.
        plat::String attrs;
        if (TQzAttributes* a = e->Attributes())
            for (int i = 0; i < a->Count(); ++i)
                attrs += u" " + a->List()[i].Name.Str() + u"=\"" + EscapeAttributeValue(a->List()[i].Value) + u"\"";
        if (!Item.Style.empty())
            e->AddCSS(Item.Style, false, 0);
        // Has to come before RecalcStyles, so that sizes relative to the default are worked out
        // from the edited document's size.
        FDoc->DefaultFontSize = FDefaultFontSize;
        FDoc->RecalcStyles();
        plat::String descr;
        // Pixels become points at 96 dpi: 16 px gives 16 * 72 / 96 = 12, and 18 px gives 13.5.
        if (TBaseElementStyle* s = e->BaseStyle())
            descr = s->FontFamily() + u" " + plat::FormatFloat(u"0.#", s->FontSize().AsIntPixels() * 72.0 / 96);
        // The attrs and styles attributes carry to Preview what it will apply to the document. The
        // sample must stay the second child of the entry, because Preview fetches it as node 1.
        return u"<div class=\"eclistbox fade\" name=\"" + EscapeAttributeValue(Name) + u"\" id=\"_style\" attrs=\""
            + EscapeAttributeValue(plat::Trim(attrs)) + u"\" styles=\"" + EscapeAttributeValue(Item.Style)
            + u"\"><div class=\"_tsname\">" + EscapeHTMLText(Name)
            + u" <span style=\"font-size: 10px; position: absolute; right: " + Right
            + u"px; bottom: 1px; color: gray\">" + EscapeHTMLText(descr) + u"</span></div><" + sample
            + u" style=\"margin-top: 2px; line-height: " + LineHeight + u"px; " + EscapeAttributeValue(Item.Style)
            + u"\"" + attrs + u">ABC abc</" + sample + u"></div>";
    }

private:
    std::unique_ptr<TQzDocument> FDoc;
    float FDefaultFontSize = 16;
};

// Where a new style's format is read: the caret, or the start of the
// selection, which the create entry promises ("current selection"). A
// selection made with the mouse often starts at the end of the text before
// the selected one; the format is that of the first selected character.
TElement* FormatSource(THtmlEditor& Ed)
{
    TDocSelection* sel = Ed.Selection();
    // A selection of whole cells has no single first character, so the caret's element is used
    // there as well.
    if (!sel || sel->Empty() || sel->CellMode || !sel->RealStartElement())
        return Ed.Current();
    TElement* e = sel->RealStartElement();
    auto* t = dynamic_cast<TTextElement*>(e);
    // Positions count from 1: in "abc" a start of 4 is greater than the size 3, so nothing of that
    // text is selected and the search moves to the next non-empty text inside the selection. If
    // there is none, the start element stays.
    if (t && sel->RealStartPos() > int32_t(t->Content().size()))
        for (TElement* n = e->NextElement(); n && sel->InSelection(n); n = n->NextElement())
            if (n->IsText() && !static_cast<TTextElement*>(n)->Content().empty()) {
                e = n;
                break;
            }
    return e;
}

} // namespace

void QzEditContextStartup()
{
    Lifetime().Startup();
}

void QzEditContextShutdown()
{
    Lifetime().Shutdown();
}

void QzEditContextEnsureStarted()
{
    // The local static runs the start guard on the first call only; later calls cost no more than
    // the check.
    static const plat::TUnitStartGuard guard(Lifetime());
}

TQzStyleBook& QzStyleBook()
{
    QzEditContextEnsureStarted();
    // Once the guard has run, it does not rebuild a book that a shutdown dropped, hence the
    // exception in place of a null dereference.
    if (!Book())
        throw EHtmlEditorException(u"The style book is gone: the editor toolbar unit was shut down");
    return *Book();
}

// Names are not compared with those already there, so adding a name twice gives two entries. The
// returned reference survives later additions because the vector holds pointers to the items;
// Clear and the unit's shutdown end it.
TQzStyleBookItem& TQzStyleBook::Add(const plat::String& AName, const plat::String& ATag, const plat::String& AAttr,
    const plat::String& AStyle, bool AIsBlock)
{
    if (!IsTagName(ATag))
        throw EHtmlEditorException(plat::Format(u"Invalid style tag %s", { ATag }));
    auto item = std::make_unique<TQzStyleBookItem>();
    item->Name = AName;
    item->Tag = ATag;
    item->Attr = AAttr;
    item->Style = AStyle;
    item->IsBlock = AIsBlock;
    FItems.push_back(std::move(item));
    return *FItems.back();
}

TQzStyleBookItem& TQzStyleBook::GetItem(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EHtmlEditorException(plat::Format(u"Style book index %d out of range", { Index }));
    return *FItems[size_t(Index)];
}

bool TQzEditContextTextStyle::IsApplicable(plat::TObject* E, bool AllowCollapse)
{
    // An object that is not an editor goes straight to the base class's answer.
    if (auto* ed = dynamic_cast<THtmlEditor*>(E))
        if (TDocSelection* sel = ed->Selection(); sel && sel->CellMode)
            return false;
    return TQzEditContextHTMLItem::IsApplicable(E, AllowCollapse);
}

plat::String TQzEditContextTextStyle::Render()
{
    Id = u"textstyle";
    FDefaultSubmenuWidth = 400;
    FSubmenuClass = ItemClass<TQzEditContextStyleList>();
    return u"<div id=\"textstyle\" style=\"min-width:20px\" title=\"" + EscapeAttributeValue(Localize(u"Text style"))
        + u"\" class=\"ecbutton down fade\"><svg width=\"14\" height=\"14\" viewBox=\"0 -2 24 22\"><path fill=\""
          u"windowtext\" d=\"M17.7 1.3a2.4 2.4 0 0 1 3.4 0l1.6 1.6a2.4 2.4 0 0 1 0 3.4L8.6 20.4 2 22l1.6-6.6z"
          u"M16.3 4.1 5.4 15l-1 4.6 4.6-1L19.9 7.7zm1.4-1.4 3.6 3.6 0.8-0.8-3.6-3.6z\"/></svg></div>";
}

// Restores the document from the snapshot and then puts caret and selection back by path, since
// elements held from before the restore may no longer be in the tree.
void TQzEditContextTextStyle::TakeBack()
{
    // Read before TakeBackPreview, so that it describes the state before the restore. With no
    // change on the document, caret and selection are left alone.
    const bool restoring = PreviewOpen() && DocumentChanged();
    TakeBackPreview();
    NeedRestore = false;
    Changed = false;
    if (!restoring)
        return;
    // The document is as it was, so the paths taken then lead to the same
    // places; the snapshot's own offsets may not.
    THtmlEditor& ed = Editor();
    TQzDocument* doc = ed.Document();
    if (TElement* e = doc ? QzElementAtPath(*doc, FCaret.Path) : nullptr) {
        ed.SetCurrent(e);
        ed.Caret.CurrentChar = FCaret.Pos;
        ed.TextStyle.Assign(e);
    }
    if (TDocSelection* sel = ed.Selection(); sel && FHadSelection) {
        TElement* s = QzElementAtPath(*doc, FSelStart.Path);
        TElement* e = QzElementAtPath(*doc, FSelEnd.Path);
        // Both ends must be found again; otherwise the selection would be set at one end only.
        if (s && e) {
            sel->SetStartElement(s);
            sel->StartPos = FSelStart.Pos;
            sel->SetEndElement(e);
            sel->EndPos = FSelEnd.Pos;
        }
    }
}

void TQzEditContextTextStyle::HideSubmenu()
{
    // A preview still open at this point was not committed by a click, so it is taken back before
    // the base class closes the list.
    if (PreviewOpen())
        TakeBack();
    TQzEditContextLiveItem::HideSubmenu();
}

// Applies one entry to the document: a block sample retags the caret's block, any other sample is
// applied to the selection. Returning early leaves FPreviewed as it was, so it names an entry only
// after that entry has really been applied.
void TQzEditContextTextStyle::Preview(TElement* Entry)
{
    THtmlEditor& ed = Editor();
    TQzNode* sample = Entry->GetNode(1);
    if (!sample)
        return;
    const plat::String key = Entry->OuterHTML();
    // An inline preview has split or wrapped text and must go first. A block preview may stay when
    // another block entry follows, because the new tag simply replaces the old one.
    if (NeedRestore)
        TakeBack();
    if (IsBlockSample(sample)) {
        TElement* block = BlockAtCaret(ed);
        // A block that already has the sample's tag is left alone, so "Normal" on a plain
        // paragraph makes no change and no undo step.
        if (!CanRetag(ed, block) || block->Tag() == sample->Tag())
            return;
        block->SetTag(plat::StringView(sample->Tag()));
        // An entry's attributes replace the block's; an entry without
        // any leaves those of an earlier one, until the preview goes.
        if (const plat::String& attrs = Entry->GetAttribute(u"attrs"); !attrs.empty())
            block->ParseAttributesString(attrs);
        block->StyleChanged(true);
        ed.Document()->RecalcStyles();
        ed.Repaint();
        Changed = true;
    } else {
        // A retagged block would otherwise stay on the document beneath the inline style.
        if (Changed)
            TakeBack();
        TDocSelection* sel = ed.Selection();
        // Tagging and styling the selection can split text elements, so the selection is saved
        // before them and restored after the recalculation.
        if (sel)
            sel->SaveSelection();
        ed.DisableCaret();
        try {
            if (sample->Tag() != u"span")
                ed.TagSelection(sample->Tag());
            if (const plat::String& styles = Entry->GetAttribute(u"styles"); !styles.empty())
                ed.SetSelectionCSS(styles);
        } catch (...) {
            // Without this an exception would leave the editor with its caret disabled.
            ed.EnableCaret();
            throw;
        }
        ed.EnableCaret();
        ed.Document()->Recalc();
        if (sel)
            sel->RestoreSelection();
        ed.Repaint();
        NeedRestore = true;
    }
    FPreviewed = key;
    MarkDocumentChanged();
}

void TQzEditContextTextStyle::OnSubmenuElementEnter(TElement* Sender)
{
    // An open preview is required because TakeBack needs its snapshot to undo what Preview does.
    if (!Sender || Sender->GetAttribute(u"id") != u"_style" || !Editor().Current() || !PreviewOpen())
        return;
    Preview(Sender);
}

void TQzEditContextTextStyle::OnSubmenuClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift)
{
    if (!Sender)
        return;
    const plat::String& id = Sender->GetAttribute(u"id");
    if (id == u"_style") {
        if (!Editor().Current() || !PreviewOpen())
            return;
        // A click commits the preview of its own entry; one that came
        // without a rest on the entry first makes that preview now.
        if (!DocumentChanged() || FPreviewed != Sender->OuterHTML())
            Preview(Sender);
        // Cleared so that an entry clicked in a later opening is not mistaken for one already
        // applied.
        FPreviewed.clear();
        TQzEditContextLiveItem::OnSubmenuClick(Sender, Button, Shift);
    } else if (id == u"createstyle")
        CreateStyle(Sender);
}

TQzEditorState* TQzEditContextTextStyle::SaveState()
{
    // A block entry changes the block's tag, which a snapshot of the block
    // itself would not find again: the snapshot is of what holds it.
    THtmlEditor& ed = Editor();
    // Taken before any preview touches the tree, because the paths are only valid for the tree
    // that TakeBack restores.
    FCaret = { QzNodePath(ed.Current()), ed.Caret.CurrentChar };
    TDocSelection* sel = ed.Selection();
    FHadSelection = sel && !sel->Empty();
    if (FHadSelection) {
        FSelStart = { QzNodePath(sel->StartElement), sel->StartPos };
        FSelEnd = { QzNodePath(sel->EndElement), sel->EndPos };
    }
    // Without a block, or when the block is the body or has no parent, the base class makes the
    // snapshot. FLastState owns the one made here and the caller gets a borrowed pointer.
    if (TElement* block = BlockAtCaret(ed); block && block->Parent() && block != ed.Document()->Body()) {
        FLastState = std::make_unique<TQzEditorState>(ed, block->Parent());
        return FLastState.get();
    }
    return TQzEditContextLiveItem::SaveState();
}

// Writes only what differs from the body's computed style, so that a new style leaves the rest to
// the text it is applied to. Bold 24 px text in a 16 px document gives a font size and a font
// weight, and no family or colour if those match.
plat::String TQzEditContextTextStyle::CaretCSS()
{
    THtmlEditor& ed = Editor();
    TQzDocument* doc = ed.Document();
    // A text has the style of the element it is in.
    TElement* e = FormatSource(ed);
    while (e && (e->IsText() || !e->BaseStyle()))
        e = e->Parent();
    TBaseElementStyle* s = e ? e->BaseStyle() : nullptr;
    if (!doc || !s)
        return {};
    TBaseElementStyle* ds = doc->Body() ? doc->Body()->BaseStyle() : doc->BaseStyle();
    plat::String css;
    const uint32_t docColor = ds ? ds->TextColor() : doc->DefaultTextColor;
    if (s->TextColor() != docColor)
        css += u"color: " + ARGBToHTMLColor(s->TextColor()) + u";";
    // A background colour of 0 is fully transparent and would add nothing.
    if (s->BackgroundPresent() && s->BackgroundColor() != 0)
        css += u"background-color: " + ARGBToHTMLColor(s->BackgroundColor()) + u";";
    if (ds && s->FontFamily() != ds->FontFamily())
        css += u"font-family:'" + EscapeCSSText(s->FontFamily()) + u"';";
    TMeasure size = s->FontSize();
    // Compared in whole pixels, but written in the unit the size already has.
    if (!size.GetAuto() && size.AsIntPixels() != RoundToInt32(doc->DefaultFontSize))
        css += u"font-size: " + size.AsString() + u";";
    const TQzFontStyles ts = s->TextStyle();
    if (ts.Contains(TQzFontStyle::qfsBold))
        css += u"font-weight: bold;";
    if (ts.Contains(TQzFontStyle::qfsItalic))
        css += u"font-style: italic;";
    if (ts.Contains(TQzFontStyle::qfsUnderline))
        css += u"text-decoration: underline;";
    if (ts.Contains(TQzFontStyle::qfsStrikeOut))
        css += u"text-decoration: line-through;";
    return css;
}

void TQzEditContextTextStyle::CreateStyle(TElement* Sender)
{
    // A preview on the document would otherwise be read as the format of the new style.
    if (NeedRestore || Changed)
        TakeBack();
    // With no element at the caret there is no format to read.
    if (!FormatSource(Editor()))
        return;
    plat::String name;
    if (!Owner().Host().InputQuery(Localize(u"Create style"), Localize(u"Enter style name"), name))
        return;
    // The empty tag makes an entry that applies CSS only. It is in the book from here on, so a
    // later Render lists it even if no gallery is open to take it now.
    TQzStyleBookItem& item = QzStyleBook().Add(name, u"", u"", CaretCSS(), false);
    if (TQzEditContextPanel* sub = Submenu(); sub && sub->Count() > 0)
        if (auto* list = dynamic_cast<TQzEditContextStyleList*>(sub->GetItem(0)))
            list->AddItem(item, Sender);
}

plat::String TQzEditContextStyleList::Render()
{
    TQzDocument* doc = Editor().Document();
    const plat::String css = DocumentCSS(doc);
    // The document's CSS comes before the gallery's own rules, which therefore win where both have
    // equal weight.
    plat::String s = u"<style>" + css
        + u"body {margin: 0; padding: 0; } .eclistbox {width: 160px; height: 55px; overflow: hidden; position: "
          u"relative} ._tsname {position: absolute; bottom: 0px; left: 2px; width: 100%; font-size: 10pt;}</style>";
    TEntryBuilder builder(doc, css);
    TQzStyleBook& book = QzStyleBook();
    for (int i = 0; i < book.Count(); ++i)
        s += builder.Entry(book[i], Localize(book[i].Name), u"4", u"35");
    // OnSubmenuClick recognises this id, and the clicked element becomes the Sender in front of
    // which AddItem puts new entries.
    s += u"<div id=\"createstyle\" class=\"eclistbox fade\" style=\"width: 336px; height:20px; text-align: center; "
         u"line-height: 20px\" title=\""
        + EscapeAttributeValue(Localize(u"Create style using current selection")) + u"\">"
        + EscapeHTMLText(Localize(u"Create style")) + u"</div>";
    return s;
}

void TQzEditContextStyleList::AddItem(const TQzStyleBookItem& AItem, TElement* Sender)
{
    TElement* parent = Sender ? Sender->Parent() : nullptr;
    if (!parent)
        throw EHtmlEditorException(u"No place for the new style's entry");
    TQzDocument* doc = Editor().Document();
    // A fresh builder reads the document's sheets as they are now, not as they were when the
    // gallery was rendered.
    TEntryBuilder builder(doc, DocumentCSS(doc));
    const plat::String html = builder.Entry(AItem, Localize(AItem.Name), u"0", u"40");
    // The placeholder gives the markup a position in the tree; SetOuterHTML then replaces it, so
    // it must not be used afterwards.
    TElement* e = parent->InsertBefore(Sender, Sender->Document->CreateElement(u"div"));
    e->SetOuterHTML(html);
    Sender->Document->Refresh();
}

} // namespace qz
