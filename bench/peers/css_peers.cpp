// Style sheets: ours (TCSSStyleSheet.Parse, decoding included: rules read,
// their declarations compiled, the rules filed into the sheet's maps; a
// rule's longhands compile when first asked for), the same with the
// longhands of every rule of Sections() asked for ("ours-compiled", as a
// document that all of them match would), and, when it is installed,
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

size_t ReadOursCompiled(const std::string& Bytes)
{
    qz::TCSSStyleSheet sheet;
    sheet.Parse(plat::UTF8ToString(Bytes));
    size_t longhands = 0;
    for (int i = 0; i < sheet.Sections().Count(); ++i)
        longhands += sheet.Sections()[i]->CompiledValues().size();
    return longhands ? size_t(sheet.Sections().Count()) : 0;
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
        { "css", "ours-compiled", true, PrepareOurs, ReadOursCompiled },
#ifdef QZ_HAVE_LITEHTML
        { "css", "litehtml", false, PrepareNothing, ReadLitehtml },
#endif
    };
}

} // namespace peers
