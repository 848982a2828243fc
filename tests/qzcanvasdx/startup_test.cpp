// Start-up: the probe, the choice of the default canvas, the default
// OpenType features and the encoders by MIME type.

#include <gtest/gtest.h>

#include "dxtest.h"
#include "platform/core/module.h"
#include "platform/core/notsupported.h"
#include "platform/graphics/drawing.h"
#include "qzcanvasGDIP/qzcanvasGDIP.h"
#include "qzdirect2d/qzdirect2d.h"

namespace qz::test {
namespace {

// Puts the process-wide state back as the other tests expect it.
class StartUp : public testing::Test {
protected:
    void SetUp() override { FSaved = QzDefaultCanvasClass; }
    // The overrides go first, because the last line probes again and must meet the normal device.
    // That probe also leaves a checked, supported state for the tests that follow.
    void TearDown() override
    {
        TQzD2DHelper::DeviceProbe = nullptr;
        plat::IsLibrary = false;
        ResetDirectXProbe();
        FreeD2DHelper();
        QzDefaultCanvasClass = FSaved;
        ASSERT_TRUE(TQzCanvasDX::IsDirectXSupported());
    }
    TQzCanvasClass FSaved = nullptr;
};

TEST_F(StartUp, ChoosesTheDefaultCanvasInOrder)
{
    const TQzCanvasClass gp = TQzCanvasClassType::Of<TQzCanvasGP>();
    struct {
        const char* Name;
        bool DX, GP, ProbeFails, Library;
        TQzCanvasClass Want;
    } cases[] = {
        { "no back end", false, false, false, false, nullptr },
        { "DX only", true, false, false, false, DXClass() },
        { "GP only", false, true, false, false, gp },
        { "both", true, true, false, false, DXClass() },
        { "probe failing", true, true, true, false, gp },
        { "library module", true, false, false, true, nullptr },
    };
    for (const auto& c : cases) {
        // The class and the probe's answer outlive a row. Without this reset the fallback step
        // would find a class already set, and a failing probe would not be run.
        QzDefaultCanvasClass = nullptr;
        ResetDirectXProbe();
        FreeD2DHelper();
        TQzD2DHelper::DeviceProbe = nullptr;
        if (c.ProbeFails)
            TQzD2DHelper::DeviceProbe = [] { throw ENotSupportedException(u"Drawing surface not supported"); };
        plat::IsLibrary = c.Library;
        // The order matters: the DX step runs first and the GP step fills in only an unset class,
        // so DX wins when both are there. When the probe throws, the DX step swallows the
        // exception and leaves the class unset, and GP takes over.
        if (c.DX)
            InitDirectXCanvas(plat::IsLibrary);
        if (c.GP)
            QzSetDefaultCanvasWhenUnset(gp); // the fallback unit's step
        EXPECT_EQ(QzDefaultCanvasClass, c.Want) << c.Name;
        // Checked means that the probe ran, whatever its outcome, so the failing row is checked
        // but not supported. In a library module the DX step does not probe at all.
        EXPECT_EQ(DirectXChecked(), c.DX && !c.Library) << c.Name;
        EXPECT_EQ(DirectXSupported(), c.DX && !c.Library && !c.ProbeFails) << c.Name;
    }
}

TEST_F(StartUp, ALibraryModuleProbesOnFirstUseOnly)
{
    QzDefaultCanvasClass = nullptr;
    ResetDirectXProbe();
    InitDirectXCanvas(true);
    EXPECT_FALSE(DirectXChecked());
    EXPECT_TRUE(TQzCanvasDX::IsDirectXSupported());
    // The late probe answers the question but does not install the canvas as the default.
    EXPECT_EQ(QzDefaultCanvasClass, nullptr);

    // A failed probe is not tried again, and the canvas cannot be made.
    ResetDirectXProbe();
    // The helper left by the successful probe above goes too, so that the next probe starts from
    // nothing.
    FreeD2DHelper();
    int probes = 0;
    TQzD2DHelper::DeviceProbe = [&probes] {
        ++probes;
        throw ENotSupportedException(u"Font service not supported");
    };
    EXPECT_FALSE(TQzCanvasDX::IsDirectXSupported());
    // With the failing probe removed a second attempt could succeed, so the answer false below
    // shows that the first one was remembered. The lambda also refers to the local counter and
    // must not outlive it.
    TQzD2DHelper::DeviceProbe = nullptr;
    EXPECT_FALSE(TQzCanvasDX::IsDirectXSupported());
    EXPECT_EQ(probes, 1);
    try {
        DXClass()->Create();
        ADD_FAILURE() << "the canvas was made";
    } catch (const plat::ENotSupportedException& e) {
        EXPECT_EQ(e.Message(), u"DirectX canvas is not supported on this OS");
    }
}

// A helper made while a font set-up begun ahead is pending does not wait
// for it (a program reads its page meanwhile): the first call that needs
// the fonts does, and then finds them as a helper made afterwards would,
// aliases included.
TEST_F(StartUp, TheFontsSetUpAheadAreWaitedForAtTheirFirstUse)
{
    ResetDirectXProbe();
    // The helper has to be made while the set-up is pending, so one from an earlier test is
    // dropped first.
    FreeD2DHelper();
    plat::StartFontSetUpAhead();
    // If the set-up had already finished, the checks below could not tell waiting from not
    // waiting.
    ASSERT_TRUE(plat::FontSetUpAheadPending()) << "the set-up was begun before, or could not be";
    EXPECT_TRUE(TQzCanvasDX::IsDirectXSupported());
    TQzD2DHelper& helper = D2DHelper();
    EXPECT_TRUE(plat::FontSetUpAheadPending());
    QzCanvasDXCheckFonts();
    EXPECT_FALSE(plat::FontSetUpAheadPending());
    EXPECT_TRUE(helper.FontAliases);
    plat::TFontService& service = helper.FontService();
    EXPECT_EQ(&service, &plat::TFontService::Default());
    // The family name shows that an alias was applied: Cambria Math is answered by DejaVu Serif.
    EXPECT_TRUE(plat::SameText(service.Resolve(u"Cambria Math")->FamilyName(), u"DejaVu Serif"));
}

TEST(Typography, DefaultsAndFontFeatures)
{
    // Writes the features in list order, unpacking a tag from its highest byte down, so the
    // comparisons check the order as well as the values.
    auto tags = [](const TQzTypography& t) {
        std::string s;
        for (const plat::TFontFeature& f : t.Features())
            s += std::string { char(f.Tag >> 24), char(f.Tag >> 16), char(f.Tag >> 8), char(f.Tag) } + "="
                + std::to_string(f.Value) + " ";
        return s;
    };
    EXPECT_EQ(tags(DefaultTypography()), "lnum=0 pnum=0 onum=0 tnum=0 kern=1 liga=1 clig=1 calt=1 ccmp=1 ");
    TQzTypography storage;
    const std::vector<plat::String> ligaOff = { u"liga=0" };
    // The font's own setting comes first and replaces the default for the same tag, so liga
    // appears once.
    EXPECT_EQ(tags(FontTypography(ligaOff, storage)), "liga=0 lnum=0 pnum=0 onum=0 tnum=0 kern=1 clig=1 calt=1 ccmp=1 ");
    const std::vector<plat::String> ignored = { u"auto", u"smcp2=1" };
    // Neither entry is a usable feature (the second tag has five characters), so the shared
    // default itself is returned and not a copy in storage. That is why addresses are compared.
    EXPECT_EQ(&FontTypography(ignored, storage), &DefaultTypography());
    const std::vector<plat::String> bare = { u"smcp", u"ss01=x" };
    // A tag without a value, or with one that is not a number, counts as 1. The two entries take
    // 14 characters of the text.
    EXPECT_EQ(tags(FontTypography(bare, storage)).substr(0, 14), "smcp=1 ss01=1 ");

    // "office" in DejaVu Sans: the default features join "ffi", liga=0 keeps
    // the letters apart.
    const plat::TFontHandle sans = plat::TFontService::Default().Resolve(u"DejaVu Sans");
    // Resolve can answer with another family, whose ligatures would make the counts below
    // meaningless.
    ASSERT_TRUE(plat::SameText(sans->FamilyName(), u"DejaVu Sans")) << "DejaVu Sans is not installed";
    const size_t joined = sans->ShapeText(u"office", 20, DefaultTypography().Features()).Glyphs.size();
    const size_t apart = sans->ShapeText(u"office", 20, FontTypography(ligaOff, storage).Features()).Glyphs.size();
    EXPECT_EQ(apart, 6u);
    EXPECT_LT(joined, apart);
}

TEST(Encoders, ByMimeType)
{
    plat::TGUID png, jpeg;
    EXPECT_EQ(GetEncoderClsid(u"image/png", png), 0);
    EXPECT_EQ(GetEncoderClsid(u"image/jpeg", jpeg), 1);
    EXPECT_NE(png, jpeg);
    // Starts with a known value, so a failed lookup that wrote to its output would be noticed.
    plat::TGUID untouched = jpeg;
    EXPECT_EQ(GetEncoderClsid(u"image/gif", untouched), -1);
    // The match is case-sensitive.
    EXPECT_EQ(GetEncoderClsid(u"IMAGE/PNG", untouched), -1);
    EXPECT_EQ(untouched, jpeg);
}

} // namespace
} // namespace qz::test
