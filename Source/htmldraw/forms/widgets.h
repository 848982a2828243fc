#pragma once
// The platform controls that form elements host (edit box, date-time
// picker, number box; other element classes add theirs next to these) as
// small interfaces of our own. The document's host makes them
// (TQzDocumentHost::CreateControl); the window host implements them on real
// windows. Every interface here also has a headless implementation that only
// holds the state and raises the same events, so that a document behaves the
// same with and without a screen: the host of this library makes those.
//
// Geometry is in device pixels of the host control; colours are ARGB (the
// element's colour order, not the platform's); font sizes are in points.
//
// Events: setting a value that changes the control's text (or its date,
// number or selection) raises OnChange, whether the user or the program set
// it, as the platform's edit controls do; OnEnter and OnExit follow the
// keyboard focus; OnMouseMove reports the pointer in the control's own
// coordinates.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/core/datetime.h"
#include "platform/graphics/geometry.h"
#include "platform/core/object.h"
#include "platform/graphics/uitypes.h"
#include "platform/text/ustring.h"

namespace qz {

class TElement;
class TQzDocumentHost;

// The part every hosted control shares.
class IQzControl : public plat::TObject {
public:
    using TNotifyEvent = std::function<void(IQzControl& Sender)>;
    using TMouseMoveEvent = std::function<void(IQzControl& Sender, plat::TShiftState Shift, int X, int Y)>;

    ~IQzControl() override = default;

    // The host that shows the control; nil: shown nowhere.
    virtual TQzDocumentHost* Parent() const = 0;
    virtual void SetParent(TQzDocumentHost* Value) = 0;

    virtual bool Visible() const = 0;
    virtual void SetVisible(bool Value) = 0;
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }

    virtual plat::TRect BoundsRect() const = 0;
    virtual void SetBounds(int Left, int Top, int Width, int Height) = 0;
    int Left() const { return BoundsRect().Left; }
    int Top() const { return BoundsRect().Top; }
    int Width() const { return BoundsRect().Width(); }
    int Height() const { return BoundsRect().Height(); }

    // The text the control shows (an edit's text, a picker's date or time in
    // the default format, a number box's number).
    virtual plat::String Text() const = 0;
    virtual void SetText(const plat::String& Value) = 0;

    virtual bool Enabled() const = 0;
    virtual void SetEnabled(bool Value) = 0;

    // Keyboard focus: at most one control of a thread has it.
    virtual bool Focused() const = 0;
    virtual void SetFocus() = 0;

    virtual plat::String FontName() const = 0;
    virtual void SetFontName(const plat::String& Value) = 0;
    virtual int FontSize() const = 0;
    virtual void SetFontSize(int Value) = 0;
    virtual uint32_t FontColor() const = 0;
    virtual void SetFontColor(uint32_t Value) = 0;
    // The background colour.
    virtual uint32_t Color() const = 0;
    virtual void SetColor(uint32_t Value) = 0;
    // A single-line frame around the control, or none.
    virtual bool HasBorder() const = 0;
    virtual void SetHasBorder(bool Value) = 0;

    TNotifyEvent OnChange, OnEnter, OnExit, OnClick;
    TMouseMoveEvent OnMouseMove;
    // The name the application gave the control; markup finds the
    // application's controls by it.
    plat::String Name;
};

enum TQzTextAlign : uint8_t { taLeftJustify, taRightJustify, taCenter };

// A single-line edit box.
class IQzEditBox : public IQzControl {
public:
    // Shown in place of each character; 0: the text itself.
    virtual char16_t PasswordChar() const = 0;
    virtual void SetPasswordChar(char16_t Value) = 0;
    // The grey hint shown while the text is empty.
    virtual plat::String TextHint() const = 0;
    virtual void SetTextHint(const plat::String& Value) = 0;
    virtual TQzTextAlign Alignment() const = 0;
    virtual void SetAlignment(TQzTextAlign Value) = 0;
    // 0: no limit. Typing stops at the limit; text set by the program is
    // cut to it.
    virtual int MaxLength() const = 0;
    virtual void SetMaxLength(int Value) = 0;
    virtual bool ReadOnly() const = 0;
    virtual void SetReadOnly(bool Value) = 0;
};

enum TQzDateTimeKind : uint8_t { dtkDate, dtkTime };

// A date or time picker. Its Text is the date (dtkDate) or the time (dtkTime)
// in the default format (platform/text/datetimetext.h); SetText parses it that
// way and raises EConvertError when it does not parse.
class IQzDateTimePicker : public IQzControl {
public:
    virtual TQzDateTimeKind Kind() const = 0;
    virtual void SetKind(TQzDateTimeKind Value) = 0;
    virtual plat::TDateTime DateTime() const = 0;
    virtual void SetDateTime(plat::TDateTime Value) = 0;
};

