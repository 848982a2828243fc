/*
 * Turns an ordered list of items into one HTML document, puts it into a floating window or a
 * docked hidden panel, and sends what happens on its elements back to the items. Add settles the
 * list, Render joins the fragments of the classes that apply, HookPanel brings events back, and
 * UpdateItemsState refreshes the live document, so it works only once one is showing. A submenu is
 * another such panel linked through its parent item: zoom and translations come down from the root
 * toolbar, while unclaimed clicks and pointer moves go up.
 */
#include "qzeditcontext/contextpanel.h"

#include <algorithm>
#include <cmath>

#include "htmlcss/sheet/cssstylesheet.h"
#include "htmldraw/document/document.h"
#include "htmldraw/events/scriptadapter.h"
#include "htmledit/editortypes.h"
#include "htmlpanel/floatwindow.h"
#include "htmlpanel/panel.h"
#include "htmlpars/text/escaping.h"
#include "qzeditcontext/layoutitems.h"
#include "qzresource/translation.h"
#include "qzxml/xmlnode.h"

namespace qz {

namespace {

// Runs nothing, not even the host's "form." handlers: the toolbars' own
// clicks come back as element events, not as scripts.
class TQzNoScriptAdapter : public TQzScriptAdapter {
public:
    void AddScript(const plat::String&, const plat::String&) override { }
    void Compile() override { }
    void OnLoad(TQzDocument*) override { }
    void Run(TElement*, const plat::String&, const plat::String&) override { }
};

// Extra rules stay rules: nothing in them closes the style element.
plat::String EscapeStyleText(const plat::String& S)
{
    plat::String r;
    r.reserve(S.size());
    for (size_t i = 0; i < S.size(); ++i) {
        r += S[i];
        // A backslash goes between the two characters, so the HTML parser finds no end tag there,
        // while in a CSS string an escaped slash still reads as a slash.
        if (S[i] == u'<' && i + 1 < S.size() && S[i + 1] == u'/')
            r += u'\\';
    }
    return r;
}

// The order decides: an explicit host wins, then the host of the parent item's panel, so a submenu
// opens where its toolbar lives, then that of an editor that is itself a panel. A null editor
// fails the cast and ends at the process's host.
plat::IWindowHost& HostFor(plat::TObject* Editor, TQzEditContextItem* Parent, plat::IWindowHost* Given)
{
    if (Given)
        return *Given;
    if (Parent)
        return Parent->Owner().Host();
    if (auto* p = dynamic_cast<TQzPanel*>(Editor))
        return p->Host();
    return plat::WindowHost();
}

} // namespace

TQzEditContextPanel::TQzEditContextPanel(plat::TObject* AEditor, TQzEditContextItem* AParent, plat::IWindowHost* AHost)
    : FHost(HostFor(AEditor, AParent, AHost))
    , FEditor(AEditor)
    , FParent(AParent)
    , FNoScripts(std::make_unique<TQzNoScriptAdapter>())
{
    ScreenScale = float(FHost.ScreenDPI()) / 96.0f;
    if (AParent)
        Scale = AParent->Owner().Scale;
}

TQzEditContextPanel::~TQzEditContextPanel()
{
    // A list still open takes its preview back: the editor, which is not
    // owned, outlives its toolbars. Then the items' submenus, then the
    // windows whose panels may still point at this panel's handlers.
    HideSubmenus();
    FItems.clear();
    FWindow.reset();
    FOwnPanel.reset();
}

TQzEditContextPanel& TQzEditContextPanel::Add(CQzEditContextItem AItemClass)
{
    const CQzEditContextItem last = FItems.empty() ? nullptr : FItems.back()->ClassRef();
    // Only the direct neighbour counts: bold, bold keeps one item, while bold, space, bold keeps
    // all three.
    if (last == AItemClass)
        return *this;
    const bool layout
        = AItemClass == ItemClass<TQzEditContextSpace>() || AItemClass == ItemClass<TQzEditContextLineBreak>();
    if (layout && FItems.empty())
        return *this;
    if (AItemClass == ItemClass<TQzEditContextSpace>() && last == ItemClass<TQzEditContextLineBreak>())
        return *this;
    FItems.push_back(AItemClass->Create(*this));
    return *this;
}

// Accepts a repeat of the last class, but Render still skips an item of the same class as the one
// rendered just before it, so such items need something between them.
TQzEditContextPanel& TQzEditContextPanel::Add(std::unique_ptr<TQzEditContextItem> AItem)
{
    if (!AItem)
        throw EHtmlEditorException(u"No context item to add");
    // A class that forgot to name itself would pass for its base in the
    // exact comparisons of Add and Render.
    if (AItem->ClassRef()->Type != std::type_index(typeid(*AItem)))
        throw EHtmlEditorException(u"Context item class does not name itself");
    FItems.push_back(std::move(AItem));
    return *this;
}

void TQzEditContextPanel::Clear()
{
    FItems.clear();
}

plat::String TQzEditContextPanel::Render(const plat::String& AStyle) const
{
    plat::String s;
    s.reserve(16000);
    s += u"<style>body {background: none; color:windowtext; margin: 0; padding: 0; font-family: Calibri; "
         u"font-size: 10pt; position: relative;}"
         u".ecbutton {display: inline-block; width: 13px; height: 16px; position: relative; vertical-align: baseline; "
         u"text-align: center; padding: 4px;}"
         u".fade {transition: background-color 0.1s ease} .ecitem {padding: 2px; margin:0px 2px; min-height: 10px;}"
         u".ecbutton:hover,.ecitem:hover {background-color: menubar;}"
         u" .ecbutton.active {color: hotlight!important;  } .ecbutton.active path {stroke:hotlight!important;}"
         u".ecbutton:active {left: 1px; top: 1px}"
         u" .spacer {display: inline-block; vertical-align: bottom; position: relative; width: 2px; height: 16px; "
         u"margin-left: 2px}"
         u".down {padding-right: 11px}"
         u" .down:after {position: absolute; display:block; right: 2px; width:8px;height:10px; top: 70%; "
         u"background: url('data:image/svg+xml;utf8,<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" "
         u"height=\"10\"><path stroke=\"none\" fill=\"windowtext\" d=\"M0 0 l3 3l3 -3\"/></svg>');}"
         u".fa:before {position: absolute; top:3px} i.fa {position: absolute}"
         u".eclistbox {display: inline-block; border: solid btnface 1px; padding: 2px 4px 2px 2px; margin: 2px 4px;}"
         u" .eclistbox ul, .eclistbox ol {padding-left: 26px; }"
         u".eclistbox:hover {background-color: btnface} .eclistbox.active {background: btnhighlight}"
         u".spacer:before {display: block; position: absolute; border-left: solid btnface 1px; opacity: 0.5; "
         u"height: 12px; top: 5px}"
         u" svg {fill:none; position: relative; top: 0px}";
    // The caller's rules stay inside the style element.
    s += EscapeStyleText(AStyle);
    s += u"</style>";
    if (!Caption.empty())
        s += u"<div class=\"caption\">" + EscapeHTMLText(Caption) + u"</div>";
    CQzEditContextItem last = nullptr;
    for (const auto& item : FItems) {
        const CQzEditContextItem cls = item->ClassRef();
        // last moves only when an item is rendered, so hidden items do not count as neighbours.
        // With a space, three alignment items that do not apply and another space, the second
        // space equals last and is skipped, leaving no double separator.
        if (!cls->IsApplicable(FEditor, AllowCollapse) || cls == last)
            continue;
        s += item->Render();
        last = cls;
    }
    return s;
}

// Each assignment replaces the earlier handler, so Show can hook the same panel again without
// doubling events.
void TQzEditContextPanel::HookPanel(TQzPanel& P)
{
    P.OnElementClickEx = [this](TElement* e, plat::TMouseButton b, plat::TShiftState s) { OnElementClick(e, b, s); };
    P.OnElementEnter = [this](TElement* e) { OnElementEnter(e); };
    P.OnElementExit = [this](TElement* e) { OnElementExit(e); };
}

// Creates the window once but renders anew at each call. It also resets AutoHide, the alpha and
// the fade distances, so a caller that wants the toolbar to stay must change those after Show.
void TQzEditContextPanel::Show(int X, int Y)
{
    AutoHide = true;
    if (!FWindow) {
        FWindow = std::make_unique<TQzFloatWindow>(&FHost);
        FWindow->Shadow = Shadow;
        FWindow->AllowFocus = false;
        // The toolbar fades and hides itself (UpdateState).
        FWindow->AutoHide = false;
        FWindow->ScriptAdapter = FNoScripts.get();
    }
    // With Scale 1.5 on a 144 dpi screen this is 1.5 * 96 * 1.5 = 216, and a DefaultWidth of 600
    // becomes 600 * 216 / 96 = 1350 pixels.
    FWindow->DPI = int(std::lround(Scale * 96 * ScreenScale));
    const TQzFloatWindowAnimation animation = FParent ? fwaSlideDown : fwaNone;
    int width = 0;
    if (DefaultWidth != 0) {
        FWindow->Autosize = true;
        width = int(std::lround(double(DefaultWidth) * FWindow->DPI / 96));
    }
    FWindow->Show(X, Y, width, 0, Render(u""), nullptr, animation);
    if (FWindow->Acrylic())
        if (TQzDocument* d = Document())
            d->Styles->Parse(u".ecbutton:hover,.ecitem:hover {background-color: white!important;}", -1, false);
    FWindow->SetAlphaBlend(FParent ? Opacity : 100);
    OffDistance = 1;
    LastDistance = 30;
    if (TQzPanel* p = FWindow->Panel()) {
        HookPanel(*p);
        p->ShowHint = true;
    }
    UpdateItemsState();
}

void TQzEditContextPanel::ShowOn(plat::IHostWindow* AParent)
{
    if (!AParent)
        throw EHtmlEditorException(u"A docked toolbar needs a parent window");
    if (FOwnPanel) {
        FOwnPanel->SetHTML(Render(u""));
        return;
    }
    FDockParent = AParent;
    FOwnPanel = std::make_unique<TQzPanel>(&FHost);
    TQzPanel& p = *FOwnPanel;
    p.AllowFocus = false;
    p.SetScriptAdapter(FNoScripts.get());
    HookPanel(p);
    p.SetBounds(AParent->ClientWidth(), 1);
    p.SetParent(AParent);
    // The window only holds the document: the parent's owner paints it.
    if (plat::IHostWindow* w = p.Window())
        w->SetVisible(false);
    p.SetHTML(Render(u""));
    if (TQzDocument* d = p.Doc()) {
        d->OnSizeChanged = nullptr;
        p.SetAutoHeight(true);
        d->CalcSize(AParent->ClientWidth(), 1);
    }
}

void TQzEditContextPanel::Hide()
{
    if (FWindow)
        FWindow->Hide(true);
    HideSubmenus();
}

void TQzEditContextPanel::HideSubmenus()
{
    for (const auto& item : FItems)
        if (item->Submenu())
            item->HideSubmenu();
}

// A docked panel counts as showing for as long as it exists, although its own window is hidden;
// otherwise UpdateItemsState would skip it.
bool TQzEditContextPanel::Showing() const
{
    return (FWindow && FWindow->Showing()) || FOwnPanel;
}

bool TQzEditContextPanel::SubmenuShown() const
{
    return std::any_of(FItems.begin(), FItems.end(), [](const auto& i) { return i->SubmenuShown(); });
}

TQzPanel* TQzEditContextPanel::Panel() const
{
    if (FWindow)
        return FWindow->Panel();
    return FOwnPanel.get();
}

TQzDocument* TQzEditContextPanel::Document() const
{
    TQzPanel* p = Panel();
    return p ? p->Doc() : nullptr;
}

int TQzEditContextPanel::Height() const
{
    TQzDocument* d = Document();
    return d ? d->DocumentHeight : 0;
}

plat::TPoint TQzEditContextPanel::DocumentToScreen(plat::TPoint P) const
{
    const plat::TPoint p { int(std::ceil(P.X * ScreenScale)), int(std::ceil(P.Y * ScreenScale)) };
    // An owner that places the toolbar itself answers first, then a visible window, then the
    // docked position. Docked, at ScreenScale 1.5, the point (10, 4) becomes (15, 6); with a
    // parent 400 high and a toolbar 30 high, y is 400 - 30 + 6 = 376.
    if (OnGetScreenPosition)
        return OnGetScreenPosition(const_cast<TQzEditContextPanel*>(this), p);
    TQzPanel* panel = Panel();
    if (panel && panel->Window() && panel->Window()->Visible())
        return panel->Window()->ClientToScreen(p);
    // Docked: the toolbar sits at the bottom edge of its parent.
    if (FDockParent)
        return FDockParent->ClientToScreen({ p.X, FDockParent->ClientHeight() - Height() + p.Y });
    return p;
}

plat::String TQzEditContextPanel::Localize(const plat::String& Key) const
{
    // Climbs to the root toolbar, so an override of Localize there also serves its submenus.
    if (FParent)
        return FParent->Owner().Localize(Key);
    // Looked up at each call, not kept: the program may replace the table,
    // which frees the node.
    TQzXMLNode* language = FindTranslationNode(TranslationLanguageId());
    if (!language)
        return Key;
    if (TQzXMLNode* n = language->NodebyAttr(u"name", plat::LowerCase(Key)))
        return n->GetAttribute(u"value");
    return Key;
}

void TQzEditContextPanel::OnElementClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift)
{
    if (!Sender)
        return;
    const plat::String id = Sender->GetAttribute(u"id");
    // An item that has not been rendered may still have an empty Id; without this check it would
    // claim clicks on elements that have no id.
    if (!id.empty())
        for (const auto& item : FItems) {
            if (item->Id != id)
                continue;
            // Other submenus close before the click is handled, so no two stay open. The item's
            // own is left alone, because ShowSubmenu closes it when it already shows.
            for (const auto& other : FItems)
                if (other != item && other->Submenu())
                    other->HideSubmenu();
            item->OnClick(Sender, Button, Shift);
            UpdateItemsState();
            return;
        }
    // Reached only when no item claimed the click. From a submenu it then goes on to the item that
    // opened it, as with a palette cell.
    for (const auto& item : FItems)
        item->OnAnyClick(Sender, Button, Shift);
    if (FParent)
        FParent->OnSubmenuClick(Sender, Button, Shift);
}

