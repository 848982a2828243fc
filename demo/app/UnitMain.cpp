/*
 * Runs the demo's main window, where a click on a side-bar link brings up the matching page.
 * Registration fills two shared stores in step, the entry list and the side bar's HTML, and a
 * link's id is its entry's index. The form reads that HTML once, at the end of its constructor, so
 * pages have to be registered before the form is made. A click turns the id back into an entry,
 * builds the page if it has no instance yet, sizes it and shows it. The registry owns the pages
 * while the form keeps only a plain pointer to the current one, and the form's destructor releases
 * them before its windows.
 */
#include "app/UnitMain.h"

#include <cmath>
#include <vector>

#include "htmlcss/selector/csspseudo.h"
#include "htmldraw/element/element.h"
#include "htmlpanel/control.h"
#include "htmlpanel/panel.h"
#include "platform/core/exceptions.h"
#include "platform/graphics/imagecodecs.h"
#include "platform/host/headless.h"

namespace qz {

// ---- The registry ----

std::vector<TFrameEntry>& FrameRegistry()
{
    // Made on the first call, so it is ready however early a page registers. A later registration
    // can move the entries, so don't keep a reference to one across a call to RegisterFrame.
    static std::vector<TFrameEntry> registry;
    return registry;
}

plat::String& SideBarHTML()
{
    static plat::String html;
    return html;
}

void RegisterFrame(TFrameClass FrameClass, const plat::String& Caption, int ImageIndex)
{
    FrameRegistry().push_back({ FrameClass, nullptr });
    // The id is the index of the entry just added, so the push has to come first; the first page
    // gets 0.
    const int id = int(FrameRegistry().size()) - 1;
    // Caption goes in as HTML without escaping, so a literal < or & must arrive already escaped.
    // Caption "Char Map" with image 4 as the first page gives id 0 and an img whose src is "4".
    SideBarHTML() += u"<a class=\"item\" id=\"" + plat::IntToStr(id) + u"\"><img src=\"" + plat::IntToStr(ImageIndex)
        + u"\"/><br>" + Caption + u"</a>";
}

void ClearFrameRegistry()
{
    // Both stores are emptied together so that ids start at 0 again and still match the links.
    // This also destroys the pages, so no form may still point at one.
    FrameRegistry().clear();
    SideBarHTML().clear();
}

// The :checked rule marks the link of the current page; SetChecked switches that state from code.
const char16_t* const SideBarStyles = uR"css(body {background: #555; font-family: Verdana}
.item {display: block; width: 70px; height: 48px; border: solid #555 1px; border-radius: 5px; color: white; font-size: 12px; text-align: center; margin: 2px 3px 3px 3px; padding: 4 0 0 0; text-decoration: none; transition: transform 0.2s ease, border-color 0.2s linear}
.item img {margin: 1px 3px 3px 3px}
.item:hover {border-color: #aaa}
.item:active {transform: rotate(180deg)}
.item:checked {background-color: #444; border-color: #777})css";

const char16_t* const StartPanelStyles = u"body {font-family: 'Segoe UI'; color: white; padding: 10 10}\n"
                                         u"a {color: yellow !important}";

const char16_t* const WelcomePage
    = uR"html(<h2>Welcome to the Quillon component library demo</h2>
<p>Every page of this program is HTML and CSS laid out and painted by the library itself: text in any font,
tables, floats and flex boxes, SVG pictures, gradients and shadows, controls whose captions are HTML, and
scripts that change the page while it runs.</p>
<p>It draws through its own canvas on top of cairo and needs no browser engine at run time: no outside
run-time dependencies beyond the system's own graphics libraries.</p>
<p>Please select any item from the sidebar.</p>
<p><a href="https://www.example.org/" data-hint="Open link in browser" class="hint--top">Visit the project's web site</a></p>)html";

// ---- Side-bar icons ----

namespace {

// The icon font's glyph per image index.
const char16_t* IconName(int Index)
{
    // A page refers to its icon by position in this list, so add new names at the end: inserting
    // one shifts the icon of every page after it. The null returned past the end is also what
    // stops the counting loop in SideBarIcon.
    static const char16_t* const names[] = { u"paintbrush", u"tag", u"list-ul", u"square-caret-down", u"font",
        u"sitemap", u"earth-americas", u"window-maximize", u"list", u"table-cells-large", u"code", u"comment" };
    return Index >= 0 && Index < int(std::size(names)) ? names[Index] : nullptr;
}

} // namespace

TQzBytes SideBarIcon(int Index)
{
    // The first call renders the whole set, whatever index it asks for; later calls only look up
    // the stored PNG bytes.
    static std::vector<TQzBytes> icons;
    if (icons.empty()) {
        // All glyphs at once, white on black in one offscreen strip; each
        // one's coverage becomes the alpha of a white icon, so it shows on
        // any background of the side bar.
        int count = 0;
        plat::String cells;
        while (const char16_t* name = IconName(count)) {
            cells += u"<i class='fas fa-" + plat::String(name) + u"'></i>";
            ++count;
        }
        // One 24-pixel cell per glyph: the 12 names give a strip 288 pixels wide.
        const int w = 24 * count;
        plat::THeadlessHost host;
        auto form = host.CreateWindow(nullptr, w, 24);
        TQzPanel p(&host);
        p.SetBounds(w, 24);
        p.SetParent(form.get());
        // With no margin, no wrapping and cells exactly 24 pixels wide, glyph i starts at x = i *
        // 24, which the pixel loop below relies on.
        p.SetStyles(u"body {margin: 0; background: black; color: white; white-space: nowrap} "
                    u"i {width: 24px; height: 24px; text-align: center; font-size: 20px; line-height: 24px}");
        p.SetHTML(u"<html><body>" + cells + u"</body></html>");
        // Lets the panel paint before its back buffer is read.
        host.ProcessMessages();
        const plat::TBitmap32& b = p.Window()->BackBuffer();
        for (int i = 0; i < count; ++i) {
            plat::TBitmap32 icon;
            icon.SetSize(24, 24);
            for (int y = 0; y < 24; ++y)
                for (int x = 0; x < 24; ++x) {
                    // White on black has equal channels, so the green byte alone serves as the
                    // coverage. Writing it to all four bytes gives white with premultiplied alpha:
                    // coverage 0x80 becomes 0x80808080.
                    const uint32_t a = (b.Pixel(i * 24 + x, y) >> 8) & 0xFF;
                    icon.SetPixel(x, y, (a << 24) | (a << 16) | (a << 8) | a);
                }
            const std::string png = plat::EncodePNG(icon);
            icons.emplace_back(png.begin(), png.end());
        }
    }
    return Index >= 0 && Index < int(icons.size()) ? icons[size_t(Index)] : TQzBytes();
}

// ---- Frames ----

TFrame::TFrame(plat::IWindowHost& AHost)
    : StartPanel(&AHost, this)
    , FHost(AHost)
{
}

TFrame::~TFrame() = default;

void TFrame::SetParent(plat::IHostWindow* Parent, int Width, int Height)
{
    // A null parent takes the window away: the start panel is detached first because it sits in
    // that window.
    if (!Parent) {
        StartPanel.SetParent(nullptr);
        FWindow.reset();
        return;
    }
    FWidth = Width, FHeight = Height;
    FWindow = FHost.CreateWindow(Parent, FWidth, FHeight);
    FWindow->Events.OnPaint = [](plat::IHostWindow& W, const std::vector<plat::TRect>& Dirty) {
        for (const plat::TRect& r : Dirty)
            W.BackBuffer().FillRect(r.Left, r.Top, r.Right, r.Bottom, QzColorBtnFace);
        W.Present(Dirty);
    };
    StartPanel.SetColor(0xFF808080);
    StartPanel.SetStyles(StartPanelStyles);
    // The height of 60 is provisional; Relayout replaces it with the height of the text.
    StartPanel.SetBounds(FWidth, 60);
    StartPanel.SetParent(FWindow.get());
    StartPanel.SetAutoHeight(true);
    StartPanel.OnUrlClick = [this](TElement* e) { StartPanel.OpenLink(e->GetAttribute(u"href")); };
    StartPanel.SetHTML(Introduction());
    // The start panel grows to its text; the page's controls follow it.
    StartPanel.OnScroll = nullptr;
    // The order matters: pages put their controls into FWindow, so it must exist by now, and
    // Relayout calls Arrange, which uses those controls without checking them.
    CreateControls();
    Relayout();
    FWindow->Invalidate();
}

void TFrame::Relayout()
{
    // Arrange may lead back here, for instance through SetBounds; the flag makes such a nested
    // call return instead of recursing.
    if (!FWindow || FArranging)
        return;
    FArranging = true;
    // The start panel is as high as its text at the frame's width. The
    // panel's own sizing waits for the toolkit to give its window a width;
    // the frame knows it already.
    int top = StartPanel.Height();
    if (TQzDocument* d = StartPanel.Document()) {
        d->CalcSize(plat::TRect(0, 0, FWidth, 0));
        // Rounded up so that the last line is not cut: a content height of 47.2 gives 48. Without
        // a document the panel keeps its present height.
        top = int(std::ceil(d->ContentHeight));
    }
    StartPanel.SetBounds(FWidth, top);
    try {
        // The rectangle holds edges, not sizes. When the text is taller than the frame its height
        // turns negative, which PlacePanel raises to 1.
        Arrange(plat::TRect(0, top, FWidth, FHeight));
    } catch (...) {
        // If the flag stayed set after an exception, every later Relayout would return at once.
        FArranging = false;
        throw;
    }
    FArranging = false;
}

void TFrame::SetBounds(int Width, int Height)
{
    FWidth = Width, FHeight = Height;
    // Before SetParent there is nothing to resize, and SetParent brings its own size.
    if (!FWindow)
        return;
    FWindow->SetSize(Width, Height);
    Relayout();
}

void TFrame::SetVisible(bool Value)
{
    if (FWindow)
        FWindow->SetVisible(Value);
}

bool TFrame::Visible() const { return FWindow && FWindow->Visible(); }

// ---- The form ----

TForm1::TForm1(plat::IWindowHost& AHost)
    : FHost(AHost)
{
    FWindow = FHost.CreateWindow(nullptr, FormClientWidth, FormClientHeight);
    FWindow->SetTitle(u"Quillon Demo Application");
    const plat::TRect screen = FHost.ScreenRect();
    // On a screen smaller than the form the top left corner stays visible: a width of 1024 would
    // give -129, which becomes 0.
    FWindow->SetPosition(std::max(0, (screen.Width() - FormClientWidth) / 2),
        std::max(0, (screen.Height() - FormClientHeight) / 2));
    FWindow->Events.OnPaint = [](plat::IHostWindow& W, const std::vector<plat::TRect>& Dirty) {
        for (const plat::TRect& r : Dirty)
            W.BackBuffer().FillRect(r.Left, r.Top, r.Right, r.Bottom, QzColorBtnFace);
        W.Present(Dirty);
    };
    ImageList1 = [](int Index) { return SideBarIcon(Index); };

    // The content area first: the side bar, made after it, stays above it
    // while the toolkit places the two (else it stays hidden, black, under
    // the content area until something repaints it).
    Panel1 = FHost.CreateWindow(FWindow.get(), FormClientWidth - SideBarWidth, FormClientHeight);
    Panel1->SetPosition(SideBarWidth, 0);
    Panel1->Events.OnPaint = [this](plat::IHostWindow& W, const std::vector<plat::TRect>& Dirty) { PaintPanel1(W, Dirty); };

    SideBarPanel = std::make_unique<TQzPanel>(&FHost);
    SideBarPanel->Images = ImageList1;
    SideBarPanel->ShowHint = true;
    SideBarPanel->SetHighlightTextColor(0);
    SideBarPanel->SetFont(u"Tahoma", 11, 0xFF000000);
    SideBarPanel->SetStyles(SideBarStyles);
    SideBarPanel->SetBounds(SideBarWidth, FormClientHeight);
    SideBarPanel->SetParent(FWindow.get());
    SideBarPanel->OnUrlClick = [this](TElement* e) { SideBarPanelUrlClick(e); };

    StartPanel = std::make_unique<TQzPanel>(&FHost);
    StartPanel->SetColor(0xFF808080);
    StartPanel->ShowHint = true;
    StartPanel->SetStyles(StartPanelStyles);
    // The 2 pixels leave room for the one-pixel bevel on each side, so the panel is 1176 x 838 and
    // sits at (1, 1).
    StartPanel->SetBounds(FormClientWidth - SideBarWidth - 2, FormClientHeight - 2);
    StartPanel->SetParent(Panel1.get());
    StartPanel->Window()->SetPosition(1, 1);
    StartPanel->OnUrlClick = [this](TElement* e) { StartPanelUrlClick(e); };
    StartPanel->SetHTML(WelcomePage);

    // Hooked up only now because Resize uses both panels and the content area without checking
    // them.
    FWindow->Events.OnResize = [this](plat::IHostWindow& W) { Resize(W.ClientWidth(), W.ClientHeight()); };
    FormCreate(this);
}

TForm1::~TForm1()
{
    // The pages live as long as the form's window here: they go before the
    // windows they sit in.
    CurrentFrame = nullptr;
    LastElement = nullptr;
    // Only the instances go; the entries keep their factories, so another form could build the
    // pages anew.
    for (TFrameEntry& e : FrameRegistry())
        e.Instance.reset();
    StartPanel.reset();
    Panel1.reset();
    SideBarPanel.reset();
    FWindow.reset();
}

void TForm1::PaintPanel1(plat::IHostWindow& W, const std::vector<plat::TRect>& Dirty)
{
    // A lowered bevel: dark on the top and left, light on the bottom and right.
    plat::TBitmap32& b = W.BackBuffer();
    const int w = W.ClientWidth(), h = W.ClientHeight();
    for (const plat::TRect& r : Dirty)
        b.FillRect(r.Left, r.Top, r.Right, r.Bottom, QzColorBtnFace);
    // The edges are drawn after the background, which would otherwise cover them. The light ones
    // come last and so take the top right and bottom left corners.
    b.FillRect(0, 0, w, 1, 0xFFA0A0A0);
    b.FillRect(0, 0, 1, h, 0xFFA0A0A0);
    b.FillRect(0, h - 1, w, h, 0xFFFFFFFF);
    b.FillRect(w - 1, 0, w, h, 0xFFFFFFFF);
    W.Present(Dirty);
}

void TForm1::FormCreate(plat::TObject*) { SideBarPanel->HTML().SetText(SideBarHTML()); }

void TForm1::Show() { FWindow->SetVisible(true); }

void TForm1::Resize(int Width, int Height)
{
    // Below 108 x 3 nothing would be left inside the bevel, so the last usable layout stays.
    if (Width <= SideBarWidth + 2 || Height <= 2)
        return;
    FContentWidth = Width - SideBarWidth - 2, FContentHeight = Height - 2;
    SideBarPanel->SetBounds(SideBarWidth, Height);
    Panel1->SetSize(Width - SideBarWidth, Height);
    StartPanel->SetBounds(FContentWidth, FContentHeight);
    // Only the current page follows the resize; a hidden one gets the new size when its link is
    // clicked.
    if (CurrentFrame)
        CurrentFrame->SetBounds(FContentWidth, FContentHeight);
}

// Looks the link up by the decimal text of its id, the same form RegisterFrame writes.
TElement* TForm1::SideBarLink(int Id) const
{
    TQzDocument* doc = SideBarPanel->Document();
    if (!doc || !doc->Body())
        return nullptr;
    return dynamic_cast<TElement*>(doc->Body()->NodebyAttr(u"id", plat::IntToStr(Id)));
}

namespace {

void SetChecked(TElement* E, bool Value)
{
    E->SetPseudoClass(pcChecked, Value, false);
    RestyleTree(*E);
}

} // namespace

void TForm1::SideBarPanelUrlClick(TElement* Sender)
{
    // The old link is cleared before the new one is set, so a second click on the same link leaves
    // it checked.
    if (LastElement)
        SetChecked(LastElement, false);
    StartPanel->SetVisible(false);
    LastElement = Sender;
    SetChecked(Sender, true);
    if (TQzDocument* doc = SideBarPanel->Document())
        doc->RecalcStyles();
    if (CurrentFrame)
        CurrentFrame->SetVisible(false);
    // Ids come from the registry; anything else is a conversion or range
    // error of the click.
    const int id = plat::StrToInt(Sender->GetAttribute(u"id"));
    if (id < 0 || id >= int(FrameRegistry().size()))
        throw plat::ERangeError(u"Frame id " + plat::IntToStr(id) + u" is out of range");
    // A reference into the registry's vector: it holds only as long as building the page registers
    // no further page.
    TFrameEntry& entry = FrameRegistry()[size_t(id)];
    if (!entry.Instance) {
        // The page has no window until SetParent, so the position can only be set after it. The
        // offset of 1 keeps the bevel visible.
        entry.Instance = entry.FrameClass(FHost);
        entry.Instance->SetParent(Panel1.get(), FContentWidth, FContentHeight);
        entry.Instance->Window()->SetPosition(1, 1);
    }
    CurrentFrame = entry.Instance.get();
    // Needed for pages made earlier too, since the form may have been resized while they were
    // hidden.
    CurrentFrame->SetBounds(FContentWidth, FContentHeight);
    CurrentFrame->SetVisible(true);
    SideBarPanel->Repaint();
    if (OnFrameShown)
        OnFrameShown(id);
}

void TForm1::StartPanelUrlClick(TElement* Sender) { StartPanel->OpenLink(Sender->GetAttribute(u"href")); }

} // namespace qz
