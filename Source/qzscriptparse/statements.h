#pragma once
// The statement tree of a parsed program: every kind parses itself from the
// parser's tokens, binds its expressions (Compile) and runs itself.

#include <memory>
#include <vector>

#include "qzscriptparse/expression.h"

namespace qz {

enum TScriptStatementType : uint8_t {
    stSequence, stAssign, stIf, stFor, stWhile, stRepeat, stCase, stTry, stRaise,
};

enum TScriptExitResult : uint8_t { erNormal, erExit, erBreak, erContinue, erRaise };

using TExpressionPtr = std::unique_ptr<TScriptExpression>;

class TScriptStatement {
public:
    TScriptStatement(TScriptStatementType AType, TQzScriptParser& AParser, TScriptStatement* AParent);
    virtual ~TScriptStatement() = default;

    virtual void Parse() = 0;
    virtual TScriptExitResult Run() { return erExit; }
    // A statement used as a value (inline if and case).
    virtual void Calc(TExVariable& Res) { (void)Res; }
    // The last Calc gave no value (an inline case without a matching
    // label or else part): an assignment of it leaves its target alone.
    virtual bool GaveNoValue() const { return false; }
    virtual void Compile() = 0;
    // The statement as JavaScript text: Offset is the indentation of its
    // nesting level, ReturnVar what a bare exit returns.
    virtual String AsJScript(StringView Offset, StringView ReturnVar) const = 0;
    // The statement's direct parts in source order; with Recursive, each
    // child statement's parts follow it.
    struct TPart {
        TScriptStatement* Statement = nullptr;
        TScriptExpression* Expression = nullptr;
    };
    virtual void GetStatementsAndExpressions(std::vector<TPart>& L, bool Recursive) { (void)L, (void)Recursive; }
    // The last expression item whose token range holds ScriptPos.
    bool FindExpression(int AScriptPos, TScriptExpression*& Ex, int& ItemIndex);

