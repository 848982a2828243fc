#pragma once
// The small path language of markup trees, modelled on XPath: a path is
// compiled into a chain of steps, then walked over a node tree by the node's
// queries (TQzNode::XPath, TQzNode::XPathValue) and by the XML node's path
// writer.
//
//   /           leading: the walk starts at the tree root
//   ./          leading: skipped
//   name        children whose tag is exactly `name` (case-sensitive)
//   *           every child, text and comment nodes included
//   text()      child text nodes (untagged nodes other than comments and
//               processing instructions; CDATA sections are text)
//   @name       the context node when it has the attribute (list), or the
//               attribute's value (value); later steps are ignored
//   ..          the parent;  current  the query's Current node
//   //step      the step at every depth below the context node
//   step[n]     n counts from 0 among the parent's tagged children
//   step[last()] the parent's last tagged child
//   step[cond and cond or not cond ...] strictly left to right
//
// A condition is an operand, optionally followed by = != < <= > >= and a
// second operand. Operands: a quoted literal, "@" and an attribute name,
// text() (the node's text content), a whole decimal integer (its own text),
// or else a relative path whose value is read from the tested node. The
// ordering operators compare 32-bit integers and are false when either side
// is not one. Nothing here raises: text that does not fit the grammar makes
// steps that match nothing.
//
// The walks keep their own stack, so that "//" holds up on trees nested
// arbitrarily deep.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/text/ustring.h"

namespace qz {

class TQzNode;
class TQzNodeList;

enum class TXPathNodeKind : uint8_t { xkTag, xkAttr, xkAsterisk, xkParent, xkCurrent };

enum class TXConditionType : uint8_t { ctEQ, ctNotEQ, ctLess, ctAbove, ctLessEQ, ctAboveEQ, ctIndex };

// How a condition joins the result of the conditions before it.
enum class TXBoolOp : uint8_t { boAnd, boOr, boNot };

struct TXCondition {
    // The operands as written, quotes and "@" removed.
    plat::String left, right;
    // The operand was a quoted literal.
    bool leftstr = false, rightstr = false;
    // The operand was "@" and a name.
    bool leftattr = false, rightattr = false;
    TXConditionType ctype = TXConditionType::ctEQ;
    // The position for ctIndex; -1 is last().
    int32_t index = 0;
    TXBoolOp Op = TXBoolOp::boAnd;
};

class TXPathProcessor;

struct TXPathNode {
    TXPathNodeKind Kind = TXPathNodeKind::xkTag;
    // Written after "//": the step matches at any depth below the context.
    bool All = false;
    // The tag to match, the attribute name of xkAttr; empty for text().
    plat::String Tag;
    std::vector<TXCondition> Conditions;
    // The following step; nil for the last.
    const TXPathNode* Next = nullptr;
    TXPathProcessor* Processor = nullptr;
};

// Called for every match of the callback walk; setting ContinueFlag to
// False ends the whole walk.
using TQzNodeProcRef = std::function<void(TQzNode* Node, bool& ContinueFlag)>;

class TXPathProcessor {
public:
    // Compiles the path; an empty path gives no steps.
    explicit TXPathProcessor(plat::StringView XPath);
    TXPathProcessor(const TXPathProcessor&) = delete;
    TXPathProcessor& operator=(const TXPathProcessor&) = delete;

    // The path began with "/".
    bool Root = false;
    // The result of a value walk (empty until something is selected).
    plat::String Value;
    // The steps in path order; each step's Next is the following entry.
    std::vector<TXPathNode> Nodes;
    // The node the step "current" stands for.
    TQzNode* Current = nullptr;

    // Reads one step from the 1-based position p of the path into PN and
    // leaves p after the step and the "/" that separates it from the next.
    void ExtractPathPart(int& p, TXPathNode& PN);
    // Fills PN's conditions from the text between its brackets.
    void ParseConditions(plat::StringView s, TXPathNode& PN);

    // The first step, nil for an empty path.
    const TXPathNode* First() const { return Nodes.empty() ? nullptr : &Nodes.front(); }

    // The walks, from the context node `From` with the first step.
    // Matches are added to List in walk order; with FirstOnly the walk
    // ends at the first one.
    void Select(TQzNode* From, TQzNodeList& List, bool FirstOnly);
    // Value := the text the path selects; the last one written wins.
    void Evaluate(TQzNode* From);
    // Proc for every match; False when Proc stopped the walk.
    bool Visit(TQzNode* From, const TQzNodeProcRef& Proc);

    // The child matches a tag, text() or "*" step and its conditions.
    bool Matches(const TXPathNode& Step, TQzNode* Child);
    // The step's conditions hold for the node.
    bool TestConditions(const TXPathNode& Step, TQzNode* Node);

private:
    bool TestCondition(const TXCondition& C, TQzNode* Node);
    // The text an operand stands for, read from the tested node.
    plat::String OperandValue(const plat::String& Text, bool IsLiteral, bool IsAttribute, TQzNode* Node);

    plat::String FPath;
};

} // namespace qz
