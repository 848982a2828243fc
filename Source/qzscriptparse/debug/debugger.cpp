// The debugger: notifications, the process-wide debugger, the parser's step
// commands and its per-expression check, breakpoints with pass counts and
// conditions, and the visualizers of the variable view.

#include "qzscriptparse/debug/debugger.h"

#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "htmlpars/text/escaping.h"
#include "platform/core/lists.h"
#include "platform/threads/mainthread.h"
#include "platform/core/objhandle.h"
#include "platform/graphics/syscolors.h"
#include "qzscriptparse/bridge/marshal.h"
#include "qzscriptparse/bridge/rttimethod.h"
#include "qzscriptparse/parser.h"

namespace qz {

using namespace plat;

// Lets a debugger follow, pause and step scripts, and renders values as HTML for its variable
// view. DebugCheck compares the current place of a running script with the step mode and the
// breakpoints and switches to sdmPaused when one of them applies; DebugWait then blocks the script
// until the mode changes. Visualizers are found by type name in a table shared by the process,
// under the same lock as the global debugger, which a parser uses only when it has none of its
// own.
TQzScriptDebugger::TQzScriptDebugger(IPtr<IQzDebuggerWindow> AWindow)
    : FWindow(std::move(AWindow))
{
}

void TQzScriptDebugger::OnCreate(TQzScriptParser&) { }
void TQzScriptDebugger::OnDestroy(TQzScriptParser&) { }
void TQzScriptDebugger::OnRun(TQzScriptParser&) { }
void TQzScriptDebugger::OnRunFunction(TQzScriptParser&, TScriptFunc*, const std::vector<Variant>&) { }
void TQzScriptDebugger::OnStop(TQzScriptParser&) { }
void TQzScriptDebugger::OnPause(TQzScriptParser&) { }
void TQzScriptDebugger::OnResume(TQzScriptParser&) { }
void TQzScriptDebugger::OnException(TQzScriptParser&, const std::exception_ptr&) { }
void TQzScriptDebugger::ProcessMessages(TQzScriptParser&) { }
void TQzScriptDebugger::OnConsoleLog(TQzScriptParser&, TQzConsoleMessageType, const String&) { }

namespace {

// Lock guards Global and Visualizers. GlobalPtr mirrors Global so that readers get the debugger
// without taking the lock.
struct TDebuggerState {
    std::mutex Lock;
    std::unique_ptr<TQzScriptDebugger> Global;
    std::atomic<TQzScriptDebugger*> GlobalPtr { nullptr };
    std::map<String, std::unique_ptr<TQzScriptDebuggerVisualizer>> Visualizers;
};

// Never deleted, so it can still be used while other static objects are destroyed;
// FreeDebuggerState empties it instead.
TDebuggerState& State()
{
    static TDebuggerState* s = new TDebuggerState;
    return *s;
}

} // namespace

TQzScriptDebugger* GlobalScriptDebugger()
{
    return State().GlobalPtr.load();
}

// Hands the previous debugger back to the caller, so it dies outside the lock. Pointers got
// earlier from GlobalScriptDebugger stay valid only while that result is kept.
std::unique_ptr<TQzScriptDebugger> SetGlobalScriptDebugger(std::unique_ptr<TQzScriptDebugger> D)
{
    TDebuggerState& s = State();
    std::lock_guard<std::mutex> g(s.Lock);
    s.GlobalPtr.store(D.get());
    std::swap(s.Global, D);
    return D;
}

// --- visualizers --------------------------------------------------------------------

void RegisterVisualizer(StringView TypeName, std::unique_ptr<TQzScriptDebuggerVisualizer> Value)
{
    TDebuggerState& s = State();
    std::lock_guard<std::mutex> g(s.Lock);
    // Registering a name again destroys the earlier visualizer, so a pointer from
    // GetTypeVisualizer must not be kept across that.
    s.Visualizers[LowerName(TypeName)] = std::move(Value);
}

TQzScriptDebuggerVisualizer* GetTypeVisualizer(StringView TypeName)
{
    TDebuggerState& s = State();
    std::lock_guard<std::mutex> g(s.Lock);
    auto it = s.Visualizers.find(LowerName(TypeName));
    return it == s.Visualizers.end() ? nullptr : it->second.get();
}

// Objects are looked up by class and then by each ancestor, so the nearest registered one wins: a
// class derived from TStringList gets the list view, not that of TObject. Other values map to one
// type name per group of variant types. Null means that no visualizer applies.
TQzScriptDebuggerVisualizer* GetVariableVisualizer(TExVariable& EV)
{
    const Variant& v = EV.FValue;
    if (v.IsObject()) {
        TObject* o = v.ObjectOrNil();
        if (!o)
            return nullptr;
        if (auto* w = dynamic_cast<TQzRecordWrapper*>(o))
            return w->TypeInfo ? GetTypeVisualizer(w->TypeInfo->Name()) : nullptr;
        for (const TClassInfo* c = ClassInfoOf(*o); c; c = c->Parent())
            if (TQzScriptDebuggerVisualizer* z = GetTypeVisualizer(c->Name()))
                return z;
        return GetTypeVisualizer(u"TObject");
    }
    switch (v.VType()) {
    case varSmallint:
    case varInteger:
    case varWord:
    case varLongWord: return GetTypeVisualizer(u"integer");
    case varSingle:
    case varDouble:
    case varCurrency: return GetTypeVisualizer(u"single");
    case varDate: return GetTypeVisualizer(u"tdatetime");
    case varUString: return GetTypeVisualizer(u"string");
    default: return nullptr;
    }
}

String TQzScriptDebuggerVisualizer::GetVariableValue(TExVariable& EV, int)
{
    if (!EV.IsTemp())
        EV.Refresh();
    String text = EV.FValue.IsEmptyOrNull() ? String() : EV.FValue.AsString();
    // Cut before escaping, so that the limit counts characters of the value and no HTML entity is
    // split.
    if (text.size() > 200)
        text.resize(200);
    return u"<b>" + EscapeHTMLText(EV.Name) + u"</b>: " + EscapeHTMLText(text);
}

String TQzScriptDebuggerVisualizer::GetFieldValue(const TMemberInfo& F, TObject* Value)
{
    return u"<b>" + EscapeHTMLText(F.Name()) + u"</b>: " + EscapeHTMLText(F.GetValue(*Value).ToString());
}

String TQzScriptDebuggerStringListVisualizer::ListText(TObject* Obj)
{
    if (!Obj)
        return u"nil";
    auto* l = dynamic_cast<TStringList*>(Obj);
    if (!l)
        throw EInvalidCast(String(u"Invalid class typecast"));
    String r;
    for (int i = 0; i < l->Count() && i < 21; ++i)
        r += u"<span style=\"color: blue\">" + IntToStr(i) + u" </span>" + EscapeHTMLText(l->Get(i)) + u"<br>";
    return r;
}

String TQzScriptDebuggerStringListVisualizer::GetVariableValue(TExVariable& EV, int)
{
    if (!EV.IsTemp())
        EV.Refresh();
    return ListText(VariantToObjectOrNil(EV.FValue));
}

String TQzScriptDebuggerStringListVisualizer::GetFieldValue(const TMemberInfo& F, TObject* Value)
{
    return ListText(F.GetValue(*Value).AsObject());
}

// Red sits in the lowest byte while HTML wants it first: 0x00FF8000 is taken apart as 00, 80, FF
// and gives 0080ff. A negative value names a system colour by its low byte, so 0x8000000F asks for
// index 15.
String TQzScriptDebuggerColorVisualizer::ColorText(int32_t Color)
{
    const uint32_t bgr = Color < 0 ? GetSysColor(Color & 0xFF) : uint32_t(Color);
    const String hex
        = LowerCaseASCII(Format(u"%.2X%.2X%.2X", { int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF) }));
    return Format(u"<span style=\"display: inline-block; vertical-align: top; border: solid gray 1px; width: 10px; "
                  u"height: 11px; background: %s\"></span> $%s",
        { hex, hex });
}

