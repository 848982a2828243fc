#include <vector>

#include "htmlpars/json/jsonparser.h"
#include "qzxml/xmlnames.h"
#include "qzxml/xmlnode.h"

// Reading JSON into XML nodes: an object is an element whose scalar members
// are attributes and whose object and array members are child elements
// named after the members; an array is an element whose elements are
// children named "array", "object" or "value". Member names that are no XML
// names are written through EncodeXMLName, so the document stays
// well-formed (and the names can be read back with DecodeXMLName).

namespace qz {

namespace {

class TXMLFromJSON : public TQzJSONHandler {
public:
    explicit TXMLFromJSON(TQzXMLNode& Root)
        : FRoot(Root)
    {
    }

    void StartContainer(bool IsArray, const plat::String* Name) override
    {
        TQzXMLNode* n;
        if (FOpen.empty())
            n = &FRoot;
        else if (Name)
            n = FOpen.back()->Add(EncodeXMLName(*Name));
        else
            n = FOpen.back()->Add(IsArray ? u"array" : u"object");
        n->IsArray = IsArray;
        if (n->Tag().empty())
            n->SetTag(IsArray ? u"array" : u"object");
        FOpen.push_back(n);
    }

    void EndContainer() override { FOpen.pop_back(); }

    void Scalar(const TQzJSONToken& Token, const plat::String* Name) override
    {
        if (FOpen.empty()) {
            FRoot.SetValue(Token.Text);
            return;
        }
        TQzXMLNode* n = FOpen.back();
        if (!Name) {
            n->Add(u"value")->SetValue(Token.Text);
            return;
        }
        // An empty string is a value too: the list is made for it.
        if (!n->Attributes())
            n->CreateAttributes();
        n->SetAttr(EncodeXMLName(*Name), Token.Text);
    }

private:
    TQzXMLNode& FRoot;
    std::vector<TQzXMLNode*> FOpen;
};

} // namespace

std::unique_ptr<TQzXMLNode> TQzXMLNode::CreatefromJSON(const plat::String& JSON)
{
    auto node = std::make_unique<TQzXMLNode>();
    TQzJSONParser parser(JSON);
    TXMLFromJSON builder(*node);
    parser.Parse(builder);
    return node;
}

} // namespace qz
