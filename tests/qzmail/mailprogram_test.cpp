/*
 * Tests handing a message to an external mail program, the MAPI error texts and the stored
 * settings of the mail dialog. The fixture writes a small shell script, names it through
 * SetMailProgram and talks to it by two files beside it: one brings back the arguments, the other
 * sets the exit code. The settings test points the configuration folder at a temporary one and
 * puts an in-memory keyring in place. It saves with one object and loads with a fresh one, so the
 * values compared have been through storage.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "memory_secret_store.h"
#include "platform/settings/usersettings.h"
#include "qzmail/qzmail.h"

using namespace qz;
using plat::String;
namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Gives the message of an EMAPIError as UTF-8, or an empty string when nothing was thrown. Other
// exceptions pass through and fail the test.
std::string Failure(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EMAPIError& e) {
        return plat::StringToUTF8(e.Message());
    }
    return "";
}

// A stand-in mail program that writes each argument it was given on a line
// of its own and exits with the code the test asks for.
class MailProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "qzmailprog-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        Folder = tmpl;
        Program = Folder / "fake-xdg-email";
        // $0 is the script's own path, so its files are fake-xdg-email.args and
        // fake-xdg-email.exit. The first is overwritten on each run; without the second the script
        // exits with 0. printf with %s leaves backslashes in an argument alone.
        std::ofstream(Program) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\nexit $(cat \"$0.exit\" 2>/dev/null || echo 0)\n";
        // The script is run as a program, so its owner needs the execute bit.
        chmod(Program.c_str(), 0700);
        SetMailProgram(plat::UTF8ToString(Program.string()));
    }
    void TearDown() override
    {
        // The program's path is kept outside the fixture, so it is taken back before the folder it
        // points into is removed.
        SetMailProgram(u"");
        fs::remove_all(Folder);
    }
    std::string Args() const { return ReadFile(Program.string() + ".args"); }
    // The stream closes at the end of the statement, so the script can read the code at once. The
    // code holds for later sends too, until it is written again.
    void ExitWith(int code) const { std::ofstream(Program.string() + ".exit") << code; }

    fs::path Folder, Program;
};

// Each text is one argument, whatever it holds: no shell reads them.
TEST_F(MailProgram, HandsTheMessageOverAsArguments)
{
    const std::string file = (Folder / "report.pdf").string();
    std::ofstream(file) << "pdf";
    SendMailMAPI(0, "anna@example.org", "Report; $(rm -rf x) `id`", "Line 1\r\nLine 2 'q' \"d\"", file);
    // The recipient comes last, after the options. The CR LF in the body arrives untouched, which
    // is why the expected text has it inside an argument.
    EXPECT_EQ(Args(), "--utf8\n--subject\nReport; $(rm -rf x) `id`\n--body\nLine 1\r\nLine 2 'q' \"d\"\n--attach\n" + file
            + "\nanna@example.org\n");
    // An empty body is a single blank; an empty subject is left out.
    SendMailMAPI(0, "anna@example.org", "", "", "");
    // The whole file is compared, so this also shows that no --attach is passed when there is no
    // attachment.
    EXPECT_EQ(Args(), "--utf8\n--body\n \nanna@example.org\n");
}

TEST_F(MailProgram, FailuresGiveTheMailErrorTexts)
{
    // No exit code is set yet, so the script would report success: this failure and the next two
    // come from SendMailMAPI's own look at its arguments.
    EXPECT_EQ(Failure([&] { SendMailMAPI(0, "a@x.test", "s", "b", (Folder / "none.pdf").string()); }),
        "The specified attachment was not found. No message was sent.");
    // A recipient that starts with dashes would reach the mail program as an option, here one that
    // attaches a file.
    EXPECT_EQ(Failure([&] { SendMailMAPI(0, "--attach=/etc/passwd", "s", "b", ""); }),
        "One or more recipients were invalid or did not resolve to any address.");
    EXPECT_EQ(Failure([&] { SendMailMAPI(0, "a@x.test", "s\r\nBcc: b@y.test", "b", ""); }),
        "The subject holds a line break or a NUL character: nothing was sent");
    // Exit code 3 gives the text for a cancelled dialog, while 4 below gives the general error.
    ExitWith(3);
    EXPECT_EQ(Failure([&] { SendMailMAPI(0, "a@x.test", "s", "b", ""); }),
        "The user canceled one of the dialog boxes. No message was sent.");
    ExitWith(4);
    EXPECT_EQ(Failure([&] { SendMailMAPI(0, "a@x.test", "s", "b", ""); }),
        "One or more unspecified errors occurred. No message was sent.");
    // A program that cannot be found gives the text of code 3, although the exit file still holds
    // 4.
    SetMailProgram(plat::UTF8ToString((Folder / "no-such-program").string()));
    EXPECT_EQ(Failure([&] { SendMailMAPI(0, "a@x.test", "s", "b", ""); }),
        "The user canceled one of the dialog boxes. No message was sent.");
}

TEST(MailErrorTexts, KnownAndUnknownCodes)
{
    EXPECT_EQ(MAPIErrorText(14), u"A recipient did not appear in the address list. No message was sent.");
    // Code 4 lies below the known 14 and still has no text of its own, so the number is put into
    // the message.
    EXPECT_EQ(MAPIErrorText(4), u"Unknown MAPI error 4");
    EXPECT_EQ(MAPIErrorText(-1), u"Unknown MAPI error -1");
}

// The dialog's settings with a stand-in keyring: what is read back, the
// recipient list growing, and the account kept but not read once saving
// it is turned off.
TEST(MailFormSettings, SaveAndLoadFollowTheSaveBox)
{
    std::string tmpl = (fs::temp_directory_path() / "qzmailset-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    setenv("XDG_CONFIG_HOME", tmpl.c_str(), 1);
    qztest::MemorySecretStore keyring;
    // Takes the keyring by name, so it is declared after it and destroyed before it.
    qztest::UseSecretStore use(keyring);

    TQzMailFormSettings s;
    s.Load();
    EXPECT_TRUE(s.SaveAccount) << "a missing value checks the box";
    EXPECT_EQ(s.SMTPPort, 25);
    s.LastRecipient = u"anna@example.org";
    s.From = u"Me <me@example.com>";
    s.SMTPServer = u"mail.example.com";
    s.SMTPPassword = u"pw";
    s.SMTPPort = 465;
    s.Save();
    s.LastRecipient = u"ben@example.net";
    s.Save();
    // anna is saved a second time after ben; the list read back below must still hold each address
    // once.
    s.LastRecipient = u"anna@example.org";
    s.Save();
    // The password goes to the keyring under the settings key and the name SMTPPASS. A later check
    // makes sure that the settings themselves have no such value.
    EXPECT_EQ(keyring.Secrets.at({ TQzMailFormSettings::Key, u"SMTPPASS" }), u"pw");

    TQzMailFormSettings r;
    r.Load();
    EXPECT_EQ(r.Recipients, (std::vector<String> { u"anna@example.org", u"ben@example.net" }));
    EXPECT_EQ(r.LastRecipient, u"anna@example.org");
    EXPECT_EQ(r.SMTPPort, 465);
    EXPECT_EQ(r.SMTPPassword, u"pw");

    r.SaveAccount = false;
    // The new server name must not reach the settings, as saving the account is off: raw below
    // still finds mail.example.com.
    r.SMTPServer = u"changed.example.com";
    r.Save();
    TQzMailFormSettings off;
    off.Load();
    EXPECT_FALSE(off.SaveAccount);
    EXPECT_EQ(off.SMTPServer, u"");
    EXPECT_EQ(off.SMTPPassword, u"");
    plat::TUserSettings raw(TQzMailFormSettings::Key);
    EXPECT_EQ(raw.ReadString(u"SMTP", u""), u"mail.example.com") << "the earlier account stays";
    // The format is written even with the account off, and as an index. The default "?" would show
    // up if it were missing.
    EXPECT_EQ(raw.ReadString(u"FORMAT", u"?"), u"0");
    EXPECT_FALSE(raw.ValueExists(u"SMTPPASS"));

    // Values that are not numbers read as the defaults.
    raw.WriteString(u"SAVE", u"TRUE");
    // SAVE is back to TRUE, since with the account off the port would not be read and a 25 would
    // prove nothing.
    raw.WriteString(u"SMTPPORT", u"x25");
    raw.WriteString(u"SENDVIA", u"SMTP");
    // Written out first, so that the fresh object loads these values.
    raw.UpdateFile();
    TQzMailFormSettings odd;
    odd.Load();
    EXPECT_EQ(odd.SMTPPort, 25);
    EXPECT_EQ(odd.SendVia, 0);
    // Later tests in this program must not be pointed at the removed folder.
    unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(tmpl);
}

} // namespace
