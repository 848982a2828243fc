#pragma once
// The script hook of a document: scripts are added and compiled, event
// attributes and listeners run through it. The script engine derives its
// adapter from this class and registers the class as the one new documents
// create (the global object's ScriptAdapterClass). The base runs no script:
// an event attribute "form.<name>" calls the handler the host control
// registered under that name, and nothing else.

#include <functional>
#include <memory>
#include <vector>

#include "platform/core/object.h"
#include "platform/typeinfo/rttivalue.h"
#include "platform/text/ustring.h"

namespace qz {

class TElement;
class TQzDocument;

class TQzScriptAdapter : public plat::TObject {
public:
    TQzScriptAdapter() = default;

    virtual void AddScript(const plat::String& Script, const plat::String& ScriptType);
    virtual void Compile();
    virtual void Clear();
    virtual void OnLoad(TQzDocument* ADocument);
    // "form.<name>" (the prefix in any case): the host's handler of that
    // name, called with Element; otherwise nothing.
    virtual void Run(TElement* Element, const plat::String& Event, const plat::String& Script);
    virtual void RegisterObject(const plat::String& Name, plat::TObject* Value);
    // An empty value (no result) in the base.
    virtual plat::TValue RunFunction(TElement* Element, plat::TObject* Func, const std::vector<plat::TValue>& Params);

    // The document that made the adapter and owns it, whose script policy
    // an engine applies; nil for an adapter made otherwise (a host's own
    // adapter applies what it trusts itself).
    TQzDocument* OwnerDocument = nullptr;
};

// The class of adapter a document creates: a factory.
using CQzScriptAdapter = std::function<std::unique_ptr<TQzScriptAdapter>()>;

} // namespace qz
