/*
 * Turns the described members of an object or record into attributes and child elements of an XML
 * node. AddObject and AddRecord pick the receiving node and a mode, then hand each member list to
 * WriteMembers, which filters the members, reads them through a caller-supplied function and
 * passes each value to WriteValue. WriteValue picks the XML form by type kind and calls back into
 * WriteMembers, itself or AddObject for nested data, so output is depth-first in member order. The
 * mode travels unchanged through arrays, records and interfaces, while a nested object starts
 * again with a mode of its own.
 */
#include "platform/typeinfo/rttivalue.h"
#include "platform/typeinfo/typeinfo.h"
#include "qzxml/xmlnode.h"

// Writing the members of described objects and records into XML nodes.
// Interface members are read with the interface pointer (IInterface*) as
// their instance, the way records are read with the record's address.

namespace qz {

namespace {

using plat::TTypeKind;

// Letter case of enumeration and Boolean values. AddObject uses AsIs or ASCII, AddRecord uses
// Locale; member names are upper-cased by the ASCII rule in both.
enum class TEnumCase : uint8_t { AsIs, ASCII, Locale };

struct TMode {
    bool ClassProp;
    bool UpperNames;
    TEnumCase EnumCase;
};

bool Shown(const plat::TMemberInfo& M)
{
    return M.Visibility() == plat::TMemberVisibility::mvPublic
        || M.Visibility() == plat::TMemberVisibility::mvPublished;
}

void PutAttr(TQzXMLNode& N, const plat::String& Name, const plat::String& Value)
{
    // An empty value is written too.
    if (!N.Attributes())
        N.CreateAttributes();
    N.SetAttr(Name, Value);
}

void WriteValue(
    TQzXMLNode& N, const plat::String& Name, const plat::TValue& V, const plat::TTypeInfo* Type, const TMode& Mode);

// The fields with a known type, then the readable properties, public or
// published, that Info itself declares.
template <class Read>
void WriteMembers(TQzXMLNode& N, const plat::TClassInfo& Info, Read&& ReadValue, const TMode& Mode)
{
    const auto name
        = [&](const plat::TMemberInfo& m) { return Mode.UpperNames ? plat::UpperCaseASCII(m.Name()) : m.Name(); };
    // Two passes over the same list put fields before properties, however the two are mixed in the
    // declaration.
    for (const auto& m : Info.Members())
        if (m->Kind() == plat::TMemberKind::mkField && m->Type() && Shown(*m))
            WriteValue(N, name(*m), ReadValue(*m), m->Type(), Mode);
    for (const auto& m : Info.Members())
        if (m->Kind() == plat::TMemberKind::mkProperty && m->IsReadable() && Shown(*m))
            WriteValue(N, name(*m), ReadValue(*m), m->Type(), Mode);
}

void WriteValue(
    TQzXMLNode& N, const plat::String& Name, const plat::TValue& V, const plat::TTypeInfo* Type, const TMode& Mode)
{
    // A property may come without a declared type, since the property pass does not test for one;
    // the value's own type then decides. With neither, nothing is written.
    if (!Type)
        Type = V.TypeInfo();
    if (!Type)
        return;
    switch (Type->Kind()) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkInt64: PutAttr(N, Name, plat::IntToStr(V.AsInt64())); break;
    case TTypeKind::tkEnumeration:
    case TTypeKind::tkBoolean: {
        plat::String s = V.ToString();
        if (Mode.EnumCase == TEnumCase::ASCII)
            s = plat::UpperCaseASCII(s);
        else if (Mode.EnumCase == TEnumCase::Locale)
            s = plat::UpperCase(s);
        PutAttr(N, Name, s);
        break;
    }
    case TTypeKind::tkFloat:
        // The date and time types are recognised by the address of their description, so another
        // floating type goes out as a plain number.
        if (Type == &plat::DateTimeTypeInfo())
            N.SetDateTime(Name, V.AsFloat());
        else if (Type == &plat::DateTypeInfo())
            N.SetDate(Name, V.AsFloat());
        else if (Type == &plat::TimeTypeInfo())
            N.SetTime(Name, V.AsFloat());
        else
            PutAttr(N, Name, plat::FloatToStr(V.AsFloat()));
        break;
    case TTypeKind::tkClass:
        // Passing False for ClassProp makes the nested object skip its own object and interface
        // members. Two objects that refer to each other therefore end after one level. A nil
        // object leaves no element.
        if (Mode.ClassProp)
            if (const plat::TObject* o = V.AsObject())
                N.AddObject(*o, Name, true, false, true);
        break;
    case TTypeKind::tkArray:
    case TTypeKind::tkDynArray: {
        const plat::TTypeInfo* element = Type->ElementType();
        // Tested before Add, so the exception leaves no empty list element behind; members written
        // earlier stay in the node.
        if (!element)
            throw EQzXML(u"Unknown array type");
        TQzXMLNode* list = N.Add(Name);
        const plat::String elementTag = plat::UpperCaseASCII(element->Name());
        // An array Sizes holding 3 and 5, with an element type named Integer, becomes a Sizes
        // element with two INTEGER children, V="3" and V="5". Elements that are records or arrays
        // get a child element V instead of the attribute.
        for (int i = 0; i < V.GetArrayLength(); ++i)
            WriteValue(*list->Add(elementTag), u"V", V.GetArrayElement(i), element, Mode);
        break;
    }
    case TTypeKind::tkRecord: {
        TQzXMLNode* child = N.Add(Name);
        if (const plat::TClassInfo* info = Type->AsClass())
            WriteMembers(
                *child, *info, [&](const plat::TMemberInfo& m) { return m.GetRecordValue(V.RecordData()); }, Mode);
        break;
    }
    case TTypeKind::tkInterface: {
        if (!Mode.ClassProp)
            break;
        // Added before the nil test, so a nil interface still leaves an empty element, unlike a
        // nil object.
        TQzXMLNode* child = N.Add(Name);
        const plat::IPtr<plat::IInterface> intf = V.AsInterface();
        if (const plat::TClassInfo* info = Type->AsClass(); info && intf)
            WriteMembers(
                *child, *info, [&](const plat::TMemberInfo& m) { return m.GetRecordValue(intf.get()); }, Mode);
        break;
    }
    case TTypeKind::tkString:
    case TTypeKind::tkChar:
    case TTypeKind::tkVariant: PutAttr(N, Name, V.ToString()); break;
    default: break; // sets, methods, class references, pointers, procedures
    }
}

} // namespace

