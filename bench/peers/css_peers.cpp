// Style sheets: ours (TCSSStyleSheet.Parse, decoding included: rules read,
// compiled and filed into the sheet's maps) and, when it is installed,
// litehtml's style-sheet parsing (rules read into selectors and styles).

#ifdef QZ_HAVE_LITEHTML
#include <litehtml/litehtml.h>
#endif

#include "htmlcss/htmlcss.h"
#include "peers.h"

namespace peers {

namespace {

void PrepareOurs()
{
    qz::TCSSStyleSheet sheet;
    sheet.Parse(u"a { color: red; margin: 0 auto }");
}

size_t ReadOurs(const std::string& Bytes)
{
    qz::TCSSStyleSheet sheet;
    sheet.Parse(plat::UTF8ToString(Bytes));
    return size_t(sheet.Sections().Count());
}

#ifdef QZ_HAVE_LITEHTML
void PrepareNothing() { }

size_t ReadLitehtml(const std::string& Bytes)
{
    litehtml::css sheet;
    sheet.parse_stylesheet(Bytes.c_str(), "", nullptr, nullptr);
    return sheet.selectors().size();
}
#endif

} // namespace

std::vector<TParser> CssParsers()
{
    return {
        { "css", "ours", true, PrepareOurs, ReadOurs },
#ifdef QZ_HAVE_LITEHTML
        { "css", "litehtml", false, PrepareNothing, ReadLitehtml },
#endif
    };
}

} // namespace peers