String TQzScriptDebuggerColorVisualizer::GetFieldValue(const TMemberInfo& F, TObject* Value)
{
    return ColorText(int32_t(F.GetValue(*Value).AsOrdinal()));
}

String TQzScriptDebuggerBooleanVisualizer::GetFieldValue(const TMemberInfo& F, TObject* Value)
{
    return String(u"<input type=\"checkbox\" readonly ") + (F.GetValue(*Value).AsBoolean() ? u" checked " : u"")
        + u"</input>";
}

namespace {

bool DeclaresFields(const TClassInfo* C)
{
    for (const auto& m : C->Members())
        if (m->Kind() == TMemberKind::mkField)
            return true;
    return false;
}

// The value cell of one field; nothing for the kinds shown without a value.
String FieldCell(const TMemberInfo& F, TObject* Obj)
{
    const TTypeInfo* t = F.Type();
    if (TQzScriptDebuggerVisualizer* z = GetTypeVisualizer(t->Name()))
        return u"<td>" + z->GetFieldValue(F, Obj) + u"</td>";
    switch (t->Kind()) {
    case TTypeKind::tkSet:
    case TTypeKind::tkMethod:
    case TTypeKind::tkRecord:
    case TTypeKind::tkInterface:
    case TTypeKind::tkDynArray:
    case TTypeKind::tkClassRef:
    case TTypeKind::tkPointer:
    case TTypeKind::tkProcedure:
    case TTypeKind::tkUnknown: return String();
    default: break;
    }
    // If reading a field throws, the message takes the place of the value and the rest of the
    // table is still built.
    try {
        String text = F.GetValue(*Obj).ToString();
        if (text.size() > 100)
            text.resize(100);
        return u"<td>" + EscapeHTMLText(text) + u"</td>";
    } catch (const Exception& e) {
        return u"<td>" + EscapeHTMLText(e.Message()) + u"</td>";
    }
}

String ObjectLink(TObject* O)
{
    return IntToStr(int64_t(TObjectHandles::HandleOf(O)));
}

} // namespace

