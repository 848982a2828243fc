// The controls' image sources: names without case, the rest passed on as
// it stands, icons from the host, form pictures, and the theme colours.

#include "htmlpanel/htmlpanel.h"
#include "htmlpars/text/colors.h"
#include "paneltest.h"
#include "platform/graphics/imagecodecs.h"
#include "platform/graphics/syscolors.h"

using namespace qz;

namespace {

// Looks up images by URL through QzGlobal().GetImage, where the first part names a source such as
// "_forms" or "_dialogicons" and the source decides what the remainder means. A fixture installs a
// headless host as the process's window host, so icons come from it, and restores the previous one
// at the end. Host has to be declared before Previous, whose initialiser already passes its
// address. The last test uses the same fixture to check how a system colour name becomes an ARGB
// value.
struct TSourcesFixture {
    plat::THeadlessHost Host;
    plat::IWindowHost* Previous = plat::SetWindowHost(&Host);
    TSourcesFixture() { QzControlsEnsureStarted(); }
    ~TSourcesFixture() { plat::SetWindowHost(Previous); }
};

int PngSize(const TQzBytes& B) { return plat::DecodePNG(B.data(), B.size()).Width(); }

} // namespace

TEST(ControlImageSources, DispatchTable)
{
    TSourcesFixture f;
    std::vector<std::pair<plat::String, plat::String>> asked;
    // Each request is recorded before it is answered, refused ones too. The single byte 7 is
    // enough to tell that the data came from here.
    RegisterFormImages(u"Form1", [&](const plat::String& C, const plat::String& I, TQzBytes& D) {
        asked.push_back({ C, I });
        if (C == u"Missing")
            return false;
        D = { 7 };
        return true;
    });
    // "start-here" is what an unknown dialog icon name gets: "Warning" with a capital W misses the
    // exact name, yet the lookup still succeeds.
    const TQzBytes warning = f.Host.ThemeIcon("dialog-warning", 32), logo = f.Host.ThemeIcon("start-here", 32);
    ASSERT_FALSE(warning.empty());
    struct TCase {
        const char16_t* Url;
        bool Found;
        TQzBytes Want; // empty: only the answer is checked
    };
    const TCase cases[] = {
        { u"_DialogIcons/warning", true, warning }, // source names ignore case
        { u"_dialogicons/exclamation", true, warning },
        { u"_dialogicons/Warning", true, logo }, // icon names are exact
        { u"_forms/Form1/ImageList1/2", true, { 7 } },
        { u"_FORMS/form1/Image1", true, { 7 } },
        { u"_forms/Form1/Missing", false, {} },
        { u"_forms/Nope/Image1", false, {} },
        { u"_nosuchsource/x", false, {} },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(plat::StringToUTF8(c.Url));
        TQzBytes data;
        EXPECT_EQ(QzGlobal().GetImage(nullptr, c.Url, data), c.Found);
        if (!c.Want.empty()) {
            EXPECT_EQ(data, c.Want);
        }
    }
    // The rest after the form reaches it unchanged.
    ASSERT_GE(asked.size(), 2u);
    EXPECT_EQ(asked[0], (std::pair<plat::String, plat::String> { u"ImageList1", u"2" }));
    // "_FORMS/form1/Image1" has no part after the picture's name, so the second argument arrives
    // empty.
    EXPECT_EQ(asked[1], (std::pair<plat::String, plat::String> { u"Image1", u"" }));
    // A null handler removes the form. The handler refers to the local list, so it must not stay
    // registered after this test.
    RegisterFormImages(u"Form1", nullptr);
    TQzBytes data;
    EXPECT_FALSE(QzGlobal().GetImage(nullptr, u"_forms/Form1/Image1", data));
}

TEST(ControlImageSources, FileTypeIconsWithoutTheFile)
{
    TSourcesFixture f;
    TQzBytes small, large, other;
    ASSERT_TRUE(QzGlobal().GetImage(nullptr, u"_shellsmallicons/no such file.pdf", small));
    ASSERT_TRUE(QzGlobal().GetImage(nullptr, u"_shelllargeicons/no such file.pdf", large));
    ASSERT_TRUE(QzGlobal().GetImage(nullptr, u"_shellsmallicons/x.txt", other));
    EXPECT_EQ(PngSize(small), 16);
    EXPECT_EQ(PngSize(large), 32);
    EXPECT_NE(small, other); // the type tells
}

TEST(ControlImageSources, ThemeColours)
{
    TSourcesFixture f;
    // The system colour keeps red in the low byte: 0x00332211 is red 11, green 22, blue 33, hence
    // 0xFF112233.
    plat::SetSysColor(plat::COLOR_WINDOW, 0x00332211);
    EXPECT_EQ(SystemColorToARGB(u"window"), 0xFF112233u);
    plat::ResetSysColors();
}
