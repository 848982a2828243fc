// The print preview window used to the end, as a person uses it: saving
// through the desktop's save dialog (a PDF, a CSV file), e-mailing the pages
// through the mail dialog to a local SMTP server, printing through the
// desktop's print dialog to a file, and closing the window and opening
// another. What comes out is read back with the tools a person has
// (pdfinfo, pdftotext, Python's csv). QZ_SHOT_DIR, when set, receives the
// dialogs' pictures for a person to look at.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "mail_servers.h"
#include "platform/graphics/imagecodecs.h"
#include "platform/host/gtk/gtkhost.h"
#include "platform/settings/usersettings.h"
#include "qzcanvas/record/metacanvas.h"
#include "qzcanvas/record/metapage.h"
#include "qzeditcontext/contextpanel.h"
#include "qzeditcore/editservices.h"
#include "qzmail/mailsettings.h"
#include "qzpreview/previewitems.h"
#include "qzpreview/qzpreview.h"
#include "qzsynpdf/qzsynpdf.h"
#include "windowtest.h"
// Last: X11's macros would clash with the names above.
#include <gdk/gdkx.h>

namespace fs = std::filesystem;

namespace qz {
namespace {

// A table long enough for several pages (the CSV export writes the first
// table): each row a name and a figure.
const int kRows = 40;
const char16_t* const kPageStyle = u"@page { size: 300px 400px; margin: 10px } body { font: 12pt 'DejaVu Sans' }";

std::string RowName(int I) { return "Row " + std::to_string(I); }
std::string RowFigure(int I) { return std::to_string(I * 7) + " units"; }

plat::String Rows()
{
    plat::String html = u"<table>";
    for (int i = 1; i <= kRows; ++i)
        html += u"<tr><td>" + plat::UTF8ToString(RowName(i)) + u"</td><td>" + plat::UTF8ToString(RowFigure(i))
            + u"</td></tr>";
    return html + u"</table>";
}

// The texts each recorded page draws, in the order it draws them.
std::vector<std::vector<std::string>> RecordedTexts(TQzPreviewController& C)
{
    std::vector<std::vector<std::string>> pages;
    for (int i = 0; i < C.PageCount(); ++i) {
        auto& page = dynamic_cast<TQzPageMeta&>(*C.PrintDoc()->Surface->GetPage(i));
        std::vector<std::string> texts;
        for (int r = 0; r < page.Meta()->Count(); ++r)
            if (auto* t = dynamic_cast<TQzMetaTextRec*>(page.Meta()->GetRec(r)))
                if (const plat::String w = plat::Trim(t->Text); !w.empty())
                    texts.push_back(plat::StringToUTF8(w));
        pages.push_back(texts);
    }
    return pages;
}

// Standard output of a command line (its exit status in ExitCode).
std::string Shell(const std::string& Command, int* ExitCode = nullptr)
{
    std::string out;
    FILE* p = popen(Command.c_str(), "r");
    if (!p)
        return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    const int status = pclose(p);
    if (ExitCode)
        *ExitCode = status;
    return out;
}

std::string Quoted(const fs::path& P) { return "'" + P.string() + "'"; }

// Debian's own, which the SMTP servers run on too.
std::string Python() { return Quoted(QZMAIL_PYTHON) + " "; }

int PdfPages(const fs::path& Pdf)
{
    const std::string info = Shell("pdfinfo " + Quoted(Pdf) + " 2>&1");
    const size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

// The texts of each page of a PDF, pdftotext's form feeds splitting them.
std::vector<std::string> PdfPageTexts(const fs::path& Pdf)
{
    std::vector<std::string> pages;
    std::stringstream all(Shell("pdftotext -layout " + Quoted(Pdf) + " - 2>/dev/null"));
    std::string page;
    while (std::getline(all, page, '\f'))
        pages.push_back(page);
    return pages;
}

// The PDF has the recorded pages, each holding its page's texts in order.
void ExpectPagesIn(const fs::path& Pdf, const std::vector<std::vector<std::string>>& Recorded)
{
    EXPECT_EQ(PdfPages(Pdf), int(Recorded.size())) << Shell("pdfinfo " + Quoted(Pdf) + " 2>&1");
    const std::vector<std::string> pages = PdfPageTexts(Pdf);
    ASSERT_GE(pages.size(), Recorded.size());
    for (size_t i = 0; i < Recorded.size(); ++i) {
        size_t at = 0;
        for (const std::string& t : Recorded[i]) {
            const size_t found = pages[i].find(t, at);
            EXPECT_NE(found, std::string::npos) << "page " << i + 1 << " lacks \"" << t << "\" after " << at << ":\n"
                                                << pages[i];
            if (found != std::string::npos)
                at = found + t.size();
        }
    }
}

void Shot(const char* Name)
{
    if (const char* dir = std::getenv("QZ_SHOT_DIR"))
        std::ofstream(std::string(dir) + "/" + Name, std::ios::binary)
            << plat::EncodePNG(CaptureScreen(plat::TRect(0, 0, 1280, 1024)));
}

// Runs User from the loop of the modal dialog titled Title once it shows,
// with the keyboard given to it; false in Asked when it did not show within
// ten seconds. Looking for it must not run the loop: the dialog's own loop
// starts from inside the one that looks.
struct TModalUser {
    std::string Title;
    std::function<void()> User;
    bool Asked = false;
    int Tries = 50;
};

void WhileModal(TModalUser& U)
{
    g_timeout_add(
        200,
        +[](gpointer p) -> gboolean {
            auto& u = *static_cast<TModalUser*>(p);
            const std::string search = "xdotool search --onlyvisible --name '^" + u.Title + "$'";
            if (std::system((search + " >/dev/null 2>&1").c_str()) != 0)
                return --u.Tries > 0 ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
            u.Asked = true;
            Xdo(search.substr(8) + " windowfocus --sync %1");
            Pump(300);
            u.User();
            // A dialog that stayed (it refused what was typed) is
            // cancelled, so that the test fails instead of waiting.
            g_timeout_add(
                8000,
                +[](gpointer t) -> gboolean {
                    std::unique_ptr<std::string> search(static_cast<std::string*>(t));
                    std::system((*search + " windowfocus --sync %1 key Escape >/dev/null 2>&1").c_str());
                    return G_SOURCE_REMOVE;
                },
                new std::string(search));
            return G_SOURCE_REMOVE;
        },
        &U);
}

TElement* ById(TQzDocument* D, const plat::String& Id)
{
    for (TElement* e = D; e; e = e->NextElement())
        if (e->GetAttribute(u"id") == Id)
            return e;
    return nullptr;
}

void ClickAt(const plat::TPoint& P)
{
    Xdo("mousemove --sync " + std::to_string(P.X) + " " + std::to_string(P.Y));
    Xdo("click 1");
}

// Every test works in a folder of its own, with settings of its own.
class PreviewUser : public testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "qzpreviewuser-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        Folder = tmpl;
        fs::create_directories(Folder / "config");
        // The keyring (when one runs) stays the session's.
        setenv("XDG_CONFIG_HOME", (Folder / "config").c_str(), 1);
        // The program runs in the folder: the save dialog opens there (a
        // full path typed would race the dialog's completion of it), and
        // so does "Print to File" without a documents folder.
        Was = fs::current_path();
        fs::current_path(Folder);
        QzSynPdfEnsureStarted();
    }
    void TearDown() override
    {
        fs::current_path(Was);
        std::error_code ec;
        fs::remove_all(Folder, ec);
    }

