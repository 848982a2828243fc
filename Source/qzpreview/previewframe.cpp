/*
 * Turns reports, or the HTML of a document, into one paginated print document and lets the user
 * page, zoom, search, edit, print, save and mail it. Prepare parses and paginates the input and
 * gives the result to the controller, on which the toolbar, the keys and the timers then act. Page
 * setup stores its choice in the controller and in MarginStyle and runs Prepare again from the
 * kept reports. Scrolling, searching and resizing go through restartable timers, and the time of
 * the last page change keeps scroll events from changing the page label too soon. The window must
 * exist before the frame and outlive it, and the toolbar comes last because it is placed by the
 * window's size.
 */
#include "qzpreview/previewframe.h"

#include <unistd.h>

#include <cmath>
#include <system_error>
#include <utility>

#include "htmlpanel/floatwindow.h"
#include "platform/core/exceptions.h"
#include "platform/settings/usersettings.h"
#include "platform/threads/clock.h"
#include "qzcanvas/record/metacanvas.h"
#include "qzeditcontext/contextpanel.h"
#include "qzeditcore/editservices.h"
#include "qzmail/mailform.h"
#include "qzmail/mailprogram.h"
#include "qzmail/smtp.h"
#include "qzpreview/previewitems.h"
#include "qzpreview/previewstyles.h"
#include "qzpreview/texteditform.h"

