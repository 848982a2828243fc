/*
 * Lets the user edit border, padding and corner radius through a toolbar button and a popup panel.
 * The button item holds the shared state: the element being edited and the current sides, line
 * style, width, colour, padding and radius. Its UpdateState picks the element and reads values
 * from its style; the panel finds the button item in Render, so Render has to run before clicks
 * can have an effect. A click in the panel changes those values, MarkState shows them on the
 * panel's buttons, and ApplyBorder turns them into CSS for the element or the selected cells.
 */
#include "qzeditcontext/borderitems.h"

#include <algorithm>

#include "htmlcss/selector/csspseudo.h"
#include "htmldraw/document/docselection.h"
#include "htmldraw/document/document.h"
#include "htmledit/htmleditor.h"
#include "htmlpars/text/colors.h"
#include "htmlpars/text/escaping.h"
#include "qzeditcontext/contextpanel.h"
#include "qzeditcontext/itemhelpers_p.h"
#include "qzutils/colorutils.h"

namespace qz {

namespace {

using editcontext::Checked;
using editcontext::IntAttr;
using editcontext::Mark;

// Indexed by TQzBorderSide, so the order has to stay top, right, bottom, left.
constexpr const char16_t* kSideNames[] = { u"border-top", u"border-right", u"border-bottom", u"border-left" };

// ": solid #000000 1px;" with the item's line.
plat::String LineValue(const TQzEditContextBorder& B)
{
    // A style other than solid or dotted is written as dashed, lsNone included; a side without a
    // border is left out or set to none by the callers.
    const char16_t* style = B.CurrentLinerStyle == lsSolid ? u" solid "
        : B.CurrentLinerStyle == lsDotted                  ? u" dotted "
                                                           : u" dashed ";
    return u": " + plat::String(style) + ARGBToHTMLColor(B.CurrentColor) + u" " + plat::IntToStr(B.CurrentLineWidth)
        + u"px;";
}

// Tells whether an element can carry the border itself; for others UpdateState moves to the
// nearest block parent. Table cells need no case here, as they are looked for before this test.
bool IsBoxDisplay(TDisplayStyle D)
{
    switch (D) {
    case dsBlock:
    case dsTable:
    case dsTableRow:
    case dsTableRowGroup:
    case dsListItem:
    case dsFlex:
        return true;
    default:
        return false;
    }
}

} // namespace

plat::String TQzEditContextBorder::BoxCSS() const
{
    const plat::String v = LineValue(*this);
    plat::String s;
    // Bit n of the mask stands for side n: a CurrentBorder of 5 (1 + 4) gives border-top and
    // border-bottom.
    for (int side = bsTop; side <= bsLeft; ++side)
        if (CurrentBorder & (1u << side))
            s += kSideNames[side] + v;
    return s;
}

// The element is chosen in this order: an image at the caret, the table cell around the starting
// element, that element itself if it is displayed as a box, and last its nearest block parent.
// EditorElement is cleared first, so a missing caret leaves nothing to edit rather than the
// element of an earlier call.
void TQzEditContextBorder::UpdateState()
{
    TQzEditContextHTMLItem::UpdateState();
    EditorElement = nullptr;
    THtmlEditor& ed = Editor();
    TElement* current = ed.Current();
    if (!current)
        return;
    TElement* e = current;
    TQzDocument* doc = ed.Document();
    if (ed.Selected())
        if (TDocSelection* sel = ed.Selection(); sel && sel->TopElement()) {
            // With a selection the search starts from the element that holds all of it. If that is
            // the document or the body, the caret's element is used instead, because the whole
            // page is not a target for a border.
            e = sel->TopElement();
            if (e == doc || (doc && e == doc->Body()))
                e = current;
        }
    if (current->Tag() == u"img")
        EditorElement = current;
    else
        EditorElement = dynamic_cast<TElement*>(e->UpTo({ u"td", u"th" }));
    if (!EditorElement) {
        if (e->IsText() || !e->BaseStyle() || !IsBoxDisplay(e->BaseStyle()->Display()))
            e = static_cast<TElement*>(e->NearestBlockParent());
        EditorElement = e;
    }
    // The search can still end at the body, for instance from text placed directly in it; with a
    // null element ApplyBorder does nothing.
    if (EditorElement && doc && EditorElement == doc->Body())
        EditorElement = nullptr;
    if (!EditorElement || !EditorElement->BaseStyle())
        return;
    TBaseElementStyle& st = *EditorElement->BaseStyle();
    // Starting values for an element without a border: the first side switched on is drawn as a
    // solid black line of 1 pixel. A padding or radius of -1 is kept out of the CSS.
    CurrentLineWidth = 1;
    CurrentLinerStyle = lsSolid;
    CurrentPadding = -1;
    CurrentRadius = -1;
    CurrentColor = 0xFF000000;
    const int pads[] = { st.PaddingTop().AsIntPixels(), st.PaddingRight().AsIntPixels(),
        st.PaddingBottom().AsIntPixels(), st.PaddingLeft().AsIntPixels() };
    // Padding counts as known only when all four sides agree within 0 to 1000. Four sides of 5
    // give lo = hi = 5; sides of 2 and 5 give 2 and 5, so CurrentPadding stays -1 and the
    // differing values are not overwritten by a click on something else.
    const int lo = std::min(1000, *std::min_element(std::begin(pads), std::end(pads)));
    const int hi = std::max(0, *std::max_element(std::begin(pads), std::end(pads)));
    if (lo == hi)
        CurrentPadding = lo;
    CurrentRadius = std::max(-1, st.MaxBorderRadius());
    if (!st.BorderPresent()) {
        CurrentBorder = 0;
        return;
    }
    // The panel has one width for all sides, so the widest counts, and at least 1: widths 0, 3, 0,
    // 1 give 3.
    CurrentLineWidth = std::max({ 1, st.BorderTopWidth().AsIntPixels(), st.BorderRightWidth().AsIntPixels(),
        st.BorderBottomWidth().AsIntPixels(), st.BorderLeftWidth().AsIntPixels() });
    const std::pair<TLineStyle, uint32_t> sides[] = { { st.BorderTopStyle(), st.BorderTopColor() },
        { st.BorderRightStyle(), st.BorderRightColor() }, { st.BorderBottomStyle(), st.BorderBottomColor() },
        { st.BorderLeftStyle(), st.BorderLeftColor() } };
    // The first side with a style, from the top clockwise, gives both style and colour: with no
    // top line and a dotted right one, the right side's are taken. If no side has a style, the
    // left side's values remain.
    for (const auto& [style, color] : sides) {
        CurrentLinerStyle = style;
        CurrentColor = color;
        if (style != lsNone)
            break;
    }
}

plat::String TQzEditContextBorder::Render()
{
    Id = u"border";
    // The box in the button is drawn from the current values, so they are read before BoxCSS is
    // called.
    UpdateState();
    const plat::String b = BoxCSS();
    // Without a chosen side the box would be invisible, so a dotted silver outline takes its
    // place.
    return u"<style>.box {display: inline-block; box-sizing:border-box;height:15px;width:15px;position: "
           u"absolute;top:5px;"
        + plat::String(b.empty() ? u"border:dotted silver 1px;" : u"") + b
        + u"}</style><div id=\"border\" title=\"" + EscapeAttributeValue(Localize(u"Border style"))
        + u"\" class=\"ecbutton fade down\" style=\"padding-right:14px; \"><div class=\"box\"></div>&nbsp;</div>";
}

void TQzEditContextBorder::OnClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift)
{
    TQzEditContextHTMLItem::OnClick(Sender, Button, Shift);
    ShowSubmenu(Sender, ItemClass<TQzEditContextBorderPanel>(), 600);
}

