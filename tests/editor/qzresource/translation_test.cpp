/*
 * Checks that captions are replaced through a global table holding one XML word list per code
 * page, and that the standard button captions exist. Translate depends on both the global table
 * and the current system code page, so the fixture puts both back after each test.
 */
#include <gtest/gtest.h>

#include "platform/text/codepage.h"
#include "qzresource/qzresource.h"

namespace qz {
namespace {

using plat::String;

class Translation : public ::testing::Test {
protected:
    void SetUp() override { saved = plat::SystemCodePage(); }
    void TearDown() override
    {
        // A table left behind would break the check that Translate returns its input when there is
        // none.
        QzTranslationTable.reset();
        plat::SetSystemCodePage(saved);
    }
    int saved = 0;
};

TEST_F(Translation, LooksCaptionsUpByTheSystemLanguage)
{
    EXPECT_EQ(Translate(u"Edit footnote"), u"Edit footnote"); // no table
    QzTranslationTable = std::make_unique<TQzTranslationTable>();
    // A table without an entry for the code page gives null, not an error.
    EXPECT_EQ(FindTranslationNode(1252), nullptr);
    QzTranslationTable->Add(1252,
        std::make_unique<TQzXMLNode>(String(u"<language><item name=\"edit footnote\" value=\"Fu\u00dfnote "
                                            u"bearbeiten\"/><item name=\"Bold\" value=\"Fett\"/><item name=\"empty\"/>"
                                            u"</language>")));
    ASSERT_NE(FindTranslationNode(1252), nullptr);

    // Selects the 1252 list. The caption is lower-cased for the lookup, so "Edit footnote" finds
    // the key "edit footnote"; a caption without a match comes back unchanged.
    plat::SetSystemCodePage(1252);
    struct Case {
        const char16_t* Text;
        const char16_t* Result;
    } cases[] = {
        { u"Edit footnote", u"Fu\u00dfnote bearbeiten" },
        { u"Bold", u"Bold" }, // a key with capitals never matches
        { u"Empty", u"" }, // listed without a value
        { u"Italic", u"Italic" },
    };
    // The entries are the language node's children, or its element's
    // when the text is read into a document node.
    for (const Case& c : cases)
        EXPECT_EQ(Translate(c.Text), c.Result) << plat::StringToUTF8(c.Text);

    // No list was added for 1251, so the caption stays as it is although a table exists.
    plat::SetSystemCodePage(1251);
    EXPECT_EQ(Translate(u"Edit footnote"), u"Edit footnote");
}

TEST_F(Translation, SystemCaptionsOfTheStandardButtons)
{
    for (int id = 800; id <= 810; ++id)
        EXPECT_FALSE(SysString(id).empty()) << id;
    EXPECT_TRUE(SysString(42).empty());
    EXPECT_FALSE(TSysTranslate::SOk().empty());
    EXPECT_NE(TSysTranslate::SOk(), TSysTranslate::SCancel());
}

} // namespace
} // namespace qz
