// The insert-image button: new pictures from files (linked or embedded,
// the media type read from the bytes) and addresses, as a block's
// background, and changes to the picture at the caret; one undo step each;
// unreadable files and script addresses change nothing.

#include <filesystem>
#include <fstream>

#include "QzAddImage/QzAddImage.h"
#include "contexttest.h"
#include "htmledit/editorstate.h"
#include "platform/graphics/imagecodecs.h"

namespace qz::test {

namespace {

// The cast to a reference throws std::bad_cast when the control's host is not a headless one, so a
// wrong control fails the test at once instead of handing on a null pointer.
plat::THeadlessControl& User(TQzFormControl& C) { return dynamic_cast<plat::THeadlessControl&>(C.Host()); }

// A toolbar with the insert-image item over a given page, plus a scratch folder for picture files.
// The folder's name carries the process id, so test programs running side by side keep apart.
// Tests within one process use the same path in turn, and each destructor removes it with its
// contents.
struct TImageFixture : TToolbarFixture {
    std::filesystem::path Dir = std::filesystem::temp_directory_path() / ("qzaddimage" + std::to_string(::getpid()));
    explicit TImageFixture(const plat::String& Html)
    {
        std::filesystem::create_directories(Dir);
        Show(Html);
        Bar->Add(ItemClass<TQzEditContextAddImage>());
    }
    ~TImageFixture() { std::filesystem::remove_all(Dir); }
    plat::String File(const std::string& Name, const std::string& Bytes)
    {
        // The stream is a temporary that closes at the end of this statement, so the bytes are
        // written out before the path is handed back. Binary mode keeps line-end bytes inside
        // picture data from being translated on Windows.
        std::ofstream(Dir / Name, std::ios::binary) << Bytes;
        return plat::UTF8ToString((Dir / Name).string());
    }
    // Clicks the button with a user who does what Fill says, then OK.
    void Insert(std::function<void(TQzForm&)> Fill, bool Ok = true)
    {
        // The user has to be queued before the click below, because the click opens the dialog and
        // the queued function is what fills and closes it. Fill and Ok are captured by value, as
        // the function is kept in the host's list. An exception raised on the way leaves through
        // Insert, which the tests of refused input rely on.
        Host.ModalUsers.push_back([Fill, Ok](plat::THeadlessWindow& W) {
            TQzForm& f = *TQzForm::FromWindow(W);
            Fill(f);
            W.InjectDialogKey(Ok ? plat::vk::Return : plat::vk::Escape);
        });
        Bar->Show(100, 100);
        Click(*Bar, ById(*Bar, u"addimage"));
    }
    // Walks the document in order from its root and gives null when no element has the tag.
    TElement* First(const char16_t* Tag)
    {
        for (TElement* e = &Doc(); e; e = e->NextElement())
            if (e->Tag() == Tag)
                return e;
        return nullptr;
    }
};

// Typing has to replace what the field holds: the change test types y.png into a field showing
// x.png and expects exactly y.png.
void Type(TQzForm& F, const char16_t* Name, const plat::String& Text) { User(F.Control(Name)).UserType(Text); }
void Press(TQzForm& F, const char16_t* Name) { User(F.Control(Name)).UserClick(); }

} // namespace

TEST(AddImageItem, FileNamesAndAddressesBecomeSources)
{
    const struct {
        const char16_t *File, *Url, *Src;
    } cases[] = {
        { u"C:\\pics\\a.png", u"", u"file://C:/pics/a.png" },
        { u"/home/me/b.png", u"", u"file:///home/me/b.png" },
        { u"FILE:///x/c.png", u"", u"FILE:///x/c.png" },
        { u"", u"example.org/d.png", u"http://example.org/d.png" },
        { u"", u"HTTPS://example.org/e.png", u"HTTPS://example.org/e.png" },
        { u"", u"http://example.org/f.png?a=1&b=\"2\"", u"http://example.org/f.png?a=1&amp;b=&quot;2&quot;" },
    };
    for (const auto& c : cases) {
        TImageFixture f(u"<p>alpha beta</p>");
        f.Ed->CarettoElement(f.Text(u"alpha"), 3, true, false);
        const plat::String before = f.Html();
        f.Insert([&](TQzForm& F) {
            Type(F, u"FileNameEdit", c.File);
            Type(F, u"URLEdit", c.Url);
            Press(F, u"AlignRight");
            User(F.Control(u"WidthEdit")).UserType(u"40");
        });
        const plat::String body = f.BodyHtml();
        EXPECT_NE(body.find(u"src=\"" + plat::String(c.Src) + u"\""), plat::String::npos) << plat::StringToUTF8(body);
        EXPECT_NE(body.find(u"align=\"right\""), plat::String::npos) << plat::StringToUTF8(body);
        EXPECT_NE(body.find(u"width=\"40\""), plat::String::npos) << plat::StringToUTF8(body);
        // The height field was left empty, so a width alone must not bring a height attribute with
        // it.
        EXPECT_EQ(body.find(u"height="), plat::String::npos) << plat::StringToUTF8(body);
        f.Ed->Undo();
        EXPECT_EQ(f.Html(), before);
    }
}

TEST(AddImageItem, EmbeddedPicturesKeepTheirOwnMediaType)
{
    TImageFixture f(u"<p>alpha beta</p>");
    plat::TBitmap32 b(4, 3);
    b.Fill(0xFF3366CC);
    const std::string jpeg = plat::EncodeJPEG(b);
    // The name says PNG while the bytes are JPEG, so a type taken from the extension would show up
    // as image/png. JPEG data starts with FF D8 FF, which is /9j/ in Base64, the beginning looked
    // for below.
    const plat::String name = f.File("photo.png", jpeg);
    f.Ed->CarettoElement(f.Text(u"alpha"), 3, true, false);
    const plat::String before = f.Html();
    f.Insert([&](TQzForm& F) {
        Type(F, u"FileNameEdit", name);
        Press(F, u"EmbedBox");
    });
    EXPECT_NE(f.BodyHtml().find(u"<img src=\"data:image/jpeg;base64,/9j/"), plat::String::npos) << plat::StringToUTF8(f.BodyHtml());
    f.Ed->Undo();
    EXPECT_EQ(f.Html(), before);

    // A file that is no picture, and one that is not there: an error, and
    // nothing changed.
    const plat::String text = f.File("notes.png", "just words");
    for (const plat::String& n : { text, plat::UTF8ToString((f.Dir / "missing.png").string()) }) {
        EXPECT_THROW(f.Insert([&](TQzForm& F) {
            Type(F, u"FileNameEdit", n);
            Press(F, u"EmbedBox");
        }),
            plat::Exception);
        EXPECT_EQ(f.Html(), before);
    }
    // The bound is one, not zero, to leave room for the insert that was undone above. A step
    // recorded by each of the two failed attempts would break it.
    EXPECT_FALSE(f.Ed->History->Count() > 1);
}

TEST(AddImageItem, BackgroundOfTheChosenBlock)
{
    TImageFixture f(u"<table><tbody><tr><td>cell</td></tr></tbody></table>");
    f.Ed->CarettoElement(f.Text(u"cell"), 2, true, false);
    const plat::String before = f.Html();
    std::vector<plat::String> offered;
    f.Insert([&](TQzForm& F) {
        offered = F.Control(u"ElementCombo").Items();
        Press(F, u"AlignBackground");
        // The blocks are offered from the innermost outwards and counted from zero, so 3 passes
        // td, tr and tbody and picks the table, although the caret is in the cell.
        User(F.Control(u"ElementCombo")).UserSelect(3);
        Type(F, u"URLEdit", u"example.org/x').png");
    });
    EXPECT_EQ(offered, (std::vector<plat::String> { u"td", u"tr", u"tbody", u"table", u"body" }));
    const plat::String style = f.First(u"table")->GetAttribute(u"style");
    EXPECT_NE(style.find(u"background-image"), plat::String::npos) << plat::StringToUTF8(f.BodyHtml());
    // The quote of the address cannot end the CSS string: it is escaped, as
    // are the slashes, which read back as themselves.
    EXPECT_NE(style.find(u"url('http:\\2f \\2f example.org\\2f x\\27 ).png')"), plat::String::npos) << plat::StringToUTF8(style);
    EXPECT_EQ(f.First(u"td")->GetAttribute(u"style"), u"");
    f.Ed->Undo();
    EXPECT_EQ(f.Html(), before);

    // Embedded, the picture's bytes go into the block's background.
    plat::TBitmap32 b(2, 2);
    b.Fill(0xFF00FF00);
    const plat::String png = f.File("dot.png", plat::EncodePNG(b));
    f.Ed->CarettoElement(f.Text(u"cell"), 2, true, false);
    // No block is picked this time, so the first one offered, the td around the caret, takes the
    // picture. The data is expected in its background attribute, whereas the linked address above
    // went into the style.
    f.Insert([&](TQzForm& F) {
        Press(F, u"AlignBackground");
        Type(F, u"FileNameEdit", png);
        Press(F, u"EmbedBox");
    });
    EXPECT_TRUE(f.First(u"td")->GetAttribute(u"background").starts_with(u"data:image/png;base64,iVBOR"))
        << plat::StringToUTF8(f.BodyHtml());
}

TEST(AddImageItem, ChangesThePictureAtTheCaret)
{
    TImageFixture f(u"<p>a <img src=\"x.png\" style=\"float:left\" width=\"30\" height=\"20\"> b "
                    u"<img src=\"data:image/png;base64,iVBORw0KGgo=\" width=\"10\"></p>");
    TElement* img = f.First(u"img");
    // With the picture as the current element, the dialog changes it instead of inserting a new
    // one, and its fields start from the picture's own values.
    f.Ed->SetCurrent(img);
    const plat::String before = f.Html();
    std::vector<plat::String> shown;
    f.Insert([&](TQzForm& F) {
        // The picture has no align attribute; the left alignment shown is read from float:left in
        // its style.
        shown = { F.Control(u"URLEdit").Text(), F.Control(u"WidthEdit").Text(), F.Control(u"HeightEdit").Text(),
            F.Control(u"AlignLeft").Checked() ? u"left" : u"" };
        Type(F, u"URLEdit", u"y.png");
        Press(F, u"AlignRight");
        // A zero asks for no new width, while 25 is a real change that ends up in the style as
        // height:25px.
        User(F.Control(u"WidthEdit")).UserType(u"0");
        User(F.Control(u"HeightEdit")).UserType(u"25");
    });
    EXPECT_EQ(shown, (std::vector<plat::String> { u"x.png", u"30", u"20", u"left" }));
    img = f.First(u"img");
    EXPECT_EQ(img->GetAttribute(u"src"), u"y.png");
    EXPECT_EQ(img->GetAttribute(u"align"), u"right");
    const plat::String style = img->GetAttribute(u"style");
    EXPECT_NE(style.find(u"height:25px"), plat::String::npos) << plat::StringToUTF8(f.BodyHtml());
    EXPECT_EQ(style.find(u"width:0"), plat::String::npos) << "width 0 changed the width";
    // Right wins over the float the picture's style had.
    EXPECT_EQ(style.find(u"float"), plat::String::npos) << plat::StringToUTF8(style);
    f.Ed->Undo();
    EXPECT_EQ(f.Html(), before);

    // An embedded picture: the sources are fixed; OK changes its place only.
    TElement* embedded = nullptr;
    // There is no early exit, so the last picture of the page is kept, which is the one with the
    // data address; First would give the linked one.
    for (TElement* e = &f.Doc(); e; e = e->NextElement())
        if (e->Tag() == u"img")
            embedded = e;
    f.Ed->SetCurrent(embedded);
    f.Insert([&](TQzForm& F) {
        EXPECT_FALSE(F.Control(u"FileNameEdit").Enabled());
        EXPECT_FALSE(F.Control(u"URLEdit").Enabled());
        EXPECT_TRUE(F.Control(u"EmbedBox").Checked());
        Press(F, u"AlignLeft");
    });
    EXPECT_EQ(embedded->GetAttribute(u"align"), u"left");

    // Cancel changes nothing.
    const plat::String now = f.Html();
    f.Ed->SetCurrent(embedded);
    f.Insert([&](TQzForm& F) { Press(F, u"AlignRight"); }, false);
    EXPECT_EQ(f.Html(), now);
}

TEST(AddImageItem, ScriptAddressesAreRefused)
{
    // A new picture's address always gets a scheme of its own; a changed
    // picture's source is taken as typed, and checked.
    TImageFixture f(u"<p>alpha <img src=\"x.png\" width=\"10\" height=\"10\"></p>");
    f.Ed->SetCurrent(f.First(u"img"));
    const plat::String before = f.Html();
    // The leading space and the capitals are there because a plain comparison with the start of
    // the typed text would miss this scheme.
    EXPECT_THROW(f.Insert([&](TQzForm& F) { Type(F, u"URLEdit", u" JavaScript:alert(1)"); }), EHtmlEditorException);
    EXPECT_EQ(f.Html(), before);
    // Nothing was done in this editor before, so the count must be exactly zero: the refused
    // change may not leave even an empty step.
    EXPECT_EQ(f.Ed->History->Count(), 0);
}

} // namespace qz::test