enum TQzNumberBoxMode : uint8_t { nbmInteger, nbmFloat };

// A box for a number between MinValue and MaxValue (no limit while MaxValue
// is not above MinValue).
class IQzNumberBox : public IQzControl {
public:
    virtual TQzNumberBoxMode Mode() const = 0;
    virtual void SetMode(TQzNumberBoxMode Value) = 0;
    // Digits after the point in float mode.
    virtual int Decimal() const = 0;
    virtual void SetDecimal(int Value) = 0;
    virtual double MinValue() const = 0;
    virtual void SetMinValue(double Value) = 0;
    virtual double MaxValue() const = 0;
    virtual void SetMaxValue(double Value) = 0;
    // The number of Text (0 when it holds none); SetValue keeps it within
    // the range and writes it as Text.
    virtual double Value() const = 0;
    virtual void SetValue(double Value) = 0;
    virtual bool ReadOnly() const = 0;
    virtual void SetReadOnly(bool Value) = 0;
};

// ---- Headless implementations ----

// The state every headless control keeps, over any control interface I.
template <class I> class THeadlessControl : public I {
public:
    ~THeadlessControl() override;

    TQzDocumentHost* Parent() const override { return FParent; }
    void SetParent(TQzDocumentHost* Value) override { FParent = Value; }
    bool Visible() const override { return FVisible; }
    void SetVisible(bool Value) override { FVisible = Value; }
    plat::TRect BoundsRect() const override { return FBounds; }
    void SetBounds(int Left, int Top, int Width, int Height) override
    {
        FBounds = plat::TRect(Left, Top, Left + Width, Top + Height);
    }
    plat::String Text() const override { return FText; }
    void SetText(const plat::String& Value) override { ChangeText(Value); }
    bool Enabled() const override { return FEnabled; }
    void SetEnabled(bool Value) override { FEnabled = Value; }
    bool Focused() const override;
    void SetFocus() override;
    plat::String FontName() const override { return FFontName; }
    void SetFontName(const plat::String& Value) override { FFontName = Value; }
    int FontSize() const override { return FFontSize; }
    void SetFontSize(int Value) override { FFontSize = Value; }
    uint32_t FontColor() const override { return FFontColor; }
    void SetFontColor(uint32_t Value) override { FFontColor = Value; }
    uint32_t Color() const override { return FColor; }
    void SetColor(uint32_t Value) override { FColor = Value; }
    bool HasBorder() const override { return FBorder; }
    void SetHasBorder(bool Value) override { FBorder = Value; }

    // What the user's actions do: move the pointer over the control, click
    // it, leave it (the focus goes nowhere).
    void UserMouseMove(plat::TShiftState Shift, int X, int Y)
    {
        if (this->OnMouseMove)
            this->OnMouseMove(*this, Shift, X, Y);
    }
    void UserClick()
    {
        if (this->OnClick)
            this->OnClick(*this);
    }
    void KillFocus();

protected:
    // Stores the text; OnChange when it differs.
    void ChangeText(const plat::String& Value)
    {
        if (Value == FText)
            return;
        FText = Value;
        Changed();
    }
    void Changed()
    {
        if (this->OnChange)
            this->OnChange(*this);
    }

private:
    TQzDocumentHost* FParent = nullptr;
    // Platform controls start as created windows do: 121 x 21 (an edit's
    // default size), hidden until the element shows them.
    plat::TRect FBounds { 0, 0, 121, 21 };
    plat::String FText;
    plat::String FFontName;
    bool FVisible = true, FEnabled = true, FBorder = true;
    int FFontSize = 8;
    uint32_t FFontColor = 0xFF000000, FColor = 0xFFFFFFFF;
};

class THeadlessEditBox : public THeadlessControl<IQzEditBox> {
public:
    void SetText(const plat::String& Value) override;
    // Typing: the text the user leaves in the box (cut at MaxLength); read
    // only: nothing happens.
    void UserType(const plat::String& Value);

    char16_t PasswordChar() const override { return FPasswordChar; }
    void SetPasswordChar(char16_t Value) override { FPasswordChar = Value; }
    plat::String TextHint() const override { return FTextHint; }
    void SetTextHint(const plat::String& Value) override { FTextHint = Value; }
    TQzTextAlign Alignment() const override { return FAlignment; }
    void SetAlignment(TQzTextAlign Value) override { FAlignment = Value; }
    int MaxLength() const override { return FMaxLength; }
    void SetMaxLength(int Value) override { FMaxLength = Value < 0 ? 0 : Value; }
    bool ReadOnly() const override { return FReadOnly; }
    void SetReadOnly(bool Value) override { FReadOnly = Value; }

private:
    char16_t FPasswordChar = 0;
    plat::String FTextHint;
    TQzTextAlign FAlignment = taLeftJustify;
    int FMaxLength = 0;
    bool FReadOnly = false;
};

