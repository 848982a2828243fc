#pragma once
// The editor schema: which elements the editor may create inside which,
// from a small subset of XML Schema. Top-level "xs:element" declarations
// give an element's content model (a choice, a sequence or a group
// reference); element particles name the permitted children by "ref";
// "maxOccurs" limits a choice's children or a sequence element's copies.
// Whatever the schema does not constrain is allowed.

#include <memory>

#include "platform/text/ustring.h"
#include "qzxml/xmlnode.h"

namespace qz {

class TQzEditorSchema {
public:
    // EQzXML for text that is not well-formed XML.
    explicit TQzEditorSchema(const plat::String& ASchema);
    virtual ~TQzEditorSchema();

    // May an element with the tag ATag become a child of ParentNode?
    // EConvertError for a maxOccurs that is no number (nor empty, nor
    // "unbounded") when it is evaluated.
    virtual bool CanAddTag(const TQzNode* ParentNode, plat::StringView ATag) const;

private:
    bool Choice(const TQzNode& C, const TQzNode* Parent, plat::StringView Tag, int Depth) const;
    bool Group(const TQzNode& G, const TQzNode* Parent, plat::StringView Tag, int Depth) const;
    bool Sequence(const TQzNode& S, const TQzNode* Parent, plat::StringView Tag) const;
    const TQzNode* TopLevel(plat::StringView Kind, plat::StringView Name) const;

    std::unique_ptr<TQzXMLNode> fSchema;
    const TQzNode* fRoot = nullptr; // the "xs:schema" element
    plat::String fNS = u"xs:";
};

} // namespace qz
