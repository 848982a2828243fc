// Style sheets a page links, read with the sheets they import.

#include "htmldraw/document/linkedsheets.h"

#include <algorithm>
#include <vector>

#include "htmlcss/sheet/cssmedia.h"
#include "htmldraw/document/document.h"
#include "qzutils/strutils.h"
#include "qzutils/urlutils.h"

namespace qz {

namespace {

// Sheets imported deeper than this are not read.
constexpr int kImportDepth = 8;

// The leading "@import" rules of a CSS text: address and media list each.
struct TLeadingImport {
    plat::String Url;
    plat::String Media;
};

std::vector<TLeadingImport> LeadingImports(plat::StringView S)
{
    std::vector<TLeadingImport> found;
    size_t i = 0;
    const auto skipBlanks = [&] {
        for (;;) {
            while (i < S.size() && (S[i] == u' ' || S[i] == u'\t' || S[i] == u'\n' || S[i] == u'\r' || S[i] == u'\f'
                       || S[i] == 0xFEFF))
                ++i;
            if (S.substr(i, 2) == u"/*") {
                const size_t end = S.find(u"*/", i + 2);
                i = end == plat::StringView::npos ? S.size() : end + 2;
            } else if (S.substr(i, 4) == u"<!--")
                i += 4;
            else if (S.substr(i, 3) == u"-->")
                i += 3;
            else
                return;
        }
    };
    const auto statementEnd = [&] {
        char16_t quote = 0;
        size_t k = i;
        for (; k < S.size(); ++k) {
            if (quote) {
                if (S[k] == u'\\')
                    ++k;
                else if (S[k] == quote)
                    quote = 0;
            } else if (S[k] == u'"' || S[k] == u'\'')
                quote = S[k];
            else if (S[k] == u';')
                break;
        }
        return k;
    };
    for (;;) {
        skipBlanks();
        if (i >= S.size() || S[i] != u'@')
            break;
        const size_t end = statementEnd();
        const plat::StringView rule = S.substr(i, end - i);
        i = end < S.size() ? end + 1 : end;
        if (rule.size() >= 8 && plat::SameTextASCII(rule.substr(0, 8), u"@charset"))
            continue;
        if (rule.size() < 8 || !plat::SameTextASCII(rule.substr(0, 7), u"@import"))
            break;
        plat::StringView rest = rule.substr(7);
        while (!rest.empty() && rest.front() <= u' ')
            rest.remove_prefix(1);
        TLeadingImport import;
        size_t after = 0;
        if (rest.size() > 4 && plat::SameTextASCII(rest.substr(0, 4), u"url(")) {
            const size_t close = rest.find(u')');
            if (close == plat::StringView::npos)
                break;
            plat::String u = plat::Trim(rest.substr(4, close - 4));
            if (u.size() >= 2 && (u.front() == u'"' || u.front() == u'\'') && u.back() == u.front())
                u = u.substr(1, u.size() - 2);
            import.Url = std::move(u);
            after = close + 1;
        } else if (!rest.empty() && (rest.front() == u'"' || rest.front() == u'\'')) {
            const size_t close = rest.find(rest.front(), 1);
            if (close == plat::StringView::npos)
                break;
            import.Url = plat::String(rest.substr(1, close - 1));
            after = close + 1;
        } else
            break;
        import.Media = plat::Trim(rest.substr(after));
        if (!import.Url.empty())
            found.push_back(std::move(import));
    }
    return found;
}

// The parts of a media list, split at the commas.
std::vector<plat::String> MediaParts(plat::StringView Media)
{
    std::vector<plat::String> parts;
    size_t start = 0;
    for (size_t k = 0; k <= Media.size(); ++k)
        if (k == Media.size() || Media[k] == u',') {
            plat::String part = plat::Trim(Media.substr(start, k - start));
            if (!part.empty())
                parts.push_back(std::move(part));
            start = k + 1;
        }
    return parts;
}

} // namespace

bool MediaListApplies(const TQzDocument& Doc, plat::StringView List, bool& HasFeatures)
{
    HasFeatures = false;
    const std::vector<plat::String> parts = MediaParts(List);
    if (parts.empty())
        return true;
    for (const plat::String& part : parts) {
        if (part.find(u'(') != plat::String::npos) {
            HasFeatures = true;
            continue;
        }
        plat::String type = part;
        bool negated = false;
        if (type.size() > 5 && plat::SameTextASCII(plat::StringView(type).substr(0, 5), u"only "))
            type = plat::Trim(plat::StringView(type).substr(5));
        else if (type.size() > 4 && plat::SameTextASCII(plat::StringView(type).substr(0, 4), u"not ")) {
            type = plat::Trim(plat::StringView(type).substr(4));
            negated = true;
        }
        TCSSMedia medium = cmAll;
        // An unknown medium does not keep the sheet out.
        const bool matches = plat::SameTextASCII(type, u"all") || !TryNameToEnum(u"cm", type, CSSMediaType(), medium)
            || medium == Doc.Media();
        if (matches != negated)
            return true;
    }
    return false;
}

namespace {

void ParseSheet(TQzDocument& Doc, const plat::String& Text, const plat::String& Url, const plat::String& Media,
    int Depth, std::vector<plat::String>& Loaded, int Fallback)
{
    bool features = false;
    // A sheet for other media (or for media features) is kept for them, as
    // an "@media" block that the document's medium switches on, so that a
    // print sheet reaches the pages of a document parsed for the screen.
    // Blocks do not nest: a sheet with media rules of its own that is not
    // for this medium is left out.
    const bool wrap = !MediaListApplies(Doc, Media, features);
    if (wrap && Text.find(u"@media") != plat::String::npos)
        return;
    if (std::find(Loaded.begin(), Loaded.end(), Url) == Loaded.end())
        Loaded.push_back(Url);
    for (const TLeadingImport& import : LeadingImports(Text)) {
        // An address without a folder is relative to the page's own.
        const plat::String url
            = Url.find_first_of(u"/\\") == plat::String::npos ? import.Url : CombineURL(Url, import.Url);
        if (Depth + 1 > kImportDepth || std::find(Loaded.begin(), Loaded.end(), url) != Loaded.end())
            continue;
        Loaded.push_back(url);
        const plat::String text = Doc.GetLinkedText(url, nullptr, true, Fallback);
        if (text.empty())
            continue;
        // A sheet imported for some media inside a sheet for others: the
        // import's own list is kept.
        ParseSheet(Doc, text, url, import.Media.empty() ? Media : import.Media, Depth + 1, Loaded, Fallback);
    }
    TCSSStyleSheet& sheet = *Doc.Styles;
    const plat::String saved = sheet.URL;
    sheet.URL = Url;
    struct TRestore {
        TCSSStyleSheet& Sheet;
        const plat::String& URL;
        ~TRestore() { Sheet.URL = URL; }
    } restore { sheet, saved };
    const int imports = sheet.HasImports() ? sheet.Imports().Count() : 0;
    if (wrap)
        sheet.Parse(u"@media " + Media + u" {\n" + Text + u"\n}", -1, false);
    else
        sheet.Parse(Text, -1, false);
    // Its imports were read above: the document's own pass over the
    // imports of its style elements must not read them again.
    if (sheet.HasImports())
        while (sheet.Imports().Count() > imports)
            sheet.Imports().Delete(sheet.Imports().Count() - 1);
}

} // namespace

void ParseLinkedSheet(
    TQzDocument& Doc, const plat::String& Text, const plat::String& Url, const plat::String& Media, int FallbackCodePage)
{
    std::vector<plat::String> loaded;
    ParseSheet(Doc, Text, Url, Media, 0, loaded, FallbackCodePage);
}

} // namespace qz
