#include "htmlcss/selector/cssselector.h"

#include <algorithm>
#include <cmath>

#include "platform/ustring.h"
#include "qzutils/numtext.h"

namespace qz {

TCSSSelector::TCSSSelector(std::unique_ptr<TCSSSelector> ALeft)
    : Left(std::move(ALeft))
{
}

TCSSSelector::~TCSSSelector()
{
    // A chain may be as long as its text allows: unlink it compound by
    // compound rather than letting each free the next.
    std::unique_ptr<TCSSSelector> next = std::move(Left);
    while (next)
        next = std::move(next->Left);
}

void TCSSSelector::AddClass(plat::StringView Name)
{
    Classes.push_back(CSSClassRec(Name));
}

namespace {

// The position an :nth-child argument names; 0 (matching nothing) for
// positions below 1, so that no number reads as the odd or even mark.
int32_t NthOfToken(const TCSSToken& T)
{
    if (plat::SameTextASCII(T.Name, u"odd"))
        return -1;
    if (plat::SameTextASCII(T.Name, u"even"))
        return -2;
    if (T.CType != ctNumber && T.CType != ctPercentage && T.CType != ctDimension)
        return 0;
    const double v = T.AsFloat();
    if (!std::isfinite(v) || v < 0.5)
        return 0;
    const double clamped = std::min(v, double(INT32_MAX));
    return int32_t(std::max<int64_t>(numtext::RoundHalfEven(clamped), 0));
}

} // namespace

void TCSSSelector::AddPseudoClass(plat::StringView Name, const TCSSToken* Argument)
{
    const TCSSPseudoClass pc = CSSPseudoClassByName(Name);
    if (PseudoClasses.Contains(pc))
        return;
    PseudoClasses.Include(pc);
    ++PseudoCount;
    if (FirstPseudo == pcNone)
        FirstPseudo = pc;
    if (Argument)
        Nth = NthOfToken(*Argument);
}

namespace {

void ParseConditions(plat::StringView Text, std::vector<TCSSCondition>& Out)
{
    Out.clear();
    if (Text.empty())
        return;
    size_t start = 0;
    for (;;) {
        const size_t end = std::min(Text.find(CSSConditionSeparator, start), Text.size());
        const plat::StringView piece = Text.substr(start, end - start);
        TCSSCondition c;
        const size_t eq = piece.find(u'=');
        if (eq == plat::StringView::npos)
            c.Name = plat::String(piece);
        else {
            c.Name = plat::Trim(piece.substr(0, eq));
            c.Value = plat::Trim(piece.substr(eq + 1));
            constexpr plat::StringView ops = u"^$*~|!";
            if (!c.Name.empty()) {
                const size_t op = ops.find(c.Name.back());
                if (op != plat::StringView::npos) {
                    c.Operator = TCSSConditionOperator(op + 1);
                    c.Name.pop_back();
                    // "[a ^= b]" keeps a blank before the operator.
                    c.Name = plat::Trim(c.Name);
                }
            }
        }
        Out.push_back(std::move(c));
        if (end == Text.size())
            return;
        start = end + 1;
    }
}

} // namespace

void TCSSSelector::CompileCompound()
{
    ParseConditions(AttrText, Conditions);
    for (const auto& n : Nots)
        ParseConditions(n->AttrText, n->Conditions);

    const bool tag = !Tag.empty() && !Universal;
    const bool id = !ID.empty();
    const bool classes = !Classes.empty();
    const bool attrs = !AttrText.empty();
    const bool pseudo = !PseudoClasses.Empty();
    // The counted pseudo-classes need the general test; every other bit,
    // pseudo-elements included, is a plain state test.
    const bool states = pseudo && !PseudoClasses.Contains(pcNthChild) && !PseudoClasses.Contains(pcNthOfType);

    FTest = &TCSSSelector::GeneralTest;
    // Without pseudo-classes no test reads the states.
    FStateFree = !pseudo;
    if (!pseudo) {
        if (!tag && !id && !classes && !attrs)
            FTest = &TCSSSelector::TestTrue;
        else if (tag && !id && !classes && !attrs)
            FTest = &TCSSSelector::TestTag;
        else if (!tag && id && !classes && !attrs)
            FTest = &TCSSSelector::TestID;
        else if (!tag && !id && classes && !attrs)
            FTest = &TCSSSelector::TestClasses;
        else if (tag && !id && classes && !attrs)
            FTest = &TCSSSelector::TestTagClasses;
        else if (!tag && !id && !classes && attrs)
            FTest = &TCSSSelector::TestConditions;
    } else if (states && !tag && !id) {
        if (!classes && attrs)
            FTest = &TCSSSelector::TestConditionsStates;
        else if (classes && !attrs)
            FTest = &TCSSSelector::TestClassesStates;
    }
}

void TCSSSelector::Compile()
{
    for (TCSSSelector* s = this; s; s = s->Left.get())
        s->CompileCompound();
}

int32_t TCSSSelector::Specificity() const
{
    int64_t sum = 0;
    for (const TCSSSelector* s = this; s && sum < CSSMaxSpecificity; s = s->Left.get()) {
        if (!s->Tag.empty() && !s->Universal)
            sum += 1;
        sum += 16 * (int64_t(s->Classes.size()) + s->PseudoCount);
        if (!s->ID.empty())
            sum += 256;
        if (!s->AttrText.empty())
            sum += 16;
    }
    return int32_t(std::min<int64_t>(sum, CSSMaxSpecificity));
}

namespace {

void WriteCompound(const TCSSSelector& s, plat::String& out)
{
    out += s.Tag;
    if (!s.ID.empty()) {
        out += u'#';
        out += s.ID;
    }
    for (const TCSSClassRec& c : s.Classes) {
        out += u'.';
        out += c.s;
    }
    if (!s.AttrText.empty()) {
        out += u'[';
        out += s.AttrText;
        out += u']';
    }
    for (int pc = pcNone; pc <= pcUnknown; ++pc)
        if (s.PseudoClasses.Contains(TCSSPseudoClass(pc))) {
            out += u':';
            out += CSSPseudoClassText(TCSSPseudoClass(pc));
        }
    for (const auto& n : s.Nots) {
        out += u":not(";
        out += n->AsString();
        out += u')';
    }
}

} // namespace

plat::String TCSSSelector::AsString() const
{
    std::vector<const TCSSSelector*> chain;
    for (const TCSSSelector* s = this; s; s = s->Left.get())
        chain.push_back(s);
    static constexpr char16_t combinators[] = { u' ', u'>', u'+', u'~' };
    plat::String out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const TCSSSelector& s = **it;
        if (s.Left)
            out += combinators[std::min<unsigned>(s.Combinator, 3)];
        WriteCompound(s, out);
    }
    return out;
}

} // namespace qz
