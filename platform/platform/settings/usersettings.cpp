/*
 * Holds one section of a settings file in memory and merges its edits back on request. The
 * constructor splits the key into a file and a section and loads that section into FValues, still
 * in escaped form. Reads look there and unescape; writes and deletions alter FValues at once and
 * are also noted in FChanges. UpdateFile replays only FChanges onto a freshly read copy of the
 * file, so nothing reaches the disk before it is called.
 */
#include "platform/settings/usersettings.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/core/exceptions.h"
#include "platform/settings/inifile.h"

namespace plat {

namespace {

// Orders both maps, so names that CompareText finds equal share one entry and a later write
// replaces the earlier one.
bool LessText(const String& a, const String& b)
{
    return CompareText(a, b) < 0;
}

[[noreturn]] void FolderError(const std::string& Folder, int Err)
{
    throw EFCreateError(u"Cannot create file \"%s\". %s", { UTF8ToString(Folder), UTF8ToString(std::strerror(Err)) });
}

// Makes each missing folder of the path; the last one, which holds the
// file, is the user's alone.
void MakeFolders(const std::string& Folder)
{
    // Starting at 1 skips the leading slash: "/home/u/.config" makes "/home", "/home/u" and then,
    // at i == size, the whole path.
    for (size_t i = 1; i <= Folder.size(); ++i) {
        if (i < Folder.size() && Folder[i] != '/')
            continue;
        const std::string part = Folder.substr(0, i);
        const mode_t mode = i == Folder.size() ? 0700 : 0755;
        // EEXIST is also what mkdir gives for a plain file of that name, so the stat below has to
        // confirm that the last part is a folder. A folder that is already there keeps its mode.
        if (mkdir(part.c_str(), mode) != 0 && errno != EEXIST)
            FolderError(part, errno);
    }
    struct stat st;
    if (stat(Folder.c_str(), &st) != 0)
        FolderError(Folder, errno);
    if (!S_ISDIR(st.st_mode))
        FolderError(Folder, ENOTDIR);
}

// Holds an exclusive lock between programs for as long as the object lives. It is taken on a
// separate file because the settings file is replaced on saving, and a lock on the replaced file
// would not stop a program that opens the new one.
class TFileLock {
public:
    explicit TFileLock(const std::string& Path)
    {
        FFd = open(Path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (FFd < 0)
            FolderError(Path, errno);
        // Waits until the other holder lets go; a signal only interrupts the wait, so it starts
        // again.
        while (flock(FFd, LOCK_EX) != 0)
            if (errno != EINTR) {
                // The destructor does not run when the constructor throws, so the descriptor is
                // closed here, with errno saved first because close may change it.
                const int err = errno;
                close(FFd);
                FolderError(Path, err);
            }
    }
    ~TFileLock() { close(FFd); } // closing drops the lock
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

private:
    int FFd;
};

// The vendor part becomes a folder name, so separators, "." and ".." are refused to keep it a
// single step below the settings folder.
bool PlainName(StringView s)
{
    if (s.empty() || s == u"." || s == u"..")
        return false;
    for (char16_t c : s)
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.'
                || c == u'_' || c == u'-'))
            return false;
    return true;
}

bool ValidSection(StringView s)
{
    // Outer blanks, brackets and control characters would not survive in a "[section]" line.
    // Backslashes may stay: "Quillon\A\B" gives the section "A\B".
    if (s.empty() || s != Trim(s))
        return false;
    for (char16_t c : s)
        if (c < 0x20 || c == u']' || c == u'[')
            return false;
    return true;
}

void CheckName(const String& Name)
{
    // The empty test must come first, since Name[0] is read after it. A leading "[" or ";" would
    // make the line read back as a section or a skipped line, and "=" would end the name early.
    bool ok = !Name.empty() && Name == Trim(Name) && Name[0] != u'[' && Name[0] != u';';
    for (char16_t c : Name)
        ok = ok && c >= 0x20 && c != u'=';
    if (!ok)
        throw EArgumentException(u"Invalid settings value name \"%s\"", { Name });
}

int HexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

} // namespace

// Escapes a value so that it fits on one trimmed line; a blank, "a", a tab and a blank become
// "\sa\x09\s". Inner blanks need no escape, as trimming reaches only the ends.
String EscapeSettingValue(StringView Value)
{
    static const char16_t hex[] = u"0123456789abcdef";
    String r;
    r.reserve(Value.size());
    for (size_t i = 0; i < Value.size(); ++i) {
        const char16_t c = Value[i];
        if (c == u'\\')
            r += u"\\\\";
        else if (c == u'\r')
            r += u"\\r";
        else if (c == u'\n')
            r += u"\\n";
        else if (c < 0x20) {
            r += u"\\x";
            r += hex[c >> 4];
            r += hex[c & 15];
        } else if (c == u' ' && (i == 0 || i + 1 == Value.size()))
            r += u"\\s"; // the reader trims blanks at the ends of lines
        else
            r += c;
    }
    return r;
}

