/*
 * Keeps a tree of nodes that are initialised on demand, lays the shown ones out as rows under an
 * optional column header, paints them, and turns mouse and keys into focus, selection, checking,
 * scrolling and editing. Nodes hang under a hidden root, and a row's position is found by walking
 * the shown nodes and adding up their heights. FTotalHeight holds the sum of the shown heights and
 * bounds the scroll offset, so a change of height, expansion, filtering or child count must adjust
 * or recalculate it. PaintDirty measures the rows in view first, then paints into a bitmap and
 * copies the dirty parts out.
 */
#include "treegrid/treegrid.h"

#include <algorithm>
#include <cmath>

#include "platform/text/ustring.h"
#include "qzcanvas/canvas/canvas.h"
#include "qzcanvasdx/bitmapdx.h"

namespace plat {

namespace {

constexpr int kCheckSize = 13;
// How far, in pixels, the pointer may be from a column's right edge and still start resizing it.
constexpr int kTrackZone = 3;

} // namespace

TVirtualStringTree::TVirtualStringTree(IWindowHost* AHost)
    : qz::TQzControl(AHost)
    , FRoot(std::make_unique<TVirtualNode>())
{
    // The root is not shown as a row. Marking it initialised and expanded up front lets the height
    // sums and walks start from it without a special case.
    FRoot->States.Include(vsInitialized).Include(vsExpanded).Include(vsChildrenInitialized);
    FWidth = 200, FHeight = 100;
    FColor = qz::QzColorWindow;
    HeaderFont.Size = 9;
}

TVirtualStringTree::~TVirtualStringTree()
{
    // Set before the nodes go, so that FreeChildren raises no OnFreeNode from a tree that is being
    // destroyed and PaintDirty does nothing.
    FDestroying = true;
    FEditor.reset();
    FreeChildren(FRoot.get());
}

void TVirtualStringTree::Loaded() { FLoaded = true; }

// ---- Nodes ----

void TVirtualStringTree::FreeChildren(PVirtualNode Node, size_t From)
{
    // A subtree goes before its own node, so OnFreeNode sees a node that still exists but has no
    // children left. The focus, the range anchor and the edit node are cleared when they point to
    // a freed node, or they would dangle, and the selection count is lowered. An open editor on
    // such a node is dropped without OnNewText or OnEdited.
    for (size_t i = From; i < Node->Children.size(); ++i) {
        const std::unique_ptr<TVirtualNode>& c = Node->Children[i];
        FreeChildren(c.get());
        if (c.get() == FFocusedNode)
            FFocusedNode = nullptr;
        if (c.get() == FRangeAnchor)
            FRangeAnchor = nullptr;
        if (c.get() == FEditNode) {
            FEditor.reset();
            FEditNode = nullptr;
        }
        if (c->States.Contains(vsSelected))
            --FSelectedCount;
        if (OnFreeNode && !FDestroying)
            OnFreeNode(this, c.get());
    }
    Node->Children.resize(std::min(From, Node->Children.size()));
}

// Grows or cuts the child list to Count. New nodes are appended uninitialised with the default
// height; surplus ones are removed from the end, so the Index of those that stay is unchanged.
void TVirtualStringTree::SetChildCount(PVirtualNode Node, uint32_t Count)
{
    // Only the nodes added or taken away change the total: adding a node at
    // a time stays linear.
    const bool shown = Node == FRoot.get() || (IsVisible(Node) && Expanded(Node));
    if (Count < Node->Children.size()) {
        // The heights must be taken off before FreeChildren, which destroys the nodes they are
        // read from. A filtered child was not part of the total, so it is passed over.
        if (shown)
            for (size_t i = Count; i < Node->Children.size(); ++i) {
                PVirtualNode c = Node->Children[i].get();
                if (!c->States.Contains(vsFiltered))
                    AdjustTotal(-(c->NodeHeight + VisibleHeightBelow(c)));
            }
        FreeChildren(Node, Count);
    }
    // Room grows geometrically: nodes added one at a time stay linear.
    if (Count > Node->Children.capacity())
        Node->Children.reserve(std::max<size_t>(Count, Node->Children.capacity() * 2));
    while (Node->Children.size() < Count) {
        auto n = std::make_unique<TVirtualNode>();
        n->Parent = Node;
        n->Index = uint32_t(Node->Children.size());
        n->NodeHeight = FDefaultNodeHeight;
        if (shown)
            AdjustTotal(FDefaultNodeHeight);
        Node->Children.push_back(std::move(n));
    }
    if (Count > 0)
        Node->States.Include(vsHasChildren);
    // Children are initialised as they are reached, so a large level costs
    // only its allocation until it is shown.
    Node->States.Include(vsChildrenInitialized);
    UpdateScrollBars();
    Invalidate();
}

void TVirtualStringTree::BeginUpdate() { ++FUpdateCount; }

void TVirtualStringTree::EndUpdate()
{
    // Only the outermost EndUpdate does the work: the total is summed afresh, then the offset is
    // clamped to it and the scroll bars follow. A call without a matching BeginUpdate is ignored.
    if (FUpdateCount > 0 && --FUpdateCount == 0) {
        RecalcTotal();
        SetOffsetY(FOffsetY);
        UpdateScrollBars();
        Invalidate();
    }
}

void TVirtualStringTree::SetRootNodeCount(uint32_t Value) { SetChildCount(FRoot.get(), Value); }

PVirtualNode TVirtualStringTree::AddChild(PVirtualNode Parent, void* Data)
{
    if (!Parent)
        Parent = FRoot.get();
    // The parent's own children are fetched first; otherwise SetChildCount would mark them as
    // initialised and OnInitChildren would never be asked for them.
    InitChildren(Parent);
    SetChildCount(Parent, uint32_t(Parent->Children.size()) + 1);
    PVirtualNode n = Parent->Children.back().get();
    // Set before InitNode, so that OnInitNode can already read it.
    n->Data = Data;
    InitNode(Parent, n);
    return n;
}

void TVirtualStringTree::Clear()
{
    // The editor closes first, while its node still exists. The offset then goes straight to 0,
    // the only valid one for an empty tree.
    EndEditNode(false);
    FreeChildren(FRoot.get());
    FFocusedNode = FRangeAnchor = nullptr;
    FSelectedCount = 0;
    FTotalHeight = 0;
    FOffsetY = 0;
    UpdateScrollBars();
    Invalidate();
}

void TVirtualStringTree::DoInitNode(PVirtualNode Parent, PVirtualNode Node, TVirtualNodeInitStates& States)
{
    // OnInitNode gets nullptr as the parent of a top-level node, not the hidden root.
    if (OnInitNode)
        OnInitNode(this, Parent == FRoot.get() ? nullptr : Parent, Node, States);
}

void TVirtualStringTree::InitNode(PVirtualNode Parent, PVirtualNode Node)
{
    if (Node->States.Contains(vsInitialized))
        return;
    // Marked before the handler runs: a handler that reads the node's text comes back here through
    // Text and would otherwise recurse without end.
    Node->States.Include(vsInitialized);
    TVirtualNodeInitStates st;
    DoInitNode(Parent, Node, st);
    if (st.Contains(ivsHasChildren))
        Node->States.Include(vsHasChildren);
    if (st.Contains(ivsMultiline))
        Node->States.Include(vsMultiline);
    // Goes through SetIsFiltered instead of setting the state directly, so that the total height
    // loses the row.
    if (st.Contains(ivsFiltered) && !Node->States.Contains(vsFiltered))
        SetIsFiltered(Node, true);
    if (st.Contains(ivsExpanded))
        SetExpanded(Node, true);
}

void TVirtualStringTree::InitChildren(PVirtualNode Node)
{
    // OnInitChildren is asked once, the first time the children are needed, and only for a node
    // marked as having some.
    if (!Node || Node->States.Contains(vsChildrenInitialized))
        return;
    Node->States.Include(vsChildrenInitialized);
    uint32_t count = 0;
    if (OnInitChildren && Node->States.Contains(vsHasChildren))
        OnInitChildren(this, Node, count);
    // The promise of children was not kept, so the mark goes; the node then counts as one without
    // children.
    if (count == 0) {
        Node->States.Exclude(vsHasChildren);
        return;
    }
    SetChildCount(Node, count);
}

uint32_t TVirtualStringTree::ChildCount(PVirtualNode Node)
{
    // A null Node stands for the root. Asking for the count creates the children if they were not
    // fetched yet.
    if (!Node)
        Node = FRoot.get();
    InitChildren(Node);
    return uint32_t(Node->Children.size());
}

// Top-level nodes are at level 0, as the root is not counted; a null node gives 0 too.
int TVirtualStringTree::GetNodeLevel(PVirtualNode Node) const
{
    int level = 0;
    for (PVirtualNode p = Node ? Node->Parent : nullptr; p && p != FRoot.get(); p = p->Parent)
        ++level;
    return level;
}

// A collapsed node gives 0, a filtered child is left out with everything under it, and the stored
// heights are used without measuring. An expanded node with two collapsed children of 18 and a
// filtered third gives 36.
int64_t TVirtualStringTree::VisibleHeightBelow(PVirtualNode Node)
{
    // The heights of the shown nodes under an expanded node.
    int64_t h = 0;
    if (!Node->States.Contains(vsExpanded))
        return 0;
    for (auto& c : Node->Children) {
        if (c->States.Contains(vsFiltered))
            continue;
        h += c->NodeHeight + VisibleHeightBelow(c.get());
    }
    return h;
}

// Walks the whole shown part of the tree. Single changes pass their difference to AdjustTotal
// instead.
void TVirtualStringTree::RecalcTotal() { FTotalHeight = VisibleHeightBelow(FRoot.get()); }

void TVirtualStringTree::SetExpanded(PVirtualNode Node, bool Value)
{
    if (!Node || Node == FRoot.get() || Expanded(Node) == Value)
        return;
    InitNode(Node->Parent, Node);
    if (Value) {
        InitChildren(Node);
        // A node that turns out to have no children stays collapsed, and OnExpanded is not raised.
        if (Node->Children.empty())
            return;
        // The state has to be set before the sum, as VisibleHeightBelow gives 0 for a collapsed
        // node. Under a collapsed or filtered ancestor the total does not change.
        Node->States.Include(vsExpanded);
        if (IsVisible(Node))
            AdjustTotal(VisibleHeightBelow(Node));
        if (OnExpanded)
            OnExpanded(this, Node);
    } else {
        // Here the order is the reverse: the height is read while the node still counts as
        // expanded.
        if (IsVisible(Node))
            AdjustTotal(-VisibleHeightBelow(Node));
        Node->States.Exclude(vsExpanded);
        // The focus does not stay on a node that is hidden now.
        for (PVirtualNode f = FFocusedNode; f; f = f->Parent)
            if (f->Parent == Node) {
                SetFocusedNode(Node);
                break;
            }
        if (OnCollapsed)
            OnCollapsed(this, Node);
    }
    // Collapsing may leave the offset beyond the new end of the content; setting it again clamps
    // it.
    SetOffsetY(FOffsetY);
    UpdateScrollBars();
    Invalidate();
}

void TVirtualStringTree::FullExpand(PVirtualNode Node)
{
    // Expanding bottom-up adds each subtree's height once.
    PVirtualNode root = Node ? Node : FRoot.get();
    std::vector<PVirtualNode> stack { root };
    std::vector<PVirtualNode> order;
    // Creates and initialises the whole subtree, so on a large tree this asks the handlers for a
    // great many nodes at once.
    while (!stack.empty()) {
        PVirtualNode n = stack.back();
        stack.pop_back();
        if (n != FRoot.get())
            InitNode(n->Parent, n);
        InitChildren(n);
        if (n->Children.empty())
            continue;
        order.push_back(n);
        for (auto& c : n->Children)
            stack.push_back(c.get());
    }
    // The state is set directly, without OnExpanded and without adjusting the total; the one
    // RecalcTotal afterwards covers the nodes together.
    for (PVirtualNode n : order)
        if (n != FRoot.get())
            n->States.Include(vsExpanded);
    RecalcTotal();
    UpdateScrollBars();
    Invalidate();
}

void TVirtualStringTree::FullCollapse(PVirtualNode Node)
{
    // Collapses the nodes without raising OnCollapsed and visits only children that already exist;
    // nothing is created for it.
    PVirtualNode root = Node ? Node : FRoot.get();
    std::vector<PVirtualNode> stack { root };
    while (!stack.empty()) {
        PVirtualNode n = stack.back();
        stack.pop_back();
        if (n != FRoot.get())
            n->States.Exclude(vsExpanded);
        for (auto& c : n->Children)
            stack.push_back(c.get());
    }
    // The focus climbs to the nearest shown ancestor, at the highest to a top-level node. It is
    // set directly, so there is no OnFocusChanged and no scrolling.
    if (FFocusedNode && !IsVisible(FFocusedNode)) {
        PVirtualNode f = FFocusedNode;
        while (f->Parent != FRoot.get() && !IsVisible(f))
            f = f->Parent;
        FFocusedNode = f;
    }
    RecalcTotal();
    SetOffsetY(FOffsetY);
    UpdateScrollBars();
    Invalidate();
}

PVirtualNode TVirtualStringTree::GetFirst() const
{
    return FRoot->Children.empty() ? nullptr : FRoot->Children.front().get();
}

PVirtualNode TVirtualStringTree::GetNext(PVirtualNode Node) const
{
    // Goes to the first child, else to the next sibling, else to the next sibling of the nearest
    // ancestor that has one. Collapsed and filtered nodes are included, nodes not created yet are
    // not. It relies on Index matching the position in the parent's list.
    if (!Node)
        return nullptr;
    if (!Node->Children.empty())
        return Node->Children.front().get();
    for (PVirtualNode n = Node; n && n != FRoot.get(); n = n->Parent) {
        PVirtualNode p = n->Parent;
        if (n->Index + 1 < p->Children.size())
            return p->Children[n->Index + 1].get();
    }
    return nullptr;
}

bool TVirtualStringTree::IsVisible(PVirtualNode Node) const
{
    // Visible means having a row somewhere in the content, not being in view: the node and its
    // ancestors must be unfiltered and the ancestors expanded. Whether the node itself is expanded
    // does not matter.
    if (!Node || Node == FRoot.get())
        return false;
    for (PVirtualNode n = Node; n != FRoot.get(); n = n->Parent) {
        if (n->States.Contains(vsFiltered))
            return false;
        if (n != Node && !n->States.Contains(vsExpanded))
            return false;
    }
    return true;
}

PVirtualNode TVirtualStringTree::GetFirstVisible() const
{
    for (auto& c : FRoot->Children)
        if (!c->States.Contains(vsFiltered))
            return c.get();
    return nullptr;
}

PVirtualNode TVirtualStringTree::GetNextVisible(PVirtualNode Node) const
{
    // Goes to the first unfiltered child of an expanded node, else to the next unfiltered sibling,
    // climbing as needed. Node is expected to be shown itself, as its ancestors are not checked.
    if (!Node)
        return nullptr;
    if (Node->States.Contains(vsExpanded))
        for (auto& c : Node->Children)
            if (!c->States.Contains(vsFiltered))
                return c.get();
    for (PVirtualNode n = Node; n != FRoot.get(); n = n->Parent) {
        PVirtualNode p = n->Parent;
        for (size_t i = n->Index + 1; i < p->Children.size(); ++i)
            if (!p->Children[i]->States.Contains(vsFiltered))
                return p->Children[i].get();
    }
    return nullptr;
}

PVirtualNode TVirtualStringTree::GetPreviousVisible(PVirtualNode Node) const
{
    // Mirrors GetNextVisible: with A expanded over A1 and A2, and B after A, the node before B is
    // A2 and the node before A1 is A.
    if (!Node || Node == FRoot.get())
        return nullptr;
    PVirtualNode p = Node->Parent;
    for (int i = int(Node->Index) - 1; i >= 0; --i) {
        PVirtualNode s = p->Children[size_t(i)].get();
        if (s->States.Contains(vsFiltered))
            continue;
        // The last shown node of the sibling's subtree.
        for (;;) {
            PVirtualNode last = nullptr;
            if (s->States.Contains(vsExpanded))
                for (auto it = s->Children.rbegin(); it != s->Children.rend(); ++it)
                    if (!(*it)->States.Contains(vsFiltered)) {
                        last = it->get();
                        break;
                    }
            if (!last)
                return s;
            s = last;
        }
    }
    return p == FRoot.get() ? nullptr : p;
}

PVirtualNode TVirtualStringTree::GetLastVisible() const
{
    // Starts at the last unfiltered top-level node and follows the last unfiltered child down
    // through expanded nodes.
    PVirtualNode last = nullptr;
    for (auto it = FRoot->Children.rbegin(); it != FRoot->Children.rend(); ++it)
        if (!(*it)->States.Contains(vsFiltered)) {
            last = it->get();
            break;
        }
    while (last && last->States.Contains(vsExpanded)) {
        PVirtualNode deeper = nullptr;
        for (auto it = last->Children.rbegin(); it != last->Children.rend(); ++it)
            if (!(*it)->States.Contains(vsFiltered)) {
                deeper = it->get();
                break;
            }
        if (!deeper)
            break;
        last = deeper;
    }
    return last;
}

void TVirtualStringTree::SetIsFiltered(PVirtualNode Node, bool Value)
{
    if (!Node || Node->States.Contains(vsFiltered) == Value)
        return;
    // Visible as far as the parents go: then the total changes.
    Node->States.Exclude(vsFiltered);
    // The mark is off at this point in both directions, because IsVisible gives false for a
    // filtered node and the height to add or take away would be missed.
    const bool shown = IsVisible(Node);
    const int64_t h = Node->NodeHeight + VisibleHeightBelow(Node);
    if (Value)
        Node->States.Include(vsFiltered);
    if (shown)
        AdjustTotal(Value ? -h : h);
    // A focus inside the part now hidden is simply dropped, without OnFocusChanged.
    if (Value && FFocusedNode && !IsVisible(FFocusedNode))
        FFocusedNode = nullptr;
    SetOffsetY(FOffsetY);
    UpdateScrollBars();
    Invalidate();
}

void TVirtualStringTree::SetCheckType(PVirtualNode Node, TCheckType Value)
{
    if (Node) {
        Node->CheckType = Value;
        Invalidate();
    }
}

void TVirtualStringTree::SetCheckState(PVirtualNode Node, TCheckState Value)
{
    // Setting the same state again raises nothing; a real change raises OnChecked, whether it
    // comes from code or from a click.
    if (!Node || Node->CheckState == Value)
        return;
    Node->CheckState = Value;
    if (OnChecked)
        OnChecked(this, Node);
    Invalidate();
}

void TVirtualStringTree::ToggleCheck(PVirtualNode Node)
{
    // A state other than csCheckedNormal becomes csCheckedNormal. Nodes of another check type, and
    // trees without toCheckSupport, are left alone.
    if (Node && Node->CheckType == ctCheckBox && MiscOptions.Contains(toCheckSupport))
        SetCheckState(Node, Node->CheckState == csCheckedNormal ? csUncheckedNormal : csCheckedNormal);
}

void TVirtualStringTree::ReinitNode(PVirtualNode Node, bool Recursive)
{
    // A null Node means the top-level nodes and, with Recursive, the whole tree as far as it was
    // created.
    std::vector<PVirtualNode> stack;
    if (Node)
        stack.push_back(Node);
    else
        for (auto& c : FRoot->Children)
            stack.push_back(c.get());
    while (!stack.empty()) {
        PVirtualNode n = stack.back();
        stack.pop_back();
        // A node not initialised yet needs nothing here: it is asked when it is first reached.
        if (n->States.Contains(vsInitialized)) {
            // What OnInitNode decided is asked again; the subtree stays.
            n->States.Exclude(vsInitialized).Exclude(vsMultiline);
            InitNode(n->Parent, n);
        }
        // The old height stays in use until NodeHeight is next called for the row and measures it
        // again.
        n->States.Exclude(vsHeightMeasured);
        if (Recursive)
            for (auto& c : n->Children)
                stack.push_back(c.get());
    }
    Invalidate();
}

int TVirtualStringTree::NodeHeight(PVirtualNode Node)
{
    // Callers that place or hit rows use this instead of the field, which may still hold the
    // default height of a row not measured yet.
    ValidateHeight(Node);
    return Node->NodeHeight;
}

void TVirtualStringTree::SetNodeHeight(PVirtualNode Node, int Value)
{
    Value = std::max(Value, 1);
    if (!Node || Node->NodeHeight == Value)
        return;
    // Only the difference goes into the total: from 18 to 30 adds 12. The height of a hidden row
    // counts once the row is shown.
    if (IsVisible(Node))
        AdjustTotal(Value - Node->NodeHeight);
    Node->NodeHeight = Value;
    UpdateScrollBars();
    // A paint that measures rows places them itself.
    if (!FPainting)
        Invalidate();
}

void TVirtualStringTree::ValidateHeight(PVirtualNode Node)
{
    InitNode(Node->Parent, Node);
    if (!MiscOptions.Contains(toVariableNodeHeight) || Node->States.Contains(vsHeightMeasured))
        return;
    // Marked first: a measure may clear the mark to be asked again later.
    Node->States.Include(vsHeightMeasured);
    int h = Node->NodeHeight;
    // A canvas without a bitmap measures but draws nothing. FontScale brings the 96 dpi font size
    // to the control's resolution: at 144 dpi it is 1.5, so 9 points measure as 18 pixels.
    TTreeCanvas c(nullptr);
    c.Font = Font;
    c.FontScale = float(FCurrentDPI) / 96.0f;
    DoMeasureItem(c, Node, h);
    SetNodeHeight(Node, h);
}

void TVirtualStringTree::DoMeasureItem(TTreeCanvas& Canvas, PVirtualNode Node, int& Height)
{
    if (OnMeasureItem)
        OnMeasureItem(this, Canvas, Node, Height);
}

void TVirtualStringTree::SetDefaultNodeHeight(int Value)
{
    Value = std::max(Value, 1);
    if (Value == FDefaultNodeHeight)
        return;
    // Nodes that still have the old default take the new one.
    const int old = FDefaultNodeHeight;
    FDefaultNodeHeight = Value;
    // The comparison is by value, so a node that was given the old default height explicitly
    // follows too. GetNext also reaches collapsed and filtered nodes, which must have the right
    // height when they appear.
    for (PVirtualNode n = GetFirst(); n; n = GetNext(n))
        if (n->NodeHeight == old && !n->States.Contains(vsHeightMeasured))
            n->NodeHeight = Value;
    RecalcTotal();
    UpdateScrollBars();
    Invalidate();
}

String TVirtualStringTree::Text(PVirtualNode Node, TColumnIndex Column)
{
    String s;
    if (Node && OnGetText) {
        // OnInitNode runs before the first request for text, so OnGetText can rely on what it set
        // up.
        InitNode(Node->Parent, Node);
        OnGetText(this, Node, Column, ttNormal, s);
    }
    return s;
}

int TVirtualStringTree::DoCompare(PVirtualNode A, PVirtualNode B, TColumnIndex Column)
{
    if (OnCompareNodes)
        return OnCompareNodes(this, A, B, Column);
    // Without a handler the cells are compared as text with letter case ignored, not as numbers:
    // "10" sorts before "9".
    const String a = LowerCase(Text(A, Column)), b = LowerCase(Text(B, Column));
    return a < b ? -1 : a > b ? 1 : 0;
}

void TVirtualStringTree::SortChildren(PVirtualNode Node, TColumnIndex Column, TSortDirection Direction)
{
    auto& ch = Node->Children;
    // The sort moves only the owning pointers, so node addresses held as focus, anchor or edit
    // node stay valid. Nodes that compare equal keep their order in both directions, since neither
    // test holds for 0.
    std::stable_sort(ch.begin(), ch.end(), [&](const auto& a, const auto& b) {
        const int c = DoCompare(a.get(), b.get(), Column);
        return Direction == sdAscending ? c < 0 : c > 0;
    });
    // GetNext, GetNextVisible and GetPreviousVisible find siblings through Index, so it must be
    // renumbered to match the new order.
    for (uint32_t i = 0; i < ch.size(); ++i)
        ch[i]->Index = i;
    // Only children that exist now are sorted; a level fetched later keeps the order in which it
    // is created.
    for (auto& c : ch)
        if (!c->Children.empty())
            SortChildren(c.get(), Column, Direction);
}

void TVirtualStringTree::SortTree(TColumnIndex Column, TSortDirection Direction)
{
    SortColumn = Column;
    SortDirection = Direction;
    SortChildren(FRoot.get(), Column, Direction);
    Invalidate();
}

// ---- Selection and focus ----

void TVirtualStringTree::SetSelected(PVirtualNode Node, bool Value)
{
    // FSelectedCount has to match the number of nodes marked vsSelected, since ClearSelection
    // stops on it. Changing the state elsewhere would break that.
    if (!Node || Selected(Node) == Value)
        return;
    if (Value)
        Node->States.Include(vsSelected), ++FSelectedCount;
    else
        Node->States.Exclude(vsSelected), --FSelectedCount;
    Invalidate();
}

void TVirtualStringTree::ClearSelection()
{
    // Hidden nodes can be selected too, so the walk covers the created nodes, not just the shown
    // ones. It ends as soon as the count reaches 0.
    for (PVirtualNode n = GetFirst(); n && FSelectedCount > 0; n = GetNext(n))
        SetSelected(n, false);
}

void TVirtualStringTree::DoFocusChanged(PVirtualNode Node, TColumnIndex Column)
{
    if (OnFocusChanged)
        OnFocusChanged(this, Node, Column);
}

void TVirtualStringTree::SetFocusedNode(PVirtualNode Node)
{
    if (Node == FFocusedNode)
        return;
    // Set before the scrolling and the event, so that a handler asking for the focus gets the new
    // node. A null node takes the focus away without scrolling.
    FFocusedNode = Node;
    if (Node)
        ScrollIntoView(Node);
    DoFocusChanged(Node, FFocusedColumn);
    Invalidate();
}

void TVirtualStringTree::SetFocusedColumn(TColumnIndex Column)
{
    if (Column == FFocusedColumn)
        return;
    FFocusedColumn = Column;
    // A column change is reported by the same event, with the current node, which may be null.
    DoFocusChanged(FFocusedNode, Column);
    Invalidate();
}

void TVirtualStringTree::MoveFocus(PVirtualNode Node, TShiftState Shift)
{
    // A null target is ignored, so Up on the first row or Down on the last one changes neither
    // focus nor selection.
    if (!Node)
        return;
    const bool multi = SelectionOptions.Contains(toMultiSelect);
    // Shift selects from the anchor and leaves the anchor where it is, so that the range can grow
    // and shrink; Ctrl toggles one node and anchors there; otherwise the node becomes the only one
    // selected and the new anchor.
    if (multi && Shift.Contains(ssShift) && FRangeAnchor) {
        // The range from the anchor to Node in shown order.
        ClearSelection();
        // The walk only goes downwards, so the upper end must be its start. With the anchor at 90
        // and Node at 36 it runs from Node to the anchor, both included.
        const int64_t ta = NodeTop(FRangeAnchor), tn = NodeTop(Node);
        PVirtualNode from = ta <= tn ? FRangeAnchor : Node, to = ta <= tn ? Node : FRangeAnchor;
        for (PVirtualNode n = from; n; n = GetNextVisible(n)) {
            SetSelected(n, true);
            if (n == to)
                break;
        }
    } else if (multi && Shift.Contains(ssCtrl)) {
        SetSelected(Node, !Selected(Node));
        FRangeAnchor = Node;
    } else {
        ClearSelection();
        SetSelected(Node, true);
        FRangeAnchor = Node;
    }
    SetFocusedNode(Node);
}

// ---- Geometry ----

int TVirtualStringTree::ClientW() const { return FWindow ? FWindow->ClientWidth() : FWidth; }
// The height left for rows. The scroll range, page size and visibility tests use this, while
// positions in the window need HeaderHeight added back.
int TVirtualStringTree::ClientH() const { return (FWindow ? FWindow->ClientHeight() : FHeight) - HeaderHeight(); }

int TVirtualStringTree::HeaderHeight() const
{
    return HeaderOptions.Contains(hoVisible) && UseColumns() ? HeaderHeightValue : 0;
}

std::vector<TColumnIndex> TVirtualStringTree::VisibleColumns() const
{
    // A tree without columns gives the single entry NoColumn, so loops over the result still run
    // once. When columns exist but are all hidden, the list is empty.
    std::vector<TColumnIndex> v;
    for (size_t i = 0; i < Columns.size(); ++i)
        if (Columns[i].Visible())
            v.push_back(TColumnIndex(i));
    if (Columns.empty())
        v.push_back(NoColumn);
    return v;
}

int TVirtualStringTree::ColumnLeft(TColumnIndex Column) const
{
    // The position before FOffsetX is subtracted. With visible columns of 100, 50 and 80 the third
    // starts at 150; an index not among them, such as Columns.size(), gives the full width of 230.
    int x = 0;
    for (TColumnIndex c : VisibleColumns()) {
        if (c == Column)
            return x;
        x += Columns[size_t(c)].Width;
    }
    return x;
}

int64_t TVirtualStringTree::NodeTop(PVirtualNode Node)
{
    // The distance from the top of the unscrolled content, or -1 for a node that is not shown. The
    // rows above are walked on each call, so the cost grows with the position.
    int64_t y = 0;
    for (PVirtualNode n = GetFirstVisible(); n; n = GetNextVisible(n)) {
        if (n == Node)
            return y;
        y += n->NodeHeight;
    }
    return -1;
}

TRect TVirtualStringTree::GetDisplayRect(PVirtualNode Node, TColumnIndex Column)
{
    const int64_t top = NodeTop(Node);
    if (top < 0)
        return TRect();
    // Turns the content position into a window position: a top of 60 with an offset of 40 and a
    // header of 20 gives 40.
    const int y = int(top - FOffsetY) + HeaderHeight();
    const int h = NodeHeight(Node);
    if (Column == NoColumn || !UseColumns())
        return TRect(-FOffsetX, y, std::max(ClientW(), ColumnLeft(TColumnIndex(Columns.size()))) - FOffsetX, y + h);
    const int l = ColumnLeft(Column) - FOffsetX;
    return TRect(l, y, l + Columns[size_t(Column)].Width, y + h);
}

PVirtualNode TVirtualStringTree::GetNodeAt(int X, int Y, TColumnIndex* Column)
{
    if (Column)
        *Column = NoColumn;
    // From here Y counts from the header's lower edge; a point on the header hits no node.
    Y -= HeaderHeight();
    if (Y < 0)
        return nullptr;
    int64_t y = -FOffsetY;
    for (PVirtualNode n = GetFirstVisible(); n; n = GetNextVisible(n)) {
        // Rows are measured on the way, so that the hit does not rest on a height that is still
        // going to change.
        const int h = NodeHeight(n);
        if (Y < y + h) {
            // A point to the right of the last column still hits the row, with Column left at
            // NoColumn.
            if (Column && UseColumns()) {
                int x = -FOffsetX;
                for (TColumnIndex c : VisibleColumns()) {
                    if (X >= x && X < x + Columns[size_t(c)].Width) {
                        *Column = c;
                        break;
                    }
                    x += Columns[size_t(c)].Width;
                }
            }
            return n;
        }
        y += h;
        if (y > ClientH())
            break;
    }
    return nullptr;
}

void TVirtualStringTree::SetOffsetY(int Value)
{
    // The largest offset puts the last row at the bottom of the view: a total of 1000 with 300 in
    // view allows 0 to 700, and content shorter than the view allows only 0. Callers rely on this
    // and pass positions out of range.
    const int64_t maxOff = std::max<int64_t>(FTotalHeight - ClientH(), 0);
    Value = int(std::clamp<int64_t>(Value, 0, maxOff));
    if (Value == FOffsetY)
        return;
    // Going from 40 to 60 gives -20: the rows move up.
    const int dy = FOffsetY - Value;
    FOffsetY = Value;
    UpdateScrollBars();
    // A move by a whole view or more leaves no row on screen to reuse, so the window is repainted
    // instead, as it is while an editor is open.
    if (FWindow && std::abs(dy) < ClientH() && !IsEditing()) {
        // The rows keep their pixels; only the uncovered strip is painted.
        const TRect area(0, HeaderHeight(), ClientW(), HeaderHeight() + ClientH());
        FWindow->ScrollWindow(0, dy, &area, true, false);
    } else
        Invalidate();
    // The editor was placed over its cell before the scroll and would now cover another, so its
    // text is accepted and it closes.
    if (FEditor)
        EndEditNode(true);
}

void TVirtualStringTree::SetOffsetX(int Value)
{
    // Without columns there is nothing to scroll sideways and the offset is held at 0.
    const int total = UseColumns() ? ColumnLeft(TColumnIndex(Columns.size())) : 0;
    Value = std::clamp(Value, 0, std::max(total - ClientW(), 0));
    if (Value == FOffsetX)
        return;
    FOffsetX = Value;
    UpdateScrollBars();
    Invalidate();
}

void TVirtualStringTree::ScrollIntoView(PVirtualNode Node)
{
    // Moves no further than needed: a row above the view lands at its top, one below at its
    // bottom. With an offset of 0 and a view of 100, a row of 18 at 90 scrolls to 8.
    const int64_t top = NodeTop(Node);
    if (top < 0)
        return;
    const int h = NodeHeight(Node);
    if (top < FOffsetY)
        SetOffsetY(int(top));
    else if (top + h > FOffsetY + ClientH())
        SetOffsetY(int(top + h - ClientH()));
}

void TVirtualStringTree::UpdateScrollBars()
{
    // FUpdatingScroll stops a nested call while the window takes the new values. Between
    // BeginUpdate and EndUpdate nothing is sent; EndUpdate makes up for it.
    if (!FWindow || FUpdatingScroll || FUpdateCount > 0)
        return;
    FUpdatingScroll = true;
    TScrollInfo v;
    // Max is the last position in the range, so a total of 1000 gives 999. With a page of 300 the
    // farthest scroll position is 999 - 300 + 1 = 700, the limit SetOffsetY uses.
    v.Max = int(std::max<int64_t>(FTotalHeight - 1, 0));
    v.Page = std::max(ClientH(), 1);
    v.Pos = v.TrackPos = FOffsetY;
    FWindow->SetScrollInfo(true, v);
    TScrollInfo h;
    h.Max = std::max(UseColumns() ? ColumnLeft(TColumnIndex(Columns.size())) - 1 : 0, 0);
    h.Page = std::max(ClientW(), 1);
    h.Pos = h.TrackPos = FOffsetX;
    FWindow->SetScrollInfo(false, h);
    FUpdatingScroll = false;
}

// ---- Painting ----

uint32_t TVirtualStringTree::SelectionColor() const
{
    // Full-row selection in the explorer look has one colour, with or without focus.
    if (SelectionOptions.Contains(toFullRowSelect) && PaintOptions.Contains(toUseExplorerTheme))
        return TreeColorToARGB(ExplorerSelectionColor);
    return TreeColorToARGB(Focused() ? FocusedSelectionColor : UnfocusedSelectionColor);
}

bool TVirtualStringTree::IsColumnSelectedForPaint(TColumnIndex Column) const
{
    // Picks the cells of a selected row that get the selection colour: each cell with
    // toFullRowSelect, the focused one with toExtendedFocus (the main column until one is
    // focused), else the main column.
    if (SelectionOptions.Contains(toFullRowSelect) || !UseColumns())
        return true;
    if (SelectionOptions.Contains(toExtendedFocus))
        return Column == FFocusedColumn || (FFocusedColumn == NoColumn && Column == MainColumn);
    return Column == MainColumn;
}

TRect TVirtualStringTree::ContentRectOf(PVirtualNode Node, TColumnIndex Column, const TRect& CellRect)
{
    // The same indentation is worked out in CheckBoxRect, PaintCell and MouseDown; change them
    // together, or clicks will miss what is drawn.
    TRect r = CellRect;
    const int margin = UseColumns() ? Columns[size_t(Column)].Margin : Margin;
    r.Left += margin;
    r.Right -= margin;
    if (Column == MainColumn || !UseColumns()) {
        // At level 1 with toShowRoot, a margin of 4 and an Indent of 18, the content starts 4 + 2
        // * 18 = 40 pixels into the cell; a check box adds 13 + 4 more.
        const int level = GetNodeLevel(Node) + (PaintOptions.Contains(toShowRoot) ? 1 : 0);
        r.Left += level * Indent;
        if (Node->CheckType == ctCheckBox && MiscOptions.Contains(toCheckSupport))
            r.Left += kCheckSize + 4;
    }
    return r;
}

TRect TVirtualStringTree::CheckBoxRect(PVirtualNode Node)
{
    // An empty rectangle means there is nothing to click, because the node has no check box or no
    // row. MouseDown tests the width for it.
    if (!Node || Node->CheckType != ctCheckBox || !MiscOptions.Contains(toCheckSupport))
        return TRect();
    const TColumnIndex main = UseColumns() ? MainColumn : NoColumn;
    const TRect cell = GetDisplayRect(Node, main);
    if (cell.Height() <= 0)
        return TRect();
    const int margin = UseColumns() ? Columns[size_t(MainColumn)].Margin : Margin;
    const int level = GetNodeLevel(Node) + (PaintOptions.Contains(toShowRoot) ? 1 : 0);
    const int l = cell.Left + margin + level * Indent;
    const int t = cell.Top + (cell.Height() - kCheckSize) / 2;
    return TRect(l, t, l + kCheckSize, t + kCheckSize);
}

void TVirtualStringTree::DoBeforeCellPaint(TTreeCanvas& Canvas, PVirtualNode Node, TColumnIndex Column,
    TCellPaintMode Mode, const TRect& CellRect, TRect& ContentRect)
{
    if (OnBeforeCellPaint)
        OnBeforeCellPaint(this, Canvas, Node, Column, Mode, CellRect, ContentRect);
}

void TVirtualStringTree::DoBeforeItemErase(TTreeCanvas& Canvas, PVirtualNode Node, const TRect& ItemRect,
    TColor& Color, bool& DoErase)
{
    if (OnBeforeItemErase)
        OnBeforeItemErase(this, Canvas, Node, ItemRect, Color, DoErase);
}

void TVirtualStringTree::DoPaintText(PVirtualNode Node, TTreeCanvas& Canvas, TColumnIndex Column, TVSTTextType TextType)
{
    if (OnPaintText)
        OnPaintText(this, Canvas, Node, Column, TextType);
}

String TVirtualStringTree::DoShortenString(TTreeCanvas& Canvas, PVirtualNode, TColumnIndex, const String& S, int Width)
{
    if (Canvas.TextWidth(S) <= Width)
        return S;
    // Characters are dropped from the end until the rest and "..." fit.
    String r = S;
    while (!r.empty() && Canvas.TextWidth(r + u"...") > Width)
        r.pop_back();
    // When not even one character fits beside the dots, the cell stays empty instead of showing
    // dots alone.
    return r.empty() ? String() : r + u"...";
}

void TVirtualStringTree::DoTextDrawing(TVTPaintInfo& PaintInfo, const String& Text, TRect CellRect,
    TDrawTextFlags DrawFormat)
{
    PaintInfo.Canvas->DrawText(Text, CellRect, DrawFormat);
}

int TVirtualStringTree::ComputeNodeHeight(TTreeCanvas& Canvas, PVirtualNode, TColumnIndex Column, const String& S)
{
    // Wraps S in the cell's width less the margins and adds the margins above and below: two lines
    // of 15 with a TextMargin of 4 give 38. The width is held at 1 or more because DrawText takes
    // 0 or less as no limit.
    const int w = UseColumns() && Column >= 0 ? Columns[size_t(Column)].Width - 2 * TextMargin : ClientW();
    TRect r(0, 0, std::max(w, 1), 0);
    return Canvas.DrawText(S, r, TDrawTextFlags { dtCalcRect, dtWordBreak }) + 2 * TextMargin;
}

void TVirtualStringTree::PaintCell(TTreeCanvas& Canvas, PVirtualNode Node, TColumnIndex Column, const TRect& CellRect)
{
    TRect content = ContentRectOf(Node, Column, CellRect);
    // The handler may move the content rectangle. The text and the selection's left edge follow
    // it; the button and the check box do not, as they are placed from CellRect.
    DoBeforeCellPaint(Canvas, Node, Column, cpmPaint, CellRect, content);
    const bool selected = Selected(Node) && !(PaintOptions.Contains(toHideSelection) && !Focused());
    if (selected && IsColumnSelectedForPaint(Column)) {
        TRect sel = CellRect;
        if (!SelectionOptions.Contains(toFullRowSelect) && (Column == MainColumn || !UseColumns()))
            sel.Left = content.Left - 2;
        Canvas.FillRect(sel, SelectionColor());
    }
    // The node's button and check box in the main column.
    if (Column == MainColumn || !UseColumns()) {
        const int margin = UseColumns() ? Columns[size_t(Column)].Margin : Margin;
        const int level = GetNodeLevel(Node);
        if (PaintOptions.Contains(toShowButtons) && HasChildren(Node)
            && (level > 0 || PaintOptions.Contains(toShowRoot))) {
            // Centres the button in the last indent step before the content: at level 0 with
            // toShowRoot, a margin of 4 and an Indent of 18 it starts 4 + 0 + 4 = 8 pixels into
            // the cell, and the step ends at 22.
            const int bx = CellRect.Left + margin + (level + (PaintOptions.Contains(toShowRoot) ? 1 : 0) - 1) * Indent
                + (Indent - 9) / 2;
            const int by = CellRect.Top + (CellRect.Height() - 9) / 2;
            const uint32_t grey = 0xFF808080;
            Canvas.FillRect(TRect(bx, by, bx + 9, by + 9), 0xFFFFFFFF);
            Canvas.Line(bx, by, bx + 8, by, grey), Canvas.Line(bx, by + 8, bx + 8, by + 8, grey);
            Canvas.Line(bx, by, bx, by + 8, grey), Canvas.Line(bx + 8, by, bx + 8, by + 8, grey);
            Canvas.Line(bx + 2, by + 4, bx + 6, by + 4, 0xFF000000);
            if (!Expanded(Node))
                Canvas.Line(bx + 4, by + 2, bx + 4, by + 6, 0xFF000000);
        }
        if (Node->CheckType == ctCheckBox && MiscOptions.Contains(toCheckSupport) && Canvas.Target()) {
            const int l = CellRect.Left + margin + (level + (PaintOptions.Contains(toShowRoot) ? 1 : 0)) * Indent;
            const int t = CellRect.Top + (CellRect.Height() - kCheckSize) / 2;
            // When no canvas class is set the box is not painted, but ContentRectOf still keeps
            // its space free.
            if (qz::TQzCanvasClass cls = qz::ControlCanvasClass()) {
                std::unique_ptr<qz::TQzCanvas> c = cls->Create();
                qz::TQzCanvasScene scene;
                scene.Init(TRect(0, 0, Canvas.Target()->Width(), Canvas.Target()->Height()), Canvas.Target()->Canvas());
                scene.Bitmap = Canvas.Target();
                c->BeginScene(scene);
                c->DrawCheck(TRectF(float(l), float(t), float(l + kCheckSize), float(t + kCheckSize)), FCurrentDPI,
                    Node->CheckState == csCheckedNormal, false, false, !FEnabled);
                c->EndScene();
            }
        }
    }
    // The text.
    Canvas.Font = Font;
    // Canvas.Font was just reset, so font changes made in OnBeforeCellPaint do not reach the text.
    // OnPaintText runs after this choice of colour and can override it.
    if (selected && IsColumnSelectedForPaint(Column) && Focused()
        && !(SelectionOptions.Contains(toFullRowSelect) && PaintOptions.Contains(toUseExplorerTheme)))
        Canvas.Font.Color = clHighlightText;
    DoPaintText(Node, Canvas, Column, ttNormal);
    String text = Text(Node, Column);
    if (text.empty())
        return;
    const TAlignment align = UseColumns() ? Columns[size_t(Column)].Alignment : Alignment;
    TDrawTextFlags fmt;
    fmt.Include(align == taRightJustify ? dtRight : align == taCenter ? dtCenter : dtLeft);
    if (Node->States.Contains(vsMultiline))
        fmt.Include(dtWordBreak);
    else {
        // A single line that is too long is shortened with dots; a multiline cell wraps instead
        // and is cut off by DrawText's clipping.
        fmt.Include(dtSingleLine);
        text = DoShortenString(Canvas, Node, Column, text, content.Width());
    }
    TVTPaintInfo info;
    info.Canvas = &Canvas;
    info.Node = Node;
    info.Column = Column;
    info.CellRect = CellRect;
    info.ContentRect = content;
    info.Target = Canvas.Target();
    // One line is centred vertically in the cell.
    TRect tr = content;
    tr.Top = CellRect.Top, tr.Bottom = CellRect.Bottom;
    if (!Node->States.Contains(vsMultiline))
        fmt.Include(dtVCenter);
    DoTextDrawing(info, text, tr, fmt);
}

void TVirtualStringTree::PaintNodeRow(qz::TQzBitmapDX& Target, PVirtualNode Node, int Y)
{
    TTreeCanvas canvas(&Target);
    canvas.Font = Font;
    canvas.FontScale = float(FCurrentDPI) / 96.0f;
    const int h = NodeHeight(Node);
    const int w = Target.Width();
    const TRect row(0, Y, w, Y + h);
    TColor color = TreeColor;
    bool erase = true;
    canvas.BrushColor = color;
    // The handler may change the colour or draw the background itself; with DoErase set to false
    // its pixels are not painted over.
    DoBeforeItemErase(canvas, Node, row, color, erase);
    if (erase)
        canvas.FillRect(row, TreeColorToARGB(color));
    const uint32_t grid = TreeColorToARGB(GridLineColor);
    int x = -FOffsetX;
    for (TColumnIndex c : VisibleColumns()) {
        // Without columns the one cell is widened by the offset, so that it still ends at the
        // bitmap's right edge.
        const int cw = c == NoColumn ? w + FOffsetX : Columns[size_t(c)].Width;
        const TRect cell(x, Y, x + cw, Y + h);
        // Cells scrolled out sideways are not painted, but x must still move on past them.
        if (cell.Right > 0 && cell.Left < w) {
            canvas.BrushColor = color;
            if (c != NoColumn && !Columns[size_t(c)].ParentColor())
                canvas.FillRect(cell, TreeColorToARGB(Columns[size_t(c)].Color));
            PaintCell(canvas, Node, c, cell);
            // Drawn after the cell, so that neither the selection nor the text covers the grid
            // line.
            if (PaintOptions.Contains(toShowVertGridLines) && c != NoColumn)
                canvas.Line(cell.Right - 1, Y, cell.Right - 1, Y + h - 1, grid);
        }
        x += cw;
    }
    if (PaintOptions.Contains(toShowHorzGridLines))
        canvas.Line(0, Y + h - 1, w - 1, Y + h - 1, grid);
    if (Node == FFocusedNode && Focused()) {
        // The focus rectangle: a dotted frame around the focused cell.
        TRect f = FFocusedColumn != NoColumn && UseColumns() && SelectionOptions.Contains(toExtendedFocus)
            ? TRect(ColumnLeft(FFocusedColumn) - FOffsetX, Y,
                  ColumnLeft(FFocusedColumn) - FOffsetX + Columns[size_t(FFocusedColumn)].Width, Y + h)
            : row;
        TBitmap32& px = Target.Pixels();
        for (int i = f.Left; i < f.Right; i += 2)
            px.SetPixel(i, f.Top, 0xFF000000), px.SetPixel(i, f.Bottom - 1, 0xFF000000);
        for (int i = f.Top; i < f.Bottom; i += 2)
            px.SetPixel(f.Left, i, 0xFF000000), px.SetPixel(f.Right - 1, i, 0xFF000000);
    }
}

void TVirtualStringTree::PaintHeader(TTreeCanvas& Canvas, int Width)
{
    const int hh = HeaderHeight();
    // A height of 0 also covers the tree without columns, so the loop below can index Columns
    // without meeting NoColumn.
    if (hh == 0)
        return;
    Canvas.FillRect(TRect(0, 0, Width, hh), TreeColorToARGB(clBtnFace));
    const uint32_t shadow = TreeColorToARGB(clBtnShadow);
    int x = -FOffsetX;
    for (TColumnIndex c : VisibleColumns()) {
        const TVirtualTreeColumn& col = Columns[size_t(c)];
        TRect r(x + col.Margin, 0, x + col.Width - col.Margin, hh);
        Canvas.Font = HeaderFont;
        TDrawTextFlags f { dtSingleLine };
        TAlignment a = col.CaptionAlignment;
        if (col.RightToLeft)
            a = a == taLeftJustify ? taRightJustify : a == taRightJustify ? taLeftJustify : a;
        f.Include(a == taRightJustify ? dtRight : a == taCenter ? dtCenter : dtLeft);
        const int th = Canvas.TextHeight();
        r.Top = (hh - th) / 2, r.Bottom = r.Top + th;
        Canvas.DrawText(col.Text, r, f);
        if (c == SortColumn) {
            // The sort mark: a small triangle at the caption's right.
            const int mx = x + col.Width - 12, my = hh / 2;
            // Draws four rows of 1, 3, 5 and 7 pixels; the direction only decides at which end the
            // tip is.
            for (int i = 0; i < 4; ++i) {
                const int yy = SortDirection == sdAscending ? my + 2 - i : my - 2 + i;
                Canvas.Line(mx - i, yy, mx + i, yy, shadow);
            }
        }
        Canvas.Line(x + col.Width - 1, 2, x + col.Width - 1, hh - 3, shadow);
        x += col.Width;
    }
    Canvas.Line(0, hh - 1, Width - 1, hh - 1, shadow);
}

void TVirtualStringTree::Paint(qz::TQzBitmapDX& Target)
{
    TBitmap32& px = Target.Pixels();
    const int w = px.Width(), hh = HeaderHeight();
    FPaintedRows = 0;
    int64_t y = -FOffsetY;
    PVirtualNode n = GetFirstVisible();
    // Rows above the view are skipped by their heights alone.
    while (n && y + n->NodeHeight <= 0) {
        y += n->NodeHeight;
        n = GetNextVisible(n);
    }
    // Rows outside the band to paint keep what the window shows.
    const int bandTop = std::max(FPaintTop, hh), bandBottom = std::min(FPaintBottom, px.Height());
    for (; n && y + hh < bandBottom; n = GetNextVisible(n)) {
        const int h = NodeHeight(n);
        // y leaves out the header, so hh is added for a position in the window. A row above the
        // band is not painted, but its height still counts.
        if (y + hh + h > bandTop) {
            PaintNodeRow(Target, n, int(y) + hh);
            ++FPaintedRows;
        }
        y += h;
    }
    // When the rows end before the band does, the rest is filled with the tree's background.
    if (y + hh < bandBottom)
        px.FillRect(0, int(std::max<int64_t>(y + hh, bandTop)), w, bandBottom, TreeColorToARGB(TreeColor));
    // The header comes after the rows because a row that is partly scrolled away is painted into
    // its area. When the band starts below the header this is skipped, and PaintDirty then copies
    // nothing from up there.
    if (FPaintTop < hh) {
        TTreeCanvas canvas(&Target);
        canvas.FontScale = float(FCurrentDPI) / 96.0f;
        PaintHeader(canvas, w);
    }
}

int TVirtualStringTree::MeasureView(int ClientHeight)
{
    // Measures the rows in view and gives back the window position of the first one whose height
    // changed, or -1. With a header of 20, rows of 18 and no scrolling, a change in the third row
    // gives 20 + 36 = 56.
    const int hh = HeaderHeight();
    int64_t y = -FOffsetY;
    PVirtualNode n = GetFirstVisible();
    while (n && y + n->NodeHeight <= 0) {
        y += n->NodeHeight;
        n = GetNextVisible(n);
    }
    int moved = -1;
    for (; n && y + hh < ClientHeight; n = GetNextVisible(n)) {
        const int before = n->NodeHeight;
        const int h = NodeHeight(n);
        // Only the first change is kept, as the rows after it move anyway. A row that begins under
        // the header counts from the header's lower edge.
        if (h != before && moved < 0)
            moved = int(std::max<int64_t>(y + hh, hh));
        y += h;
    }
    return moved;
}

void TVirtualStringTree::PaintDirty(const std::vector<TRect>& Dirty)
{
    if (!FWindow || FDestroying)
        return;
    TBitmap32& back = FWindow->BackBuffer();
    if (back.Empty())
        return;
    // The bitmap is kept between paints and replaced only when the window's size has changed.
    if (!FBitmap || FBitmap->Width() != back.Width() || FBitmap->Height() != back.Height())
        FBitmap = std::make_unique<qz::TQzBitmapDX>(back.Width(), back.Height(), true);
    std::vector<TRect> rects = Dirty;
    if (rects.empty())
        rects.push_back(TRect(0, 0, back.Width(), back.Height()));
    // While this is set SetNodeHeight does not invalidate; otherwise measuring rows for a paint
    // would ask for the next paint.
    FPainting = true;
    // Rows shown for the first time are measured before anything is
    // painted: a height that changes moves every row below it, so from
    // there down the window is painted again.
    const int moved = MeasureView(back.Height());
    if (moved >= 0)
        rects.push_back(TRect(0, moved, back.Width(), back.Height()));
    // One band from the highest to the lowest dirty edge is painted: rectangles at 0 to 20 and 200
    // to 220 give a band of 0 to 220, yet only the two rectangles are copied to the back buffer.
    FPaintTop = back.Height(), FPaintBottom = 0;
    for (const TRect& r : rects)
        FPaintTop = std::min(FPaintTop, r.Top), FPaintBottom = std::max(FPaintBottom, r.Bottom);
    FPaintTop = std::max(FPaintTop, 0);
    Paint(*FBitmap);
    // Opens the band again, so that a Paint called from elsewhere is not limited to this one.
    FPaintTop = 0, FPaintBottom = 1 << 30;
    FPainting = false;
    for (const TRect& r : rects) {
        const TRect c = hostdetail::Intersect(r, TRect(0, 0, back.Width(), back.Height()));
        if (c.Width() > 0 && c.Height() > 0)
            back.CopyRect(FBitmap->Pixels(), c.Left, c.Top, c.Right, c.Bottom, c.Left, c.Top);
    }
    FWindow->Present(rects);
}

// ---- Pointer and keys ----

void TVirtualStringTree::HeaderMouseDown(int X)
{
    // The edges are tested in a pass of their own, so a press near the edge of a resizable column
    // resizes and does not sort. With an edge at 100 that is from 97 to 103.
    int x = -FOffsetX;
    for (TColumnIndex c : VisibleColumns()) {
        const TVirtualTreeColumn& col = Columns[size_t(c)];
        if (std::abs(X - (x + col.Width)) <= kTrackZone && col.Options.Contains(coResizable)) {
            FTrackColumn = c;
            FTrackStartX = X;
            FTrackStartWidth = col.Width;
            return;
        }
        x += col.Width;
    }
    x = -FOffsetX;
    for (TColumnIndex c : VisibleColumns()) {
        if (X >= x && X < x + Columns[size_t(c)].Width) {
            if (OnHeaderClick)
                OnHeaderClick(this, c);
            // A click on the column sorted ascending turns it to descending; otherwise the column
            // is sorted ascending. OnHeaderClick has already run by then.
            if (HeaderOptions.Contains(hoHeaderClickAutoSort))
                SortTree(c, SortColumn == c && SortDirection == sdAscending ? sdDescending : sdAscending);
            return;
        }
        x += Columns[size_t(c)].Width;
    }
}

void TVirtualStringTree::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    qz::TQzControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft)
        return;
    if (Y < HeaderHeight()) {
        HeaderMouseDown(X);
        return;
    }
    TColumnIndex col = NoColumn;
    PVirtualNode n = GetNodeAt(X, Y, &col);
    if (!n)
        return;
    // The button toggles, the check box checks; neither moves the focus.
    const TColumnIndex main = UseColumns() ? MainColumn : NoColumn;
    if (col == main || !UseColumns()) {
        const TRect cell = GetDisplayRect(n, main);
        const int margin = UseColumns() ? Columns[size_t(MainColumn)].Margin : Margin;
        const int level = GetNodeLevel(n) + (PaintOptions.Contains(toShowRoot) ? 1 : 0);
        // The clickable area is the whole indent step, wider than the 9 pixels drawn. With
        // toShowRoot, a top-level node, a margin of 4 and an Indent of 18, it runs from 4 up to
        // but not including 22 pixels into the cell.
        const int btnRight = cell.Left + margin + level * Indent;
        if (HasChildren(n) && PaintOptions.Contains(toShowButtons) && level > 0 && X >= btnRight - Indent
            && X < btnRight) {
            SetExpanded(n, !Expanded(n));
            return;
        }
        const TRect cb = CheckBoxRect(n);
        if (cb.Width() > 0 && X >= cb.Left && X < cb.Right && Y >= cb.Top && Y < cb.Bottom) {
            ToggleCheck(n);
            return;
        }
    }
    // Taken before the focus moves: only a click on the cell that already had the focus opens the
    // editor.
    const bool again = n == FFocusedNode && col == FFocusedColumn;
    if (SelectionOptions.Contains(toExtendedFocus) && UseColumns() && col != NoColumn)
        SetFocusedColumn(col);
    else if (FFocusedColumn == NoColumn && UseColumns())
        SetFocusedColumn(MainColumn);
    MoveFocus(n, Shift);
    if (again && MiscOptions.Contains(toEditable) && !Shift.Contains(ssShift) && !Shift.Contains(ssCtrl))
        EditNode(n, col);
}

