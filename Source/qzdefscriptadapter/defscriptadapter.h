#pragma once
// The default script adapter: collects the page's "zeradidez" texts,
// compiles them into one parser when the document is parsed, and runs the
// main program and the elements' event texts and script callbacks with
// "document", "this", "event", "dragged", "window" and "form" bound.

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "htmldraw/events/scriptadapter.h"
#include "qzcanvas/canvas/canvasclass.h"
#include "qzscriptparse/parser.h"

namespace qz {

class TQzDefScriptAdapter : public TQzScriptAdapter {
public:
    TQzDefScriptAdapter();
    ~TQzDefScriptAdapter() override;

    // Only the types "text/zeradidez" and "zeradidez" (any case) count.
    void AddScript(const plat::String& AScript, const plat::String& AScriptType) override;
    // Syntax errors of the collected text raise from here; nothing is
    // compiled before a text was accepted.
    void Compile() override;
    void OnLoad(TQzDocument* ADocument) override;
    // Runs Script as the body of a new parameterless function (or as the
    // function literal it is); unlike the base, texts starting with
    // "form." get no special treatment.
    void Run(TElement* Element, const plat::String& Event, const plat::String& Script) override;
    void RegisterObject(const plat::String& Name, plat::TObject* Value) override;
    // Func must be a script function of this adapter's parser.
    plat::TValue RunFunction(TElement* Element, plat::TObject* Func, const std::vector<plat::TValue>& Params) override;

    // Calls the published method of Control named Script (cut to 255
    // characters) without arguments; nothing when the control's class has
    // no such method taking none. Event is not used. For hosts: nothing in
    // the library calls it.
    static void CallRTTI(plat::TObject* Control, const plat::String& Event, const plat::String& Script);

    // The collected text: every accepted script preceded by CR LF.
    const plat::String& ScriptText() const { return FScript; }
    bool HasScript() const { return FHasScript; }
    // The compiled script; nil until Compile.
    TQzScriptParser* SP() const { return FSP.get(); }

private:
    void BindHost(TQzDocument* ADocument);
    void BindRegistered();
    // Stores a value in the parser's variable Name, found once per parser
    // in Slot: a lookup by name costs more than a short handler's run.
    void SetBound(TExVariable*& Slot, plat::StringView Name, const plat::Variant& Value);

    plat::String FScript;
    bool FHasScript = false;
    // Not owned; a name may occur twice, the later binding wins.
    std::unique_ptr<std::vector<std::pair<plat::String, plat::TObject*>>> FObjects;
    std::unique_ptr<TQzScriptParser> FSP;
    // The variables every run binds (of FSP; nil until first bound).
    struct TBoundVariables {
        TExVariable* Document = nullptr;
        TExVariable* This = nullptr;
        TExVariable* Event = nullptr;
        TExVariable* Dragged = nullptr;
        TExVariable* Window = nullptr;
        TExVariable* Form = nullptr;
    } FBound;
    // The compiled handler texts of Run (functions of FSP, freed before it).
    std::map<plat::String, std::unique_ptr<TScriptFunc>> FHandlers;
};

// A canvas class as scripts hold it (the script type "TQzCanvasClass"): a
// host lends one to page scripts with RegisterObject so that the documents
// they create draw on it; without one they draw on the default canvas.
class TQzScriptCanvasClass : public plat::TObject {
public:
    explicit TQzScriptCanvasClass(TQzCanvasClass AClass) : CanvasClass(AClass) { }
    TQzCanvasClass CanvasClass;
};

// Makes the default adapter the class new documents create and registers
// the element, document and mouse-event classes with the library parser.
void QzDefScriptAdapterStartup();
void QzDefScriptAdapterShutdown();
void QzDefScriptAdapterEnsureStarted();

} // namespace qz