plat::String TQzEditContextBorderPanel::Render()
{
    // The cast gives null when the panel was opened from another kind of item; the methods that
    // use BorderItem, or their caller in the case of PickColor, test for that.
    BorderItem = dynamic_cast<TQzEditContextBorder*>(Owner().ParentItem());
    const uint32_t base = HTMLColorToARGB(u"btnface");
    const plat::String light = ARGBToHTMLColor(LightenColor(base, 10));
    const plat::String dark = ARGBToHTMLColor(DarkenColor(base, 10));
    const plat::String nl = u"\r\n";
    plat::String s = u"<style>body {min-height: 192px; font-size: 13px; }" + nl
        + u" .x {border: dotted silver 1px; width:20px; height: 20px; position: absolute;}" + nl
        + u".x:hover, .lt:hover, .ma:hover {background: #ffea70; border-color: darkorange}" + nl
        + u".x:active, .lt:active, .ma:active {background: #ffef90; padding: 1px 1px}" + nl
        + u".ma {position: absolute; border: solid menu 1px; color: btntext}" + nl
        + u".lt {width: 60px; height: 10px; position: absolute; border-left: none; border-top: none; border-right: "
          u"none; border-color: silver; border-width: 1px;}"
        + nl + u".s  {box-shadow: 0 0 1 #ccc}" + nl + u".x, .ma {background: linear-gradient(to bottom, " + light
        + u"," + ARGBToHTMLColor(base) + u" 50%," + dark + u" 100%); }" + nl
        + u"#all {border: solid silver 2px;}" + nl + u"#none {border: dotted silver 1px;}" + nl
        + u"#left {border-left: solid silver 2px;}" + nl + u"#top {border-top: solid silver 2px;}" + nl
        + u"#right {border-right: solid silver 2px;}" + nl + u"#bottom {border-bottom: solid silver 2px;}" + nl
        + u"#all:checked {border: solid darkorange 2px}" + nl + u"#none:checked {border: dotted darkorange 1px}" + nl
        + u"#left:checked {border-left: solid darkorange 2px;}" + nl
        + u"#top:checked {border-top: solid darkorange 2px;}" + nl
        + u"#right:checked {border-right: solid darkorange 2px;}" + nl
        + u"#bottom:checked {border-bottom: solid darkorange 2px;}" + nl + u".lt:checked {border-color: darkorange}"
        + nl + u".ma:checked {border-color: darkorange; color: darkorange} " + nl + u"</style>" + nl;
    // The fields go into the markup unescaped, so each has to be valid HTML as written.
    struct TDiv {
        const char16_t* Id;
        const char16_t* Attrs;
        const char16_t* Class;
        const char16_t* Style;
        const char16_t* Text;
    };
    // The attributes tell OnAnyClick and MarkState what a button stands for. "bs" is a side's
    // number, or with set="true" a whole mask: "left" is bs 3, that is bit 8, while "all" is the
    // mask 15. "ls" and "w" are line style and width, with "ls" holding the numeric value of
    // TLineStyle, so the two must change together. "p" and "r" are padding and radius in pixels;
    // the plus buttons "mp" and "rp" have no value and are known by their id.
    static constexpr TDiv divs[] = {
        { u"all", u"bs=\"15\" set=\"true\"", u"x s", u"left: 20px; top: 5px; ", u"" },
        { u"none", u"bs=\"0\" set=\"true\"", u"x s", u"left: 54px; top: 6px; ", u"" },
        { u"left", u"bs=\"3\"", u"x", u"left: 10px; top: 70px;", u"" },
        { u"top", u"bs=\"0\"", u"x", u"left: 39px; top: 52px;", u"" },
        { u"right", u"bs=\"1\"", u"x", u"left: 68px; top: 70px;", u"" },
        { u"bottom", u"bs=\"2\"", u"x", u"left: 39px; top: 88px;", u"" },
        { u"s1", u"ls=\"2\" w=\"1\"", u"lt", u"border-bottom-style: solid; left: 119px; top: 5px;", u"" },
        { u"s2", u"ls=\"2\" w=\"2\"", u"lt", u"border-bottom-style: solid; border-width: 2px; left: 119px; top: 20px;",
            u"" },
        { u"s3", u"ls=\"2\" w=\"3\"", u"lt", u"border-bottom-style: solid; border-width: 3px; left: 119px; top: 35px;",
            u"" },
        { u"s4", u"ls=\"2\" w=\"4\"", u"lt", u"border-bottom-style: solid; border-width: 4px; left: 119px; top: 50px;",
            u"" },
        { u"s4", u"ls=\"2\" w=\"5\"", u"lt", u"border-bottom-style: solid; border-width: 5px; left: 119px; top: 65px;",
            u"" },
        { u"d1", u"ls=\"3\" w=\"1\"", u"lt", u"border-bottom-style: dotted; left: 119px; top: 80px;", u"" },
        { u"a1", u"ls=\"4\" w=\"1\"", u"lt", u"border-bottom-style: dashed; left: 119px; top: 95px;", u"" },
        { u"m1", u"p=0", u"ma", u"padding: -2px 2px; left: 11px; top: 141px;", u"A" },
        { u"m2", u"p=2", u"ma", u"padding: -1px 3px; left: 34px; top: 139px;", u"A" },
        { u"m3", u"p=5", u"ma", u"padding: 1px 5px; left: 60px; top: 135px;", u"A" },
        { u"m4", u"p=8", u"ma", u"padding: 3px 6px; left: 90px; top: 131px;", u"A" },
        { u"m5", u"p=12", u"ma", u"padding: 6px 8px; left: 122px; top: 125px;", u"A" },
        { u"mp", u"", u"ma s",
            u"color: gray; padding: 0px 6px; left: 159px; top: 127px;border: none; border-radius: 9px;font-size: 18px",
            u"+" },
        { u"r1", u"r=0", u"ma", u"padding: 0 3; left: 11px; top: 165px;", u"R" },
        { u"r2", u"r=3", u"ma", u"padding: 0 3; left: 39px; top: 165px; border-radius: 3px;", u"R" },
        { u"r3", u"r=5", u"ma", u"padding: 0 3; left: 67px; top: 165px; border-radius: 5px;", u"R" },
        { u"r4", u"r=7", u"ma", u"padding: -1 4 1 4; left: 94px; top: 165px; border-radius: 7px;", u"R" },
        { u"r5", u"r=9", u"ma", u"padding: -1 5 1 5; left: 124px; top: 165px; border-radius: 9px;", u"R" },
        { u"rp", u"", u"ma s",
            u"color: btntext; padding: 0px 6px; left: 159px; top: 161px;border: none; border-radius: 9px;font-size: "
            u"18px",
            u"+" },
    };
    for (const TDiv& d : divs) {
        const plat::String attrs = d.Attrs;
        s += u"<div id=\"" + plat::String(d.Id) + u"\"" + (attrs.empty() ? u"" : u" " + attrs) + u" class=\""
            + d.Class + u"\" style=\"" + d.Style + u"\">" + d.Text + u"</div>" + nl;
    }
    // The palette sits in a div of its own, so MarkState, which visits just the body's direct
    // children, does not touch its cells.
    s += u"<div style=\"border-left: solid menubar 1px; padding-left: 10px; position: absolute; left: 190px; top:0; "
         u"width: 200px; height: 190px;\">"
        + ColorPaletteHTML() + u"</div>";
    return s;
}

