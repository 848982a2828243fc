/*
 * Supplies what toolbar items have in common: finding and marking their own element in the panel's
 * document, translating texts, scaling sizes, and opening a nested panel. An item reaches the
 * editor, host, document and screen scale through its owning panel. Its Id links it to its drawn
 * element, so lookups work only after markup with that id is in the document. The nested panel is
 * created on first use, kept by the item and then shown or hidden. The HTML variant adds a test
 * against lone pictures and typed access to the editor.
 */
#include "qzeditcontext/contextitem.h"

#include <cmath>

#include "htmldraw/document/docselection.h"
#include "htmldraw/document/document.h"
#include "htmledit/htmleditor.h"
#include "htmlpars/text/escaping.h"
#include "qzeditcontext/contextpanel.h"

namespace qz {

TQzEditContextItem::TQzEditContextItem(TQzEditContextPanel& AOwner)
    : FOwner(AOwner)
{
}

// Defined here, where contextpanel.h is included: deleting the submenu held by the unique pointer
// needs the complete panel type.
TQzEditContextItem::~TQzEditContextItem() = default;

bool TQzEditContextItem::IsApplicable(plat::TObject*, bool)
{
    return true;
}

// Passes the update on to the items of the submenu, if one was ever created. Overrides should call
// it, or an open submenu keeps stale states.
void TQzEditContextItem::UpdateState()
{
    if (FSubmenu)
        FSubmenu->UpdateItemsState();
}

void TQzEditContextItem::OnClick(TElement*, plat::TMouseButton, plat::TShiftState) { }
void TQzEditContextItem::OnElementEnter(TElement*) { }
void TQzEditContextItem::OnElementExit(TElement*) { }
void TQzEditContextItem::OnAnyClick(TElement*, plat::TMouseButton, plat::TShiftState) { }
void TQzEditContextItem::OnSubmenuClick(TElement*, plat::TMouseButton, plat::TShiftState) { }
void TQzEditContextItem::OnSubmenuElementEnter(TElement*) { }
void TQzEditContextItem::OnSubmenuElementExit(TElement*) { }

// A result equal to the key is taken to mean that there is no translation. If the panel hands back
// "printbtn_hint", the print button gets its default "Print"; without a default the key itself is
// the text.
plat::String TQzEditContextItem::Localize(const plat::String& Key, const plat::String& Default) const
{
    plat::String s = FOwner.Localize(Key);
    if (s == Key && !Default.empty())
        return Default;
    return s;
}

TQzDocument* TQzEditContextItem::Document() const
{
    return FOwner.Document();
}

// Rounds up, so a small size does not vanish: at a scale of 1.25, 3 gives 3.75 and becomes 4.
int TQzEditContextItem::Scaled(float Value) const
{
    return int(std::ceil(Value * FOwner.ScreenScale));
}

// Walks the document from its start on each call and returns the first match. Nothing is cached,
// so the result holds after the panel is drawn anew. Null means no document, an empty Id or no
// such element.
TElement* TQzEditContextItem::FindSelfElement() const
{
    if (TQzDocument* d = Document(); d && !Id.empty())
        for (TElement* e = d->NextElement(); e; e = e->NextElement())
            if (e->GetAttribute(u"id") == Id)
                return e;
    return nullptr;
}

// For callers that need the element to exist; use FindSelfElement where it may not be drawn yet.
TElement* TQzEditContextItem::SelfElement() const
{
    if (TElement* e = FindSelfElement())
        return e;
    throw EHtmlEditorException(u"Element not found for context item " + Id);
}

// Throws through SelfElement when the item has no element in the document.
void TQzEditContextItem::SetActive(bool AActive)
{
    TElement* e = SelfElement();
    if (AActive)
        e->AddClass(u"active");
    else
        e->RemoveClass(u"active");
}

// The arguments matter only on the first call; later calls return the existing panel with its
// first class and width. ShowHint is likewise copied once. Without a class the panel starts empty,
// for the caller to fill.
TQzEditContextPanel& TQzEditContextItem::EnsureSubmenu(CQzEditContextItem SubmenuClass, int DefaultWidth)
{
    if (!FSubmenu) {
        FSubmenu = std::make_unique<TQzEditContextPanel>(FOwner.Editor(), this, &FOwner.Host());
        FSubmenu->ShowHint = FOwner.ShowHint;
        if (SubmenuClass)
            FSubmenu->Add(SubmenuClass);
        FSubmenu->DefaultWidth = DefaultWidth;
    }
    return *FSubmenu;
}

// Example: an element at screen point (100, 50) with height 20 gives (96, 67) at scale 1. At scale
// 1.5 the offsets become 6, 30 and 5, giving (94, 75).
plat::TPoint TQzEditContextItem::SubmenuPointBelow(TElement* Sender) const
{
    const plat::TPoint p = FOwner.DocumentToScreen({ Sender->PageX(), Sender->PageY() });
    return { p.X - Scaled(4), p.Y + Scaled(Sender->CalcHeight()) - Scaled(3) };
}

// Works as a toggle: if the panel is already showing, the call hides it instead of moving it.
void TQzEditContextItem::ShowSubmenu(TElement* Sender, CQzEditContextItem SubmenuClass, int DefaultWidth)
{
    TQzEditContextPanel& sub = EnsureSubmenu(SubmenuClass, DefaultWidth);
    const plat::TPoint p = SubmenuPointBelow(Sender);
    if (sub.Showing()) {
        HideSubmenu();
        return;
    }
    sub.Show(p.X, p.Y);
}

// The same toggle for a point the caller supplies; no element height is added.
void TQzEditContextItem::ShowSubmenuAt(plat::TPoint P, CQzEditContextItem SubmenuClass, int DefaultWidth)
{
    TQzEditContextPanel& sub = EnsureSubmenu(SubmenuClass, DefaultWidth);
    if (sub.Showing()) {
        HideSubmenu();
        return;
    }
    sub.Show(P.X - Scaled(4), P.Y - Scaled(3));
}

// Only hides the panel; the object stays for the next opening. The owner's OffDistance is reset
// along with it, so closing should go through here.
void TQzEditContextItem::HideSubmenu()
{
    if (FSubmenu) {
        FSubmenu->Hide();
        FOwner.OffDistance = 0;
    }
}

bool TQzEditContextItem::SubmenuShown() const
{
    return FSubmenu && FSubmenu->Showing();
}

namespace {

// RGB values without the hash sign, which ColorPaletteHTML adds. The position of a row counts: the
// first and the last get a title bar above them.
constexpr const char16_t* kPaletteRows[7][10] = {
    { u"FFFFFF", u"000000", u"EEECE1", u"1F497D", u"4F81BD", u"C0504D", u"9BBB59", u"8064A2", u"4BACC6", u"F79646" },
    { u"F2F2F2", u"7F7F7F", u"DDD9C3", u"C6D9F0", u"DBE5F1", u"F2DCDB", u"EBF1DD", u"E5E0EC", u"DBEEF3", u"FDEADA" },
    { u"D8D8D8", u"595959", u"C4BD97", u"8DB3E2", u"B8CCE4", u"E5B9B7", u"D7E3BC", u"CCC1D9", u"B7DDE8", u"FBD5B5" },
    { u"BFBFBF", u"3F3F3F", u"938953", u"548DD4", u"95B3D7", u"D99694", u"C3D69B", u"B2A2C7", u"92CDDC", u"FAC08F" },
    { u"A5A5A5", u"262626", u"494429", u"17365D", u"366092", u"953734", u"76923C", u"5F497A", u"31859B", u"E36C09" },
    { u"7F7F7F", u"0C0C0C", u"1D1B10", u"0F243E", u"244061", u"632423", u"4F6128", u"3F3151", u"205867", u"974806" },
    { u"C00000", u"FF0000", u"FFC000", u"FFFF00", u"92D050", u"00B050", u"00B0F0", u"0070C0", u"002060", u"7030C0" },
};

} // namespace

plat::String TQzEditContextItem::ColorPaletteHTML() const
{
    // The title rows' "abackground" is no property and the last rule is
    // left open at the end of the sheet, which ends it: the palette looks
    // as it always has.
    plat::String s = u"<style>.colors div {float: left; border: solid transparent 1px; width: 12px; height: 12px; "
                     u"margin: 0px 2px;}\r\n"
                     u" .colors div:hover {z-index: 2; border-color: orange; box-shadow: 0px 0px 2px orange; }\r\n"
                     u" .colors2 div {margin-top: -1px; margin-bottom: -1px}\r\n"
                     u" .colors2 {clear: both}\r\n"
                     u"div {max-width: 180px}\r\n"
                     u" .title {clear: both; abackground: activecaption; color: captiontext; font-size: 13px; "
                     u"font-family: 'Arial'; padding: 1px 3px 0px 3px; margin: 4px 0px}\r\n"
                     u" .auto {color: menutext; font-size: 13px; font-family: 'Arial'; padding: 3px 3px}\r\n"
                     u" .auto:hover {background: infobk\r\n</style>";
    s += u"<div class=\"colors auto\" id=\"auto\"><div style=\"background-color: #000; width: 14px; height: 14px\">"
         u"</div>&nbsp;"
        + EscapeHTMLText(Localize(u"Auto")) + u"</div>";
    for (int r = 0; r < 7; ++r) {
        // The empty title bars set off two blocks: rows 0 to 5, and row 6 by itself.
        if (r == 0 || r == 6)
            s += u"<div class=\"title\"></div>";
        s += u"<div class=\"colors colors2\">";
        // The swatches share the id "c", so an id lookup cannot tell them apart; the colour stands
        // in the style.
        for (const char16_t* c : kPaletteRows[r])
            s += plat::String(u"<div style=\"background-color: #") + c + u"\" id=\"c\"></div>";
        if (r == 6)
            s += u"<br>";
        s += u"</div>";
    }
    s += u"<div class=\"auto colors\" id=\"other\">" + EscapeHTMLText(Localize(u"Other colors...")) + u"</div>";
    return s;
}

// Refuses only a lone picture: an image element is current and nothing is selected. A selection
// passes even if it ends at a picture, and so does a missing editor or current element.
bool TQzEditContextHTMLItem::IsApplicable(plat::TObject* E, bool)
{
    auto* ed = dynamic_cast<THtmlEditor*>(E);
    if (!ed || !ed->Current())
        return true;
    if (TDocSelection* sel = ed->Selection(); sel && !sel->Empty())
        return true;
    const plat::String& tag = ed->Current()->Tag();
    return tag != u"img" && tag != u"image" && tag != u"svg";
}

// Throws for a null editor as well as one of another class, so callers can use the reference
// without a test. IsApplicable lets such editors through and is no guarantee here.
THtmlEditor& TQzEditContextHTMLItem::Editor() const
{
    auto* ed = dynamic_cast<THtmlEditor*>(FOwner.Editor());
    if (!ed)
        throw plat::EInvalidCast(u"Invalid class typecast");
    return *ed;
}

} // namespace qz
