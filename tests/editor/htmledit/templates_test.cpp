/*
 * Checks template variables from registration to the page. A variable tree given as XML is looked
 * up by dotted name, offered as a nested menu, and shown in place of a template's text by name,
 * caption or sample. Inside an xtemplate element a menu click or a function wrap rewrites the
 * template's text through the undo history.
 */
#include "editortest.h"
#include "qztemplates/template.h"

namespace qz::test {

namespace {

void RegisterCustomer(THtmlEditor& Ed)
{
    Ed.Templates->RegisterVariable(std::make_unique<TQzXMLNode>(
        u"<customer caption=\"Customer\"><name caption=\"Name\" sample=\"Smith\"/></customer>"));
}

} // namespace

TEST(EditorTemplates, FindVariable)
{
    TEditorFixture f;
    f.Show(u"<p>x</p>");
    RegisterCustomer(*f.Ed);
    // The argument list plays no part in the lookup: the path before the bracket finds the name
    // node.
    TQzXMLNode* n = f.Ed->Templates->FindVariable(u"customer.name(1, 2)");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->Tag(), u"name");
    EXPECT_EQ(f.Ed->Templates->FindVariable(u"customer.zip"), nullptr);
    f.Ed->Templates->Clear();
    EXPECT_EQ(f.Ed->Templates->FindVariable(u"customer.name"), nullptr);
}

TEST(EditorTemplates, MenuAndDisplayModes)
{
    TEditorFixture f;
    f.Show(u"<p>x</p>");
    RegisterCustomer(*f.Ed);
    TQzPopupItem menu;
    f.Ed->Templates->CreateMenu(menu);
    ASSERT_EQ(menu.Items.size(), 1u);
    EXPECT_EQ(menu.Items[0].Caption, u"Customer");
    ASSERT_EQ(menu.Items[0].Items.size(), 1u);
    EXPECT_EQ(menu.Items[0].Items[0].Caption, u"Name");
    // Only the leaf can be clicked; its parent merely opens the submenu and has no handler.
    EXPECT_TRUE(menu.Items[0].Items[0].OnClick != nullptr);
    EXPECT_TRUE(menu.Items[0].OnClick == nullptr);

    RegisterTemplateFunction(u"upper", [](const plat::String& Text) { return plat::UpperCase(Text); });
    struct TCase {
        TQzTemplateMode Mode;
        const char16_t* Param;
        const char16_t* Shown;
    } cases[] = {
        { qtmName, u"{{customer.name}}", u"customer.name" },
        { qtmCaption, u"{{customer.name}}", u"Customer.Name" },
        { qtmValue, u"{{customer.name}}", u"Smith" },
        { qtmCaption, u"{{#upper}}{{customer.name}}", u"upper(Customer.Name)" },
        { qtmCaption, u"{{customer.zip}}", u"{{customer.zip}}" },
    };
    // Caption mode joins the captions along the path and writes a function around them by name,
    // without applying it. The unregistered customer.zip comes back unchanged, braces included.
    for (const TCase& c : cases) {
        f.Ed->SetTemplateMode(c.Mode);
        EXPECT_EQ(f.Ed->DoGetParam(nullptr, c.Param), c.Shown) << plat::StringToUTF8(c.Param);
    }
}

TEST(EditorTemplates, InsideATemplateTheMenusReplaceAndWrap)
{
    TEditorFixture f;
    f.Show(u"<p>a <xtemplate>{{old}}</xtemplate> b</p>");
    RegisterCustomer(*f.Ed);
    const plat::String before = f.Html();
    TTextElement* t = f.Text(u"{{old}}");
    ASSERT_NE(t, nullptr);
    // Position 2 lies between the two opening braces, yet the click replaces the whole {{old}}
    // rather than inserting there.
    f.Ed->CarettoElement(t, 2, true, false);
    TQzPopupItem menu;
    f.Ed->Templates->CreateMenu(menu);
    menu.Items[0].Items[0].OnClick(menu.Items[0].Items[0]);
    EXPECT_NE(f.Html().find(u"<xtemplate>{{customer.name}}</xtemplate>"), plat::String::npos) << plat::StringToUTF8(f.Html());
    // The text is looked up again because the click changed the template's content.
    f.Ed->CarettoElement(f.Text(u"{{customer"), 2, true, false);
    f.Ed->Templates->WrapFunction(u"upper");
    EXPECT_NE(f.Html().find(u"<xtemplate>{{#upper}}{{customer.name}}{{/upper}}</xtemplate>"), plat::String::npos);
    // Both were changes of the tree with their undo steps.
    f.Ed->Undo();
    f.Ed->Undo();
    EXPECT_EQ(f.Html(), before);
}

} // namespace qz::test
