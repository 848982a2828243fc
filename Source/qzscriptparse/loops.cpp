// Loops (for in its counting and collection forms, while, repeat) and the
// flow-control statements break, continue and exit.

#include "qzscriptparse/parser.h"

namespace qz {

using namespace plat;

// --- for ------------------------------------------------------------------------------

TExVariable* TForStatement::FindLoopVariable(bool Declared)
{
    // A name introduced with var inside a function becomes a new local unless the function already
    // has one of that name. It is added before the wider search, so it hides an outer variable
    // instead of reusing it. Without var, the wider search comes first, and a new local is the
    // last resort when declarations are not required. The result can be null after the error, and
    // Parse and Run allow for that.
    TScriptTokenizer& t = Tok();
    const String& name = t.Token.OriginalName;
    const bool lenient = !(fParser.fOptions & soRequireVarDeclaration);
    TExVariable* v = nullptr;
    if (TScriptFunc* f = fParser.LocalFunc) {
        v = f->LocalVars.GetVariable(name, false);
        if (!v && Declared)
            v = f->LocalVars.AddLocalVariable(name, 0);
        if (!v)
            v = fParser.FindVariable(name, false, false);
        if (!v && lenient)
            v = f->LocalVars.AddLocalVariable(name, 0);
    } else {
        v = fParser.FindVariable(name, Declared || lenient, true);
    }
    if (!v)
        t.ErrorFmt(u"Variable '%s' not declared", { name });
    return v;
}

// Inside a function the search stays with the locals and adds an integer local when the name is
// new, so an outer variable of the same name is left alone. At script level the declaration option
// decides whether an unknown name is accepted.
TExVariable* TForStatement::FindIndexVariable()
{
    TScriptTokenizer& t = Tok();
    const String& name = t.Token.OriginalName;
    TExVariable* v = nullptr;
    if (TScriptFunc* f = fParser.LocalFunc) {
        v = f->LocalVars.GetVariable(name, false);
        if (!v)
            v = f->LocalVars.AddLocalVariable(name, varInteger);
    } else {
        v = fParser.FindVariable(name, !(fParser.fOptions & soRequireVarDeclaration), true);
        if (!v)
            t.ErrorFmt(u"Variable '%s' not declared", { name });
    }
    // The counter is written as an Integer on each pass, so the variable takes that type even if
    // it existed before with another one.
    if (v)
        v->fDataType = varInteger;
    return v;
}

// Takes an optional parallel, then for, an optional var with an optional type, and the variable.
// The token after that picks the form: an assignment means counting, the operation "in" means a
// collection.
void TForStatement::Parse()
{
    BeginParse();
    TScriptTokenizer& t = Tok();
    if (IsReserved(rtParallel)) {
        IsParallel = true;
        fParser.Next();
    }
    fParser.Next(); // "for"
    const bool declared = IsReserved(rtVar);
    if (declared)
        fParser.Next();
    if (t.Empty || t.Token.TokenType != ttVar) {
        t.Error(u"Variable expected");
        return;
    }
    LoopVar = FindLoopVariable(declared);
    fParser.Next();
    if (declared && !t.Empty && t.Token.TokenType == ttTypePref) {
        fParser.Next();
        if (LoopVar)
            LoopVar->fDataType = TypeCodeOfName(t.Token.Name);
        fParser.Next();
    }
    if (!t.Empty && t.Token.TokenType == ttAssign) {
        // Counting works on 32-bit integers, so a type written after var gives way to Integer
        // here.
        if (declared && LoopVar)
            LoopVar->fDataType = varInteger;
        fParser.Next();
        FromValue = ReadExpression();
        // A constant start is calculated once, here, and its expression dropped. From then on a
        // null FromValue in a counting loop means that ConstFromValue holds the start.
        if (FromValue->IsConstant()) {
            FromValue->Compile(nullptr);
            ConstFromValue = FromValue->Calc().AsInteger();
            // The parser must not keep pointing at the expression that goes:
            // a function run before any other expression reads its line.
            if (fParser.CurrentExpression == FromValue.get())
                fParser.CurrentExpression = nullptr;
            FromValue.reset();
        }
        if (IsReserved(rtDownto))
            IsDownto = true;
        else if (!IsReserved(rtTo))
            t.Error(u"to expected");
        fParser.Next();
        ToValue = ReadExpression();
    } else {
        if (t.Empty || t.Token.TokenType != ttOperation || t.Token.Name != u"in")
            t.Error(u":= expected.");
        fParser.Next();
        FromValue = ReadExpression();
        IsIn = true;
        // The word index is matched as an ordinary name and not as a reserved word, so scripts can
        // still use it for their own variables.
        if (!t.Empty && t.Token.TokenType == ttVar && SameTextASCII(t.Token.Name, u"index")) {
            fParser.Next();
            if (t.Empty || t.Token.TokenType != ttVar)
                t.Error(u"Variable expected");
            else
                IndexVar = FindIndexVariable();
            fParser.Next();
        }
    }
    Expect(rtDo, u"do expected");
    fParser.Next();
    Loop = ReadStatement();
    // The statement ends one position before the token that follows it, or before the tokenizer's
    // position when the input has run out.
    EndPos = t.Empty ? t.SP.Pos() - 1 : t.Token.StartPos - 1;
}

// --- the quick form of a loop's body --------------------------------------------------

void TQuickBlock::Build(TScriptExpression* Condition, TScriptStatement* Body)
{
    // Flattens the body into a list of steps, all or nothing: one statement that does not fit
    // empties the list. adNever settles the matter for good, while adLater leaves the state
    // untried, since something has yet to be compiled or run. The condition is only checked here
    // and gets no step, because RunQuick evaluates it itself.
    Steps.clear();
    TAdded a = Body ? adOk : adNever;
    if (Condition && a == adOk)
        a = Quick(*Condition);
    if (a == adOk)
        a = Add(Body);
    if (a == adOk && Steps.empty())
        a = adNever;
    if (a != adOk)
        Steps.clear();
    FState = a == adOk ? bsBuilt : a == adNever ? bsNever : bsUntried;
}

TQuickBlock::TAdded TQuickBlock::Quick(const TScriptExpression& E)
{
    return !E.fCompiled ? adLater : E.QuickShape() ? adOk : adNever;
}

// Appends the steps of one statement, going into sequences and both branches of an if. A missing
// statement adds nothing and is accepted. Steps already added stay in the list on failure, and
// Build clears them.
TQuickBlock::TAdded TQuickBlock::Add(TScriptStatement* S)
{
    if (!S)
        return adOk;
    if (auto* seq = S->SType == stSequence ? dynamic_cast<TScriptStatementSequence*>(S) : nullptr) {
        for (auto& st : seq->List)
            if (const TAdded a = Add(st.get()); a != adOk)
                return a;
        return adOk;
    }
    if (auto* a = S->SType == stAssign ? dynamic_cast<TAssignStatement*>(S) : nullptr) {
        if (!a->Right)
            return adNever; // a call
        if (!a->PathsChosen)
            return adLater;
        if (!a->QuickForm)
            return adNever;
        Steps.push_back({ skAssign, 0, 0, a, nullptr });
        return adOk;
    }
    // Any other kind of statement, such as a nested loop, break or exit, rules the quick form out.
    // That is why a quick pass has no exit result to hand back.
    auto* f = S->SType == stIf ? dynamic_cast<TIfStatement*>(S) : nullptr;
    if (!f)
        return adNever;
    if (const TAdded a = Quick(*f->Condition); a != adOk)
        return a;
    const size_t test = Steps.size();
    Steps.push_back({ skTest, 0, 0, nullptr, f });
    if (const TAdded a = Add(f->StThen.get()); a != adOk)
        return a;
    size_t jump = 0;
    if (f->StElse) {
        jump = Steps.size();
        Steps.push_back({ skJump, 0, 0, nullptr, nullptr });
    }
    // The targets are filled in once the branches are laid out. For "if c then a else b" at the
    // start of a body the steps are 0 test, 1 a, 2 jump, 3 b: the test gets Next 3 and End 4, the
    // jump gets Next 4. Without an else, Next and End are both 2.
    Steps[test].Next = int(Steps.size());
    if (const TAdded a = Add(f->StElse.get()); a != adOk)
        return a;
    Steps[test].End = int(Steps.size());
    if (f->StElse)
        Steps[jump].Next = int(Steps.size());
    return adOk;
}

// Asks each assignment and each test whether its quick way is open at the moment. Jumps depend on
// nothing and are passed over. The loops keep the answer and ask again after anything that went
// the usual way.
bool TQuickBlock::Ready() const
{
    for (const TStep& st : Steps) {
        if (st.Kind == skAssign ? !st.Assign->QuickReady()
                                : st.Kind == skTest && !st.If->Condition->QuickReady())
            return false;
    }
    return true;
}

// Inline in the loops, so that a pass neither saves nor restores registers.
[[gnu::always_inline]] inline bool TQuickBlock::Run(TQzScriptParser& P)
{
    // Lean: what a step cannot do quickly is Resume's, out of line.
    const TStep* const first = Steps.data();
    // True means that the whole pass went quickly. False means that Resume finished it the usual
    // way, so the pass is complete in both cases and must not be repeated; the caller just has to
    // test readiness again.
    const TStep* const end = first + Steps.size();
    for (const TStep* st = first; st != end;) {
        if (st->Kind == skAssign) {
            if (!st->Assign->RunQuickReady()) [[unlikely]]
                return Resume(P, size_t(st - first));
            ++st;
        } else if (st->Kind == skTest) {
            TScriptExpression& c = *st->If->Condition;
            int64_t v;
            bool isBool;
            if (!c.QuickValue(v, isBool)) [[unlikely]]
                return Resume(P, size_t(st - first));
            P.CurrentExpression = &c;
            // A nonzero value falls through to the then branch, which directly follows its test.
            // Zero goes to Next, the start of the else branch or the first step after the if.
            st = v ? st + 1 : first + st->Next;
        } else {
            st = first + st->Next;
        }
    }
    return true;
}

bool TQuickBlock::Resume(TQzScriptParser& P, size_t K)
{
    // The step goes the usual way (its quick form did nothing), then the
    // rest of the pass.
    const TStep& st = Steps[K];
    if (st.Kind == skAssign) {
        st.Assign->TAssignStatement::Run();
        RunWatched(P, K + 1);
    } else {
        st.If->TIfStatement::Run();
        // The usual Run of an if has done both the test and the chosen branch, so the pass goes on
        // at End. Going on at Next would run an else branch a second time.
        RunWatched(P, size_t(st.End));
    }
    return false;
}

void TQuickBlock::RunWatched(TQzScriptParser& P, size_t K)
{
    // As the sequences and ifs of the tree run them: a halt stops the
    // pass before the next statement.
    for (size_t k = K; k < Steps.size();) {
        if (P.fHalt)
            return;
        const TStep& st = Steps[k];
        switch (st.Kind) {
        case skAssign:
            st.Assign->TAssignStatement::Run();
            ++k;
            break;
        case skTest: k = st.If->Condition->CalcCondition() ? k + 1 : size_t(st.Next); break;
        case skJump: k = size_t(st.Next); break;
        }
    }
}

// --- for, counting --------------------------------------------------------------------------

void TForStatement::Compile()
{
    // FromValue is null here when Parse folded a constant start.
    if (FromValue)
        FromValue->Compile(nullptr);
    if (ToValue)
        ToValue->Compile(nullptr);
    if (Loop)
        Loop->Compile();
    // The quick form rests on what has been compiled, so a new compile starts that judgement over.
    QuickBody.Reset();
}

// Runs the body once and says whether the loop may go on. A continue is turned back into erNormal;
// a break or exit stays in Res for Run to sort out. A halt ends the loop even when the body
// finished normally.
bool TForStatement::Pass(TScriptExitResult& Res)
{
    if (Loop)
        Res = RunStatement(*Loop);
    if ((Res != erNormal && Res != erContinue) || fParser.fHalt)
        return false;
    Res = erNormal;
    return true;
}

TScriptExitResult TForStatement::RunCounting()
{
    // Both bounds are evaluated once, start before end, so changes the body makes to variables
    // used in them have no effect on the running loop.
    const int32_t from = FromValue ? FromValue->Calc().AsInteger() : ConstFromValue;
    const int32_t to = ToValue->Calc().AsInteger();
    TScriptExitResult res = erNormal;
    if (IsParallel)
        return res; // the bounds are taken; how passes are shared is not settled
    if (!IsDownto) {
        if (to < from)
            return res;
        LoopVar->SetValue(Variant(from));
        // The number of passes is fixed in advance and needs 64 bits: from -2147483648 to
        // 2147483647 it is 4294967296.
        const int64_t passes = int64_t(to) - from + 1;
        for (int64_t i = 0; i < passes; ++i) {
            if (!Pass(res))
                break;
            // The variable advances in place, from whatever the body left in it.
            const Variant& v = LoopVar->FValue;
            // Changing the variable in the body shifts later values but not the number of passes.
            // With 1 to 3 and a body that adds 10, the body starts with 1, 12 and 23. The advance
            // also follows the last pass, so an undisturbed loop from 1 to 3 leaves 4.
            const int32_t cur = v.VType() == varInteger ? int32_t(v.RawInt()) : v.AsInteger();
            // Unsigned arithmetic makes the step past 2147483647 wrap, where a signed addition
            // would overflow.
            const int32_t next = int32_t(uint32_t(cur) + 1u);
            if (!LoopVar->SetIntegerInPlace(next))
                LoopVar->SetValue(Variant(next));
            // The rest with the body's quick form, once the passes have
            // compiled what the program had not (asked after 1, 2, 4, ...
            // passes, as a branch may first run late).
            if ((i & (i + 1)) == 0 && i + 1 < passes && QuickBody.Prepare(nullptr, Loop.get()))
                return RunCountingQuick(passes - i - 1);
        }
    } else {
        if (from < to)
            return res;
        // Counting down sets the variable afresh from v, so what the body stored in it is lost at
        // the next pass. The 64-bit v can go below -2147483648, without which a loop down to that
        // bound would not end.
        for (int64_t v = from; v >= to; --v) {
            if (!LoopVar->SetIntegerInPlace(int32_t(v)))
                LoopVar->SetValue(Variant(int32_t(v)));
            if (!Pass(res))
                break;
        }
    }
    return res;
}

namespace {

// The counter takes its next number in place whenever it holds an Integer.
bool CounterReady(const TExVariable& V)
{
    // Type 0 is what FindLoopVariable gives a new local. A set handler on a variable that is not
    // temporary rules the counter out, because writing the value directly would pass the handler
    // by.
    return (V.fDataType == 0 || V.fDataType == varInteger) && !V.IsRecord && !V.FMetaObject
        && !(!V.fIsTemp && V.fOnSetVar && *V.fOnSetVar);
}

} // namespace

// Runs the passes left over by RunCounting, which has already advanced the variable for the first
// of them. Quick and usual passes can alternate: ready holds the last test of counter and body,
// and PlainRun is asked before each quick pass.
TScriptExitResult TForStatement::RunCountingQuick(int64_t Passes)
{
    TQzScriptParser& p = fParser;
    TExVariable& counter = *LoopVar;
    // The counter's test first: it is cheap, and a 64-bit counter fails it
    // on every pass.
    bool ready = CounterReady(counter) && QuickBody.Ready();
    TScriptExitResult res = erNormal;
    for (int64_t i = 0; i < Passes; ++i) {
        if (ready && p.PlainRun()) {
            if (!QuickBody.Run(p))
                ready = CounterReady(counter) && QuickBody.Ready();
            // The quick way does not go through Pass, so the halt has to be tested here.
            if (p.fHalt)
                break;
        } else {
            if (!Pass(res))
                break;
            ready = CounterReady(counter) && QuickBody.Ready();
        }
        // As RunCounting advances it, from whatever the body left in it.
        Variant& v = counter.FValue;
        // The raw write relies on ready, which is why it was tested again above after any pass
        // that left the quick way.
        if (ready && v.VType() == varInteger) {
            v.SetRawInt(int32_t(uint32_t(v.RawInt()) + 1u));
            continue;
        }
        // An Int64 whose value fits in 32 bits is read directly; anything else goes through the
        // conversion of AsInteger.
        const bool narrow = v.VType() == varInteger || (v.VType() == varInt64 && v.RawInt() == int32_t(v.RawInt()));
        const int32_t next = int32_t(uint32_t(narrow ? int32_t(v.RawInt()) : v.AsInteger()) + 1u);
        if (!counter.SetIntegerInPlace(next) && !counter.SetInt64InPlace(next))
            counter.SetValue(Variant(next));
        // The slower ways of setting the counter may have changed its state, so the next pass
        // needs a new test.
        ready = CounterReady(counter) && QuickBody.Ready();
    }
    return res;
}

// Evaluates the collection once and walks it by its kind. The index variable follows the kind: an
// array gives its own indexes from its low bound, an enumerator counts from 0 and a string from 1,
// so "ab" yields a with 1 and b with 2.
TScriptExitResult TForStatement::RunCollection()
{
    const Variant coll = FromValue->Calc();
    TScriptExitResult res = erNormal;
    if (coll.IsArray()) {
        for (int i = coll.LowBound(); i <= coll.HighBound(); ++i) {
            LoopVar->SetValue(coll.Element(i));
            if (IndexVar)
                IndexVar->SetValue(Variant(int32_t(i)));
            if (!Pass(res))
                break;
        }
    } else if (coll.IsObject()) {
        plat::TObject* obj = VariantToObject(coll);
        CQzScriptEnumerator make = fParser.FindEnumeratorClass(obj);
        if (!make)
            fParser.ScriptErrorFmt(u"No enumerator found for class %s", { obj->ClassName() });
        // The enumerator belongs to this block and is freed however the loop ends, an exception
        // from the body included. Next comes before the first GetCurrent, so an empty collection
        // runs no pass.
        std::unique_ptr<TQzScriptEnumerator> en = make(obj);
        for (int32_t i = 0; en->Next(); ++i) {
            Variant v;
            en->GetCurrent(v);
            LoopVar->SetValue(v);
            if (IndexVar)
                IndexVar->SetValue(Variant(i));
            if (!Pass(res))
                break;
        }
    } else if (coll.VType() == varUString || coll.VType() == varString) {
        const String s = coll.RawString();
        for (size_t i = 0; i < s.size(); ++i) {
            LoopVar->SetValue(Variant(String(1, s[i])));
            if (IndexVar)
                IndexVar->SetValue(Variant(int32_t(i + 1)));
            if (!Pass(res))
                break;
        }
    } else {
        fParser.ScriptErrorFmt(u"No enumerator found for simple type %s", { IntToStr(coll.VType()) });
    }
    return res;
}

TScriptExitResult TForStatement::Run()
{
    // Parse leaves no variable when it could not find or accept one, and the loop then does
    // nothing.
    if (!LoopVar)
        return erNormal;
    TScriptExitResult r = IsIn ? RunCollection() : RunCounting();
    // Break and continue have done their work once this loop ends. Other results, such as an exit,
    // go on to the enclosing statement.
    return r == erBreak || r == erContinue ? erNormal : r;
}

void TForStatement::GetStatementsAndExpressions(std::vector<TPart>& L, bool Recursive)
{
    AddPart(L, FromValue.get());
    AddPart(L, ToValue.get());
    AddPart(L, Loop.get(), Recursive);
}

// --- while and repeat ---------------------------------------------------------------------

void TWhileStatement::Parse()
{
    BeginParse();
    fParser.Next();
    Condition = ReadExpression();
    Expect(rtDo, u"do expected");
    fParser.Next();
    Loop = ReadStatement();
    TScriptTokenizer& t = Tok();
    EndPos = t.Empty ? t.SP.Pos() - 1 : t.Token.StartPos - 1;
}

void TWhileStatement::Compile()
{
    Condition->Compile(nullptr);
    if (Loop)
        Loop->Compile();
    QuickBody.Reset();
}

// Serves both while and repeat; Until moves the test behind the body. It takes over at the point
// where the usual loop would start its next round: before the test for while, before the body for
// repeat.
TScriptExitResult TWhileStatement::RunQuick(bool Until)
{
    TQzScriptParser& p = fParser;
    TScriptExpression& c = *Condition;
    bool ready = QuickBody.Ready() && c.QuickReady();
    // The condition as CalcCondition gives it; after its usual way the
    // hooks are tested again.
    const auto test = [&](bool Quick) {
        int64_t v;
        bool isBool;
        if (Quick && c.QuickValue(v, isBool)) {
            p.CurrentExpression = &c;
            return v != 0;
        }
        const bool r = c.CalcCondition();
        ready = QuickBody.Ready() && c.QuickReady();
        return r;
    };
    for (;;) {
        bool quick = ready && p.PlainRun();
        if (!Until && !test(quick))
            break;
        // The test may have gone the usual way and changed ready, so ready counts again here
        // beside the earlier decision.
        if (quick && ready) {
            if (!QuickBody.Run(p))
                ready = QuickBody.Ready() && c.QuickReady();
        } else {
            // Build turns down a loop without a body, so Loop is set once there is a quick form.
            const TScriptExitResult r = RunStatement(*Loop);
            if (r == erBreak)
                break;
            if (r != erNormal && r != erContinue)
                return r;
            ready = QuickBody.Ready() && c.QuickReady();
        }
        // A halt comes before the test of a repeat, whose condition is then no longer evaluated.
        if (p.fHalt)
            break;
        if (Until) {
            quick = ready && p.PlainRun();
            if (test(quick))
                break;
        }
    }
    return erNormal;
}

TScriptExitResult TWhileStatement::Run()
{
    uint64_t passes = 0;
    while (Condition->CalcCondition()) {
        const TScriptExitResult r = Loop ? RunStatement(*Loop) : erNormal;
        if (r == erBreak)
            break;
        if (r != erNormal && r != erContinue)
            return r;
        if (fParser.fHalt)
            break;
        // The rest with the quick form, asked after 2, 4, 8, ... passes:
        // most loops that end at once or after one pass would pay for
        // testing the hooks and gain nothing, and a pass compiles what the
        // program had not.
        ++passes;
        // RunQuick starts with the condition, which has not yet been evaluated for the coming
        // pass.
        if (passes > 1 && (passes & (passes - 1)) == 0 && QuickBody.Prepare(Condition.get(), Loop.get()))
            return RunQuick(false);
    }
    return erNormal;
}

void TWhileStatement::GetStatementsAndExpressions(std::vector<TPart>& L, bool Recursive)
{
    AddPart(L, Condition.get());
    AddPart(L, Loop.get(), Recursive);
}

void TRepeatStatement::Parse()
{
    BeginParse();
    fParser.Next();
    // The body of a repeat is a sequence closed by until, so it needs no block of its own. The
    // sequence gets this statement as its parent, which lets a break or continue inside find its
    // loop.
    auto seq = std::make_unique<TScriptStatementSequence>(stSequence, fParser, this);
    seq->Parse();
    Loop = std::move(seq);
    Expect(rtUntil, u"until expected");
    fParser.Next();
    Condition = ReadExpression();
    TScriptTokenizer& t = Tok();
    EndPos = t.Empty ? t.SP.Pos() - 1 : t.Token.StartPos - 1;
}

TScriptExitResult TRepeatStatement::Run()
{
    uint64_t passes = 0;
    for (;;) {
        const TScriptExitResult r = Loop->Run();
        if (r == erBreak)
            break;
        if (r != erNormal && r != erContinue)
            return r;
        // After a halt the condition is not evaluated. Otherwise a true condition ends the loop,
        // the reverse of while.
        if (fParser.fHalt || Condition->CalcCondition())
            break;
        ++passes;
        // The condition has just been false, so RunQuick goes straight on with the body.
        if (passes > 1 && (passes & (passes - 1)) == 0 && QuickBody.Prepare(Condition.get(), Loop.get()))
            return RunQuick(true);
    }
    return erNormal;
}

// --- break, continue, exit ----------------------------------------------------------------

void TFlowControlStatement::Parse()
{
    BeginParse();
    TScriptTokenizer& t = Tok();
    switch (t.Token.ReservedType) {
    case rtBreak: Kind = erBreak; break;
    case rtContinue: Kind = erContinue; break;
    case rtExit: Kind = erExit; break;
    default: t.Error(u"break/continue/exit expected");
    }
    fParser.MarkCodeLine(Line, uint8_t(4u << Kind));
    EndPos = t.Token.EndPos;
    fParser.Next();
    if (Kind == erExit && !t.Empty && t.Token.TokenType == ttBracket) {
        ExitExp = ReadExpression();
        EndPos = ExitExp->ScriptEnd;
    }
}

void TFlowControlStatement::Compile()
{
    if (ExitExp)
        ExitExp->Compile(nullptr);
    if (Kind != erBreak && Kind != erContinue)
        return;
    // Climbs through any depth of enclosing statements until it meets a loop. An exit has returned
    // above, as it needs none.
    for (TScriptStatement* p = fParent; p; p = p->fParent)
        if (p->SType == stFor || p->SType == stWhile || p->SType == stRepeat)
            return;
    static const char16_t Msg[] = u"BREAK/CONTINUE should be used inside loop only";
    // In tolerant mode the misplaced word is recorded with the unit, marked as an error, and
    // compiling goes on; otherwise the exception ends it.
    if (fParser.TolerantMode) {
        if (TQzScriptUnit* u = fParser.Tokenizer->ScriptUnit)
            u->AddWarning(Msg, Line, StartPos, EndPos, swtError);
        return;
    }
    throw EParserError(Msg);
}

TScriptExitResult TFlowControlStatement::Run()
{
    // The value of exit(...) is stored in the Result variable before the statement reports the
    // exit.
    if (ExitExp) {
        TExVariable* r = fParser.FindVariable(u"result", false, false);
        if (!r)
            throw EQzScriptException(u"No Result variable found for exit()");
        r->SetValue(ExitExp->Calc());
    }
    return Kind;
}

void TFlowControlStatement::GetStatementsAndExpressions(std::vector<TPart>& L, bool)
{
    AddPart(L, ExitExp.get());
}

} // namespace qz
