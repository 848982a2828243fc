/*
 * Draws and runs the one-click buttons of an editing toolbar, together with the entries of its
 * spelling and emoji panels. IsApplicable decides whether an item suits the editor's present
 * state, Render returns its markup, and OnClick acts on the editor or on a global service. For the
 * fixed buttons Render also stores in Id the id it writes into the markup; UpdateState finds the
 * drawn element by it, so a button has to be rendered before its active state can show. The image
 * buttons share one Render, UpdateState and OnClick, and small virtual methods supply what
 * differs. The emoji button's OnClick opens a panel of pictures, and its OnSubmenuClick turns a
 * clicked picture into an inserted image.
 */
#include "qzeditcontext/commanditems.h"

#include <array>

#include "htmldraw/document/docselection.h"
#include "htmldraw/document/document.h"
#include "htmledit/htmleditor.h"
#include "htmlpars/text/escaping.h"
#include "platform/core/streams.h"
#include "qzcanvas/paint/image.h"
#include "qzeditcontext/contextpanel.h"
#include "qzeditcontext/emoji.h"
#include "qzeditcore/editservices.h"

namespace qz {

namespace {

// Gives null for a null pointer as well as for an object of another class, so callers must test
// the result before using it.
THtmlEditor* AsEditor(plat::TObject* E)
{
    return dynamic_cast<THtmlEditor*>(E);
}

// An editor without a selection object counts as having nothing selected, which spares the callers
// a separate null test.
bool SelectionEmpty(THtmlEditor& Ed)
{
    TDocSelection* sel = Ed.Selection();
    return !sel || sel->Empty();
}

// The first and last picture of the emoji drop-down.
constexpr int kFirstSmile = 62976;
// Both ends are included: 63017 - 62976 + 1 = 42 pictures.
constexpr int kLastSmile = 63017;

} // namespace

// The base test accepts an object that is no HTML editor, so the editor is tested again here. The
// order matters: ed must be known to be non-null before Document() and SelectionEmpty use it.
bool TQzEditContextClearFormat::IsApplicable(plat::TObject* E, bool AllowCollapse)
{
    THtmlEditor* ed = AsEditor(E);
    return TQzEditContextHTMLItem::IsApplicable(E, AllowCollapse) && ed && ed->Document() && !SelectionEmpty(*ed);
}

plat::String TQzEditContextClearFormat::Render()
{
    // Must equal the id attribute in the markup below, because FindSelfElement compares the two.
    // The same holds for the other buttons that set Id in Render.
    Id = u"clearformat";
    return u"<div id=\"clearformat\" style=\"width:16px\" class=\"ecbutton fade\" title=\""
        + EscapeAttributeValue(Localize(u"Clear formatting"))
        + u"\"><svg shape-rendering=\"crispEdges\" x=\"0px\" y=\"0px\" width=\"16\" height=\"16\" viewBox=\"0 0 "
          u"504.123 504.123\"><path fill=\"#E2574C\" d=\"M252 40 L464 252 L340 376 L128 164z\"/>"
          u"<path fill=\"#B5463D\" d=\"M128 164 L340 376 L300 416 L88 204z\"/>"
          u"<path fill=\"#208DB2\" d=\"M88 204 L300 416 L236 464 L40 268z\"/>"
          u"<path fill=\"#DCBBB8\" d=\"M40 268 L236 464 L160 464 L16 320z\"/></svg></div>";
}

void TQzEditContextClearFormat::OnClick(TElement*, plat::TMouseButton, plat::TShiftState)
{
    Editor().ClearSelectionFormatting();
}

plat::String TQzEditContextFootnote::Render()
{
    Id = u"footnote";
    return u"<div id=\"footnote\" class=\"ecbutton fade\" style=\"min-width: 20px;\" title=\""
        + EscapeAttributeValue(Localize(u"Insert footnote")) + u"\">AB<sup style=\"color:red\">1</sup></div>";
}

// The text is inserted only when InputQuery returns true, so a cancelled query leaves the document
// alone. An empty text that was confirmed is still passed on.
void TQzEditContextFootnote::OnClick(TElement*, plat::TMouseButton, plat::TShiftState)
{
    plat::String text;
    if (Owner().Host().InputQuery(Localize(u"Insert footnote"), Localize(u"Footnote text:"), text))
        Editor().InsertFootnote(text);
}

plat::String TQzEditContexSup::Render()
{
    Id = u"sup";
    return u"<div id=\"sup\" class=\"ecbutton fade\">x<sup><b>2</b></sup></div>";
}

// FindSelfElement is asked first because SetActive throws when the button's element is not in the
// panel's document. With no current element the button keeps the look it had.
void TQzEditContexSup::UpdateState()
{
    TQzEditContextHTMLItem::UpdateState();
    if (TElement* c = Editor().Current(); c && FindSelfElement())
        SetActive(c->HasParentTag(u"sup"));
}

// Superscript and subscript exclude each other, so the opposite style is switched off before this
// one is set. The wanted state is read before either setter runs. With subscript on and
// superscript off, "on" becomes true, subscript goes off and superscript goes on; a second click
// reads fSuperscript as true and leaves both off.
void TQzEditContexSup::OnClick(TElement*, plat::TMouseButton, plat::TShiftState)
{
    TQzEditorTextStyle& ts = Editor().TextStyle;
    const bool on = !ts.fSuperscript;
    ts.SetSubscript(false);
    ts.SetSuperscript(on);
}

plat::String TQzEditContexSub::Render()
{
    Id = u"sub";
    return u"<div id=\"sub\" class=\"ecbutton fade\">x<sub><b>2</b></sub></div>";
}

// Works as in the superscript button, with the same guard against SetActive throwing.
void TQzEditContexSub::UpdateState()
{
    TQzEditContextHTMLItem::UpdateState();
    if (TElement* c = Editor().Current(); c && FindSelfElement())
        SetActive(c->HasParentTag(u"sub"));
}

// Mirror of the superscript click: the new state is taken first, then superscript is cleared, then
// subscript is set or removed.
void TQzEditContexSub::OnClick(TElement*, plat::TMouseButton, plat::TShiftState)
{
    TQzEditorTextStyle& ts = Editor().TextStyle;
    const bool on = !ts.fSubscript;
    ts.SetSuperscript(false);
    ts.SetSubscript(on);
}

plat::String TQzEditContexFormatPainter::Render()
{
    Id = u"formatpainter";
    return u"<div id=\"formatpainter\" class=\"ecbutton fade\" style=\"min-width: 18px;\" title=\""
        + EscapeAttributeValue(Localize(u"Format painter"))
        + u"\"><svg height=\"20\" width=\"20\" viewBox=\"5 5 64 64\"><path fill=\"#754c29\" d=\"M30 40h8v22h-8z\"/>"
          u"<path fill=\"#dfd070\" d=\"M14 14h40v22H14z\"/><path fill=\"#f1f3a4\" d=\"M16 16h12v6H16z\"/>"
          u"<path fill=\"#e1e3a4\" d=\"M30 16h10v6H30z\"/><path fill=\"#fcfeb0\" d=\"M42 16h10v6H42z\"/>"
          u"<circle fill=\"#f1f2f2\" cx=\"34\" cy=\"58\" r=\"2\"/></svg></div>";
}

void TQzEditContexFormatPainter::OnClick(TElement*, plat::TMouseButton, plat::TShiftState)
{
    Editor().GetFormatFromSelection();
}

plat::String TQzEditContextCopy::Render()
{
    Id = u"copy";
    return u"<div id=\"copy\" class=\"ecbutton fade\" style=\"width: 17px\"><svg fill=\"#000000\" height=\"16\" "
           u"width=\"16\" viewBox=\"0 -2 64 62\"><path d=\"M20 8h30v40H20z\" fill=\"none\" stroke=\"#000000\" "
           u"stroke-width=\"4\"/><path d=\"M12 16v40h30\" fill=\"none\" stroke=\"#000000\" stroke-width=\"4\"/>"
           u"<path d=\"M26 18h18v3H26z\"/><path d=\"M26 26h18v3H26z\"/><path d=\"M26 34h18v3H26z\"/></svg></div>";
}

// This button derives from TQzEditContextItem and not from the HTML item, so it has no Editor() to
// call and casts for itself. With an editor of another kind the click does nothing instead of
// throwing.
void TQzEditContextCopy::OnClick(TElement*, plat::TMouseButton, plat::TShiftState)
{
    if (auto* ed = AsEditor(Owner().Editor()))
        ed->CopySelectiontoClipboard();
}

// Depends on the preview service alone; the editor, its selection and an image at the caret play
// no part, since the base test is not called.
bool TQzEditContextPrint::IsApplicable(plat::TObject*, bool)
{
    return QzPreview != nullptr;
}

plat::String TQzEditContextPrint::Render()
{
    Id = u"print";
    return u"<div id=\"print\" class=\"ecbutton fade\" title=\""
        + EscapeAttributeValue(Localize(u"printbtn_hint", u"Print"))
        + u" (p)\" style=\"width:16px;height:18px\"><svg width=\"16\" height=\"16\" viewBox=\"0 0 64 64\" "
          u"fill=\"windowtext\"><path d=\"M16 4h32v14H16z\" fill=\"none\" stroke=\"windowtext\" stroke-width=\"4\"/>"
          u"<path d=\"M4 18h56v28H4z\"/><path d=\"M22 48h20v3H22z\"/><path d=\"M22 54h20v3H22z\"/>"
          u"<circle cx=\"44\" cy=\"21.8\" r=\"2\" fill=\"window\"/><circle cx=\"50\" cy=\"21.8\" r=\"2\" "
          u"fill=\"window\"/><circle cx=\"56\" cy=\"21.8\" r=\"2\" fill=\"window\"/>"
          u"<path d=\"M14 40h36v20H14z\" fill=\"none\" stroke=\"windowtext\" stroke-width=\"4\"/></svg></div>";
}

// The local shared pointer holds its own reference, so the preview object stays alive until Show
// returns even if the global is reset meanwhile.
void TQzEditContextPrint::OnClick(TElement*, plat::TMouseButton, plat::TShiftState)
{
    // The service may have gone since the button was drawn.
    if (std::shared_ptr<IQzPreview> p = QzPreview)
        p->Show(Editor().Document(), {}, u"Preview", 1200, 800);
}

plat::String TQzEditContextSpellNext::Render()
{
    Id = u"spellnext";
    return u"<div class=\"ecbutton fade\" id=\"spellnext\"><svg width=\"16\" height=\"16\" viewBox=\"4 0 48 44\">"
           u"<path d=\"M0 0h48v48H0z\"/><path fill=\"windowtext\" d=\"M24.89 32h4.18L18.86 6h-3.71L4.93 32h4.18l2.25-6h11.29"
           u"l2.24 6zM12.86 22 17 10.95 21.14 22h-8.28zm30.31 1.17L27 39.34 19.66 32l-2.83 2.83L27 45l19-19-2.83-2.83z\"/>"
           u"</svg></div>";
}

void TQzEditContextSpellNext::OnClick(TElement*, plat::TMouseButton, plat::TShiftState)
{
    Editor().ShowNextMisspelledWord();
}

TQzEditContextSpellItem::TQzEditContextSpellItem(TQzEditContextPanel& AOwner, const plat::String& AWord)
    : TQzEditContextHTMLItem(AOwner)
    , Word(AWord)
{
    // Set here and not in Render, so the Id is known from construction on. It holds the raw word,
    // while Render escapes the word for the markup. With the default empty word FindSelfElement
    // finds nothing.
    Id = Word;
}

// The word is written twice and needs a different escape each time: one for the quoted id
// attribute, one for the visible text. A word with a quote or an ampersand would otherwise break
// the markup.
plat::String TQzEditContextSpellItem::Render()
{
    return u"<div id=\"" + EscapeAttributeValue(Word) + u"\" class=\"ecbutton\" style=\"width: 150px; "
        + u"text-align:left\">" + EscapeHTMLText(Word) + u"</div>";
}

// Selects the word around the caret and overwrites that selection with the suggestion. If no word
// could be selected, the document is not touched, but the panel still closes.
void TQzEditContextSpellItem::OnClick(TElement*, plat::TMouseButton, plat::TShiftState)
{
    THtmlEditor& ed = Editor();
    ed.SelectWordAtCursor();
    if (TDocSelection* sel = ed.Selection(); sel && !sel->Empty() && ed.Current()) {
        // The replacement is a change of the text's block: one undo step.
        TElement* block = static_cast<TElement*>(ed.Current()->NearestBlockParent());
        // Reported before SetText alters anything. When the current element has no block parent,
        // the whole document is named as the changed part.
        ed.DocChanged(block ? block : ed.Document(), eopOther, true);
        sel->SetText(Word);
        ed.Refresh(true);
        ed.CaretNextWord();
    }
    Owner().Hide();
}

// Leaves Id alone, as the inherited constructor has already set it to the word.
plat::String TQzEditContextSpellAddItem::Render()
{
    // The span is closed: the markup must not leave an open element
    // behind for what the toolbar writes after it.
    return u"<div id=\"" + EscapeAttributeValue(Word)
        + u"\" class=\"ecbutton\" style=\"width: 150px; text-align:left;\"><span "
          u"style=\"scolor:green;text-decoration:underline;text-decoration-color:green;text-decoration-style:wavy\">"
        + EscapeHTMLText(Word) + u"</span></div>";
}

// Takes its own reference to the checker for the length of the call. Without a checker the word is
// not stored, yet the panel closes and the editor refreshes all the same.
void TQzEditContextSpellAddItem::OnClick(TElement*, plat::TMouseButton, plat::TShiftState)
{
    if (std::shared_ptr<IQzSpellChecker> checker = QzSpellChecker)
        checker->Add(Word);
    Owner().Hide();
    Editor().Refresh(true);
}

// Does not call the base test, because that one turns down an img or svg with nothing selected,
// which is exactly the case wanted here. It also differs from the base in refusing when there is
// no editor or no current element.
bool TQzEditContextImageItem::IsApplicable(plat::TObject* E, bool)
{
    THtmlEditor* ed = AsEditor(E);
    if (!ed || !ed->Current())
        return false;
    const plat::String& tag = ed->Current()->Tag();
    return (tag == u"img" || tag == u"svg") && SelectionEmpty(*ed);
}

plat::String TQzEditContextImageItem::Render()
{
    // The id comes from the subclass. This class itself returns an empty one and so draws nothing.
    // The id goes into the markup unescaped, so subclasses must return plain names.
    Id = ImageId();
    if (Id.empty())
        return {};
    return u"<div id=\"" + Id
        + u"\" class=\"ecbutton fade\" style=\"width:20px\"><svg viewBox=\"0 -60 512 452\" "
          u"shape-rendering=\"crispEdges\" width=\"18\" height=\"18\" style=\"position: absolute; atop: 1px\">"
          u"<path fill=\"#2196F3\" d=\"M96 0h320v224H96z\"/><path fill=\"#FAFAFA\" d=\"M112 16h288v192H112z\"/>"
        + Picture() + u"</svg></div>";
}

// The fallback for subclasses without a test of their own: the button is never shown as active.
bool TQzEditContextImageItem::Active(TElement*) const
{
    return false;
}

// The active mark changes only while a replaced element such as an image is current; otherwise it
// stays as it was. FindSelfElement guards against the exception SetActive raises for a button that
// is not drawn.
void TQzEditContextImageItem::UpdateState()
{
    TQzEditContextHTMLItem::UpdateState();
    TElement* c = Editor().Current();
    if (c && c->IsReplacedElement() && FindSelfElement())
        SetActive(Active(c));
}

// The shared click of the image buttons. For a left-floated image and the inline button, the
// change is reported, the float is removed, align is emptied and "display: inline" is written,
// followed by one refresh. The applicability test is not relied upon: the caret may have moved, so
// the element is checked again.
void TQzEditContextImageItem::OnClick(TElement*, plat::TMouseButton, plat::TShiftState)
{
    THtmlEditor& ed = Editor();
    TElement* c = ed.Current();
    if (!c || !c->IsReplacedElement())
        return;
    // Comes before the first edit, so that the style and attribute changes below belong to one
    // reported change.
    ed.DocChanged(c, eopOther, true);
    if (ClearsFloat())
        c->ClearCSS(u"float", true);
    // In HTML an image's align attribute set to left or right floats it too, so an old value could
    // compete with the declarations written next.
    c->SetAttribute(u"align", u"");
    c->AddCSS(Declarations(), true, 0);
    ed.Refresh(true);
}

namespace {

// The sun, then the grey text lines where the text runs.
plat::String Sun(const char16_t* Cx)
{
    // The position is passed as text because one icon needs the fractional value 426.667; only cx
    // varies between the icons.
    return u"<circle fill=\"#FFC107\" r=\"42.667\" cy=\"106.667\" cx=\"" + plat::String(Cx) + u"\"/>";
}

// Joins the lines into one path. Each triple is x, y and width: { 440, 20, 72 } becomes "M440,20
// h72 ", a stroke from x 440 to 512, the right edge of the icon's view box.
plat::String Lines(std::initializer_list<std::array<int, 3>> L)
{
    plat::String s = u"<path stroke=\"#808D8B\" stroke-width=\"28px\" d=\"";
    for (const auto& [x, y, w] : L)
        s += u"M" + plat::IntToStr(x) + u"," + plat::IntToStr(y) + u" h" + plat::IntToStr(w) + u" ";
    return s + u"\"/>";
}

// An element without a base style counts as not floated.
TFloat FloatOf(TElement* E)
{
    return E->BaseStyle() ? E->BaseStyle()->Float() : fNone;
}

// A missing base style passes as well, in step with FloatOf.
bool ClearNone(TElement* E)
{
    return !E->BaseStyle() || E->BaseStyle()->Clear == 0;
}

// Falls back to inline, so an image without a base style lights the inline button: FloatOf gives
// fNone and this gives dsInline.
TDisplayStyle DisplayOf(TElement* E)
{
    return E->BaseStyle() ? E->BaseStyle()->Display() : dsInline;
}

} // namespace

const char16_t* TQzEditContextImageAlignLeft::ImageId() const
{
    return u"imageleft";
}
const char16_t* TQzEditContextImageAlignLeft::Picture() const
{
    // Static because the caller gets a bare pointer into the string: a plain local would be gone
    // on return. It is built on the first call and reused. The other Picture methods depend on the
    // same thing.
    static const plat::String p = Sun(u"192")
        + Lines({ { 440, 20, 72 }, { 440, 80, 72 }, { 440, 140, 72 }, { 440, 200, 72 }, { 0, 270, 512 },
            { 0, 330, 512 }, { 0, 390, 512 } });
    return p.c_str();
}
const char16_t* TQzEditContextImageAlignLeft::Declarations() const
{
    return u"float:left";
}
// No clearing is needed, because the declaration sets float itself.
bool TQzEditContextImageAlignLeft::ClearsFloat() const
{
    return false;
}
// An image that floats left but also has a clear value does not match, and then none of the four
// buttons is active.
bool TQzEditContextImageAlignLeft::Active(TElement* I) const
{
    return FloatOf(I) == fLeft && ClearNone(I);
}

const char16_t* TQzEditContextImageAlignRight::ImageId() const
{
    return u"imageright";
}
const char16_t* TQzEditContextImageAlignRight::Picture() const
{
    // The left icon mirrored: the short lines start at x 0 and the sun moves to the right.
    static const plat::String p = Sun(u"426.667")
        + Lines({ { 0, 20, 72 }, { 0, 80, 72 }, { 0, 140, 72 }, { 0, 200, 72 }, { 0, 270, 512 }, { 0, 330, 512 },
            { 0, 390, 512 } });
    return p.c_str();
}
const char16_t* TQzEditContextImageAlignRight::Declarations() const
{
    return u"float:right";
}
bool TQzEditContextImageAlignRight::ClearsFloat() const
{
    return false;
}
bool TQzEditContextImageAlignRight::Active(TElement* I) const
{
    return FloatOf(I) == fRight && ClearNone(I);
}

const char16_t* TQzEditContextImageAlignInline::ImageId() const
{
    return u"imageinline";
}
const char16_t* TQzEditContextImageAlignInline::Picture() const
{
    // Short lines on both sides, from 0 to 80 and from 432 to 512, show the image standing within
    // the text.
    static const plat::String p = Sun(u"320")
        + Lines({ { 0, 20, 80 }, { 0, 80, 80 }, { 0, 140, 80 }, { 0, 200, 80 }, { 432, 20, 80 }, { 432, 80, 80 },
            { 432, 140, 80 }, { 432, 200, 80 }, { 0, 270, 512 }, { 0, 330, 512 }, { 0, 390, 512 } });
    return p.c_str();
}
const char16_t* TQzEditContextImageAlignInline::Declarations() const
{
    return u"display: inline";
}
// The declaration sets only display. An earlier float would stay in force beside it, and the
// Active test below would then fail.
bool TQzEditContextImageAlignInline::ClearsFloat() const
{
    return true;
}
// Inline-block counts as inline too, though a click writes plain inline.
bool TQzEditContextImageAlignInline::Active(TElement* I) const
{
    const TDisplayStyle d = DisplayOf(I);
    return FloatOf(I) == fNone && (d == dsInline || d == dsInlineBlock);
}

const char16_t* TQzEditContextImageAlignClear::ImageId() const
{
    return u"imageclear";
}
const char16_t* TQzEditContextImageAlignClear::Picture() const
{
    // No short lines beside the sun: the text starts below the picture.
    static const plat::String p = Sun(u"192") + Lines({ { 0, 270, 512 }, { 0, 330, 512 }, { 0, 390, 512 } });
    return p.c_str();
}
const char16_t* TQzEditContextImageAlignClear::Declarations() const
{
    return u"display: block";
}
// As for inline, a float left in place would defeat the display declaration.
bool TQzEditContextImageAlignClear::ClearsFloat() const
{
    return true;
}
// The four Active tests exclude each other: left and right need their own float, while inline and
// this one need none and different display values. At most one button is therefore lit.
bool TQzEditContextImageAlignClear::Active(TElement* I) const
{
    return FloatOf(I) == fNone && DisplayOf(I) == dsBlock;
}

// Selected cells are tested apart from Empty(), so cell mode refuses the button whatever Empty()
// reports. Without an HTML editor or a current element the button is offered.
bool TQzEditContextSmiles::IsApplicable(plat::TObject* E, bool)
{
    THtmlEditor* ed = AsEditor(E);
    if (!ed)
        return true;
    TDocSelection* sel = ed->Selection();
    if (sel && (sel->CellMode || !sel->Empty()))
        return false;
    return !ed->Current() || !ed->Current()->IsReplacedElement();
}

plat::String TQzEditContextSmiles::Render()
{
    Id = u"smiles";
    // OnClick reads this width when it opens the panel, so Render has to run before the first
    // click.
    FDefaultSubmenuWidth = 250;
    return u"<div id=\"smiles\" title=\"" + EscapeAttributeValue(Localize(u"Insert emoji"))
        + u"\" class=\"ecbutton down fade\" style=\"padding-right: 14px\"> <svg width=\"16\" height=\"16\" "
          u"viewBox=\"0 -20 512 492\"> <path fill=\"windowtext\" d=\"M256 0a256 256 0 1 0 0.1 0zM256 40a216 216 0 1 "
          u"1-0.1 0zM176 160a32 32 0 1 0 0.1 0zM336 160a32 32 0 1 0 0.1 0zM128 288h40a88 88 0 0 0 176 0h40a128 128 0 "
          u"0 1-256 0z\"/></svg></div>";
}

// A second click on the button closes the panel again, since ShowSubmenu toggles. The list class
// and the width count only when the panel is first created.
void TQzEditContextSmiles::OnClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift)
{
    TQzEditContextHTMLItem::OnClick(Sender, Button, Shift);
    ShowSubmenu(Sender, ItemClass<TQzEditContextSmileList>(), FDefaultSubmenuWidth);
}