void TQzEditContextBorderPanel::UpdateState()
{
    TQzEditContextHTMLItem::UpdateState();
    MarkState();
}

// Marks are computed from the border item's values and not from the document, so this can run
// before the change is applied.
void TQzEditContextBorderPanel::MarkState()
{
    TQzDocument* d = Document();
    if (!BorderItem || !d)
        return;
    const TQzBorderSides sides = BorderItem->CurrentBorder;
    auto first = [d](const char16_t* Id) -> TElement* {
        for (TElement* e = d; e; e = e->NextElement())
            if (e->GetAttribute(u"id") == Id)
                return e;
        return nullptr;
    };
    Mark(first(u"top"), sides & BorderSideBit(bsTop));
    Mark(first(u"left"), sides & BorderSideBit(bsLeft));
    Mark(first(u"right"), sides & BorderSideBit(bsRight));
    Mark(first(u"bottom"), sides & BorderSideBit(bsBottom));
    // "All" and "none" follow from the mask: 15 marks "all" with the four sides, 0 marks "none",
    // and a value between marks neither.
    Mark(first(u"all"), (sides & kAllBorderSides) == kAllBorderSides);
    Mark(first(u"none"), (sides & kAllBorderSides) == 0);
    if (TElement* body = d->Body())
        for (int i = 0; i < body->Count(); ++i) {
            auto* e = dynamic_cast<TElement*>(body->GetNode(i));
            if (!e || e->IsText())
                continue;
            int v = 0;
            // A line sample carries both a width and a style and is marked when both match: width
            // 2 with a dotted line marks none, since the samples of width 2 are solid. The width
            // is tested first, so such a button is not looked at for padding or radius.
            if (IntAttr(e, u"w", v)) {
                int ls = -1;
                IntAttr(e, u"ls", ls);
                Mark(e, v == BorderItem->CurrentLineWidth && ls == int(BorderItem->CurrentLinerStyle));
            } else if (IntAttr(e, u"p", v))
                Mark(e, v == BorderItem->CurrentPadding);
            else if (IntAttr(e, u"r", v))
                Mark(e, v == BorderItem->CurrentRadius);
        }
    d->Refresh();
}

