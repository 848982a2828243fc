#pragma once
// The current user's settings, kept where a desktop keeps them: a key path
// such as "Quillon\QZEMAILFORM" names the file
// $XDG_CONFIG_HOME/quillon/settings.ini (XDG_CONFIG_HOME defaults to
// ~/.config) by its first part and a section of it by the rest, so every
// key of one vendor shares one file. The file and its folder are the user's
// alone (modes 0600 and 0700) and the file is replaced atomically.
//
// Values are strings of any content: a value's backslashes, line breaks and
// leading or trailing blanks are written as escapes ("\\", "\r", "\n", "\s")
// so that each value stays on its line and reads back as it was written.
//
// Writes are kept until UpdateFile, which re-reads the file under a lock and
// changes only the values this object wrote or deleted, so two programs
// saving different keys (or values) at once lose nothing of each other's.

#include <map>
#include <optional>

#include "platform/core/object.h"
#include "platform/text/ustring.h"

namespace plat {

class TUserSettings : public TObject {
public:
    // EArgumentException "Invalid settings key \"%s\"" for a key without a
    // vendor and a section, or with characters a file or section name
    // cannot hold. Reading the file fails as TIniFile with MustRead does.
    explicit TUserSettings(const String& Key);
    TUserSettings(const TUserSettings&) = delete;
    TUserSettings& operator=(const TUserSettings&) = delete;

    bool ValueExists(const String& Name) const;
    String ReadString(const String& Name, const String& Default) const;
    // EArgumentException "Invalid settings value name \"%s\"" for a name
    // that is empty or holds "=", "[", ";" at its start, a line break or
    // a NUL, or blanks at either end.
    void WriteString(const String& Name, const String& Value);
    void DeleteValue(const String& Name);
    // Writes what changed since the last UpdateFile; EFCreateError when the
    // folder or the file cannot be written, the file then being as it was.
    void UpdateFile();

    const String& FileName() const { return FFileName; }
    const String& Section() const { return FSection; }
    // The settings folder of the user, without a trailing "/".
    static String ConfigHome();

private:
    String FFileName;
    String FSection;
    // Values as read and as written, escaped as in the file.
    std::map<String, String, bool (*)(const String&, const String&)> FValues;
    // Name -> new escaped value, or nothing for a deleted value.
    std::map<String, std::optional<String>, bool (*)(const String&, const String&)> FChanges;
};

// The escapes of setting values, exposed for the tests.
String EscapeSettingValue(StringView Value);
String UnescapeSettingValue(StringView Text);

} // namespace plat