    // The window on the sheets, shown, with the keyboard's focus.
    void Open()
    {
        Window = std::make_unique<TQzPreviewWindow>(Gtk(), 900, 640, u"Print Preview");
        TQzPrintPreview& f = Window->Frame();
        f.Prepare(Rows(), nullptr, kPageStyle);
        ASSERT_GE(f.Controller->PageCount(), 3);
        Recorded = RecordedTexts(*f.Controller);
        Window->Show();
        ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(plat::GtkLayoutOf(*f.PreviewPanel.Window())); }));
        Pump(300);
        f.PreviewPanel.Window()->SetFocus();
        Xdo("windowfocus --sync " + std::to_string(Xid(Window->Window())));
        ASSERT_TRUE(PumpUntil([&] { return f.PreviewPanel.Window()->Focused(); }));
    }
    void Close()
    {
        if (Window && Window->Frame().Toolbar)
            Window->Frame().Toolbar->Hide();
        Window.reset();
    }
    static unsigned long Xid(plat::IHostWindow& W)
    {
        return gdk_x11_window_get_xid(gtk_widget_get_window(gtk_widget_get_toplevel(plat::GtkWidgetOf(W))));
    }

    // "S" and the file's name typed into the save dialog (which shows the
    // file's folder).
    void SaveAs(const fs::path& File, const char* ShotName)
    {
        TModalUser user;
        user.Title = "Save";
        user.User = [&] {
            Xdo("key ctrl+a");
            Xdo("type --delay 5 " + Quoted(File.filename()));
            Shot(ShotName);
            // The name entry takes the typed text in before Return (its
            // completion runs after the keys).
            Pump(500);
            Xdo("key Return");
        };
        WhileModal(user);
        Xdo("key s");
        if (!PumpUntil([&] { return fs::exists(File); }, 12000)) {
            Shot("not-saved.png");
            ADD_FAILURE() << "nothing saved";
        }
        EXPECT_TRUE(user.Asked) << "no save dialog";
    }

    fs::path Folder, Was;
    std::unique_ptr<TQzPreviewWindow> Window;
    std::vector<std::vector<std::string>> Recorded;
};

