/*
 * Creates a control for an element at its first box pass and keeps it over the element's content
 * box afterwards. CreateControl tries three sources in order: the host's controls by name, the
 * document's handler, then a registered class or component text. Attribute text then sets
 * published properties through run-time type information, and StoreProperties takes the reverse
 * path before saving. All methods work through Control, which is nil until a source succeeds;
 * FOwned holds the same object only while the element must free it. A class named by markup is
 * made only if the host's allow-list holds it.
 */
#include "htmldraw/hosted/controlelement.h"

#include <cmath>
#include <optional>

#include "htmldraw/document/document.h"
#include "htmldraw/document/documenthost.h"
#include "htmlpars/tree/attributes.h"
#include "platform/text/componenttext.h"
#include "platform/typeinfo/typeinfo.h"
#include "qzutils/numutils.h"

namespace qz {

// ---------------------------------------------------------------------------
// The host's allow-list

void TQzDocumentHost::AdoptControl(std::unique_ptr<plat::TObject> Control)
{
    // A nil control is dropped, so the list holds only real objects.
    if (Control)
        FAdopted.push_back(std::move(Control));
}

void TQzDocumentHost::AllowControlClass(plat::StringView ClassName)
{
    // Names are kept in lower case and looked up the same way, so case does not matter. An empty
    // name is never added, so a lookup of one fails.
    if (!ClassName.empty())
        FAllowedClasses.insert(plat::LowerCaseASCII(ClassName));
}

bool TQzDocumentHost::ControlClassAllowed(plat::StringView ClassName) const
{
    return FAllowedClasses.count(plat::LowerCaseASCII(ClassName)) > 0;
}

// ---------------------------------------------------------------------------
// Controls by name

IQzControl* FindControlByName(plat::StringView Name, const IQzWinControl* Parent)
{
    if (!Parent)
        return nullptr;
    // A control is compared before its own children are searched, so an outer match wins over an
    // inner one. An empty Name would match the first unnamed control; CreateControl checks for
    // that before calling.
    for (int i = 0; i < Parent->ControlCount(); ++i) {
        IQzControl* c = Parent->Controls(i);
        if (!c)
            continue;
        if (plat::SameTextASCII(c->Name, Name))
            return c;
        // The cast gives nil for a control that holds no others, and the nested call then returns
        // nil at once.
        if (IQzControl* found = FindControlByName(Name, dynamic_cast<const IQzWinControl*>(c)))
            return found;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Properties from and to attribute text

namespace {

bool Published(const plat::TMemberInfo* M)
{
    // Markup reaches only published properties with a known type. Methods, fields and members of
    // other visibility are refused here for both reading and writing.
    return M && M->Kind() == plat::TMemberKind::mkProperty && M->Visibility() == plat::TMemberVisibility::mvPublished
        && M->Type();
}

// The value an attribute's text gives a property of type T; none when the
// text does not fit the type (a number that is no number, an enumeration
// value that names no member) or the type takes no text.
std::optional<plat::TValue> ValueFromText(const plat::TTypeInfo& T, const plat::String& Text)
{
    using enum plat::TTypeKind;
    // Numbers, enumerations and booleans ignore surrounding blanks. A string property takes the
    // untrimmed Text, since blanks may be part of its value.
    const plat::String t = plat::Trim(Text);
    switch (T.Kind()) {
    case tkInteger: {
        int32_t v = 0;
        return plat::TryStrToInt(t, v) ? std::optional(plat::TValue::FromOrdinal(&T, v)) : std::nullopt;
    }
    case tkInt64: {
        int64_t v = 0;
        return plat::TryStrToInt64(t, v) ? std::optional(plat::TValue::FromOrdinal(&T, v)) : std::nullopt;
    }
    case tkFloat: return plat::TValue::FromFloat(&T, FastStrToFloat(t));
    case tkEnumeration: {
        // "al-client" names alClient.
        plat::String name = t;
        std::erase(name, u'-');
        // -1 marks both a type without enumeration data and a name that is no member, so one test
        // below rejects both.
        const int v = T.AsEnum() ? T.AsEnum()->ValueOf(name) : -1;
        return v >= 0 ? std::optional(plat::TValue::FromOrdinal(&T, v)) : std::nullopt;
    }
    case tkBoolean:
        if (plat::SameTextASCII(t, u"true") || plat::SameTextASCII(t, u"false"))
            return plat::TValue::FromOrdinal(&T, plat::SameTextASCII(t, u"true") ? 1 : 0);
        return std::nullopt;
    case tkString: return plat::TValue::FromString(&T, Text);
    default: return std::nullopt;
    }
}

// An object of the registered class ClassName made by its constructor
// without parameters; nil when there is no such class or constructor.
std::unique_ptr<plat::TObject> MakeRegistered(plat::StringView ClassName)
{
    const plat::TClassInfo* ci = plat::FindClass(ClassName);
    if (!ci)
        return nullptr;
    // The first declared constructor without parameters is used. It is invoked without an
    // instance, and the object it returns passes to the caller.
    for (const auto& m : ci->DeclaredMethods())
        if (m->IsConstructor() && m->ParamCount() == 0) {
            std::vector<plat::TValue> args;
            return std::unique_ptr<plat::TObject>(m->Invoke(nullptr, args).AsObject());
        }
    return nullptr;
}

bool StoredAsText(plat::TTypeKind K)
{
    using enum plat::TTypeKind;
    // Kinds outside this list, such as objects or sets, leave their attribute's text as it was
    // when saving.
    return K == tkInteger || K == tkInt64 || K == tkFloat || K == tkEnumeration || K == tkBoolean || K == tkString
        || K == tkChar;
}

} // namespace

// ---------------------------------------------------------------------------
// The element

TControlElement::TControlElement() = default;

TControlElement::~TControlElement()
{
    // The flag makes a box pass that arrives during destruction return early. Control is cleared
    // before the object is freed, so a call back into this element finds no control instead of a
    // dying one.
    Flags.Include(efDestroying);
    Control = nullptr;
    FOwned.reset();
}

TQzNodeClass TControlElement::ClassType() const
{
    return ElementClassOf<TControlElement>();
}

bool TControlElement::HasIntrinsicSize(int& Width, int& Height, bool& HasRatio)
{
    // The output parameters stay untouched when there is no control to measure.
    if (!Control)
        return false;
    Width = Control->Width();
    Height = Control->Height();
    HasRatio = false;
    return true;
}

void TControlElement::ResolvePositioning()
{
    // The inherited step runs first, so the test below sees the display it leaves.
    TElement::ResolvePositioning();
    if (TElementStyle* s = Style(); s && s->Display() == dsInline)
        s->SetDisplay(dsInlineBlock);
}

void TControlElement::CalcBoxes(TFlow* Flow)
{
    if (Flags.Contains(efDestroying))
        return;
    // While no control results, each later pass tries again. Once one exists it is kept, even if
    // the element's name changes.
    if (!Control && Document && !Document->Paged) {
        CreateControl();
        SyncFont();
    }
    // The content (component text, fallback markup) makes no boxes.
    struct TDetached {
        // FNodes is empty while the inherited pass runs, so that pass finds no children. The
        // destructor puts the list back on leaving the scope, even by an exception, so the content
        // is still there for saving.
        std::unique_ptr<TQzNodeList>& Slot;
        std::unique_ptr<TQzNodeList> Kept;
        ~TDetached() { Slot = std::move(Kept); }
    } detached { FNodes, std::move(FNodes) };
    TElement::CalcBoxes(Flow);
}

void TControlElement::TakeControl(IQzControl* C, bool Owns)
{
    // Control is set whether or not the element owns C. With Owns false, FOwned stays as it was
    // and the application keeps responsibility for freeing C.
    Control = C;
    if (C && Document)
        Document->NoteWindowedPart(this);
    if (Owns)
        FOwned.reset(C);
}

void TControlElement::CreateControl()
{
    TQzDocument* doc = Document;
    TQzDocumentHost* host = doc ? doc->Control : nullptr;
    // Paged output and form designers host no controls.
    if (!host || host->DesignMode() || doc->Paged)
        return;
    // Each source is tried only if the ones before it gave nothing, so a control found by name
    // stops the document's handler from being asked.
    if (!Control && !Name.empty())
        if (IQzControl* c = FindControlByName(Name, host->TagControl())) {
            TakeControl(c, false);
            c->SetParent(host);
        }
    if (!Control && doc->OnCreateControl) {
        plat::TObject* made = nullptr;
        doc->OnCreateControl(doc, this, made);
        // The handler may return any object. One that is no control is deleted here, because the
        // handler has given it away.
        if (auto* c = dynamic_cast<IQzControl*>(made))
            TakeControl(c, true);
        else
            delete made;
    }
    if (!Control)
        CreateFromClass();
    if (!Control)
        return;
    // A control without a parent is hidden before it gets one, so it does not appear at its old
    // place. UpdateControls shows it once its position is known.
    if (!Control->Parent())
        Control->Hide();
    if (TElementStyle* s = Style()) {
        const plat::TRect b = Control->BoundsRect();
        TMeasure w = s->Width(), h = s->Height();
        // Zero means no usable size: an absent, auto or zero measure keeps the control's own
        // extent. A width of 120.4 pixels gives 120, while an auto height leaves b.Height().
        const int cw = s->Present(cspWidth) && !w.GetAuto() ? int(std::lround(w.AsPixels())) : 0;
        const int ch = s->Present(cspHeight) && !h.GetAuto() ? int(std::lround(h.AsPixels())) : 0;
        Control->SetBounds(b.Left, b.Top, cw > 0 ? cw : b.Width(), ch > 0 ? ch : b.Height());
    }
    Control->SetParent(host);
    // Attributes come after any component text, so they win where both set a property. The font
    // follows them, so the element's style decides the font size.
    ApplyAttributes();
    SyncFont();
    if (doc->AfterControlCreated)
        doc->AfterControlCreated(this, Control);
}

void TControlElement::CreateFromClass()
{
    const plat::String& type = GetAttribute(u"type");
    TQzDocumentHost* host = Document->Control;
    if (!type.empty() && host->ControlClassAllowed(type))
        if (std::unique_ptr<plat::TObject> made = MakeRegistered(type))
            if (auto* c = dynamic_cast<IQzControl*>(made.get())) {
                // Ownership leaves the smart pointer only after the cast succeeds; an object that
                // is no control is freed by it instead.
                made.release();
                TakeControl(c, true);
            }
    // This runs even when the class above gave a control, and the text then sets that control's
    // properties instead of making a second one.
    if (host->AllowComponentText)
        ReadComponentText();
}

void TControlElement::ReadComponentText()
{
    // Content that does not start with "object " is ordinary fallback markup and is left alone.
    const plat::String text = plat::Trim(InnerText());
    if (!text.starts_with(u"object "))
        return;
    TQzDocumentHost* host = Document->Control;
    if (Control)
        plat::ReadComponent(text, *Control);
    else {
        // The text names its class: it too must be one the host allows.
        std::unique_ptr<plat::TObject> made = plat::ReadNewComponent(
            text, [host](plat::StringView ClassName) -> std::unique_ptr<plat::TObject> {
                // Returning nil for a class that is not allowed makes no object of it.
                return host->ControlClassAllowed(ClassName) ? MakeRegistered(ClassName) : nullptr;
            });
        // If this is no control, the return below lets the smart pointer free it. After a
        // hand-over to the host, Control still points at the object though FOwned is empty.
        auto* c = dynamic_cast<IQzControl*>(made.get());
        if (!c)
            return;
        made.release();
        TakeControl(c, true);
    }
    // An "internal" component belongs to the host control.
    if (plat::SameTextASCII(GetAttribute(u"type"), u"internal") && FOwned)
        host->AdoptControl(std::unique_ptr<plat::TObject>(FOwned.release()));
}

void TControlElement::ApplyAttributes()
{
    const plat::TClassInfo* ci = plat::ClassInfoOf(*Control);
    const TQzAttributes* a = Attributes();
    if (!ci || !a)
        return;
    for (int i = 0; i < a->Count(); ++i) {
        const plat::TMemberInfo* m = ci->FindMember(a->GetName(i));
        if (!Published(m) || !m->IsWritable())
            continue;
        // Text that does not fit the property's type is skipped, and the property keeps its value.
        if (std::optional<plat::TValue> v = ValueFromText(*m->Type(), a->GetValue(i)))
            m->SetValue(*Control, *v);
    }
}

void TControlElement::StoreProperties()
{
    TQzAttributes* a = Attributes();
    const plat::TClassInfo* ci = Control ? plat::ClassInfoOf(*Control) : nullptr;
    if (!ci || !a)
        return;
    // Only attributes already present are rewritten; none is added for other properties.
    for (int i = 0; i < a->Count(); ++i) {
        const plat::TMemberInfo* m = ci->FindMember(a->GetName(i));
        if (Published(m) && m->IsReadable() && StoredAsText(m->Type()->Kind()))
            a->SetValue(i, m->GetValue(*Control).ToString());
    }
}

void TControlElement::SyncFont()
{
    if (!Control)
        return;
    if (TElementStyle* s = Style()) {
        // CSS pixels become points at 96 pixels and 72 points to the inch: 16 pixels give 12
        // points.
        const float points = s->IntFontSize * 72 / 96;
        const int size = Document && Document->Surface ? Document->Surface->Scale(points) : int(std::lround(points));
        if (Control->FontSize() != size || FHeight == -1)
            Control->SetFontSize(size);
    }
    // The height is taken once, after the font size is set, so it belongs to the control in its
    // final font.
    if (FHeight == -1 && Control->Height() >= 0)
        FHeight = Control->Height();
}

void TControlElement::UpdateControls()
{
    if (!Control)
        return;
    SyncFont();
    const int x = ControlLeft(), y = ControlTop();
    if (TElementStyle* s = Style()) {
        // An explicit height replaces the remembered one at every update; with an auto height the
        // value from SyncFont stays.
        TMeasure h = s->Height();
        if (s->Present(cspHeight) && !h.GetAuto())
            FHeight = int(std::lround(h.AsPixels()));
    }
    const int w = Document && Document->Surface ? Document->Surface->Scale(InnerWidth) : int(std::lround(InnerWidth));
    const int h = Document && Document->Surface ? Document->Surface->Scale(float(FHeight)) : FHeight;
    const plat::TRect b = Control->BoundsRect();
    // The place is exact: a scroll moves every control of the window with
    // the pixels, and one in a fixed box must come back from a move of a
    // single pixel as well. The size may keep a pixel of rounding.
    if (b.Left != x || b.Top != y || std::abs(b.Width() - w) > 1 || std::abs(b.Height() - h) > 1)
        Control->SetBounds(x, y, w, h);
    if (!Control->Visible())
        Control->Show();
}

void TControlElement::HideControls()
{
    if (Control)
        Control->Hide();
}

void TControlElement::ParseAttribute(plat::StringView Param, plat::StringView Value)
{
    // The inherited call still sees the name; the copy is what CreateControl searches for.
    TElement::ParseAttribute(Param, Value);
    if (plat::SameTextASCII(Param, u"name"))
        Name = plat::String(Value);
}

void TControlElement::FastInnerHTML(TFastString& FS)
{
    // The properties must be stored first, since the inherited call writes the markup.
    StoreProperties();
    TElement::FastInnerHTML(FS);
}

} // namespace qz
