#pragma once
// What a document asks of the control that hosts it. The window host (the
// HTML panel and the other controls) implements it; a document without a
// host has nil as its Control and behaves as the document parts say for
// that case. Here is what the document model itself calls: the host's
// handlers that markup may name ("form.Name" in an event attribute), which
// the host registers by name, so that markup reaches nothing else of the
// host. Later parts add what they need (cursors, hosted controls).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "platform/object.h"
#include "platform/ustring.h"

namespace qz {

class TElement;
class IQzScrollBar;

class TQzDocumentHost {
public:
    using THostMethod = std::function<void(TElement* Element)>;

    virtual ~TQzDocumentHost() = default;

    // A handler that event attributes may call by Name (compared without
    // regard to ASCII case); an empty Method removes the name.
    void RegisterMethod(plat::StringView Name, THostMethod Method);
    // The registered handler, or an empty one.
    THostMethod FindMethod(plat::StringView Name) const;
    // Posts a message to the control's window, to be handled on the
    // control's thread (from the animation thread inside a library module).
    // Nothing without a window.
    virtual void PostMessage(uint32_t Msg, uintptr_t WParam, intptr_t LParam)
    {
        (void)Msg, (void)WParam, (void)LParam;
    }

    // A scroll bar for the overflow of Element (Vertical or horizontal); nil
    // here: a host without bar controls lets no box scroll.
    virtual std::unique_ptr<IQzScrollBar> CreateScrollBar(TElement* Element, bool Vertical);

    // The control as page scripts see it ("window") and its owner ("form");
    // nil for a host that shows scripts neither.
    virtual plat::TObject* ScriptControl() { return nullptr; }
    virtual plat::TObject* ScriptOwner() { return nullptr; }

private:
    std::map<plat::String, THostMethod> FMethods;
};

} // namespace qz
