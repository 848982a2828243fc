#include "htmlcss/selector/cssselectorreader.h"

namespace qz {

TCSSSelectorTokenRole CSSSelectorTokenRole(TCSSTokenType Type)
{
    switch (Type) {
    case ctIdent:
    case ctAtKeyword:
    case ctString:
    case ctHash:
    case ctNumber:
    case ctPercentage:
    case ctDimension:
    case ctFunction:
    case ctColon:
    case ctOpenPar:
    case ctClosePar:
    case ctDelimiter:
    case ctOpenBr:
    case ctCloseBr:
    case ctSpace: return TCSSSelectorTokenRole::Keep;
    case ctComment:
    case ctSlash: return TCSSSelectorTokenRole::Ignore;
    case ctBlockStart:
    case ctComma: return TCSSSelectorTokenRole::End;
    case ctBlockEnd:
    case ctURI:
    case ctCDO:
    case ctCDC:
    case ctSemicolon:
    case ctUnknown: break;
    }
    return TCSSSelectorTokenRole::Abandon;
}

namespace {

bool IsDelimiter(const TCSSToken* T, char16_t C)
{
    return T && T->CType == ctDelimiter && T->Name.size() == 1 && T->Name[0] == C;
}

// A token that names an element: so "@page", "from", "to" and "50%" are
// element names too.
bool IsElementName(const TCSSToken* T)
{
    if (!T)
        return false;
    switch (T->CType) {
    case ctIdent:
    case ctAtKeyword:
    case ctString:
    case ctNumber:
    case ctPercentage:
    case ctDimension: return true;
    default: return IsDelimiter(T, u'*');
    }
}

class TChainBuilder {
public:
    explicit TChainBuilder(std::span<const TCSSToken> Tokens)
        : FTokens(Tokens)
    {
    }

    std::unique_ptr<TCSSSelector> Build()
    {
        std::unique_ptr<TCSSSelector> s;
        while (FAt < FTokens.size()) {
            s = std::make_unique<TCSSSelector>(std::move(s));
            const size_t from = FAt;
            ReadCompound(*s);
            if (FAt == from)
                ++FAt;
            s->Universal = s->Tag == u"*";
        }
        return s;
    }

private:
    const TCSSToken* Peek() const { return FAt < FTokens.size() ? &FTokens[FAt] : nullptr; }
    bool PeekIs(TCSSTokenType Type) const { return FAt < FTokens.size() && FTokens[FAt].CType == Type; }

    // Appends the texts of the tokens up to `Close` to `out`; `Close` is
    // read too.
    void AppendTextUpTo(TCSSTokenType Close, TCSSSelector::TPoolText& out)
    {
        while (FAt < FTokens.size() && FTokens[FAt].CType != Close)
            out += FTokens[FAt++].Name;
        if (FAt < FTokens.size())
            ++FAt;
    }
    // Passes over the tokens up to `Close`, which is read too.
    void SkipUpTo(TCSSTokenType Close)
    {
        while (FAt < FTokens.size() && FTokens[FAt].CType != Close)
            ++FAt;
        if (FAt < FTokens.size())
            ++FAt;
    }

    void ReadTag(TCSSSelector& S)
    {
        if (S.Tag.empty() && IsElementName(Peek()))
            S.Tag.AssignLowerCaseASCII(FTokens[FAt++].Name);
    }

    void ReadCompound(TCSSSelector& S)
    {
        // Blanks on both sides of a dropped comment are one blank: "p /**/ a"
        // is p and a, not p, an empty compound and a.
        while (PeekIs(ctSpace))
            ++FAt;
        if (const TCSSToken* t = Peek();
            t && t->CType == ctDelimiter && !IsDelimiter(t, u'*') && !IsDelimiter(t, u'.')) {
            ++FAt;
            if (t->Name == u"+" || t->Name == u">" || t->Name == u"~") {
                S.Combinator = t->Name[0] == u'+' ? ccAdjacentSibling : t->Name[0] == u'>' ? ccChild : ccGeneralSibling;
                while (PeekIs(ctSpace))
                    ++FAt;
            }
        }
        ReadTag(S);
        if (!ReadParts(S, false))
            return;
        // The token that ended the compound: a closing bracket or "/" is
        // read with it; anything else starts the next compound.
        if (PeekIs(ctClosePar) || PeekIs(ctCloseBr) || PeekIs(ctSlash))
            ++FAt;
    }

    // Reads the id, classes, conditions and pseudo-classes of a compound
    // until a token that is none of them. False at the end of the tokens.
    bool ReadParts(TCSSSelector& S, bool Negation)
    {
        while (const TCSSToken* t = Peek()) {
            switch (t->CType) {
            case ctColon: ReadPseudoClass(S, Negation); break;
            case ctHash:
                S.ID = t->Name;
                ++FAt;
                break;
            case ctFunction:
            case ctOpenPar:
                ++FAt;
                AppendTextUpTo(ctClosePar, S.EditAttrText());
                break;
            case ctOpenBr:
                ++FAt;
                if (!S.AttrText().empty())
                    S.EditAttrText() += CSSConditionSeparator;
                AppendTextUpTo(ctCloseBr, S.EditAttrText());
                break;
            default:
                if (!IsDelimiter(t, u'.'))
                    return true;
                ++FAt;
                if (PeekIs(ctIdent))
                    S.AddClass(FTokens[FAt++].Name);
            }
        }
        return false;
    }

    void ReadPseudoClass(TCSSSelector& S, bool Negation)
    {
        ++FAt;
        if (PeekIs(ctColon))
            ++FAt;
        const TCSSToken* name = Peek();
        if (!name)
            return;
        ++FAt;
        if (!PeekIs(ctOpenPar)) {
            S.AddPseudoClass(name->Name);
            return;
        }
        ++FAt;
        // Within a negation "not" is no negation: it names no pseudo-class
        // known, so no element is in it.
        if (!Negation && plat::SameTextASCII(name->Name, u"not")) {
            ReadNegation(S);
            return;
        }
        // ":nth-child( 2 )": the argument is the token after the blanks.
        while (PeekIs(ctSpace))
            ++FAt;
        S.AddPseudoClass(name->Name, PeekIs(ctClosePar) ? nullptr : Peek());
        SkipUpTo(ctClosePar);
    }

    // ":not(" read: one compound up to ")". Tokens that are no part of a
    // compound are passed over.
    void ReadNegation(TCSSSelector& S)
    {
        auto n = std::make_unique<TCSSSelector>();
        while (PeekIs(ctSpace))
            ++FAt;
        ReadTag(*n);
        n->Universal = n->Tag == u"*";
        while (ReadParts(*n, true)) {
            const bool closes = PeekIs(ctClosePar);
            ++FAt;
            if (closes)
                break;
        }
        S.AddNot(std::move(n));
    }

    std::span<const TCSSToken> FTokens;
    size_t FAt = 0;
};

} // namespace

std::unique_ptr<TCSSSelector> CSSSelectorFromTokens(std::span<const TCSSToken> Tokens)
{
    while (!Tokens.empty() && Tokens.back().CType == ctSpace)
        Tokens = Tokens.first(Tokens.size() - 1);
    if (Tokens.empty())
        return nullptr;
    std::unique_ptr<TCSSSelector> s = TChainBuilder(Tokens).Build();
    s->StartPos = Tokens.front().StartPos;
    s->EndPos = Tokens.back().EndPos;
    s->Compile();
    return s;
}

} // namespace qz
