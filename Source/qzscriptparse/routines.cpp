// Routine declarations: headings with their parameter lists, result types,
// local variable sections and bodies, and bindings to library routines.

#include "qzscriptparse/parser.h"

namespace qz {

using namespace plat;

namespace {

// False for every kind once input has ended, so loops that wait for a token with !AtKind must also
// test Empty or they would never stop.
bool AtKind(const TScriptTokenizer& t, TScriptTokenType k)
{
    return !t.Empty && t.Token.TokenType == k;
}

bool AtReservedWord(const TScriptTokenizer& t, TReservedType rt)
{
    return AtKind(t, ttReserved) && t.Token.ReservedType == rt;
}

} // namespace

// Entered on the opening bracket and left on the closing one, or at end of input. With Reread the
// list is only skipped, because F already holds the parameters from its interface heading and
// reading them again would append duplicates.
void TQzScriptParser::ReadParameterList(TScriptFunc& F, bool Reread)
{
    TScriptTokenizer& t = *Tokenizer;
    ExpectNext({ ttReserved, ttVar, ttCloseBr }, u") expected", true);
    if (Reread) {
        while (!t.Empty && t.Token.TokenType != ttCloseBr)
            Next();
        return;
    }
    while (!t.Empty && t.Token.TokenType != ttCloseBr) {
        // Collects the names of one group up to its colon. They are stored with type 0, which
        // marks them as still waiting for a type.
        while (!t.Empty && !AtKind(t, ttDelimiter) && !AtKind(t, ttCloseBr) && !AtKind(t, ttTypePref)) {
            ExpectCurrent({ ttReserved, ttVar }, u"Parameter name expected");
            // When the table is full and Error returns, the surplus name is still consumed but not
            // stored, which keeps the index inside Params.
            const bool full = F.ParamCount >= MaxFuncParams;
            if (full)
                t.Error(u"Too many parameters");
            bool byRef = false;
            if (AtKind(t, ttReserved)) {
                byRef = t.Token.ReservedType == rtVar;
                ExpectNext({ ttVar }, u"Parameter name expected", true);
            }
            if (!full) {
                TFuncParam& p = F.Params[F.ParamCount++];
                p.ParamType = 0;
                p.Name = t.Token.OriginalName;
                p.VarFlag = byRef;
            }
            ExpectNext({ ttDelimiter, ttParamdiv, ttVar, ttCloseBr, ttTypePref }, u"',' expected", true);
            if (AtKind(t, ttParamdiv))
                Next();
        }
        if (AtKind(t, ttTypePref)) {
            ExpectNext({ ttVar, ttVarType }, u"Type name expected", true);
            TScriptClass* cls = nullptr;
            const uint16_t code = ReadTypeName(cls, u"Type name expected");
            // Walks back over the untyped names only. In "a, b: integer; c: string" the first pass
            // types b and a, and the second types c and stops at b.
            for (int j = F.ParamCount - 1; j >= 0 && F.Params[j].ParamType == 0; --j) {
                F.Params[j].ParamType = code;
                F.Params[j].ParamClass = cls;
            }
            ExpectNext({ ttDelimiter, ttBool, ttCloseBr }, u") expected", true);
        }
        if (AtKind(t, ttBool) && t.Token.Name == u"=") {
            ExpectNext({ ttVar, ttStr, ttNum, ttInt, ttBoolValue }, u"Default value expected", true);
            Variant v;
            ConstantValue(t.Token, v);
            if (F.ParamCount > 0)
                F.Params[F.ParamCount - 1].DefaultValue = v;
            ExpectNext({ ttDelimiter, ttCloseBr }, u"; or ) expected", true);
        } else {
            // Each group without a default raises the minimum to the current count. For "(a:
            // integer; b: integer = 5)" it becomes 1 after a and stays 1 after b, so b may be
            // omitted.
            F.MinParamCount = F.ParamCount;
        }
        if (AtKind(t, ttDelimiter) && !Next())
            return;
        if (!t.Empty && !AtKind(t, ttCloseBr) && !AtKind(t, ttVar) && !AtKind(t, ttReserved))
            Next(); // tolerant mode: step over what cannot start a parameter
    }
}

// Entered on "external" and reads a library string, then optionally the word name and a second
// string, then moves past the semicolon.
void TQzScriptParser::ReadExternal(TScriptFunc& F)
{
    TScriptTokenizer& t = *Tokenizer;
    F.IsExternal = true;
    ExpectNext({ ttStr }, u"DLL name expected", true);
    F.DllName = t.Token.Name;
    ExpectNext({ ttDelimiter, ttVar }, u"; expected", true);
    // "name" is not in the reserved table, so it arrives as an ordinary identifier and is
    // recognised by its text.
    if (AtKind(t, ttVar)) {
        if (t.Token.Name != u"name")
            t.Error(u"'name' expected");
        ExpectNext({ ttStr }, u"DLL function name expected", true);
        F.SetName(t.Token.Name);
        ExpectNext({ ttDelimiter }, u"; expected", true);
    }
    Next();
}

// Entered on "var". Stops on the first token that cannot continue a declaration, normally "begin",
// and leaves it current for ReadBody.
void TQzScriptParser::ParseLocalVarSection(TScriptFunc& F)
{
    TScriptTokenizer& t = *Tokenizer;
    // Holds positions in the whole LocalVars list, which already contains the parameters and
    // result. In a function with one parameter, the first variable declared here has index 2.
    std::vector<int> group;
    for (;;) {
        if (!Next())
            break;
        if (AtKind(t, ttParamdiv))
            continue;
        if (AtKind(t, ttVar)) {
            F.LocalVars.AddLocalVariable(t.Token.OriginalName, 0);
            group.push_back(F.LocalVars.Count() - 1);
            continue;
        }
        if (!AtKind(t, ttTypePref))
            break;
        Next();
        TScriptClass* cls = nullptr;
        const uint16_t code = ReadTypeName(cls, u"Type name expected");
        for (int i : group) {
            F.LocalVars[i]->fDataType = code;
            F.LocalVars[i]->fDataClass = cls;
        }
        Next();
        if (AtKind(t, ttBool) && t.Token.Name == u"=") {
            Next();
            Variant v;
            ConstantValue(t.Token, v);
            // Values are stored under the same index as their variable, so the array must grow to
            // the current count before the group is written.
            F.LocalVarsValues.resize(size_t(F.LocalVars.Count()));
            for (int i : group)
                F.LocalVarsValues[size_t(i)] = v;
            Next();
        }
        group.clear();
        if (!AtKind(t, ttDelimiter))
            t.Error(u"; expected");
    }
    // Gives variables without an initial value an empty Variant, so both lists end up the same
    // length.
    F.LocalVarsValues.resize(size_t(F.LocalVars.Count()));
}

void TQzScriptParser::ReadBody(TScriptFunc& F, int StartPos, bool Anonymous)
{
    TScriptTokenizer& t = *Tokenizer;
    const String& text = t.SP.Text();
    // Positions count from 1, and the character just before the current token is dropped. For
    // "function F: integer; begin" the start is 1 and "begin" is at 22, so 20 characters are kept,
    // ending with the semicolon.
    const int len = t.Token.StartPos - StartPos - 1;
    if (StartPos >= 1 && len > 0 && size_t(StartPos - 1 + len) <= text.size())
        F.Declaration += text.substr(size_t(StartPos - 1), size_t(len));
    // Parameters take the first slots in order, then the result if there is one, then declared
    // variables. Parameter i is thus also local i when the list starts empty.
    for (int i = 0; i < F.ParamCount; ++i) {
        TExVariable* v = F.LocalVars.AddLocalVariable(F.Params[i].Name, F.Params[i].ParamType);
        v->fDataClass = F.Params[i].ParamClass;
    }
    if (F.ResultType) {
        TExVariable* r = F.LocalVars.AddLocalVariable(u"result", F.ResultType);
        r->fDataClass = F.ResultClass;
    }
    if (AtReservedWord(t, rtVar))
        ParseLocalVarSection(F);
    if (!AtReservedWord(t, rtBegin))
        t.Error(u"begin or external expected");
    Next();
    // A routine parsed inside this body sets LocalFunc to itself, so the outer value has to come
    // back afterwards, on an exception too.
    TScriptFunc* saved = LocalFunc;
    LocalFunc = &F;
    try {
        auto body = std::make_unique<TScriptStatementSequence>(stSequence, *this, nullptr);
        body->Parse();
        // Assigned only after Parse succeeds, so a throw discards the partial sequence and leaves
        // F's body as it was.
        F.fBody = std::move(body);
    } catch (...) {
        LocalFunc = saved;
        throw;
    }
    LocalFunc = saved;
    if (!AtReservedWord(t, rtEnd))
        t.ErrorFmt(u"end expected but '%s' found", { t.Empty ? String() : t.Token.OriginalName });
    // An anonymous routine stays on its "end", leaving what follows to the enclosing code.
    if (!Anonymous) {
        ExpectNext({ ttDelimiter }, u"; expected", true);
        Next();
    }
    FLocalProcList.push_back(&F);
}

// Entered on the routine keyword. A new routine that is not global is released to the caller, who
// must then own it. A global one belongs to ProcList, as does one found there, and the returned
// pointer is only borrowed.
TScriptFunc* TQzScriptParser::ParseFunction(bool IsGlobal, bool Anonymous, const TCallPascalFunc* Addr)
{
    (void)Addr;
    TScriptTokenizer& t = *Tokenizer;
    const int startPos = t.Token.StartPos;
    const TQzTokenizerParseBlock block = t.ParseBlock;
    const bool isProc = t.Token.ReservedType == rtProc;
    String description;
    std::unique_ptr<TScriptFunc> owned;
    TScriptFunc* f = nullptr;
    if (Anonymous) {
        Next();
        owned.reset(NewFunction(u""));
        f = owned.get();
    } else {
        // Has to be read before the tokenizer advances, while LastToken is still the one ahead of
        // the keyword.
        if (t.LastToken.TokenType == ttComment)
            description = t.LastToken.Name;
        ExpectNext({ ttReserved, ttVar, ttFunc, ttVarType }, u"Function name expected", true);
        const String name = t.Token.OriginalName;
        Next();
        // Only this parser's own names clash: a script may shadow a library
        // function, since lookups read the parser's lists before the library's.
        if (IsGlobal && block != tpbImplementation && ProcList.Find(name))
            t.ErrorFmt(u"Duplicate function declaration: %s ", { name });
        // An implementation heading continues the routine its interface declared; without a match
        // a new one is created.
        if (block == tpbImplementation)
            f = ProcList.Find(name);
        if (!f) {
            owned.reset(NewFunction(name));
            f = owned.get();
        }
    }
    // Must be computed before ProcList.Add empties owned, or a newly created routine would look
    // like one found in the list.
    const bool reread = block == tpbImplementation && f->ParamCount > 0 && !owned;
    if (f->Description.empty())
        f->Description = description;
    f->ImplementationLine = t.Line;
    if (block == tpbInterface)
        f->IsPublic = true;
    if (IsGlobal && owned)
        ProcList.Add(std::move(owned));
    if (t.Empty)
        return owned ? owned.release() : f;
    if (!Anonymous && !AtKind(t, ttDelimiter) && !AtKind(t, ttBracket) && !AtKind(t, ttTypePref))
        t.ErrorToken(u"; expected but %s found");
    // Evaluates owned at the time of the call: after the move into ProcList it is null and f is
    // returned.
    auto finish = [&]() { return owned ? owned.release() : f; };
    if (AtKind(t, ttBracket)) {
        ReadParameterList(*f, reread);
        if (Anonymous)
            Next();
        else if (!ExpectNext({ ttDelimiter, ttTypePref }, u"; or : expected", false))
            return finish();
    }
    if (AtKind(t, ttTypePref)) {
        ExpectNext({ ttVar, ttVarType }, u"Function result type expected", true);
        TScriptClass* cls = nullptr;
        // Set only when a colon is present, so an implementation heading that omits the result
        // type keeps the one from the interface.
        f->ResultType = ReadTypeName(cls, u"Function result type expected");
        f->ResultClass = cls;
        if (!Next())
            return finish();
        if (!Anonymous && !AtKind(t, ttDelimiter))
            t.ErrorToken(u"; expected but %s found");
    }
    if (AtKind(t, ttDelimiter) && !Next())
        return finish();
    if (!f->Declaration.empty()) {
        const String word = f->ResultType ? u"function " : u"procedure ";
        // Position 0 limits the search to the start of the text, making this a prefix test that
        // avoids adding the keyword twice.
        if (f->Declaration.rfind(word, 0) != 0)
            f->Declaration = word + f->Declaration;
    }
    (void)isProc;
    // An interface heading ends here, with the token after its semicolon current; the body is
    // attached when the implementation section names the routine again.
    if (block == tpbInterface && !AtReservedWord(t, rtExternal))
        return finish();
    ExpectCurrent({ ttReserved }, u"begin or external expected");
    if (AtReservedWord(t, rtExternal))
        ReadExternal(*f);
    else
        ReadBody(*f, startPos, Anonymous);
    return finish();
}

} // namespace qz
