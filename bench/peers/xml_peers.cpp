// XML into a tree: ours (decoding included) and libxml2's xmlReadMemory.

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "peers.h"
#include "qzxml/qzxml.h"

namespace peers {

namespace {

// Pairs a prepare and a read function for each XML parser, the read function building a tree,
// reducing it to a number and freeing it.
void PrepareOurs()
{
    qz::TQzXMLNode doc(u"<a b=\"1\">x&amp;y<c/></a>");
}

size_t ReadOurs(const std::string& Bytes)
{
    qz::TQzXMLNode doc(plat::UTF8ToString(Bytes));
    return size_t(doc.Count());
}

void PrepareLibXml2()
{
    xmlInitParser();
}

size_t ReadLibXml2(const std::string& Bytes)
{
    // With no encoding given, libxml2 works it out from the byte order mark or the XML
    // declaration, and otherwise takes UTF-8.
    xmlDocPtr doc = xmlReadMemory(Bytes.data(), int(Bytes.size()), "peer.xml", nullptr, XML_PARSE_NONET);
    const size_t n = doc && doc->children ? 1 : 0;
    xmlFreeDoc(doc);
    return n;
}

} // namespace

std::vector<TParser> XmlParsers()
{
    return {
        { "xml", "ours", true, PrepareOurs, ReadOurs },
        { "xml", "libxml2", false, PrepareLibXml2, ReadLibXml2 },
    };
}

} // namespace peers
