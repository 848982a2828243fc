#pragma once
// Helpers of the image unit's tests: the box font in the default canvas's
// collection, pixels composited on white, a temporary folder.

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/streams.h"
#include "qzcanvasdx/qzcanvasdx.h"
#include "qzimage/qzimage.h"

namespace qz::test {

std::string TestDataFolder();

// "QzBox": every glyph one em wide, ascent 0.8 em, descent 0.2 em.
inline void RegisterBoxFont()
{
    static const bool registered = [] {
        QzImageEnsureStarted();
        TQzCanvasClassType::Of<TQzCanvasDX>()->SharedFontCollection()->AddFontFile(
            u"QzBox", plat::U(TestDataFolder() + "/fonts/QzBox.ttf"));
        return true;
    }();
    (void)registered;
}

// The straight colour of a pixel composited on white, alpha dropped.
inline uint32_t OnWhite(const plat::TBitmap32& B, int X, int Y)
{
    const uint32_t p = B.Pixel(X, Y);
    const uint32_t a = p >> 24;
    uint32_t c = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
        c |= std::min<uint32_t>(255, ((p >> shift) & 0xFF) + (255 - a)) << shift;
    return c;
}

// A folder removed with everything in it when the test ends.
struct TTempFolder {
    std::filesystem::path Path;
    TTempFolder()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qz-image-XXXXXX").string();
        if (mkdtemp(tmpl.data()))
            Path = tmpl;
    }
    ~TTempFolder()
    {
        std::error_code ec;
        if (!Path.empty())
            std::filesystem::remove_all(Path, ec);
    }
    std::string Write(const std::string& Name, const std::string& Text) const
    {
        const std::filesystem::path p = Path / Name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << Text;
        return p.string();
    }
};

} // namespace qz::test
