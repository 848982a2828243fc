/*
 * Exercises the conversion of objects and records into XML nodes, using small sample types whose
 * members are described to the runtime type registry by hand. Each test first calls Describe,
 * because the writer finds members through those registrations and not through the C++
 * declarations. It then fills a node from a sample value and compares the generated text or single
 * attributes with fixed expectations. The default member values of the samples are therefore part
 * of the expected strings, and changing one means changing the other.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/datetime.h"
#include "platform/typeinfo/rttiregister.h"
#include "qzxml/qzxml.h"

namespace {

using plat::String;
using qz::TQzXMLNode;

enum class TTint { tiRed, tiDarkBlue };

struct TSpot {
    int X = 0;
    int Y = 0;
    TTint Tint = TTint::tiDarkBlue;
};

class IProbe : public virtual plat::IInterface { };

class TProbe : public plat::TInterfacedObject, public IProbe { };

class TPart : public plat::TObject {
public:
    String Label = u"p";
    int Qty = 2;
    // Plain pointer that owns nothing; the tests point it at a local object.
    TPart* Next = nullptr;
};

class TShape : public plat::TObject {
public:
    int Width = 10;
    // Larger than 4294967295, so a getter or writer that narrowed to 32 bits would change the
    // text.
    int64_t Big = 5000000000;
    // Created, Day and At share one C++ type. The type info passed at registration selects the
    // format: 2024-03-05T06:07:08, 2024-03-05 or 06:07:08.
    plat::TDateTime Created = plat::EncodeDate(2024, 3, 5) + plat::EncodeTime(6, 7, 8, 0);
    plat::TDateTime Day = plat::EncodeDate(2024, 3, 5);
    plat::TDateTime At = plat::EncodeTime(6, 7, 8, 0);
    double Ratio = 0.5;
    TTint Tint = TTint::tiDarkBlue;
    bool Visible = true;
    String Title = u"T";
    String Empty;
    char16_t Initial = u'I';
    std::vector<int32_t> Nums { 1, 2 };
    // Only X and Y are given, so Tint keeps its default tiDarkBlue and appears as such in the SPOT
    // element.
    TSpot Spot { 1, 2 };
    TPart* Part = nullptr;
    plat::IPtr<IProbe> Probe;
    // Registered as private; the value 7 must not show up in the output.
    int Secret = 7;
};

class TOdd : public plat::TObject {
public:
    int Before = 1;
};

class TCircle : public TShape {
public:
    int Radius = 3;
};

// The sample classes, described once per process.
void Describe()
{
    // A static local is initialised once, so every test can call Describe, in any order or alone,
    // without registering the types twice.
    static const bool done = [] {
        plat::RegisterEnumType<TTint>(u"TTint", { u"tiRed", u"tiDarkBlue" });
        plat::RegisterRecord<TSpot>(u"TSpot")
            .Field(u"X", &TSpot::X)
            .Field(u"Y", &TSpot::Y)
            .Field(u"Tint", &TSpot::Tint);
        plat::RegisterType(typeid(IProbe),
            std::make_unique<plat::TClassInfo>(plat::TTypeKind::tkInterface, String(u"IProbe"), nullptr));
        plat::RegisterClass<TPart>(u"TPart")
            .Field(u"Label", &TPart::Label)
            .Field(u"Qty", &TPart::Qty)
            .Field(u"Next", &TPart::Next);
        plat::TClassRegistration<TShape> shape = plat::RegisterClass<TShape>(u"TShape");
        shape.Field(u"Width", &TShape::Width)
            .Field(u"Secret", &TShape::Secret, nullptr, plat::TMemberVisibility::mvPrivate)
            .Property(
                u"Big", [](const TShape& s) { return s.Big; }, nullptr)
            .Property(
                u"Created", [](const TShape& s) { return s.Created; }, nullptr, &plat::DateTimeTypeInfo())
            .Property(
                u"Day", [](const TShape& s) { return s.Day; }, nullptr, &plat::DateTypeInfo())
            .Property(
                u"At", [](const TShape& s) { return s.At; }, nullptr, &plat::TimeTypeInfo())
            .Property(
                u"Ratio", [](const TShape& s) { return s.Ratio; }, nullptr)
            .Property(
                u"Tint", [](const TShape& s) { return s.Tint; }, nullptr)
            .Property(
                u"Visible", [](const TShape& s) { return s.Visible; }, nullptr)
            .Property(
                u"Title", [](const TShape& s) { return s.Title; }, nullptr)
            .Property(
                u"Empty", [](const TShape& s) { return s.Empty; }, nullptr)
            .Property(
                u"Initial", [](const TShape& s) { return s.Initial; }, nullptr)
            .Property(
                u"Nums", [](const TShape& s) { return s.Nums; }, nullptr)
            .Property(
                u"Spot", [](const TShape& s) { return s.Spot; }, nullptr)
            .Property(
                u"Part", [](const TShape& s) { return s.Part; }, nullptr)
            .Property(
                u"Probe", [](const TShape& s) { return s.Probe; }, nullptr);
        // A set-typed property is never written.
        static const plat::TTypeInfo& options = plat::RegisterNamedType(std::make_unique<plat::TTypeInfo>(
            plat::TTypeKind::tkSet, String(u"TOptions"), plat::EnumTypeInfo<TTint>()));
        // The getter ignores its object and returns a constant. It can use options without a
        // capture because that reference has static storage.
        shape.Info().AddMember(
            plat::TMemberKind::mkProperty, u"Options", &options, nullptr,
            [](const void*) { return plat::TValue::FromOrdinal(&options, 3); }, nullptr,
            plat::TMemberVisibility::mvPublished);
        // Naming TShape as the base is what links its members to TCircle, whose own registration
        // adds just Radius.
        plat::RegisterClass<TCircle, TShape>(u"TCircle").Field(u"Radius", &TCircle::Radius);
        return true;
    }();
    (void)done;
}

std::string Utf8(const String& s)
{
    return plat::StringToUTF8(s);
}

TEST(XMLFromObjects, MembersOfTheClassAndItsBases)
{
    Describe();
    TCircle c;
    TQzXMLNode n;
    // With the third argument false the node itself is filled and returned, and the empty name
    // yields the tag Object.
    EXPECT_EQ(n.AddObject(c, u"", false, false, true), &n);
    // Attributes are expected in alphabetical order, not registration order: RADIUS from TCircle
    // sits between INITIAL and RATIO from TShape. The array and the record become child elements.
    EXPECT_EQ(Utf8(n.Code()),
        "<Object AT=\"06:07:08\" BIG=\"5000000000\" CREATED=\"2024-03-05T06:07:08\" DAY=\"2024-03-05\" EMPTY=\"\""
        " INITIAL=\"I\" RADIUS=\"3\" RATIO=\"0.5\" TINT=\"TIDARKBLUE\" TITLE=\"T\" VISIBLE=\"TRUE\" WIDTH=\"10\">"
        "<NUMS><INTEGER V=\"1\"/><INTEGER V=\"2\"/></NUMS><SPOT TINT=\"TIDARKBLUE\" X=\"1\" Y=\"2\"/></Object>");

    TQzXMLNode asIs(u"<keep/>");
    // Here the third argument is true, so a new child is added and the existing keep node retains
    // its tag. The last argument is false, which leaves names and values in their registered case.
    TQzXMLNode* child = asIs.AddObject(c, u"shape", true, false, false);
    EXPECT_EQ(child->Parent(), &asIs);
    EXPECT_EQ(child->GetAttribute(u"Tint"), u"tiDarkBlue");
    EXPECT_EQ(child->GetAttribute(u"Visible"), u"True");
    EXPECT_EQ(child->NodebyName(u"Nums/INTEGER")->GetAttribute(u"V"), u"1");
    EXPECT_EQ(asIs.Tag(), u"keep");
}

TEST(XMLFromObjects, ObjectsAndInterfacesOnlyWithClassProp)
{
    Describe();
    // Declared before the shape that points to them, so they outlive it.
    TPart inner, part;
    part.Label = u"outer";
    part.Next = &inner;
    TShape s;
    s.Part = &part;
    s.Probe = plat::IPtr<IProbe>(new TProbe);

    std::unique_ptr<TQzXMLNode> without = qz::ObjectToXMLNode(s, false, true);
    EXPECT_EQ(without->NodebyName(u"PART"), nullptr);
    EXPECT_EQ(without->NodebyName(u"PROBE"), nullptr);

    std::unique_ptr<TQzXMLNode> with = qz::ObjectToXMLNode(s, true, true);
    const TQzXMLNode* p = with->NodebyName(u"PART");
    // Stops the test on null, since p is dereferenced next.
    ASSERT_NE(p, nullptr);
    // Next is set, yet no NEXT element is expected: object members are followed one level down and
    // no further, even with the flag on.
    EXPECT_EQ(Utf8(p->Code()), "<PART LABEL=\"outer\" QTY=\"2\"/>");
    // A non-null interface gives an empty element with no attributes.
    EXPECT_EQ(Utf8(with->NodebyName(u"PROBE")->Code()), "<PROBE/>");
    EXPECT_EQ(with->Tag(), u"Object");
}

TEST(XMLFromObjects, Records)
{
    Describe();
    TSpot spot { 4, 5, TTint::tiRed };
    TQzXMLNode n;
    // The record is passed as a bare address, so its class info must be supplied separately and
    // must match the type pointed to.
    n.AddRecord(&spot, *plat::ClassInfo<TSpot>(), u"spot", false, false);
    EXPECT_EQ(Utf8(n.Code()), "<spot TINT=\"TIRED\" X=\"4\" Y=\"5\"/>");
}

TEST(XMLFromObjects, UnknownArrayType)
{
    Describe();
    static const bool registered = [] {
        // An array type whose element type is not described.
        static const plat::TTypeInfo& odd = plat::RegisterNamedType(
            std::make_unique<plat::TTypeInfo>(plat::TTypeKind::tkDynArray, String(u"TOddArray")));
        plat::TClassRegistration<TOdd> r = plat::RegisterClass<TOdd>(u"TOdd");
        r.Field(u"Before", &TOdd::Before);
        // List is registered after Before, so Before has already been handled when the array is
        // reached.
        r.Info().AddMember(
            plat::TMemberKind::mkProperty, u"List", &odd, nullptr,
            [](const void*) { return plat::TValue::FromArray(&odd, {}); }, nullptr, plat::TMemberVisibility::mvPublic);
        return true;
    }();
    (void)registered;
    TOdd o;
    TQzXMLNode n;
    try {
        n.AddObject(o, u"odd", false, false, false);
        FAIL() << "nothing raised";
    } catch (const qz::EQzXML& e) {
        EXPECT_EQ(e.Message(), u"Unknown array type");
    }
    // The exception does not undo earlier work: the tag and the Before attribute remain on the
    // node.
    EXPECT_EQ(Utf8(n.Code()), "<odd Before=\"1\"/>");
}

} // namespace
