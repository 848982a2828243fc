/*
 * Builds four toolbar buttons with drop-down lists, for line spacing, letter case, columns and
 * alignment, and applies the chosen value to the edited document. The lists write their values as
 * attributes of the rendered elements, and the handlers read them back from there. Line spacing
 * and letter case preview a choice when the pointer rests on it and keep it on a click. Columns do
 * the same but leave the list open for further choices, while alignment previews nothing and runs
 * the editor's command once the list is closed.
 */
#include "qzeditcontext/menuitems.h"

#include "htmldraw/document/docselection.h"
#include "htmldraw/document/document.h"
#include "htmledit/htmleditor.h"
#include "htmlpars/text/escaping.h"
#include "platform/text/formatsettings.h"
#include "qzeditcontext/contextpanel.h"
#include "qzutils/numutils.h"

namespace qz {

namespace {

const plat::String kArrow = u"<svg width=\"10\" height=\"12\"><path stroke=\"windowtext\" fill=\"none\" "
                            u"d=\"M0 5 l3 -3 l3 3 M3 2 v12 l-3 -3 M3 14 l3 -3\"/></svg>";

// Each string serves as both label and attribute value. They are multiples of single spacing,
// which the code below takes as a CSS line-height of 1.2.
constexpr const char16_t* kLineHeights[] = { u"1,0", u"1,15", u"1,5", u"2,0", u"2,5", u"3,0" };

// Value is written into the markup as a number and cast back to TTextCaseAction by the handler;
// Label shows the effect on sample letters.
struct TCaseChoice {
    int Value;
    const char16_t* Label;
};
constexpr TCaseChoice kCases[] = { { tcaSentense, u"Aaaa aa aaa." }, { tcaLower, u"aaaa aa aaa." },
    { tcaUpper, u"AAAA AA AAA." }, { tcaFirstUpper, u"Aaaa Aa Aaa." } };

// Indexed by column count less one: four columns use entry 3, with bars 6 wide starting at 0, 8,
// 16 and 24. A further entry also needs the loop in the list's Render and the upper limit in
// OnSubmenuElementEnter raised.
constexpr const char16_t* kColumnPaths[] = {
    u"M0,3 h32 M0,7 h32 M0,11 h32 M0,15 h32 M0,19 h32 M0,23 h32 M0,27 h32",
    u"M0,3 h14 M18,3 h14 M0,7 h14 M18,7 h14 M0,11 h14 M18,11 h14 M0,15 h14 M18,15 h14 M0,19 h14 M18,19 h14 M0,23 "
    u"h14 M18,23 h14 M0,27 h14 M18,27 h14",
    u"M0,3 h9 M12,3 h9 M23,3 h9 M0,7 h9 M12,7 h9 M23,7 h9 M0,11 h9 M12,11 h9 M23,11 h9 M0,15 h9 M12,15 h9 M23,15 h9 "
    u"M0,19 h9 M12,19 h9 M23,19 h9 M0,23 h9 M12,23 h9 M23,23 h9 M0,27 h9 M12,27 h9 M23,27 h9",
    u"M0,3 h6 M8,3 h6 M16,3 h6 M24,3 h6 M0,7 h6 M8,7 h6 M16,7 h6 M24,7 h6 M0,11 h6 M8,11 h6 M16,11 h6 M24,11 h6 M0,15 "
    u"h6 M8,15 h6 M16,15 h6 M24,15 h6 M0,19 h6 M8,19 h6 M16,19 h6 M24,19 h6 M0,23 h6 M8,23 h6 M16,23 h6 M24,23 h6 "
    u"M0,27 h6 M8,27 h6 M16,27 h6 M24,27 h6",
};

// Indexed by the rule width itself, 0 to 3; entry 0, the dashed line, stands for no rule.
constexpr const char16_t* kRulePaths[] = {
    u"<path stroke=\"gray\" stroke-dasharray=\"3.3\" d=\"M16,0 v30\"/>",
    u"<path stroke=\"gray\" stroke-width=\"1\" d=\"M16,0 v30\"/>",
    u"<path stroke=\"gray\" stroke-width=\"2\" d=\"M16,0 v30\"/>",
    u"<path stroke=\"gray\" stroke-width=\"3\" d=\"M16,0 v30\"/>",
};

// Id is the element's id in the list and need not equal the CSS value: the entry "full" sends
// "justify".
struct TAlignChoice {
    const char16_t* Id;
    THAlign Align;
    // The value of the editor's alignment command.
    const char16_t* CSS;
};
constexpr TAlignChoice kAligns[] = { { u"left", thLeft, u"left" }, { u"center", thCenter, u"center" },
    { u"right", thRight, u"right" }, { u"full", thJustify, u"justify" } };

// Null without a caret, or when the nearest block parent is not an element. Callers must test for
// it before they use the style.
TElement* BlockAtCaret(THtmlEditor& Ed)
{
    return Ed.Current() ? ElementCast(Ed.Current()->NearestBlockParent()) : nullptr;
}

// Empty for an alignment outside the four cases, so a button can end up without an svg.
plat::String AlignIcon(THAlign A)
{
    const char16_t* d = nullptr;
    switch (A) {
    case thLeft: d = u"M0,3 h14 M0,6 h8 M0,9 h14 M0,12 h8 M0,15 h14"; break;
    case thCenter: d = u"M0,3 h14 M3,6 h8 M0,9 h14 M3,12 h8 M0,15 h14"; break;
    case thRight: d = u"M0,3 h14 M6,6 h8 M0,9 h14 M6,12 h8 M0,15 h14"; break;
    case thJustify: d = u"M0,3 h14 M0,6 h14 M0,9 h14 M0,12 h14 M0,15 h14"; break;
    default: return {};
    }
    return u"<svg shape-rendering=\"crispEdges\" width=\"14\" height=\"14\"><path stroke=\"windowtext\" d=\""
        + plat::String(d) + u"\"/></svg>";
}

// The column count and rule width of the caret's block (0 and 0 without
// one); a rule whose style is none has no width to show.
void ColumnsAtCaret(THtmlEditor& Ed, int& Count, int& Rule)
{
    Count = 0;
    Rule = 0;
    TElement* b = BlockAtCaret(Ed);
    TBaseElementStyle* s = b ? b->BaseStyle() : nullptr;
    if (!s)
        return;
    Count = s->ColumnCount();
    TCSSColumnRule r = s->ColumnRule();
    Rule = r.Style == lsNone ? 0 : r.Width.AsIntPixels();
}

} // namespace

// ---- Line spacing ----

plat::String TQzEditContextLineHeight::Render()
{
    Id = u"lineheight";
    FSubmenuClass = ItemClass<TQzEditContextLineHeightList>();
    return u"<div id=\"lineheight\" class=\"ecbutton down fade\" title=\""
        + EscapeAttributeValue(Localize(u"Line spacing")) + u"\" style=\"min-width: 36px; padding-left: 3px;\">"
        + kArrow + u"1.0</div>";
}

bool TQzEditContextLineHeight::IsPreviewElement(TQzNode* Node) const
{
    return Node && !Node->GetAttribute(u"lineheight").empty();
}

void TQzEditContextLineHeight::OnSubmenuElementEnter(TElement* Sender)
{
    // With the list closed there is no snapshot to go back to, so a late pointer event must not
    // change the document.
    if (!IsPreviewElement(Sender) || !PreviewOpen())
        return;
    // A choice of 1.5 becomes 1.5 * 1.2 = 1.8 and is written as "1.8"; 2.5 becomes 3 and is
    // written without decimals as "3".
    const double v = FastStrToFloat(Sender->GetAttribute(u"lineheight"));
    // The CSS value is locale-free, whatever the labels show.
    const plat::String text = plat::FormatFloat(u"0.##", v * 1.2, plat::DefaultFormatSettings());
    THtmlEditor& ed = Editor();
    // Without a caret nothing is marked, so closing the list restores nothing and a click records
    // no undo step.
    if (ed.Current())
        MarkDocumentChanged();
    ed.SetLineHeight(text);
    UpdateState();
}

void TQzEditContextLineHeight::OnSubmenuClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift)
{
    // A click with no rest on the choice first (keys, a fast pointer).
    OnSubmenuElementEnter(Sender);
    // The base class ends the preview and records it, so the choice has to be in the document
    // before this call.
    TQzEditContextLiveItem::OnSubmenuClick(Sender, Button, Shift);
}

