/*
 * Keeps a tree of template variables and turns it, and the list of template functions, into menus
 * whose clicks rewrite the expression at the editor's caret. Registered nodes are hung below the
 * element Root finds, and both the lookup by name and the menu walk start from there. Menu items
 * hold plain pointers to the tree's nodes, so a menu must be built again after Clear has replaced
 * the tree. Both edits call DocChanged before they touch the text and Refresh after it.
 */
#include "htmledit/templatestorage.h"

#include "htmldraw/element/textelement.h"
#include "htmledit/htmleditor.h"
#include "qztemplates/template.h"

namespace qz {

TQzTemplateStorage::TQzTemplateStorage(THtmlEditor* AEditor)
    : Editor(AEditor)
{
    Clear();
}

TQzTemplateStorage::~TQzTemplateStorage() = default;

void TQzTemplateStorage::Clear()
{
    Vars = std::make_unique<TQzXMLNode>(u"<varibles/>");
}

TQzNode* TQzTemplateStorage::Root() const
{
    // The text read makes a holder node around the "varibles" element.
    TQzNode* root = Vars.get();
    if (root->Tag().empty() && root->Count() > 0)
        root = root->GetNode(0);
    return root;
}

void TQzTemplateStorage::RegisterVariable(std::unique_ptr<TQzXMLNode> AData)
{
    if (!AData)
        return;
    TQzNode* root = Root();
    if (!AData->Tag().empty()) {
        // The tree owns the node from here on.
        root->AddNode(AData.release());
        return;
    }
    // A node read from text holds the variables it was read from.
    while (AData->Count() > 0) {
        // Extract shortens the list, so taking index 0 each time reaches every child and ends the
        // loop.
        TQzNode* child = AData->GetNode(0);
        AData->Nodes().Extract(child);
        // After Extract nothing else holds the child: it either joins the tree or is deleted here.
        if (!child->Tag().empty())
            root->AddNode(child);
        else
            delete child;
    }
}

TQzXMLNode* TQzTemplateStorage::FindVariable(const plat::String& AName)
{
    // "Order.Total(2)" becomes "Order/Total"; without a "(" the whole name is taken, and "(2)"
    // alone leaves an empty path.
    plat::String path = AName.substr(0, AName.find(u'('));
    for (char16_t& c : path)
        if (c == u'.')
            c = u'/';
    if (path.empty())
        return nullptr;
    plat::IPtr<IQzNodeList> found = Root()->XPath(path, true);
    if (!found || found->GetCount() == 0)
        return nullptr;
    return dynamic_cast<TQzXMLNode*>(found->GetNode(0));
}

plat::String TQzTemplateStorage::VariablePath(TQzNode* Node)
{
    plat::String path;
    // Walks upwards and puts each tag in front: "Total", then "Order.Total".
    for (TQzNode* n = Node; n && n->Parent() && n->Tag() != u"varibles"; n = n->Parent())
        path = path.empty() ? n->Tag() : n->Tag() + u"." + path;
    return path;
}

void TQzTemplateStorage::AddItems(TQzNode* Node, TQzPopupItem& Parent)
{
    for (int i = 0; i < Node->Count(); ++i) {
        TQzNode* child = Node->GetNode(i);
        if (child->Tag().empty())
            continue;
        TQzPopupItem item;
        item.Caption = child->GetAttribute(u"caption");
        AddItems(child, item);
        // Tested after the recursion, so a node whose children all lack a tag still counts as a
        // leaf.
        if (item.Items.empty())
            item.OnClick = [this, child](TQzPopupItem&) { InsertVariable(child); };
        Parent.Items.push_back(std::move(item));
    }
}

void TQzTemplateStorage::CreateMenu(TQzPopupItem& AMenuItem)
{
    // Emptied first, so that rebuilding does not double the entries; CreateFunctionMenu appends
    // instead.
    AMenuItem.Items.clear();
    AddItems(Root(), AMenuItem);
}

void TQzTemplateStorage::CreateFunctionMenu(TQzPopupItem& AMenuItem)
{
    for (const TQzTemplateFunctionContainer& f : TemplateFunctions()) {
        TQzPopupItem item;
        item.Caption = f.Caption;
        item.OnClick = [this](TQzPopupItem& Sender) { WrapFunction(Sender.Caption); };
        AMenuItem.Items.push_back(std::move(item));
    }
}

void TQzTemplateStorage::InsertVariable(TQzNode* Node)
{
    if (!Editor || !Editor->Current())
        return;
    plat::String path = VariablePath(Node);
    if (!path.empty() && path.back() == u'.')
        path.pop_back();
    TElement* cur = Editor->Current();
    if (!cur->UpTo(u"xtemplate"))
        // Inserting a new expression at the caret needs the fragment
        // insertion of the editing commands, which this editor does not
        // have yet: nothing happens.
        return;
    if (!cur->IsText())
        return;
    Editor->DocChanged(cur->Parent(), eopOther, true);
    // The whole text of the element is replaced, wherever the caret stands in it.
    static_cast<TTextElement*>(cur)->SetContent(u"{{" + path + u"}}");
    Editor->Refresh(true);
}

void TQzTemplateStorage::WrapFunction(const plat::String& Name)
{
    if (!Editor || !Editor->Current())
        return;
    TElement* t = ElementCast(Editor->Current()->UpTo(u"xtemplate"));
    if (!t)
        return;
    Editor->DocChanged(t, eopOther, true);
    // With the name "sum", "{{x}}" becomes "{{#sum}}{{x}}{{/sum}}".
    t->SetInnerHTML(u"{{#" + Name + u"}}" + t->InnerHTML() + u"{{/" + Name + u"}}");
    Editor->Refresh(true);
}

} // namespace qz
