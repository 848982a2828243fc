// The controls that form fields host: made only through a host of an unpaged
// document, and, headless, holding their state and raising the events a
// real control raises.

#include "docs.h"

namespace qz::test {
namespace {

// A host that reports design mode. The first test uses it to show that such a host gives elements
// no control, even on an unpaged document.
class TDesignedHost : public TQzDocumentHost {
public:
    bool DesignMode() const override { return true; }
};

TEST(Widgets, MadeOnlyThroughTheHostOfAnUnpagedDocument)
{
    auto doc = MakeDoc(u"<p id=p>x</p>");
    TElement& p = ById(*doc, "p");
    EXPECT_FALSE(CreateElementControl(p, CEditBoxClass)) << "no host";

    TQzDocumentHost host;
    doc->Control = &host;
    // The class name is given in lower case and still finds the edit box.
    std::unique_ptr<IQzEditBox> edit = CreateElementControlOf<IQzEditBox>(p, u"tedit");
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->Parent(), &host);
    EXPECT_FALSE(edit->Visible()) << "the element shows it once placed";
    EXPECT_TRUE(CreateElementControlOf<IQzDateTimePicker>(p, CDateTimePickerClass));
    EXPECT_TRUE(CreateElementControlOf<IQzNumberBox>(p, CNumberBoxClass));
    // The class can be made here, but an edit box is not an IQzNumberBox, so the typed call
    // returns null.
    EXPECT_FALSE(CreateElementControlOf<IQzNumberBox>(p, CEditBoxClass)) << "another interface";
    EXPECT_FALSE(CreateElementControl(p, u"TShellExecutor")) << "a class the host does not make";

    doc->Paged = true;
    EXPECT_FALSE(CreateElementControl(p, CEditBoxClass)) << "paged output paints its fields";
    doc->Paged = false;
    TDesignedHost designed;
    doc->Control = &designed;
    EXPECT_FALSE(CreateElementControl(p, CEditBoxClass)) << "a host being designed";
    // The document was declared before both hosts and outlives them, so its pointer is cleared
    // before they are destroyed.
    doc->Control = nullptr;
}

TEST(Widgets, ClassesRegisteredByName)
{
    // The type is local to this test, so a successful cast to it proves that the registered maker
    // built the control.
    struct TProbe : THeadlessControl<IQzControl> { };
    RegisterHeadlessControlClass(u"TProbe", [] { return std::unique_ptr<IQzControl>(std::make_unique<TProbe>()); });
    auto made = CreateHeadlessControl(u"tprobe");
    EXPECT_TRUE(dynamic_cast<TProbe*>(made.get()));
    // A null maker removes the entry, and the name matches whatever its case. The registry is thus
    // left without a class whose type is local to this test.
    RegisterHeadlessControlClass(u"TPROBE", nullptr);
    EXPECT_FALSE(CreateHeadlessControl(u"TProbe"));
}

TEST(Widgets, TextChangesRaiseChangeOnce)
{
    THeadlessEditBox edit;
    std::vector<std::string> seen;
    edit.OnChange = [&](IQzControl& c) { seen.push_back(U8(c.Text())); };
    edit.SetText(u"abc");
    edit.SetText(u"abc");
    // The shorter limit raises no event and "abc" is not reported again. The typing that follows
    // replaces the text and is cut to two characters, "xy".
    edit.SetMaxLength(2);
    edit.UserType(u"xyz");
    edit.SetReadOnly(true);
    edit.UserType(u"ignored");
    EXPECT_EQ(seen, (std::vector<std::string> { "abc", "xy" }));

    THeadlessNumberBox number;
    number.OnChange = [&](IQzControl& c) { seen.push_back(U8(c.Text())); };
    number.SetMinValue(1);
    number.SetMaxValue(5);
    // 9 is limited to the maximum, so the event reports "5". Setting the bounds beforehand
    // reported nothing.
    number.SetValue(9);
    number.SetText(u"3");
    EXPECT_EQ(number.Value(), 3);
    number.SetMode(nbmFloat);
    number.SetValue(2.5);
    // Text that is no number stays as the text and is reported, while the value reads 0, even
    // below the minimum of 1.
    number.SetText(u"many");
    EXPECT_EQ(number.Value(), 0);
    EXPECT_EQ(seen, (std::vector<std::string> { "abc", "xy", "5", "3", "2.50", "many" }));
}

TEST(Widgets, PickerTextFollowsItsKind)
{
    THeadlessDateTimePicker picker;
    int changes = 0;
    picker.OnChange = [&](IQzControl&) { ++changes; };
    picker.SetText(u"2024-03-05");
    EXPECT_EQ(U8(picker.Text()), "2024-03-05");
    picker.SetKind(dtkTime);
    picker.SetText(u"10:30");
    EXPECT_EQ(U8(picker.Text()), "10:30:00");
    picker.SetKind(dtkDate);
    EXPECT_EQ(U8(picker.Text()), "2024-03-05") << "the time of day leaves the day alone";
    EXPECT_THROW(picker.SetText(u"soon"), plat::EConvertError);
    // Only the two accepted texts count: changing the kind raises nothing, nor does the text that
    // throws.
    EXPECT_EQ(changes, 2);
}

TEST(Widgets, FocusMovesFromOneControlToTheNext)
{
    std::vector<std::string> log;
    auto watch = [&](THeadlessEditBox& e, const char* name) {
        // The name is captured by value because the parameter is gone when the event fires; the
        // log outlives the controls.
        e.OnEnter = [&log, name](IQzControl&) { log.push_back(std::string("enter ") + name); };
        e.OnExit = [&log, name](IQzControl&) { log.push_back(std::string("exit ") + name); };
    };
    THeadlessEditBox a;
    watch(a, "a");
    {
        THeadlessEditBox b;
        watch(b, "b");
        a.SetFocus();
        // Focusing the focused control again logs no second "enter a".
        a.SetFocus();
        b.SetFocus();
        EXPECT_TRUE(b.Focused());
        EXPECT_FALSE(a.Focused());
    }
    EXPECT_EQ(HeadlessFocusedControl(), nullptr) << "a freed control leaves no focus behind";
    a.SetFocus();
    a.KillFocus();
    // There is no "exit b", since b was destroyed while focused and raised no event.
    EXPECT_EQ(log, (std::vector<std::string> { "enter a", "exit a", "enter b", "enter a", "exit a" }));
}

} // namespace
} // namespace qz::test