TEST_F(PreviewUser, SavesThePagesAsPdf)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const fs::path pdf = Folder / "sheets.pdf";
    SaveAs(pdf, "save-pdf.png");
    ExpectPagesIn(pdf, Recorded);
    Close();
}

// A name ending in .csv saves the table as CSV whatever the key asked for:
// UTF-16 with one byte-order mark to decode, tab-separated rows.
TEST_F(PreviewUser, SavesTheTableAsCsv)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const fs::path csv = Folder / "sheets.csv";
    SaveAs(csv, "save-csv.png");
    const fs::path script = Folder / "read.py";
    std::ofstream(script) << "import csv, io, sys\n"
                             "data = open(sys.argv[1], 'rb').read()\n"
                             "text = data.decode('utf-16')\n"
                             "assert not text.startswith('\\ufeff'), 'two byte-order marks'\n"
                             "for row in csv.reader(io.StringIO(text, newline=''), delimiter='\\t'):\n"
                             "    print('|'.join(row))\n";
    int status = 0;
    const std::string rows = Shell(Python() + Quoted(script) + " " + Quoted(csv) + " 2>&1", &status);
    EXPECT_EQ(status, 0) << rows;
    std::string expected;
    for (int i = 1; i <= kRows; ++i)
        expected += RowName(i) + "|" + RowFigure(i) + "\n";
    EXPECT_EQ(rows, expected);
    Close();
}