// Builds the table for one class of the object: Level steps up from its real class, then on to the
// nearest class that declares fields; if there is none, the result is empty. Objects in fields
// become links and are not expanded, so objects that refer to each other cause no endless
// recursion.
String TQzScriptDebuggerObjectVisualizer::ObjectText(TObject* Obj, int Level)
{
    if (!Obj)
        return u"nil";
    const TClassInfo* t = ClassInfoOf(*Obj);
    for (int i = 0; t && i < Level; ++i)
        t = t->Parent();
    while (t && !DeclaresFields(t))
        t = t->Parent();
    if (!t)
        return String();
    String r = u"<table>";
    int depth = 0;
    for (const TClassInfo* c = ClassInfoOf(*Obj); c && c != t; c = c->Parent())
        ++depth;
    // Finds the next ancestor with fields for the link at the top. Its level counts from the real
    // class, so it can be passed back as Level: from C at depth 0, over B without fields, to A
    // gives 2.
    const TClassInfo* a = t->Parent();
    int adepth = depth + 1;
    while (a && !DeclaresFields(a)) {
        a = a->Parent();
        ++adepth;
    }
    if (a)
        r += u"<tr><td class=\"name\"><a href=\"" + ObjectLink(Obj) + u"\" level=\"" + IntToStr(adepth)
            + u"\"><i class=\"fa fa-plus-square-o\"></i>&nbsp;<b>" + EscapeHTMLText(a->Name()) + u"</b></td><td></td></tr>";
    for (const auto& m : t->Members()) {
        if (m->Kind() != TMemberKind::mkField || !m->Type())
            continue;
        const TTypeInfo* ft = m->Type();
        const String name = EscapeHTMLText(m->Name());
        if (ft->Kind() == TTypeKind::tkArray || ft->Kind() == TTypeKind::tkDynArray) {
            r += u"<tr><td class=\"name\">" + name + u"</td><td>(array)</td>";
        } else if (ft->Kind() == TTypeKind::tkClass) {
            TObject* o = m->GetValue(*Obj).AsObject();
            if (o)
                r += u"<tr><td class=\"name\"><a href=\"" + ObjectLink(o)
                    + u"\"><i class=\"fa fa-plus-square-o\"></i></a>&nbsp;" + name + u"</td><td>("
                    + EscapeHTMLText(o->ClassName()) + u")</td>";
            else
                r += u"<tr><td class=\"name\">" + name + u"</td><td>nil</td>";
        } else {
            r += u"<tr><td class=\"name\">" + name + u"</td>" + FieldCell(*m, Obj);
        }
        r += u"<tr>";
    }
    return r + u"</table>";
}