plat::String TQzEditContextBorderPanel::BorderCSS() const
{
    if (!BorderItem)
        return {};
    const TQzEditContextBorder& b = *BorderItem;
    const plat::String v = LineValue(b);
    plat::String s;
    // Sides not chosen are written as "none" rather than omitted, as BoxCSS does, because a line
    // the element already has would otherwise survive being switched off. A mask of 1 gives a top
    // line and three times "none".
    for (int side = bsTop; side <= bsLeft; ++side)
        s += kSideNames[side] + ((b.CurrentBorder & (1u << side)) ? v : plat::String(u": none;"));
    if (b.CurrentPadding != -1) {
        const plat::String p = plat::IntToStr(b.CurrentPadding);
        const plat::String tag = b.EditorElement ? b.EditorElement->Tag() : plat::String();
        // A list keeps the left padding that indents it.
        if (tag == u"ul" || tag == u"ol" || tag == u"dd")
            s += u"padding-top:" + p + u"px;padding-right:" + p + u"px;padding-bottom:" + p + u"px;";
        else
            s += u"padding: " + p + u"px " + p + u"px;";
    }
    // From 9 on the radius is written as 50%: the button with r=9 makes round ends, and so does
    // one click on the plus after 7.
    if (b.CurrentRadius != -1)
        s += b.CurrentRadius < 9 ? u"border-radius: " + plat::IntToStr(b.CurrentRadius) + u"px;"
                                 : plat::String(u"border-radius: 50%;");
    return s;
}

