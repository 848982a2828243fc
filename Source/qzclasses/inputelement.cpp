// The input element's attributes, values, checked state and the events of
// its control.

#include "qzclasses/inputelement.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <unordered_set>
#include <utility>
#include <vector>

#include "htmldraw/document/document.h"
#include "platform/core/exceptions.h"

namespace qz {

namespace {

// The radio buttons of each document by name: checking one unchecks the
// others of its group without a walk of the document. Documents may be
// built on other threads than the GUI's.
struct TRadioGroups {
    std::mutex Lock;
    std::map<std::pair<const TQzDocument*, plat::String>, std::unordered_set<TInputElement*>> Groups;
};

TRadioGroups& RadioGroups()
{
    static TRadioGroups groups;
    return groups;
}

// A detached element keeps its document, but is none of its fields.
bool InDocument(TElement& E)
{
    TElement* e = &E;
    while (e->Parent())
        e = e->Parent();
    return e == E.Document;
}

} // namespace

void TInputElement::Unlist()
{
    if (!FGroupDocument)
        return;
    TRadioGroups& g = RadioGroups();
    std::lock_guard<std::mutex> guard(g.Lock);
    const auto it = g.Groups.find({ FGroupDocument, FGroupName });
    if (it != g.Groups.end()) {
        it->second.erase(this);
        if (it->second.empty())
            g.Groups.erase(it);
    }
    FGroupDocument = nullptr;
    FGroupName.clear();
}

void TInputElement::Enlist()
{
    const plat::String name = InputType == itRadio && Document ? GetAttribute(u"name") : plat::String();
    const TQzDocument* doc = name.empty() ? nullptr : Document;
    if (doc == FGroupDocument && name == FGroupName)
        return;
    Unlist();
    if (!doc)
        return;
    TRadioGroups& g = RadioGroups();
    std::lock_guard<std::mutex> guard(g.Lock);
    g.Groups[{ doc, name }].insert(this);
    FGroupDocument = doc;
    FGroupName = name;
}

TInputElement::~TInputElement()
{
    Unlist();
    // A real control may still report a focus change while it goes away:
    // nothing of it reaches the element being destroyed.
    if (FControl) {
        FControl->OnChange = nullptr;
        FControl->OnEnter = nullptr;
        FControl->OnExit = nullptr;
        FControl->OnMouseMove = nullptr;
        FControl.reset();
    }
}

TQzNodeClass TInputElement::ClassType() const
{
    return ElementClassOf<TInputElement>();
}

plat::String TInputElement::LowerType() const
{
    return plat::LowerCaseASCII(GetAttribute(u"type"));
}

void TInputElement::UpdateInputType()
{
    const plat::String type = LowerType();
    if (type == u"check" || type == u"checkbox")
        InputType = itCheck;
    else if (type == u"radio")
        InputType = itRadio;
    else if (type == u"button" || type == u"submit" || type == u"reset" || type == u"color")
        InputType = itButton;
    else
        InputType = itText;
    if (InputType != itButton)
        return;
    FCaption = GetAttribute(u"value");
    if (FCaption.empty() && type == u"submit")
        FCaption = u"Submit";
    else if (FCaption.empty() && type == u"reset")
        FCaption = u"Reset";
}

void TInputElement::ParseAttribute(plat::StringView Param, plat::StringView AValue)
{
    TBaseInputElement::ParseAttribute(Param, AValue);
    // Every attribute derives the type afresh, so the last one parsed
    // decides: "checked" after "type" makes a check box of a text input.
    UpdateInputType();
    Enlist();
    if (Param == u"checked") {
        if (InputType != itRadio) {
            InputType = itCheck;
            Enlist();
        }
        Flags.Include(efChecked);
        SetPseudoClass(pcChecked, true, false);
    } else if (Param == u"disabled")
        FDisabled = true;
    else if (Param == u"size") {
        // Only a whole number becomes a width: other text would be CSS of
        // the page's choosing.
        int32_t n = 0;
        if (plat::TryStrToInt(plat::Trim(AValue), n))
            AddVirtualCSS(u"width: " + plat::IntToStr(n) + u"em");
    } else if (Param == u"value")
        SetValue(plat::String(AValue));
}

// ---- Values ----

plat::String TInputElement::Value()
{
    if (FControl)
        return FControl->Text();
    if (InputType == itCheck || InputType == itRadio)
        return Checked() ? u"true" : u"false";
    return GetAttribute(u"value");
}

void TInputElement::SetValue(const plat::String& AValue)
{
    if (FControl)
        FControl->SetText(AValue);
    SetAttribute(u"value", AValue);
}

// A text field disabled by its attribute has a read-only control that is
// still enabled: the flag counts as well as the control's state.
bool TInputElement::Disabled()
{
    if (InputType == itText && FControl)
        return FDisabled || !FControl->Enabled();
    return FDisabled;
}

void TInputElement::SetDisabled(bool AValue)
{
    FDisabled = AValue;
    if (InputType == itText && FControl)
        FControl->SetEnabled(!AValue);
    if (Document)
        Document->Repaint();
}

// ---- Checking ----

void TInputElement::SetChecked(bool AValue)
{
    if (AValue) {
        Flags.Include(efChecked);
        SetAttribute(u"checked", u"true");
    } else {
        Flags.Exclude(efChecked);
        if (Attributes())
            Attributes()->ClearAttr(u"checked");
    }
    SetPseudoClass(pcChecked, AValue, false);
    if (AValue && InputType == itRadio)
        UncheckGroup();
    ControlChange();
}

// The group is every radio button of the document with the same "name"
// (compared as written: no query is built from the name's text). A radio
// button without a name is a group of its own.
void TInputElement::UncheckGroup()
{
    Enlist();
    if (!FGroupDocument)
        return;
    std::vector<TInputElement*> others;
    {
        TRadioGroups& g = RadioGroups();
        std::lock_guard<std::mutex> guard(g.Lock);
        const auto it = g.Groups.find({ FGroupDocument, FGroupName });
        if (it != g.Groups.end())
            for (TInputElement* e : it->second)
                if (e != this && e->Checked() && InDocument(*e))
                    others.push_back(e);
    }
    // In document order, as the walk found them: each raises "change".
    std::sort(others.begin(), others.end(), [](TInputElement* A, TInputElement* B) { return A->Index < B->Index; });
    for (TInputElement* e : others)
        e->SetChecked(false);
}

// ---- Pointer, focus and the control's events ----

void TInputElement::DoMouseDown(int X, int Y, bool Down, bool& Ignore, plat::TShiftState Shift)
{
    TBaseInputElement::DoMouseDown(X, Y, Down, Ignore, Shift);
    if (HasAttribute(u"readonly") || Down)
        return;
    if ((InputType == itCheck || InputType == itRadio) && !Disabled()) {
        SetChecked(InputType == itRadio || !Checked());
        if (Document) {
            Document->SetChanged(true);
            Document->NeedRepaint = true;
        }
    } else if (FControl)
        FControl->SetFocus();
}

void TInputElement::Focus()
{
    TBaseInputElement::Focus();
    if (FControl)
        FControl->SetFocus();
}

bool TInputElement::Focused() const
{
    return FControl && FControl->Focused();
}

void TInputElement::StyleChanged(bool ForceRecalc)
{
    TBaseInputElement::StyleChanged(ForceRecalc);
    // Joining a tree takes the parent's document and comes here.
    Enlist();
    if (InputType != itText && Document)
        Document->NeedRepaint = true;
}

void TInputElement::ControlChange()
{
    RunImmediateEvent(u"change");
    StyleChanged(true);
    // What the user typed goes into the markup, except a password: saved or
    // serialised pages must not carry it in the clear (Value still reads it
    // from the control).
    if (InputType == itText && LowerType() != u"password")
        SetAttribute(u"value", Value());
    if (Document)
        Document->Repaint();
}

void TInputElement::SetFocusState(bool Focused)
{
    SetPseudoClass(pcFocus, Focused, false);
    for (TElement* p = Parent(); p; p = p->Parent())
        p->SetPseudoClass(pcFocusWithin, Focused, false);
    if (Document)
        Document->Repaint();
    RunImmediateEvent(Focused ? u"focus" : u"blur");
}

void TInputElement::ControlEnter()
{
    SetFocusState(true);
}

void TInputElement::ControlExit()
{
    SetFocusState(false);
}

void TInputElement::ControlMouseMove(plat::TShiftState Shift, int X, int Y)
{
    if (Document)
        Document->OnMouseMove(PageX() + X, PageY() + Y, Shift);
}

} // namespace qz
