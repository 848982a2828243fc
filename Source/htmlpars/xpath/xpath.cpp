/*
 * Turns the text of a path into linked steps and decides whether a node satisfies one of them. The
 * constructor cuts the path up through ExtractPathPart, which hands the text in brackets to
 * ParseConditions, so compiling is finished before any walk starts. A walk then asks Matches about
 * a candidate child, and the question passes through TestConditions and TestCondition down to
 * OperandValue. An operand that is itself a path goes back into the node queries, which compile it
 * afresh each time it is tested.
 */
#include "htmlpars/xpath/xpath.h"

#include "htmlpars/tree/node.h"
#include "htmlpars/text/stringparser.h"

// Compiling paths and testing step conditions.

namespace qz {

namespace {

inline bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// An operand written as a whole decimal integer stands for its own text.
bool IsIntegerOperand(plat::StringView s)
{
    if (s.empty() || !(IsDigit(s[0]) || (s[0] == u'-' && s.size() > 1 && IsDigit(s[1]))))
        return false;
    int32_t v;
    return plat::TryStrToInt(s, v);
}

} // namespace

TXPathProcessor::TXPathProcessor(plat::StringView XPath)
    : FPath(XPath)
{
    const int n = int(FPath.size());
    // p is 1-based, so the character at p is FPath[p - 1]. In "//a" the first slash sets Root and
    // leaves p at 2, where ExtractPathPart finds the second slash and marks the step All.
    int p = 1;
    if (n > 0 && FPath[0] == u'/') {
        Root = true;
        p = 2;
    }
    if (plat::StringView(FPath).substr(size_t(p - 1)).starts_with(u"./"))
        p += 2;
    while (p <= n) {
        Nodes.emplace_back();
        ExtractPathPart(p, Nodes.back());
    }
    // Linked only after the last emplace_back, because growth of the vector moves its elements and
    // would leave earlier Next pointers dangling. Nodes must not be resized afterwards.
    for (size_t i = 0; i + 1 < Nodes.size(); ++i)
        Nodes[i].Next = &Nodes[i + 1];
}

void TXPathProcessor::ExtractPathPart(int& p, TXPathNode& PN)
{
    const plat::StringView s = FPath;
    const int n = int(s.size());
    PN = TXPathNode {};
    PN.Processor = this;
    if (p >= 1 && p <= n && s[size_t(p - 1)] == u'/') {
        PN.All = true;
        ++p;
    }
    const int start = p;
    bool quoted = false;
    int depth = 0;
    int bracket = 0; // 1-based position of the first "[" outside quotes
    // A slash ends the step only outside quotes and brackets, so the path in a[b/c] stays whole
    // within its condition.
    for (; p <= n; ++p) {
        const char16_t c = s[size_t(p - 1)];
        if (c == u'"' || c == u'\'')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == u'[') {
            if (!bracket)
                bracket = p;
            ++depth;
        } else if (c == u']')
            --depth;
        else if (c == u'/' && depth <= 0)
            break;
    }
    const plat::StringView step = s.substr(size_t(start - 1), size_t(p - start));
    // For "td[@id='x']/a" start is 1, bracket is 3 and p stops at 12: the step has 11 characters,
    // Tag becomes "td" and the conditions "@id='x'".
    if (bracket) {
        const size_t tagLength = size_t(bracket - start);
        PN.Tag = plat::String(step.substr(0, tagLength));
        plat::StringView conditions = step.substr(tagLength + 1);
        if (!conditions.empty())
            conditions.remove_suffix(1); // the closing "]"
        ParseConditions(conditions, PN);
    } else
        PN.Tag = plat::String(step);
    // text() keeps the kind xkTag and is told apart by its empty Tag, which Matches relies on.
    if (PN.Tag == u"*")
        PN.Kind = TXPathNodeKind::xkAsterisk;
    else if (PN.Tag == u"..")
        PN.Kind = TXPathNodeKind::xkParent;
    else if (plat::SameTextASCII(PN.Tag, u"current"))
        PN.Kind = TXPathNodeKind::xkCurrent;
    else if (PN.Tag == u"text()")
        PN.Tag.clear();
    else if (!PN.Tag.empty() && PN.Tag[0] == u'@') {
        PN.Kind = TXPathNodeKind::xkAttr;
        PN.Tag.erase(0, 1);
    }
    if (p <= n && s[size_t(p - 1)] == u'/')
        ++p;
}