void TQzEditContextLineHeight::UpdateState()
{
    TQzEditContextLiveItem::UpdateState();
    TElement* self = FindSelfElement();
    TElement* block = BlockAtCaret(Editor());
    if (!self || !block || !block->BaseStyle())
        return;
    TMeasure m = block->BaseStyle()->LineHeight();
    // This label stays for automatic line height and for any unit other than a plain number or a
    // percentage.
    plat::String label = u"1.0";
    if (!m.GetAuto() && m.FMUnit == muNone)
        label = plat::FormatFloat(u"0.0#", m.FValue / 1.2);
    else if (!m.GetAuto() && m.FMUnit == muPercent)
        label = plat::FormatFloat(u"0.0#", m.FValue / 100);
    self->SetInnerHTML(kArrow + EscapeHTMLText(label));
    // Document() is the panel's own document, which holds the button, and not the edited one.
    if (TQzDocument* d = Document())
        d->NeedRepaint = true;
}

plat::String TQzEditContextLineHeightList::Render()
{
    plat::String s = u"<style>div{max-width: 100px;font-family: 'Segoe UI'; font-size: 10pt;}</style>";
    for (const char16_t* v : kLineHeights)
        s += u"<div class=\"ecitem fade\" id=\"lineheightitem\" style=\"padding: 5px 0px 5px 10px; \" lineheight=\""
            + plat::String(v) + u"\">" + v + u"</div>";
    return s;
}

