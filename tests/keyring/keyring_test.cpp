// The password of the mail settings in a real keyring (gnome-keyring on a
// session bus of the test's own, see with_keyring.sh), and in a session
// without one. CTest runs the RealKeyring tests under the keyring and the
// NoKeyring tests with a session bus address that leads nowhere.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/host/headless.h"
#include "platform/settings/secrets.h"
#include "platform/settings/usersettings.h"
#include "qzmail/mailform.h"
#include "qzmail/mailsettings.h"

using namespace plat;
using qz::TQzMailFormSettings;
namespace fs = std::filesystem;

namespace {

const String kKey = u"Quillon\\QZEMAILFORM", kName = u"SMTPPASS";

class Keyring : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "qzkeyring-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        Folder = tmpl;
        setenv("XDG_CONFIG_HOME", Folder.c_str(), 1);
    }
    void TearDown() override { fs::remove_all(Folder); }

    std::string SettingsText() const
    {
        std::ifstream f(Folder / "quillon" / "settings.ini", std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }

    static TQzMailFormSettings Account(const String& Password)
    {
        TQzMailFormSettings s;
        s.LastRecipient = u"anna@example.org";
        s.Subject = u"Report";
        s.SendVia = 1;
        s.From = u"Me <me@example.com>";
        s.SMTPServer = u"mail.example.com";
        s.SMTPUser = u"me";
        s.SMTPPassword = Password;
        s.SMTPPort = 587;
        return s;
    }

    fs::path Folder;
};

using RealKeyring = Keyring;
using NoKeyring = Keyring;

TEST_F(RealKeyring, StoresLooksUpReplacesAndClears)
{
    TSecretServiceStore store;
    String got = u"untouched";
    store.Clear(kKey, kName);
    EXPECT_FALSE(store.Lookup(kKey, kName, got));
    EXPECT_EQ(got, u"untouched");
    store.Store(kKey, kName, u"test", u"first p\u00e4ss");
    store.Store(kKey, u"OTHER", u"test", u"other");
    store.Store(kKey, kName, u"test", u"second p\u00e4ss");
    ASSERT_TRUE(store.Lookup(kKey, kName, got));
    EXPECT_EQ(got, u"second p\u00e4ss");
    ASSERT_TRUE(store.Lookup(kKey, u"OTHER", got));
    EXPECT_EQ(got, u"other");
    store.Clear(kKey, kName);
    EXPECT_FALSE(store.Lookup(kKey, kName, got));
    store.Clear(kKey, u"OTHER");
}

// The account's password goes to the keyring and comes back from it; the
// settings file never holds it, in any form.
TEST_F(RealKeyring, MailSettingsKeepThePasswordInTheKeyringOnly)
{
    Account(u"Secr3t pass").Save();
    const std::string text = SettingsText();
    EXPECT_NE(text.find("SMTPUSER=me"), std::string::npos) << text;
    EXPECT_EQ(text.find("Secr3t"), std::string::npos) << text;
    EXPECT_EQ(text.find("SMTPPASS"), std::string::npos) << text;
    TQzMailFormSettings read;
    read.Load();
    EXPECT_EQ(read.PasswordNotice, u"");
    EXPECT_EQ(read.SMTPPassword, u"Secr3t pass");
    EXPECT_EQ(read.SMTPServer, u"mail.example.com");
    EXPECT_EQ(read.SMTPPort, 587);
    EXPECT_EQ(read.Recipients, std::vector<String> { u"anna@example.org" });
    // An empty password takes the kept one away.
    Account(u"").Save();
    TQzMailFormSettings again;
    again.Load();
    EXPECT_EQ(again.SMTPPassword, u"");
}

TEST_F(NoKeyring, StoringAndReadingSayThereIsNoKeyring)
{
    TSecretServiceStore store;
    String got;
    try {
        store.Store(kKey, kName, u"test", u"pw");
        ADD_FAILURE() << "stored without a keyring";
    } catch (const ESecretServiceUnavailable& e) {
        EXPECT_EQ(e.Message(), u"No keyring service is running: the password is not stored");
    }
    try {
        store.Lookup(kKey, kName, got);
        ADD_FAILURE() << "read without a keyring";
    } catch (const ESecretServiceUnavailable& e) {
        EXPECT_EQ(e.Message(), u"No keyring service is running: the password cannot be read");
    }
}

// Without a keyring the other settings are still saved and read, the
// password is neither kept nor written to the file, and the user is told.
TEST_F(NoKeyring, MailSettingsTellThatThePasswordWasNotKept)
{
    EXPECT_THROW(Account(u"Secr3t pass").Save(), ESecretServiceUnavailable);
    EXPECT_EQ(SettingsText().find("Secr3t"), std::string::npos);
    TQzMailFormSettings read;
    read.Load();
    EXPECT_EQ(read.SMTPServer, u"mail.example.com");
    EXPECT_EQ(read.SMTPPassword, u"");
    EXPECT_EQ(read.PasswordNotice, u"No keyring service is running: the password cannot be read");
    // Nothing to keep, nothing to tell.
    EXPECT_NO_THROW(Account(u"").Save());
}

// The mail dialog's password round trip: typed on the account page, kept
// in the keyring (never in the file), shown again on the next run.
TEST_F(RealKeyring, MailDialogShowsTheKeptPasswordNextTime)
{
    plat::THeadlessHost host;
    auto user = [](qz::TQzFormControl& C) -> plat::THeadlessControl& {
        return dynamic_cast<plat::THeadlessControl&>(C.Host());
    };
    {
        qz::TQzMailForm f(host);
        host.ModalUsers.push_back([&](plat::THeadlessWindow&) {
            user(f.ToCombo).UserType(u"anna@example.org");
            user(f.SubjectEdit).UserType(u"Report");
            user(f.SendViaCombo).UserSelect(1);
            user(f.AccountPage).UserClick();
            user(f.FromEdit).UserType(u"me@example.com");
            user(f.SMTPServerEdit).UserType(u"mail.example.com");
            user(f.UserEdit).UserType(u"me");
            user(f.PasswordEdit).UserType(u"Secr3t p\u00e4ss");
            user(f.OkBtn).UserClick();
        });
        ASSERT_TRUE(f.Execute());
    }
    EXPECT_EQ(SettingsText().find("Secr3t"), std::string::npos) << SettingsText();
    qz::TQzMailForm again(host);
    String shown;
    host.ModalUsers.push_back([&](plat::THeadlessWindow&) {
        shown = again.PasswordEdit.Text();
        user(again.CancelBtn).UserClick();
    });
    EXPECT_FALSE(again.Execute());
    EXPECT_EQ(shown, u"Secr3t p\u00e4ss");
    EXPECT_EQ(again.ErrorLabel.Caption(), u"");
    TSecretServiceStore().Clear(kKey, kName);
}

// Without a keyring the dialog says why the password field is empty.
TEST_F(NoKeyring, MailDialogTellsWhyThePasswordIsMissing)
{
    plat::THeadlessHost host;
    qz::TQzMailForm f(host);
    String notice;
    host.ModalUsers.push_back([&](plat::THeadlessWindow&) { notice = f.ErrorLabel.Caption(); });
    EXPECT_FALSE(f.Execute());
    EXPECT_EQ(notice, u"No keyring service is running: the password cannot be read");
}

} // namespace