void TXPathProcessor::ParseConditions(plat::StringView s, TXPathNode& PN)
{
    if (s.empty())
        return;
    // A position counts only when it is the whole text in the brackets: [2] becomes an index,
    // while the 2 in [2 and @id] is an ordinary operand, which TestCondition takes as true.
    if (IsDigit(s[0])) {
        int32_t index;
        if (plat::TryStrToInt(s, index)) {
            TXCondition c;
            c.ctype = TXConditionType::ctIndex;
            c.index = index;
            PN.Conditions.push_back(std::move(c));
            return;
        }
    }
    if (plat::SameTextASCII(s, u"last()")) {
        TXCondition c;
        c.ctype = TXConditionType::ctIndex;
        c.index = -1;
        PN.Conditions.push_back(std::move(c));
        return;
    }
    TStringParser sp { plat::String(s) };
    bool first = true;
    for (;;) {
        sp.SkipBlanks();
        if (sp.Empty())
            break;
        TXCondition c;
        // A keyword starts with a lower-case letter; its other letters may
        // be of either case.
        const char16_t k = sp.Current();
        if (k >= u'a' && k <= u'z') {
            // "and not " has to be tried before "and ", or "not" would be left to be read as an
            // operand. A joining word is recognised only from the second condition on; without one
            // the default boAnd applies.
            if (!first && sp.StartsWith(u"and not ")) {
                c.Op = TXBoolOp::boNot;
                sp.Skip(8);
            } else if (!first && sp.StartsWith(u"and "))
                sp.Skip(4);
            else if (sp.StartsWith(u"not ")) {
                c.Op = TXBoolOp::boNot;
                sp.Skip(4);
            } else if (!first && sp.StartsWith(u"or ")) {
                c.Op = TXBoolOp::boOr;
                sp.Skip(3);
            }
        }
        sp.SkipBlanks();
        sp.ReadOperand(c.left, c.leftstr, c.leftattr);
        sp.SkipBlanks();
        bool hasOperator = true;
        switch (sp.Current()) {
        case u'!':
            c.ctype = TXConditionType::ctNotEQ;
            sp.Skip(2);
            break;
        case u'<':
            sp.Next();
            c.ctype = TXConditionType::ctLess;
            if (sp.Current() == u'=') {
                c.ctype = TXConditionType::ctLessEQ;
                sp.Next();
            }
            break;
        case u'=':
            c.ctype = TXConditionType::ctEQ;
            sp.Next();
            break;
        case u'>':
            sp.Next();
            c.ctype = TXConditionType::ctAbove;
            if (sp.Current() == u'=') {
                c.ctype = TXConditionType::ctAboveEQ;
                sp.Next();
            }
            break;
        default: hasOperator = false; break;
        }
        // Without an operator right stays empty, which TestCondition takes as a test of the left
        // operand alone.
        if (hasOperator) {
            sp.SkipBlanks();
            sp.ReadOperand(c.right, c.rightstr, c.rightattr);
        }
        PN.Conditions.push_back(std::move(c));
        first = false;
    }
}

bool TXPathProcessor::Matches(const TXPathNode& Step, TQzNode* Child)
{
    // Only the asterisk is exempt from the tag test. In Visit a "current" step arrives here too
    // and is compared by its Tag.
    if (Step.Kind != TXPathNodeKind::xkAsterisk) {
        if (Step.Tag.empty()) {
            // text(): comments and processing instructions are untagged in
            // XML trees, but they are no text.
            if (!Child->Tag().empty() || Child->TagType == THTMLTokenType::htComment
                || Child->TagType == THTMLTokenType::htDirective)
                return false;
        } else if (Child->Tag() != Step.Tag)
            return false;
    }
    return Step.Conditions.empty() || TestConditions(Step, Child);
}

bool TXPathProcessor::TestConditions(const TXPathNode& Step, TQzNode* Node)
{
    // Starting from true lets the first condition decide alone, negated or not. No operator binds
    // tighter than another: with x and y true and z false, "x or y and z" is (true or true) and
    // false, so false.
    bool result = true;
    for (const TXCondition& c : Step.Conditions) {
        const bool v = TestCondition(c, Node);
        switch (c.Op) {
        case TXBoolOp::boAnd: result = result && v; break;
        case TXBoolOp::boOr: result = result || v; break;
        case TXBoolOp::boNot: result = result && !v; break;
        }
    }
    return result;
}

plat::String TXPathProcessor::OperandValue(const plat::String& Text, bool IsLiteral, bool IsAttribute, TQzNode* Node)
{
    if (IsLiteral)
        return Text;
    if (IsAttribute)
        return Node->GetAttribute(Text);
    if (Text == u"text()")
        return Node->TextContent();
    if (IsIntegerOperand(Text))
        return Text;
    // Current is passed on so that "current" inside a condition still means the outer query's
    // node. During Visit it is nil, and XPathValue then falls back to the tested node.
    return Node->XPathValue(Text, Current);
}

bool TXPathProcessor::TestCondition(const TXCondition& C, TQzNode* Node)
{
    if (C.ctype == TXConditionType::ctIndex) {
        const TQzNode* parent = Node->Parent();
        if (!parent)
            return false;
        if (C.index == -1)
            return parent->LastChildTag() == Node;
        return Node->ChildIndex() == C.index;
    }
    if (C.leftstr || !C.right.empty()) {
        // An empty right literal counts as no right operand.
        if (C.right.empty())
            return !C.left.empty();
        const plat::String l = OperandValue(C.left, C.leftstr, C.leftattr, Node);
        const plat::String r = OperandValue(C.right, C.rightstr, C.rightattr, Node);
        switch (C.ctype) {
        case TXConditionType::ctEQ: return l == r;
        case TXConditionType::ctNotEQ: return l != r;
        default: break;
        }
        // Equality was decided on the text above. Ordering goes by number, so 9 < 10 holds
        // although "9" sorts after "10" as text.
        int32_t a, b;
        if (!plat::TryStrToInt(l, a) || !plat::TryStrToInt(r, b))
            return false;
        switch (C.ctype) {
        case TXConditionType::ctLess: return a < b;
        case TXConditionType::ctLessEQ: return a <= b;
        case TXConditionType::ctAbove: return a > b;
        case TXConditionType::ctAboveEQ: return a >= b;
        default: return false;
        }
    }
    if (C.leftattr)
        return Node->HasAttribute(C.left);
    if (C.left == u"text()")
        return !Node->TextContent().empty();
    if (IsIntegerOperand(C.left))
        return true;
    return Node->XPath(C.left, true, Current)->GetCount() > 0;
}

} // namespace qz
