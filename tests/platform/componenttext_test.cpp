// The text form of components: values of every kind, errors with their
// line, and reading into objects through their published properties.

#include <gtest/gtest.h>

#include "platform/text/componenttext.h"
#include "platform/typeinfo/rttiregister.h"

using namespace plat;

namespace {

// The text form refers to these values by their registered names, not by number.
enum TPanelAlign { paNone, paClient };

class TPanelThing : public TObject {
public:
    String Caption;
    int32_t Width = 0;
    int64_t Tag = 0;
    double Scale = 0;
    bool Flat = false;
    TPanelAlign Align = paNone;
};

// Needed before reading into objects. Parsing alone keeps class names as plain text, so the parser
// tests use TPanel without registering it.
void RegisterPanelThing()
{
    static const bool done = [] {
        RegisterEnumType<TPanelAlign>(u"TPanelAlign", { u"paNone", u"paClient" });
        // The data is public, but it is registered as properties because the reader works through
        // published properties.
        RegisterClass<TPanelThing>(u"TPanelThing")
            .Property(u"Caption", [](const TPanelThing& p) { return p.Caption; }, [](TPanelThing& p, String v) { p.Caption = v; })
            .Property(u"Width", [](const TPanelThing& p) { return p.Width; }, [](TPanelThing& p, int32_t v) { p.Width = v; })
            .Property(u"Tag", [](const TPanelThing& p) { return p.Tag; }, [](TPanelThing& p, int64_t v) { p.Tag = v; })
            .Property(u"Scale", [](const TPanelThing& p) { return p.Scale; }, [](TPanelThing& p, double v) { p.Scale = v; })
            .Property(u"Flat", [](const TPanelThing& p) { return p.Flat; }, [](TPanelThing& p, bool v) { p.Flat = v; })
            .Property(
                u"Align", [](const TPanelThing& p) { return p.Align; }, [](TPanelThing& p, TPanelAlign v) { p.Align = v; });
        return true;
    }();
    (void)done;
}

TEST(ComponentText, ParsesEveryKindOfValue)
{
    // A doubled quote stands for one quote, #13#10 adds a carriage return and line feed, and +
    // joins the pieces. The bracketed set separates its names with commas, the parenthesised list
    // only with a space.
    const TComponentText c = ParseComponentText(u"object Panel1: TPanel\n"
                                                u"  Caption = 'It''s'#13#10 + 'more'\n"
                                                u"  Left = -12\n"
                                                u"  Color = $00FF\n"
                                                u"  Scale = 1.5E2\n"
                                                u"  Font.Style = [fsBold, fsItalic]\n"
                                                u"  Items = ('a' 2)\n"
                                                u"  inherited Child: TButton\n"
                                                u"  end\n"
                                                u"end\n");
    EXPECT_EQ(c.Name, u"Panel1");
    EXPECT_EQ(c.ClassName, u"TPanel");
    // The child component is kept apart in Children, so it does not add to the six properties.
    ASSERT_EQ(c.Properties.size(), 6u);
    EXPECT_EQ(c.Properties[0].second.Text, u"It's\r\nmore");
    EXPECT_EQ(c.Properties[1].second.Int, -12);
    // The dollar sign marks hexadecimal, so $00FF gives 255.
    EXPECT_EQ(c.Properties[2].second.Int, 255);
    // An exponent or fraction makes the value a float: 1.5E2 is 150.
    EXPECT_EQ(c.Properties[3].second.Kind, TComponentValue::cvFloat);
    EXPECT_DOUBLE_EQ(c.Properties[3].second.Float, 150);
    // The dotted path stays one property name and is not split by the parser.
    EXPECT_EQ(c.Properties[4].first, u"Font.Style");
    EXPECT_EQ(c.Properties[4].second.Names, (std::vector<String> { u"fsBold", u"fsItalic" }));
    ASSERT_EQ(c.Properties[5].second.Items.size(), 2u);
    EXPECT_EQ(c.Properties[5].second.Items[1].Int, 2);
    ASSERT_EQ(c.Children.size(), 1u);
    EXPECT_EQ(c.Children[0].ClassName, u"TButton");
    // The name may be left out.
    EXPECT_EQ(ParseComponentText(u"object TPanel end").ClassName, u"TPanel");
}

TEST(ComponentText, BrokenTextNamesItsLine)
{
    const struct {
        const char16_t* Text;
        const char16_t* Message;
    } cases[] = {
        { u"thing X: T end", u"Line 1: \"object\" expected" },
        { u"object X: T\n  A = 'open\nend", u"Line 2: Unterminated string" },
        { u"object X: T\n  A 1\nend", u"Line 2: \"=\" expected" },
        { u"object X: T\n  A = 1\n", u"Line 3: \"end\" expected" },
        { u"object X: T end end", u"Line 1: Text after \"end\"" },
        { u"object X: T\n A = #99999\nend", u"Line 2: Invalid character code" },
    };
    for (const auto& c : cases) {
        try {
            ParseComponentText(c.Text);
            // This failure does not end the test, so the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const EParserError& e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
    }
}

TEST(ComponentText, ReadsPublishedPropertiesAndRefusesTheRest)
{
    RegisterPanelThing();
    TPanelThing p;
    // Tag's number needs more than 32 bits, so it checks that the reader keeps all 64. Scale shows
    // that a whole number is accepted for a floating-point property.
    ReadComponent(u"object P: TPanelThing\n Caption = 'x'\n Width = 40\n Tag = 12345678901\n Scale = 2\n"
                  u" Flat = True\n Align = paClient\nend",
        p);
    EXPECT_EQ(p.Caption, u"x");
    EXPECT_EQ(p.Width, 40);
    EXPECT_EQ(p.Tag, 12345678901);
    EXPECT_DOUBLE_EQ(p.Scale, 2);
    EXPECT_TRUE(p.Flat);
    EXPECT_EQ(p.Align, paClient);

    // Each message gives the component's name, followed by the property if one is at fault.
    // 99999999999 is a valid number but too large for the 32-bit Width, so it is refused like text
    // would be.
    const struct {
        const char16_t* Text;
        const char16_t* Message;
    } errors[] = {
        { u"object P: TPanelThing Height = 1 end", u"Error reading P.Height: Property Height does not exist" },
        { u"object P: TPanelThing Width = 'wide' end", u"Error reading P.Width: Invalid property value" },
        { u"object P: TPanelThing Width = 99999999999 end", u"Error reading P.Width: Invalid property value" },
        { u"object P: TPanelThing Align = paNowhere end", u"Error reading P.Align: Invalid property value" },
        { u"object P: TPanelThing object C: TPanelThing end end",
            u"Error reading P: Nested components are not supported" },
    };
    for (const auto& e : errors) {
        try {
            ReadComponent(e.Text, p);
            ADD_FAILURE() << "no error";
        } catch (const EReadError& x) {
            EXPECT_EQ(x.Message(), e.Message);
        }
    }
}

TEST(ComponentText, ANewComponentIsMadeOnlyByTheResolver)
{
    RegisterPanelThing();
    // The resolver decides which class names can be created; null means that it does not know the
    // name.
    auto resolve = [](StringView Name) -> std::unique_ptr<TObject> {
        return Name == u"TPanelThing" ? std::make_unique<TPanelThing>() : nullptr;
    };
    std::unique_ptr<TObject> made = ReadNewComponent(u"object P: TPanelThing Width = 3 end", resolve);
    // The dynamic cast proves the class, which makes the static cast on the next line valid.
    ASSERT_TRUE(dynamic_cast<TPanelThing*>(made.get()));
    EXPECT_EQ(static_cast<TPanelThing*>(made.get())->Width, 3);
    // A name that the resolver turns down gives a null result, not an exception.
    EXPECT_FALSE(ReadNewComponent(u"object P: TOther Width = 3 end", resolve));
}

} // namespace