// The toolbar's Save list, "E-Mail": the dialog opens with the account kept
// from before (its password in the keyring); the user types the
// recipient and the subject and presses Return. The message arrives with
// the pages attached as a PDF.
TEST_F(PreviewUser, EmailsThePagesAsPdf)
{
    qztest::MailServers servers;
    ASSERT_TRUE(servers.Start()) << servers.Error();
    {
        TQzMailFormSettings kept;
        kept.Format = 1;
        kept.SendVia = 1;
        kept.From = u"me@example.com";
        kept.SMTPServer = u"localhost";
        kept.SMTPPort = servers.Tls();
        kept.SMTPUser = u"mailer";
        kept.SMTPPassword = u"Secr3t pass";
        kept.Save();
    }
    ASSERT_NO_FATAL_FAILURE(Open());
    TQzPrintPreview& f = Window->Frame();
    f.MailOptions.CAFile = servers.CAFile();
    f.MailOptions.TimeoutMs = 10000;
    TQzPreviewSave* save = nullptr;
    for (int i = 0; i < f.Toolbar->Count() && !save; ++i)
        save = dynamic_cast<TQzPreviewSave*>(f.Toolbar->GetItem(i));
    ASSERT_NE(save, nullptr);
    TElement* button = ById(f.Toolbar->Document(), u"save");
    ASSERT_NE(button, nullptr);
    ClickAt(f.Toolbar->DocumentToScreen(plat::TPoint(button->PageX() + 8, button->PageY() + 8)));
    ASSERT_TRUE(PumpUntil([&] { return save->SubmenuShown(); })) << "no Save list";
    TElement* email = nullptr;
    for (TElement* e = save->Submenu()->Document(); e && !email; e = e->NextElement())
        if (e->GetAttribute(u"ext") == u"E-Mail")
            email = e;
    ASSERT_NE(email, nullptr);
    Shot("save-list.png");

    const int before = servers.Received();
    TModalUser user;
    user.Title = "Send Mail";
    bool shownWithDialog = false;
    user.User = [&] {
        shownWithDialog = save->SubmenuShown();
        Xdo("type --delay 5 anna@example.org");
        // Return with the subject empty asks for it and moves there.
        Xdo("key Return");
        Xdo("type --delay 5 Figures");
        Shot("mail-dialog.png");
        Xdo("key Return");
    };
    WhileModal(user);
    ClickAt(save->Submenu()->DocumentToScreen(plat::TPoint(email->PageX() + 8, email->PageY() + 6)));
    EXPECT_FALSE(shownWithDialog) << "the Save list covers the mail dialog";
    ASSERT_TRUE(PumpUntil([&] { return servers.Received() > before; }, 15000)) << "no message arrived";
    EXPECT_TRUE(user.Asked) << "no mail dialog";
    const std::string envelope = servers.Envelope(before + 1);
    EXPECT_NE(envelope.find("anna@example.org"), std::string::npos) << envelope;
    // The attachment, taken out of the message by Python's e-mail parser.
    const fs::path eml = Folder / "mail.eml", pdf = Folder / "attached.pdf";
    std::ofstream(eml, std::ios::binary) << servers.Message(before + 1);
    const fs::path script = Folder / "attachment.py";
    std::ofstream(script) << "import email, email.policy, sys\n"
                             "m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)\n"
                             "print(m['Subject'])\n"
                             "for part in m.iter_attachments():\n"
                             "    print(part.get_filename())\n"
                             "    open(sys.argv[2], 'wb').write(part.get_content())\n";
    const std::string parsed = Shell(Python() + Quoted(script) + " " + Quoted(eml) + " " + Quoted(pdf) + " 2>&1");
    EXPECT_EQ(parsed, "Figures\nreport.pdf\n");
    ExpectPagesIn(pdf, Recorded);
    Close();
    servers.Stop();
}