void TVirtualStringTree::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    qz::TQzControl::MouseUp(Button, Shift, X, Y);
    if (Button == mbRight && PopupMenu && FWindow)
        ShowPopupMenu(FWindow->ClientToScreen(TPoint(X, Y)));
    if (FTrackColumn != NoColumn) {
        const TColumnIndex c = FTrackColumn;
        // Cleared before the event, so that a handler finds the resize finished.
        FTrackColumn = NoColumn;
        DoAfterColumnWidthTracking(c);
    }
}

void TVirtualStringTree::ShowPopupMenu(TPoint ScreenPos)
{
    if (PopupMenu)
        PopupMenu->Popup(ScreenPos.X, ScreenPos.Y);
}

void TVirtualStringTree::DoAfterColumnWidthTracking(TColumnIndex Column)
{
    if (OnAfterColumnWidthTracking)
        OnAfterColumnWidthTracking(this, Column);
}

void TVirtualStringTree::MouseMove(TShiftState Shift, int X, int Y)
{
    qz::TQzControl::MouseMove(Shift, X, Y);
    FMouseX = X, FMouseY = Y;
    if (FTrackColumn != NoColumn && FLeftDown) {
        // Worked out from the width and position at the press, so rounding or lost moves cannot
        // add up: 100 wide, pressed at 200 and now at 230 gives 130. Dragging stops at a width of
        // 10.
        Columns[size_t(FTrackColumn)].Width = std::max(FTrackStartWidth + X - FTrackStartX, 10);
        UpdateScrollBars();
        Invalidate();
    }
}

