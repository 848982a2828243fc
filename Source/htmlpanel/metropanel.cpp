#include "htmlpanel/metropanel.h"

#include <cmath>
#include <limits>

#include "htmlcss/style/elementstyle.h"
#include "htmldraw/element/flow.h"

namespace qz {

namespace {

constexpr uint32_t kTileColors[11] = { 0xA4A400, 0x779510, 0x1BA1E2, 0xE51400, 0xAA00FF, 0x00ABA9, 0x76608A, 0x7FC800,
    0x008A00, 0x647687, 0xB81B6C };

// The page's own style; its draggable:true lets the document drag tiles.
// The four transitions are one declaration: written as four, the last
// would replace the others, and the tiles would jump instead of sliding.
constexpr const char16_t* kStyles
    = u" body {background-color: #333; font-family: Segoe UI Light; } .main {width:95%; height: 100%; margin: 10 20 20 "
      u"20;} a {text-decoration: none}.title {font-size: 30px; margin: 20 30 10 5; color: white}.paneltitle {display: "
      u"inline-block; font-size: 26px; color: white; }.panel { display: inline-block; draggable:true; margin: 5 5 5 5; "
      u"padding: 5 5 5 5; width: 360px; height: 120px; opacity: 0.7; border: solid 1px; border-color: #333; "
      u"transition: left 0.8s, top 0.8s, border-color 0.2s, opacity 0.2s;  "
      u"position: relative;}.panel:hover {border-color: white;  opacity: 0.99; }.desc {font-size: 14px; margin: 10 0 0 "
      u"0; color: white; }.info { font-size: 14px; float: right; color: white; font-weight: bold; margin-right: 5}";

// The child "a" elements of C: the tiles (and the close link's parent is
// a div, so it is not among them).
template <class Fn> void ForEachTile(TElement& C, Fn F)
{
    for (int i = 0; i < C.Count(); ++i)
        if (TElement* e = ElementCast(C.GetNode(i)); e && !e->IsText() && e->Style() && plat::SameTextASCII(e->Tag(), u"a"))
            F(*e);
}

int PixelsOf(TMeasure M)
{
    const double v = M.AsPixels();
    return std::isfinite(v) ? int(std::lround(v)) : 0;
}

} // namespace

// ---- Items ----

TQzMetroItem::TQzMetroItem(const plat::String& AId, const plat::String& ACaption, const plat::String& ADescription,
    const plat::String& AInfo, int AImageIndex, uint32_t AColor, const plat::String& ACustomHTML)
    : Id(AId)
    , Caption(ACaption)
    , Description(ADescription)
    , Info(AInfo)
    , CustomHTML(ACustomHTML)
    , ImageIndex(AImageIndex)
    , Color(AColor)
{
}

plat::String TQzMetroItem::AsHTML(int ItemWidth, int ItemHeight) const
{
    const int w = Caption.size() > 20 || Description.size() > 50 ? 2 * ItemWidth : ItemWidth;
    plat::String s = u"<a id=\"" + Id + u"\" href=\"1\" class=\"panel\" style=\"background-color: #" + plat::IntToHex(Color, 6)
        + u"e0; width: " + plat::IntToStr(w) + u"px; height: " + plat::IntToStr(ItemHeight) + u"px;\"><div class=\"info\">"
        + Info + u"</div><table style=\"width: 100%\"><tr><td style=\"vertical-align: top\">";
    if (ImageIndex >= 0)
        s += u"<img src=\"" + plat::IntToStr(ImageIndex) + u"\"/>";
    s += u"</td><td><div class=\"paneltitle\">" + Caption + u"</div><div class=\"desc\">" + Description
        + u"</div></td></tr></table>" + CustomHTML + u"</a>";
    return s;
}

uint32_t MetroDefaultColor(int ImageIndex) { return kTileColors[std::max(ImageIndex, 0) % 11]; }

TQzMetroItem* TQzMetroList::AddItem(std::unique_ptr<TQzMetroItem> AItem)
{
    if (AItem->Color == 0)
        AItem->Color = MetroDefaultColor(AItem->ImageIndex);
    FItems.push_back(std::move(AItem));
    return FItems.back().get();
}

TQzMetroItem* TQzMetroList::FindItem(const plat::String& Id) const
{
    for (const auto& i : FItems)
        if (i->Id == Id)
            return i.get();
    return nullptr;
}

int TQzMetroList::IndexOf(const TQzMetroItem* Item) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == Item)
            return int(i);
    return -1;
}

void TQzMetroList::Move(int OldIndex, int NewIndex)
{
    if (OldIndex < 0 || OldIndex >= Count())
        return;
    std::unique_ptr<TQzMetroItem> it = std::move(FItems[size_t(OldIndex)]);
    FItems.erase(FItems.begin() + OldIndex);
    NewIndex = std::clamp(NewIndex, 0, Count());
    FItems.insert(FItems.begin() + NewIndex, std::move(it));
}

// ---- The panel ----

const char16_t* TQzMetroPanel::DefaultStyles() { return kStyles; }

TQzMetroPanel::TQzMetroPanel(plat::IWindowHost* AHost)
    : TQzPanel(AHost)
{
    SetStyles(kStyles);
    // A tile's link (href "1") only gives it the link's cursor and hover:
    // its click is the tile's, not an address to open.
    OnUrlClick = [this](TElement* e) {
        const plat::String id = e->GetAttribute(u"id");
        if (id == u"close" || Items.FindItem(id))
            return;
        const plat::String href = e->GetAttribute(u"href");
        if (!href.empty() && href[0] != u'#')
            OpenLink(href);
    };
}

TQzMetroPanel::~TQzMetroPanel()
{
    // The document goes before the items it shows.
    Items.Clear();
}

