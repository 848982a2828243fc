#include <vector>

#include "htmlpars/xpath/xpath.h"
#include "qzxml/xmlnode.h"

// Setting values by path, creating the elements a plain path lacks.

namespace qz {

namespace {

class TPathSetter {
public:
    TPathSetter(TXPathProcessor& XP, const plat::String& Value)
        : FXP(XP)
        , FValue(Value)
    {
    }

    // Applies step S from X.
    void Apply(TQzXMLNode* X, const TXPathNode* S)
    {
        switch (S->Kind) {
        case TXPathNodeKind::xkAttr: X->SetAttr(S->Tag, FValue); return;
        case TXPathNodeKind::xkParent:
            if (TQzXMLNode* p = X->Parent())
                Reached(p, S->Next);
            return;
        case TXPathNodeKind::xkCurrent: return;
        default: break;
        }
        const bool matched = S->All ? ApplyBelow(X, S) : ApplyToChildren(X, S);
        if (!matched && S->Conditions.empty() && S->Kind == TXPathNodeKind::xkTag)
            Reached(X->Add(S->Tag), S->Next);
    }

private:
    // N was reached by a step: the next step goes on from it, or N takes
    // the value.
    void Reached(TQzXMLNode* N, const TXPathNode* Next)
    {
        if (Next)
            Apply(N, Next);
        else
            N->SetValue(FValue);
    }

    bool Test(const TXPathNode* S, TQzNode* N, TQzXMLNode*& X)
    {
        X = dynamic_cast<TQzXMLNode*>(N);
        return X && FXP.Matches(*S, N);
    }

    // Every matching child is followed; at the last step only the first
    // takes the value.
    bool ApplyToChildren(TQzXMLNode* X, const TXPathNode* S)
    {
        bool matched = false;
        for (TQzNode* c = X->Count() > 0 ? X->TQzNode::GetNode(0) : nullptr; c; c = c->NextSibling()) {
            TQzXMLNode* x;
            if (!Test(S, c, x))
                continue;
            matched = true;
            Reached(x, S->Next);
            if (!S->Next)
                break;
        }
        return matched;
    }

    // A "//" step: every node below X that matches, each after the nodes
    // below it, so that what the next step creates in a match is not
    // visited again.
    bool ApplyBelow(TQzXMLNode* X, const TXPathNode* S)
    {
        if (X->Count() == 0)
            return false;
        std::vector<TQzNode*> ancestors;
        const auto deepest = [&](TQzNode* n) {
            while (n->Count() > 0) {
                ancestors.push_back(n);
                n = n->GetNode(0);
            }
            return n;
        };
        bool matched = false;
        TQzNode* n = deepest(X->TQzNode::GetNode(0));
        for (;;) {
            TQzXMLNode* x;
            if (Test(S, n, x)) {
                matched = true;
                Reached(x, S->Next);
            }
            if (TQzNode* s = n->NextSibling())
                n = deepest(s);
            else if (!ancestors.empty()) {
                n = ancestors.back();
                ancestors.pop_back();
            } else
                break;
        }
        return matched;
    }

    TXPathProcessor& FXP;
    const plat::String& FValue;
};

} // namespace

void TQzXMLNode::XPathSet(plat::StringView APath, const plat::String& AValue)
{
    TXPathProcessor xp(APath);
    if (const TXPathNode* first = xp.First())
        TPathSetter(xp, AValue).Apply(this, first);
}

} // namespace qz
