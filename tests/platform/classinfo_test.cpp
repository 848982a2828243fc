/*
 * Describes a handful of sample types to the type registry and checks that lookups, member lists,
 * reads and writes through those descriptions agree with the C++ objects. The registry is shared
 * by the whole process and refuses a name that is taken, so the samples are registered once, by a
 * function that the tests call first. One class is held back from that function, and the last test
 * registers it to show that a member's type can become known after the member itself.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/core/datetime.h"
#include "platform/core/exceptions.h"
#include "platform/typeinfo/rttiregister.h"

using namespace plat;

namespace {

enum class TShapeStyle { ssBox, ssRound };

struct TOrigin {
    int32_t X = 0;
    int32_t Y = 0;
};

// The virtual base lets a class combine this interface with another virtual IInterface base and
// still hold a single IInterface.
class ISource : public virtual IInterface {
public:
    virtual int Count() = 0;
};

class TSource : public TInterfacedObject, public ISource {
public:
    int Count() override { return 7; }
};

class TShape : public TObject {
public:
    int32_t Width() const { return FWidth; }
    void SetWidth(int32_t v) { FWidth = v; }
    const String& Caption() const { return FCaption; }
    void SetCaption(const String& v) { FCaption = v; }
    TShapeStyle Style() const { return FStyle; }
    void SetStyle(TShapeStyle v) { FStyle = v; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool v) { FVisible = v; }
    TDateTime Created() const { return FCreated; }
    void SetCreated(TDateTime v) { FCreated = v; }
    TShape* Link() const { return FLink; }
    void SetLink(TShape* v) { FLink = v; }
    int64_t Id() const { return 1234567890123; }

    // These public members are registered as fields by address, while the private ones below are
    // reached as properties through their accessors.
    int32_t Tag = 0;
    std::vector<int32_t> Nums;
    IPtr<ISource> Source;
    TOrigin Origin;

private:
    int32_t FWidth = 0;
    String FCaption;
    TShapeStyle FStyle = TShapeStyle::ssBox;
    bool FVisible = false;
    TDateTime FCreated = 0;
    TShape* FLink = nullptr;
};

class TCircle : public TShape {
public:
    double Radius = 0;
    std::array<double, 2> Center {};
};

// Registered after TPlate, which names it.
class TLabel : public TObject { };

class TPlate : public TObject {
public:
    // Its class has no description yet when TPlate is registered, so the member's type has to be
    // found later.
    TLabel* Label = nullptr;
};

class TUnrelated : public TObject { };
// This class stays unregistered, which leaves TOrphan without a describable parent.
class TUnregisteredBase : public TObject { };
class TOrphan : public TUnregisteredBase { };

void RegisterSamples()
{
    // The initialiser of a local static runs once, so further calls do not register the same names
    // again.
    static const bool done = [] {
        // The names follow the enumerators' values from 0, so ssRound, with value 1, takes the
        // second name.
        RegisterEnumType<TShapeStyle>(u"TShapeStyle", { u"ssBox", u"ssRound" });
        RegisterType(typeid(ISource), std::make_unique<TClassInfo>(TTypeKind::tkInterface, u"ISource", nullptr));
        RegisterRecord<TOrigin>(u"TOrigin").Field(u"X", &TOrigin::X).Field(u"Y", &TOrigin::Y);
        // With one template argument the parent is TObject. Created names its type description
        // explicitly. Id passes a null setter, which makes it read-only, and is marked public
        // where the other members keep the published default.
        RegisterClass<TShape>(u"TShape")
            .Field(u"Tag", &TShape::Tag)
            .Property(u"Width", &TShape::Width, &TShape::SetWidth)
            .Property(u"Caption", &TShape::Caption, &TShape::SetCaption)
            .Property(u"Style", &TShape::Style, &TShape::SetStyle)
            .Property(u"Visible", &TShape::Visible, &TShape::SetVisible)
            .Property(u"Created", &TShape::Created, &TShape::SetCreated, &DateTimeTypeInfo())
            .Property(u"Link", &TShape::Link, &TShape::SetLink)
            .Property(u"Id", &TShape::Id, nullptr, nullptr, TMemberVisibility::mvPublic)
            .Field(u"Nums", &TShape::Nums)
            .Field(u"Origin", &TShape::Origin)
            .Field(u"Source", &TShape::Source);
        // The second template argument is the parent, which must have been registered by now.
        // Radius is plain data, but the pair of lambdas makes it a property, while Center remains
        // a field.
        RegisterClass<TCircle, TShape>(u"TCircle")
            .Property(
                u"Radius", [](const TCircle& c) { return c.Radius; }, [](TCircle& c, double v) { c.Radius = v; })
            .Field(u"Center", &TCircle::Center);
        RegisterClass<TPlate>(u"TPlate").Field(u"Label", &TPlate::Label);
        RegisterClass<TUnrelated>(u"TUnrelated");
        return true;
    }();
    (void)done;
}

// Keeps the order of the list, so a comparison with expected names checks the order as well.
std::vector<String> Names(const std::vector<const TMemberInfo*>& members)
{
    std::vector<String> out;
    for (const TMemberInfo* m : members)
        out.push_back(m->Name());
    return out;
}

} // namespace

TEST(ClassInfo, LookupAndInheritance)
{
    RegisterSamples();
    const TClassInfo* circle = FindClass(u"TCircle");
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle, ClassInfo<TCircle>());
    const TClassInfo* shape = circle->Parent();
    ASSERT_EQ(shape, FindClass(u"TShape"));
    EXPECT_EQ(shape->Parent(), FindClass(u"TObject"));
    EXPECT_EQ(shape->Parent()->Parent(), nullptr);

    EXPECT_TRUE(circle->InheritsFrom(shape));
    EXPECT_TRUE(circle->InheritsFrom(circle));
    EXPECT_TRUE(circle->InheritsFrom(u"TObject"));
    EXPECT_FALSE(shape->InheritsFrom(circle));
    EXPECT_FALSE(circle->InheritsFrom(ClassInfo<TUnrelated>()));

    // The object's own class, reached through a base reference.
    TCircle c;
    const TShape& asShape = c;
    // The lookup goes by the object's dynamic type: the reference is to TShape, the answer is
    // TCircle.
    EXPECT_EQ(ClassInfoOf(asShape), circle);
    TOrphan orphan;
    // A class without a description gives null, not the nearest registered ancestor, which here
    // would be TObject.
    EXPECT_EQ(ClassInfoOf(orphan), nullptr);

    // Names are unique over every kind of type; only classes are classes.
    EXPECT_EQ(FindClass(u"TShapeStyle"), nullptr);
    EXPECT_EQ(FindClass(u"TOrigin"), nullptr);
    EXPECT_EQ(FindTypeByName(u"TOrigin")->Kind(), TTypeKind::tkRecord);
    EXPECT_EQ(FindEnumTypeByName(u"Integer"), nullptr);
    EXPECT_EQ(FindTypeByName(u"Integer")->Kind(), TTypeKind::tkInteger);
    // The name already belongs to TShape. The refused call must leave TLabel unregistered, because
    // the last test registers it under its own name.
    EXPECT_THROW(RegisterClass<TLabel>(u"TShape"), EArgumentException);
    // The new name is free, but the enumeration already has a description under another one.
    EXPECT_THROW(RegisterEnumType<TShapeStyle>(u"TShapeStyle2", { u"a" }), EArgumentException);
    // The parent has no description to link to. The extra parentheses stop the macro from
    // splitting its arguments at the comma between the template arguments.
    EXPECT_THROW((RegisterClass<TOrphan, TUnregisteredBase>(u"TOrphan")), EArgumentException);
}

TEST(ClassInfo, MembersInDeclarationOrder)
{
    RegisterSamples();
    const TClassInfo& circle = *ClassInfo<TCircle>();
    // Properties: the ancestors' first; fields are members, not properties.
    EXPECT_EQ(Names(circle.Properties()),
        (std::vector<String> { u"Width", u"Caption", u"Style", u"Visible", u"Created", u"Link", u"Id", u"Radius" }));
    // Members() holds what the class itself declares, here Radius and Center; inherited members
    // are not counted, unlike in Properties().
    ASSERT_EQ(circle.Members().size(), 2u);
    EXPECT_EQ(circle.Members()[1]->Kind(), TMemberKind::mkField);
    // The search ignores case and climbs to the ancestors, and the member found still reports the
    // class that declared it.
    EXPECT_EQ(circle.FindMember(u"WIDTH")->Owner().Name(), u"TShape");
    EXPECT_EQ(circle.FindMember(u"Nothing"), nullptr);

    struct Case {
        const char16_t* member;
        TTypeKind kind;
        const char16_t* typeName;
    };
    const Case cases[] = {
        { u"Tag", TTypeKind::tkInteger, u"Integer" },
        { u"Caption", TTypeKind::tkString, u"string" },
        { u"Style", TTypeKind::tkEnumeration, u"TShapeStyle" },
        { u"Visible", TTypeKind::tkBoolean, u"Boolean" },
        { u"Created", TTypeKind::tkFloat, u"TDateTime" },
        { u"Link", TTypeKind::tkClass, u"TShape" },
        { u"Id", TTypeKind::tkInt64, u"Int64" },
        { u"Nums", TTypeKind::tkDynArray, u"TArray<Integer>" },
        { u"Origin", TTypeKind::tkRecord, u"TOrigin" },
        { u"Source", TTypeKind::tkInterface, u"ISource" },
        { u"Radius", TTypeKind::tkFloat, u"Double" },
        { u"Center", TTypeKind::tkArray, u"array[0..1] of Double" },
    };
    // The assertions stop the test before a null member or type is dereferenced.
    for (const Case& c : cases) {
        const TMemberInfo* m = circle.FindMember(c.member);
        ASSERT_NE(m, nullptr);
        ASSERT_NE(m->Type(), nullptr) << StringToUTF8(c.member);
        EXPECT_EQ(m->Type()->Kind(), c.kind) << StringToUTF8(c.member);
        EXPECT_EQ(m->Type()->Name(), c.typeName);
    }
    // Created and Radius share the kind tkFloat, so only the identity of the description tells a
    // date from a plain Double.
    EXPECT_EQ(circle.FindMember(u"Created")->Type(), &DateTimeTypeInfo());
    EXPECT_EQ(circle.FindMember(u"Nums")->Type()->ElementType(), FindTypeByName(u"Integer"));
    EXPECT_EQ(circle.FindMember(u"Center")->Type()->ArrayLength(), 2);
    EXPECT_EQ(circle.FindMember(u"Id")->Visibility(), TMemberVisibility::mvPublic);
    EXPECT_EQ(circle.FindMember(u"Width")->Visibility(), TMemberVisibility::mvPublished);
    EXPECT_FALSE(circle.FindMember(u"Id")->IsWritable());
}

TEST(ClassInfo, ReadsAndWritesThroughDescriptions)
{
    RegisterSamples();
    const TClassInfo& info = *ClassInfo<TCircle>();
    // The name must be one that TCircle declares or inherits, because the result is dereferenced
    // at once.
    auto member = [&](const char16_t* name) -> const TMemberInfo& { return *info.FindMember(name); };

    TCircle c;
    // This object keeps its defaults: it serves as a link target, as a source of null references,
    // and as a shape that is not a circle.
    TShape other;
    member(u"Width").SetValue(c, MakeValue<int32_t>(12));
    member(u"Caption").SetValue(c, MakeValue(String(u"round")));
    member(u"Style").SetValue(c, MakeValue(TShapeStyle::ssRound));
    member(u"Visible").SetValue(c, MakeValue(true));
    // A date travels as a floating-point number tagged with the date description, and reading it
    // back must return the same tag.
    member(u"Created").SetValue(c, TValue::FromFloat(&DateTimeTypeInfo(), EncodeDate(2024, 2, 29)));
    member(u"Link").SetValue(c, MakeValue<TShape*>(&other));
    member(u"Radius").SetValue(c, MakeValue(2.5));
    member(u"Tag").SetValue(c, MakeValue<int32_t>(-3));
    member(u"Nums").SetValue(c, MakeValue(std::vector<int32_t> { 1, 2 }));
    member(u"Center").SetValue(c, MakeValue(std::array<double, 2> { 0.5, -1 }));
    member(u"Origin").SetValue(c, MakeValue(TOrigin { 4, 5 }));
    member(u"Source").SetValue(c, MakeValue(IPtr<ISource>(new TSource)));
    EXPECT_EQ(c.Width(), 12);
    EXPECT_EQ(c.Caption(), u"round");
    EXPECT_EQ(c.Style(), TShapeStyle::ssRound);
    EXPECT_TRUE(c.Visible());
    EXPECT_EQ(c.Link(), &other);
    EXPECT_EQ(c.Radius, 2.5);
    EXPECT_EQ(c.Tag, -3);
    EXPECT_EQ(c.Nums, (std::vector<int32_t> { 1, 2 }));
    EXPECT_EQ(c.Center[1], -1.0);
    EXPECT_EQ(c.Origin.Y, 5);
    EXPECT_EQ(c.Source->Count(), 7);

    // Reading back, as a serialiser does: text of scalars, values carrying
    // the member's description.
    const std::pair<const char16_t*, const char16_t*> texts[] = {
        { u"Width", u"12" },
        { u"Caption", u"round" },
        { u"Style", u"ssRound" },
        { u"Visible", u"True" },
        { u"Radius", u"2.5" },
        { u"Id", u"1234567890123" },
        { u"Tag", u"-3" },
    };
    for (const auto& [name, text] : texts)
        EXPECT_EQ(member(name).GetValue(c).ToString(), text) << StringToUTF8(name);
    const TValue created = member(u"Created").GetValue(c);
    EXPECT_EQ(created.TypeInfo(), &DateTimeTypeInfo());
    EXPECT_EQ(created.AsFloat(), EncodeDate(2024, 2, 29));
    EXPECT_EQ(member(u"Link").GetValue(c).AsObject(), &other);
    // A null object or interface reference reads as an empty value; nothing was assigned to these
    // members of the second shape.
    EXPECT_TRUE(member(u"Link").GetValue(other).IsEmpty());
    EXPECT_TRUE(member(u"Source").GetValue(other).IsEmpty());
    EXPECT_EQ(ValueAs<IPtr<ISource>>(member(u"Source").GetValue(c))->Count(), 7);

    const TValue nums = member(u"Nums").GetValue(c);
    ASSERT_TRUE(nums.IsArray());
    EXPECT_EQ(nums.GetArrayLength(), 2);
    // Elements count from 0, so index 1 gives the second number, and index 2 of a two-element
    // array throws.
    EXPECT_EQ(nums.GetArrayElement(1).AsInteger(), 2);
    EXPECT_EQ(nums.GetArrayElement(1).TypeInfo()->Name(), u"Integer");
    EXPECT_THROW(nums.GetArrayElement(2), EArgumentException);

    const TValue origin = member(u"Origin").GetValue(c);
    const TClassInfo& rec = *origin.TypeInfo()->AsClass();
    ASSERT_EQ(rec.Members().size(), 2u);
    // A record has no object to pass, so its members are read and written through the address of
    // its data.
    EXPECT_EQ(rec.Members()[0]->GetRecordValue(origin.RecordData()).AsInteger(), 4);
    TOrigin o;
    rec.Members()[1]->SetRecordValue(&o, MakeValue<int32_t>(9));
    EXPECT_EQ(o.Y, 9);

    // Faults: read-only, wrong value form, an object of another class, a
    // record member used on an object.
    EXPECT_THROW(member(u"Id").SetValue(c, MakeValue<int64_t>(1)), EPropertyError);
    // Text is not converted to a number, even where it would parse as one.
    EXPECT_THROW(member(u"Width").SetValue(c, MakeValue(String(u"12"))), EInvalidCast);
    // 1 shifted left by 40 is 1099511627776, too large for 32 bits; it is refused, not cut down to
    // its low half.
    EXPECT_THROW(member(u"Width").SetValue(c, MakeValue<int64_t>(int64_t(1) << 40)), EInvalidCast);
    EXPECT_THROW(member(u"Origin").SetValue(c, MakeValue<int32_t>(1)), EInvalidCast);
    TUnrelated stranger;
    // The object's class is checked before access, so a getter is not run on an object that lacks
    // the member. The next line does the same for a plain shape and a member of TCircle.
    EXPECT_THROW(member(u"Width").GetValue(stranger), EInvalidCast);
    EXPECT_THROW(member(u"Radius").GetValue(other), EInvalidCast);
    // The value is typed as TObject, so the refusal must come from looking at the object itself,
    // which is not a TShape.
    EXPECT_THROW(member(u"Link").SetValue(c, MakeValue<TObject*>(&stranger)), EInvalidCast);
    EXPECT_THROW(rec.Members()[0]->GetValue(c), EInvalidOperation);
}

TEST(ClassInfo, MemberTypeResolvedWhenRegisteredLater)
{
    RegisterSamples();
    // The same pointer is used before and after TLabel is registered, so its Type() must pick up
    // the new description.
    const TMemberInfo* label = ClassInfo<TPlate>()->FindMember(u"Label");
    // When the tests are repeated in one process TLabel is already registered, and the null check
    // no longer applies.
    if (!ClassInfo<TLabel>()) {
        EXPECT_EQ(label->Type(), nullptr); // not known yet
    }
    // The comma expression turns the registration into an initialiser that runs once; a second
    // registration would throw.
    static const bool once = (RegisterClass<TLabel>(u"TLabel"), true);
    (void)once;
    ASSERT_NE(label->Type(), nullptr);
    EXPECT_EQ(label->Type(), ClassInfo<TLabel>());
    TPlate plate;
    TLabel l;
    label->SetValue(plate, MakeValue(&l));
    EXPECT_EQ(label->GetValue(plate).AsObject(), &l);
}
