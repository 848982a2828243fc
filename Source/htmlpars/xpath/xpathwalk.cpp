#include <vector>

#include "htmlpars/tree/node.h"
#include "htmlpars/tree/nodelist.h"
#include "htmlpars/xpath/xpath.h"

// Walking compiled paths over node trees. Each walk is the loop "for every
// child of the context node: test it, go on with the next step from it,
// descend into it for a // step", kept on an explicit stack of such loops
// so that the depth of the tree never reaches the call stack.

namespace qz {

namespace {

enum class TStage : uint8_t { Test, AfterMatch, AfterDescent, Finished };

// One loop over the children of Ctx with Step.
struct TLoop {
    TQzNode* Ctx;
    const TXPathNode* Step;
    TQzNode* Child;
    TStage Stage;
};

inline TQzNode* FirstChild(TQzNode* n)
{
    return n->Count() > 0 ? n->GetNode(0) : nullptr;
}

inline void PushLoop(std::vector<TLoop>& Stack, TQzNode* Ctx, const TXPathNode* Step)
{
    if (TQzNode* first = FirstChild(Ctx))
        Stack.push_back({ Ctx, Step, first, TStage::Test });
}

// Moves the innermost loop on to the next child, ending it after the last.
inline void NextChild(std::vector<TLoop>& Stack)
{
    TLoop& f = Stack.back();
    f.Child = f.Child->NextSibling();
    f.Stage = TStage::Test;
    if (!f.Child)
        Stack.pop_back();
}

// Starts the walk of step S from X. The steps that select no children act
// at once: an attribute step calls OnAttr(X, S), a parent step (and a
// "current" step when Current is given) goes on with the next step from
// that node or, at the last step, calls OnNode with it. A child step
// starts a loop over X's children.
template <class A, class N>
void Enter(std::vector<TLoop>& Stack, TQzNode* X, const TXPathNode* S, TQzNode* const* Current, A&& OnAttr, N&& OnNode)
{
    for (;;) {
        TQzNode* t;
        if (S->Kind == TXPathNodeKind::xkAttr) {
            OnAttr(X, S);
            return;
        }
        if (S->Kind == TXPathNodeKind::xkParent)
            t = X->Parent();
        else if (S->Kind == TXPathNodeKind::xkCurrent && Current)
            t = *Current;
        else {
            PushLoop(Stack, X, S);
            return;
        }
        if (!t)
            return;
        if (!S->Next) {
            OnNode(t);
            return;
        }
        X = t;
        S = S->Next;
    }
}

} // namespace

void TXPathProcessor::Select(TQzNode* From, TQzNodeList& List, bool FirstOnly)
{
    const TXPathNode* first = First();
    if (!first || !From)
        return;
    std::vector<TLoop> stack;
    bool done = false;
    const auto add = [&](TQzNode* n) {
        List.Add(n);
        done = FirstOnly;
    };
    const auto enter = [&](TQzNode* x, const TXPathNode* s) {
        Enter(
            stack, x, s, &Current,
            [&](TQzNode* n, const TXPathNode* a) {
                if (n->HasAttribute(a->Tag))
                    add(n);
            },
            add);
    };
    enter(From, first);
    while (!done && !stack.empty()) {
        TLoop& f = stack.back();
        TQzNode* child = f.Child;
        const TXPathNode* step = f.Step;
        switch (f.Stage) {
        case TStage::Test:
            f.Stage = TStage::AfterMatch;
            if (Matches(*step, child)) {
                if (step->Next)
                    enter(child, step->Next); // f may move
                else
                    add(child);
            }
            break;
        case TStage::AfterMatch:
            f.Stage = TStage::AfterDescent;
            if (step->All)
                PushLoop(stack, child, step);
            break;
        default: NextChild(stack); break;
        }
    }
}

void TXPathProcessor::Evaluate(TQzNode* From)
{
    const TXPathNode* first = First();
    if (!first || !From)
        return;
    // The text content of the last match is taken once, at the end.
    TQzNode* selected = nullptr;
    std::vector<TLoop> stack;
    const auto enter = [&](TQzNode* x, const TXPathNode* s) {
        Enter(
            stack, x, s, &Current,
            [&](TQzNode* n, const TXPathNode* a) {
                Value = n->GetAttribute(a->Tag);
                selected = nullptr;
            },
            [&](TQzNode* n) { selected = n; });
    };
    enter(From, first);
    while (!stack.empty()) {
        TLoop& f = stack.back();
        TQzNode* child = f.Child;
        const TXPathNode* step = f.Step;
        switch (f.Stage) {
        case TStage::Test:
            f.Stage = TStage::AfterMatch;
            if (Matches(*step, child)) {
                if (step->Next) {
                    enter(child, step->Next);
                    break;
                }
                // The first match of the last step ends this loop, after
                // a // step has looked below it.
                selected = child;
                f.Stage = TStage::Finished;
                if (step->All)
                    PushLoop(stack, child, step);
            }
            break;
        case TStage::AfterMatch:
            f.Stage = TStage::AfterDescent;
            if (step->All)
                PushLoop(stack, child, step);
            break;
        case TStage::AfterDescent: NextChild(stack); break;
        case TStage::Finished: stack.pop_back(); break;
        }
    }
    if (selected)
        Value = selected->TextContent();
}

bool TXPathProcessor::Visit(TQzNode* From, const TQzNodeProcRef& Proc)
{
    const TXPathNode* first = First();
    if (!first || !From)
        return true;
    bool go = true;
    const auto call = [&](TQzNode* n) {
        bool continueFlag = true;
        Proc(n, continueFlag);
        go = continueFlag;
    };
    std::vector<TLoop> stack;
    // Attribute steps select nothing here, and "current" is a tag.
    const auto enter = [&](TQzNode* x, const TXPathNode* s) {
        Enter(
            stack, x, s, nullptr, [](TQzNode*, const TXPathNode*) {}, call);
    };
    enter(From, first);
    while (go && !stack.empty()) {
        TLoop& f = stack.back();
        TQzNode* child = f.Child;
        const TXPathNode* step = f.Step;
        switch (f.Stage) {
        case TStage::Test:
            // Matches below the child come before the child itself.
            f.Stage = TStage::AfterDescent;
            if (step->All)
                PushLoop(stack, child, step);
            break;
        case TStage::AfterDescent:
            f.Stage = TStage::AfterMatch;
            if (Matches(*step, child)) {
                if (step->Next)
                    enter(child, step->Next);
                else
                    call(child);
            }
            break;
        default: NextChild(stack); break;
        }
    }
    return go;
}

// ---------------------------------------------------------------- node queries

plat::IPtr<IQzNodeList> TQzNode::XPath(plat::StringView Path, bool FirstOnly, TQzNode* Current)
{
    plat::IPtr<TQzNodeList> list(new TQzNodeList(false, true));
    TXPathProcessor xp(Path);
    xp.Current = Current ? Current : this;
    xp.Select(xp.Root ? Root() : this, *list, FirstOnly);
    return list;
}

void TQzNode::XPath(plat::StringView Path, const TQzNodeProcRef& Proc)
{
    TXPathProcessor xp(Path);
    xp.Visit(xp.Root ? Root() : this, Proc);
}

plat::String TQzNode::XPathValue(plat::StringView Path, TQzNode* Current)
{
    TXPathProcessor xp(Path);
    xp.Current = Current ? Current : this;
    xp.Evaluate(xp.Root ? Root() : this);
    return std::move(xp.Value);
}

} // namespace qz