void TVirtualStringTree::MouseLeave()
{
    qz::TQzControl::MouseLeave();
    // A negative position tells HintText that the pointer is away, so it gives the control's own
    // Hint.
    FMouseX = FMouseY = -1;
}

bool TVirtualStringTree::MouseWheel(TShiftState, int Delta, TPoint)
{
    // The division cuts towards zero: a Delta of 60 gives no notch and the call returns false,
    // while 240 gives two notches and moves six default rows up.
    const int notches = Delta / 120;
    if (notches == 0)
        return false;
    SetOffsetY(FOffsetY - notches * 3 * FDefaultNodeHeight);
    return true;
}

void TVirtualStringTree::KeyDown(uint16_t& Key, TShiftState Shift)
{
    // The handler comes first and gets Key by reference, so it can replace the key that is acted
    // on below.
    if (OnKeyDown)
        OnKeyDown(this, Key, Shift);
    // During an edit only Return and Escape are acted on, and set to 0 as used; the other keys
    // must not move the tree's focus.
    if (IsEditing()) {
        if (Key == vk::Return)
            EndEditNode(true), Key = 0;
        else if (Key == vk::Escape)
            EndEditNode(false), Key = 0;
        return;
    }
    PVirtualNode f = FFocusedNode;
    // One row less than fits, so that a page move keeps a row of the old page in view: 200 pixels
    // with rows of 18 give 11 - 1 = 10.
    const int page = std::max(ClientH() / std::max(FDefaultNodeHeight, 1) - 1, 1);
    switch (Key) {
    case vk::Up: MoveFocus(f ? GetPreviousVisible(f) : GetFirstVisible(), Shift); break;
    case vk::Down: MoveFocus(f ? GetNextVisible(f) : GetFirstVisible(), Shift); break;
    case vk::Home: MoveFocus(GetFirstVisible(), Shift); break;
    case vk::End: MoveFocus(GetLastVisible(), Shift); break;
    case vk::Prior:
    case vk::Next: {
        PVirtualNode n = f ? f : GetFirstVisible();
        for (int i = 0; i < page && n; ++i) {
            PVirtualNode m = Key == vk::Next ? GetNextVisible(n) : GetPreviousVisible(n);
            // Near either end the move goes as far as there are rows, instead of being dropped.
            if (!m)
                break;
            n = m;
        }
        MoveFocus(n, Shift);
        break;
    }
    case vk::Left:
    case vk::Right: {
        const bool right = Key == vk::Right;
        const std::vector<TColumnIndex> cols = VisibleColumns();
        if (SelectionOptions.Contains(toExtendedFocus) && UseColumns()) {
            auto it = std::find(cols.begin(), cols.end(), FFocusedColumn);
            const ptrdiff_t i = it == cols.end() ? 0 : it - cols.begin();
            // Stops at the first and last visible column instead of wrapping round.
            const ptrdiff_t j = std::clamp<ptrdiff_t>(i + (right ? 1 : -1), 0, ptrdiff_t(cols.size()) - 1);
            SetFocusedColumn(cols[size_t(j)]);
        } else if (f) {
            // Left collapses an open node first and moves to the parent only when there is nothing
            // to collapse. The empty shift state makes that a plain move, which selects the parent
            // alone.
            if (right)
                SetExpanded(f, true);
            else if (Expanded(f))
                SetExpanded(f, false);
            else if (f->Parent != FRoot.get())
                MoveFocus(f->Parent, {});
        }
        break;
    }
    case vk::Add: SetExpanded(f, true); break;
    case vk::Subtract: SetExpanded(f, false); break;
    case vk::Space: ToggleCheck(f); break;
    // The key after F1 is F2, which edits the focused cell.
    case vk::F1 + 1: EditNode(f, FFocusedColumn); break;
    default: return;
    }
}