// ---- Letter case ----

plat::String TQzEditContextTextCase::Render()
{
    Id = u"textcase";
    FSubmenuClass = ItemClass<TQzEditContextTextCaseList>();
    return u"<div id=\"textcase\" class=\"ecbutton down fade\" title=\"" + EscapeAttributeValue(Localize(u"Text case"))
        + u"\" style=\"min-width: 18px; padding-left: 3px;\">Aa</div>";
}

bool TQzEditContextTextCase::IsPreviewElement(TQzNode* Node) const
{
    if (!Node || Node->GetAttribute(u"textcase").empty())
        return false;
    // Text that is no number becomes -1. The range test relies on the values from tcaSentense to
    // tcaFirstUpper being the valid choices without gaps, so an action added outside that range
    // would be refused.
    const int v = plat::StrToIntDef(Node->GetAttribute(u"textcase"), -1);
    return v >= tcaSentense && v <= tcaFirstUpper;
}

void TQzEditContextTextCase::OnSubmenuElementEnter(TElement* Sender)
{
    if (!IsPreviewElement(Sender) || !PreviewOpen())
        return;
    // Each choice works on the text as it was, not on the last choice's.
    TakeBackPreview();
    THtmlEditor& ed = Editor();
    // TakeBackPreview has cleared the flag, so it must be set again for this choice, or closing
    // the list would leave the changed letters in place.
    if (ed.Current())
        MarkDocumentChanged();
    ed.SetSelectionCase(TTextCaseAction(plat::StrToInt(Sender->GetAttribute(u"textcase"))));
}

void TQzEditContextTextCase::OnSubmenuClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift)
{
    // A choice the pointer already rested on is taken back and applied anew, so the click also
    // works on the original letters.
    OnSubmenuElementEnter(Sender);
    TQzEditContextLiveItem::OnSubmenuClick(Sender, Button, Shift);
}

plat::String TQzEditContextTextCaseList::Render()
{
    plat::String s = u"<style>div{max-width: 100px; font-size: 10pt;}</style>";
    for (const TCaseChoice& c : kCases)
        s += u"<div class=\"ecitem fade\" id=\"textcaseitem\" style=\"padding: 5px 0px 5px 10px; font-family: 'Courier "
             u"New' \" textcase=\""
            + plat::IntToStr(c.Value) + u"\">" + c.Label + u"</div>";
    return s;
}

// ---- Columns ----

bool TQzEditContextColumns::IsApplicable(plat::TObject* E, bool AllowCollapse)
{
    // Columns are not offered while whole cells are selected; an object that is not an editor goes
    // straight to the base rule.
    if (auto* ed = dynamic_cast<THtmlEditor*>(E))
        if (TDocSelection* sel = ed->Selection(); sel && sel->CellMode)
            return false;
    return TQzEditContextHTMLItem::IsApplicable(E, AllowCollapse);
}