// DocChanged is called before the CSS is written, so the editor learns of the change while the
// element still has its old style; keep that order.
void TQzEditContextBorderPanel::ApplyBorder()
{
    if (!BorderItem || !BorderItem->EditorElement)
        return;
    THtmlEditor& ed = Editor();
    TDocSelection* sel = ed.Selection();
    const plat::String css = BorderCSS();
    // A selection of text does not spread the border over its paragraphs: without cell mode just
    // the one EditorElement is styled.
    if (!sel || sel->Empty() || !sel->CellMode) {
        ed.DocChanged(BorderItem->EditorElement, eopOther, true);
        BorderItem->EditorElement->AddCSS(css, true, 0);
        ed.Refresh(false);
    } else {
        // Several cells are about to change, so the change is reported for the selection's top
        // element and not for EditorElement.
        ed.DocChanged(sel->TopElement(), eopOther, true);
        ed.SetSelectionCSS(css);
    }
    ed.Repaint();
}

// Stores the choice in SelectedColor; the caller copies it to CurrentColor. BorderItem is not
// tested here, so the caller has to make sure it is set.
bool TQzEditContextBorderPanel::PickColor(TElement* Sender)
{
    const plat::String id = Sender->GetAttribute(u"id");
    if (id == u"c")
        BorderItem->SelectedColor = Sender->BackgroundColor();
    else if (id == u"auto")
        BorderItem->SelectedColor = 0xFF000000;
    else if (id == u"other") {
        // The chooser works on a copy that starts at the last picked colour, so cancelling leaves
        // SelectedColor as it was.
        uint32_t c = BorderItem->SelectedColor;
        if (!Owner().Host().ChooseColor(c))
            return false;
        // The alpha byte is forced to opaque: 0x00336699 becomes 0xFF336699.
        BorderItem->SelectedColor = c | 0xFF000000;
    }
    return true;
}