void TVirtualStringTree::KeyUp(uint16_t&, TShiftState) { }

String TVirtualStringTree::DoGetHint(PVirtualNode Node, TColumnIndex Column)
{
    String s;
    if (OnGetHint)
        OnGetHint(this, Node, Column, s);
    return s;
}

String TVirtualStringTree::HintText()
{
    if (FMouseX < 0)
        return Hint;
    TColumnIndex c = NoColumn;
    PVirtualNode n = GetNodeAt(FMouseX, FMouseY, &c);
    return n ? DoGetHint(n, c) : Hint;
}

void TVirtualStringTree::Resize()
{
    // A taller window allows less scrolling, so the offset is clamped again. The bars are updated
    // separately because SetOffsetY returns early when the offset stays the same.
    SetOffsetY(FOffsetY);
    UpdateScrollBars();
}

void TVirtualStringTree::SetParent(IHostWindow* Parent)
{
    // An open editor was created by the old window, so it is closed, without taking its text,
    // before the window changes.
    EndEditNode(false);
    qz::TQzControl::SetParent(Parent);
    if (!FWindow)
        return;
    FWindow->SetHasScrollBar(true, true);
    FWindow->SetHasScrollBar(false, true);
    FWindow->Events.OnPaint = [this](IHostWindow&, const std::vector<TRect>& Dirty) { PaintDirty(Dirty); };
    FWindow->Events.OnKeyUp = [this](IHostWindow&, uint16_t& K, TShiftState S) { KeyUp(K, S); };
    FWindow->Events.OnScrollBar = [this](IHostWindow&, bool Vertical, TScrollCode Code, int32_t Track) {
        const int line = FDefaultNodeHeight;
        const int page = Vertical ? ClientH() : ClientW();
        const int pos = Vertical ? FOffsetY : FOffsetX;
        // The target may lie outside the range, even below 0; SetOffsetY and SetOffsetX clamp it,
        // which is why sbBottom can simply pass 1 << 30.
        int to = pos;
        switch (Code) {
        case sbLineUp: to = pos - line; break;
        case sbLineDown: to = pos + line; break;
        case sbPageUp: to = pos - page; break;
        case sbPageDown: to = pos + page; break;
        case sbThumbPosition:
        case sbThumbTrack: to = Track; break;
        case sbTop: to = 0; break;
        case sbBottom: to = 1 << 30; break;
        default: return;
        }
        if (Vertical)
            SetOffsetY(to);
        else
            SetOffsetX(to);
    };
    UpdateScrollBars();
}

