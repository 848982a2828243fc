// When transitions start, keep playing and stop, against Chromium's answers
// (tests/data/transitions/chromium.json, recorded by
// scripts/oracle/record_transitions.py): the declaration after each change
// decides what is listed and how long a new transition takes, and an
// element that was or is not rendered animates nothing. The steps'
// clock is stepped by hand, as the recorder pauses Chromium's.

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "docs.h"
#include "platform/core/streams.h"
#include "qzxml/xmlnode.h"

namespace qz::test {
namespace {

std::unique_ptr<TQzXMLNode> ReadFixture()
{
    const std::string file = TestDataFolder() + "/transitions/chromium.json";
    auto root = TQzXMLNode::CreatefromJSON(plat::UTF8ToString(plat::ReadFileBytes(plat::U(file))));
    if (root->GetAttribute(u"recorder") != u"chromium")
        ADD_FAILURE() << file << " is no fixture of the Chromium recorder";
    return root;
}

int Number(const plat::String& Text)
{
    return std::stoi(U8(Text));
}

// The watched property's value as the style reads it, transitions included.
float ValueOf(TElement& E, plat::StringView Property)
{
    TElementStyle& s = *E.Style();
    if (Property == u"width")
        return s.Width().AsPixels();
    if (Property == u"opacity")
        return s.Opacity();
    if (Property == u"border-top-width")
        return s.BorderTopWidth().AsPixels();
    ADD_FAILURE() << "no reader for " << U8(Property);
    return 0;
}

// A watched colour, ARGB: the fixture writes its channels in hex.
uint32_t ColorOf(TElement& E, plat::StringView Property)
{
    if (Property == u"border-top-color")
        return E.Style()->BorderTopColor();
    ADD_FAILURE() << "no reader for " << U8(Property);
    return 0;
}

// Each channel within one step: the two round the half-way values apart.
void ExpectColor(uint32_t Ours, uint32_t Chromium)
{
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = int((Ours >> shift) & 0xFF), b = int((Chromium >> shift) & 0xFF);
        EXPECT_LE(std::abs(a - b), 1) << std::hex << Ours << " against " << Chromium;
    }
}

TEST(TransitionOracle, StartsKeepsAndStopsAsChromium)
{
    const auto fixture = ReadFixture();
    const TQzXMLNode* cases = fixture->NodebyName(u"cases");
    ASSERT_TRUE(cases && cases->Count() > 0);
    for (int i = 0; i < cases->Count(); ++i) {
        const TQzXMLNode& c = *cases->Nodes(i);
        SCOPED_TRACE(U8(c.GetAttribute(u"name")));
        auto doc = MakeDoc(c.GetAttribute(u"html"));
        doc->RecalcStyles();
        TElement& e = ById(*doc, "e");
        const TQzXMLNode& steps = *c.NodebyName(u"steps");
        for (int s = 0; s < steps.Count(); ++s) {
            const TQzXMLNode& step = *steps.Nodes(s);
            if (step.HasAttribute(u"wait")) {
                doc->Animate(Number(step.GetAttribute(u"wait")));
                continue;
            }
            // "e=b;p=": #e gets the class b, #p none.
            const plat::String spec = step.GetAttribute(u"classes");
            for (size_t start = 0; start < spec.size();) {
                const size_t end = std::min(spec.find(u';', start), spec.size());
                const plat::String kv = spec.substr(start, end - start);
                const size_t eq = kv.find(u'=');
                ById(*doc, U8(kv.substr(0, eq))).SetStyleClass(kv.substr(eq + 1));
                start = end + 1;
            }
            doc->RecalcStyles();
        }
        const TQzXMLNode* running = c.NodebyName(u"running");
        const int count = running ? running->Count() : 0;
        EXPECT_EQ(doc->AnimationCount(), count);
        for (int r = 0; r < count; ++r) {
            const plat::String name = running->Nodes(r)->Content();
            const TCSSTransition* t = e.Style()->FindTransition(name);
            EXPECT_TRUE(t && t->Running) << U8(name) << " plays";
        }
        int at = 0;
        const TQzXMLNode& values = *c.NodebyName(u"values");
        for (int v = 0; v < values.Count(); ++v) {
            const TQzXMLNode& value = *values.Nodes(v);
            const int time = Number(value.GetAttribute(u"at"));
            if (time != at) {
                doc->Animate(time - at);
                at = time;
            }
            const plat::String property = value.GetAttribute(u"property");
            SCOPED_TRACE(U8(property) + " at " + std::to_string(time) + " ms");
            const std::string expected = U8(value.GetAttribute(u"value"));
            if (property.ends_with(u"color"))
                ExpectColor(ColorOf(e, property), uint32_t(std::stoul(expected, nullptr, 16)));
            else
                EXPECT_NEAR(ValueOf(e, property), std::stod(expected), 0.01);
        }
    }
}

} // namespace
} // namespace qz::test