// "P", then in the desktop's print dialog the printer "Print to File"
// picked with the mouse, and Return: the file the dialog names by
// default (output.pdf in the documents folder, else the current one) holds
// the pages.
TEST_F(PreviewUser, PrintsThePagesToAFile)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
    const fs::path pdf = (documents ? fs::path(documents) : Folder) / "output.pdf";
    std::error_code ec;
    fs::remove(pdf, ec);
    TModalUser user;
    user.Title = "Print";
    user.User = [&] {
        Shot("print-dialog.png");
        // The printer's row, clicked where the dialog lists it, then
        // Return on it: the dialog prints with the printer activated.
        Xdo("search --onlyvisible --name '^Print$' mousemove --window %1 80 90 click 1");
        Pump(500);
        Shot("print-to-file.png");
        Xdo("key Return");
    };
    WhileModal(user);
    Xdo("key p");
    EXPECT_TRUE(PumpUntil([&] { return fs::exists(pdf) && PdfPages(pdf) > 0; }, 15000)) << "nothing printed";
    EXPECT_TRUE(user.Asked) << "no print dialog";
    EXPECT_EQ(PdfPages(pdf), int(Recorded.size()));
    Close();
    fs::remove(pdf, ec);
}

// A window manager's close button: the window is asked to close (the
// virtual display has no window manager to ask it).
void AskToClose(unsigned long Xid)
{
    Display* d = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    XEvent e {};
    e.xclient.type = ClientMessage;
    e.xclient.window = Xid;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, Xid, False, NoEventMask, &e);
    XFlush(d);
}

// The editors' preview service on the program's display: closed by its
// close button, the preview returns to the program, and a second one
// opens and shows its first page (closed with Escape).
TEST_F(PreviewUser, ClosingThePreviewKeepsTheProgramAndAnotherOpens)
{
    Gtk();
    QzPreviewStartup();
    plat::IWindowHost* was = plat::SetWindowHost(&Gtk());
    TQzDocument doc(QzDefaultCanvasClass, false);
    doc.ParseStyles(kPageStyle);
    doc.Parse(Rows());
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        TModalUser user;
        user.Title = "Print Preview";
        uint32_t paper = 0, desk = 0;
        bool toolbarAbove = false;
        user.User = [&] {
            Pump(500);
            const unsigned long xid = std::strtoul(
                Shell("xdotool search --onlyvisible --name '^Print Preview$'").c_str(), nullptr, 10);
            XWindowAttributes a {};
            Display* d = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
            XGetWindowAttributes(d, xid, &a);
            // The first sheet's paper, on the desk at the window's top left
            // (where no side panel shows).
            desk = CaptureScreen(plat::TRect(a.x + 10, a.y + 10, a.x + 11, a.y + 11)).Pixel(0, 0) & 0xFFFFFF;
            paper = CaptureScreen(plat::TRect(a.x + 60, a.y + 80, a.x + 61, a.y + 81)).Pixel(0, 0) & 0xFFFFFF;
            // The toolbar: a low window stacked above the preview, in its
            // lower half.
            ::Window root = 0, parent = 0, *children = nullptr;
            unsigned n = 0;
            XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n);
            bool above = false;
            for (unsigned i = 0; i < n; ++i) {
                XWindowAttributes c {};
                if (children[i] == xid)
                    above = true;
                else if (above && XGetWindowAttributes(d, children[i], &c) && c.map_state == IsViewable
                    && c.height < 100 && c.y > a.y + a.height / 2 && c.y < a.y + a.height && c.x > a.x)
                    toolbarAbove = true;
            }
            if (children)
                XFree(children);
            Shot(round == 1 ? "preview-first.png" : "preview-second.png");
            if (round == 1)
                AskToClose(xid);
            else
                Xdo("key Escape");
        };
        WhileModal(user);
        ShowDocumentPreview(&doc, plat::String(), u"Print Preview", 900, 640);
        EXPECT_TRUE(user.Asked) << "no preview window";
        EXPECT_EQ(paper, 0xFFFFFFu) << "no page shown";
        EXPECT_NE(desk, 0xFFFFFFu) << "a hidden side panel shows";
        EXPECT_TRUE(toolbarAbove) << "the toolbar is under the window";
        Pump(300);
        EXPECT_EQ(Shell("xdotool search --onlyvisible --name '^Print Preview$'"), "") << "still shown";
    }
    plat::SetWindowHost(was);
}

} // namespace
} // namespace qz
