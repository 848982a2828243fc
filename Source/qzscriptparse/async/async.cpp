/*
 * Runs script functions and timers on threads of their own, brings their callbacks back to the
 * parser, and serves the script's console object. AsyncBuiltin and SetTimeoutBuiltin fill a
 * TQzAsync completely before AddAsync hands it to the parser. Its Execute then runs the function
 * or waits, stores Res, reports through NoteFinishedAsync and passes on to ExecAfter. ExecAfter
 * first takes the object back with RemoveAsync, so a callback runs at most once however many
 * deliveries are tried. SleepBuiltin gives finished workers a chance to deliver while the main
 * script still runs.
 */
#include "qzscriptparse/async/async.h"

#include <algorithm>

#include "platform/threads/clock.h"
#include "platform/core/debuglog.h"
#include "platform/threads/mainthread.h"
#include "platform/core/objhandle.h"
#include "qzscriptparse/debug/debugger.h"
#include "qzscriptparse/parser.h"

namespace qz {

using namespace plat;

TQzAsync::TQzAsync()
    : TThread(u"QzScriptAsync")
{
}

TQzAsync::~TQzAsync()
{
    // The thread reads the members: it ends before they go.
    TerminateAndWait();
}

namespace {

// A value for another thread: arrays copied element by element (their
// copies are otherwise shared until written), objects left behind as nil,
// since an object of one run cannot be used from another thread safely.
Variant ForAnotherThread(const Variant& V)
{
    if (V.IsObject())
        return ObjectToVariant(nullptr);
    if (!V.IsArray())
        return V;
    // The copy keeps the lower bound, so indexes mean the same on both sides: an array 1..3 gives
    // lo 1 and n 3, and the loop copies elements 1, 2 and 3. Nested arrays go through the same
    // function.
    const int lo = V.LowBound(), n = V.Length();
    Variant r = Variant::MakeArray(lo, n, V.ElementType());
    for (int i = lo; i < lo + n; ++i)
        r.MutableElement(i) = ForAnotherThread(V.Element(i));
    return r;
}

} // namespace

// Compiles the owner's script a second time and finds the counterpart of Func there by its
// position. Worker is set only by the last line, so each early return leaves it null and Execute
// runs Func on the owner instead.
void TQzAsync::PrepareWorker(TQzScriptParser& Owner)
{
    // A function without a body, or one of another parser, has no counterpart in a program
    // compiled from Owner.Script.
    if (!Func || !Func->Body() || Func->Owner != &Owner)
        return;
    const auto& funcs = Owner.FLocalProcList;
    const auto at = std::find(funcs.begin(), funcs.end(), Func);
    if (at == funcs.end())
        return;
    auto w = std::make_unique<TQzScriptParser>(Owner.Script);
    // Set before Parse, so that the second compilation finds units and applies options as the
    // first did.
    w->fOnGetUnit = Owner.fOnGetUnit;
    w->fOptions = Owner.fOptions;
    w->Trust = Owner.Trust;
    w->fName = Owner.fName;
    try {
        w->Parse();
        w->Compile();
    } catch (const Exception&) {
        return; // a program that needs what its host registered
    }
    // Parsing the same text makes the same functions in the same order.
    const size_t index = size_t(at - funcs.begin());
    // The name is compared as well, so a list that came out differently is noticed instead of
    // running the wrong function.
    if (index >= w->FLocalProcList.size() || w->FLocalProcList[index]->FunName != Func->FunName)
        return;
    // Values are matched by variable name. Where either side holds an object the worker keeps what
    // its own parser put there.
    for (int i = 0; i < Owner.Vars.Count(); ++i) {
        TExVariable* v = Owner.Vars[i];
        if (v->FValue.IsObject())
            continue;
        if (TExVariable* mine = w->FindVariable(v->Name, false, false); mine && !mine->FValue.IsObject())
            mine->FValue = ForAnotherThread(v->FValue);
    }
    // Params itself stays as it was, because ExecAfter passes the originals to the callback.
    WorkerParams.clear();
    for (const Variant& p : Params)
        WorkerParams.push_back(ForAnotherThread(p));
    // Moving the unique_ptr does not move the parser, so this pointer into its function list stays
    // valid as long as Worker lives.
    WorkerFunc = w->FLocalProcList[index];
    Worker = std::move(w);
}

void TQzAsync::Execute()
{
    // Func tells the two uses apart: Async sets it, while SetTimeout leaves it null and only
    // waits.
    if (Func) {
        try {
            if (Worker)
                Res = Worker->RunFunction(WorkerFunc, WorkerParams);
            else if (TQzScriptParser* p = Parser.load())
                Res = p->RunFunction(Func, Params);
        } catch (...) {
            // Nothing reports it to the script: the callback is dropped.
            Res = Variant::Null();
        }
    } else {
        // Signalling Event ends the wait early but does not by itself stop the callback; Cleared
        // does that in ExecAfter.
        Event.WaitFor(SleepTime);
    }
    // While the parser is being destroyed it waits for this thread, so it
    // is still there to hear of the end.
    if (TQzScriptParser* p = Parser.load())
        p->NoteFinishedAsync(this);
    // Queue only posts the call, whereas the direct call runs the callback on this very thread,
    // which is the case TRelease in ExecAfter provides for.
    if (ModuleIsLib())
        ExecAfter();
    else
        Queue([this] { ExecAfter(); });
}

void TQzAsync::ExecAfter()
{
    TQzScriptParser* p = Parser.load();
    if (!p)
        return;
    // From here self owns this object, and it may be gone once the method returns. A null result
    // means another delivery has already taken it.
    std::unique_ptr<TQzAsync> self = p->RemoveAsync(this);
    if (!self)
        return;
    // Declared after self, so its destructor runs first and can move the object out before self
    // would delete it. On the main thread self deletes it, and the destructor waits there for the
    // thread to end.
    struct TRelease {
        TQzScriptParser* P;
        std::unique_ptr<TQzAsync>& Self;
        // On its own thread a worker cannot wait for itself: the parser
        // frees it later.
        ~TRelease()
        {
            if (!IsMainThread() && Self)
                P->AddFinishedAsync(std::move(Self));
        }
    } release { p, self };
    // Tested after ownership is taken, so that a cleared timer or a call without a callback is
    // still freed.
    if (!After || Cleared.load())
        return;
    // The callback gets the call's own parameters and then the result: with Params 1 and 2 and the
    // result 5 it is called with (1, 2, 5). A timer has no result to add.
    std::vector<Variant> params = Params;
    if (Func) {
        if (Res.IsEmptyOrNull())
            return;
        // An object the worker made for its result passes to this parser.
        if (Worker && Res.IsObject())
            if (TObject* o = Res.ObjectOrNil())
                if (std::unique_ptr<TObject> owned = Worker->ExtractObject(o))
                    p->CreateObject(std::move(owned));
        params.push_back(Res);
    }
    p->RunFunction(After, params);
}

// --- the console ----------------------------------------------------------------------

TQzConsole::TQzConsole() = default;

int64_t TQzConsole::GetTicks() const
{
    return GetTickCountMs();
}

void TQzConsole::StartTimer(const String& Label)
{
    // The lock guards TimeList. emplace leaves an existing entry alone, so starting a running
    // label again keeps its first start time.
    std::lock_guard<std::mutex> g(FLock);
    TimeList.emplace(Label, GetTicks());
}

bool TQzConsole::EndTimer(const String& Label, int64_t& Elapsed)
{
    std::lock_guard<std::mutex> g(FLock);
    auto it = TimeList.find(Label);
    if (it == TimeList.end())
        return false;
    // A label started at 1000 and ended at 1250 gives 250. Erasing it lets the label be started
    // afresh; for an unknown label Elapsed is left untouched.
    Elapsed = GetTicks() - it->second;
    TimeList.erase(it);
    return true;
}

void ReportConsole(TQzScriptParser& Sender, uint8_t MessageType, const String& Text)
{
    if (TQzScriptDebugger* d = Sender.Debugger())
        d->OnConsoleLog(Sender, TQzConsoleMessageType(MessageType), Text);
    else
        DebugOutput(Text);
}

namespace {

// Index is a slot of the stack, not the number of an argument. Empty and Null become an empty
// text.
String ArgText(TScriptStack& S, int Index)
{
    const Variant v = S[size_t(Index)]->GetValue();
    return v.IsEmptyOrNull() ? String() : v.AsString();
}

} // namespace

bool ConsoleMethodHandler(TQzScriptParser& Sender, TObject* Instance, const String& MethodName, TScriptStack& Params,
    int StackTop, int AParamCount, bool IsSetter, Variant&)
{
    auto* console = dynamic_cast<TQzConsole*>(Instance);
    if (!console || IsSetter)
        return false;
    const String name = LowerName(MethodName);
    // The arguments end at StackTop: with StackTop 7 and two arguments the first is in slot 6.
    const int first = StackTop - AParamCount + 1;
    if (name == u"assert") {
        if (AParamCount < 2)
            Sender.ScriptError(u"console.assert expects a condition and a message");
        const Variant c = Params[size_t(first)]->GetValue();
        // Only a Boolean False fails the assertion; a value of another type, such as 0, passes.
        if (c.VType() == varBoolean && !c.AsBoolean()) {
            const String msg = ArgText(Params, first + 1);
            ReportConsole(Sender, cmtError, msg);
            Sender.ScriptError(u"Assertion failed: " + msg);
        }
        return true;
    }
    if (name == u"time" || name == u"timeend") {
        // Calls without a label share one timer under the empty label. Ending a label that is not
        // running prints nothing, yet the call counts as handled.
        const String label = AParamCount > 0 ? ArgText(Params, StackTop) : String();
        int64_t elapsed = 0;
        if (name == u"time")
            console->StartTimer(label);
        else if (console->EndTimer(label, elapsed))
            ReportConsole(Sender, cmtInfo, label + u": " + IntToStr(elapsed) + u"ms");
        return true;
    }
    static const struct {
        const char16_t* Name;
        TQzConsoleMessageType Type;
    } logs[] = { { u"log", cmtLog }, { u"info", cmtInfo }, { u"warn", cmtWarn }, { u"error", cmtError } };
    for (const auto& l : logs)
        if (name == l.Name) {
            ReportConsole(Sender, l.Type, AParamCount > 0 ? ArgText(Params, StackTop) : String());
            return true;
        }
    return false;
}

// --- the built-ins ---------------------------------------------------------------------

namespace {

// Returns nullptr for nil where that is allowed, meaning no callback. An object that is not a
// script function raises the cast error.
TScriptFunc* FunctionArg(TScriptStack& S, int Index, bool AllowNil)
{
    const Variant v = S[size_t(Index)]->GetValue();
    TObject* o = AllowNil ? VariantToObjectOrNil(v) : VariantToObject(v);
    if (!o)
        return nullptr;
    auto* f = dynamic_cast<TScriptFunc*>(o);
    if (!f)
        throw EInvalidCast(String(u"Invalid class typecast"));
    return f;
}

} // namespace

void SleepBuiltin(TQzScriptParser& Sender, TScriptStack& S, int Top, int N, Variant&)
{
    // Read before any callback runs. The first delivery takes workers that had already finished,
    // the second those that finished during the wait.
    const int32_t ms = N > 0 ? S[size_t(Top)]->GetValue().AsInteger() : 0;
    // A script that waits for an asynchronous result gets it here.
    Sender.DeliverFinishedAsync();
    plat::Sleep(ms);
    Sender.DeliverFinishedAsync();
}

void AsyncBuiltin(TQzScriptParser& Sender, TScriptStack& S, int Top, int N, Variant&)
{
    if (N < 2)
        Sender.ScriptError(u"Async expects a function and a callback");
    auto a = std::make_unique<TQzAsync>();
    a->Parser = &Sender;
    // With Top 9 and three arguments the function is in slot 7, the callback in 8 and the
    // parameters in 9.
    const int first = Top - N + 1;
    a->Func = FunctionArg(S, first, false);
    a->After = FunctionArg(S, first + 1, true);
    if (N > 2) {
        // An array is spread into separate parameters, so [1, 2] calls the function with two
        // arguments; any other value is passed as a single one.
        const Variant p = S[size_t(Top)]->GetValue();
        if (p.IsArray())
            for (int i = p.LowBound(); i <= p.HighBound(); ++i)
                a->Params.push_back(p.Element(i));
        else
            a->Params.push_back(p);
    }
    // Needs Func and Params filled in, and has to come before AddAsync, after which the object
    // belongs to the parser.
    a->PrepareWorker(Sender);
    Sender.AddAsync(std::move(a));
}

void SetTimeoutBuiltin(TQzScriptParser& Sender, TScriptStack& S, int Top, int N, Variant& Res)
{
    if (N < 2)
        Sender.ScriptError(u"SetTimeout expects a function and a time-out");
    auto a = std::make_unique<TQzAsync>();
    a->Parser = &Sender;
    a->After = FunctionArg(S, Top - 1, false);
    a->SleepTime = S[size_t(Top)]->GetValue().AsInteger();
    // The handle is made before the move, which leaves a empty.
    Res = ObjectToVariant(a.get());
    Sender.AddAsync(std::move(a));
}

void ClearIntervalBuiltin(TQzScriptParser& Sender, TScriptStack& S, int Top, int N, Variant&)
{
    if (N < 1)
        return;
    // FValue is read directly below, so the variable is refreshed first.
    TExVariable* v = S[size_t(Top)];
    v->Refresh();
    if (!v->FValue.IsObject()) {
        (void)IsObjectAssigned(v->FValue);
        return;
    }
    // A worker that ended is gone: its handle no longer resolves.
    Sender.ClearAsync(TObjectHandles::Resolve(v->FValue.Handle()));
}

} // namespace qz
