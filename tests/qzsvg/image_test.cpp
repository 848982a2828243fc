// SVG images inside SVG content: files beside the page come through the
// document's image cache (one image for one address) and its file policy
// (nothing outside the page's folder unless the host allows it), their
// addresses decoded as URLs.

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "svg.h"
#include "qzcanvas/paint/image.h"
#include "qzsvg/svgimage.h"

namespace qz::test {
namespace {

namespace fs = std::filesystem;

class SVGImageFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        Root = fs::temp_directory_path() / ("qzsvgimages-" + std::to_string(::getpid()));
        Base = Root / "base";
        fs::create_directories(Base);
        const std::string picture = "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='10'>"
                                    "<rect width='20' height='10' fill='red'/></svg>";
        std::ofstream(Base / "my pic.svg") << picture;
        std::ofstream(Root / "outside.svg") << picture;
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(Root, ec);
    }
    std::unique_ptr<TQzDocument> Page(bool AllowOutside)
    {
        QzSVGEnsureStarted();
        auto doc = std::make_unique<TQzDocument>(SVGLogClass());
        doc->SetCurrentFile(plat::UTF8ToString((Base / "page.html").string()));
        doc->FilePolicy.AllowOutsideBase = AllowOutside;
        doc->Parse(u"<svg width=200 height=100><image id=a xlink:href='my%20pic.svg' width=20 height=10 />"
                   u"<image id=b xlink:href='my%20pic.svg' x=30 width=20 height=10 />"
                   u"<image id=out xlink:href='../outside.svg' x=60 width=20 height=10 /></svg>");
        doc->CalcSize(400, 300);
        PaintSVG(*doc);
        return doc;
    }

    fs::path Root, Base;
};

TEST_F(SVGImageFiles, ComeThroughTheImageCacheInsideTheFilePolicy)
{
    auto doc = Page(false);
    auto& a = SVGById<TSVGImageElement>(*doc, "a");
    ASSERT_NE(a.HI, nullptr) << "the decoded address names the file beside the page";
    EXPECT_TRUE(a.HI->Loaded());
    EXPECT_EQ(a.HI->Width, 20);
    EXPECT_EQ(SVGById<TSVGImageElement>(*doc, "b").HI, a.HI) << "one address, one image of the cache";
    auto& out = SVGById<TSVGImageElement>(*doc, "out");
    EXPECT_TRUE(!out.HI || !out.HI->Loaded()) << "a file outside the page's folder is refused";

    // The host may allow more.
    auto allowed = Page(true);
    TQzImage* o = SVGById<TSVGImageElement>(*allowed, "out").HI;
    ASSERT_NE(o, nullptr);
    EXPECT_TRUE(o->Loaded());
}

} // namespace
} // namespace qz::test
