/*
 * Runs compiled paths over a node tree in three ways: collecting the matching nodes, reading one
 * text value, or calling back for matches. The TQzNode queries at the end are the entry points;
 * each compiles its path into a processor local to the call, chooses the starting node and runs
 * one walk. Within a walk the enter lambda resolves steps that need no search at once and stacks a
 * TLoop for the others, while the main loop advances the topmost TLoop by its stage. The walks
 * differ in the order of their stages and in what ends them.
 */
#include <vector>

#include "htmlpars/node.h"
#include "htmlpars/nodelist.h"
#include "htmlpars/xpath.h"

// Walking compiled paths over node trees. Each walk is the loop "for every
// child of the context node: test it, go on with the next step from it,
// descend into it for a // step", kept on an explicit stack of such loops
// so that the depth of the tree never reaches the call stack.

namespace qz {

namespace {

// A stage names what a loop does when it is next on top of the stack. Select and Evaluate go
// through Test, AfterMatch, AfterDescent; Visit goes through Test, AfterDescent, AfterMatch.
enum class TStage : uint8_t { Test, AfterMatch, AfterDescent, Finished };

// One loop over the children of Ctx with Step.
struct TLoop {
    TQzNode* Ctx;
    // Points into the processor's Nodes, which must stay unchanged during the walk.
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
    // No loop is pushed for a childless node, so the Child of a stacked loop starts out non-nil,
    // and the walks pop the loop once it becomes nil.
    if (TQzNode* first = FirstChild(Ctx))
        Stack.push_back({ Ctx, Step, first, TStage::Test });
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
    // Starts the walk of `s` from `x`: the steps that select no children
    // act at once.
    const auto enter = [&](TQzNode* x, const TXPathNode* s) {
        for (;;) {
            switch (s->Kind) {
            case TXPathNodeKind::xkAttr:
                if (x->HasAttribute(s->Tag))
                    add(x);
                return;
            case TXPathNodeKind::xkParent:
            case TXPathNodeKind::xkCurrent: {
                TQzNode* t = s->Kind == TXPathNodeKind::xkParent ? x->Parent() : Current;
                if (!t)
                    return;
                if (!s->Next) {
                    add(t);
                    return;
                }
                // Goes on from the node just reached without stacking anything, so "../../a"
                // pushes its first loop only at the step a.
                x = t;
                s = s->Next;
                continue;
            }
            default: PushLoop(stack, x, s); return;
            }
        }
    };
    enter(From, first);
    while (!done && !stack.empty()) {
        TLoop& f = stack.back();
        TQzNode* child = f.Child;
        const TXPathNode* step = f.Step;
        switch (f.Stage) {
        case TStage::Test:
            // The stage is stored, and child and step were copied, before enter runs, since a push
            // may reallocate the stack and invalidate f.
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
            // The children are searched with the same step after the child's own match, so outer
            // matches come first. With b inside a2 inside a1, "//a//b" reaches b from both a1 and
            // a2, and List.Add is called for it twice.
            if (step->All)
                PushLoop(stack, child, step);
            break;
        default:
            f.Child = child->NextSibling();
            f.Stage = TStage::Test;
            if (!f.Child)
                stack.pop_back();
            break;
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
        for (;;) {
            switch (s->Kind) {
            case TXPathNodeKind::xkAttr:
                Value = x->GetAttribute(s->Tag);
                // Forgets a node selected earlier, whose text would otherwise overwrite this value
                // at the end.
                selected = nullptr;
                return;
            case TXPathNodeKind::xkParent:
            case TXPathNodeKind::xkCurrent: {
                TQzNode* t = s->Kind == TXPathNodeKind::xkParent ? x->Parent() : Current;
                if (!t)
                    return;
                if (!s->Next) {
                    selected = t;
                    return;
                }
                x = t;
                s = s->Next;
                continue;
            }
            default: PushLoop(stack, x, s); return;
            }
        }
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
                // Only this loop ends; those further out go on and may replace selected. For
                // "tr/td" over two rows the first cell of row one is selected, then the first cell
                // of row two, whose text is the result.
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
        case TStage::AfterDescent:
            f.Child = child->NextSibling();
            f.Stage = TStage::Test;
            if (!f.Child)
                stack.pop_back();
            break;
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
        for (;;) {
            switch (s->Kind) {
            case TXPathNodeKind::xkAttr: return;
            case TXPathNodeKind::xkParent: {
                TQzNode* t = x->Parent();
                if (!t)
                    return;
                if (!s->Next) {
                    call(t);
                    return;
                }
                x = t;
                s = s->Next;
                continue;
            }
            default: PushLoop(stack, x, s); return;
            }
        }
    };
    // A path such as ".." calls Proc from here, before any loop is stacked, so go may already be
    // false when the loop below is reached.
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
        default:
            // The sibling is read after Proc may have been given the child, so Proc must not free
            // that node.
            f.Child = child->NextSibling();
            f.Stage = TStage::Test;
            if (!f.Child)
                stack.pop_back();
            break;
        }
    }
    return go;
}

// ---------------------------------------------------------------- node queries

plat::IPtr<IQzNodeList> TQzNode::XPath(plat::StringView Path, bool FirstOnly, TQzNode* Current)
{
    plat::IPtr<TQzNodeList> list(new TQzNodeList(false, true));
    TXPathProcessor xp(Path);
    // A query made from within a condition passes the outer query's node here; a query given none
    // uses its own node.
    xp.Current = Current ? Current : this;
    // A rooted path starts at Root(), but a child step tests the children of its context, so
    // Root() itself is no candidate for the first step.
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
    // Value is a member of a local object, so a plain return would copy it; the move hands the
    // string over.
    return std::move(xp.Value);
}

} // namespace qz
