/*
 * Builds the HTML of the preview toolbar's buttons and drop-down lists, and turns clicks on them
 * into calls on the preview controller. A button's Render stores its Id and returns its markup;
 * its OnClick either calls the controller at once or opens a list. A choice made in a list arrives
 * at OnSubmenuClick of the button that owns it, which reads the value from an attribute of the
 * clicked entry. The attribute names merge, zoom and ext are therefore a contract between a list's
 * Render and its button's handler. The classes add no state of their own: page and column mode are
 * asked from the controller at each click.
 */
#include "qzpreview/previewitems.h"

#include "htmldraw/element/element.h"
#include "htmlpars/text/escaping.h"
#include "platform/core/exceptions.h"
#include "qzeditcontext/contextpanel.h"
#include "qzpreview/controller.h"

namespace qz {

namespace {

// The submenus' default width.
constexpr int kSubmenuWidth = 100;

// Called after a handler has changed a button's label. An item without a document is skipped.
void RepaintToolbar(TQzEditContextItem& Item)
{
    if (TQzDocument* d = Item.Document())
        d->Repaint();
}

// The fixed markup of a page button: its id, stroke width and path.
plat::String PageButton(const char16_t* Id, const char16_t* StrokeWidth, const char16_t* Path)
{
    // The leading plat::String makes the whole chain a string concatenation; two bare character
    // pointers could not be added. The arguments go in unescaped, so they have to be valid
    // attribute text already. There is no title, hence no hint on these buttons.
    return plat::String(u"<div id=\"") + Id
        + u"\" class=\"ecbutton fade\" style=\"width:18px;height:18px\"><svg width=\"18\" height=\"18\" ><path "
          u"style=\"stroke:windowtext;stroke-width:"
        + StrokeWidth + u";opacity:0.7\" d=\"" + Path + u"\"/></svg></div>";
}

} // namespace

TQzPreviewController& TQzPreviewItem::Controller() const
{
    // The owner knows its editor only by a more general type, so the cast is checked at run time.
    // It gives null both for a missing editor and for one of another class, and both end in the
    // exception, so callers can use the reference without a test.
    auto* c = dynamic_cast<TQzPreviewController*>(FOwner.Editor());
    if (!c)
        throw plat::EInvalidCast(u"Invalid class typecast");
    return *c;
}

plat::String TQzPreviewItem::Button(const plat::String& Open, const plat::String& Key, const plat::String& Default,
    const plat::String& Mark, const plat::String& Rest) const
{
    // Open has to end inside the title attribute and Rest has to begin with the quote that closes
    // it. Only the translated hint is escaped; Mark is added as it stands and must not contain a
    // quote. With the default text, the find button gets the title "Find (f)".
    return Open + EscapeAttributeValue(Localize(Key, Default)) + Mark + Rest;
}

// ---- Buttons ----

plat::String TQzPreviewThumb::Render()
{
    Id = u"thumb";
    plat::String grid;
    // Draws three rows of three page outlines. The x positions are 8, 26 and 44, the y positions
    // 12, 33 and 54, so the last outline ends at 58 by 72. With half the stroke, 1.5, on each side
    // the grid covers 6.5 to 59.5 and 10.5 to 73.5, just inside the viewBox of 6 to 60 and 10 to
    // 74. Changing a step or size means changing the viewBox too.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            grid += u"<rect x=\"" + plat::IntToStr(8 + c * 18) + u"\" y=\"" + plat::IntToStr(12 + r * 21)
                + u"\" width=\"14\" height=\"18\" fill=\"none\" stroke=\"windowtext\" stroke-width=\"3\"/>";
    return Button(u"<div id=\"thumb\" class=\"ecbutton fade\" title=\"", u"thumbnailspage_caption", u"Thumbnails", {},
        u"\" style=\"width:15px;height:18px\"><svg width=\"15\" height=\"18\" viewBox=\"6 10 54 64\" "
        u"fill=\"windowtext\">"
            + grid + u"</svg></div>");
}

void TQzPreviewThumb::OnClick(TElement*, plat::TMouseButton, plat::TShiftState)
{
    Controller().ShowThumbnails();
}

plat::String TQzPreviewFind::Render()
{
    Id = u"find";
    // The mark " (f)" is only text in the hint; this class handles no keys itself.
    return Button(u"<div id=\"find\" class=\"ecbutton fade\" title=\"", u"findbtn_hint", u"Find", u" (f)",
        u"\" style=\"width:18px;height:18px\"><svg width=\"18\" height=\"18\" viewBox=\"0 0 64 64\" "
        u"fill=\"windowtext\"><circle cx=\"26\" cy=\"26\" r=\"18\" fill=\"none\" stroke=\"windowtext\" "
        u"stroke-width=\"6\"/><path d=\"M38 42l6-6 18 18-6 6z\"/></svg></div>");
}

void TQzPreviewFind::OnClick(TElement*, plat::TMouseButton, plat::TShiftState)
{
    Controller().ShowSearch();
}

plat::String TQzPreviewPrint::Render()
{
    Id = u"print";
    return Button(u"<div id=\"print\" class=\"ecbutton fade\" title=\"", u"printbtn_hint", u"Print", u" (p)",
        u"\" style=\"width:18px;height:18px\"><svg width=\"18\" height=\"18\" viewBox=\"0 0 64 64\" "
        u"fill=\"windowtext\"><path d=\"M16 4h32v14H16z\" fill=\"none\" stroke=\"windowtext\" stroke-width=\"4\"/>"
        u"<path d=\"M4 18h56v28H4z\"/><circle cx=\"44\" cy=\"24\" r=\"2\" fill=\"window\"/><circle cx=\"50\" "
        u"cy=\"24\" r=\"2\" fill=\"window\"/><circle cx=\"56\" cy=\"24\" r=\"2\" fill=\"window\"/><path "
        u"d=\"M14 40h36v20H14z\" fill=\"window\" stroke=\"windowtext\" stroke-width=\"4\"/></svg></div>");
}

void TQzPreviewPrint::OnClick(TElement*, plat::TMouseButton, plat::TShiftState)
{
    Controller().Print();
}

plat::String TQzPreviewPageSize::Render()
{
    Id = u"pagesize";
    // The A4 in the icon is a fixed drawing and does not follow the page size chosen in the setup.
    return Button(u"<div id=\"pagesize\" class=\"ecbutton fade\" title=\"", u"pagesetupbtn_hint", u"Page setup", {},
        u"\" style=\"width:18px;height:18px\"><svg width=\"18\" height=\"18\" fill=\"none\" stroke=\"windowtext\" "
        u"stroke-width=\"0.5\" style=\"font-size:11pt;font-family:'Arial Black'\"><text x=\"9\" y=\"14\" "
        u"text-anchor=\"middle\">A4</text></svg></div>");
}

void TQzPreviewPageSize::OnClick(TElement*, plat::TMouseButton, plat::TShiftState)
{
    Controller().PageSetup();
}

plat::String TQzPreviewMerge::Render()
{
    Id = u"merge";
    return Button(u"<div id=\"merge\" class=\"ecbutton fade\" title=\"", u"pagesmergingbtn_hint", u"Merge", {},
        u"\" style=\"width:auto;height:16px;text-align:center;font-size:12px;\">1&#8594;1</div>");
}

void TQzPreviewMerge::OnClick(TElement* Sender, plat::TMouseButton, plat::TShiftState)
{
    // The list is passed as a class, not as an object, and the clicked element goes along with it.
    ShowSubmenu(Sender, ItemClass<TQzPreviewMergeList>(), kSubmenuWidth);
}

void TQzPreviewMerge::OnSubmenuClick(TElement* Sender, plat::TMouseButton, plat::TShiftState)
{
    // A click can land on something in the list that is not an entry and so has no merge
    // attribute; it is ignored and the list stays open.
    if (!Sender || Sender->GetAttribute(u"merge").empty())
        return;
    // The button takes over the caption of the entry. Its label is the div's own text, so the text
    // of the whole element can be replaced.
    if (TElement* self = FindSelfElement())
        self->SetInnerText(plat::Trim(Sender->InnerText()));
    // A value that is not a number counts as 1, no merging. Sender is read for the last time here,
    // before its list is hidden.
    Controller().SetMerge(plat::StrToIntDef(Sender->GetAttribute(u"merge"), 1));
    HideSubmenu();
    RepaintToolbar(*this);
}

plat::String TQzPreviewPageFirst::Render()
{
    Id = u"firstpage";
    return PageButton(u"firstpage", u"1px", u"M16 0 l-9 9 l9 9 M13 0 l-9 9 l9 9");
}

void TQzPreviewPageFirst::OnClick(TElement*, plat::TMouseButton, plat::TShiftState)
{
    // Pages count from 0.
    Controller().SetPage(0);
}

plat::String TQzPreviewItemPrevious::Render()
{
    Id = u"prevpage";
    return PageButton(u"prevpage", u"2px", u"M14 0 l-9 9 l9 9");
}

void TQzPreviewItemPrevious::OnClick(TElement*, plat::TMouseButton, plat::TShiftState)
{
    TQzPreviewController& c = Controller();
    // No limit is applied here: on the first page the call carries -1. The second argument is true
    // only outside column mode.
    c.ChangePage(c.Page() - 1, !c.ColumnMode());
}

plat::String TQzPreviewPageNum::Render()
{
    // The numbers in the markup are fixed text and nothing in this class changes them; the ids
    // page and pagecount are what identify the two text elements.
    Id = u"pagenum";
    // The texts carry their fill themselves: the toolbar's sheet gives every
    // svg "fill: none", which beats the svg's own fill attribute and would
    // leave the numbers unpainted.
    return u"<div id=\"pagenum\" class=\"ecbutton\" style=\"min-width:18px;min-height:16px;font-size:12px;"
           u"display:inline-block;position:relative;\"><svg width=\"16\" height=\"16\" "
           u"style=\"position:absolute;top:8px;overflow:visible\" fill=\"highlight\"><line x1=\"0\" y1=\"5\" x2=\"18\" y2=\"5\" "
           u"stroke=\"highlight\" stroke-opacity=\"0.5\"/><text id=\"page\" x=\"9\" y=\"2\" "
           u"text-anchor=\"middle\" fill=\"highlight\">1</text><text id=\"pagecount\" x=\"9\" y=\"16\" "
           u"text-anchor=\"middle\" fill=\"highlight\">298</text></svg></div>";
}

plat::String TQzPreviewItemNext::Render()
{
    Id = u"nextpage";
    return PageButton(u"nextpage", u"2px", u"M4 0 l9 9 l-9 9");
}

void TQzPreviewItemNext::OnClick(TElement*, plat::TMouseButton, plat::TShiftState)
{
    TQzPreviewController& c = Controller();
    c.ChangePage(c.Page() + 1, !c.ColumnMode());
}

plat::String TQzPreviewPageLast::Render()
{
    Id = u"lastpage";
    return PageButton(u"lastpage", u"1px", u"M4 0 l9 9 l-9 9 M7 0 l9 9 l-9 9");
}

void TQzPreviewPageLast::OnClick(TElement*, plat::TMouseButton, plat::TShiftState)
{
    TQzPreviewController& c = Controller();
    // Pages count from 0, so with 12 pages the last one is 11. With no pages the call carries -1.
    c.SetPage(c.PageCount() - 1);
}

plat::String TQzPreviewBrowser::Render()
{
    Id = u"browser";
    return Button(u"<div id=\"browser\" class=\"ecbutton fade\" title=\"", u"browserbtn_hint", u"Open in browser", {},
        u"\" style=\"width:18px;height:18px\"><svg width=\"18\" height=\"18\" viewBox=\"20 23 25 28\" "
        u"stroke=\"windowtext\"><path fill=\"none\" d=\"M32.5 25l3 8.5h9l-7.3 5.4 2.8 8.6-7.5-5.3-7.5 5.3 2.8-8.6"
        u"-7.3-5.4h9z\"/></svg></div>");
}

void TQzPreviewBrowser::OnClick(TElement*, plat::TMouseButton, plat::TShiftState)
{
    Controller().OpenBrowser();
}

plat::String TQzPreviewSave::Render()
{
    Id = u"save";
    return Button(u"<div id=\"save\" class=\"ecbutton fade\" title=\"", u"saveasbtn_hint", u"Save as", u" (s)",
        u"\" style=\"width:18px;height:18px\"><svg width=\"18\" height=\"18\" viewBox=\"0 0 64 64\" "
        u"fill=\"windowtext\"><path d=\"M10 2h30l14 14v46H10z M40 2v14h14\" fill=\"none\" stroke=\"windowtext\" "
        u"stroke-width=\"4\"/><path d=\"M28 24h8v16h8l-12 12-12-12h8z\"/></svg></div>");
}

void TQzPreviewSave::OnClick(TElement* Sender, plat::TMouseButton, plat::TShiftState)
{
    ShowSubmenu(Sender, ItemClass<TQzPreviewSaveList>(), kSubmenuWidth);
}

void TQzPreviewSave::OnSubmenuClick(TElement* Sender, plat::TMouseButton, plat::TShiftState)
{
    if (!Sender)
        return;
    // The value is copied into a local string because the list is hidden before it is used; Sender
    // is not touched after that.
    const plat::String ext = Sender->GetAttribute(u"ext");
    if (ext.empty())
        return;
    // Gone before the save or mail dialog opens: the list floats above
    // every window and would cover the dialog while it runs.
    HideSubmenu();
    Controller().SaveAs(ext);
}

plat::String TQzPreviewColumnMode::Render()
{
    Id = u"column";
    return Button(u"<div id=\"column\" class=\"ecbutton fade\" title=\"", u"columnsmodeitem_caption", u"Columns", {},
        u"\" style=\"width:18px;height:18px\"><svg width=\"18\" height=\"18\" viewBox=\"3 3 17 17\" fill=\"none\" "
        u"stroke=\"windowtext\"><path stroke-linecap=\"round\" d=\"M4 6v12 M12 7v12 M20 6v12 M4 6c3-1 6-1 8 1 "
        u"M12 7c2-2 5-2 8-1 M4 18c3-1 6-1 8 1 M12 19c2-2 5-2 8-1\"/></svg></div>");
}

void TQzPreviewColumnMode::OnClick(TElement*, plat::TMouseButton, plat::TShiftState)
{
    TQzPreviewController& c = Controller();
    // The new mode is derived from the controller's present one, so the button cannot get out of
    // step when the mode is changed elsewhere.
    c.SetColumnMode(!c.ColumnMode());
}

plat::String TQzPreviewZoom::Render()
{
    Id = u"zoom";
    // The percentage sits in a span of its own, which the submenu handler looks up to change the
    // label. Another span placed before it would receive the text instead.
    return Button(u"<div id=\"zoom\" class=\"ecbutton fade\" title=\"", u"zoomboxbtn_hint", u"Zoom",
        u" (1)-(9) (+) (-)",
        u"\" style=\"width:auto;height:16px;top:1px;text-align:center;font-size:13px;\"><span "
        u"id=\"zoompercent\">100%</span></div>");
}

void TQzPreviewZoom::OnClick(TElement* Sender, plat::TMouseButton, plat::TShiftState)
{
    ShowSubmenu(Sender, ItemClass<TQzPreviewZoomList>(), kSubmenuWidth);
}

void TQzPreviewZoom::OnSubmenuClick(TElement* Sender, plat::TMouseButton, plat::TShiftState)
{
    if (!Sender || Sender->GetAttribute(u"zoom").empty())
        return;
    // Only the first span inside the button is rewritten. If the button or the span is not found
    // the label stays, but the zoom is still set below.
    if (TElement* self = FindSelfElement())
        if (TQzNode* span = self->NodebyNameIndex(u"span", 0))
            static_cast<TElement*>(span)->SetInnerText(plat::Trim(Sender->InnerText()));
    // The number goes on unchanged, negative ones included: "150%" calls SetZoom(150) and "2 : 1"
    // calls SetZoom(-2). Text that is not a number counts as 100.
    Controller().SetZoom(plat::StrToIntDef(Sender->GetAttribute(u"zoom"), 100));
    HideSubmenu();
    RepaintToolbar(*this);
}

// ---- Lists ----

plat::String TQzPreviewSaveList::Render()
{
    plat::String s;
    // Each name serves as both caption and ext value and reaches SaveAs exactly as spelled here.
    // E-Mail travels the same way although it is no file format, so renaming an entry also changes
    // what the controller receives.
    for (const char16_t* f : { u"HTML", u"PDF", u"CSV", u"TXT", u"E-Mail" })
        s += plat::String(u"<div class=\"ecitem fade\" ext=\"") + f + u"\">" + f + u"</div>";
    return s;
}

plat::String TQzPreviewZoomList::Render()
{
    // Positive values are percentages; negative ones stand for the ratios, -3 for "3 : 1". The
    // caption is also what the toolbar button shows after the choice, so it should stay short.
    static const std::pair<int, const char16_t*> entries[] = { { 25, u"25%" }, { 50, u"50%" }, { 75, u"75%" },
        { 100, u"100%" }, { 125, u"125%" }, { 150, u"150%" }, { 200, u"200%" }, { 300, u"300%" }, { -1, u"1 : 1" },
        { -2, u"2 : 1" }, { -3, u"3 : 1" }, { -4, u"4 : 1" }, { -5, u"5 : 1" } };
    plat::String s = u"<style>.ecitem {padding-left:5px}</style>";
    for (const auto& [zoom, caption] : entries)
        s += u"<div class=\"ecitem fade\" zoom=\"" + plat::IntToStr(zoom) + u"\">" + caption + u"</div>";
    return s;
}

plat::String TQzPreviewMergeList::Render()
{
    plat::String s = u"<style>.ecitem {padding-left:5px}</style>";
    // The captions hold a character reference for the arrow and are inserted as markup; escaping
    // them would show the reference itself. The merge value is the number on the left of the
    // arrow.
    for (const auto& [merge, caption] :
        { std::pair { 1, u"1&#8594;1" }, std::pair { 2, u"2&#8594;1" }, std::pair { 4, u"4&#8594;1" } })
        s += u"<div class=\"ecitem fade\" merge=\"" + plat::IntToStr(merge) + u"\">" + caption + u"</div>";
    return s;
}

} // namespace qz
