#pragma once
// Asynchronous calls and timers of scripts: a worker thread runs a script
// function (or waits) and the callback runs afterwards on the main thread
// (on the worker itself when the library runs inside a library module);
// and the console object behind the script variable "console".

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

#include "platform/threads/syncobjs.h"
#include "platform/threads/threads.h"
#include "qzscriptparse/scriptfunc.h"

namespace qz {
class TQzScriptParser;
}

namespace qz {

// The worker of one Async call or SetTimeout timer. The parser that made
// it keeps it until its callback has run; it is a script object (Async
// and SetTimeout hand it to the script) and a thread.
class TQzAsync : public plat::TObject, public plat::TThread {
public:
    TQzAsync();
    ~TQzAsync() override;

    // Written before the thread starts or by the thread before it ends.
    Variant Res = Variant::Null();
    // Cleared when the parser goes: the worker then leaves it alone.
    std::atomic<TQzScriptParser*> Parser { nullptr };
    std::vector<Variant> Params;
    TScriptFunc* Func = nullptr;
    TScriptFunc* After = nullptr;
    int SleepTime = 0;
    std::atomic<bool> Cleared { false };
    // Signalled to end a timer's wait early.
    plat::TEvent Event { true, false };
    // A script function runs on a private parser of the same program, made
    // on the calling thread with a copy of the program's values: the worker
    // shares no run state with the main run. Its result goes back when the
    // main run takes it (the callback, run at a Sleep of the main run or by
    // the main thread's queue).
    std::unique_ptr<TQzScriptParser> Worker;
    TScriptFunc* WorkerFunc = nullptr;
    std::vector<Variant> WorkerParams;
    // Makes Worker for Func of Owner; without success the function runs on
    // Owner itself, after the main run.
    void PrepareWorker(TQzScriptParser& Owner);

    // The end handler: the callback with the result (not for an empty or
    // Null result of an asynchronous call), unless cleared.
    void ExecAfter();

protected:
    void Execute() override;
};

// The console object of a parser: the millisecond clock and the named
// timers of console.time and console.timeend.
class TQzConsole : public plat::TObject {
public:
    TQzConsole();
    // Milliseconds of the process's clock.
    int64_t GetTicks() const;
    // Starts the timer of a label that is not running.
    void StartTimer(const String& Label);
    // The elapsed milliseconds of a running timer, which stops; False when
    // the label does not run.
    bool EndTimer(const String& Label, int64_t& Elapsed);

private:
    std::mutex FLock;
    std::map<String, int64_t> TimeList;
};

// The handler of every console method ("log", "info", "warn", "error",
// "assert", "time", "timeend").
bool ConsoleMethodHandler(TQzScriptParser& Sender, plat::TObject* Instance, const String& MethodName,
    TScriptStack& Params, int StackTop, int AParamCount, bool IsSetter, Variant& Res);

// A console message: to the debugger's console log, or, without a
// debugger, to the platform's debug output.
void ReportConsole(TQzScriptParser& Sender, uint8_t MessageType, const String& Text);

// The built-ins "Async", "SetTimeout" and "ClearInterval".
void AsyncBuiltin(TQzScriptParser& Sender, TScriptStack& S, int StackTop, int ParamCount, Variant& Res);
// "Sleep": waits, and runs the callbacks of workers that have finished.
void SleepBuiltin(TQzScriptParser& Sender, TScriptStack& S, int StackTop, int ParamCount, Variant& Res);
void SetTimeoutBuiltin(TQzScriptParser& Sender, TScriptStack& S, int StackTop, int ParamCount, Variant& Res);
void ClearIntervalBuiltin(TQzScriptParser& Sender, TScriptStack& S, int StackTop, int ParamCount, Variant& Res);

} // namespace qz
