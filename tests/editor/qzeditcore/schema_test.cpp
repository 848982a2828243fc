/*
 * Checks which child tags the editor's schema lets a parent node take. One inline XSD feeds
 * TQzEditorSchema, a helper builds a parent with its present children, and CanAddTag is asked
 * about one more tag. The answer depends on the parent's declared model and on the children it
 * already holds; the error test separates failures on loading from failures on asking.
 */
#include <gtest/gtest.h>

#include "htmlpars/tree/htmlnode.h"
#include "platform/core/exceptions.h"
#include "qzeditcore/qzeditcore.h"
#include "qzxml/xmlnode.h"

namespace qz {
namespace {

using plat::String;

// The text is well-formed, so it loads although section names an undefined group, self refers to
// itself and dl's maxOccurs is no number. These matter only once a parent of that name is queried.
const char16_t* kSchema = uR"(<?xml version="1.0"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:element name="ul"><xs:complexType><xs:choice><xs:element ref="li"/></xs:choice></xs:complexType></xs:element>
  <xs:element name="ol"><xs:complexType><xs:choice maxOccurs="2"><xs:element ref="li"/></xs:choice></xs:complexType></xs:element>
  <xs:element name="figure"><xs:complexType><xs:sequence><xs:element ref="caption" maxOccurs="1"/><xs:element ref="img"/></xs:sequence></xs:complexType></xs:element>
  <xs:element name="div"><xs:complexType><xs:group ref="flow"/></xs:complexType></xs:element>
  <xs:element name="section"><xs:complexType><xs:group ref="missing"/></xs:complexType></xs:element>
  <xs:element name="span"/>
  <xs:element name="UL"><xs:complexType><xs:choice><xs:element ref="x"/></xs:choice></xs:complexType></xs:element>
  <xs:element name="dl"><xs:complexType><xs:choice maxOccurs="many"><xs:element ref="dt"/></xs:choice></xs:complexType></xs:element>
  <xs:element name="loop"><xs:complexType><xs:group ref="self"/></xs:complexType></xs:element>
  <xs:group name="flow"><xs:choice><xs:element ref="p"/><xs:element ref="b"/></xs:choice></xs:group>
  <xs:group name="self"><xs:choice><xs:group ref="self"/></xs:choice></xs:group>
</xs:schema>)";

// A parent element with the given children.
std::unique_ptr<THtmlNode> Parent(const char16_t* tag, std::initializer_list<const char16_t*> children = {})
{
    auto p = std::make_unique<THtmlNode>(String(tag));
    // The new nodes are handed to the parent as raw pointers, and nothing here deletes them.
    for (const char16_t* c : children)
        p->AddNode(new THtmlNode(String(c)));
    return p;
}

TEST(EditorSchema, DecidesByTheParentsContentModel)
{
    const TQzEditorSchema s(kSchema);
    struct Case {
        std::unique_ptr<THtmlNode> Parent;
        const char16_t* Tag;
        bool Allowed;
    };
    Case cases[] = {
        { Parent(u"ul"), u"li", true },
        { Parent(u"ul"), u"p", false },
        { Parent(u"div"), u"p", true }, // the group's choice decides
        { Parent(u"div"), u"li", false },
        { Parent(u"p"), u"anything", true }, // undeclared parent
        { Parent(u"span"), u"b", true }, // a declaration without a model
        { Parent(u"ol", { u"li" }), u"li", true },
        { Parent(u"ol", { u"li", u"li" }), u"li", false }, // full, whatever the tag
        { Parent(u"ol", { u"li", u"li" }), u"p", false },
        { Parent(u"figure"), u"caption", true },
        { Parent(u"figure", { u"caption" }), u"caption", false },
        { Parent(u"figure", { u"caption" }), u"img", true },
        { Parent(u"figure"), u"p", false }, // not in the sequence
        { Parent(u"section"), u"p", false }, // a missing group refuses
        { Parent(u"loop"), u"p", false }, // a group naming itself ends
    };
    // Taken by reference because a Case holds a unique_ptr and cannot be copied. For ol the limit
    // is 2: one li leaves room, two refuse a third.
    for (Case& c : cases)
        EXPECT_EQ(s.CanAddTag(c.Parent.get(), c.Tag), c.Allowed)
            << plat::StringToUTF8(c.Parent->Tag()) << " " << plat::StringToUTF8(c.Tag);
    // Tags compare case-sensitively: "UL" does not constrain "ul"'s "x".
    EXPECT_FALSE(s.CanAddTag(Parent(u"ul").get(), u"x"));
    // The temporary parent lives until the end of the full expression, so the pointer from get()
    // stays valid during the call.
    EXPECT_TRUE(s.CanAddTag(Parent(u"UL").get(), u"x"));
}

TEST(EditorSchema, Errors)
{
    // The element is never closed, so the constructor itself throws.
    EXPECT_THROW(TQzEditorSchema(u"<xs:schema><xs:element></xs:schema>"), EQzXML);
    const TQzEditorSchema s(kSchema);
    // The same schema was loaded without an error just above; "many" is converted to a number only
    // when dl is asked about.
    EXPECT_THROW(s.CanAddTag(Parent(u"dl").get(), u"dt"), plat::EConvertError);
}

} // namespace
} // namespace qz
