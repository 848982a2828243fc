#include <cstdint>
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
//
// The texts of the parser's tokens are moved into the tree, not copied. The
// scalar members of an object wait on a stack until the object ends, and
// then go into its attribute list in name order at once (a repeated name
// keeps its last value), rather than each being sorted in on arrival.

namespace qz {

namespace {

// Names of letters, digits, "_", "." and "-" that start with a letter or
// "_" are XML names as they stand, unless they hold "_x" (the start of an
// escape) or are "xmlns"; only other names need EncodeXMLName.
bool NeedsNoEncoding(plat::StringView s)
{
    if (s.empty() || s == u"xmlns")
        return false;
    const auto letter = [](char16_t c) { return (c | 0x20) >= u'a' && (c | 0x20) <= u'z'; };
    if (!letter(s[0]) && s[0] != u'_')
        return false;
    for (size_t i = 0; i < s.size(); ++i) {
        const char16_t c = s[i];
        if (c == u'_' && i + 1 < s.size() && s[i + 1] == u'x')
            return false;
        if (!letter(c) && !(c >= u'0' && c <= u'9') && c != u'_' && c != u'.' && c != u'-')
            return false;
    }
    return true;
}

plat::String XMLName(plat::String&& Name)
{
    return NeedsNoEncoding(Name) ? std::move(Name) : EncodeXMLName(Name);
}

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
            n = FOpen.back().Node->Add(NeedsNoEncoding(*Name) ? plat::StringView(*Name) : EncodeXMLName(*Name));
        else
            n = FOpen.back().Node->Add(IsArray ? u"array" : u"object");
        n->IsArray = IsArray;
        if (n->Tag().empty())
            n->SetTag(IsArray ? u"array" : u"object");
        FOpen.push_back({ n, FPending.size() });
    }

    void EndContainer() override
    {
        const TOpen open = FOpen.back();
        FOpen.pop_back();
        if (FPending.size() > open.FirstPending)
            SetAttributes(*open.Node, open.FirstPending);
    }

    void Scalar(TQzJSONToken& Token, plat::String* Name) override
    {
        if (FOpen.empty()) {
            FRoot.SetValue(Token.Text);
            return;
        }
        TQzXMLNode* n = FOpen.back().Node;
        if (!Name) {
            n->Add(u"value")->SetContent(std::move(Token.Text));
            return;
        }
        FPending.push_back({ XMLName(std::move(*Name)), std::move(Token.Text) });
    }

private:
    struct TOpen {
        TQzXMLNode* Node;
        size_t FirstPending;
    };

    // The pending scalars from First on become Node's attributes.
    void SetAttributes(TQzXMLNode& Node, size_t First)
    {
        // Their positions in name order, by insertion (objects have few
        // members, often in order already); equal names keep reading order.
        const size_t n = FPending.size() - First;
        FOrder.resize(n);
        for (size_t i = 0; i < n; ++i) {
            const plat::String& name = FPending[First + i].Name;
            size_t j = i;
            for (; j > 0 && name < FPending[First + FOrder[j - 1]].Name; --j)
                FOrder[j] = FOrder[j - 1];
            FOrder[j] = uint32_t(i);
        }
        // An empty string is a value too: the list is made for it.
        if (!Node.Attributes())
            Node.CreateAttributes();
        TQzAttributes& attrs = *Node.Attributes();
        attrs.Reserve(attrs.Count() + int(n));
        for (size_t k = 0; k < n; ++k) {
            TQzAttribute& a = FPending[First + FOrder[k]];
            // Of equal names, the last one read gives the value.
            if (k + 1 < n && FPending[First + FOrder[k + 1]].Name == a.Name)
                continue;
            attrs.Add(std::move(a.Name), std::move(a.Value));
        }
        FPending.resize(First);
    }

    TQzXMLNode& FRoot;
    std::vector<TOpen> FOpen;
    // The scalar members of the open objects, innermost last.
    std::vector<TQzAttribute> FPending;
    std::vector<uint32_t> FOrder;
};

} // namespace

std::unique_ptr<TQzXMLNode> TQzXMLNode::CreatefromJSON(const plat::String& JSON)
{
    const TBlockPool::TScope pooled(TBlockPool::TScope::WorthIt(JSON.size()));
    auto node = std::make_unique<TQzXMLNode>();
    TQzJSONParser parser(TBorrowedText { JSON });
    TXMLFromJSON builder(*node);
    parser.Parse(builder);
    return node;
}

} // namespace qz
