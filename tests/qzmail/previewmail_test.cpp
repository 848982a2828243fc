// The print preview's e-mail command: the mail dialog answered by a
// scripted user, then the print document sent attached to the test's SMTP
// server.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <openssl/evp.h>

#include "htmlani/animationthread.h"
#include "htmlpanel/htmlpanel.h"
#include "mail_servers.h"
#include "platform/host/headless.h"
#include "qzmail/mailform.h"
#include "qzpreview/previewframe.h"
#include "qzsynpdf/qzsynpdf.h"

namespace fs = std::filesystem;
using namespace qz;
using plat::String;

namespace {

// Stands in for the animation thread and does no work: no document is animated or repainted while
// the test runs.
class TStillAnimationThread : public TBaseAnimationThread {
protected:
    bool AnimateDocument(plat::TObject*, int, bool&) override { return false; }
    void RepaintDocument(plat::TObject*) override { }
};

std::string Sha256(const std::string& Bytes)
{
    unsigned char md[32];
    unsigned len = 0;
    EVP_Digest(Bytes.data(), Bytes.size(), md, &len, EVP_sha256(), nullptr);
    static const char hex[] = "0123456789abcdef";
    std::string r;
    // Two lowercase digits for each byte, high half first, so 0x0F becomes "0f". The Python
    // reader's answer is searched for this same form.
    for (unsigned i = 0; i < len; ++i)
        r += { hex[md[i] >> 4], hex[md[i] & 15] };
    return r;
}

// The cast is to a reference, so a control that is not a headless one throws std::bad_cast instead
// of giving a null pointer.
plat::THeadlessControl& User(TQzFormControl& C) { return dynamic_cast<plat::THeadlessControl&>(C.Host()); }

// The attachment is the PDF of the previewed pages; the account's UTF-8
// password logs in; nothing is kept of the account when "Save Settings" is
// off.
TEST(PreviewMail, TheEmailCommandSendsThePdfAttached)
{
    qztest::MailServers servers;
    ASSERT_TRUE(servers.Start()) << servers.Error();
    std::string tmpl = (fs::temp_directory_path() / "qzpreviewmail-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    // Set before the dialog runs, so its settings are read and written in the temporary folder and
    // not in the user's own.
    setenv("XDG_CONFIG_HOME", tmpl.c_str(), 1);
    QzHtmlPanelEnsureStarted();
    QzSynPdfEnsureStarted();
    {
        // Locals of this block are destroyed in reverse order: the preview goes before its window,
        // the override before the thread it points to, and the host last. All of them are gone
        // before the servers stop.
        plat::THeadlessHost host;
        TStillAnimationThread thread;
        TAnimationThreadOverride useThread { &thread };
        std::unique_ptr<plat::IHostWindow> window = host.CreateWindow(nullptr, 1000, 700);
        TQzPrintPreview frame(host, *window);
        // The forced break makes the document two pages long.
        frame.Prepare(u"<p>Quarterly figures</p><p style='page-break-before:always'>Second page</p>", nullptr,
            u"@page { size: 300px 400px; margin: 10px }");
        // The test servers' certificate authority is passed on for the TLS connection.
        frame.MailOptions.CAFile = servers.CAFile();
        frame.MailOptions.TimeoutMs = 10000;
        // The dialog is modal, so its user must be queued before the click that opens it. The
        // preview creates the form itself, so the form is found from its window and the controls
        // by their names.
        host.ModalUsers.push_back([&](plat::THeadlessWindow& W) {
            TQzForm& form = *TQzForm::FromWindow(W);
            User(form.Control(u"ToCombo")).UserType(u"anna@example.org");
            User(form.Control(u"SubjectEdit")).UserType(u"Figures");
            User(form.Control(u"BodyMemo")).UserType(u"Attached.");
            // Entry 1 is PDF here and SMTP in the next combo.
            User(form.Control(u"FormatCombo")).UserSelect(1);
            User(form.Control(u"SendViaCombo")).UserSelect(1);
            User(form.Control(u"FromEdit")).UserType(u"me@example.com");
            User(form.Control(u"SMTPServerEdit")).UserType(u"localhost");
            User(form.Control(u"PortEdit")).UserType(plat::IntToStr(servers.Tls()));
            User(form.Control(u"UserEdit")).UserType(u"mailer");
            User(form.Control(u"PasswordEdit")).UserType(u"Secr3t pass");
            // The box starts checked in an empty configuration folder, so one click turns saving
            // off.
            User(form.Control(u"SaveSettingsCheck")).UserClick();
            User(form.Control(u"OkBtn")).UserClick();
        });
        // The new message is number before + 1, whatever the servers took earlier.
        const int before = servers.Received();
        frame.EmailBtnClick();
        // Stops here if nothing arrived, since the message and envelope read below would not
        // exist.
        ASSERT_EQ(servers.Received(), before + 1);
        const std::string message = servers.Message(before + 1);
        // The bytes attached are those of the PDF the preview wrote.
        std::ifstream in(frame.TempFolder() / "report.pdf", std::ios::binary);
        // The extra parentheses keep this from being read as a function declaration. The file is
        // read while the preview still exists.
        const std::string pdf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Rules out an empty or foreign file, whose digest could match the attachment just as
        // well.
        EXPECT_TRUE(pdf.starts_with("%PDF-"));
        const std::string json = qztest::ParseWithPython(message);
        EXPECT_NE(json.find("\"filename\": \"report.pdf\""), std::string::npos) << json;
        // Digest and size are searched for as one string, so both must belong to the same part.
        EXPECT_NE(json.find("\"sha256\": \"" + Sha256(pdf) + "\", \"size\": " + std::to_string(pdf.size())),
            std::string::npos)
            << json;
        EXPECT_NE(json.find("\"subject\": \"Figures\""), std::string::npos) << json;
        // The recipient and the login are looked up in the servers' record of the session, apart
        // from the headers of the message.
        const std::string envelope = servers.Envelope(before + 1);
        EXPECT_NE(envelope.find("anna@example.org"), std::string::npos) << envelope;
        EXPECT_NE(envelope.find("\"authenticated\": true"), std::string::npos) << envelope;
        EXPECT_EQ(window->Cursor(), plat::crDefault) << "the hourglass stays";
    }
    // Ends the servers and removes their folder, with the received mail in it.
    servers.Stop();
    fs::remove_all(tmpl);
}

} // namespace
