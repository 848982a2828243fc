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
#include <set>
#include <vector>

#include "platform/core/object.h"
#include "platform/graphics/uitypes.h"
#include "platform/text/ustring.h"

namespace qz {

class TElement;
class IQzScrollBar;
class IQzControl;
class IQzWinControl;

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

    // The control is being edited in a form designer: a broken page must
    // not take the designer down, so paint errors are swallowed.
    virtual bool DesignMode() const { return false; }

    // The cursor the control shows; the document sets it after each
    // pointer move when it differs.
    virtual plat::TCursor Cursor() const { return FCursor; }
    virtual void SetCursor(plat::TCursor Value) { FCursor = Value; }

    // A scroll bar for the overflow of Element (Vertical or horizontal); nil
    // here: a host without bar controls lets no box scroll.
    virtual std::unique_ptr<IQzScrollBar> CreateScrollBar(TElement* Element, bool Vertical);

    // A control of the class named ClassName ("TEdit", "TDateTimePicker",
    // "TNumberBox" and those other element classes name; see
    // htmldraw/forms/widgets.h) for Element, owned by the caller; nil for a
    // class the host does not make. Markup reaches only the classes a host
    // makes here. This host makes the headless control registered under the
    // name; a window host makes real ones. Elements call it through
    // CreateElementControl, which asks nothing of a paged document.
    virtual std::unique_ptr<IQzControl> CreateControl(plat::StringView ClassName, TElement* Element);

    // What "control" elements may reach (htmldraw/hosted/controlelement.h).
    // The application's form whose controls markup may name (the control's
    // Tag); nil here: a name finds nothing.
    virtual IQzWinControl* TagControl() { return nullptr; }
    // The registered classes a "type" attribute may make, compared without
    // regard to ASCII case: none until the host allows them, so that markup
    // makes nothing the application did not choose.
    void AllowControlClass(plat::StringView ClassName);
    bool ControlClassAllowed(plat::StringView ClassName) const;
    // Component text inside a "control" element is read only when set.
    bool AllowComponentText = false;
    // The host keeps Control until it goes itself.
    void AdoptControl(std::unique_ptr<plat::TObject> Control);

    // The control as page scripts see it ("window") and its owner ("form");
    // nil for a host that shows scripts neither.
    virtual plat::TObject* ScriptControl() { return nullptr; }
    virtual plat::TObject* ScriptOwner() { return nullptr; }

private:
    std::map<plat::String, THostMethod> FMethods;
    std::set<plat::String> FAllowedClasses;
    std::vector<std::unique_ptr<plat::TObject>> FAdopted;
    plat::TCursor FCursor = plat::crDefault;
};

} // namespace qz
