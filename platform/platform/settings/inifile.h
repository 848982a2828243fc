#pragma once
// An INI file: "[section]" lines, each followed by its "name=value" lines,
// read whole when the object is made and written back whole by UpdateFile
// (and when the object goes, if it was changed). Section and value names
// compare without regard to case; lines are trimmed, and lines that start
// with ";" or stand before the first section are skipped. The text is UTF-8;
// the file is written with CR LF line ends, and replaced atomically.

#include <string>
#include <utility>
#include <vector>

#include "platform/core/object.h"
#include "platform/text/ustring.h"

namespace plat {

class TIniFile : public TObject {
public:
    // A file that is missing (or, unless MustRead, cannot be read) gives an
    // empty list; with MustRead, a file that is there but cannot be read
    // raises EFOpenError, so that writing back cannot wipe it.
    explicit TIniFile(String AFileName, bool MustRead = false);
    ~TIniFile() override;
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    String ReadString(const String& Section, const String& Ident, const String& Default) const;
    void WriteString(const String& Section, const String& Ident, const String& Value);
    bool SectionExists(const String& Section) const;
    bool ValueExists(const String& Section, const String& Ident) const;
    void DeleteKey(const String& Section, const String& Ident);
    void EraseSection(const String& Section);
    std::vector<String> Sections() const;
    std::vector<String> Keys(const String& Section) const;
    // EFCreateError when the file cannot be written; it is left as it was.
    void UpdateFile();
    // The permission bits UpdateFile gives the file; -1 (the default) keeps
    // an existing file's and gives a new one the umask's.
    void SetFileMode(int Mode) { FFileMode = Mode; }

    const String FileName;

private:
    struct TSection {
        String Name;
        std::vector<std::pair<String, String>> Values;
    };
    TSection* Find(const String& Section) const;
    std::vector<TSection> FSections;
    bool FChanged = false;
    int FFileMode = -1;
};

} // namespace plat
