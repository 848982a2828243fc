#pragma once
// The catalogue of the variables a report template may use, as a tree of
// XML nodes below the root "varibles": a node's tag is the variable's name,
// nested nodes are members (the path joins the tags with "."), "caption"
// is shown in menus and in caption mode, "sample" in value mode. The menus
// insert a variable at the caret or wrap the expression at the caret in a
// template function; expressions stand in "xtemplate" elements.

#include <memory>
#include <vector>

#include "platform/text/ustring.h"
#include "qzxml/xmlnode.h"

namespace qz {

class THtmlEditor;
struct TQzPopupItem;

class TQzTemplateStorage {
public:
    explicit TQzTemplateStorage(THtmlEditor* AEditor);
    ~TQzTemplateStorage();

    std::unique_ptr<TQzXMLNode> Vars;
    THtmlEditor* Editor;

    void Clear();
    // The storage takes the node and its members.
    void RegisterVariable(std::unique_ptr<TQzXMLNode> AData);
    // The text before the first "(", with "." as "/", as a path from the
    // root; the first node found, nil when none.
    TQzXMLNode* FindVariable(const plat::String& AName);
    // The item's children become the variable menu; leaves insert.
    void CreateMenu(TQzPopupItem& AMenuItem);
    // One item per registered template function; a click wraps.
    void CreateFunctionMenu(TQzPopupItem& AMenuItem);
    // The variable's path: its tag after those of its ancestors below the
    // root, joined with ".".
    static plat::String VariablePath(TQzNode* Node);
    // What a leaf item's click does.
    void InsertVariable(TQzNode* Node);
    void WrapFunction(const plat::String& Name);

    // The "varibles" element the variables are children of.
    TQzNode* Root() const;

private:
    void AddItems(TQzNode* Node, TQzPopupItem& Parent);
};

} // namespace qz
