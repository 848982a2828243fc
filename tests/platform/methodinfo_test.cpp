// Methods, indexed properties, events and sets of the class registry:
// their descriptions and their type-erased invokers.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/events.h"
#include "platform/typeinfo/rttiregister.h"

using namespace plat;

namespace {

// The registered class under test. Its running value lets a test see by a number whether an
// invoker reached this very object, and its methods vary in signature: by value, by reference,
// array, string, static.
class TCounter : public TObject {
public:
    explicit TCounter(int32_t start = 0)
        : FValue(start)
    {
    }
    int32_t Value() const { return FValue; }
    void Add(int32_t by) { FValue += by; }
    // A var parameter: the old value goes back to the caller.
    bool Swap(int32_t& other)
    {
        // With 7 stored and 40 passed in, the object ends up with 40 and the caller's variable
        // with 7.
        std::swap(FValue, other);
        return true;
    }
    int32_t Sum(const std::vector<int32_t>& items) const
    {
        int32_t s = 0;
        for (int32_t i : items)
            s += i;
        return s;
    }
    // Valid indexes are 0 and 1, the two items set below. A negative index becomes a huge size_t,
    // so at() throws for it as for one past the end.
    String Item(int32_t i) const { return FItems.at(size_t(i)); }
    void SetItem(int32_t i, String v) { FItems.at(size_t(i)) = std::move(v); }
    static int32_t Made() { return 3; }

    TNotifyEvent OnChange;
    TShiftState Keys;

private:
    int32_t FValue;
    std::vector<String> FItems { u"a", u"b" };
};

double Twice(double x)
{
    return 2 * x;
}

// Each test calls this first, so the tests can run alone or in any order. The static's initialiser
// runs once per process, which keeps the class from being registered again.
void RegisterCounter()
{
    static const bool done = [] {
        RegisterClass<TCounter>(u"TMethodTestCounter")
            .Constructor(u"Create", [](int32_t start) { return new TCounter(start); }, { u"AStart" })
            .Method(u"Value", &TCounter::Value)
            .Method(u"Add", &TCounter::Add, { u"By" })
            .Method(u"Swap", &TCounter::Swap, { u"Other" })
            .Method(u"Sum", &TCounter::Sum, { u"Items" })
            .Method(u"Describe", [](const TCounter& c, const String& prefix) { return prefix + IntToStr(c.Value()); },
                { u"Prefix" })
            .ClassMethod(u"Made", &TCounter::Made)
            .IndexedProperty(u"Items", &TCounter::Item, &TCounter::SetItem, true)
            .Field(u"OnChange", &TCounter::OnChange)
            .Field(u"Keys", &TCounter::Keys)
            .Destructor(u"Free");
        return true;
    }();
    (void)done;
}

TValue Int(int32_t v)
{
    return MakeValue(v);
}

} // namespace

TEST(MethodInfo, DescriptionsReadAsDeclarations)
{
    RegisterCounter();
    const TClassInfo* c = FindClass(u"TMethodTestCounter");
    ASSERT_NE(c, nullptr);
    // Names come from the registration, parameter and result types from the C++ signature: a void
    // result makes a procedure, a non-const reference a var parameter, a const vector reference a
    // const array.
    const struct {
        const char16_t* Name;
        const char* Text;
    } cases[] = {
        { u"Create", "constructor Create(AStart: Integer)" },
        { u"Value", "function Value: Integer" },
        { u"Add", "procedure Add(By: Integer)" },
        { u"Swap", "function Swap(var Other: Integer): Boolean" },
        { u"Sum", "function Sum(const Items: array of Integer): Integer" },
        { u"Made", "class function Made: Integer" },
        { u"Free", "destructor Free" },
    };
    for (const auto& k : cases) {
        const TMethodInfo* m = c->FindMethod(k.Name);
        ASSERT_NE(m, nullptr) << StringToUTF8(k.Name);
        EXPECT_EQ(StringToUTF8(m->ToString()), k.Text);
    }
    EXPECT_TRUE(c->FindMethod(u"made")->IsStatic());
    EXPECT_FALSE(c->FindMethod(u"value")->IsStatic());
    ASSERT_EQ(c->DeclaredIndexedProperties().size(), 1u);
    const TIndexedPropertyInfo& items = *c->DeclaredIndexedProperties()[0];
    EXPECT_EQ(StringToUTF8(items.ToString()), "property Items[Index: Integer]: string; default");
    // The accessor is described as private although Item is public in C++.
    EXPECT_EQ(items.ReadMethod()->Visibility(), TMemberVisibility::mvPrivate);
    EXPECT_EQ(c->FindMember(u"OnChange")->Type()->Kind(), TTypeKind::tkMethod);
    EXPECT_EQ(c->FindMember(u"Keys")->Type()->Name(), u"TShiftState");
}

