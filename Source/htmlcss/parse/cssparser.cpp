#include "htmlcss/parse/cssparser.h"

#include <algorithm>
#include <iterator>
#include <limits>

#include "htmlcss/selector/cssselectorreader.h"
#include "htmlcss/parse/csstokenizer.h"
#include "qzutils/numtext.h"
#include "qzutils/strutils.h"

namespace qz {

namespace {

bool IsBlank(const TCSSToken& t)
{
    return t.CType == ctSpace || t.CType == ctComment;
}

bool IsDelimiter(const TCSSToken& t, char16_t c)
{
    return t.CType == ctDelimiter && t.Name.size() == 1 && t.Name[0] == c;
}

[[noreturn]] void UnknownTokenType()
{
    throw ECSSParserError(u"Unknown token type");
}

} // namespace

TCSSParser::TCSSParser(plat::String Text, bool ReadNumbers)
{
    if (!Text.empty())
        FTokenizer = std::make_unique<TCSSTokenizer>(std::move(Text), ReadNumbers);
}

TCSSParser::TCSSParser(TBorrowedText Text, bool ReadNumbers)
{
    if (!Text.Text.empty())
        FTokenizer = std::make_unique<TCSSTokenizer>(Text, ReadNumbers);
}

TCSSParser::~TCSSParser()
{
    // The runs into the scratch block count nothing.
    FValues.clear();
    if (FScratch)
        FScratch->Drop();
}

bool TCSSParser::Next()
{
    FTokenizer->Next();
    return !FTokenizer->Eof;
}

bool TCSSParser::Eof() const
{
    return FTokenizer->Eof;
}

const TCSSToken& TCSSParser::Current() const
{
    return FTokenizer->Token;
}

bool TCSSParser::ReadRule()
{
    if (!FTokenizer || !Next())
        return false;
    Section = std::make_unique<TCSSSection>(true);
    Section->BlockStartPos = Current().StartPos;
    bool block = false;
    while (!Eof() && !block) {
        const TCSSToken& t = Current();
        switch (t.CType) {
        case ctAtKeyword: ReadAtRule(); break;
        case ctString:
        case ctURI:
        case ctCDO:
        case ctCDC:
        case ctSemicolon:
        case ctOpenPar:
        case ctClosePar:
        case ctCloseBr: SkipBlock(); break;
        case ctBlockStart: block = true; break;
        case ctBlockEnd:
            // The end of an "@media" or "@keyframes" block.
            if (CurrentMediaSet && CurrentMediaSet->Media.Empty())
                CurrentMediaSet->Media = { cmAll };
            CurrentMediaSet = nullptr;
            KeyFramesName.clear();
            Next();
            break;
        case ctComment:
        case ctComma:
        case ctSpace: Next(); break;
        case ctDelimiter:
            if (IsDelimiter(t, u'*') || IsDelimiter(t, u'.'))
                ReadSelector();
            else
                Next();
            break;
        case ctUnknown: UnknownTokenType();
        default: ReadSelector();
        }
    }
    if (Section->Selectors.Count() > 0)
        Section->Selectors.EndPos = Section->Selectors.Last()->EndPos;
    if (block)
        ReadDeclarations();
    Section->BlockEndPos = Current().EndPos;
    Section->MediaSet = CurrentMediaSet ? CurrentMediaSet : &DefaultMediaSet();
    Section->CompileLater();
    return !Eof() || Section->Selectors.Count() > 0 || !Section->Values.empty();
}

void TCSSParser::ReadDeclarationBlock()
{
    if (!FTokenizer)
        return;
    if (!Section)
        Section = std::make_unique<TCSSSection>(true);
    ReadDeclarations();
}

TCSSTokens& TCSSParser::ReadTokens(TCSSTokens& Tokens)
{
    if (FTokenizer)
        while (Next())
            Tokens.push_back(Current());
    return Tokens;
}

void TCSSParser::SkipBlock()
{
    while (!Eof() && Current().CType != ctBlockEnd)
        Next();
    if (!Eof())
        Next();
}

bool TCSSParser::SkipNested(bool blockEnds)
{
    int depth = 0;
    for (; !Eof(); Next()) {
        const TCSSTokenType type = Current().CType;
        if (type == ctBlockStart)
            ++depth;
        else if (type == ctBlockEnd) {
            if (depth == 0)
                return false; // closes an enclosing block
            if (--depth == 0 && blockEnds)
                return true;
        } else if (type == ctSemicolon && depth == 0)
            return true;
    }
    return false;
}

void TCSSParser::SkipDeclaration()
{
    SkipNested(false);
}

void TCSSParser::SkipAtRule()
{
    if (SkipNested(true))
        Next();
}

void TCSSParser::FinishStatement()
{
    if (Eof())
        return;
    if (Current().CType == ctBlockStart)
        SkipAtRule();
    else if (Current().CType == ctSemicolon)
        Next();
}

bool TCSSParser::AtStatementEnd() const
{
    const TCSSTokenType type = Current().CType;
    return type == ctSemicolon || type == ctBlockStart || type == ctBlockEnd;
}

void TCSSParser::ReadAtRule()
{
    // A view of the current token: every test below comes before the
    // first Next.
    const plat::StringView name = Current().Name;
    if (plat::SameTextASCII(name, u"@charset")) {
        for (Next(); !Eof() && !AtStatementEnd(); Next())
            if (Current().CType == ctIdent || Current().CType == ctString)
                Charset = Current().Name;
        FinishStatement();
    } else if (plat::SameTextASCII(name, u"@font-face") || plat::SameTextASCII(name, u"@page")) {
        Section->FontFace = plat::SameTextASCII(name, u"@font-face");
        ReadSelector();
    } else if (plat::SameTextASCII(name, u"@import")) {
        Next();
        while (!Eof() && IsBlank(Current()))
            Next();
        if (Eof() || AtStatementEnd()) {
            FinishStatement();
            return;
        }
        TCSSImport& import = Imports.emplace_back();
        import.Token = Current();
        for (Next(); !Eof() && !AtStatementEnd(); Next()) {
            const TCSSTokenType type = Current().CType;
            if (type == ctIdent || type == ctString || type == ctFunction)
                import.Media.push_back(Current());
        }
        FinishStatement();
    } else if (plat::SameTextASCII(name, u"@keyframes")) {
        plat::String frames;
        for (Next(); !Eof() && !AtStatementEnd(); Next())
            if (Current().CType == ctIdent || Current().CType == ctString)
                frames = Current().Name;
        if (!Eof() && Current().CType == ctBlockStart) {
            KeyFramesName = frames;
            Next();
        } else
            FinishStatement();
    } else if (plat::SameTextASCII(name, u"@media"))
        ReadMediaQuery();
    else
        SkipAtRule();
}

void TCSSParser::ReadMediaQuery()
{
    TCSSMediaSet& set = *MediaSets.emplace_back(std::make_unique<TCSSMediaSet>());
    CurrentMediaSet = &set;
    auto read = [&] { set.ReadToken(*FTokenizer); };
    auto skipBlanks = [&] {
        while (!Eof() && IsBlank(Current()))
            read();
    };
    // Words that name no media type: a query of them names an unknown one.
    plat::String text;
    // The query being read started with "not" / named a type / has a
    // feature the environment lacks; queries read, and those that fail.
    bool negated = false, typed = false, fails = false;
    int queries = 0, failed = 0;
    // The query being read, as Matches tests it.
    TCSSMediaQuery query;
    auto endQuery = [&] {
        if (negated && !typed)
            set.NotMedia.Include(cmAll);
        ++queries;
        if (fails && !negated)
            ++failed;
        query.Negated = negated;
        query.Fails = fails;
        set.Queries.push_back(query);
        query = {};
        negated = typed = fails = false;
    };
    plat::String feature;
    int32_t value = 0;
    read();
    while (!Eof()) {
        const TCSSToken& t = Current();
        if (t.CType == ctBlockStart || t.CType == ctSemicolon)
            break;
        switch (t.CType) {
        case ctOpenPar: {
            read();
            skipBlanks();
            feature = Eof() ? plat::String() : plat::LowerCaseASCII(Current().Name);
            value = 0;
            // The feature's text, for the features and forms other than
            // "min-/max-width: length".
            plat::String expression;
            const auto keep = [&] {
                expression += Current().CType == ctSpace || Current().CType == ctComment ? plat::StringView(u" ")
                                                                                          : Current().Name.View();
                read();
            };
            while (!Eof() && Current().CType != ctColon && Current().CType != ctClosePar && !AtStatementEnd())
                keep();
            if (!Eof() && Current().CType == ctColon) {
                expression += u':';
                read();
                skipBlanks();
                if (!Eof() && (Current().CType == ctNumber || Current().CType == ctDimension)) {
                    // A huge number is clamped to the largest length.
                    value = int32_t(std::clamp<int64_t>(numtext::RoundHalfEven(Current().AsFloat()),
                        std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
                }
                while (!Eof() && Current().CType != ctClosePar && !AtStatementEnd())
                    keep();
            }
            bool known = false;
            if (!set.ReadFeature(expression, known, query))
                fails = true;
            break;
        }
        case ctClosePar:
            if (feature == u"min-width")
                set.MinWidth = value;
            else if (feature == u"max-width")
                set.MaxWidth = value;
            else if (feature == u"min-device-width")
                set.MinDeviceWidth = value;
            else if (feature == u"max-device-width")
                set.MaxDeviceWidth = value;
            feature.clear();
            read();
            break;
        case ctComma:
            endQuery();
            read();
            break;
        case ctSpace:
        case ctComment: read(); break;
        default: {
            int medium = 0;
            if (t.CType == ctIdent && TryNameToEnum(u"cm", t.Name, CSSMediaType(), medium) && medium != cmUnknown) {
                (negated ? set.NotMedia : set.Media).Include(TCSSMedia(medium));
                query.Types.Include(TCSSMedia(medium));
                typed = true;
            } else if (!(t.CType == ctIdent
                           && (plat::SameTextASCII(t.Name, u"only") || plat::SameTextASCII(t.Name, u"and")))) {
                const bool no = t.CType == ctIdent && plat::SameTextASCII(t.Name, u"not");
                negated = negated || no;
                // A word that names no type is a type no medium has.
                if (!no)
                    query.Types.Include(cmUnknown);
                text += t.Name;
            }
            read();
        }
        }
    }
    endQuery();
    if (set.Media.Empty() && !plat::Trim(text).empty())
        set.Media = { cmUnknown };
    set.NeverMatches = queries > 0 && failed == queries;
    if (Eof())
        return;
    if (Current().CType == ctSemicolon) {
        // "@media print;" has no block: no rule gets the set.
        CurrentMediaSet = nullptr;
        Next();
        return;
    }
    if (set.Media.Empty())
        set.Media = { cmAll };
    Next();
}

void TCSSParser::ReadSelector()
{
    if (Section->Selectors.Count() == 0) {
        Section->BlockStartPos = Current().StartPos;
        Section->Selectors.StartPos = Current().StartPos;
    }
    // Plain selectors, nearly all of a sheet's, are read straight from the
    // characters, without a token made for them.
    const char16_t* p = FTokenizer->TokenStart();
    if (std::unique_ptr<TCSSSelector> s;
        CSSSelectorFromText(FTokenizer->TextStart(), FTokenizer->TextEnd(), p, FTextTokens, s)) {
        FTokenizer->SkipTo(p);
        Next();
        if (s)
            Section->AddSelector(s.release());
        return;
    }
    // The tokens are copied into the slots of earlier selectors, whose
    // texts keep their room: a sheet's selectors are read without a block
    // per token.
    size_t count = 0;
    for (bool done = false; !Eof() && !done;) {
        const TCSSToken& t = Current();
        switch (CSSSelectorTokenRole(t.CType)) {
        case TCSSSelectorTokenRole::Keep:
            if (count < FSelectorTokens.size())
                FSelectorTokens[count].CopyFrom(t);
            else
                FSelectorTokens.push_back(t);
            ++count;
            break;
        case TCSSSelectorTokenRole::Ignore: break;
        case TCSSSelectorTokenRole::End: done = true; continue;
        case TCSSSelectorTokenRole::Abandon:
            // The whole rule goes, with the selectors before this one: they
            // would otherwise take the declarations of the next rule read.
            Section->Selectors.Clear();
            // The "}" closes the enclosing block, if any.
            if (t.CType != ctBlockEnd)
                SkipBlock();
            return;
        }
        Next();
    }
    AddSelector(std::span<const TCSSToken>(FSelectorTokens.data(), count));
}

void TCSSParser::AddSelector(std::span<const TCSSToken> tokens)
{
    if (std::unique_ptr<TCSSSelector> s = CSSSelectorFromTokens(tokens))
        Section->AddSelector(s.release());
}

// Blocks of up to this many declarations look for a same-named one by
// searching; longer ones through an index by name.
constexpr size_t kSearchedDeclarations = 16;

size_t TCSSParser::LiveDeclaration(const TCSSValue& V, size_t N)
{
    const TCSSValueList& values = FValues;
    if (N <= kSearchedDeclarations && !FIndexed) {
        for (size_t i = N; i-- > 0;)
            if (!FReplaced[i] && values[i].SameNameText(V))
                return i;
        return N;
    }
    if (!FIndexed) {
        FNameIndex.clear();
        for (size_t i = 0; i < N; ++i)
            if (!FReplaced[i])
                FNameIndex[values[i].NameText()] = i;
        FIndexed = true;
    }
    const auto it = FNameIndex.find(V.NameText());
    return it == FNameIndex.end() ? N : it->second;
}

void TCSSParser::GrowScratch()
{
    constexpr uint32_t kFirstScratch = 256;
    TCSSTokenStore* old = FScratch;
    FScratch = TCSSTokenStore::Make(old ? size_t(old->Capacity()) * 2 : kFirstScratch, true);
    if (!old)
        return;
    FScratch->Relocate(*old, 0, old->Size());
    for (TCSSValue& v : FValues)
        if (v.Tokens.Store() == old) {
            v.MoveCalc(old->Tokens(), old->Size(), FScratch->Tokens());
            v.Tokens.Rebase(FScratch, v.Tokens.First());
        }
    old->ForgetAll();
    old->Drop();
}

void TCSSParser::ReadDeclarations()
{
    TCSSValues& values = Section->Values;
    FValues.clear();
    for (TCSSValue& v : values)
        FValues.push_back(std::move(v));
    const size_t before = FValues.size();
    FIndexed = false;
    FNameIndex.clear();
    FReplaced.assign(FValues.size(), 0);
    std::fill(std::begin(FSeenProps), std::end(FSeenProps), 0);
    for (const TCSSValue& v : FValues)
        SeenProp(v);
    ReadDeclarationList();
    // The declarations replaced by a later one of the same name are left
    // out, in one pass, and the rest moved into an array of their number;
    // the value tokens of those read here into a block of their number.
    size_t kept = 0, tokens = 0;
    for (size_t i = 0; i < FValues.size(); ++i)
        if (!FReplaced[i]) {
            ++kept;
            if (i >= before)
                tokens += FValues[i].Tokens.size();
        } else if (i >= before) {
            // Its tokens stay in the scratch block, which forgets them.
            for (TCSSToken& t : FValues[i].Tokens.Walk())
                t.Name.clear();
        }
    TCSSTokenStore* store = tokens ? TCSSTokenStore::Make(tokens) : nullptr;
    // Without a replaced declaration of the block, its tokens move in one
    // piece and every run keeps its place.
    const bool whole = store && tokens == FScratch->Size();
    if (whole)
        store->Relocate(*FScratch, 0, uint32_t(tokens));
    // The records kept are handed over bytewise, those replaced destroyed.
    values.clear();
    values.resize(kept);
    for (size_t i = 0, j = 0; i < FValues.size(); ++i) {
        TCSSValue& v = FValues[i];
        if (FReplaced[i]) {
            std::destroy_at(&v);
            continue;
        }
        if (i >= before && store) {
            TCSSValueTokens& run = v.Tokens;
            const uint32_t at = whole ? run.First() : store->Size();
            if (!whole)
                store->Relocate(*FScratch, run.First(), uint32_t(run.size()));
            v.MoveCalc(FScratch->Tokens() + run.First(), run.size(), store->Tokens() + at);
            run.Rebase(store, at);
        }
        FValues.HandOver(i, values[j++]);
    }
    FValues.Forget();
    FNameIndex.clear();
    FReplaced.clear();
    if (FScratch)
        FScratch->ForgetAll();
    if (store)
        Section->TakeTokens(store);
}

void TCSSParser::ReadDeclarationList()
{
    Next();
    while (!Eof()) {
        const TCSSToken& t = Current();
        switch (t.CType) {
        case ctIdent: ReadDeclaration(); break;
        case ctBlockEnd:
        case ctCDC: return;
        // An at-rule among declarations goes whole, its block included.
        case ctAtKeyword: SkipAtRule(); break;
        case ctCDO:
        case ctComment:
        case ctSemicolon:
        case ctSlash:
        case ctSpace: Next(); break;
        case ctDelimiter:
            if (IsDelimiter(t, u'*'))
                SkipDeclaration();
            else
                Next();
            break;
        case ctUnknown: UnknownTokenType();
        default: SkipDeclaration();
        }
    }
}

void TCSSParser::ReadDeclaration()
{
    // Copied: the tokenizer keeps the room of its text for the next token.
    FNameText.assign(Current().Name);
    do
        Next();
    while (!Eof() && IsBlank(Current()));
    if (Eof() || Current().CType != ctColon)
        return;
    if (!FScratch)
        GrowScratch();
    const uint32_t first = FScratch->Size();
    bool important = false;
    for (Next(); !Eof();) {
        const TCSSToken& t = Current();
        switch (t.CType) {
        case ctSemicolon:
        case ctBlockEnd:
        case ctCDO: break;
        case ctAtKeyword:
        case ctBlockStart:
        case ctCDC:
            // The tokens taken so far go with the declaration.
            FScratch->Truncate(first);
            SkipDeclaration();
            return;
        case ctSpace:
        case ctComment:
        case ctUnknown: Next(); continue;
        case ctDelimiter:
            if (IsDelimiter(t, u'!')) {
                // "!important" in any case; the "!" itself is never kept, a
                // token after it that is not "important" is read as usual.
                if (Next() && Current().CType == ctIdent && plat::SameTextASCIILower(Current().Name, u"important")) {
                    important = true;
                    Next();
                }
                continue;
            }
            [[fallthrough]];
        default:
            // Taken over: the tokenizer reads the next token afresh.
            if (FScratch->Size() == FScratch->Capacity())
                GrowScratch();
            FScratch->Append(std::move(FTokenizer->Token));
            Next();
            continue;
        }
        break;
    }
    const uint32_t count = FScratch->Size() - first;
    if (count == 0)
        return;
    // Compiled where it is kept.
    const size_t n = FValues.size();
    TCSSValue& v = FValues.emplace_back();
    v.Tokens = TCSSValueTokens::Borrowing(FScratch, first, count);
    v.Important = important;
    v.Section = Section.get();
    // A declaration that does not compile changes nothing, not even an
    // earlier one of the same name.
    if (!CompileDeclaration(v, FNameText, Section.get())) {
        FValues.pop_back();
        FScratch->Truncate(first);
        return;
    }
    const size_t known = SeenProp(v) ? LiveDeclaration(v, n) : n;
    if (known < n)
        FReplaced[known] = 1;
    FReplaced.push_back(0);
    if (FIndexed)
        FNameIndex[v.NameText()] = n;
}

} // namespace qz
