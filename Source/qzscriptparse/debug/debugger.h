#pragma once
// The debugger interface: an abstract debugger that the engine tells what
// happens in a parser and that a debugger window fills in, and the
// visualizers that show a variable or an object's field as HTML in the
// window's variable view.

#include <exception>
#include <memory>
#include <vector>

#include "platform/typeinfo/typeinfo.h"
#include "qzscriptparse/variables.h"

namespace qz {

class TQzScriptParser;
class TScriptFunc;
class TQzXMLNode;

enum TQzConsoleMessageType : uint8_t { cmtLog, cmtInfo, cmtWarn, cmtError };

// The window behind a debugger; the engine does not call it.
class IQzDebuggerWindow : public virtual plat::IInterface {
protected:
    ~IQzDebuggerWindow() = default;
};

class TQzScriptDebugger : public plat::TObject {
public:
    explicit TQzScriptDebugger(plat::IPtr<IQzDebuggerWindow> AWindow = nullptr);

    const plat::IPtr<IQzDebuggerWindow>& Window() const { return FWindow; }
    // The exception the debugger shows: the engine does not stop for it
    // again. A window implementation sets it.
    std::exception_ptr CurrentException;

    // Notifications (nothing in the base).
    virtual void OnCreate(TQzScriptParser& Sender);
    virtual void OnDestroy(TQzScriptParser& Sender);
    virtual void OnRun(TQzScriptParser& Sender);
    virtual void OnRunFunction(TQzScriptParser& Sender, TScriptFunc* ScriptFunc, const std::vector<Variant>& Params);
    virtual void OnStop(TQzScriptParser& Sender);
    virtual void OnPause(TQzScriptParser& Sender);
    virtual void OnResume(TQzScriptParser& Sender);
    virtual void OnException(TQzScriptParser& Sender, const std::exception_ptr& E);
    // Called again and again while a script waits paused on the main
    // thread: the window's commands run here.
    virtual void ProcessMessages(TQzScriptParser& Sender);
    virtual void OnConsoleLog(TQzScriptParser& Sender, TQzConsoleMessageType MessageType, const String& S);

    // Requests of the window, which a front end supplies.
    virtual bool Paused() = 0;
    virtual std::vector<uint8_t> GetLinesAttributes(const String& ScriptUnitName) = 0;
    virtual void ToggleBreakpoint(const String& ScriptUnitName, int Line) = 0;
    virtual std::unique_ptr<TQzXMLNode> GetBreakpoints() = 0;
    virtual void SetBreakpoint(
        const String& ScriptUnitName, int Line, int PassCount, const String& Condition, const String& ScriptID)
        = 0;
    virtual String GetDebugVariable(const String& S) = 0;
    virtual String GetDebugObject(int64_t ObjectAddr, int Level) = 0;
    virtual void ContinueExecution() = 0;
    virtual void RuntoCursor(const String& ScriptUnitName, int Line) = 0;
    virtual void RunUntilReturn() = 0;
    virtual void StepOver() = 0;
    virtual void TraceInto() = 0;
    virtual String Evaluate(const String& AExpresstion) = 0;
    virtual void GetStack(std::vector<String>& L) = 0;

private:
    plat::IPtr<IQzDebuggerWindow> FWindow;
};

// The debugger of every parser without one of its own; nil unless a host
// installs one. The unit owns it (freed at its shutdown).
TQzScriptDebugger* GlobalScriptDebugger();
std::unique_ptr<TQzScriptDebugger> SetGlobalScriptDebugger(std::unique_ptr<TQzScriptDebugger> D);

// Turns a variable or a field of an object into HTML for the variable
// view. Texts are HTML-escaped.
class TQzScriptDebuggerVisualizer {
public:
    virtual ~TQzScriptDebuggerVisualizer() = default;
    // "<b>name</b>: value" (the value cut to 200 characters).
    virtual String GetVariableValue(TExVariable& EV, int Level);
    // "<b>name</b>: value" of the field of Value.
    virtual String GetFieldValue(const plat::TMemberInfo& F, plat::TObject* Value);
};

// The fields of an object as a table, with links to nested objects and to
// the ancestors' fields.
class TQzScriptDebuggerObjectVisualizer : public TQzScriptDebuggerVisualizer {
public:
    String GetVariableValue(TExVariable& EV, int Level) override;
    // The table for an object (ObjectText of the debugger window's
    // GetDebugObject).
    static String ObjectText(plat::TObject* Obj, int Level);
};

// The first 21 strings of a string list, numbered from 0.
class TQzScriptDebuggerStringListVisualizer : public TQzScriptDebuggerVisualizer {
public:
    String GetVariableValue(TExVariable& EV, int Level) override;
    String GetFieldValue(const plat::TMemberInfo& F, plat::TObject* Value) override;
    static String ListText(plat::TObject* Obj);
};

// A colour swatch and the colour's hex digits.
class TQzScriptDebuggerColorVisualizer : public TQzScriptDebuggerVisualizer {
public:
    String GetFieldValue(const plat::TMemberInfo& F, plat::TObject* Value) override;
    static String ColorText(int32_t Color);
};

// A read-only check box.
class TQzScriptDebuggerBooleanVisualizer : public TQzScriptDebuggerVisualizer {
public:
    String GetFieldValue(const plat::TMemberInfo& F, plat::TObject* Value) override;
};

// The process-wide visualizer registry (lower-cased type names).
void RegisterVisualizer(StringView TypeName, std::unique_ptr<TQzScriptDebuggerVisualizer> Value);
TQzScriptDebuggerVisualizer* GetTypeVisualizer(StringView TypeName);
// By the variable's value: an object's class and its ancestors, a record's
// type, "integer", "single", "tdatetime" or "string" by the Variant type.
TQzScriptDebuggerVisualizer* GetVariableVisualizer(TExVariable& EV);

namespace detail {
// The unit's start-up and shutdown.
void CreateVisualizers();
void FreeDebuggerState();
} // namespace detail

} // namespace qz
