#include "htmldraw/document/filepolicy.h"

#include <filesystem>
#include <system_error>

#include "qzutils/strutils.h"
#include "qzutils/urlutils.h"

namespace qz {

namespace {

namespace fs = std::filesystem;

bool IsDriveLetterPath(plat::StringView s)
{
    return s.size() >= 2 && s[1] == u':' && ((s[0] >= u'a' && s[0] <= u'z') || (s[0] >= u'A' && s[0] <= u'Z'));
}

fs::path Normal(const fs::path& p)
{
    std::error_code ec;
    fs::path full = fs::weakly_canonical(fs::absolute(p, ec), ec);
    return (ec ? fs::absolute(p) : full).lexically_normal();
}

// The path as written, made absolute and without "." and "..", links not
// followed.
fs::path Lexical(const fs::path& p)
{
    std::error_code ec;
    const fs::path full = fs::absolute(p, ec);
    return (ec ? p : full).lexically_normal();
}

// An escape that a second decoding would turn into a part of a path.
bool HoldsPathEscape(plat::StringView s)
{
    for (size_t i = 0; i + 2 < s.size(); ++i) {
        if (s[i] != u'%')
            continue;
        const char16_t h = s[i + 1];
        const char16_t l = plat::LowerCharASCII(s[i + 2]);
        if ((h == u'2' && (l == u'e' || l == u'f' || l == u'5')) || (h == u'5' && l == u'c'))
            return true;
    }
    return false;
}

bool Inside(const fs::path& Base, const fs::path& P)
{
    const fs::path rel = P.lexically_relative(Base);
    if (rel.empty())
        return false;
    const plat::String first = plat::UTF8ToString(rel.begin()->string());
    return first != u"..";
}

} // namespace

plat::String TQzFilePolicy::LocalPath(const plat::String& BaseFolder, const plat::String& Url) const
{
    if (ResolvePath) {
        plat::String p = ResolvePath(Url);
        if (!p.empty())
            return p;
    }
    plat::String u = Url;
    for (char16_t& c : u)
        if (c == u'\\')
            c = u'/';
    if (u.size() >= 5 && plat::SameTextASCII(plat::StringView(u).substr(0, 5), u"file:")) {
        u.erase(0, 5);
        // file:///path is a local absolute path; file://host/share a UNC one.
        if (StrStartsWith(u, u"///"))
            u.erase(0, 2);
    }
    // A local file has no query: what a generator appends to bust caches
    // is no part of its name ("theme.css?2022.1").
    if (const size_t mark = u.find_first_of(u"?#"); mark != plat::String::npos)
        u.erase(mark);
    // Judged as read: whoever opens the file (the desktop for a link, the
    // loaders for the rest) decodes its escapes, so "%2E%2E/" is "../".
    plat::String decoded;
    if (!PercentDecodePath(u, decoded) || HoldsPathEscape(decoded))
        return {};
    u = std::move(decoded);
    for (char16_t& c : u)
        if (c == u'\\')
            c = u'/';
    if (u.empty())
        return {};
    const bool absolute = u[0] == u'/' || IsDriveLetterPath(u);
    const fs::path base = Normal(fs::path(plat::StringToUTF8(BaseFolder.empty() ? plat::String(u".") : BaseFolder)));
    const fs::path target = absolute ? fs::path(plat::StringToUTF8(u)) : base / fs::path(plat::StringToUTF8(u));
    if (absolute && IsDriveLetterPath(u))
        return AllowOutsideBase ? u : plat::String();
    const fs::path full = Normal(target);
    if (AllowOutsideBase)
        return plat::UTF8ToString(full.string());
    // A link the folder holds is its owner's, not the page's: documentation
    // packages link their shared style sheets and fonts into every book
    // ("css/font-awesome.min.css" leads to another package's folder), and
    // browsers follow such links. So the path as the page writes it, made
    // normal without following links, decides, and it is the path read (its
    // "..", taken off here, cannot climb out of a linked folder). The path
    // with its links followed decides too, for a folder reached through one.
    const fs::path writtenBase = Lexical(fs::path(plat::StringToUTF8(BaseFolder.empty() ? plat::String(u".") : BaseFolder)));
    const fs::path written = Lexical(absolute ? target : writtenBase / fs::path(plat::StringToUTF8(u)));
    const fs::path writtenRoot = RootFolder.empty() ? writtenBase : Lexical(fs::path(plat::StringToUTF8(RootFolder)));
    if (Inside(writtenRoot, written) || Inside(writtenBase, written))
        return plat::UTF8ToString(written.string());
    const fs::path root = RootFolder.empty() ? base : Normal(fs::path(plat::StringToUTF8(RootFolder)));
    if (Inside(root, full) || Inside(base, full))
        return plat::UTF8ToString(full.string());
    return {};
}

} // namespace qz
