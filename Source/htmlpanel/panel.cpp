// The panel's document hosting: creation, the rebuild with its deferral
// while a document event runs, the settings and handlers every new document
// gets, loading, URL and image resolution, printing and copying.

#include "htmlpanel/panel.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <typeinfo>

#include "htmlani/animationthread.h"
#include "htmldraw/document/docselection.h"
#include "htmldraw/document/global.h"
#include "htmldraw/events/scriptadapter.h"
#include "htmlpanel/boxscrollbar.h"
#include "htmlpanel/drawnlistbox.h"
#include "htmlpanel/hostedcontrols.h"
#include "htmlpanel/scrollbarhook.h"
#include "htmlpanel/surface.h"
#include "platform/core/exceptions.h"
#include "platform/core/resources.h"
#include "platform/core/streams.h"
#include "platform/text/codepage.h"
#include "qzcanvasdx/dxunit.h"
#include "qzclasses/classesunit.h"
#include "qzinet/inetclient.h"
#include "qzplatform/clipboard.h"
#include "qzutils/urlutils.h"

namespace qz {

namespace {

bool StartsWith(plat::StringView s, plat::StringView prefix)
{
    return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

bool IsWeb(plat::StringView s) { return StartsWith(s, u"http:") || StartsWith(s, u"https:"); }

plat::String DirOf(const plat::String& File)
{
    const auto p = File.find_last_of(u"/\\");
    return p == plat::String::npos ? plat::String() : File.substr(0, p + 1);
}

plat::String ProgramDir()
{
    std::error_code ec;
    const auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? plat::String() : plat::UTF8ToString(p.parent_path().string() + "/");
}

// Every U+0010 of a web address becomes "%10" before it goes out.
plat::String EscapeDLE(plat::String Url)
{
    for (size_t i = 0; (i = Url.find(u'\x10', i)) != plat::String::npos; i += 3)
        Url.replace(i, 1, u"%10");
    return Url;
}

} // namespace

void QzHtmlPanelEnsureStarted()
{
    static const bool started = [] {
        QzCanvasDXEnsureStarted();
        QzClassesEnsureStarted();
        InstallPanelSurfaceLookup();
        return true;
    }();
    (void)started;
}

TQzPanel::TQzPanel(plat::IWindowHost* AHost)
    : FHost(AHost ? *AHost : plat::WindowHost())
{
    QzHtmlPanelEnsureStarted();
    CurrentDPI = 96;
    FScrollHook = std::make_unique<TQzScrollingStyleHook>(*this);
    FBoxBars = std::make_shared<TQzBoxBarList>();
    FBoxBars->Invalidate = [this](const plat::TRect& R) {
        if (FWindow && !R.IsEmpty())
            FWindow->Invalidate(&R);
    };
    FBoxBars->Redraw = [this](const TQzBoxScrollBar& Bar) {
        if (!FWindow || !Bar.Visible())
            return;
        Bar.Paint(FWindow->BackBuffer());
        FWindow->Present({ Bar.BoundsRect() });
    };
    // On a touch screen fingers pan and select; the left button's drag
    // no longer scrolls.
    if (FHost.TouchScreen()) {
        TouchScroll = false;
        FTouchEnabled = true;
    }
    RegisterLive(true);
}

TQzPanel::~TQzPanel()
{
    FDestroying = true;
    *FAlive = false;
    RegisterLive(false);
    Unsubscribe();
    QzFloatHint.reset();
    fUrlClickList.clear();
    FDoc.reset();
    FSurface.reset();
    fInetClient.reset();
    FWindow.reset();
}

// ---- Parent and window ----

void TQzPanel::SetParent(plat::IHostWindow* Parent)
{
    if (!Parent) {
        Unsubscribe();
        FDoc.reset();
        FSurface.reset();
        FWindow.reset();
        FParentWindow = nullptr;
        FParented = false;
        return;
    }
    FParentWindow = Parent;
    FParented = true;
    FWindow = FHost.CreateWindow(Parent, FWidth, FHeight);
    FSurface = std::make_unique<TQzPanelSurface>(*FWindow);
    BindWindow();
    FLastAdjustWidth = FLastAdjustHeight = 0;
    SetVerticalScrollBar(FVScrollBar);
    SetHorizontalScrollBar(FHScrollBar);
    BindSourceLists();
}

void TQzPanel::BindWindow()
{
    plat::THostWindowEvents& e = FWindow->Events;
    e.OnPaint = [this](plat::IHostWindow&, const std::vector<plat::TRect>& d) { Paint(d); };
    e.OnMouseDown = [this](plat::IHostWindow&, plat::TMouseButton b, plat::TShiftState s, int x, int y) { MouseDown(b, s, x, y); };
    e.OnMouseUp = [this](plat::IHostWindow&, plat::TMouseButton b, plat::TShiftState s, int x, int y) { MouseUp(b, s, x, y); };
    e.OnMouseMove = [this](plat::IHostWindow&, plat::TShiftState s, int x, int y) { MouseMove(s, x, y); };
    e.OnMouseWheel = [this](plat::IHostWindow&, plat::TShiftState s, int d, plat::TPoint p) { return DoMouseWheel(s, d, p); };
    e.OnMouseHWheel = [this](plat::IHostWindow&, int d) { MouseHWheel(d); };
    e.OnMouseLeave = [this](plat::IHostWindow&) { MouseLeave(); };
    e.OnKeyDown = [this](plat::IHostWindow&, uint16_t& k, plat::TShiftState s) { KeyDown(k, s); };
    e.OnScrollBar = [this](plat::IHostWindow&, bool v, plat::TScrollCode c, int32_t t) { HandleScrollBar(v, c, t); };
    e.OnResize = [this](plat::IHostWindow&) { Resize(); };
    e.OnMessage = [this](plat::IHostWindow&, uint32_t m, uintptr_t w, intptr_t l) { HandleMessage(m, w, l); };
    e.OnHintShow = [this](plat::IHostWindow&) { return HintShow(); };
    e.OnGesture = [this](plat::IHostWindow&, const plat::TGestureEvent& g) { return DoGesture(g); };
    // The vertical bar is styled: the window keeps its place, the hook
    // draws it and answers the pointer on it.
    FSurface->BeforePresent = [this](plat::TBitmap32& px, std::vector<plat::TRect>& shown) { PaintBoxBars(px, shown); };
    e.OnPaintVScrollBar = [this](plat::IHostWindow&, plat::TBitmap32& px) { FScrollHook->Paint(px); };
    e.OnVScrollBarPointer = [this](plat::IHostWindow&, plat::TBarPointer k, int x, int y) { FScrollHook->Pointer(k, x, y); };
    FWindow->SetVScrollBarOwnerDrawn(true);
}

void TQzPanel::RecreateWindow()
{
    if (!FWindow || !FParentWindow)
        return;
    const plat::TRect at = FWindow->BoundsRect();
    std::unique_ptr<plat::IHostWindow> old = std::move(FWindow);
    // Nothing of the old window reaches the panel any more.
    old->Events = {};
    FSurface.reset();
    FWindow = FHost.CreateWindow(FParentWindow, FWidth, FHeight);
    FWindow->SetPosition(at.Left, at.Top);
    FSurface = std::make_unique<TQzPanelSurface>(*FWindow);
    BindWindow();
    if (!FVisible)
        FWindow->SetVisible(false);
    old->MoveControlsTo(*FWindow);
    old.reset();
    FLastAdjustWidth = FLastAdjustHeight = 0;
    SetVerticalScrollBar(FVScrollBar);
    SetHorizontalScrollBar(FHScrollBar);
    UpdateScrollBars();
    FScrollDX = FScrollDY = 0;
    Repaint();
}

void TQzPanel::SetBounds(int Width, int Height)
{
    FWidth = Width;
    FHeight = Height;
    if (FWindow)
        FWindow->SetSize(Width, Height);
}

int TQzPanel::ClientWidth() const { return FWindow ? FWindow->ClientWidth() : FWidth; }
int TQzPanel::ClientHeight() const { return FWindow ? FWindow->ClientHeight() : FHeight; }

void TQzPanel::SetVisible(bool Value)
{
    if (Value == FVisible)
        return;
    FVisible = Value;
    // The animation thread skips hidden documents.
    if (FDoc)
        FDoc->DocumentVisible = Value;
    if (FWindow)
        FWindow->SetVisible(Value);
}

void TQzPanel::BindSourceLists()
{
    FHTML.OnChange = [this] { RebuildDocument(); };
    FStyles.OnChange = [this] { RebuildDocument(); };
    FScript.OnChange = [this] { RebuildDocument(); };
    RebuildDocument();
}

// ---- The document ----

plat::String TQzPanel::GetHTMLText() { return !FDirectHTML.empty() ? FDirectHTML : FHTML.Text(); }

void TQzPanel::ResetDocumentStyles()
{
    if (!FDoc)
        return;
    FDoc->Styles->Clear();
    if (!DefaultStyles.empty())
        FDoc->ParseDefaultStyles(DefaultStyles);
    if (FStyles.Count() > 0)
        FDoc->Styles->Parse(FStyles.Text(), -1, false);
}

void TQzPanel::DropDocument()
{
    Unsubscribe();
    FInSmoothScroll = false;
    FInSmoothZoom = false;
    FHTMLChanged = false;
    fUrlClickList.clear();
    FHintStr = Hint;
    HintElement = nullptr;
    fPopupMenuOrigin = nullptr;
    FDoc.reset();
}

void TQzPanel::RebuildDocument()
{
    const float oldScale = FDoc ? FDoc->Surface->ScaleFactor() : float(CurrentDPI) / 96.0f;
    const uint32_t oldColor = FDoc ? FDoc->DefaultBackgroundColor : 0;
    if (FInDocEvent) {
        FHTMLChanged = true;
        return;
    }
    DropDocument();
    if (!FParented || !FWindow)
        return;
    BuildDocument(oldScale, oldColor);
    ShowDocument();
}

void TQzPanel::BuildDocument(float Scale, uint32_t Color)
{
    CreateDocument();
    if (Color != 0)
        FDoc->DefaultBackgroundColor = Color;
    FDoc->Surface->SetScaleFactor(Scale);
    if (!DefaultStyles.empty())
        FDoc->ParseDefaultStyles(DefaultStyles);
    if (FStyles.Count() > 0)
        FDoc->Styles->Parse(FStyles.Text(), -1, false);
    if (FScript.Count() > 0)
        if (TQzScriptAdapter* a = FDoc->ScriptAdapter())
            a->AddScript(FScript.Text(), u"zeradidez");
    THtmlEncoding enc = fForcedEncoding;
    if (FHTML.Encoding() == TQzListEncoding::UTF8)
        enc = THtmlEncoding::heUTF8;
    else if (FHTML.Encoding() == TQzListEncoding::UTF16)
        enc = THtmlEncoding::heUTF16;
    // The text is already UTF-16 here: the encoding only says what the page
    // was written in.
    // Text given for this rebuild alone is taken, not copied.
    plat::String text = FDirectHTML.empty() ? GetHTMLText() : std::move(FDirectHTML);
    FDirectHTML.clear();
    if (ClearHTMLAfterLoad) {
        FHTML.OnChange = nullptr;
        FHTML.Clear();
        FHTML.OnChange = [this] { RebuildDocument(); };
    }
    (void)enc;
    // The view's size is given before the page is read, so that its style
    // pass tests the media queries at the width the page is shown at (the
    // window's own, when the toolkit has not sized it yet): at width 0, the
    // first layout would restyle whatever they select a second time.
    const int viewW = ClientWidth() > 0 ? ClientWidth() : FWidth, viewH = ClientHeight() > 0 ? ClientHeight() : FHeight;
    const float toCss = 96.0f / float(FDoc->DPI() > 0 ? FDoc->DPI() : 96);
    FDoc->ClientWidth = int(std::lround(float(std::max(viewW, 0)) * toCss));
    FDoc->ClientHeight = int(std::lround(float(std::max(viewH, 0)) * toCss));
    // Set before the page is read, so that the style pass leaves to the
    // layout what it may never reach. A view that keeps its place further
    // down is not the top of the page the bound would be measured from.
    if (LayOutViewFirst && !fAutoHeight && (!PreservePositionOnHTMLChange || OffsetY == 0))
        FDoc->LayoutBound = float(std::max(viewH, 1)) / FDoc->Surface->ScaleFactor();
    FDoc->Parse(text, THtmlEncoding::heUTF16, fForcedCodePage);
    // The tree holds the page now: its text would only take room from the
    // layout.
    plat::String().swap(text);
}

void TQzPanel::ShowDocument()
{
    // A window the toolkit has not sized yet reads 0 wide: a layout at that
    // width is thrown away when the size comes, and on a long page it is
    // the dearest of all (a line for every word). The size's arrival lays
    // the page out (AdjustSize), or else the first paint does.
    const bool awaitingSize = ClientWidth() <= 0 && FWidth > 0 && !fAutoHeight;
    // The horizontal bar is left out until the page is found wider than
    // its view, which few pages are: shown, it would take the view's last
    // rows from the first layout, and give them back as the layout hides
    // it, for a second whole layout at the taller view.
    if (FWindow->HasScrollBar(false) && plat::ScrollBarShows(FWindow->GetScrollInfo(false))) {
        plat::TScrollInfo none;
        none.Page = 1;
        FWindow->SetScrollInfo(false, none);
    }
    try {
        plat::TRect viewport = plat::TRect(0, 0, ClientWidth(), GetVisibleHeight());
        if (!awaitingSize)
            FDoc->CalcSize(viewport);
        if (fAutoHeight)
            SetBounds(FWidth, int(std::nearbyint(FDoc->ContentHeight * float(CurrentDPI) / 96.0f)) + (FHeight - ClientHeight()));
        FDoc->SetDestCanvas(&FCanvasObject);
        if (!PreservePositionOnHTMLChange)
            OffsetX = OffsetY = 0;
    } catch (...) {
        Repaint();
        throw;
    }
    Repaint();
    // Without a layout the ranges would call the page empty and hide the
    // bar before the size comes: the page would then be laid out without
    // the bar and again beside it.
    if (!awaitingSize)
        UpdateScrollBars();
    FDoc->OnSizeChanged = [this](plat::TObject* s) { DoDocumentSizeChanged(s); };
    if (PopupMenu && !PopupMenu->OnPopup) {
        PopupMenu->OnPopup = [this](TQzPopupMenu& m) { DoPopupMenuPopup(m); };
        FPopupInstalled = true;
    }
}

void TQzPanel::CreateDocument()
{
    FDoc = std::make_unique<TQzDocument>(FCanvasClass, true);
    BindDocument();
}

void TQzPanel::BindDocument()
{
    TQzDocument& d = *FDoc;
    d.OnGetUrl = [this](TQzDocument* s, const plat::String& u, TElement* e) { return DoGetUrl(s, u, e); };
    d.OnGetImage = [this](TQzDocument* s, const plat::String& u, TElement* e) {
        return OnGetImage ? OnGetImage(s, u, e) : DefaultGetImage(s, u, e);
    };
    d.OnGetImageObject = [this](TQzDocument* s, const plat::String& u, TElement* e) { return DoGetImageObject(s, u, e); };
    d.SetCurrentFile(FCurrentFile);
    d.OnRepaint = [this](plat::TObject* s) { DoRepaint(s); };
    d.OnURLEnter = [this](TElement* e) { DoUrlEnter(e); };
    d.OnURLExit = [this](TElement* e) { DoUrlExit(e); };
    d.OnElementEnter = [this](TElement* e) { DoElementEnter(e); };
    d.OnElementExit = [this](TElement* e) { DoElementExit(e); };
    d.OnClick = [this](plat::TObject* s) { DoElementClick(dynamic_cast<TElement*>(s)); };
    d.OnElementDragEnd = [this](TElement* e, plat::TPoint p) {
        if (OnElementDragEnd)
            OnElementDragEnd(e, p);
    };
    d.OnElementResizeEnd = [this](TElement* e) {
        if (OnElementResizeEnd)
            OnElementResizeEnd(e);
    };
    d.AfterTableColumnMoved = [this](TElement* t, int a, int b) {
        if (AfterTableColumnMoved)
            AfterTableColumnMoved(t, a, b);
    };
    d.LazyImageLoading = LazyImageLoading;
    d.BackgroundImageLoading = BackgroundImageLoading;
    d.TouchEnabled = FTouchEnabled;
    d.SetDPI(CurrentDPI);
    d.OnGetParam = [this](const TElement* e, const plat::String& p) { return DoGetParam(e, p); };
    d.OnAnimationEnd = [this](TQzDocument* s, plat::TObject* a) {
        if (OnAnimationEnd)
            OnAnimationEnd(s, a);
    };
    d.AfterControlCreated = AfterControlCreated;
    // With background loading these run on the image loader's thread.
    d.AfterImageLoaded = [this](TQzImage* i) {
        if (OnAfterImageLoaded)
            OnAfterImageLoaded(this, i);
    };
    d.OnImageLoadedFailed = [this](TQzImage* i) {
        if (OnImageLoadFailed)
            OnImageLoadFailed(this, i);
    };
    d.TagObject = TagObject;
    d.EditorMode = EditorMode;
    d.OnCreateControl = OnCreateControl;
    d.EnableSelection = FEnableSelection;
    d.DeviceWidth = FHost.ScreenRect().Width();
    d.OnElementDeleted = [this](TElement* e) { DoElementDeleted(e); };
    d.SetTransparent(FTransparent);
    d.SetActive(Active);
    d.SetQuirksModeSelector(FQuirksModeSelector);
    d.HighlightTextColor = FHighlightTextColor;
    d.AdaptiveZoom = FAdaptiveZoom;
    d.OnShowResizeHint = OnShowResizeHint;
    if (fScriptAdapter) {
        fScriptAdapter->Clear();
        d.SetScriptAdapter(fScriptAdapter);
    }
    d.DefaultFontName = FFontName;
    d.DefaultFontSize = float(std::abs(FFontHeight));
    d.DefaultBackgroundColor = FColor;
    d.DefaultTextColor = FFontColor;
    d.FilePolicy = FilePolicy;
    d.DocumentVisible = FVisible;
    d.Control = this;
}

// ---- Loading ----

void TQzPanel::LoadFromFile(const plat::String& FileName)
{
    if (IsWeb(FileName)) {
        LoadFromURL(FileName);
        return;
    }
    // The rebuild reads the new address; a file that cannot be read leaves
    // the address and the lines as they were.
    const plat::String old = FCurrentFile;
    FCurrentFile = FileName;
    // Inside a document event the rebuild waits for the event's end, and
    // takes the page from the lines then.
    if (!ClearHTMLAfterLoad || FInDocEvent) {
        try {
            FHTML.LoadFromFile(FileName);
        } catch (...) {
            FCurrentFile = old;
            throw;
        }
        return;
    }
    // The lines would hold the page only to be emptied once it is parsed:
    // the text goes to the document as it was read, and the list ends as
    // empty as it would.
    TQzListEncoding enc = TQzListEncoding::Default;
    plat::String text;
    try {
        text = TQzPanelStrings::ReadFile(FileName, enc);
    } catch (...) {
        FCurrentFile = old;
        throw;
    }
    FHTML.OnChange = nullptr;
    FHTML.Clear();
    FHTML.OnChange = [this] { RebuildDocument(); };
    FDirectHTML = std::move(text);
    struct TRestore {
        TQzPanel& P;
        ~TRestore() { P.FDirectHTML.clear(); }
    } restore { *this };
    RebuildDocument();
}

void TQzPanel::ParseAhead(const plat::String& FileName)
{
    if (FWindow || IsWeb(FileName)) {
        LoadFromFile(FileName);
        return;
    }
    TQzListEncoding enc = TQzListEncoding::Default;
    plat::String text = TQzPanelStrings::ReadFile(FileName, enc);
    FCurrentFile = FileName;
    FHTML.OnChange = nullptr;
    FHTML.Clear();
    FHTML.OnChange = [this] { RebuildDocument(); };
    const float scale = FDoc ? FDoc->Surface->ScaleFactor() : float(CurrentDPI) / 96.0f;
    const uint32_t color = FDoc ? FDoc->DefaultBackgroundColor : 0;
    DropDocument();
    FDirectHTML = std::move(text);
    struct TRestore {
        TQzPanel& P;
        ~TRestore() { P.FDirectHTML.clear(); }
    } restore { *this };
    BuildDocument(scale, color);
}

void TQzPanel::TakeDocument(TQzPanel& From)
{
    // The document is bound as this class binds its own only when both
    // panels are plain ones that drop their lines; a script adapter has
    // already run the page's scripts in the other panel. Anything else
    // reads the page again.
    const bool plain = typeid(*this) == typeid(TQzPanel) && typeid(From) == typeid(TQzPanel);
    if (!From.FDoc || !FParented || !FWindow || FInDocEvent || !plain || !ClearHTMLAfterLoad || fScriptAdapter
        || From.fScriptAdapter) {
        if (!From.FCurrentFile.empty())
            LoadFromFile(From.FCurrentFile);
        return;
    }
    DropDocument();
    FDoc = std::move(From.FDoc);
    FCurrentFile = From.FCurrentFile;
    From.DropDocument();
    FHTML.OnChange = nullptr;
    FHTML.Clear();
    FHTML.OnChange = [this] { RebuildDocument(); };
    BindDocument();
    ShowDocument();
}

void TQzPanel::LoadFromURL(const plat::String& AURL)
{
    if (!fInetClient)
        fInetClient = std::make_unique<TQzInetClient>();
    const plat::String text = fInetClient->Get(AURL);
    FCurrentFile = AURL;
    FHTML.SetText(text);
}

void TQzPanel::LoadFromString(const plat::String& s, THtmlEncoding AEncoding, int ACodePage)
{
    fForcedEncoding = AEncoding;
    fForcedCodePage = ACodePage;
    FDirectHTML = s;
    struct TRestore {
        TQzPanel& P;
        ~TRestore()
        {
            P.FDirectHTML.clear();
            P.fForcedEncoding = THtmlEncoding::heDefault;
            P.fForcedCodePage = 0;
        }
    } restore { *this };
    RebuildDocument();
}

void TQzPanel::LoadfromResource(const plat::String& AResourceName, THtmlEncoding AEncoding)
{
    std::vector<uint8_t> bytes;
    if (!plat::LoadResource(plat::TResourceId(plat::StringView(AResourceName)), plat::TResourceId(23), bytes))
        throw plat::Exception(u"Resource " + AResourceName + u" not found");
    plat::String text;
    if (AEncoding == THtmlEncoding::heUTF8 || AEncoding == THtmlEncoding::heANSI)
        text = plat::AnsiToString(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    else
        for (size_t i = 0; i + 1 < bytes.size(); i += 2)
            text += char16_t(bytes[i] | (bytes[i + 1] << 8));
    LoadFromString(text, AEncoding, 0);
}

plat::String TQzPanel::Location() const
{
    if (StartsWith(FCurrentFile, u"http:") || StartsWith(FCurrentFile, u"https:") || StartsWith(FCurrentFile, u"file:"))
        return FCurrentFile;
    return u"file://" + FCurrentFile;
}

// ---- Resolution ----

plat::String TQzPanel::ResolveLocal(const plat::String& Base, const plat::String& Url) const
{
    plat::String dir = DirOf(Base);
    if (dir.empty())
        dir = ProgramDir();
    plat::String path = FilePolicy.LocalPath(dir, Url);
    // A bare fragment or query names no file: nothing was refused.
    if (path.empty() && OnFileRefused && !Url.empty() && Url[0] != u'#' && Url[0] != u'?')
        OnFileRefused(Url);
    return path;
}

plat::String TQzPanel::DoGetUrl(TQzDocument* Sender, const plat::String& AUrl, TElement* Element)
{
    plat::String result;
    const plat::String base = Sender && !Sender->CurrentFile().empty() ? Sender->CurrentFile() : FCurrentFile;
    try {
        if (OnGetURL)
            return OnGetURL(Sender, AUrl, Element);
        result = QzGlobal().GetURL(Sender, AUrl, Element);
        if (!result.empty())
            return result;
        plat::String url = AUrl;
        if (IsWeb(url) || IsWeb(base)) {
            if (!WebLoading)
                return result;
            url = EscapeDLE(url);
            if (StartsWith(base, u"http") && !StartsWith(url, u"http"))
                url = CombineURL(base, url);
            if (!fInetClient)
                fInetClient = std::make_unique<TQzInetClient>();
            result = fInetClient->Get(url);
        } else {
            url = URLDecodeUTF8(url);
            const plat::String path = ResolveLocal(base, url);
            if (!path.empty() && plat::FileExists(path)) {
                plat::TFileStream f(path, plat::fmOpenRead);
                std::string bytes(size_t(f.Size()), '\0');
                if (!bytes.empty())
                    f.ReadBuffer(bytes.data(), int64_t(bytes.size()));
                result = plat::AnsiToString(bytes);
            }
        }
    } catch (...) {
        // Network, file and conversion errors give what was found so far.
    }
    return result;
}

TQzBytes TQzPanel::DefaultGetImage(TQzDocument* Sender, const plat::String& AUrl, TElement*)
{
    plat::String base = Sender && !Sender->CurrentFile().empty() ? Sender->CurrentFile() : FCurrentFile;
    if (base.empty())
        base = ProgramDir();
    try {
        int32_t index = 0;
        if (Images && plat::TryStrToInt(AUrl, index))
            return Images(index);
        plat::String url = AUrl;
        if (IsWeb(url) || IsWeb(base)) {
            if (!WebLoading)
                return {};
            url = EscapeDLE(url);
            if (StartsWith(base, u"http") && !StartsWith(url, u"http"))
                url = CombineURL(base, url);
            if (!fInetClient)
                fInetClient = std::make_unique<TQzInetClient>();
            return fInetClient->GetBytes(url);
        }
        if (StartsWith(url, u"/form/")) {
            const plat::String rest = url.substr(6);
            const auto slash = rest.find(u'/');
            if (!FindComponentImage)
                return {};
            return FindComponentImage(rest.substr(0, slash), slash == plat::String::npos ? plat::String() : rest.substr(slash + 1));
        }
        // A file: "file://" forms, "../" steps and backslashes are the
        // policy's to resolve, inside the page's folder unless it allows more.
        const plat::String path = ResolveLocal(base, url);
        if (!path.empty() && plat::FileExists(path))
            return TQzDocument::ImageFiletoBytes(path);
    } catch (...) {
    }
    return {};
}

TQzImage* TQzPanel::DoGetImageObject(TQzDocument* Sender, const plat::String& Url, TElement* Element)
{
    return OnGetImageObject ? OnGetImageObject(Sender, Url, Element) : nullptr;
}

plat::String TQzPanel::DoGetParam(const TElement* Element, const plat::String& Param)
{
    return OnGetParam ? OnGetParam(Element, Param) : plat::String();
}

void TQzPanel::DoElementClick(TElement* Element)
{
    if (Element)
        fUrlClickList.push_back(Element);
}

void TQzPanel::DoElementDeleted(TElement* Element)
{
    std::erase(fUrlClickList, Element);
    if (HintElement == Element)
        HintElement = nullptr;
    if (fPopupMenuOrigin == Element)
        fPopupMenuOrigin = nullptr;
}

void TQzPanel::NotifyDocumentChanged()
{
    fUrlClickList.clear();
    HintElement = nullptr;
    fPopupMenuOrigin = nullptr;
}

void TQzPanel::DoUrlEnter(TElement* Sender)
{
    if (OnURLEnter)
        OnURLEnter(Sender);
}

void TQzPanel::DoUrlExit(TElement* Sender)
{
    if (OnURLExit)
        OnURLExit(Sender);
}

// ---- Printing and the clipboard ----

void TQzPanel::Print(plat::TObject* PrintDialog, float PrintScale)
{
    if (!FDoc)
        return;
    TQzDocument doc(FDoc->CanvasClass()->PrintCanvasClass(), false);
    doc.OnGetUrl = FDoc->OnGetUrl;
    doc.OnGetImage = FDoc->OnGetImage;
    doc.SetCurrentFile(FDoc->CurrentFile());
    doc.TagObject = FDoc->TagObject;
    doc.FilePolicy = FilePolicy;
    if (!DefaultStyles.empty())
        doc.ParseDefaultStyles(DefaultStyles);
    if (FStyles.Count() > 0)
        doc.Styles->Parse(FStyles.Text(), -1, false);
    plat::String html;
    {
        const THtmlEncoding saved = FDoc->Encoding;
        FDoc->Encoding = THtmlEncoding::heDefault;
        try {
            html = FDoc->OuterHTML();
        } catch (...) {
            FDoc->Encoding = saved;
            throw;
        }
        FDoc->Encoding = saved;
    }
    doc.Parse(html, THtmlEncoding::heDefault, 0);
    doc.Surface->SetScaleFactor(PrintScale);
    doc.GeneratePagesForPrint(0, 0, false, 0);
    // Without a dialog of the caller's the user is asked through the
    // desktop's own, where the host has one: a job sent unasked would go
    // to whatever queue is the default.
    std::unique_ptr<plat::TPrintDialog> asked;
    if (!PrintDialog && (asked = FHost.CreatePrintDialog()))
        PrintDialog = asked.get();
    // The back ends print their own pages once they can; until then the
    // pages go to the host's print service as PDF.
    if (doc.Surface->Print(PrintDialog, plat::String()))
        return;
    // The printing routine asked the user (it told the dialog the pages
    // there are) and was told no: nothing prints.
    if (asked && asked->MaxPage > 0)
        return;
    if (plat::IHostPrintService* ps = FHost.PrintService()) {
        plat::TMemoryStream stream;
        doc.Surface->SavetoPDFStream(stream);
        ps->PrintPDF(stream.Bytes(), FDoc->Title());
    }
}

void TQzPanel::CopySelectiontoClipboard()
{
    if (!FDoc || !FDoc->Selection || FDoc->Selection->Empty())
        return;
    plat::String html, text;
    FDoc->GetSelectedHTMLAndText(html, text);
    TQzClipboard::SetHTML(FHost.Clipboard(), html, text, Location());
}

void TQzPanel::CopytoClipboard()
{
    if (!FDoc)
        return;
    TQzClipboard::SetHTML(FHost.Clipboard(), FDoc->OuterHTML(), FDoc->InnerText(), Location());
}

// ---- Settings ----

void TQzPanel::SetHighlightTextColor(uint32_t Value)
{
    FHighlightTextColor = Value;
    if (FDoc)
        FDoc->HighlightTextColor = Value;
}

void TQzPanel::SetEnableSelection(bool Value)
{
    FEnableSelection = Value;
    if (Value)
        TouchScroll = false;
    if (FDoc)
        FDoc->EnableSelection = Value;
}

void TQzPanel::SetAdaptiveZoom(bool Value)
{
    FAdaptiveZoom = Value;
    if (FDoc)
        FDoc->AdaptiveZoom = Value;
}

void TQzPanel::SetQuirksModeSelector(TQzQuirksMode Value)
{
    FQuirksModeSelector = Value;
    if (FDoc)
        FDoc->SetQuirksModeSelector(Value);
}

void TQzPanel::SetScriptAdapter(TQzScriptAdapter* Value)
{
    fScriptAdapter = Value;
    if (FDoc)
        FDoc->SetScriptAdapter(Value);
}

void TQzPanel::SetCanvasClass(TQzCanvasClass Value)
{
    FCanvasClass = Value;
    if (FDoc) {
        // Nil is the process's default class, not the one the document had.
        FDoc->SetCanvasClass(Value ? Value : QzDefaultCanvasClass);
        // A canvas binds itself to the window it draws into.
        RecreateWindow();
        FDoc->Refresh();
    }
}

void TQzPanel::SetTransparent(bool Value)
{
    FTransparent = Value;
    if (FDoc) {
        FDoc->NeedRepaint = true;
        Repaint();
    }
}

void TQzPanel::SetColor(uint32_t ARGB)
{
    FColor = ARGB;
    if (FDoc) {
        FDoc->DefaultBackgroundColor = ARGB;
        FDoc->RecalcStyles();
        Repaint();
    }
}

void TQzPanel::SetFont(const plat::String& Name, int HeightPx, uint32_t ColorARGB)
{
    FFontName = Name;
    FFontHeight = HeightPx;
    FFontColor = ColorARGB;
    if (FDoc) {
        FDoc->DefaultFontSize = float(std::abs(HeightPx));
        FDoc->DefaultFontName = Name;
        FDoc->DefaultTextColor = ColorARGB;
        FDoc->RecalcStyles();
        FDoc->Recalc();
        Repaint();
    }
}

// ---- Document host ----

void TQzPanel::PostMessage(uint32_t Msg, uintptr_t WParam, intptr_t LParam)
{
    if (FWindow)
        FWindow->PostMessage(Msg, WParam, LParam);
}

void TQzPanel::SetCursor(plat::TCursor Value)
{
    TQzDocumentHost::SetCursor(Value);
    if (FWindow)
        FWindow->SetCursor(Value);
}

std::unique_ptr<IQzScrollBar> TQzPanel::CreateScrollBar(TElement* Element, bool Vertical)
{
    if (!FWindow)
        return TQzDocumentHost::CreateScrollBar(Element, Vertical);
    return std::make_unique<TQzBoxScrollBar>(Vertical, 17, Element, FBoxBars);
}

void TQzPanel::PaintBoxBars(plat::TBitmap32& Pixels, std::vector<plat::TRect>& Shown)
{
    // Over the page, whatever of it the canvas drew again.
    for (TQzDrawnListBox* list : FBoxBars->Lists)
        if (list->Visible()) {
            list->Paint(Pixels);
            if (!Shown.empty())
                Shown.push_back(list->BoundsRect());
        }
    for (const TQzBoxScrollBar* bar : FBoxBars->Bars)
        if (bar->Visible()) {
            bar->Paint(Pixels);
            if (!Shown.empty())
                Shown.push_back(bar->BoundsRect());
        }
}

TQzDrawnListBox* TQzPanel::LiveList(TQzDrawnListBox* List) const
{
    const auto& lists = FBoxBars->Lists;
    return List && std::find(lists.begin(), lists.end(), List) != lists.end() ? List : nullptr;
}

std::unique_ptr<IQzControl> TQzPanel::CreateControl(plat::StringView ClassName, TElement* Element)
{
    if (FWindow && plat::SameTextASCII(ClassName, CListBoxClass)) {
        auto list = std::make_unique<TQzDrawnListBox>(FBoxBars);
        list->SetParent(this);
        return list;
    }
    if (FWindow)
        if (auto c = CreateHostedControl(*FWindow, ClassName)) {
            c->SetParent(this);
            return c;
        }
    return TQzDocumentHost::CreateControl(ClassName, Element);
}

} // namespace qz