class THeadlessDateTimePicker : public THeadlessControl<IQzDateTimePicker> {
public:
    THeadlessDateTimePicker();

    plat::String Text() const override;
    void SetText(const plat::String& Value) override;
    TQzDateTimeKind Kind() const override { return FKind; }
    void SetKind(TQzDateTimeKind Value) override { FKind = Value; }
    plat::TDateTime DateTime() const override { return FDateTime; }
    void SetDateTime(plat::TDateTime Value) override;

private:
    TQzDateTimeKind FKind = dtkDate;
    plat::TDateTime FDateTime = 0;
};

class THeadlessNumberBox : public THeadlessControl<IQzNumberBox> {
public:
    THeadlessNumberBox();

    void SetText(const plat::String& Value) override;
    TQzNumberBoxMode Mode() const override { return FMode; }
    void SetMode(TQzNumberBoxMode Value) override { FMode = Value; }
    int Decimal() const override { return FDecimal; }
    void SetDecimal(int Value) override { FDecimal = Value; }
    double MinValue() const override { return FMinValue; }
    void SetMinValue(double Value) override { FMinValue = Value; }
    double MaxValue() const override { return FMaxValue; }
    void SetMaxValue(double Value) override { FMaxValue = Value; }
    double Value() const override;
    void SetValue(double Value) override;
    bool ReadOnly() const override { return FReadOnly; }
    void SetReadOnly(bool Value) override { FReadOnly = Value; }

private:
    TQzNumberBoxMode FMode = nbmInteger;
    int FDecimal = 2;
    double FMinValue = 0, FMaxValue = 0;
    bool FReadOnly = false;
    // The number written as the box shows it in its mode.
    plat::String NumberText(double V) const;
};

// ---- Classes by name ----

// The class names of the controls above.
inline constexpr char16_t CEditBoxClass[] = u"TEdit";
inline constexpr char16_t CDateTimePickerClass[] = u"TDateTimePicker";
inline constexpr char16_t CNumberBoxClass[] = u"TNumberBox";

using THeadlessControlFactory = std::function<std::unique_ptr<IQzControl>()>;

// The headless control of a class name (compared without regard to ASCII
// case); nil for a name nobody registered. The three classes above are
// registered from the start; element classes of other units register theirs
// (an empty factory takes the name back). Registration and lookup are for
// the GUI thread.
void RegisterHeadlessControlClass(plat::StringView ClassName, THeadlessControlFactory Factory);
std::unique_ptr<IQzControl> CreateHeadlessControl(plat::StringView ClassName);

// The way elements make their controls: a control of the class for Element,
// made by the host of Element's document; nil when the document has no host,
// the host is being designed, the document is paged (paged output paints
// its fields itself) or the host makes no control of that class. The
// control comes hidden, parented to the host.
std::unique_ptr<IQzControl> CreateElementControl(TElement& Element, plat::StringView ClassName);

// The same, typed: nil as well when the host's control of that class is not
// of interface T.
template <class T> std::unique_ptr<T> CreateElementControlOf(TElement& Element, plat::StringView ClassName)
{
    std::unique_ptr<IQzControl> c = CreateElementControl(Element, ClassName);
    if (auto* t = dynamic_cast<T*>(c.get())) {
        c.release();
        return std::unique_ptr<T>(t);
    }
    return nullptr;
}

// The headless control of the thread that has the keyboard focus; nil for
// none.
IQzControl* HeadlessFocusedControl();

namespace detail {
IQzControl*& HeadlessFocusSlot();
}

template <class I> THeadlessControl<I>::~THeadlessControl()
{
    if (detail::HeadlessFocusSlot() == this)
        detail::HeadlessFocusSlot() = nullptr;
}

template <class I> bool THeadlessControl<I>::Focused() const
{
    return detail::HeadlessFocusSlot() == this;
}

// The control that had the focus loses it first (OnExit), then this one
// gains it (OnEnter), as the platform sends them.
template <class I> void THeadlessControl<I>::SetFocus()
{
    IQzControl*& slot = detail::HeadlessFocusSlot();
    if (slot == this)
        return;
    if (IQzControl* old = slot) {
        slot = nullptr;
        if (old->OnExit)
            old->OnExit(*old);
    }
    slot = this;
    if (this->OnEnter)
        this->OnEnter(*this);
}

template <class I> void THeadlessControl<I>::KillFocus()
{
    IQzControl*& slot = detail::HeadlessFocusSlot();
    if (slot != this)
        return;
    slot = nullptr;
    if (this->OnExit)
        this->OnExit(*this);
}

} // namespace qz
