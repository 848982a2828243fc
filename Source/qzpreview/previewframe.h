#pragma once
// The print preview on the screen: a frame inside a window of the host
// with the preview panel, a side panel (thumbnails or the search box and
// its results, under their two tabs, with a button that closes it) and
// the floating toolbar; the controller bound to it, which
// runs the host's print, page setup and save dialogs and the browser; the
// modal preview window; and the preview service the editors reach through
// the editor core's slot.

#include <filesystem>
#include <memory>
#include <vector>

#include "htmlpanel/panel.h"
#include "platform/host/host.h"
#include "qzmail/smtp.h"
#include "qzpreview/controller.h"

namespace qz {

class TQzEditContextPanel;
class TQzPrintPreview;

class TQzVCLPreviewController : public TQzPreviewController {
public:
    explicit TQzVCLPreviewController(TQzPrintPreview& AOwner);
    // Notes the time (the user's own scrolling does not move the page
    // label for a second after) and shows the sheet number.
    void ChangePage(int Value, bool ChangeRow) override;
    // The selection and order, then the host's print dialog and the pages.
    void Print() override;
    void PageSetup() override;
    // "E-Mail" asks for the mail dialog; other formats ask for a file name
    // with the format's filter shown first.
    void SaveAs(const plat::String& AFormat) override;
    // The print document as HTML in a private temporary folder, opened by
    // the desktop.
    void OpenBrowser() override;
    void ShowSearch() override;
    void ShowThumbnails() override;
    void SetPageLabel(const plat::String& PageLabel);

    TQzPrintPreview& FOwner;
};

class TQzPrintPreview : public plat::TObject {
public:
    // Fills Parent (a window of Host).
    TQzPrintPreview(plat::IWindowHost& AHost, plat::IHostWindow& AParent);
    ~TQzPrintPreview() override;

    // The reports (or a document's HTML) paginated into one print document,
    // in order; ASourceDoc (may be nil) resolves their links and images.
    void Prepare(const std::vector<plat::String>& AReports, TQzDocument* ASourceDoc, const plat::String& AAdditionalStyle);
    void Prepare(const plat::String& AReport, TQzDocument* ASourceDoc, const plat::String& AAdditionalStyle)
    {
        Prepare(std::vector<plat::String> { AReport }, ASourceDoc, AAdditionalStyle);
    }
    // The host's page setup on the print document's orientation, paper and
    // margins; a changed choice paginates again.
    void PageSetupBtnClick();
    // A Shift-click on a text of a page (that did not move it) edits that
    // recorded text in the "Text Editor" dialog.
    void PreviewPanelElementClick(TElement* E);
    // The mail dialog, then the print document (PDF or HTML, as chosen)
    // sent attached by SMTP or handed to the desktop's mail program.
    // Errors of sending pass on.
    void EmailBtnClick();
    void CreateToolbar();
    // Centred near the bottom of the frame.
    void PlaceToolbar();
    // The keys of the preview (for the whole window through its key
    // preview): paging, zoom, find, print, save, Escape.
    void PreviewPanelKeyDown(uint16_t& Key, plat::TShiftState Shift);
    // Sizes the panels to the parent's client area.
    void Layout();
    // Opens the side panel (when closed) on the thumbnails or the search
    // tab, as the tabs themselves do.
    void ShowSidePanel(bool Search);
    // The side panel's close button.
    void HideSidePanel();
    // The user picked a tab: thumbnails shade the pages not printed,
    // search the pages without a hit, and the search box takes the keys.
    void SideTabsChange();
    bool SidePanelShown() const { return FSideShown; }
    bool SearchShown() const { return FSideShown && FSearchTab; }
    // The search box changed: fewer than 2 characters clear the search at
    // once, more start the 800 ms timer.
    void SearchEditChange();
    void SearchTimerTimer();
    void ScrollTimerTimer();
    void PreviewPanelScroll();
    // The frame's size changed: laid out again at once, and a fit to the
    // pages refitted 500 ms after the last change.
    void FrameResized();
    void ResizeTimerTimer();
    void LoadSettings();
    void SaveSettings();
    // The folder the browser file goes to; made on first use, removed with
    // the frame.
    std::filesystem::path TempFolder();

    plat::IWindowHost& Host;
    plat::IHostWindow& Parent;
    TQzPanel PreviewPanel, ThumbPanel, SearchPanel;
    std::unique_ptr<plat::IHostControl> SearchEdit, SideTabs, LeftCloseBtn;
    std::unique_ptr<TQzEditContextPanel> Toolbar;
    std::unique_ptr<TQzVCLPreviewController> Controller;
    // How the e-mail command reaches the SMTP server (trusted
    // certificates, a local relay without TLS).
    TQzSMTPOptions MailOptions;
    // The "@page" margin rule made by page setup.
    plat::String MarginStyle;
    plat::String AdditionalStyle;
    std::vector<plat::String> Reports;
    // Closes the window the frame is in (Escape).
    std::function<void()> OnClose;
    int64_t FPositionSetTime = 0;
    // The side panel's width.
    int SideWidth = 358;

private:
    // Paginates Doc with the page setup's orientation, size and margins.
    void Paginate(TQzDocument& Doc);
    void StartTimer(uintptr_t& Timer, int Ms, void (TQzPrintPreview::*Proc)());
    void StopTimer(uintptr_t& Timer);

    TQzDocument* FSourceDoc = nullptr;
    bool FSideShown = false, FSearchTab = false;
    uintptr_t FSearchTimer = 0, FScrollTimer = 0, FResizeTimer = 0;
    std::filesystem::path FTempFolder;
};

// The modal preview window: the frame filling it, its settings (column
// mode, size and maximised state) read when made and kept when closed.
class TQzPreviewWindow {
public:
    TQzPreviewWindow(plat::IWindowHost& AHost, int AWidth, int AHeight, const plat::String& ACaption);
    ~TQzPreviewWindow();
    // Shows the window in its kept state, with the toolbar.
    void Show();
    // Show, then modally until the window closes; the settings are kept.
    void ShowModal();
    plat::IHostWindow& Window() { return *FWindow; }
    TQzPrintPreview& Frame() { return *FFrame; }

private:
    plat::IWindowHost& FHost;
    std::unique_ptr<plat::IHostWindow> FWindow;
    std::unique_ptr<TQzPrintPreview> FFrame;
    bool FSavedMaximized = false;
};

// The document (its HTML) or a report in the modal preview window; a size
// that is not positive gives 1200 x 800.
void ShowPreviewWindow(TQzDocument* ADocument, const plat::String& AAdditionalStyle, const plat::String& ACaption,
    int AWidth, int AHeight);
void ShowReportPreview(const plat::String& AReport, const plat::String& AAdditionalStyle, const plat::String& ACaption,
    int AWidth, int AHeight);

// Installs the preview as the editor core's preview service (once).
void QzPreviewStartup();

} // namespace qz