TEST(MethodInfo, InvokersConvertAndWriteBack)
{
    RegisterCounter();
    const TClassInfo* c = FindClass(u"TMethodTestCounter");
    std::vector<TValue> args { Int(5) };
    // A constructor needs no instance, hence the nullptr. The new object belongs to the caller,
    // and obj frees it.
    std::unique_ptr<TObject> obj(c->FindMethod(u"Create")->Invoke(nullptr, args).AsObject());
    ASSERT_NE(dynamic_cast<TCounter*>(obj.get()), nullptr);

    args = { Int(2) };
    EXPECT_TRUE(c->FindMethod(u"Add")->Invoke(obj.get(), args).IsEmpty());
    // Invoke can write to its arguments, so even an empty list has to be a variable.
    std::vector<TValue> none;
    EXPECT_EQ(c->FindMethod(u"Value")->Invoke(obj.get(), none).AsInteger(), 7);

    args = { Int(40) };
    EXPECT_TRUE(c->FindMethod(u"Swap")->Invoke(obj.get(), args).AsBoolean());
    EXPECT_EQ(args[0].AsInteger(), 7) << "the var parameter carries the old value back";

    args = { MakeValue(std::vector<int32_t> { 1, 2, 3 }) };
    EXPECT_EQ(c->FindMethod(u"Sum")->Invoke(obj.get(), args).AsInteger(), 6);
    args = { MakeValue(String(u"n=")) };
    EXPECT_EQ(c->FindMethod(u"Describe")->Invoke(obj.get(), args).AsString(), u"n=40");

    const TIndexedPropertyInfo& items = *c->DeclaredIndexedProperties()[0];
    args = { Int(1), MakeValue(String(u"z")) };
    items.WriteMethod()->Invoke(obj.get(), args);
    args = { Int(1) };
    EXPECT_EQ(items.ReadMethod()->Invoke(obj.get(), args).AsString(), u"z");

    // Too few arguments and an argument of the wrong type are told apart by the exception.
    args = {};
    EXPECT_THROW(c->FindMethod(u"Add")->Invoke(obj.get(), args), EArgumentException);
    args = { MakeValue(String(u"x")) };
    EXPECT_THROW(c->FindMethod(u"Add")->Invoke(obj.get(), args), EInvalidCast);
}

// A class the registry does not know, derived from a registered one.
class TCounterPlus : public TCounter { };