// The panel's single click handler: it reads the clicked element's attributes, updates the border
// item, then marks and applies. Elements without an id are ignored.
void TQzEditContextBorderPanel::OnAnyClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift)
{
    TQzEditContextHTMLItem::OnAnyClick(Sender, Button, Shift);
    if (!BorderItem || !Sender || !Sender->HasAttribute(u"id"))
        return;
    TQzEditContextBorder& b = *BorderItem;
    const plat::String id = Sender->GetAttribute(u"id");
    const bool set = Sender->GetAttribute(u"set") == u"true";
    int v = 0;
    // A marked button can only switch a side off. A click on a marked "all" or "none" ends here,
    // since there is no opposite to go to; a marked width, padding or radius keeps its value and
    // is applied again.
    if (Checked(Sender)) {
        if (set)
            return;
        // With all sides on, a click on "left" gives 15 & ~8 = 7. The range test keeps the shift
        // within the mask's eight bits.
        if (IntAttr(Sender, u"bs", v) && v >= 0 && v <= 7)
            b.CurrentBorder &= TQzBorderSides(~(1u << v));
    } else {
        // "All" and "none" replace the mask, while a single side is added to it: "left" on a mask
        // of 1 gives 9.
        if (IntAttr(Sender, u"bs", v)) {
            if (set)
                b.CurrentBorder = TQzBorderSides(v & kAllBorderSides);
            else if (v >= 0 && v <= 7)
                b.CurrentBorder |= TQzBorderSides(1u << v);
        }
        // A line sample sets width here and style below, but no side: with a mask of 0 the choice
        // is remembered and shows once a side is switched on.
        if (IntAttr(Sender, u"w", v))
            b.CurrentLineWidth = v;
        // The number comes from an attribute, so it is checked against the enum's range before the
        // cast.
        if (IntAttr(Sender, u"ls", v) && v >= lsNone && v <= lsOutset)
            b.CurrentLinerStyle = TLineStyle(v);
        if (IntAttr(Sender, u"p", v))
            b.CurrentPadding = v;
        if (IntAttr(Sender, u"r", v))
            b.CurrentRadius = v;
        // The plus buttons are not marked by MarkState, so each click adds 2 more. From 5 the
        // padding goes to 7, which no preset has, and the marks of the padding buttons disappear.
        if (id == u"mp")
            b.CurrentPadding += 2;
        else if (id == u"rp")
            b.CurrentRadius += 2;
        else if (id == u"c" || id == u"other") {
            // A cancelled colour chooser leaves before ApplyBorder, so the document is not
            // changed.
            if (!PickColor(Sender))
                return;
            b.CurrentColor = b.SelectedColor;
        } else if (id == u"auto")
            b.CurrentColor = 0xFF000000;
    }
    if (Document())
        MarkState();
    ApplyBorder();
}

} // namespace qz
