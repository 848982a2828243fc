// The file policy judges a page's address as its readers take it: decoded.
// A table of ways to write a way out of the folder, and the ways in.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "htmldraw/document/filepolicy.h"

using namespace qz;
using plat::String;

namespace {

namespace fs = std::filesystem;

class FilePolicyFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        Root = fs::temp_directory_path() / ("qzpolicy-" + std::to_string(::getpid()));
        fs::create_directories(Root / "page" / "sub dir");
        fs::create_directories(Root / "elsewhere");
        for (const fs::path& f : { Root / "secret.txt", Root / "page" / "a.png", Root / "page" / "sub dir" / "b.png",
                 Root / "page" / "100%.png", Root / "elsewhere" / "shared.css" })
            std::ofstream(f) << "x";
        // A folder the page's folder links to (a shared package, say).
        fs::create_directory_symlink(Root / "elsewhere", Root / "page" / "linked");
        Base = plat::UTF8ToString((Root / "page").string());
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(Root, ec);
    }
    String Path(const fs::path& P) const { return plat::UTF8ToString(P.lexically_normal().string()); }

    fs::path Root;
    String Base;
};

TEST_F(FilePolicyFolder, EscapesAreJudgedDecoded)
{
    TQzFilePolicy policy;
    const String secret = plat::UTF8ToString((Root / "secret.txt").string());
    for (const String& refused : {
             String(u"../secret.txt"),
             String(u"%2E%2E/secret.txt"),
             String(u"%2e%2e%2fsecret.txt"),
             String(u".%2E/secret.txt"),
             String(u"sub%20dir/%2E%2E/%2e%2E/secret.txt"),
             String(u"..%5Csecret.txt"),
             String(u"..\\secret.txt"),
             String(u"%252E%252E/secret.txt"), // decoded twice by a careless reader
             String(u"%25252e%25252e%25252fsecret.txt"),
             String(u"a.png%00.txt"),
             String(u"file://") + secret,
             String(u"file://") + String(u"%2F") + secret.substr(1),
             String(u"file:///%2E%2E") + secret,
             String(u"linked/../../secret.txt"),
             String(u"linked%2F..%2F..%2Fsecret.txt"),
         })
        EXPECT_EQ(policy.LocalPath(Base, refused), u"") << plat::StringToUTF8(refused);

    struct TAllowed {
        String Url;
        fs::path File;
    };
    const TAllowed allowed[] = {
        { u"a.png", Root / "page" / "a.png" },
        { u"%61.png", Root / "page" / "a.png" },
        { u"sub%20dir/b.png", Root / "page" / "sub dir" / "b.png" },
        { u"sub dir/../a.png?v=2#top", Root / "page" / "a.png" },
        { u"sub%2F..%2Fa.png", Root / "page" / "a.png" },
        { u"100%.png", Root / "page" / "100%.png" },
        { u"file://" + Path(Root / "page" / "sub%20dir" / "b.png"), Root / "page" / "sub dir" / "b.png" },
        // A link the folder holds is followed, as browsers follow it.
        { u"linked/shared.css", Root / "page" / "linked" / "shared.css" },
    };
    for (const TAllowed& a : allowed)
        EXPECT_EQ(policy.LocalPath(Base, a.Url), Path(a.File)) << plat::StringToUTF8(a.Url);
}

} // namespace