namespace qz {

namespace {

// The process's clock, the one the host's timers run on, so that the
// second after a page change and the scroll timer's wait agree.
int64_t NowMs() { return plat::GetTickCountMs(); }

int RoundEven(double V)
{
    return int(std::nearbyint(V));
}

// One key for two writers: the frame keeps COLUMNMODE under it, the window WIDTH, HEIGHT and
// STATE.
const char16_t* const kSettingsKey = u"Quillon\\QZPREVIEWFORM";
// Pairs of label and pattern. SaveAs picks a pair by its position counted from 1, so a change of
// order here must be made there too.
const char16_t* const kSaveFilter = u"*.*|*.*|HTML|*.htm|PDF|*.pdf|CSV|*.csv|Text|*.txt";

// The page sizes the preview paginates by, from the page setup's paper
// names; other papers keep the size chosen before.
const char16_t* const kPageSizes[] = { u"letter", u"ledger", u"legal", u"A3", u"A4", u"A5", u"B4", u"B5", u"folio",
    u"9x11", u"10x11", u"A2" };

// CSS pixels, 96 to the inch of 25.4 mm.
double PxToMM(double Px)
{
    return Px * 25.4 / 96;
}

// Gives whole pixels: 10 mm is 37.8 and becomes 38. A whole pixel count taken through PxToMM comes
// back unchanged.
int MMToPx(double MM)
{
    return RoundEven(MM * 96 / 25.4);
}

// Walks the elements in document order, starting with the document itself, and returns the first
// match. A null document gives null, so callers can pass Toolbar->Document() unchecked.
TElement* ElementById(TQzDocument* D, const plat::String& Id)
{
    if (!D)
        return nullptr;
    for (TElement* e = D; e; e = e->NextElement())
        if (e->GetAttribute(u"id") == Id)
            return e;
    return nullptr;
}

} // namespace

// ---- The controller of the frame ----

TQzVCLPreviewController::TQzVCLPreviewController(TQzPrintPreview& AOwner)
    : TQzPreviewController(&AOwner.PreviewPanel, &AOwner.ThumbPanel, &AOwner.SearchPanel)
    , FOwner(AOwner)
{
}

void TQzVCLPreviewController::ChangePage(int Value, bool ChangeRow)
{
    // Stamped before the base call, so that scroll events raised while the page changes already
    // find a fresh time in PreviewPanelScroll.
    FOwner.FPositionSetTime = NowMs();
    TQzPreviewController::ChangePage(Value, ChangeRow);
    // FPage counts from 0, the label from 1.
    SetPageLabel(plat::IntToStr(FPage + 1));
}

// Without a toolbar the label is dropped; CreateToolbar sets it again from the current page.
void TQzVCLPreviewController::SetPageLabel(const plat::String& PageLabel)
{
    if (!FOwner.Toolbar)
        return;
    if (TElement* e = ElementById(FOwner.Toolbar->Document(), u"page")) {
        e->SetInnerText(PageLabel);
        if (TQzDocument* d = FOwner.Toolbar->Document())
            d->Repaint();
    }
}

void TQzVCLPreviewController::Print()
{
    if (!FPrintDoc)
        return;
    TQzPreviewController::Print();
    // The whole document is offered as the range, counted from 1. When the host gives no dialog,
    // the surface's Print receives a null pointer.
    std::unique_ptr<plat::TPrintDialog> dialog = FOwner.Host.CreatePrintDialog();
    if (dialog) {
        dialog->MinPage = 1;
        dialog->MaxPage = PageCount();
        dialog->FromPage = 1;
        dialog->ToPage = PageCount();
    }
    FPrintDoc->Surface->Print(dialog.get(), u"Unnamed");
}

void TQzVCLPreviewController::PageSetup()
{
    // An accepted dialog runs Prepare, which puts a new print document in place of the present
    // one, so a pointer to it must not be kept across this call.
    FOwner.PageSetupBtnClick();
}

void TQzVCLPreviewController::SaveAs(const plat::String& AFormat)
{
    if (!FPrintDoc)
        return;
    // Compared in upper case, so "E-Mail" and "pdf" both match. A format that is not listed below
    // gets filter index 0.
    const plat::String f = plat::UpperCase(AFormat);
    if (f == u"E-MAIL") {
        FOwner.EmailBtnClick();
        return;
    }
    // The filter of the format first (HTML too: it has one).
    int index = f == u"HTML" ? 2 : f == u"PDF" ? 3 : f == u"CSV" ? 4 : f == u"TXT" ? 5 : 0;
    plat::String file;
    // A cancelled dialog and an empty file name both end the command with nothing written.
    if (!FOwner.Host.SaveFileDialog(file, kSaveFilter, index) || file.empty())
        return;
    SaveToFile(AFormat, file, FOwner.Reports.empty() ? plat::String() : FOwner.Reports.front());
}

void TQzVCLPreviewController::OpenBrowser()
{
    if (!FPrintDoc)
        return;
    // The name is the same each time, so a second call overwrites the first file. The file goes
    // when the frame is destroyed.
    const std::filesystem::path file = FOwner.TempFolder() / "temp.htm";
    FPrintDoc->SavetoFileUnicode(plat::UTF8ToString(file.string()));
    FOwner.Host.OpenURI(u"file://" + plat::UTF8ToString(file.string()));
}

void TQzVCLPreviewController::ShowSearch()
{
    FOwner.ShowSidePanel(true);
}

void TQzVCLPreviewController::ShowThumbnails()
{
    FOwner.ShowSidePanel(false);
}

// ---- The frame ----

TQzPrintPreview::TQzPrintPreview(plat::IWindowHost& AHost, plat::IHostWindow& AParent)
    : Host(AHost)
    , Parent(AParent)
    , PreviewPanel(&AHost)
    , ThumbPanel(&AHost)
    , SearchPanel(&AHost)
{
    for (TQzPanel* p : { &PreviewPanel, &ThumbPanel, &SearchPanel }) {
        p->SetFont(u"Times", 16, 0xFF000000);
        p->SetVerticalScrollBar(qsbAlways);
        p->SetHighlightTextColor(0);
        p->ScaleMin = 10;
        p->ScaleMax = 1000;
        p->SetAdaptiveZoom(p != &SearchPanel);
    }
    PreviewPanel.SetColor(0xFFFFFFFF);
    PreviewPanel.SetHorizontalScrollBar(qsbAlways);
    PreviewPanel.SetStyles(PreviewPanelStyles);
    ThumbPanel.SetStyles(ThumbPanelStyles);
    SearchPanel.SetStyles(SearchPanelStyles);
    // The controller takes the addresses of the three panels and a reference to this frame, so it
    // can live no longer than they do.
    Controller = std::make_unique<TQzVCLPreviewController>(*this);
    for (TQzPanel* p : { &PreviewPanel, &ThumbPanel, &SearchPanel })
        p->SetParent(&Parent);
    ThumbPanel.SetVisible(false);
    SearchPanel.SetVisible(false);
    PreviewPanel.OnKeyDown = [this](plat::TObject*, uint16_t& K, plat::TShiftState S) { PreviewPanelKeyDown(K, S); };
    // A copy of the handler, so the keys work the same with the focus on the thumbnails.
    ThumbPanel.OnKeyDown = PreviewPanel.OnKeyDown;
    PreviewPanel.OnScroll = [this](plat::TObject*) { PreviewPanelScroll(); };
    PreviewPanel.OnElementClick = [this](TElement* E) {
        if (Toolbar)
            Toolbar->HideSubmenus();
        PreviewPanelElementClick(E);
    };
    SearchEdit = Parent.CreateControl(plat::hckEdit);
    SearchEdit->OnChange = [this] { SearchEditChange(); };
    SideTabs = Parent.CreateControl(plat::hckTabs);
    SideTabs->SetItems({ u"Thumbnails", u"Search" });
    // Set before the handler is connected, so that it cannot run SideTabsChange here, whose Layout
    // needs the close button made below.
    SideTabs->SetItemIndex(0);
    SideTabs->OnChange = [this] { SideTabsChange(); };
    LeftCloseBtn = Parent.CreateControl(plat::hckButton);
    LeftCloseBtn->SetText(u"\u276E");
    LeftCloseBtn->OnClick = [this] { HideSidePanel(); };
    // Has to come last: Layout uses the search box, the tabs and the close button without checking
    // them for null.
    Layout();
}

// The timers go first, since their callbacks hold this frame, and the toolbar goes before the
// controller it was built on. The error code form of remove_all keeps a folder that cannot be
// deleted from throwing out of the destructor.
TQzPrintPreview::~TQzPrintPreview()
{
    StopTimer(FSearchTimer);
    StopTimer(FScrollTimer);
    StopTimer(FResizeTimer);
    Toolbar.reset();
    Controller.reset();
    if (!FTempFolder.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(FTempFolder, ec);
    }
}

std::filesystem::path TQzPrintPreview::TempFolder()
{
    if (FTempFolder.empty()) {
        // mkdtemp replaces the six X in this buffer with a unique ending and creates the folder
        // for the current user only. On failure FTempFolder stays empty, so the next call tries
        // again.
        std::string pattern = (std::filesystem::temp_directory_path() / "qzpreview-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw plat::EFCreateError(u"Cannot create a temporary folder for the preview");
        FTempFolder = pattern;
    }
    return FTempFolder;
}

// Stopping the old timer first makes each new event push the wait back and leaves at most one
// timer per slot. The procedures passed here stop their timer as their first step, so they run
// once per start.
void TQzPrintPreview::StartTimer(uintptr_t& Timer, int Ms, void (TQzPrintPreview::*Proc)())
{
    StopTimer(Timer);
    Timer = Host.SetTimer(Ms, [this, Proc] { (this->*Proc)(); });
}

// 0 stands for no timer, so stopping one twice does nothing.
void TQzPrintPreview::StopTimer(uintptr_t& Timer)
{
    if (Timer)
        Host.KillTimer(Timer);
    Timer = 0;
}

void TQzPrintPreview::Layout()
{
    const int w = Parent.ClientWidth(), h = Parent.ClientHeight();
    // The side panel takes at most half the width: a parent 1200 wide gives it 358, one 600 wide
    // gives 300.
    const int side = FSideShown ? std::min(SideWidth, w / 2) : 0;
    const int tabsH = 28, editH = 28, closeW = 27;
    // The panel's own flag and its window both: showing the top-level
    // window shows every child window whatever the panels were told.
    auto show = [](TQzPanel& P, bool Value) {
        P.SetVisible(Value);
        if (P.Window())
            P.Window()->SetVisible(Value);
    };
    show(ThumbPanel, FSideShown && !FSearchTab);
    show(SearchPanel, FSideShown && FSearchTab);
    SearchEdit->SetVisible(FSideShown && FSearchTab);
    SideTabs->SetVisible(FSideShown);
    LeftCloseBtn->SetVisible(FSideShown);
    // With a side of 358 the tabs run from 0 to 329 and the button from 331 to 358. In a height of
    // 800 the thumbnails get 772 below the tabs; the search results get 744, as the box takes
    // another 28.
    if (FSideShown) {
        // The close button at the right end of the tabs' row.
        SideTabs->SetBounds(plat::TRect(0, 0, std::max(side - closeW - 2, 0), tabsH));
        LeftCloseBtn->SetBounds(plat::TRect(side - closeW, 1, side, 1 + 25));
        ThumbPanel.Window()->SetPosition(0, tabsH);
        ThumbPanel.SetBounds(side, std::max(h - tabsH, 0));
        SearchEdit->SetBounds(plat::TRect(4, tabsH + 2, side - 4, tabsH + editH - 2));
        SearchPanel.Window()->SetPosition(0, tabsH + editH);
        SearchPanel.SetBounds(side, std::max(h - tabsH - editH, 0));
    }
    PreviewPanel.Window()->SetPosition(side, 0);
    PreviewPanel.SetBounds(std::max(w - side, 0), h);
    // The toolbar is a window of its own placed in screen coordinates, so it does not follow the
    // panels by itself.
    PlaceToolbar();
}

void TQzPrintPreview::ShowSidePanel(bool Search)
{
    FSideShown = true;
    // The tab follows without its change running the switch a second time.
    const auto handler = std::exchange(SideTabs->OnChange, nullptr);
    SideTabs->SetItemIndex(Search ? 1 : 0);
    SideTabs->OnChange = handler;
    // Called directly, so the layout and the shading are brought up to date even when the wanted
    // tab was already selected.
    SideTabsChange();
}

void TQzPrintPreview::HideSidePanel()
{
    // The search box may have had the focus; the keys go back to the pages.
    const bool hadFocus = SearchEdit->Focused();
    // The focus had to be read before this point, because Layout now hides the search box.
    FSideShown = false;
    Layout();
    if (hadFocus && PreviewPanel.Window())
        PreviewPanel.Window()->SetFocus();
}

void TQzPrintPreview::SideTabsChange()
{
    // Set before Layout, which reads it to choose the panel to show. The focus is given only
    // afterwards, once the search box is visible.
    FSearchTab = SideTabs->ItemIndex() == 1;
    Layout();
    if (FSearchTab) {
        Controller->BlendPagesforSearch();
        SearchEdit->SetFocus();
    } else
        Controller->BlendPagesforSelection();
}

void TQzPrintPreview::Paginate(TQzDocument& Doc)
{
    // The margin rule must be in the document before its page bounds are worked out, or the pages
    // would be cut with the old margins.
    if (!MarginStyle.empty())
        Doc.ParseStyles(MarginStyle);
    Doc.GetPageBounds(Controller->Orientation, Controller->PageSize, 4);
    // A page width of 0 sends both sizes as 0, whatever the height is.
    const bool own = Doc.PageWidthMM == 0;
    Doc.GeneratePagesForPrint(own ? 0 : Doc.PageWidthMM, own ? 0 : Doc.PageHeightMM, Controller->ScaletoFit);
}

// Each report is parsed and paginated as a document of its own, so its styles do not reach the
// others and it begins on a new page. The recorded pages of the later ones are then appended to
// the first one's surface.
void TQzPrintPreview::Prepare(
    const std::vector<plat::String>& AReports, TQzDocument* ASourceDoc, const plat::String& AAdditionalStyle)
{
    Parent.SetCursor(plat::crAppStart);
    // The destructor puts the cursor back on every way out, an exception from parsing or from the
    // missing canvas class included.
    struct TCursorBack {
        plat::IHostWindow& W;
        ~TCursorBack() { W.SetCursor(plat::crDefault); }
    } back { Parent };
    // Kept without ownership for the next run from page setup, so the source document must outlive
    // the use of this frame.
    FSourceDoc = ASourceDoc;
    Reports = AReports;
    AdditionalStyle = AAdditionalStyle;
    TQzCanvasClass base = PreviewPanel.CanvasClass() ? PreviewPanel.CanvasClass() : QzDefaultCanvasClass;
    if (!base)
        throw plat::Exception(u"There is no canvas class to record the pages with");
    auto d = std::make_unique<TQzDocument>(base->PrintCanvasClass(), false);
    // The hooks are set before Parse, so that links and images can be resolved while the report is
    // read. Without a source document only the preview panel's URL hook is used.
    auto share = [this](TQzDocument& To, TQzDocument* From) {
        if (From) {
            To.OnGetUrl = From->OnGetUrl;
            To.OnGetImage = From->OnGetImage;
            To.OnGetParam = From->OnGetParam;
            To.Control = From->Control;
            To.SetCurrentFile(From->CurrentFile());
        } else
            To.OnGetUrl = PreviewPanel.OnGetURL;
    };
    share(*d, ASourceDoc);
    if (!AdditionalStyle.empty())
        d->ParseStyles(AdditionalStyle);
    // An empty list is treated as one empty report, so there is still a print document.
    d->Parse(Reports.empty() ? plat::String() : Reports.front());
    Paginate(*d);
    for (size_t i = 1; i < Reports.size(); ++i) {
        TQzDocument e(d->CanvasClass(), false);
        e.OnGetUrl = d->OnGetUrl;
        e.OnGetImage = d->OnGetImage;
        e.OnGetParam = d->OnGetParam;
        e.Control = d->Control;
        e.SetCurrentFile(d->CurrentFile());
        if (!AdditionalStyle.empty())
            e.ParseStyles(AdditionalStyle);
        e.Parse(Reports[i]);
        Paginate(e);
        // The later document lives for one pass of the loop, so its pages must be taken over here.
        // They are added only when both surfaces are recording canvases.
        auto* to = dynamic_cast<TQzMetaCanvas*>(d->Surface.get());
        auto* from = dynamic_cast<TQzMetaCanvas*>(e.Surface.get());
        if (to && from)
            to->AddPages(*from);
    }
    Controller->SetPrintDoc(std::move(d));
    Controller->GeneratePreview();
    Host.ProcessMessages();
    // A new run after page setup also returns to this zoom, whatever the user had chosen.
    Controller->SetZoom(100);
    // Serves the runs after page setup; on the first one there is no toolbar yet, and
    // CreateToolbar fills in the count.
    if (Toolbar)
        if (TElement* e = ElementById(Toolbar->Document(), u"pagecount"))
            e->SetInnerText(plat::IntToStr(Controller->PageCount()));
}

void TQzPrintPreview::PageSetupBtnClick()
{
    TQzDocument* doc = Controller->PrintDoc();
    if (!doc)
        return;
    plat::TPageSetup offered;
    offered.PaperName = Controller->PageSize.empty() ? plat::String(u"A4") : Controller->PageSize;
    // With no orientation chosen so far, the dialog starts from the document's own.
    offered.Landscape = Controller->Orientation == coLandscape
        || (Controller->Orientation == coDefault && doc->Orientation() == coLandscape);
    // PageMargins holds pixels in the CSS order: top, right, bottom, left.
    offered.MarginTop = PxToMM(doc->PageMargins[0]);
    offered.MarginRight = PxToMM(doc->PageMargins[1]);
    offered.MarginBottom = PxToMM(doc->PageMargins[2]);
    offered.MarginLeft = PxToMM(doc->PageMargins[3]);
    plat::TPageSetup chosen = offered;
    if (!Host.PageSetupDialog(chosen))
        return;
    // Once the dialog is accepted the orientation is fixed as one or the other and no longer
    // follows the document.
    Controller->Orientation = chosen.Landscape ? coLandscape : coPortrait;
    // The name is matched without regard to case, and the list's spelling is the one stored.
    for (const char16_t* size : kPageSizes)
        if (plat::LowerCase(chosen.PaperName) == plat::LowerCase(size))
            Controller->PageSize = size;
    // Untouched margins create no rule, so the document's own stay in force. When one differs by
    // more than 0.01 mm, all four are written: 10, 20, 10 and 20 mm give "38px 76px 38px 76px".
    auto differs = [](double A, double B) { return std::fabs(A - B) > 0.01; };
    if (differs(chosen.MarginTop, offered.MarginTop) || differs(chosen.MarginRight, offered.MarginRight)
        || differs(chosen.MarginBottom, offered.MarginBottom) || differs(chosen.MarginLeft, offered.MarginLeft))
        MarginStyle = u"@page {margin: " + plat::IntToStr(MMToPx(chosen.MarginTop)) + u"px "
            + plat::IntToStr(MMToPx(chosen.MarginRight)) + u"px " + plat::IntToStr(MMToPx(chosen.MarginBottom))
            + u"px " + plat::IntToStr(MMToPx(chosen.MarginLeft)) + u"px}";
    // Copies are passed because Prepare takes references and assigns them to these same members.
    // The doc pointer above must not be used after this.
    Prepare(std::vector<plat::String>(Reports), FSourceDoc, plat::String(AdditionalStyle));
}

void TQzPrintPreview::PreviewPanelElementClick(TElement* E)
{
    // The text under the press; a press that went on to move it (more than
    // a few pixels) is no edit.
    TQzMetaTextRec* r = Controller->MovingText();
    if (!E || !r || E->Tag() != u"img" || !Host.KeyPressed(plat::vk::Shift) || Controller->TextMovingEnabled)
        return;
    TQzTextEditForm form(Host);
    // The recorded text itself is handed over by reference, so a repaint is enough and nothing is
    // paginated again.
    if (form.Edit(*r))
        PreviewPanel.Repaint();
}

void TQzPrintPreview::EmailBtnClick()
{
    TQzDocument* doc = Controller->PrintDoc();
    if (!doc)
        return;
    TQzMailForm form(Host);
    if (!form.Execute())
        return;
    // The attachment goes to the preview's private folder (removed with
    // it), not beside the program, where others could read or swap it.
    const bool html = form.FormatCombo.Text() == u"HTML";
    // Any choice other than HTML is sent as PDF. The fixed name means that a later mail overwrites
    // the earlier attachment.
    const plat::String file = plat::UTF8ToString((TempFolder() / (html ? "report.htm" : "report.pdf")).string());
    if (html)
        doc->SaveToFileUTF8(file);
    else
        Controller->SaveToFile(u"PDF", file, plat::String());
    // Brings back the cursor that was set before, also when sending throws and the error passes on
    // to the caller.
    struct TBusy {
        plat::IHostWindow& W;
        plat::TCursor Was = W.Cursor();
        explicit TBusy(plat::IHostWindow& AW)
            : W(AW)
        {
            W.SetCursor(plat::crHourGlass);
        }
        ~TBusy() { W.SetCursor(Was); }
    } busy(Parent);
    // The account's texts go to the server as UTF-8, as they were typed.
    if (form.SendViaCombo.ItemIndex() == 1)
        SendMailSMTP(plat::StringToUTF8(form.SMTPServerEdit.Text()), plat::StringToUTF8(form.UserEdit.Text()),
            plat::StringToUTF8(form.PasswordEdit.Text()), form.PortEdit.Value(), form.FromEdit.Text(),
            form.ToCombo.Text(), form.SubjectEdit.Text(), form.BodyMemo.Text(), file, form.ConfirmBox.Checked(),
            nullptr, nullptr, MailOptions);
    else
        SendMailMAPI(Parent.Handle(), plat::StringToUTF8(form.ToCombo.Text()),
            plat::StringToUTF8(form.SubjectEdit.Text()), plat::StringToUTF8(form.BodyMemo.Text()),
            plat::StringToUTF8(file));
}

// Also called while a toolbar exists: the new one then replaces and destroys the old. The count
// and the label are filled in here because Prepare normally ran before there was a toolbar to show
// them.
void TQzPrintPreview::CreateToolbar()
{
    Toolbar = std::make_unique<TQzEditContextPanel>(Controller.get(), nullptr, &Host);
    Toolbar->Shadow = false;
    Toolbar->Opacity = 200;
    // Room for the fourteen buttons on one line.
    Toolbar->DefaultWidth = 560;
    for (CQzEditContextItem cls : { ItemClass<TQzPreviewThumb>(), ItemClass<TQzPreviewFind>(),
             ItemClass<TQzPreviewPrint>(), ItemClass<TQzPreviewPageSize>(), ItemClass<TQzPreviewMerge>(),
             ItemClass<TQzPreviewPageFirst>(), ItemClass<TQzPreviewItemPrevious>(), ItemClass<TQzPreviewPageNum>(),
             ItemClass<TQzPreviewItemNext>(), ItemClass<TQzPreviewPageLast>(), ItemClass<TQzPreviewBrowser>(),
             ItemClass<TQzPreviewSave>(), ItemClass<TQzPreviewColumnMode>(), ItemClass<TQzPreviewZoom>() })
        Toolbar->Add(cls);
    // Shown at a provisional place first, since PlaceToolbar needs the window's form to measure
    // it.
    Toolbar->Show(0, 0);
    if (TElement* e = ElementById(Toolbar->Document(), u"pagecount"))
        e->SetInnerText(plat::IntToStr(Controller->PageCount()));
    Controller->SetPageLabel(plat::IntToStr(Controller->Page() + 1));
    PlaceToolbar();
}

void TQzPrintPreview::PlaceToolbar()
{
    if (!Toolbar || !Toolbar->Window() || !Toolbar->Window()->Form())
        return;
    plat::IHostWindow& f = *Toolbar->Window()->Form();
    const plat::TRect b = f.BoundsRect();
    const int W = Parent.ClientWidth(), H = Parent.ClientHeight();
    // For a client area of 1200 x 800 and a toolbar of 560 x 40 this is 320, 734: half the spare
    // width, and a thirtieth of the height (26) left below.
    const plat::TPoint p = Parent.ClientToScreen(plat::TPoint(W / 2 - b.Width() / 2, H - b.Height() - H / 30));
    f.SetPosition(p.X, p.Y);
}

// Reached from the panels and from the window's key preview. A key that gets past the search box
// check is set to 0 at the end, even one without a command, so a second pass with it does nothing.
// The shift state is not looked at.
void TQzPrintPreview::PreviewPanelKeyDown(uint16_t& Key, plat::TShiftState)
{
    // The search box keeps its keys, but Escape.
    if (SearchEdit->Focused() && Key != plat::vk::Escape)
        return;
    TQzVCLPreviewController& c = *Controller;
    // How many sheets fit side by side at the present scale, from 1 to 10. The 0.1 forgives a
    // small shortfall: an area of 1640 at scale 1 with pages of 794 gives 1640 / 824 = 1.99, and
    // so 2.
    auto pagesAcross = [&c] {
        TQzDocument* d = c.PrintDoc();
        if (!d)
            return 1;
        const double n = c.PreviewArea().X / (c.PreviewScale() * (d->PageWidthPixels + 30)) + 0.1;
        return std::clamp(int(std::trunc(n)), 1, 10);
    };
    switch (Key) {
    case plat::vk::Escape:
        if (OnClose)
            OnClose();
        break;
    case plat::vk::End:
        c.SetPage(c.PageCount() - 1);
        break;
    case plat::vk::Home:
        c.SetPage(0);
        break;
    case plat::vk::Left:
    case plat::vk::Up:
        c.SetPage(c.Page() - 1);
        break;
    case plat::vk::Right:
    case plat::vk::Down:
        c.SetPage(c.Page() + 1);
        break;
    case 'F':
        c.ShowSearch();
        break;
    case 'P':
        c.Print();
        break;
    case 'S':
        c.SaveAs(u"PDF");
        break;
    case plat::vk::Add:
        // A negative zoom asks for that many pages across. With 3 across, this key asks for 2 (-2)
        // and Subtract for 4 (-4); with 1 across, the minimum keeps it at -1 instead of 0.
        c.SetZoom(std::min(1 - pagesAcross(), -1));
        break;
    case plat::vk::Subtract:
        c.SetZoom(-1 - pagesAcross());
        break;
    default:
        if (Key >= '1' && Key <= '9')
            c.SetZoom(-(Key - '0'));
        break;
    }
    Key = 0;
}

void TQzPrintPreview::SearchEditChange()
{
    const plat::String text = SearchEdit->Text();
    if (text.size() < 2) {
        // A search still waiting is dropped too, or it would fire after the text was cleared.
        StopTimer(FSearchTimer);
        Controller->SetSearchText({});
        return;
    }
    StartTimer(FSearchTimer, 800, &TQzPrintPreview::SearchTimerTimer);
}

void TQzPrintPreview::SearchTimerTimer()
{
    StopTimer(FSearchTimer);
    Controller->SetSearchText(SearchEdit->Text());
}

// Scroll events within a second of a page change are taken as its result and ignored. Later ones
// restart the wait, so the page is looked up half a second after the scrolling stops.
void TQzPrintPreview::PreviewPanelScroll()
{
    if (NowMs() - FPositionSetTime > 1000)
        StartTimer(FScrollTimer, 500, &TQzPrintPreview::ScrollTimerTimer);
}

void TQzPrintPreview::FrameResized()
{
    Layout();
    StartTimer(FResizeTimer, 500, &TQzPrintPreview::ResizeTimerTimer);
}

void TQzPrintPreview::ResizeTimerTimer()
{
    StopTimer(FResizeTimer);
    // Only column mode and a fit to pages depend on the panel's width. Setting the same zoom again
    // works the fit out anew, while a fixed scale is left alone.
    if (Controller->ColumnMode() || Controller->Zoom() < 0)
        Controller->SetZoom(Controller->Zoom());
}

void TQzPrintPreview::ScrollTimerTimer()
{
    StopTimer(FScrollTimer);
    TQzDocument* d = PreviewPanel.Document();
    if (!d)
        return;
    // The sheet is looked for at one point, 100 from the left and the top of the panel. If that
    // point is not on a page, the current page stays.
    TElement* e = d->GetElementAt(100, 100, u"div", {});
    if (!e || !e->HasClass(u"page"))
        return;
    // The sheet under the view becomes the current one without a scroll.
    const int page = plat::StrToIntDef(e->GetAttribute(u"page"), 0);
    // Put back after the call, so that following the user's scroll never counts as a page change
    // and mutes the next second of scrolling.
    const int64_t kept = FPositionSetTime;
    Controller->SetPageSilently(page);
    FPositionSetTime = kept;
    // The label is the sheet's id without its first four characters.
    Controller->SetPageLabel(e->GetAttribute(u"id").substr(4));
}

void TQzPrintPreview::LoadSettings()
{
    try {
        plat::TUserSettings s(kSettingsKey);
        // A missing value leaves the column mode as it is, instead of switching it off.
        if (s.ValueExists(u"COLUMNMODE"))
            Controller->SetColumnMode(s.ReadString(u"COLUMNMODE", u"0") == u"1");
    } catch (const plat::Exception&) {
        // Unreadable settings leave the defaults.
    }
}

void TQzPrintPreview::SaveSettings()
{
    plat::TUserSettings s(kSettingsKey);
    s.WriteString(u"COLUMNMODE", Controller->ColumnMode() ? u"1" : u"0");
    s.UpdateFile();
}

// ---- The window ----

TQzPreviewWindow::TQzPreviewWindow(plat::IWindowHost& AHost, int AWidth, int AHeight, const plat::String& ACaption)
    : FHost(AHost)
{
    // One bad dimension replaces both, so the proportions stay sensible.
    if (AWidth <= 0 || AHeight <= 0)
        AWidth = 1200, AHeight = 800;
    try {
        // A saved size wins over the caller's; a value that is missing or not a number leaves the
        // caller's in place.
        plat::TUserSettings s(kSettingsKey);
        AWidth = plat::StrToIntDef(s.ReadString(u"WIDTH", {}), AWidth);
        AHeight = plat::StrToIntDef(s.ReadString(u"HEIGHT", {}), AHeight);
        FSavedMaximized = s.ReadString(u"STATE", u"0") == u"2";
    } catch (const plat::Exception&) {
    }
    FWindow = FHost.CreateWindow(nullptr, AWidth, AHeight);
    FWindow->SetTitle(ACaption);
    const plat::TRect screen = FHost.WorkArea(plat::TPoint(0, 0));
    // Centred in the work area: 1200 x 800 in 1920 x 1040 starts 360 from its left and 120 from
    // its top.
    FWindow->SetPosition(screen.Left + (screen.Width() - AWidth) / 2, screen.Top + (screen.Height() - AHeight) / 2);
    FFrame = std::make_unique<TQzPrintPreview>(FHost, *FWindow);
    FFrame->LoadSettings();
    FFrame->OnClose = [this] { FWindow->SetVisible(false); };
    auto& e = FWindow->Events;
    e.OnResize = [this](plat::IHostWindow&) { FFrame->FrameResized(); };
    e.OnMove = [this](plat::IHostWindow&) { FFrame->PlaceToolbar(); };
    e.OnKeyPreview = [this](plat::IHostWindow&, uint16_t& K, plat::TShiftState S) { FFrame->PreviewPanelKeyDown(K, S); };
}

TQzPreviewWindow::~TQzPreviewWindow()
{
    // The frame goes first, because it holds a reference to the window and its destructor still
    // uses the host.
    FFrame.reset();
    FWindow.reset();
}

void TQzPreviewWindow::Show()
{
    FWindow->SetVisible(true);
    if (FSavedMaximized != FWindow->Maximized())
        FWindow->SetMaximized(FSavedMaximized);
    // Laid out once the window has its final state, so the toolbar made next is placed by the real
    // client size.
    FFrame->Layout();
    if (!FFrame->Toolbar)
        FFrame->CreateToolbar();
}

void TQzPreviewWindow::ShowModal()
{
    Show();
    // The modal run raises the window over the toolbar, a window of its
    // own: the toolbar is made again once the run has begun.
    uintptr_t again = 0;
    // The callback holds the local variable by reference, which works because this function does
    // not return before the run ends. It stops itself at the first call, and a window already
    // closed gets no new toolbar.
    again = FHost.SetTimer(1, [this, &again] {
        FHost.KillTimer(again);
        again = 0;
        if (FWindow->Visible())
            FFrame->CreateToolbar();
    });
    FHost.RunModal(*FWindow);
    // The window can close before the timer fires; left running, the timer would write to a
    // variable that no longer exists.
    if (again)
        FHost.KillTimer(again);
    FFrame->SaveSettings();
    plat::TUserSettings s(kSettingsKey);
    // The bounds outside the maximised state, so a window closed maximised still keeps its normal
    // size for later.
    const plat::TRect r = FWindow->RestoredBounds();
    s.WriteString(u"STATE", FWindow->Maximized() ? u"2" : u"0");
    s.WriteString(u"WIDTH", plat::IntToStr(r.Width()));
    s.WriteString(u"HEIGHT", plat::IntToStr(r.Height()));
    s.UpdateFile();
    // The toolbar is a separate window and would not vanish with the preview by itself.
    if (FFrame->Toolbar)
        FFrame->Toolbar->Hide();
}

void ShowPreviewWindow(TQzDocument* ADocument, const plat::String& AAdditionalStyle, const plat::String& ACaption,
    int AWidth, int AHeight)
{
    if (!ADocument)
        return;
    TQzPreviewWindow w(plat::WindowHost(), AWidth, AHeight, ACaption);
    // The HTML is taken with the default encoding set for the moment. The caller's value is put
    // back on both ways out, before the document is used as the source for links and images.
    const THtmlEncoding encoding = ADocument->Encoding;
    ADocument->Encoding = THtmlEncoding::heDefault;
    plat::String html;
    try {
        html = ADocument->OuterHTML();
    } catch (...) {
        ADocument->Encoding = encoding;
        throw;
    }
    ADocument->Encoding = encoding;
    w.Frame().Prepare(html, ADocument, AAdditionalStyle);
    w.ShowModal();
}

void ShowReportPreview(const plat::String& AReport, const plat::String& AAdditionalStyle, const plat::String& ACaption,
    int AWidth, int AHeight)
{
    TQzPreviewWindow w(plat::WindowHost(), AWidth, AHeight, ACaption);
    // With no source document, links are resolved through the preview panel's own hook alone.
    w.Frame().Prepare(AReport, nullptr, AAdditionalStyle);
    w.ShowModal();
}

namespace {

class TQzPreview : public IQzPreview {
public:
    void Show(TQzDocument* Document, const plat::String& AdditionalStyle, const plat::String& Caption, int Width,
        int Height) override
    {
        ShowPreviewWindow(Document, AdditionalStyle, Caption, Width, Height);
    }
    void ShowHTML(const plat::String& HTML, const plat::String& AdditionalStyle, const plat::String& Caption,
        int Width, int Height) override
    {
        ShowReportPreview(HTML, AdditionalStyle, Caption, Width, Height);
    }
};

} // namespace

void QzPreviewStartup()
{
    // A local static is initialised once, even with several threads calling, so later calls leave
    // the installed service in place.
    static const bool started = [] {
        QzPreview = std::make_shared<TQzPreview>();
        return true;
    }();
    (void)started;
}

} // namespace qz