void TVirtualStringTree::SetFont(const String& Name, int SizePt, uint32_t Color)
{
    qz::TQzControl::SetFont(Name, SizePt, Color);
    Font.Name = Name;
    Font.Size = SizePt;
    // The incoming colour has red in its third byte and TColor has it in the lowest: 0x112233
    // becomes 0x332211.
    Font.Color = TColor(((Color >> 16) & 0xFF) | (Color & 0xFF00) | ((Color & 0xFF) << 16));
    // Measured heights depend on the font, so the marks are cleared and the rows are measured
    // again when next reached.
    ReinitNode(nullptr, true);
}

void TVirtualStringTree::ChangeScale(int M, int D)
{
    qz::TQzControl::ChangeScale(M, D);
    // Going from 96 to 144 dpi, M / D is 1.5 and an Indent of 18 becomes 27.
    auto scaled = [M, D](int V) { return int(std::lround(double(V) * M / D)); };
    Indent = scaled(Indent);
    HeaderHeightValue = scaled(HeaderHeightValue);
    for (TVirtualTreeColumn& c : Columns)
        c.Width = scaled(c.Width);
    // Rows at the default height take the scaled one here; rows that were measured are measured
    // again after ReinitNode has cleared their marks.
    SetDefaultNodeHeight(scaled(FDefaultNodeHeight));
    ReinitNode(nullptr, true);
    UpdateScrollBars();
}