TEST(MethodInfo, IntegerSignaturesHaveADirectInvoker)
{
    RegisterCounter();
    const TClassInfo* c = FindClass(u"TMethodTestCounter");
    // Integer parameters by value and an Integer result or none only.
    for (const char16_t* name : { u"Create", u"Swap", u"Sum", u"Describe", u"Free" })
        EXPECT_FALSE(c->FindMethod(name)->IntegerInvoker) << StringToUTF8(name);
    TCounter counter(5);
    // A direct invoker reads raw integers through a pointer instead of a vector of TValue; with no
    // parameters the pointer may be null, and a method without a result returns 0.
    const int32_t two = 2;
    EXPECT_EQ(c->FindMethod(u"Add")->IntegerInvoker(&counter, &two), 0);
    EXPECT_EQ(c->FindMethod(u"Value")->IntegerInvoker(&counter, nullptr), 7);
    // Made is static, so a null instance will do.
    EXPECT_EQ(c->FindMethod(u"Made")->IntegerInvoker(nullptr, nullptr), 3);
    // The instance check: an object of a derived class is one, another
    // object is not.
    TCounterPlus plus;
    EXPECT_EQ(c->FindMethod(u"Add")->IntegerInvoker(&plus, &two), 0);
    EXPECT_EQ(plus.Value(), 2);
    TObject other;
    EXPECT_THROW(c->FindMethod(u"Add")->IntegerInvoker(&other, &two), EInvalidCast);
}

TEST(MethodInfo, EventsSetsVariantsAndRoutines)
{
    RegisterCounter();
    const TClassInfo* c = FindClass(u"TMethodTestCounter");
    TCounter counter;
    int fired = 0;
    // The right sender adds 1 and a wrong one 100, so a sum of 1 means one call with the right
    // sender.
    TNotifyEvent handler = [&](TObject* sender) { fired += sender == &counter ? 1 : 100; };
    const TMemberInfo* onChange = c->FindMember(u"OnChange");
    onChange->SetValue(counter, MakeValue(handler));
    ASSERT_TRUE(counter.OnChange);
    counter.OnChange(&counter);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(onChange->GetValue(counter).IsEmpty());
    onChange->SetValue(counter, TValue());
    EXPECT_FALSE(counter.OnChange) << "no value clears the event";
    // The value must hold the field's own event type; a handler with another signature is refused.
    EXPECT_THROW(onChange->SetValue(counter, MakeValue(TCloseQueryEvent([](TObject*, bool&) {}))), EInvalidCast);

    // As an ordinal a set is its bits: 9 is 8 + 1, so members 3 and 0 are in it, ssLeft and
    // ssShift.
    c->FindMember(u"Keys")->SetValue(counter, TValue::FromOrdinal(nullptr, 9));
    EXPECT_TRUE(counter.Keys.Contains(ssShift));
    EXPECT_TRUE(counter.Keys.Contains(ssLeft));

    // The variant stays wrapped as a variant; it is not unpacked into a string value.
    const TValue v = MakeValue(Variant(String(u"text")));
    EXPECT_EQ(v.Kind(), TTypeKind::tkVariant);
    EXPECT_EQ(v.AsVariant().AsString(), u"text");
    // The type passed along marks 2.5 as a date, and the variant's type follows it instead of the
    // plain float storage.
    EXPECT_EQ(TValue::FromFloat(&DateTimeTypeInfo(), 2.5).AsVariant().VType(), varDate);

    auto twice = MakeRoutine(u"Twice", &Twice, { u"X" });
    EXPECT_EQ(StringToUTF8(twice->ToString()), "function Twice(X: Double): Double");
    ASSERT_NE(twice->RawSignature, nullptr);
    // The two type_info objects are compared by value; their addresses need not agree even for one
    // type.
    EXPECT_TRUE(*twice->RawSignature == typeid(double (*)(double)));
    std::vector<TValue> args { MakeValue(1.25) };
    EXPECT_EQ(twice->Invoke(nullptr, args).AsFloat(), 2.5);
    auto lambda = MakeRoutine(u"Hyp", [](double a, double b) { return std::hypot(a, b); });
    // The lambda is passed as an object, not as a function pointer, so there is no raw address and
    // the call goes through Invoke.
    EXPECT_EQ(lambda->RawCode, nullptr);
    args = { MakeValue(3.0), MakeValue(4.0) };
    EXPECT_EQ(lambda->Invoke(nullptr, args).AsFloat(), 5.0);
}