plat::String TQzEditContextColumns::Render()
{
    Id = u"columns";
    FSubmenuClass = ItemClass<TQzEditContextColumnList>();
    FDefaultSubmenuWidth = 300;
    return u"<div id=\"columns\" style=\"min-width:18px\" class=\"ecbutton down fade\" title=\""
        + EscapeAttributeValue(Localize(u"Columns"))
        + u"\"><svg width=\"14\" height=\"14\"><path shape-rendering=\"crispEdges\" stroke=\"windowtext\" d=\"M0,3 h6 "
          u"M8,3 h6 M0,6 h6 M8,6 h6 M0,9 h6 M8,9 h6 M0,12 h6 M8,12 h6 M0,15 h6 M8,15 h6 \"/></svg></div>";
}

void TQzEditContextColumns::OnSubmenuElementEnter(TElement* Sender)
{
    if (!Sender || !PreviewOpen())
        return;
    THtmlEditor& ed = Editor();
    TElement* block = BlockAtCaret(ed);
    // Only the drop-down's own values reach the style attribute.
    plat::String css;
    if (const plat::String& n = Sender->GetAttribute(u"columns"); !n.empty()) {
        // Unreadable text becomes 0 and is refused together with counts below 1 or above 4.
        const int count = plat::StrToIntDef(n, 0);
        if (count < 1 || count > 4)
            return;
        css = u"column-count: " + plat::IntToStr(count);
    } else if (const plat::String& w = Sender->GetAttribute(u"line"); !w.empty()) {
        // Here 0 is a valid choice, so unreadable text becomes -1 to be refused.
        const int width = plat::StrToIntDef(w, -1);
        if (width < 0 || width > 3)
            return;
        // A width of 2 gives "column-rule: solid 2px gray". A width of 0 sets the style to none,
        // which ColumnsAtCaret reads back as 0.
        css = width == 0 ? plat::String(u"column-rule: none")
                         : u"column-rule: solid " + plat::IntToStr(width) + u"px gray";
    } else
        return;
    // The document itself never gets columns; nothing is marked then, so a click adds no undo
    // step.
    if (block && block != ed.Document()) {
        MarkDocumentChanged();
        block->AddCSS(css, true, 0);
    }
    if (TQzDocument* d = ed.Document())
        d->RecalcStyles();
    ed.Repaint();
}

void TQzEditContextColumns::OnSubmenuClick(TElement* Sender, plat::TMouseButton, plat::TShiftState)
{
    if (!IsPreviewElement(Sender) || !PreviewOpen())
        return;
    OnSubmenuElementEnter(Sender);
    // This choice is a step of its own; the next starts from here.
    KeepPreview();
    // The base click handler is not called, so the list stays open and its highlight has to be
    // brought up to date with the choice just kept.
    if (TQzEditContextPanel* sub = Submenu())
        sub->UpdateItemsState();
}

plat::String TQzEditContextColumnList::Render()
{
    int count = 0, rule = 0;
    ColumnsAtCaret(Editor(), count, rule);
    plat::String s;
    // With no block at the caret, count is 0 and none of the four entries is highlighted, while a
    // rule of 0 highlights the dashed entry in the second row.
    for (int n = 1; n <= 4; ++n)
        s += u"<div id=\"colitem\" class=\"" + plat::String(n == count ? u"eclistbox fade active" : u"eclistbox fade")
            + u"\" style=\"border: none\" columns=\"" + plat::IntToStr(n)
            + u"\"><svg shape-rendering=\"crispEdges\" width=\"32\" height=\"32\"><path stroke=\"windowtext\" d=\""
            + kColumnPaths[n - 1] + u"\"/></svg></div>";
    s += u"<br>";
    for (int w = 0; w <= 3; ++w)
        s += u"<div id=\"lineitem\" class=\"" + plat::String(w == rule ? u"eclistbox fade active" : u"eclistbox fade")
            + u"\" style=\"border: none\" line=\"" + plat::IntToStr(w)
            + u"\"><svg shape-rendering=\"crispEdges\" width=\"32\" height=\"32\">" + kRulePaths[w] + u"</svg></div>";
    return s;
}