    TQzScriptParser& fParser;
    TScriptStatement* fParent;
    TScriptStatementType SType;
    int StartPos = 0;
    int EndPos = 0;
    int Line = 0;

protected:
    void BeginParse(); // records StartPos and Line from the current token
    TScriptTokenizer& Tok() const;
    TExpressionPtr ReadExpression();
    std::unique_ptr<TScriptStatement> ReadStatement();
    // The current token is the reserved word, else Error(Msg).
    void Expect(TReservedType RT, StringView Msg);
    bool IsReserved(TReservedType RT) const;
    void SkipSemicolon();
    static void AddPart(std::vector<TPart>& L, TScriptExpression* E);
    static void AddPart(std::vector<TPart>& L, TScriptStatement* S, bool Recursive);
};

class TScriptStatementSequence : public TScriptStatement {
public:
    using TScriptStatement::TScriptStatement;
    std::vector<std::unique_ptr<TScriptStatement>> List;
    void Parse() override;
    TScriptExitResult Run() override;
    void Compile() override;
    void GetStatementsAndExpressions(std::vector<TPart>& L, bool Recursive) override;
    String AsJScript(StringView Offset, StringView ReturnVar) const override;
};

class TAssignStatement : public TScriptStatement {
public:
    using TScriptStatement::TScriptStatement;
    TExpressionPtr Left, Right;
    TExOperation Operation = eoNone;
    // "v := v + piece" and "v += piece": the piece (the items PieceFrom to
    // PieceTo of Right) is appended to the text in place.
    TExVariable* AppendTarget = nullptr;
    size_t PieceFrom = 0, PieceTo = 0;
    bool AppendByOperator = false;
    // The piece is one variable (else nullptr): a 64-bit total then grows
    // in place before any other path is tried.
    TExVariable* AppendPiece = nullptr;
    // The target is one variable.
    bool SimpleTarget = false;
    // The target is an element of an array variable at a variable or
    // literal index (the array no temporary).
    bool ElementShape = false;
    TExVariable* ElementArray = nullptr;
    TExVariable* ElementIndex = nullptr; // else the literal
    int32_t ElementIndexValue = 0;
    // The one variable of a plain target (SimpleTarget).
    TExVariable* QuickTarget = nullptr;
    // The target is one of those, and the value of a quick shape.
    bool QuickForm = false;
    bool PathsChosen = false;
    void Parse() override;
    TScriptExitResult Run() override;
    void Compile() override;
    void GetStatementsAndExpressions(std::vector<TPart>& L, bool Recursive) override;
    String AsJScript(StringView Offset, StringView ReturnVar) const override;
    // The quick form applies with no host getter or setter to ask and a
    // target that takes a number in place whenever it holds one: what
    // RunQuick tests on every run, tested once for a loop's passes.
    bool QuickReady() const;
    // RunQuick for a loop that made those tests and checks that nothing
    // watches the run (inline, after the parser's class).
    inline bool RunQuickReady();
    // The target is one plain variable and the value has no text to
    // append: a value of number calls may then be stored from them alone.
    bool CallsForm = false;
    // Run for a caller that has just found the run plain (PlainRun) and
    // run nothing since.
    TScriptExitResult RunPlain();

private:
    static bool IsOneOperand(const std::vector<TExItem>& Items, size_t From, size_t To);
    // SimpleTarget and AppendTarget, once both sides are compiled.
    void ChoosePaths();
    TScriptExitResult RunAppend();
    // s := s + i on a 64-bit total, in place (False: the general sum).
    bool AddInt64InPlace(TExVariable& Total, const Variant& Piece);
    bool RunInt64Append();
    // A number stored into an element target directly (False: the
    // general way stores it).
    bool StoreElement(int64_t N, bool IsBool);
    // StoreElement once its hooks are known to be absent (inline, after
    // the parser's class).
    inline bool StoreElementReady(int64_t N, bool IsBool);
    // The quick forms of the common shapes (False: nothing was done).
    bool RunQuick();
    // Everything else (out of line, so that the quick forms keep a small
    // frame).
    [[gnu::noinline]] TScriptExitResult RunUsual();
    // RunPlain past the quick forms.
    [[gnu::noinline]] TScriptExitResult RunPlainCalls();
};

// Runs a statement; an assignment, the most common one, without the
// virtual call.
inline TScriptExitResult RunStatement(TScriptStatement& S)
{
    return S.SType == stAssign ? static_cast<TAssignStatement&>(S).TAssignStatement::Run() : S.Run();
}

class TIfStatement;

// A loop's body made only of assignments with a quick form, ifs with a
// quick condition and sequences of those, as one flat list: a pass runs
// it without the tree's dispatch, with the hooks and watchers that the
// quick forms leave out tested once per loop, not once per statement.
class TQuickBlock {
public:
    // The list of Body (a loop's condition, when it has one, must have a
    // quick form too), made once every part has been compiled: False until
    // then, and for good when a part is of another kind. Statements are
    // compiled with the program or at their first run, so a loop asks
    // after some passes, and again after twice as many.
    bool Prepare(TScriptExpression* Condition, TScriptStatement* Body)
    {
        if (FState == bsUntried)
            Build(Condition, Body);
        return FState == bsBuilt;
    }
    // Prepare anew (the body has been compiled again).
    void Reset()
    {
        FState = bsUntried;
        Steps.clear();
    }
    // No host getter or setter to ask, every target takes its number in
    // place (the loop also tests that nothing watches the run).
    bool Ready() const;
    // One pass, the hooks known to be absent; False when a statement had
    // to go the usual way and the loop must test again before the next
    // pass (the rest of this one has gone the usual way too).
    inline bool Run(TQzScriptParser& P);

private:
    enum TState : uint8_t { bsUntried, bsBuilt, bsNever };
    enum TAdded : uint8_t { adOk, adLater, adNever };
    enum TKind : uint8_t { skAssign, skTest, skJump };
    struct TStep {
        TKind Kind;
        // A test's first step of its else part (or its end), a jump's target.
        int Next;
        // A test's first step after the whole if.
        int End;
        TAssignStatement* Assign;
        TIfStatement* If;
    };
    void Build(TScriptExpression* Condition, TScriptStatement* Body);
    TAdded Add(TScriptStatement* S);
    static TAdded Quick(const TScriptExpression& E);
    TState FState = bsUntried;
    // Step K the usual way, then the steps after it; False.
    [[gnu::noinline]] bool Resume(TQzScriptParser& P, size_t K);
    // The steps from K on, every one as the tree runs its statement.
    void RunWatched(TQzScriptParser& P, size_t K);
    std::vector<TStep> Steps;
};

class TIfStatement : public TScriptStatement {
public:
    using TScriptStatement::TScriptStatement;
    TExpressionPtr Condition;
    std::unique_ptr<TScriptStatement> StThen, StElse;
    void Parse() override;
    TScriptExitResult Run() override;
    void Compile() override;
    void GetStatementsAndExpressions(std::vector<TPart>& L, bool Recursive) override;
    String AsJScript(StringView Offset, StringView ReturnVar) const override;
};

class TForStatement : public TScriptStatement {
public:
    using TScriptStatement::TScriptStatement;
    TExVariable* LoopVar = nullptr;
    TExVariable* IndexVar = nullptr;
    int32_t ConstFromValue = 0;
    TExpressionPtr FromValue, ToValue;
    bool IsIn = false;
    std::unique_ptr<TScriptStatement> Loop;
    bool IsDownto = false;
    bool IsParallel = false;
    // The body when it has a quick form (a counting loop only).
    TQuickBlock QuickBody;
    void Parse() override;
    TScriptExitResult Run() override;
    void Compile() override;
    void GetStatementsAndExpressions(std::vector<TPart>& L, bool Recursive) override;
    String AsJScript(StringView Offset, StringView ReturnVar) const override;

private:
    TExVariable* FindLoopVariable(bool Declared);
    TExVariable* FindIndexVariable();
    TScriptExitResult RunCounting();
    // RunCounting's passes upwards with the body's quick form, from the
    // counter's first value set.
    TScriptExitResult RunCountingQuick(int64_t Passes);
    TScriptExitResult RunCollection();
    // One pass of the body; False when the loop must stop (Res then holds why).
    bool Pass(TScriptExitResult& Res);
};

class TWhileStatement : public TScriptStatement {
public:
    using TScriptStatement::TScriptStatement;
    TExpressionPtr Condition;
    std::unique_ptr<TScriptStatement> Loop;
    // The body when it and the condition have quick forms.
    TQuickBlock QuickBody;
    void Parse() override;
    TScriptExitResult Run() override;
    void Compile() override;
    void GetStatementsAndExpressions(std::vector<TPart>& L, bool Recursive) override;
    String AsJScript(StringView Offset, StringView ReturnVar) const override;

protected:
    // The passes after the first with the body's and condition's quick
    // forms; Until: the condition ends the loop (repeat), after the body.
    [[gnu::noinline]] TScriptExitResult RunQuick(bool Until);
};

class TRepeatStatement : public TWhileStatement {
public:
    using TWhileStatement::TWhileStatement;
    void Parse() override;
    TScriptExitResult Run() override;
    String AsJScript(StringView Offset, StringView ReturnVar) const override;
};

class TFlowControlStatement : public TScriptStatement {
public:
    using TScriptStatement::TScriptStatement;
    TScriptExitResult Kind = erExit;
    TExpressionPtr ExitExp;
    void Parse() override;
    TScriptExitResult Run() override;
    void Compile() override;
    void GetStatementsAndExpressions(std::vector<TPart>& L, bool Recursive) override;
    String AsJScript(StringView Offset, StringView ReturnVar) const override;
};

class TCaseStatement : public TScriptStatement {
public:
    using TScriptStatement::TScriptStatement;
    struct TEntry {
        std::vector<TExpressionPtr> Labels;
        std::unique_ptr<TScriptStatement> Statement;
    };
    TExpressionPtr Selector;
    std::vector<TEntry> Cases;
    std::unique_ptr<TScriptStatement> ElseItem;
    void Parse() override;
    TScriptExitResult Run() override;
    void Compile() override;
    void GetStatementsAndExpressions(std::vector<TPart>& L, bool Recursive) override;
    String AsJScript(StringView Offset, StringView ReturnVar) const override;
};

class TTryExceptStatement : public TScriptStatement {
public:
    using TScriptStatement::TScriptStatement;
    bool IsFinally = false;
    std::unique_ptr<TScriptStatement> StTry, StExcept;
    TExVariable* ExceptVar = nullptr;
    void Parse() override;
    TScriptExitResult Run() override;
    void Compile() override;
    void GetStatementsAndExpressions(std::vector<TPart>& L, bool Recursive) override;
    String AsJScript(StringView Offset, StringView ReturnVar) const override;

private:
    TScriptExitResult RunExcept();
    TScriptExitResult RunHandler(const plat::Exception& E, const Variant& Obj);
    TScriptExitResult RunFinally();
};

class TRaiseStatement : public TScriptStatement {
public:
    using TScriptStatement::TScriptStatement;
    TExpressionPtr Ex;
    void Parse() override;
    TScriptExitResult Run() override;
    void Compile() override;
    void GetStatementsAndExpressions(std::vector<TPart>& L, bool Recursive) override;
    String AsJScript(StringView Offset, StringView ReturnVar) const override;
};

class TTernaryStatement : public TScriptStatement {
public:
    using TScriptStatement::TScriptStatement;
    TExpressionPtr Condition, StThen, StElse;
    void Parse() override;
    void Calc(TExVariable& Res) override;
    void Compile() override;
    void GetStatementsAndExpressions(std::vector<TPart>& L, bool Recursive) override;
    String AsJScript(StringView Offset, StringView ReturnVar) const override;
};

class TExCaseStatement : public TScriptStatement {
public:
    using TScriptStatement::TScriptStatement;
    TExpressionPtr Selector;
    std::vector<std::pair<TExpressionPtr, TExpressionPtr>> Cases;
    TExpressionPtr ElseItem;
    bool Matched = true;
    void Parse() override;
    void Calc(TExVariable& Res) override;
    bool GaveNoValue() const override { return !Matched; }
    void Compile() override;
    void GetStatementsAndExpressions(std::vector<TPart>& L, bool Recursive) override;
    String AsJScript(StringView Offset, StringView ReturnVar) const override;
};

// The exception object a script handler sees: the native exception's class
// name and message, and the exception itself for a bare raise.
// The exception class of scripts ("Exception", "ECustomException"):
// raising one raises its message.
class TScriptException : public plat::TObject {
public:
    explicit TScriptException(String AMessage = String())
        : Message(std::move(AMessage))
    {
    }
    String Message;
};

class TQzExceptionObject : public TScriptException {
public:
    TQzExceptionObject(std::exception_ptr E, String AClassName, String AMessage)
        : TScriptException(std::move(AMessage))
        , Exception(std::move(E))
        , ExceptionClassName(std::move(AClassName))
    {
    }
    std::exception_ptr Exception;
    String ExceptionClassName;
};

// A script that raises an object that is no exception.
class EQzScriptRaise : public EQzScriptException {
public:
    EQzScriptRaise(String Msg, Variant AObject)
        : EQzScriptException(std::move(Msg))
        , RaisedObject(std::move(AObject))
    {
    }
    Variant RaisedObject;
};

} // namespace qz
