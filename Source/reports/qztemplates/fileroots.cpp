/*
 * Keeps one process-wide list of report folders and turns a path from a template into an absolute
 * one that lies inside one of them. ConfineReportPath works on a copy of the list taken under the
 * lock, so the file system is queried without holding it.
 */
#include "qztemplates/fileroots.h"

#include <filesystem>
#include <mutex>

#include "qztemplates/template.h"

namespace qz {

namespace fs = std::filesystem;
using plat::String;

namespace {

std::mutex& RootsLock()
{
    static std::mutex m;
    return m;
}

std::vector<String>& Roots()
{
    static std::vector<String> r;
    return r;
}

fs::path Canonical(const fs::path& P)
{
    std::error_code ec;
    fs::path r = fs::weakly_canonical(P, ec);
    return ec ? fs::path() : r;
}

// Compares whole path steps, not characters: "/a/bc" is not inside "/a/b", though the text begins
// the same.
bool Inside(const fs::path& P, const fs::path& Root)
{
    auto r = Root.begin();
    auto p = P.begin();
    for (; r != Root.end(); ++r, ++p) {
        if (r->empty() && std::next(r) == Root.end())
            break; // a trailing separator
        if (p == P.end() || *p != *r)
            return false;
    }
    return true;
}

} // namespace

void SetReportFileRoots(std::vector<String> Roots_)
{
    std::lock_guard<std::mutex> g(RootsLock());
    Roots() = std::move(Roots_);
}

std::vector<String> ReportFileRoots()
{
    std::lock_guard<std::mutex> g(RootsLock());
    return Roots();
}

String ConfineReportPath(const String& Path)
{
    const std::vector<String> roots = ReportFileRoots();
    const fs::path raw(plat::StringToUTF8(Path));
    auto refuse = [&]() -> String { throw EQzTemplate(u"Path %s is outside the report folders", { Path }); };
    if (roots.empty() || Path.empty())
        return refuse();
    // Must come before Canonical, which folds ".." steps away and would leave nothing to find
    // here.
    for (const auto& part : raw)
        if (part == "..")
            return refuse();
    const fs::path first(plat::StringToUTF8(roots.front()));
    const fs::path full = Canonical(raw.is_absolute() ? raw : first / raw);
    if (full.empty())
        return refuse();
    for (const String& root : roots) {
        // A root that cannot be resolved comes back empty and is skipped.
        const fs::path r = Canonical(fs::path(plat::StringToUTF8(root)));
        if (!r.empty() && Inside(full, r))
            return plat::UTF8ToString(full.string());
    }
    return refuse();
}

} // namespace qz