void TQzMetroPanel::SetItemHeight(int Value)
{
    fItemHeight = Value;
    Render();
}

void TQzMetroPanel::SetItemWidth(int Value)
{
    fItemWidth = Value;
    Render();
}

plat::String TQzMetroPanel::RenderHTML() const
{
    plat::String s = u"<body width=\"100%\"><div class=\"main\">";
    if (CloseButtonIndex >= 0)
        s += u"<div style=\"float:right; width: 70px\"><a id=\"close\"><img src=\"" + plat::IntToStr(CloseButtonIndex)
            + u"\"/></a></div>";
    s += u"<div class=\"title\">" + FCaption + u"</div>";
    for (int i = 0; i < Items.Count(); ++i)
        s += Items.GetItem(i)->AsHTML(fItemWidth, fItemHeight);
    return s + u"</div></body>";
}

void TQzMetroPanel::Render() { SetHTML(RenderHTML()); }

void TQzMetroPanel::DoElementClick(TElement* Element)
{
    if (Element) {
        const plat::String id = Element->GetAttribute(u"id");
        if (id == u"close") {
            if (OnCloseClick)
                OnCloseClick(this);
        } else if (OnItemClick)
            if (TQzMetroItem* it = Items.FindItem(id))
                OnItemClick(it);
    }
    TQzPanel::DoElementClick(Element);
}

void TQzMetroPanel::MouseUp(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y)
{
    TQzDocument* doc = FDoc.get();
    if (Button != plat::mbLeft || !doc || !doc->DragElement) {
        TQzPanel::MouseUp(Button, Shift, X, Y);
        return;
    }
    TElement* D = doc->DragElement;
    doc->DragElement = nullptr;
    TQzMetroItem* moved = D->Flags.Contains(efDragMoved) ? Items.FindItem(D->GetAttribute(u"id")) : nullptr;
    TElement* C = ElementCast(D->Container());
    if (!moved || !C || !D->Style()) {
        TQzPanel::MouseUp(Button, Shift, X, Y);
        D->Flags.Exclude(efDragMoved);
        doc->DragX = doc->DragY = 0;
        return;
    }
    // Every tile's place before the drop, kept as its last left and top:
    // the transitions start there. The dragged tile's is where it was let
    // go, so it slides on from under the pointer.
    ForEachTile(*C, [&](TElement& t) {
        if (!t.Style()->FindOwnProp(cspLeft)) {
            t.AddCSS(u"left:0px;top:0px", false, 0);
            t.RefreshStyle();
        }
        plat::TPoint p = t.ClienttoDocument({ 0, 0 });
        if (&t == D)
            p = { p.X + doc->DragX, p.Y + doc->DragY };
        t.Style()->SaveLastProps();
        t.Style()->SetLastPropValue(u"left", p.X);
        t.Style()->SetLastPropValue(u"top", p.Y);
    });
    D->Flags.Exclude(efDrag);
    // The drop point in the container's coordinates, which its lines are in.
    const int dx = int(std::lround(D->OuterRect().Left + PixelsOf(D->Style()->Left()) + doc->DragX));
    const int dy = int(std::lround(D->OuterRect().Top + PixelsOf(D->Style()->Top()) + doc->DragY));
    TElement* T = nullptr;
    if (TFlow* f = C->SelfFlow.get(); f && f->LineCount() > 0) {
        int best = 0;
        float dist = std::numeric_limits<float>::infinity();
        for (int i = 0; i < f->LineCount(); ++i) {
            const float d = std::abs(f->Lines[size_t(i)].Y - float(dy));
            if (i == 0 || d < dist)
                best = i, dist = d;
        }
        // The title's line counts as the first line of tiles.
        if (best == 0 && f->LineCount() > 1)
            best = 1;
        T = f->GetLineElement(best, float(dx));
    }
    if (T && T != D) {
        TQzMetroItem* target = Items.FindItem(T->GetAttribute(u"id"));
        if (target) {
            const int oldIndex = Items.IndexOf(moved);
            // Both middles in the container's coordinates.
            const bool before = float(dx) + D->CalcWidth() / 2 < T->OuterRect().Left + T->CalcWidth() / 2;
            if (before)
                C->InsertBefore(T, D);
            else
                C->InsertAfter(T, D);
            // The moved item goes directly before or after the target's.
            int ti = Items.IndexOf(target);
            if (ti > oldIndex)
                --ti;
            Items.Move(oldIndex, before ? ti : ti + 1);
            const int newIndex = Items.IndexOf(moved);
            FinishDrop(*D);
            if (OnItemMoved)
                OnItemMoved(this, moved, oldIndex, newIndex);
            return;
        }
        // A drop on what is no tile (the close button) ends as a drop
        // without a move: the tiles slide back to their places.
    }
    FinishDrop(*D);
}

void TQzMetroPanel::FinishDrop(TElement& D)
{
    TQzDocument& doc = *FDoc;
    TElement* C = ElementCast(D.Container());
    doc.SetChanged(false);
    doc.Recalc();
    if (C)
        ForEachTile(*C, [&](TElement& t) {
            const plat::TPoint p = t.ClienttoDocument({ 0, 0 });
            float left = 0, top = 0;
            t.Style()->GetLastNumberProp(cspLeft, left, false);
            t.Style()->GetLastNumberProp(cspTop, top, false);
            t.Style()->SetLastPropValue(u"left", double(left) - p.X);
            t.Style()->SetLastPropValue(u"top", double(top) - p.Y);
            t.AddCSS(u"left: 0;", false, 0);
            t.AddCSS(u"top: 0", false, 0);
        });
    doc.RecalcStyles();
    doc.Recalc();
    D.Flags.Exclude(efDragMoved);
    doc.DragX = doc.DragY = 0;
    Repaint();
}

} // namespace qz
