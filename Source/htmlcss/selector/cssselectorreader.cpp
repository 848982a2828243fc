#include "htmlcss/selector/cssselectorreader.h"

#include "htmlcss/parse/csscharclass.h"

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

template <class Token> bool IsDelimiter(const Token* T, char16_t C)
{
    return T && T->CType == ctDelimiter && T->Name.size() == 1 && T->Name[0] == C;
}

// A token that names an element: so "@page", "from", "to" and "50%" are
// element names too.
template <class Token> bool IsElementName(const Token* T)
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

// Over the parser's tokens or over those read from the characters: both
// give the same chain from the same tokens.
template <class Token> class TChainBuilder {
public:
    explicit TChainBuilder(std::span<const Token> Tokens)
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
    const Token* Peek() const { return FAt < FTokens.size() ? &FTokens[FAt] : nullptr; }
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
        if (const Token* t = Peek();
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
        while (const Token* t = Peek()) {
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
        const Token* name = Peek();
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
        S.AddPseudoClass(name->Name, PeekIs(ctClosePar) ? nullptr : Argument(Peek()));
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

    const TCSSToken* Argument(const TCSSToken* T) { return T; }
    // A pseudo-class argument read from the characters, as a token: an
    // identifier or mark (numbers are left to the tokens).
    const TCSSToken* Argument(const TCSSSelectorTextToken* T)
    {
        if (!T)
            return nullptr;
        FArgument.CType = T->CType;
        FArgument.Name = T->Name;
        return &FArgument;
    }

    std::span<const Token> FTokens;
    size_t FAt = 0;
    TCSSToken FArgument;
};

template <class Token> std::unique_ptr<TCSSSelector> ChainFromTokens(std::span<const Token> Tokens)
{
    while (!Tokens.empty() && Tokens.back().CType == ctSpace)
        Tokens = Tokens.first(Tokens.size() - 1);
    if (Tokens.empty())
        return nullptr;
    std::unique_ptr<TCSSSelector> s = TChainBuilder<Token>(Tokens).Build();
    s->StartPos = Tokens.front().StartPos;
    s->EndPos = Tokens.back().EndPos;
    s->Compile();
    return s;
}

using namespace csschars;

constexpr char16_t CR = 13;
constexpr char16_t LF = 10;

// The tokens of a selector from the characters at `P` up to the "{" or ","
// that ends it, cut as the tokenizer cuts them; False at the first
// character whose token the tokenizer reads otherwise than as it stands or
// that does more than being kept.
bool ReadTextTokens(const char16_t* Base, const char16_t* End, const char16_t*& P, TCSSSelectorTextTokens& Out)
{
    Out.clear();
    const char16_t* p = P;
    for (;;) {
        const char16_t* b = p;
        const char16_t c = *p;
        TCSSTokenType type = ctDelimiter;
        switch (c) {
        case u'{':
        case u',': P = p; return true;
        // The end of the text, tokens that abandon the rule, comments and
        // slashes, at-keywords and escapes.
        case 0:
        case u'}':
        case u';':
        case u'/':
        case u'@':
        case u'\\': return false;
        case 9:
        case LF:
        case CR:
        case u' ':
            for (++p; *p != 0 && *p <= u' ';)
                ++p;
            type = ctSpace;
            break;
        case u'"':
        case u'\'': {
            ++p;
            while (*p != c && *p != u'\\' && *p != CR && *p != LF && *p != 0)
                ++p;
            // Escapes and strings left open are the tokenizer's.
            if (*p != c)
                return false;
            ++p;
            Out.push_back({ ctString, int32_t(b - Base) + 1, int32_t(p - Base), { b + 1, size_t(p - b - 2) } });
            continue;
        }
        case u'#': {
            const char16_t* n = ++p;
            p = ScanIdentifier(p, End);
            if (p == n || *p == u'\\')
                return false;
            Out.push_back({ ctHash, int32_t(b - Base) + 1, int32_t(p - Base), { n, size_t(p - n) } });
            continue;
        }
        case u'(': type = ctOpenPar; ++p; break;
        case u')': type = ctClosePar; ++p; break;
        case u':': type = ctColon; ++p; break;
        case u'[': type = ctOpenBr; ++p; break;
        case u']': type = ctCloseBr; ++p; break;
        case u'.':
            if (IsDigit(p[1]))
                return false;
            ++p;
            break;
        default:
            // Numbers ("-5", "-.5" too) are left to the tokenizer, which
            // reads their values.
            if (IsDigit(c) || (c == u'-' && (IsDigit(p[1]) || p[1] == u'.')))
                return false;
            if (!IsPlainIdentChar(c)) {
                ++p; // any other character below 256: a delimiter
                break;
            }
            p = ScanIdentifier(p, End);
            if (*p == u'\\')
                return false;
            type = ctIdent;
            if (*p == u'(') {
                if (p - b == 3 && (b[0] | 0x20) == u'u' && (b[1] | 0x20) == u'r' && (b[2] | 0x20) == u'l')
                    return false;
                type = ctFunction;
            }
        }
        Out.push_back({ type, int32_t(b - Base) + 1, int32_t(p - Base), { b, size_t(p - b) } });
    }
}

} // namespace

std::unique_ptr<TCSSSelector> CSSSelectorFromTokens(std::span<const TCSSToken> Tokens)
{
    return ChainFromTokens(Tokens);
}

bool CSSSelectorFromText(const char16_t* Base, const char16_t* End, const char16_t*& P,
    TCSSSelectorTextTokens& Scratch, std::unique_ptr<TCSSSelector>& Selector)
{
    const char16_t* p = P;
    if (!ReadTextTokens(Base, End, p, Scratch))
        return false;
    Selector = ChainFromTokens(std::span<const TCSSSelectorTextToken>(Scratch));
    P = p;
    return true;
}

} // namespace qz
