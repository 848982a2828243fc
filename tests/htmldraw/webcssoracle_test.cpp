// The CSS of today's documentation pages against Chromium: linked sheets in
// several encodings, logical properties, comparison functions, media
// features and presentational attributes, as Chromium computed them for
// the same files (tests/data/webcss/chromium.json, recorded by
// scripts/oracle/record_webcss.py).

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "docs.h"
#include "platform/core/streams.h"
#include "qzutils/textfiles.h"
#include "qzxml/xmlnode.h"

namespace qz::test {
namespace {

// Scrolling boxes get their bars (drawn by nobody) so that they scroll.
class THeadlessBarHost : public TQzDocumentHost {
public:
    std::unique_ptr<IQzScrollBar> CreateScrollBar(TElement*, bool Vertical) override
    {
        return std::make_unique<TQzHeadlessScrollBar>(Vertical);
    }
};

std::unique_ptr<TQzXMLNode> ReadFixture()
{
    const std::string file = TestDataFolder() + "/webcss/chromium.json";
    auto root = TQzXMLNode::CreatefromJSON(plat::UTF8ToString(plat::ReadFileBytes(plat::U(file))));
    if (root->GetAttribute(u"recorder") != u"chromium")
        ADD_FAILURE() << file << " is no fixture of the Chromium recorder";
    return root;
}

// A file's bytes: a sheet's characters each stand for one byte (so that a
// sheet not in UTF-8 can be written), a page is UTF-8.
std::string FileBytes(const plat::String& Name, const plat::String& Text)
{
    if (!Name.ends_with(u".css"))
        return plat::StringToUTF8(Text);
    std::string bytes;
    for (char16_t c : Text)
        bytes += char(uint8_t(c));
    return bytes;
}

// A computed value as Chromium writes it: a quoted string without its
// quotes, a length in pixels as its number.
std::string Unquoted(std::string S)
{
    if (S.size() >= 2 && S.front() == '"' && S.back() == '"')
        return S.substr(1, S.size() - 2);
    return S;
}

float Pixels(const std::string& S)
{
    return std::stof(S);
}

std::string Rgb(uint32_t Argb)
{
    return "rgb(" + std::to_string((Argb >> 16) & 0xFF) + ", " + std::to_string((Argb >> 8) & 0xFF) + ", "
        + std::to_string(Argb & 0xFF) + ")";
}

void ExpectProbe(TQzDocument& Doc, const TQzXMLNode& Probe)
{
    TElement& e = ById(Doc, U8(Probe.GetAttribute(u"id")));
    TElementStyle& s = *e.Style();
    const std::string want = U8(Probe.GetAttribute(u"value"));
    if (Probe.HasAttribute(u"before")) {
        ASSERT_TRUE(e.BeforeElement());
        EXPECT_EQ(U8(e.BeforeElement()->Content()), Unquoted(want));
        return;
    }
    const plat::TRectF box = DocRect(e);
    if (Probe.HasAttribute(u"left")) {
        EXPECT_NEAR(box.Left, Pixels(want), 0.5) << "left";
        return;
    }
    if (Probe.HasAttribute(u"top")) {
        // In the view, as Chromium's bounding rectangle is.
        EXPECT_NEAR(box.Top + Doc.FDocOffsetY, Pixels(want), 0.5) << "top of " << U8(Probe.GetAttribute(u"id"));
        return;
    }
    if (Probe.HasAttribute(u"height")) {
        EXPECT_NEAR(box.Bottom - box.Top, Pixels(want), 0.5) << "height";
        return;
    }
    if (Probe.HasAttribute(u"width")) {
        EXPECT_NEAR(box.Right - box.Left, Pixels(want), 0.5) << "width";
        return;
    }
    const plat::String prop = Probe.GetAttribute(u"prop");
    SCOPED_TRACE(U8(prop));
    if (prop == u"font-family")
        EXPECT_EQ(U8(s.FontFamily()), Unquoted(want));
    else if (prop == u"color")
        EXPECT_EQ(Rgb(s.TextColor()), want);
    else if (prop == u"font-size")
        EXPECT_NEAR(s.FontSize().AsPixels(), Pixels(want), 0.01);
    else if (prop == u"border-right-width")
        EXPECT_NEAR(s.BorderRightWidthPx(), Pixels(want), 0.01);
    else if (const TCSSPropRec* rec = FindCSSProp(prop))
        EXPECT_NEAR(s.GetOwnLengthPx(rec->ID), Pixels(want), 0.01);
    else
        ADD_FAILURE() << "no reader";
}

TEST(WebCssOracle, ComputesAsChromium)
{
    const auto fixture = ReadFixture();
    // What the headless browser that recorded the fixture has for a pointer.
    TCSSMediaEnvironment& env = CSSMediaEnvironment();
    const TCSSMediaEnvironment saved = env;
    struct TRestore {
        TCSSMediaEnvironment& Env;
        TCSSMediaEnvironment Saved;
        ~TRestore() { Env = Saved; }
    } restore { env, saved };
    env.CanHover = fixture->GetAttribute(u"hover") != u"none";
    if (fixture->GetAttribute(u"pointer") == u"none")
        env.Pointer = TCSSMediaEnvironment::mpNone;
    namespace fs = std::filesystem;
    const fs::path base = fs::temp_directory_path() / ("qzwebcss-" + std::to_string(::getpid()));
    const TQzXMLNode* cases = fixture->NodebyName(u"cases");
    ASSERT_TRUE(cases && cases->Count() > 0);
    for (int i = 0; i < cases->Count(); ++i) {
        const TQzXMLNode& c = *cases->Nodes(i);
        SCOPED_TRACE(U8(c.GetAttribute(u"name")));
        fs::remove_all(base);
        fs::create_directories(base);
        const TQzXMLNode& files = *c.NodebyName(u"files");
        for (int f = 0; f < files.Count(); ++f) {
            const plat::String name = files.Nodes(f)->GetAttribute(u"name");
            SaveRawStringToFile(FileBytes(name, files.Nodes(f)->GetAttribute(u"text")),
                plat::UTF8ToString((base / U8(name)).string()));
        }
        THeadlessBarHost host;
        TQzDocument doc(MeasureClass());
        doc.Control = &host;
        // Under a browser's default sheet, as Chromium reads the pages.
        doc.ParseDefaultStyles(BrowserDefaultStyleSheet());
        doc.LoadfromFile(plat::UTF8ToString((base / "page.html").string()));
        // The view's width answers the width queries, then the layout's
        // passes run at it as in the other layout tests.
        doc.CalcSize(1000, 600);
        RunLayout(doc, 1000);
        if (const TQzXMLNode* scroll = c.NodebyName(u"scroll"))
            for (int k = 0; k < scroll->Count(); ++k) {
                const plat::String id = scroll->Nodes(k)->GetAttribute(u"id");
                const int y = std::stoi(U8(scroll->Nodes(k)->GetAttribute(u"y")));
                if (id == u"view")
                    doc.SetScrollTop(y);
                else {
                    TElement& box = ById(doc, U8(id));
                    ASSERT_TRUE(box.OverflowData()) << U8(id) << " does not scroll";
                    box.OverflowData()->SetVOffset(y);
                }
            }
        const TQzXMLNode& probes = *c.NodebyName(u"probes");
        for (int p = 0; p < probes.Count(); ++p)
            ExpectProbe(doc, *probes.Nodes(p));
    }
    fs::remove_all(base);
}

} // namespace
} // namespace qz::test
