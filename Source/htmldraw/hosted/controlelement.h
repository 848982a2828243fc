#pragma once
// The element of the tag "control": it hosts a control of the application
// in the document flow. The control is the application's control of the
// element's "name" (found on the host's form, case ignored), the one the
// document's OnCreateControl hands over, or one made from a registered
// class named by "type" (only a class the host allows). The attributes that
// name published properties of the control's class set them, and saving
// writes the properties' current values back into those attributes.
//
// The content may hold component text ("object Name: TClass ... end",
// platform/text/componenttext.h) that sets the control's properties, read only
// when the host allows it.
//
// Ownership: a control found by name stays the application's; one read
// from component text with "type" "internal" becomes the host's; any other
// is freed with the element.

#include <memory>
#include <vector>

#include "htmldraw/element/element.h"
#include "htmldraw/forms/widgets.h"

namespace qz {

// A windowed control that holds others: the application's form or panel
// whose controls markup may name.
class IQzWinControl : public IQzControl {
public:
    virtual int ControlCount() const = 0;
    virtual IQzControl* Controls(int Index) const = 0;
};

// A headless panel that owns the controls added to it.
class THeadlessPanel : public THeadlessControl<IQzWinControl> {
public:
    int ControlCount() const override { return int(FControls.size()); }
    IQzControl* Controls(int Index) const override { return FControls[size_t(Index)].get(); }
    // Adds C (named Name) and returns it.
    template <class C> C* Add(plat::String Name, std::unique_ptr<C> Control)
    {
        C* c = Control.get();
        c->Name = std::move(Name);
        FControls.push_back(std::move(Control));
        return c;
    }

private:
    std::vector<std::unique_ptr<IQzControl>> FControls;
};

// The first control named Name (ASCII case ignored) among Parent's controls
// in order, each windowed one searched (depth first) before the next; nil
// for none or a nil Parent.
IQzControl* FindControlByName(plat::StringView Name, const IQzWinControl* Parent);

class TControlElement : public TElement {
public:
    TControlElement();
    ~TControlElement() override;

    TQzNodeClass ClassType() const override;

    // The hosted control; nil until made. Owned when FOwnsControl.
    IQzControl* Control = nullptr;
    // Copy of the "name" attribute.
    plat::String Name;

    bool IsReplacedElement() override { return true; }
    // The control's size, without a ratio; nothing without a control.
    bool HasIntrinsicSize(int& Width, int& Height, bool& HasRatio) override;
    // Makes the control at the first box pass of a document that shows
    // controls; the content (component text) makes no boxes.
    void CalcBoxes(TFlow* Flow) override;
    // Moves the control over the content box and shows it.
    void UpdateControls() override;
    bool FollowsScrolling() const override { return true; }
    void UpdateScrolledControls() override { UpdateControls(); }
    void HideControls() override;
    void ParseAttribute(plat::StringView Param, plat::StringView Value) override;
    // Saves with the properties' current values.
    void FastInnerHTML(TFastString& FS) override;
    // An inline control is laid out as an inline block.
    void ResolvePositioning() override;

    void CreateControl();
    // The control's font size follows the element's.
    void SyncFont();
    // The attributes named after published properties take the
    // properties' current values as text.
    void StoreProperties();

private:
    void TakeControl(IQzControl* C, bool Owns);
    void CreateFromClass();
    // Component text in the content, read into the control or into a new
    // one of an allowed class named in the text; only when the host allows
    // component text.
    void ReadComponentText();
    void ApplyAttributes();

    // The control's height in document pixels; -1 until known.
    int FHeight = -1;
    std::unique_ptr<IQzControl> FOwned;
};

} // namespace qz
