/*
 * Serves report data from nodes already in memory: the source text is cut at its first slash, the
 * part before it picks a node, and clones of that node or of what the rest selects go into a new
 * packet, leaving the report's own tree untouched.
 */
#include "qzreports/xmladapter.h"

#include "qzreports/reportdocument.h"
#include "qzscriptparse/scripttypes.h"

namespace qz {

using plat::String;
using plat::StringView;

TQzXMLAdapter::TQzXMLAdapter()
{
    PreserveAttributeCase = true;
}

TQzXMLAdapter::~TQzXMLAdapter()
{
    // The load thread calls this class's GetXML, so it must finish before the object shrinks to
    // its base.
    WaitForLoad();
}

std::unique_ptr<TQzXMLNode> TQzXMLAdapter::GetXML(const String& SQL, const std::vector<plat::Variant>& Params)
{
    const size_t slash = SQL.find(u'/');
    const String name = slash == String::npos ? SQL : SQL.substr(0, slash);
    const String path = slash == String::npos ? String() : SQL.substr(slash + 1);
    TQzXMLNode* current = nullptr;
    if (!Params.empty() && Params[0].IsObject())
        current = dynamic_cast<TQzXMLNode*>(VariantToObjectOrNil(Params[0]));
    TQzXMLNode* source = nullptr;
    if (name == u"current" && !Params.empty())
        source = current;
    else if (Report) {
        source = Report->FindVariable(name);
        // The report's context wins over a variable of the same name.
        if (plat::SameText(name, u"context"))
            source = Report->ReportContext.get();
    }
    if (!source)
        return nullptr;
    auto packet = std::make_unique<TQzXMLNode>(u"<DATAPACKET><METADATA/><ROWDATA/></DATAPACKET>");
    TQzXMLNode* rows = packet->NodebyName(u"ROWDATA");
    if (path.empty())
        rows->AddNode(source->Clone().release());
    else if (plat::IPtr<IQzNodeList> nodes = source->XPath(path, false, current)) {
        for (int i = 0; i < nodes->GetCount(); ++i)
            if (auto* x = dynamic_cast<TQzXMLNode*>(nodes->GetNode(i)))
                rows->AddNode(x->Clone().release());
    }
    return packet;
}

} // namespace qz
