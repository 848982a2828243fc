// HTML into a tree: ours (decoding the UTF-8 bytes included), libxml2's
// HTML parser and, when it is installed, gumbo.

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#ifdef QZ_HAVE_GUMBO
#include <gumbo.h>
#endif

#include "htmlpars/htmlpars.h"
#include "peers.h"

namespace peers {

namespace {

// Gives each HTML parser a prepare function and a read function that builds a tree, takes one
// number from it and frees it before returning. HtmlParsers pairs them up in a table, where only
// the first row is marked as ours.
void PrepareOurs()
{
    qz::THtmlNode root;
    root.Parse(u"<p class=a>x&amp;y</p>");
}

size_t ReadOurs(const std::string& Bytes)
{
    qz::THtmlNode root;
    root.Parse(plat::UTF8ToString(Bytes));
    return size_t(root.Count());
}

void PrepareLibXml2()
{
    xmlInitParser();
}

size_t ReadLibXml2(const std::string& Bytes)
{
    const int options = HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET | HTML_PARSE_COMPACT;
    htmlDocPtr doc = htmlReadMemory(Bytes.data(), int(Bytes.size()), nullptr, "UTF-8", options);
    // A null document gives 0, as does one without a first node, and xmlFreeDoc accepts null, so a
    // failed parse needs no branch of its own.
    const size_t n = doc && doc->children ? 1 : 0;
    xmlFreeDoc(doc);
    return n;
}

#ifdef QZ_HAVE_GUMBO
void PrepareNothing() { }

size_t ReadGumbo(const std::string& Bytes)
{
    GumboOutput* out = gumbo_parse_with_options(&kGumboDefaultOptions, Bytes.data(), Bytes.size());
    // The tree belongs to the output, so the count is read before that is destroyed.
    const size_t n = out->root->v.element.children.length;
    gumbo_destroy_output(&kGumboDefaultOptions, out);
    return n;
}
#endif

} // namespace

std::vector<TParser> HtmlParsers()
{
    return {
        { "html", "ours", true, PrepareOurs, ReadOurs },
        { "html", "libxml2", false, PrepareLibXml2, ReadLibXml2 },
#ifdef QZ_HAVE_GUMBO
        { "html", "gumbo", false, PrepareNothing, ReadGumbo },
#endif
    };
}

} // namespace peers
