// JSON into a tree: ours (the XML node's JSON import, decoding included),
// RapidJSON's document and, when it is installed, simdjson's DOM (a new
// parser per document, so that its buffers are made and freed as well).

#include <rapidjson/document.h>

#ifdef QZ_HAVE_SIMDJSON
#include <simdjson.h>
#endif

#include "peers.h"
#include "qzxml/qzxml.h"

namespace peers {

namespace {

void PrepareOurs()
{
    qz::TQzXMLNode::CreatefromJSON(u"{\"a\": [1, \"x\"]}");
}

size_t ReadOurs(const std::string& Bytes)
{
    const std::unique_ptr<qz::TQzXMLNode> root = qz::TQzXMLNode::CreatefromUTF8JSON(Bytes);
    return size_t(root->Count());
}

void PrepareNothing() { }

size_t ReadRapidJSON(const std::string& Bytes)
{
    rapidjson::Document doc;
    doc.Parse(Bytes.data(), Bytes.size());
    if (doc.HasParseError())
        return 0;
    return doc.IsArray() ? doc.Size() : doc.IsObject() ? doc.MemberCount() : 1;
}

#ifdef QZ_HAVE_SIMDJSON
size_t ReadSimdjson(const std::string& Bytes)
{
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    if (parser.parse(Bytes.data(), Bytes.size()).get(root))
        return 0;
    simdjson::dom::array a;
    simdjson::dom::object o;
    if (!root.get(a))
        return a.size();
    if (!root.get(o))
        return o.size();
    return 1;
}
#endif

} // namespace

std::vector<TParser> JsonParsers()
{
    return {
        { "json", "ours", true, PrepareOurs, ReadOurs },
        { "json", "rapidjson", false, PrepareNothing, ReadRapidJSON },
#ifdef QZ_HAVE_SIMDJSON
        { "json", "simdjson", false, PrepareNothing, ReadSimdjson },
#endif
    };
}

} // namespace peers