// Reads the clicked picture's data back from its stream and embeds a copy of those bytes in the
// document. Clicks beside a picture, and pictures without an image or a stream, are ignored.
void TQzEditContextSmiles::OnSubmenuClick(TElement* Sender, plat::TMouseButton, plat::TShiftState)
{
    if (!Sender || Sender->Tag() != u"img")
        return;
    TQzImage* image = Sender->ShownImage();
    plat::TStream* stream = image ? image->GetStream() : nullptr;
    if (!stream)
        return;
    const int64_t size = stream->Size();
    // Stops before the cast to size_t below, which would turn a negative size into a huge
    // allocation.
    if (size <= 0)
        return;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    // The stream may stand anywhere after earlier reading; the full size can only be read from the
    // start.
    stream->SetPosition(0);
    stream->ReadBuffer(bytes.data(), size);
    THtmlEditor& ed = Editor();
    // Done only once the bytes are in hand, so a picture without data leaves the selection as it
    // was.
    if (TDocSelection* sel = ed.Selection())
        sel->Clear();
    // The pictures are PNG: embedded under their own media type.
    if (TElement* e = ed.AddImageAtCursor(bytes, {}, u"png", u"width: 1em"))
        e->AddCSS(u"resize: none", true, 0);
    ed.Repaint();
}

plat::String TQzEditContextSmileList::Render()
{
    // Comes before the markup is returned, as the image sources below name these resources.
    RegisterEmojiResources();
    plat::String s = u"<style>body {margin: 0; padding: 0; } .eclistbox {width: 30px; height: 30px; position: "
                     u"relative; border: none; padding: 5px; margin: 0}</style>";
    // Runs up to and including the last number. The first pass writes the source
    // "_resource/X62976:PNG".
    for (int n = kFirstSmile; n <= kLastSmile; ++n)
        s += u"<div class=\"eclistbox fade\"><img src=\"_resource/X" + plat::IntToStr(n)
            + u":PNG\" width=\"30\" /></div>";
    return s;
}

} // namespace qz