TQzXMLNode* TQzXMLNode::ReceivingNode(plat::StringView TagName, bool AsChild)
{
    if (AsChild)
        return Add(TagName.empty() ? plat::StringView(u"Object") : TagName);
    // TagName may be a view of this node's own tag, as when ObjectToXMLNode passes it, so a String
    // is built from it before SetTag runs.
    if (!TagName.empty())
        SetTag(plat::String(TagName));
    else if (Tag().empty())
        SetTag(u"Object");
    return this;
}

TQzXMLNode* TQzXMLNode::AddObject(
    const plat::TObject& O, plat::StringView TagName, bool AsChild, bool ClassProp, bool UpperCaseName)
{
    TQzXMLNode* n = ReceivingNode(TagName, AsChild);
    const TMode mode { ClassProp, UpperCaseName, UpperCaseName ? TEnumCase::ASCII : TEnumCase::AsIs };
    // Walks from the object's own class up to its bases, so a class's fields and properties both
    // precede those of its parent.
    for (const plat::TClassInfo* c = plat::ClassInfoOf(O); c; c = c->Parent())
        WriteMembers(
            *n, *c, [&](const plat::TMemberInfo& m) { return m.GetValue(O); }, mode);
    return n;
}

TQzXMLNode* TQzXMLNode::AddRecord(
    const void* R, const plat::TTypeInfo& RecTypeInfo, plat::StringView TagName, bool AsChild, bool ClassProp)
{
    TQzXMLNode* n = ReceivingNode(TagName, AsChild);
    const TMode mode { ClassProp, true, TEnumCase::Locale };
    // R must point to a record of exactly this type, as members are read straight from that
    // address. A type without a member description yields the receiving node with nothing added.
    if (const plat::TClassInfo* info = RecTypeInfo.AsClass())
        WriteMembers(
            *n, *info, [&](const plat::TMemberInfo& m) { return m.GetRecordValue(R); }, mode);
    return n;
}

std::unique_ptr<TQzXMLNode> ObjectToXMLNode(const plat::TObject& O, bool ClassProp, bool UpperCaseName)
{
    auto node = std::make_unique<TQzXMLNode>();
    ObjectToXMLNode(O, ClassProp, *node, UpperCaseName);
    return node;
}

TQzXMLNode* ObjectToXMLNode(const plat::TObject& O, bool ClassProp, TQzXMLNode& Node, bool UpperCaseName)
{
    return Node.AddObject(O, Node.Tag(), false, ClassProp, UpperCaseName);
}

} // namespace qz
