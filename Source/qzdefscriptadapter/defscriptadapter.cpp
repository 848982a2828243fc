#include "qzdefscriptadapter/defscriptadapter.h"

#include "htmldraw/document/document.h"
#include "htmldraw/document/documenthost.h"
#include "htmldraw/element/element.h"
#include "htmldraw/events/mouseevent.h"
#include "platform/core/exceptions.h"
#include "platform/typeinfo/typeinfo.h"

namespace qz {

namespace {

bool IsScriptType(const plat::String& T)
{
    return plat::SameTextASCII(T, u"text/zeradidez") || plat::SameTextASCII(T, u"zeradidez");
}

// Native callers of RunFunction read ordinals, reals, strings and objects
// in their plain forms; anything else stays a Variant.
plat::TValue ResultToValue(const plat::Variant& V)
{
    if (V.IsEmpty())
        return {};
    if (V.IsObject())
        return plat::TValue::FromObject(nullptr, V.ObjectOrNil());
    if (V.IsOrdinal())
        return plat::TValue::FromOrdinal(nullptr, V.AsInt64());
    if (V.IsFloat())
        return plat::TValue::FromFloat(nullptr, V.AsDouble());
    if (V.IsString())
        return plat::TValue::FromString(nullptr, V.AsString());
    return plat::TValue::FromVariant(nullptr, V);
}

// A URL with a scheme other than file:// names a place on the network.
bool IsNetworkAddress(plat::StringView Name)
{
    const size_t scheme = Name.find(u"://");
    return scheme != plat::StringView::npos && !plat::SameTextASCII(Name.substr(0, scheme), u"file");
}

bool CameFromNetwork(const TQzDocument& Doc)
{
    for (const TQzDocument* d = &Doc; d; d = d->ParentDocument)
        if (IsNetworkAddress(d->CurrentFile()))
            return true;
    return Doc.EffectiveScriptPolicy().FromNetwork;
}

// What the document's host trusts its scripts with; nothing beyond the
// page for a document on its own or one that came over the network.
TQzScriptTrust TrustOf(const TQzDocument* Doc)
{
    TQzScriptTrust trust;
    if (!Doc || CameFromNetwork(*Doc))
        return trust;
    const TQzScriptPolicy& policy = Doc->EffectiveScriptPolicy();
    trust.AllowSystemFunctions = policy.AllowSystemFunctions;
    for (const TQzAllowedRoutine& r : policy.ExternalRoutines)
        trust.ExternalRoutines.push_back({ r.Library, r.Symbol, r.Signature });
    return trust;
}

} // namespace

TQzDefScriptAdapter::TQzDefScriptAdapter() = default;

TQzDefScriptAdapter::~TQzDefScriptAdapter() = default;

void TQzDefScriptAdapter::AddScript(const plat::String& AScript, const plat::String& AScriptType)
{
    if (!IsScriptType(AScriptType))
        return;
    FScript += u"\r\n";
    FScript += AScript;
    FHasScript = true;
}

void TQzDefScriptAdapter::Compile()
{
    // A document with scripts of other types only compiles nothing.
    if (!FHasScript)
        return;
    FHandlers.clear(); // functions of the parser that goes
    FBound = {};
    FSP = std::make_unique<TQzScriptParser>(FScript);
    // The host sets the policy before the page is parsed.
    FSP->Trust = TrustOf(OwnerDocument);
    FSP->Parse();
}

void TQzDefScriptAdapter::SetBound(TExVariable*& Slot, plat::StringView Name, const plat::Variant& Value)
{
    // As SetVar stores it: the parser's own variable, made when missing.
    std::lock_guard<TQzParserLock> lock(FSP->RunLock());
    if (!Slot)
        Slot = FSP->Vars.GetVariable(Name, true);
    Slot->SetValue(Value);
}

void TQzDefScriptAdapter::BindHost(TQzDocument* ADocument)
{
    if (!ADocument || !ADocument->Control)
        return;
    SetBound(FBound.Window, u"window", plat::Variant::FromObject(ADocument->Control->ScriptControl()));
    SetBound(FBound.Form, u"form", plat::Variant::FromObject(ADocument->Control->ScriptOwner()));
}

void TQzDefScriptAdapter::BindRegistered()
{
    if (!FObjects)
        return;
    for (const auto& [name, obj] : *FObjects)
        FSP->SetVar(name, plat::Variant::FromObject(obj));
}

void TQzDefScriptAdapter::OnLoad(TQzDocument* ADocument)
{
    if (!FSP && !FScript.empty())
        Compile();
    if (!FSP)
        return;
    SetBound(FBound.Document, u"document", plat::Variant::FromObject(ADocument));
    SetBound(FBound.This, u"this", plat::Variant::FromObject(ADocument));
    BindHost(ADocument);
    BindRegistered();
    FSP->Run();
}

void TQzDefScriptAdapter::Run(TElement* Element, const plat::String& Event, const plat::String& Script)
{
    (void)Event;
    if (!FHasScript)
        return;
    if (!FSP)
        Compile();
    // A handler text compiles once: it binds no element ("this" and the
    // others are set for each run), so one function serves every element
    // and every dispatch of that text.
    std::unique_ptr<TScriptFunc>& func = FHandlers[Script];
    if (!func)
        func.reset(FSP->CreateAnonymousFunction(Script, false, u""));
    RunFunction(Element, func.get(), {});
}

void TQzDefScriptAdapter::RegisterObject(const plat::String& Name, plat::TObject* Value)
{
    if (!FObjects)
        FObjects = std::make_unique<std::vector<std::pair<plat::String, plat::TObject*>>>();
    FObjects->emplace_back(Name, Value);
    if (FSP)
        FSP->SetObj(Name, Value);
}

plat::TValue TQzDefScriptAdapter::RunFunction(
    TElement* Element, plat::TObject* Func, const std::vector<plat::TValue>& Params)
{
    if (!FHasScript)
        return {};
    if (!Func)
        plat::AssertFailure(u"Source\\qzdefscriptadapter", 129);
    auto* f = dynamic_cast<TScriptFunc*>(Func);
    if (!f)
        throw plat::EInvalidCast(u"Invalid class typecast");
    if (!FSP)
        Compile();
    TQzDocument* doc = Element ? Element->Document : nullptr;
    SetBound(FBound.Document, u"document", plat::Variant::FromObject(doc));
    SetBound(FBound.This, u"this", plat::Variant::FromObject(Element));
    SetBound(FBound.Event, u"event", plat::Variant::FromObject(doc ? doc->Event.get() : nullptr));
    SetBound(FBound.Dragged, u"dragged", plat::Variant::FromObject(doc ? doc->DragElement : nullptr));
    BindHost(doc);
    BindRegistered();
    std::vector<plat::Variant> args;
    args.reserve(Params.size());
    for (const plat::TValue& p : Params)
        args.push_back(p.AsVariant());
    return ResultToValue(FSP->RunFunction(f, args));
}

void TQzDefScriptAdapter::CallRTTI(plat::TObject* Control, const plat::String& Event, const plat::String& Script)
{
    (void)Event;
    const plat::TClassInfo* ci = Control ? plat::ClassInfoOf(*Control) : nullptr;
    if (!ci)
        return;
    const plat::TMethodInfo* m = ci->FindMethod(plat::StringView(Script).substr(0, 255));
    if (!m || m->Visibility() != plat::TMemberVisibility::mvPublished || m->IsStatic() || m->ParamCount() != 0)
        return;
    std::vector<plat::TValue> none;
    m->Invoke(Control, none);
}

} // namespace qz