void TQzEditContextPanel::OnElementEnter(TElement* Sender)
{
    for (const auto& item : FItems)
        item->OnElementEnter(Sender);
    if (FParent)
        FParent->OnSubmenuElementEnter(Sender);
}

void TQzEditContextPanel::OnElementExit(TElement* Sender)
{
    for (const auto& item : FItems)
        item->OnElementExit(Sender);
    if (FParent)
        FParent->OnSubmenuElementExit(Sender);
}

void TQzEditContextPanel::UpdateItemsState()
{
    if (!Showing())
        return;
    // Applicability is asked again now, not remembered from Render, so an item can be updated
    // while the document has no element for it.
    for (const auto& item : FItems)
        if (item->ClassRef()->IsApplicable(FEditor, AllowCollapse))
            item->UpdateState();
    if (TQzDocument* d = Document()) {
        d->RecalcStyles();
        d->NeedRepaint = true;
    }
}

void TQzEditContextPanel::UpdateState(int MouseX, int MouseY, float EditorScale)
{
    // An open submenu suspends the fading, and a docked toolbar, having no FWindow, stops here.
    if (!Showing() || SubmenuShown() || !AutoHide || !FWindow || !FWindow->Form())
        return;
    const plat::TRect b = FWindow->Form()->BoundsRect();
    auto away = [](int M, int Lo, int Hi) { return M < Lo ? Lo - M : M > Hi ? M - Hi : 0; };
    // The larger of the two axis distances, 0 inside: for a window from x 100 to 300, a pointer at
    // x 340 and level with it gives 40.
    const int d = std::max(away(MouseX, b.Left, b.Right), away(MouseY, b.Top, b.Bottom));
    // Once the pointer has rested inside, OffDistance is 0, and the first distance seen outside
    // becomes the new start of the fade.
    if (OffDistance == 0)
        OffDistance = d;
    // While the pointer is closer than at any earlier call since Show, the alpha is left as it is.
    if (d < LastDistance) {
        LastDistance = d;
        return;
    }
    OffDistance = std::min(OffDistance, d);
    const float scale = EditorScale > 0 ? EditorScale : 1;
    // Four alpha steps per pixel beyond OffDistance at scale 1: 10 pixels give 215, and 64 give
    // 255 - 256, clamped to 0, so the toolbar hides. At editor scale 2 that takes 128 pixels.
    const int alpha = std::clamp(255 - int(std::lround(4.0 * (d - OffDistance) / scale)), 0, 255);
    FWindow->SetAlphaBlend(alpha);
    if (FWindow->AlphaBlend() == 0)
        Hide();
}

} // namespace qz
