/*
 * Takes settings to disk and back and checks the values as well as the bytes, modes and folder
 * entries left there. The UserSettings fixture points XDG_CONFIG_HOME at a fresh folder, so its
 * tests work away from the user's own settings. Values are written through one store, saved with
 * UpdateFile and read through a new store, which can only have them from the file. The IniFile
 * tests use a file at a path of their own and try the escaping of values by itself.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/exceptions.h"
#include "platform/settings/inifile.h"
#include "platform/settings/usersettings.h"

using namespace plat;
namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// A settings folder of the test's own, in XDG_CONFIG_HOME.
class UserSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "qzsettings-XXXXXX").string();
        // mkdtemp writes the name it chose over the X's in place, so Home is taken from tmpl only
        // after the call.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        Home = tmpl;
        const char* old = std::getenv("XDG_CONFIG_HOME");
        // Copied before setenv, which may invalidate the pointer from getenv. No value means the
        // variable was unset, and TearDown then unsets it again rather than leaving it empty.
        Saved = old ? std::optional<std::string>(old) : std::nullopt;
        setenv("XDG_CONFIG_HOME", (Home / "config").c_str(), 1);
    }
    void TearDown() override
    {
        if (Saved)
            setenv("XDG_CONFIG_HOME", Saved->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        fs::remove_all(Home);
    }
    // The part of the key before the backslash gives the folder, in lower case, and the part after
    // it the section in the file.
    fs::path File() const { return Home / "config" / "quillon" / "settings.ini"; }

    fs::path Home;
    std::optional<std::string> Saved;
};

// Values of any content read back as written, from a file and a folder
// that only the user can read.
TEST_F(UserSettings, ValuesOfAnyContentComeBackAsWritten)
{
    // Content that a plain name=value line would lose or misread. The last value is given its
    // length, 6, or it would end at the nul.
    const String values[] = { u"a@x.test\r\nb@y.test\r\n", u"  blanks at both ends  ", u"back\\slash \\n not a break",
        u"tab\there", u"\u00fcml\u00e4ut \U0001F4E7", u"", u"=;[x]", String(u"nul\0in", 6) };
    {
        TUserSettings s(u"Quillon\\QZEMAILFORM");
        for (size_t i = 0; i < std::size(values); ++i)
            s.WriteString(u"V" + IntToStr(int64_t(i)), values[i]);
        s.UpdateFile();
    }
    TUserSettings s(u"Quillon\\QZEMAILFORM");
    for (size_t i = 0; i < std::size(values); ++i)
        EXPECT_EQ(s.ReadString(u"V" + IntToStr(int64_t(i)), u"missing"), values[i]) << i;
    EXPECT_EQ(s.ReadString(u"v0", u"missing"), values[0]) << "names ignore case";
    EXPECT_EQ(s.ReadString(u"absent", u"missing"), u"missing");
    EXPECT_EQ(s.FileName(), UTF8ToString(File().string()));

    struct stat st;
    ASSERT_EQ(stat(File().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(File().parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    const std::string text = ReadFile(File());
    EXPECT_NE(text.find("[QZEMAILFORM]\r\n"), std::string::npos);
    EXPECT_NE(text.find("V0=a@x.test\\r\\nb@y.test\\r\\n\r\n"), std::string::npos) << text;
    // Nothing is left beside the file but its lock.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(File().parent_path()))
        ++entries;
    // These are settings.ini and its lock; a temporary file left over from saving would be a
    // third.
    EXPECT_EQ(entries, 2);
}

// Two stores that save at once keep each other's values: each writes what
// it changed into the file as it finds it.
TEST_F(UserSettings, StoresSavingTogetherLoseNothing)
{
    // All three are open before the first save, so none has read what the others write. mail and
    // mail2 share a section: saving it whole from mail2 would drop FROM.
    TUserSettings mail(u"Quillon\\QZEMAILFORM"), preview(u"Quillon\\QZPREVIEWFORM"), mail2(u"Quillon\\QZEMAILFORM");
    mail.WriteString(u"FROM", u"a@x.test");
    preview.WriteString(u"ZOOM", u"100");
    mail2.WriteString(u"SUBJECT", u"Report");
    mail.UpdateFile();
    preview.UpdateFile();
    mail2.UpdateFile();
    mail2.DeleteValue(u"FROM");
    mail2.UpdateFile();
    TUserSettings m(u"Quillon\\QZEMAILFORM"), p(u"Quillon\\QZPREVIEWFORM");
    EXPECT_FALSE(m.ValueExists(u"FROM"));
    EXPECT_EQ(m.ReadString(u"SUBJECT", u""), u"Report");
    EXPECT_EQ(p.ReadString(u"ZOOM", u""), u"100");
}

TEST_F(UserSettings, BadKeysAndNamesAreRefused)
{
    for (const char16_t* key : { u"QZEMAILFORM", u"..\\X", u"Quillon\\", u"a/b\\X", u"Quillon\\A]B", u"Quillon\\A\nB" })
        EXPECT_THROW(TUserSettings s(key), EArgumentException) << StringToUTF8(key);
    TUserSettings s(u"Quillon\\QZEMAILFORM");
    // Names that would read back as something else: A=B with the value v would come back as A with
    // the value B=v.
    for (const char16_t* name : { u"", u"A=B", u"[A", u";A", u" A", u"A\r\nB" })
        EXPECT_THROW(s.WriteString(name, u"v"), EArgumentException) << StringToUTF8(name);
    // A file that is there but cannot be read is not taken for an empty
    // one, which saving would then wipe.
    fs::create_directories(File());
    EXPECT_THROW(TUserSettings t(u"Quillon\\QZEMAILFORM"), EStreamError);
}

TEST_F(UserSettings, ConfigHomeDefaultsToTheHomeFolder)
{
    const char* home = std::getenv("HOME");
    const std::string savedHome = home ? home : "";
    setenv("HOME", Home.c_str(), 1);
    for (const char* xdg : { "", "relative/path" }) {
        setenv("XDG_CONFIG_HOME", xdg, 1);
        EXPECT_EQ(TUserSettings::ConfigHome(), UTF8ToString((Home / ".config").string())) << xdg;
    }
    // TearDown restores XDG_CONFIG_HOME only, so HOME is put back here.
    setenv("HOME", savedHome.c_str(), 1);
}

TEST(IniFile, WritesAtomicallyAndKeepsTheFileMode)
{
    std::string tmpl = (fs::temp_directory_path() / "qzini-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    const fs::path file = fs::path(tmpl) / "a.ini";
    {
        std::ofstream(file) << "; comment\nstray=line\n[One]\nk = v=w\n  [Two]  \nx=1\n";
        // Set outright because the mode at creation depends on the umask. The temporary stream
        // above is closed at the end of its statement, so the text is in the file before it is
        // read.
        chmod(file.c_str(), 0640);
        TIniFile ini(UTF8ToString(file.string()));
        EXPECT_EQ(ini.ReadString(u"one", u"K", u""), u" v=w") << "names are trimmed, values taken as they stand";
        EXPECT_EQ(ini.Sections(), (std::vector<String> { u"One", u"Two" }));
        ini.WriteString(u"Two", u"y", u"2");
        ini.DeleteKey(u"One", u"k");
    } // written when it goes
    // The comment and the line before the first section are dropped, the emptied section One
    // stays, and line ends become CRLF with a blank line after each section.
    EXPECT_EQ(ReadFile(file), "[One]\r\n\r\n[Two]\r\nx=1\r\ny=2\r\n\r\n");
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    fs::remove_all(tmpl);
}

TEST(IniFile, SettingEscapesRoundTrip)
{
    const struct {
        const char16_t* value;
        const char16_t* escaped;
    } cases[] = {
        { u"plain", u"plain" },
        { u" x ", u"\\sx\\s" },
        { u"a b", u"a b" },
        { u"a\r\nb", u"a\\r\\nb" },
        { u"\\", u"\\\\" },
        { u"\x01\t", u"\\x01\\x09" },
    };
    // Each row is tried in both directions. Blanks are escaped at the ends only, so " x " changes
    // while "a b" does not.
    for (const auto& c : cases) {
        EXPECT_EQ(EscapeSettingValue(c.value), c.escaped);
        EXPECT_EQ(UnescapeSettingValue(c.escaped), c.value);
    }
    EXPECT_EQ(UnescapeSettingValue(u"\\q\\"), u"q\\") << "unknown escapes keep their character";
}

} // namespace