void TQzEditContextColumnList::UpdateState()
{
    TQzEditContextHTMLItem::UpdateState();
    THtmlEditor& ed = Editor();
    TQzDocument* doc = Document();
    // Without a block at the caret the highlights stay as they were last set.
    if (!doc || !doc->Body() || !BlockAtCaret(ed))
        return;
    int count = 0, rule = 0;
    ColumnsAtCaret(ed, count, rule);
    // Render puts the entries directly under the body, so one level is enough. Nodes that are not
    // elements cast to null, and the br has neither id, so both are passed over.
    for (int i = 0; i < doc->Body()->Count(); ++i) {
        TElement* e = ElementCast(doc->Body()->GetNode(i));
        if (!e)
            continue;
        const plat::String& id = e->GetAttribute(u"id");
        bool active;
        if (id == u"colitem")
            active = e->GetAttribute(u"columns") == plat::IntToStr(count);
        else if (id == u"lineitem")
            active = e->GetAttribute(u"line") == plat::IntToStr(rule);
        else
            continue;
        if (active)
            e->AddClass(u"active");
        else
            e->RemoveClass(u"active");
    }
    doc->NeedRepaint = true;
}

// ---- Alignment ----

bool TQzEditContextAlign::IsApplicable(plat::TObject* E, bool AllowCollapse)
{
    auto* ed = dynamic_cast<THtmlEditor*>(E);
    // The limit is 1000 pixels at 96 DPI, scaled to the current one: at 144 DPI it is 144 * 1000 /
    // 96 = 1500. Multiplying before dividing keeps the integer division from losing the scale.
    return AllowCollapse && ed && ed->ClientWidth() <= ed->CurrentDPI * 1000 / 96
        && TQzEditContextHTMLItem::IsApplicable(E, AllowCollapse);
}

plat::String TQzEditContextAlign::Render()
{
    Id = u"align";
    FSubmenuClass = ItemClass<TQzEditContextAlignList>();
    // Remembered so that UpdateState can leave the button alone while the alignment is unchanged.
    ShownAlign = Editor().TextStyle.fParaAlign;
    return u"<div id=\"align\" class=\"ecbutton down fade\" style=\"width:18px\">" + AlignIcon(ShownAlign) + u"</div>";
}

void TQzEditContextAlign::UpdateState()
{
    TQzEditContextLiveItem::UpdateState();
    const THAlign a = Editor().TextStyle.fParaAlign;
    TElement* self = FindSelfElement();
    if (!self || a == ShownAlign)
        return;
    // A button drawn for an alignment without an icon has no svg to swap.
    if (auto* svg = dynamic_cast<TElement*>(self->NodebyName(u"svg")))
        svg->SetOuterHTML(AlignIcon(a));
    else
        self->SetInnerHTML(AlignIcon(a));
    ShownAlign = a;
    if (TQzDocument* d = Document())
        d->NeedRepaint = true;
}

void TQzEditContextAlign::OnSubmenuClick(TElement* Sender, plat::TMouseButton, plat::TShiftState)
{
    if (!Sender)
        return;
    const plat::String& id = Sender->GetAttribute(u"id");
    for (const TAlignChoice& c : kAligns)
        if (id == c.Id) {
            // Nothing was previewed: closing first lets the command record
            // its own single undo step.
            HideSubmenu();
            THtmlEditor& ed = Editor();
            ed.SetAlignment(c.CSS);
            // UpdateState draws the icon from TextStyle, so the style is read again from the caret
            // first, or the button could still show the old alignment.
            if (ed.Current())
                ed.TextStyle.Assign(ed.Current());
            UpdateState();
            return;
        }
}

plat::String TQzEditContextAlignList::Render()
{
    plat::String s;
    // OnSubmenuClick finds the choice by the id written here, so both must go through the same
    // table.
    for (const TAlignChoice& c : kAligns)
        s += u"<div id=\"" + plat::String(c.Id) + u"\" class=\"ecbutton fade\">" + AlignIcon(c.Align) + u"</div>";
    return s;
}

} // namespace qz
