/*
 * Lets the user pick a font size or family and shows the value at the caret on the button. Each
 * button opens a list whose entries carry their value in an attribute, "size" or "name". Entering
 * an entry applies that value to the document as a preview; a click hides the list, which takes
 * the preview back, and then applies the value for good. The font list can also be rendered a
 * second time in place, with every family the canvas reports.
 */
#include "qzeditcontext/fontitems.h"

#include <algorithm>

#include "htmldraw/document/document.h"
#include "htmledit/htmleditor.h"
#include "htmlpanel/floatwindow.h"
#include "htmlpars/text/escaping.h"
#include "platform/core/lists.h"
#include "platform/text/formatsettings.h"
#include "qzcanvas/canvas/canvasclass.h"
#include "qzcanvas/paint/fontcollection.h"
#include "qzeditcontext/contextpanel.h"

namespace qz {

namespace {

// In points; the list below uses the same number for the label, the look and the "size" attribute.
constexpr int kSizes[] = { 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48 };

// Windows names: the font aliases map each to an installed free font.
constexpr const char16_t* kDefaultFonts[] = { u"Arial", u"Courier New", u"Times New Roman", u"Tahoma", u"Verdana",
    u"Calibri" };

// How many recently used families the short list keeps.
constexpr int kRecentFonts = 8;

const plat::String kFontNameStyle
    = u"<style>.fontname {max-width: 140px; display: inline-block; overflow: hidden; white-space: nowrap;}</style>";

// Ignores case for A to Z only; other letters must match exactly.
bool SameText(const plat::String& A, const plat::String& B)
{
    // The sizes are compared first because std::equal reads as many characters from B as A has.
    return A.size() == B.size()
        && std::equal(A.begin(), A.end(), B.begin(), [](char16_t a, char16_t b) {
               auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
               return lower(a) == lower(b);
           });
}

} // namespace

plat::String TQzEditContextFontSize::Render()
{
    // The id must equal the one in the markup. The 10 is only a first text, which UpdateState
    // replaces.
    Id = u"fontsize";
    FSubmenuClass = ItemClass<TQzEditContextFontSizeList>();
    return u"<div id=\"fontsize\" class=\"ecbutton down fade\" style=\"border: solid btnface 1px; min-width: "
           u"24px;\">10</div>";
}

void TQzEditContextFontSize::UpdateState()
{
    // The format drops a zero decimal: 12 shows as "12", while 10.5 keeps its digit.
    THtmlEditor& ed = Editor();
    // Without a caret element the editor has no size to give.
    if (ed.Current())
        if (TElement* self = FindSelfElement())
            self->SetInnerHTML(EscapeHTMLText(plat::FormatFloat(u"0.#", ed.TextStyle.GetFontSizeValue(muPt))));
    if (TQzDocument* d = Document())
        d->NeedRepaint = true;
}

bool TQzEditContextFontSize::IsPreviewElement(TQzNode* Node) const
{
    return Node && !Node->GetAttribute(u"size").empty();
}

void TQzEditContextFontSize::OnSubmenuElementEnter(TElement* Sender)
{
    if (!IsPreviewElement(Sender))
        return;
    // The document is marked before the style changes, as this is a trial that HideSubmenu has to
    // be able to take back.
    MarkDocumentChanged();
    Editor().TextStyle.SetFontSizeValue(float(plat::StrToInt(Sender->GetAttribute(u"size"))), muPt);
}

void TQzEditContextFontSize::OnSubmenuClick(TElement* Sender, plat::TMouseButton, plat::TShiftState)
{
    if (!IsPreviewElement(Sender))
        return;
    // Read before HideSubmenu, since Sender is an element of the list being hidden.
    const int size = plat::StrToInt(Sender->GetAttribute(u"size"));
    // The preview goes back first: the choice is an ordinary undo step.
    HideSubmenu();
    THtmlEditor& ed = Editor();
    if (plat::IHostWindow* w = ed.Window())
        w->SetFocus();
    ed.TextStyle.SetFontSizeValue(float(size), muPt);
    UpdateState();
}

plat::String TQzEditContextFontSizeList::Render()
{
    plat::String s = u"<style>div{max-width: 100px;}</style>";
    for (int n : kSizes) {
        const plat::String v = plat::IntToStr(n);
        // For 14 this gives an entry drawn at 14pt, with size="14" and the text 14.
        s += u"<div class=\"ecitem fade\" style=\"font-size: " + v + u"pt\" size=\"" + v + u"\">" + v + u"</div>";
    }
    return s;
}

plat::String TQzEditContextFont::Render()
{
    Id = u"font";
    FSubmenuClass = ItemClass<TQzEditContextFontList>();
    return kFontNameStyle
        + u"<div id=\"font\" class=\"ecbutton down fade\" style=\"border: solid btnface 1px; min-width: 110px; "
          u"text-align: left; \"><div class=\"fontname\">&nbsp;</div></div>";
}

plat::String TQzEditContextFontFlex::Render()
{
    Id = u"font";
    FSubmenuClass = ItemClass<TQzEditContextFontList>();
    THtmlEditor& ed = Editor();
    // The limit is 1000 pixels at 96 DPI and grows with the resolution: at 144 DPI it is 144 *
    // 1000 / 96 = 1500. It counts only where the owner allows collapsing.
    const bool narrow = Owner().AllowCollapse && ed.ClientWidth() < ed.CurrentDPI * 1000 / 96;
    return kFontNameStyle + u"<div id=\"font\" class=\"ecbutton down fade\" style=\""
        + (narrow ? u"width:auto;min-width: 50px;" : u"min-width:110px;")
        + u"border:solid btnface 1px; padding-right:14px; text-align: left; \"><div "
          u"class=\"fontname\">&nbsp;</div></div>";
}

void TQzEditContextFont::UpdateState()
{
    TElement* self = FindSelfElement();
    if (!self)
        return;
    // Relies on the "fontname" div being the button's first child, in both versions of Render.
    if (auto* name = dynamic_cast<TElement*>(self->GetNode(0)))
        name->SetInnerHTML(EscapeHTMLText(Editor().TextStyle.fFontName));
    if (TQzDocument* d = Document())
        d->NeedRepaint = true;
}

bool TQzEditContextFont::IsPreviewElement(TQzNode* Node) const
{
    return Node && !Node->GetAttribute(u"name").empty();
}

void TQzEditContextFont::OnSubmenuElementEnter(TElement* Sender)
{
    if (!IsPreviewElement(Sender))
        return;
    MarkDocumentChanged();
    Editor().TextStyle.SetFontName(Sender->GetAttribute(u"name"));
}

// Handles two kinds of entry: one with a name sets the font, and the "expand" entry fills the same
// list with more families without closing it.
void TQzEditContextFont::OnSubmenuClick(TElement* Sender, plat::TMouseButton, plat::TShiftState)
{
    if (IsPreviewElement(Sender)) {
        const plat::String name = Sender->GetAttribute(u"name");
        HideSubmenu();
        THtmlEditor& ed = Editor();
        if (plat::IHostWindow* w = ed.Window())
        w->SetFocus();
        ed.TextStyle.SetFontName(name);
        UpdateState();
        return;
    }
    TQzEditContextPanel* sub = Submenu();
    if (!sub || Sender->GetAttribute(u"id") != u"expand" || sub->Count() == 0)
        return;
    auto* list = dynamic_cast<TQzEditContextFontList*>(sub->GetItem(0));
    if (!list)
        return;
    // Set before the render below: the same list item renders again and now takes its other
    // branch.
    list->Expanded = true;
    if (TQzPanel* p = sub->Panel())
        p->HTML().SetText(sub->Render(u""));
    if (TQzFloatWindow* w = sub->Window(); w && w->Form()) {
        plat::IHostWindow& form = *w->Form();
        const plat::TRect r = form.BoundsRect();
        const int screen = Owner().Host().ScreenRect().Height();
        // Grows the list to at least 600 pixels, but not beyond the screen's height. With a top of
        // 300, a height of 200 and a screen of 768, it becomes min(600, 468) = 468.
        form.SetSize(r.Width(), std::min(std::max(r.Height(), 600), screen - r.Top));
    }
}

plat::String TQzEditContextFontList::Render()
{
    plat::TStringList names;
    names.SetDuplicates(plat::TDuplicates::dupIgnore);
    TQzDocument* doc = Editor().Document();
    TQzCanvasClass canvas = doc ? doc->CanvasClass() : nullptr;
    if (Expanded) {
        if (canvas)
            canvas->GetFonts(names);
    } else {
        if (canvas)
            if (TQzFontCollection* fonts = canvas->SharedFontCollection())
                fonts->GetUsedFamilies(names);
        // Cuts from the end, so the first eight stay in the order the collection gave them. This
        // must come before the sort, or the cut would go by alphabet.
        while (names.Count() > kRecentFonts)
            names.Delete(names.Count() - 1);
        // Added after the cut, so the common fonts are always offered; one already in the list is
        // not added again.
        for (const char16_t* f : kDefaultFonts)
            if (names.IndexOf(f) < 0)
                names.Add(f);
    }
    names.Sort();
    plat::String s;
    for (int i = 0; i < names.Count(); ++i) {
        const plat::String& family = names[i];
        // The icon font draws pictures, not letters.
        if (family.empty() || SameText(family, u"fontawesome"))
            continue;
        // The name lands in an attribute and inside a quoted CSS string.
        plat::String css;
        // Quotes and backslashes get a backslash and control characters are dropped, so the name
        // cannot end the CSS string early: O'Neil becomes O\'Neil. The attribute escaping follows,
        // as the attribute is the outer layer.
        for (char16_t c : family)
            if (c == u'\'' || c == u'\\')
                css += u'\\', css += c;
            else if (c >= u' ')
                css += c;
        s += u"<div class=\"ecitem fade\" name=\"" + EscapeAttributeValue(family)
            + u"\" style=\"max-width:200px; padding: 4px 5px; font-size: 11pt;font-family: '"
            + EscapeAttributeValue(css) + u"'\">" + EscapeHTMLText(family) + u"</div>";
    }
    // This entry has no "name" attribute, so entering it previews nothing and a click on it takes
    // the expanding path.
    if (!Expanded)
        s += u"<div class=\"ecitem fade\" id=\"expand\" style=\"max-width:200px; padding: 4px 3px; text-align: "
             u"center\">...</div>";
    return s;
}

} // namespace qz
