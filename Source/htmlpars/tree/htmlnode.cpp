/*
 * Supplies the HTML node's basic behaviour: construction, text replacement, style hooks that do
 * nothing here, moving children and numbering elements. Moves between nodes change the child lists
 * first and the parent links after; the numbering walks follow NextNode in document order.
 */
#include "htmlpars/tree/htmlnode.h"

#include <algorithm>
#include <vector>

#include "platform/core/exceptions.h"

namespace qz {

THtmlNode::THtmlNode(plat::String ATag)
{
    FClassFlags |= kHtmlNodeClass;
    if (!ATag.empty())
        TagType = THTMLTokenType::htIdent;
    SetTag(ATag);
}

TQzNodeClass THtmlNode::ClassType() const
{
    return NodeClassOf<THtmlNode>();
}

THtmlNode* THtmlNode::GetNode(int Index) const
{
    return AsHtmlNode(TQzNode::GetNode(Index));
}

void THtmlNode::AfterParse() { }

bool THtmlNode::IgnoreTagCase()
{
    return true;
}

void THtmlNode::SetInnerText(const plat::String& Value)
{
    TQzNode* text = nullptr;
    if (Count() > 0 && FNodes->GetNode(0)->Tag().empty()) {
        text = FNodes->GetNode(0);
        FNodes->DeleteRange(1, Count());
    } else {
        if (FNodes)
            FNodes->Clear();
        text = AddChild(GetElementClass(u"", nullptr));
    }
    // GetElementClass may give nil for text; AddChild then makes nothing, and this node is left
    // without children.
    if (text)
        text->SetContent(Value);
}

void THtmlNode::CSS(plat::StringView) { }

void THtmlNode::AddClass(plat::StringView) { }

void THtmlNode::RemoveClass(plat::StringView) { }

bool THtmlNode::HasClass(plat::StringView)
{
    return false;
}

void THtmlNode::ToggleClass(plat::StringView CSSClass)
{
    // Works through the virtual hooks, so a class that overrides them needs no toggle of its own;
    // with the ones here nothing changes.
    if (HasClass(CSSClass))
        RemoveClass(CSSClass);
    else
        AddClass(CSSClass);
}

// ---------------------------------------------------------------- editing

void THtmlNode::MoveNode(TQzNode* OldNode, TQzNode* NewNode)
{
    TQzNodeList& list = Nodes();
    list.Move(list.IndexOf(OldNode), list.IndexOf(NewNode));
}

void THtmlNode::MoveChildrentoParent(bool ABefore)
{
    TQzNode* parent = FParent;
    if (!parent || Count() == 0)
        return;
    const int at = parent->Nodes().IndexOf(this);
    // All nodes change lists in one step, so that every node always stands
    // in exactly one list; then each learns its new parent.
    std::vector<TQzNode*> moved;
    FNodes->TakeAll(moved);
    // With this node at index 2, "before" inserts at 2 and pushes it behind the moved nodes,
    // "after" inserts at 3.
    parent->FNodes->InsertAll(ABefore ? std::max(at, 0) : at + 1, moved);
    for (TQzNode* n : moved)
        n->SetParent(parent);
}

void THtmlNode::MoveChildrento(TQzNode* E, int Index)
{
    if (!E || E == this || Count() == 0)
        return;
    TQzNodeList& target = E->Nodes();
    // Checked before either list is changed, so a bad index moves nothing.
    if (Index < -1 || Index > target.Count())
        throw plat::EListError(u"List index out of bounds (%d)", { Index });
    std::vector<TQzNode*> moved, kept;
    // Putting E or an ancestor of E below E would close a loop in the parent links, so those stay
    // here.
    for (TQzNode* n : *FNodes)
        (n == E || E->HasAsParent(n) ? kept : moved).push_back(n);
    if (moved.empty())
        return;
    std::vector<TQzNode*> all;
    FNodes->TakeAll(all);
    FNodes->InsertAll(0, kept);
    target.InsertAll(Index < 0 ? target.Count() : Index, moved);
    for (TQzNode* n : moved)
        n->SetParent(E);
}

// ---------------------------------------------------------------- walks

int THtmlNode::AbsoluteTagIndex() const
{
    const TQzNode* root = Root();
    int n = 0;
    // For a root html with children head and body, body gives 2: head and body itself count, text
    // nodes do not.
    for (const TQzNode* p = root; p && p != this;) {
        p = p->NextNode();
        if (p && !p->Tag().empty())
            ++n;
    }
    return n;
}

void THtmlNode::EnumerateElements()
{
    int counter = 0;
    for (TQzNode* n = this; n; n = n->NextNode()) {
        if (n->Tag().empty() || n->TagType == THTMLTokenType::htComment || n->TagType == THTMLTokenType::htDirective)
            continue;
        // Skipped nodes use up no number: an element, a text and a second element get 0, nothing
        // and 1.
        const plat::String id = plat::IntToStr(counter++);
        n->SetAttr(u"_id", id);
        if (plat::SameTextASCII(n->Tag(), u"datapacket") && !n->HasAttribute(u"id"))
            n->SetAttr(u"id", id);
    }
}

} // namespace qz