String TQzScriptDebuggerObjectVisualizer::GetVariableValue(TExVariable& EV, int Level)
{
    if (!EV.IsTemp())
        EV.Refresh();
    return ObjectText(VariantToObjectOrNil(EV.FValue), Level);
}

namespace detail {

void CreateVisualizers()
{
    RegisterVisualizer(u"TObject", std::make_unique<TQzScriptDebuggerObjectVisualizer>());
    RegisterVisualizer(u"TColor", std::make_unique<TQzScriptDebuggerColorVisualizer>());
    RegisterVisualizer(u"boolean", std::make_unique<TQzScriptDebuggerBooleanVisualizer>());
    RegisterVisualizer(u"TStringList", std::make_unique<TQzScriptDebuggerStringListVisualizer>());
}

// Moves both contents out under the lock and destroys them after it is released, so a destructor
// that uses this state again does not deadlock on the non-recursive mutex.
void FreeDebuggerState()
{
    TDebuggerState& s = State();
    std::unique_ptr<TQzScriptDebugger> global;
    std::map<String, std::unique_ptr<TQzScriptDebuggerVisualizer>> vis;
    {
        std::lock_guard<std::mutex> g(s.Lock);
        s.GlobalPtr.store(nullptr);
        global = std::move(s.Global);
        vis.swap(s.Visualizers);
    }
}

} // namespace detail

// --- the parser's debugger interface --------------------------------------------------

TQzScriptDebugger* TQzScriptParser::Debugger() const
{
    return FInstanceDebugger ? FInstanceDebugger : GlobalScriptDebugger();
}

// The mode is swapped atomically and before the callbacks, which therefore see the new one.
// Setting the current mode again notifies nobody; leaving sdmPaused for any other mode counts as a
// resume.
void TQzScriptParser::SetDebuggerMode(TQzScriptDebuggerMode M)
{
    const TQzScriptDebuggerMode old = fDebuggerMode.exchange(M);
    if (old == M)
        return;
    if (TQzScriptDebugger* d = Debugger()) {
        if (M == sdmPaused)
            d->OnPause(*this);
        else if (old == sdmPaused)
            d->OnResume(*this);
    }
}

// Remembers place and call depth before the mode changes, because that change releases a waiting
// script, which may reach DebugCheck at once. The other step commands keep the same order.
void TQzScriptParser::StepOver()
{
    fDebugLastExecutedLine = CurrentLine();
    fDebugLastExecutedPos = CurrentPos();
    fDebugLastExecutedUnit = CurrentUnit();
    fDebugLastStackCount = int(DebugStack.size());
    SetDebuggerMode(sdmStepOver);
}

void TQzScriptParser::TraceInto()
{
    fDebugLastExecutedLine = CurrentLine();
    fDebugLastExecutedPos = CurrentPos();
    fDebugLastExecutedUnit = CurrentUnit();
    SetDebuggerMode(sdmTraceInto);
}

void TQzScriptParser::RuntoCursor(StringView AUnitName, int ALine)
{
    fDebugRuntoUnit = GetOrCreateUnit(AUnitName);
    fDebugRuntoLine = ALine;
    SetDebuggerMode(sdmGotoLine);
}

void TQzScriptParser::RunUntilReturn()
{
    fDebugLastExecutedLine = CurrentLine();
    fDebugLastExecutedPos = CurrentPos();
    fDebugLastExecutedUnit = CurrentUnit();
    fDebugLastStackCount = int(DebugStack.size());
    SetDebuggerMode(sdmUntilReturn);
}

void TQzScriptParser::RuntoFirstLine()
{
    if (DebuggerMode() != sdmDisabled)
        SetDebuggerMode(sdmGotoFirstLine);
}

