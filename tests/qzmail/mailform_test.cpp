// The mail dialog answered by a scripted user on the headless host: the
// required fields keep it open with the right message, and its entries
// come back on the next run. The SMTP password (kept in the keyring) is
// tested beside a keyring in tests/keyring.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/host/headless.h"
#include "qzmail/mailform.h"

namespace fs = std::filesystem;
using namespace qz;
using plat::String;

namespace {

plat::THeadlessControl& User(TQzFormControl& C) { return dynamic_cast<plat::THeadlessControl&>(C.Host()); }

class MailForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "qzmailform-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        Folder = tmpl;
        setenv("XDG_CONFIG_HOME", Folder.c_str(), 1);
    }
    void TearDown() override
    {
        plat::SetWindowHost(Saved);
        fs::remove_all(Folder);
    }
    std::string SettingsText() const
    {
        std::ifstream f(Folder / "quillon" / "settings.ini", std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    // One run of the dialog: User fills it in and presses OK or Cancel.
    bool Run(std::function<void(TQzMailForm&)> AUser)
    {
        TQzMailForm form(Host);
        Host.ModalUsers.push_back([&](plat::THeadlessWindow&) { AUser(form); });
        return form.Execute();
    }

    plat::THeadlessHost Host;
    plat::IWindowHost* Saved = plat::SetWindowHost(&Host);
    fs::path Folder;
};

// OK checks the fields in order and stops at the first empty one: a combo
// tells in a message box, an edit in the red label; the account page is
// checked only when sending by SMTP, and then it is shown.
TEST_F(MailForm, OkKeepsTheDialogOpenUntilTheRequiredFieldsAreFilled)
{
    const struct {
        const char* Name;
        String To, Subject;
        int SendVia;
        String Password;
        String Box, Label;
        int Page;
    } cases[] = {
        { "no recipient", u"", u"Report", 0, u"", u"Field To is required", u"", 0 },
        { "subject of blanks", u"a@example.com", u"   ", 0, u"", u"", u"Field Subject is required", 0 },
        { "SMTP without account", u"a@example.com", u"Report", 1, u"", u"", u"Field From is required", 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Host.MessagesShown.clear();
        bool stayed = false;
        String label;
        int page = -1;
        const bool ok = Run([&](TQzMailForm& f) {
            User(f.ToCombo).UserType(c.To);
            User(f.SubjectEdit).UserType(c.Subject);
            User(f.SendViaCombo).UserSelect(c.SendVia);
            User(f.OkBtn).UserClick();
            stayed = f.Form.Showing() && f.Form.Window().Visible();
            label = f.ErrorLabel.Caption();
            page = f.ActivePage();
            User(f.CancelBtn).UserClick();
        });
        EXPECT_FALSE(ok);
        EXPECT_TRUE(stayed);
        EXPECT_EQ(label, c.Label);
        EXPECT_EQ(Host.MessagesShown, c.Box.empty() ? std::vector<String> {} : std::vector<String> { c.Box });
        EXPECT_EQ(page, c.Page);
    }
    // By SMTP an empty password alone keeps it open; by the mail program
    // the account page is not looked at.
    String label;
    EXPECT_FALSE(Run([&](TQzMailForm& f) {
        User(f.ToCombo).UserType(u"a@example.com");
        User(f.SubjectEdit).UserType(u"Report");
        User(f.SendViaCombo).UserSelect(1);
        User(f.FromEdit).UserType(u"me@example.com");
        User(f.SMTPServerEdit).UserType(u"mail.example.com");
        User(f.UserEdit).UserType(u"me");
        User(f.OkBtn).UserClick();
        label = f.ErrorLabel.Caption();
        User(f.CancelBtn).UserClick();
    }));
    EXPECT_EQ(label, u"Field Password is required");
    EXPECT_TRUE(Run([&](TQzMailForm& f) {
        User(f.ToCombo).UserType(u"a@example.com");
        User(f.SubjectEdit).UserType(u"Report");
        User(f.OkBtn).UserClick();
    }));
}

// A new recipient joins the list offered next time; the choices come back;
// unchecking "Save Settings" keeps the earlier account in the file but
// does not load it again.
TEST_F(MailForm, EntriesComeBackOnTheNextRun)
{
    ASSERT_TRUE(Run([](TQzMailForm& f) {
        EXPECT_TRUE(f.SaveSettingsCheck.Checked()) << "a first run keeps the account";
        User(f.ToCombo).UserType(u"anna@example.org");
        User(f.SubjectEdit).UserType(u"Quarter \u00e9t\u00e9");
        User(f.BodyMemo).UserType(u"not kept");
        User(f.FormatCombo).UserSelect(1);
        User(f.FromEdit).UserType(u"Me <me@example.com>");
        User(f.SMTPServerEdit).UserType(u"mail.example.com");
        User(f.PortEdit).UserType(u"587");
        User(f.OkBtn).UserClick();
    }));
    ASSERT_TRUE(Run([](TQzMailForm& f) {
        EXPECT_EQ(f.ToCombo.Items(), std::vector<String> { u"anna@example.org" });
        EXPECT_EQ(f.ToCombo.Text(), u"anna@example.org");
        EXPECT_EQ(f.SubjectEdit.Text(), u"Quarter \u00e9t\u00e9");
        EXPECT_EQ(f.BodyMemo.Text(), u"");
        EXPECT_EQ(f.FormatCombo.Text(), u"PDF");
        EXPECT_EQ(f.FromEdit.Text(), u"Me <me@example.com>");
        EXPECT_EQ(f.PortEdit.Value(), 587);
        User(f.ToCombo).UserType(u"ben@example.org");
        User(f.SaveSettingsCheck).UserClick();
        User(f.OkBtn).UserClick();
    }));
    EXPECT_FALSE(Run([](TQzMailForm& f) {
        EXPECT_EQ(f.ToCombo.Items(), (std::vector<String> { u"anna@example.org", u"ben@example.org" }));
        EXPECT_FALSE(f.SaveSettingsCheck.Checked());
        EXPECT_EQ(f.FromEdit.Text(), u"");
        EXPECT_EQ(f.PortEdit.Value(), 25);
        User(f.CancelBtn).UserClick();
    }));
    const std::string text = SettingsText();
    EXPECT_NE(text.find("SAVE=FALSE"), std::string::npos) << text;
    EXPECT_NE(text.find("mail.example.com"), std::string::npos) << text;
}

} // namespace
