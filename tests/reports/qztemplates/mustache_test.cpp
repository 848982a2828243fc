// The forms shared with Mustache, compared with what Mustache.js renders
// (tests/data/templates/mustache: cases.js, record.js, recorded.xml). The
// cases marked deliberate differ by design and must keep differing.

#include <gtest/gtest.h>

#include <memory>

#include "qz_test_data.h"
#include "qztemplates/qztemplates.h"
#include "qzutils/textfiles.h"

using namespace qz;
using plat::String;

namespace {

TEST(MustacheFixtures, SharedFormsAgreeAndDeliberateOnesDiffer)
{
    auto cases = TQzXMLNode::CreateFromFile(plat::U(QZ_TEST_DATA "/templates/mustache/recorded.xml"), THtmlEncoding::heUTF8);
    int shared = 0, deliberate = 0;
    for (int i = 0; i < cases->Count(); ++i) {
        TQzXMLNode* c = cases->GetNode(i);
        if (c->Tag() != u"case")
            continue;
        TQzXMLNode context(c->GetAttribute(u"xml"));
        TQzTemplate t(c->GetAttribute(u"template"));
        t.SetVariable(u".", &context);
        const String ours = t.Render();
        const std::string name = plat::StringToUTF8(c->GetAttribute(u"name"));
        if (c->HasAttribute(u"deliberate")) {
            ++deliberate;
            EXPECT_NE(ours, c->GetAttribute(u"mustache")) << name << " now agrees with Mustache";
        } else {
            ++shared;
            EXPECT_EQ(ours, c->GetAttribute(u"mustache")) << name;
        }
    }
    EXPECT_GT(shared, 0);
    EXPECT_GT(deliberate, 0);
}

} // namespace