// Searches the locals of the innermost call first, then those of its callers, and at last the
// parser's own variables, so an inner name hides an outer one.
TExVariable* TQzScriptParser::GetDebugVariable(StringView Name)
{
    for (auto it = DebugStack.rbegin(); it != DebugStack.rend(); ++it)
        if (it->Func->LocalVars.Count() > 0)
            if (TExVariable* v = it->Func->LocalVars.GetVariable(Name, false))
                return v;
    return FindVariable(Name, false, false);
}

// Counts each arrival, even one that does not stop. With a PassCount of 3 the first two return
// false, and from the third on the condition decides. A condition whose result is not Boolean
// never fires.
bool TQzScriptParser::BreakpointFires(TQzBreakpoint& B)
{
    ++B.Counter;
    if (B.Counter < B.PassCount)
        return false;
    if (B.Condition.empty())
        return true;
    const Variant r = Evaluate(B.Condition);
    return r.VType() == varBoolean && r.AsBoolean();
}

void TQzScriptParser::DebugCheck()
{
    const int line = CurrentLine();
    const int pos = CurrentPos();
    TQzScriptUnit* unit = CurrentUnit();
    // A line is reached anew when the run comes to it from another line or
    // goes back within it (the next pass of a loop).
    const bool reached = line != fDebugPrevLine || unit != fDebugPrevUnit || pos <= fDebugPrevPos;
    // Updated only after reached is known. After position 10 on a line, position 14 is no new
    // arrival but a return to 10 is, so a breakpoint counts once per pass and not once per
    // expression.
    fDebugPrevLine = line;
    fDebugPrevPos = pos;
    fDebugPrevUnit = unit;
    const int depth = int(DebugStack.size());
    bool pause = false;
    switch (DebuggerMode()) {
    case sdmStepOver:
        pause = !((line == fDebugLastExecutedLine && pos < fDebugLastExecutedPos)
            || (fDebugLastStackCount != -1 && fDebugLastStackCount != depth));
        break;
    case sdmTraceInto:
        pause = !(line == fDebugLastExecutedLine && unit == fDebugLastExecutedUnit && pos < fDebugLastExecutedPos);
        break;
    case sdmGotoLine: pause = line == fDebugRuntoLine && unit == fDebugRuntoUnit; break;
    case sdmGotoFirstLine: pause = true; break;
    // Needs a shallower stack than at the start: with 3 recorded, it stops at 2.
    case sdmUntilReturn: pause = depth < fDebugLastStackCount; break;
    default: break;
    }
    if (pause)
        SetDebuggerMode(sdmPaused);
    // Read again because the step test may just have paused. Breakpoints are then skipped, which
    // leaves their counters untouched.
    const TQzScriptDebuggerMode mode = DebuggerMode();
    if (mode != sdmPaused && mode != sdmDisabled && reached && unit && unit->BreakpointCount() > 0)
        if (TQzBreakpoint* b = unit->GetBreakpointAt(line); b && BreakpointFires(*b))
            SetDebuggerMode(sdmPaused);
    if (DebuggerMode() == sdmPaused)
        DebugWait();
}

void TQzScriptParser::DebugWait()
{
    while (DebuggerMode() == sdmPaused) {
        TQzScriptDebugger* d = Debugger();
        // Without a debugger nothing could resume the script.
        if (!d) {
            SetDebuggerMode(sdmNone);
            break;
        }
        if (IsMainThread()) {
            d->ProcessMessages(*this);
        } else {
            // Gives up the run lock at its full depth so that other threads can take it during the
            // sleep, then takes it back equally deep to match the releases still due in the
            // callers.
            const int depth = fRunLock.ReleaseAll();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            fRunLock.Reacquire(depth);
        }
    }
}

// An exception the debugger already holds as current is not reported again. OnException comes
// before the mode change, so the debugger has the error before OnPause can arrive.
void TQzScriptParser::ExceptionStop(const std::exception_ptr& E)
{
    TQzScriptDebugger* d = Debugger();
    if (!d || DebuggerMode() == sdmDisabled || d->CurrentException == E)
        return;
    d->OnException(*this, E);
    SetDebuggerMode(sdmPaused);
    DebugWait();
}

} // namespace qz
