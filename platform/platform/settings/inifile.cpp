/*
 * Holds an INI file in memory as an ordered list of sections with ordered key and value pairs. The
 * constructor reads the whole file, lookups and edits touch only the list, and UpdateFile writes
 * it all back, at the latest from the destructor if FChanged is set. Comments and lines that are
 * neither a header nor a pair are not stored, so a rewrite leaves them out. Names are compared
 * with SameText, and lookups take the first match.
 */
#include "platform/settings/inifile.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "platform/core/exceptions.h"
#include "platform/core/replacefile.h"

namespace plat {

TIniFile::TIniFile(String AFileName, bool MustRead)
    : FileName(std::move(AFileName))
{
    const std::string path = StringToUTF8(FileName);
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        struct stat st;
        // A file that does not exist gives an empty list even with MustRead; only one that exists
        // but cannot be opened raises.
        if (MustRead && stat(path.c_str(), &st) == 0)
            throw EFOpenError(u"Cannot open file \"%s\"", { FileName });
        return;
    }
    std::string line;
    TSection* cur = nullptr;
    while (std::getline(f, line)) {
        // Trimming also removes the carriage return that getline leaves from a "\r\n" ending.
        String l = Trim(UTF8ToString(line));
        if (l.empty() || l[0] == u';')
            continue;
        // A single character cannot match both brackets, so the length minus 2 below cannot
        // underflow.
        if (l.front() == u'[' && l.back() == u']') {
            FSections.push_back({ l.substr(1, l.size() - 2), {} });
            // Set anew after each push, so it does not rely on earlier elements staying in place.
            // Pairs before the first header have no section and are skipped.
            cur = &FSections.back();
        } else if (cur) {
            // The first equals sign divides the line: "a=b=c" gives key "a" and value "b=c".
            // Spaces right after the sign stay in the value.
            const size_t eq = l.find(u'=');
            if (eq != String::npos)
                cur->Values.emplace_back(Trim(l.substr(0, eq)), l.substr(eq + 1));
        }
    }
    // Reaching the end of the file does not set bad(); only a real read error does.
    if (MustRead && f.bad())
        throw EReadError(u"Cannot read file \"%s\"", { FileName });
}

TIniFile::~TIniFile()
{
    // An exception leaving a destructor would end the process, so a failed save is silent here.
    // Call UpdateFile directly to learn of it.
    try {
        if (FChanged)
            UpdateFile();
    } catch (const Exception&) {
    }
}

// Const, yet gives a changeable section, so that readers and writers share it. Do not keep the
// pointer across adding or erasing sections.
TIniFile::TSection* TIniFile::Find(const String& Section) const
{
    for (const TSection& s : FSections)
        if (SameText(s.Name, Section))
            return const_cast<TSection*>(&s);
    return nullptr;
}

String TIniFile::ReadString(const String& Section, const String& Ident, const String& Default) const
{
    if (TSection* s = Find(Section))
        for (const auto& [k, v] : s->Values)
            if (SameText(k, Ident))
                return v;
    return Default;
}

void TIniFile::WriteString(const String& Section, const String& Ident, const String& Value)
{
    TSection* s = Find(Section);
    if (!s) {
        FSections.push_back({ Section, {} });
        s = &FSections.back();
    }
    // Set even when the value written equals the old one.
    FChanged = true;
    for (auto& [k, v] : s->Values)
        if (SameText(k, Ident)) {
            // The key keeps its place and its stored spelling.
            v = Value;
            return;
        }
    s->Values.emplace_back(Ident, Value);
}

bool TIniFile::SectionExists(const String& Section) const
{
    return Find(Section) != nullptr;
}

bool TIniFile::ValueExists(const String& Section, const String& Ident) const
{
    if (TSection* s = Find(Section))
        for (const auto& kv : s->Values)
            if (SameText(kv.first, Ident))
                return true;
    return false;
}

void TIniFile::DeleteKey(const String& Section, const String& Ident)
{
    if (TSection* s = Find(Section)) {
        auto& v = s->Values;
        // Removes every match, not just the first, so that no duplicate key surfaces afterwards.
        v.erase(std::remove_if(v.begin(), v.end(), [&](const auto& kv) { return SameText(kv.first, Ident); }), v.end());
        FChanged = true;
    }
}

void TIniFile::EraseSection(const String& Section)
{
    FSections.erase(std::remove_if(FSections.begin(), FSections.end(),
                        [&](const TSection& s) { return SameText(s.Name, Section); }),
        FSections.end());
    // Set even if no section matched.
    FChanged = true;
}

std::vector<String> TIniFile::Sections() const
{
    std::vector<String> r;
    for (const TSection& s : FSections)
        r.push_back(s.Name);
    return r;
}

std::vector<String> TIniFile::Keys(const String& Section) const
{
    std::vector<String> r;
    if (TSection* s = Find(Section))
        for (const auto& kv : s->Values)
            r.push_back(kv.first);
    return r;
}

void TIniFile::UpdateFile()
{
    std::string out;
    for (const TSection& s : FSections) {
        out += '[';
        out += StringToUTF8(s.Name) + "]\r\n";
        for (const auto& [k, v] : s.Values)
            out += StringToUTF8(k) + "=" + StringToUTF8(v) + "\r\n";
        out += "\r\n";
    }
    // The text is complete before the file is touched.
    ReplaceFileBytes(FileName, out, FFileMode);
    // Reached only if the replacement did not throw; otherwise the change stays marked and the
    // destructor tries again.
    FChanged = false;
}

} // namespace plat
