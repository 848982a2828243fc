/*
 * Implements the headless edit box, date-time picker and number box, the registry that makes
 * headless controls by class name, and the path by which elements get controls from their host.
 * Text changes of the edit and number boxes go through ChangeText, which raises OnChange only on a
 * difference; the picker stores a date-time instead and derives its text from it. One focus slot
 * per thread is shared by all headless controls.
 */
#include "htmldraw/forms/widgets.h"

#include <cmath>
#include <map>

#include "htmldraw/document/document.h"
#include "htmldraw/document/documenthost.h"
#include "platform/text/datetimetext.h"
#include "platform/text/numfmt.h"

namespace qz {

namespace detail {

IQzControl*& HeadlessFocusSlot()
{
    // Returned by reference because the focus methods in the header both read and replace it.
    thread_local IQzControl* focused = nullptr;
    return focused;
}

} // namespace detail

IQzControl* HeadlessFocusedControl()
{
    return detail::HeadlessFocusSlot();
}

// ---- Edit box ----

void THeadlessEditBox::SetText(const plat::String& Value)
{
    if (MaxLength() > 0 && Value.size() > size_t(MaxLength()))
        ChangeText(Value.substr(0, size_t(MaxLength())));
    else
        ChangeText(Value);
}

void THeadlessEditBox::UserType(const plat::String& Value)
{
    // ReadOnly and Enabled hold back only the user; SetText from the program still works.
    if (!ReadOnly() && Enabled())
        SetText(Value);
}

// ---- Date-time picker ----

THeadlessDateTimePicker::THeadlessDateTimePicker()
    : FDateTime(plat::Date())
{
}

plat::String THeadlessDateTimePicker::Text() const
{
    return FKind == dtkTime ? plat::TimeToStr(FDateTime) : plat::DateToStr(FDateTime);
}

void THeadlessDateTimePicker::SetText(const plat::String& Value)
{
    // A picker keeps the other half of its value: a date picker its time of
    // day, a time picker its day.
    double day = std::trunc(FDateTime);
    // The whole part is the day and the fraction the time: from 45000.75, setting 06:00 gives
    // 45000.25, and setting day 45001 gives 45001.75. A text that fails to parse throws before the
    // value changes.
    if (FKind == dtkTime)
        SetDateTime(day + plat::StrToTime(Value));
    else
        SetDateTime(plat::StrToDate(Value) + (FDateTime - day));
}

void THeadlessDateTimePicker::SetDateTime(plat::TDateTime Value)
{
    if (Value == FDateTime)
        return;
    FDateTime = Value;
    Changed();
}

// ---- Number box ----

THeadlessNumberBox::THeadlessNumberBox()
{
    ChangeText(u"0");
}

void THeadlessNumberBox::SetText(const plat::String& Value)
{
    // The text is kept as given, without parsing or limiting; only SetValue applies the range.
    ChangeText(Value);
}

double THeadlessNumberBox::Value() const
{
    double v = 0;
    return plat::TryStrToFloat(plat::Trim(Text()), v) ? v : 0;
}

void THeadlessNumberBox::SetValue(double Value)
{
    // Equal limits, as at the start with 0 and 0, mean no range; with 0 to 10, 15 becomes 10.
    if (FMaxValue > FMinValue)
        Value = std::fmin(std::fmax(Value, FMinValue), FMaxValue);
    ChangeText(NumberText(Value));
}

plat::String THeadlessNumberBox::NumberText(double V) const
{
    if (FMode == nbmFloat)
        return plat::FormatFloatFixed(V, FDecimal < 0 ? 0 : FDecimal);
    // Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    return plat::IntToStr(int64_t(std::llround(V)));
}

// ---- Classes by name ----

namespace {

template <class T> THeadlessControlFactory FactoryOf()
{
    return [] { return std::unique_ptr<IQzControl>(std::make_unique<T>()); };
}

std::map<plat::String, THeadlessControlFactory>& HeadlessClasses()
{
    // Built on first use, so the three built-in classes are present before any registration or
    // lookup. Keys are lower case, and each access must lower its name the same way.
    static std::map<plat::String, THeadlessControlFactory> classes {
        { plat::LowerCaseASCII(CEditBoxClass), FactoryOf<THeadlessEditBox>() },
        { plat::LowerCaseASCII(CDateTimePickerClass), FactoryOf<THeadlessDateTimePicker>() },
        { plat::LowerCaseASCII(CNumberBoxClass), FactoryOf<THeadlessNumberBox>() },
    };
    return classes;
}

} // namespace

void RegisterHeadlessControlClass(plat::StringView ClassName, THeadlessControlFactory Factory)
{
    plat::String key = plat::LowerCaseASCII(ClassName);
    if (Factory)
        HeadlessClasses()[std::move(key)] = std::move(Factory);
    else
        HeadlessClasses().erase(key);
}

std::unique_ptr<IQzControl> CreateHeadlessControl(plat::StringView ClassName)
{
    auto& classes = HeadlessClasses();
    auto it = classes.find(plat::LowerCaseASCII(ClassName));
    return it == classes.end() ? nullptr : it->second();
}

std::unique_ptr<IQzControl> CreateElementControl(TElement& Element, plat::StringView ClassName)
{
    TQzDocument* doc = Element.Document;
    if (!doc || !doc->Control || doc->Control->DesignMode() || doc->Paged)
        return nullptr;
    TQzDocumentHost* host = doc->Control;
    std::unique_ptr<IQzControl> c = host->CreateControl(ClassName, &Element);
    if (c) {
        doc->NoteWindowedPart(&Element);
        // Hidden before it gets its parent, so it does not appear in the host at its default
        // bounds.
        c->Hide();
        c->SetParent(host);
    }
    return c;
}

} // namespace qz
