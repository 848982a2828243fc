#include <gtest/gtest.h>

#include "htmlpars/tree/elementclasses.h"
#include "htmlpars/tree/htmlnode.h"

using qz::NodeClassOf;
using qz::TElementClasses;
using qz::THtmlNode;
using qz::TQzNode;
using qz::TQzNodeClass;

namespace {

struct TDivNode : THtmlNode { };
struct TTextNode : THtmlNode { };
struct TAnyNode : THtmlNode { };
struct TOwnBase : THtmlNode { };

} // namespace

TEST(ElementClasses, TagsFoldToTheirEntryOrFallBack)
{
    TElementClasses reg;
    reg.RegisterElementClass(u"Div", NodeClassOf<TDivNode>());
    EXPECT_EQ(reg.Count(), 1);

    struct Case {
        const char16_t* tag;
        TQzNodeClass expected;
    } cases[] = {
        { u"div", NodeClassOf<TDivNode>() },
        { u"DIV", NodeClassOf<TDivNode>() },
        { u"dIv", NodeClassOf<TDivNode>() },
        // Only A-Z fold: a non-ASCII capital is looked up as it is.
        { u"D\u0130V", NodeClassOf<THtmlNode>() },
        { u"span", NodeClassOf<THtmlNode>() },
        { u"*", NodeClassOf<THtmlNode>() },
        { u"", nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(plat::StringToUTF8(c.tag));
        EXPECT_EQ(reg.GetElementClass(c.tag), c.expected);
    }

    reg.BaseClass = NodeClassOf<TOwnBase>();
    EXPECT_EQ(reg.GetElementClass(u"span"), NodeClassOf<TOwnBase>());
    reg.RegisterElementClass(u"*", NodeClassOf<TAnyNode>());
    reg.RegisterElementClass(u"", NodeClassOf<TTextNode>());
    EXPECT_EQ(reg.AnyTagClass, NodeClassOf<TAnyNode>());
    EXPECT_EQ(reg.TextClass, NodeClassOf<TTextNode>());
    EXPECT_EQ(reg.GetElementClass(u"span"), NodeClassOf<TAnyNode>());
    EXPECT_EQ(reg.GetElementClass(u"*"), NodeClassOf<TAnyNode>());
    EXPECT_EQ(reg.GetElementClass(u""), NodeClassOf<TTextNode>());
    EXPECT_EQ(reg.GetElementClass(u"DIV"), NodeClassOf<TDivNode>());
}

TEST(ElementClasses, RegisteringAgainReplaces)
{
    TElementClasses reg;
    reg.RegisterElementClass(u"div", NodeClassOf<TDivNode>());
    reg.RegisterElementClass(u"DIV", NodeClassOf<TAnyNode>());
    EXPECT_EQ(reg.Count(), 1); // the replaced entry is freed
    EXPECT_EQ(reg.GetElementClass(u"div"), NodeClassOf<TAnyNode>());

    reg.RegisterElementClass(u"*", NodeClassOf<TDivNode>());
    reg.RegisterElementClass(u"*", NodeClassOf<TAnyNode>());
    reg.RegisterElementClass(u"", NodeClassOf<TDivNode>());
    reg.RegisterElementClass(u"", NodeClassOf<TTextNode>());
    EXPECT_EQ(reg.Count(), 3);
    EXPECT_EQ(reg.AnyTagClass, NodeClassOf<TAnyNode>());
    EXPECT_EQ(reg.TextClass, NodeClassOf<TTextNode>());
}

namespace {

// A document-like root that answers its tree's classes from a registry.
struct TRegistryRoot : THtmlNode {
    static TElementClasses& Registry()
    {
        static TElementClasses reg;
        if (reg.Count() == 0) {
            reg.RegisterElementClass(u"div", NodeClassOf<TDivNode>());
            reg.RegisterElementClass(u"", NodeClassOf<TTextNode>());
        }
        return reg;
    }
    TQzNodeClass GetElementClass(plat::StringView Tag, TQzNode*) override { return Registry().GetElementClass(Tag); }
};

} // namespace

TEST(ElementClasses, TreesCreateTheRegisteredClasses)
{
    TRegistryRoot root;
    TQzNode* div = root.CreateChild(root.GetElementClass(u"DIV", nullptr));
    TQzNode* text = div->CreateChild(div->GetElementClass(u"", nullptr));
    TQzNode* p = div->CreateChild(div->GetElementClass(u"p", nullptr));
    EXPECT_NE(dynamic_cast<TDivNode*>(div), nullptr);
    EXPECT_NE(dynamic_cast<TTextNode*>(text), nullptr);
    EXPECT_EQ(typeid(*p), typeid(THtmlNode));
}