// ---- Editing ----

bool TVirtualStringTree::EditNode(PVirtualNode Node, TColumnIndex Column)
{
    if (!Node || !FWindow || !MiscOptions.Contains(toEditable))
        return false;
    // An edit still open is accepted first, even if OnEditing then refuses the new one.
    EndEditNode(true);
    bool allowed = true;
    if (OnEditing)
        OnEditing(this, Node, Column, allowed);
    if (!allowed)
        return false;
    // Has to come before the rectangle is taken and the editor is created: scrolling moves the
    // cell, and SetOffsetY closes an open editor.
    ScrollIntoView(Node);
    const TRect cell = GetDisplayRect(Node, UseColumns() ? Column : NoColumn);
    FEditor = FWindow->CreateControl(hckEdit);
    FEditNode = Node;
    FEditColumn = Column;
    FEditor->SetFont(Font.Name, Font.Size, TreeColorToARGB(Font.Color));
    FEditor->SetText(Text(Node, Column));
    FEditor->SetBounds(ContentRectOf(Node, UseColumns() ? Column : NoColumn, cell));
    FEditor->SetVisible(true);
    FEditor->SetFocus();
    return true;
}

void TVirtualStringTree::EndEditNode(bool Accept)
{
    if (!FEditor)
        return;
    // Moved out of the field first, so that a nested call, from a handler that scrolls for
    // example, finds no editor and returns at once.
    std::unique_ptr<IHostControl> ed = std::move(FEditor);
    PVirtualNode n = FEditNode;
    const TColumnIndex c = FEditColumn;
    FEditNode = nullptr;
    if (Accept && OnNewText)
        OnNewText(this, n, c, ed->Text());
    ed.reset();
    // Raised whether the text was accepted or dropped.
    if (OnEdited)
        OnEdited(this, n, c);
    // The new text may need another height, so the node is initialised again and its height mark
    // cleared.
    ReinitNode(n, false);
    SetFocus();
}

} // namespace plat