String UnescapeSettingValue(StringView Text)
{
    String r;
    r.reserve(Text.size());
    for (size_t i = 0; i < Text.size(); ++i) {
        const char16_t c = Text[i];
        // A lone backslash at the very end starts no escape and is kept as it is.
        if (c != u'\\' || i + 1 == Text.size()) {
            r += c;
            continue;
        }
        // Stepping onto the second character consumes it, so an escaped backslash followed by "n"
        // gives a backslash and "n", not a line break.
        const char16_t e = Text[++i];
        if (e == u'r')
            r += u'\r';
        else if (e == u'n')
            r += u'\n';
        else if (e == u's')
            r += u' ';
        else if (e == u'x' && i + 2 < Text.size() && HexDigit(Text[i + 1]) >= 0 && HexDigit(Text[i + 2]) >= 0) {
            // "\x1f" gives 1 * 16 + 15 = 31; i then skips both digits. Without two hex digits the
            // "x" is kept as a plain letter.
            r += char16_t(HexDigit(Text[i + 1]) * 16 + HexDigit(Text[i + 2]));
            i += 2;
        } else
            r += e; // "\\" and any escape this writer never makes
    }
    return r;
}

String TUserSettings::ConfigHome()
{
    // A relative XDG_CONFIG_HOME is invalid and is ignored, as the base
    // directory rules ask.
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && x[0] == '/')
        return UTF8ToString(x);
    std::string home;
    if (const char* h = std::getenv("HOME"); h && h[0] == '/')
        home = h;
    else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        home = pw->pw_dir;
    else
        throw EFOpenError(u"The home folder of the user is not known");
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    return UTF8ToString(home + "/.config");
}

TUserSettings::TUserSettings(const String& Key)
    : FValues(LessText)
    , FChanges(LessText)
{
    // Only the first backslash splits the key. Without one, both parts stay empty and the check
    // below raises.
    const size_t sep = Key.find(u'\\');
    const String vendor = sep == String::npos ? String() : Key.substr(0, sep);
    FSection = sep == String::npos ? String() : Key.substr(sep + 1);
    if (!PlainName(vendor) || !ValidSection(FSection))
        throw EArgumentException(u"Invalid settings key \"%s\"", { Key });
    FFileName = ConfigHome() + u"/" + LowerCaseASCII(vendor) + u"/settings.ini";
    TIniFile ini(FFileName, true);
    for (const String& k : ini.Keys(FSection))
        FValues.insert_or_assign(k, ini.ReadString(FSection, k, String()));
}

bool TUserSettings::ValueExists(const String& Name) const
{
    return FValues.count(Name) != 0;
}

String TUserSettings::ReadString(const String& Name, const String& Default) const
{
    // Default is handed back untouched; only stored text is unescaped.
    const auto it = FValues.find(Name);
    return it == FValues.end() ? Default : UnescapeSettingValue(it->second);
}

void TUserSettings::WriteString(const String& Name, const String& Value)
{
    CheckName(Name);
    String e = EscapeSettingValue(Value);
    // FValues takes a copy first, because the next line moves the string away.
    FValues.insert_or_assign(Name, e);
    FChanges.insert_or_assign(Name, std::move(e));
}

void TUserSettings::DeleteValue(const String& Name)
{
    FValues.erase(Name);
    // Noted even when FValues lacks the name, since another program may have saved it in the
    // meantime.
    FChanges.insert_or_assign(Name, std::nullopt);
}

void TUserSettings::UpdateFile()
{
    if (FChanges.empty())
        return;
    const std::string file = StringToUTF8(FFileName);
    MakeFolders(file.substr(0, file.rfind('/')));
    // The lock file lies in the settings folder, so the folder is made first. The lock is declared
    // before ini and so outlives it, covering the reading, the writing and ini's destructor.
    TFileLock lock(file + ".lock");
    // What other programs saved since this object read the file stays.
    TIniFile ini(FFileName, true);
    for (const auto& [name, value] : FChanges)
        if (value)
            ini.WriteString(FSection, name, *value);
        else
            ini.DeleteKey(FSection, name);
    ini.SetFileMode(0600);
    ini.UpdateFile();
    // Reached only when the write succeeded; after an exception the changes are still there for
    // another UpdateFile.
    FChanges.clear();
}

} // namespace plat
