/*
 * These tests check the toolbar's command items: the markup they write, when they are offered, and
 * what a click does to the document and its undo history. Items are added to the fixture's toolbar
 * by class, or as ready objects when they need a word. Visibility is read from freshly rendered
 * markup, while clicks go to elements of the shown toolbar's own document. The preview service is
 * a global that the print item depends on, so a scoped helper sets and clears it.
 */
#include "contexttest.h"
#include "htmledit/editorstate.h"
#include "platform/core/resources.h"
#include "qzeditcore/editservices.h"

namespace qz::test {

namespace {

// Renders the toolbar anew on each call, so it sees the present caret, selection and services and
// needs no shown toolbar. The closing quote in the search keeps an id from matching a longer one
// that starts the same.
bool Rendered(TQzEditContextPanel& Bar, const char16_t* Id)
{
    return Bar.Render(u"").find(u"id=\"" + plat::String(Id) + u"\"") != plat::String::npos;
}

// Walks in document order and returns null when the tag does not occur.
TElement* FirstTag(TQzDocument& D, const char16_t* Tag)
{
    for (TElement* e = &D; e; e = e->NextElement())
        if (e->Tag() == Tag)
            return e;
    return nullptr;
}

struct TNoPreview : IQzPreview {
    int Shown = 0;
    void Show(TQzDocument*, const plat::String&, const plat::String& Caption, int W, int H) override
    {
        // The comparison adds 1 or 0, so a call with another caption or size leaves the count as
        // it was.
        Shown += Caption == u"Preview" && W == 1200 && H == 800;
    }
    void ShowHTML(const plat::String&, const plat::String&, const plat::String&, int, int) override { }
};

// Installs the preview service for the life of the object. The destructor clears the global, so
// later tests start without a service, and the member keeps the preview alive for reading its
// count.
struct TPreviewInstalled {
    std::shared_ptr<TNoPreview> Preview = std::make_shared<TNoPreview>();
    TPreviewInstalled() { QzPreview = Preview; }
    ~TPreviewInstalled() { QzPreview.reset(); }
};

} // namespace

// Each button's markup as the toolbar receives it.
TEST(CommandItems, ButtonsWriteTheirMarkup)
{
    // The print item is among the cases and is offered only while a preview service is set.
    TPreviewInstalled preview;
    TToolbarFixture f;
    // Several expected strings are just the start of the markup and stop inside the icon's
    // drawing.
    const std::pair<CQzEditContextItem, const char16_t*> cases[] = {
        { ItemClass<TQzEditContexSup>(), u"<div id=\"sup\" class=\"ecbutton fade\">x<sup><b>2</b></sup></div>" },
        { ItemClass<TQzEditContexSub>(), u"<div id=\"sub\" class=\"ecbutton fade\">x<sub><b>2</b></sub></div>" },
        { ItemClass<TQzEditContextCopy>(), u"<div id=\"copy\" class=\"ecbutton fade\" style=\"width: 17px\"><svg "
                                           u"fill=\"#000000\" height=\"16\" width=\"16\" viewBox=\"0 -2 64 62\">" },
        { ItemClass<TQzEditContextPrint>(),
            u"<div id=\"print\" class=\"ecbutton fade\" title=\"Print (p)\" style=\"width:16px;height:18px\"><svg "
            u"width=\"16\" height=\"16\" viewBox=\"0 0 64 64\" fill=\"windowtext\">" },
        { ItemClass<TQzEditContexFormatPainter>(),
            u"<div id=\"formatpainter\" class=\"ecbutton fade\" style=\"min-width: 18px;\" title=\"Format "
            u"painter\"><svg height=\"20\" width=\"20\" viewBox=\"5 5 64 64\">" },
        { ItemClass<TQzEditContextSmiles>(),
            u"<div id=\"smiles\" title=\"Insert emoji\" class=\"ecbutton down fade\" style=\"padding-right: 14px\"> "
            u"<svg width=\"16\" height=\"16\" viewBox=\"0 -20 512 492\"> <path fill=\"windowtext\"" },
        { ItemClass<TQzEditContextListStyle>(),
            u"<div id=\"list\" style=\"text-align:left;min-width:18px\" class=\"ecbutton down fade\" title=\"List "
            u"style\"><svg width=\"14\" height=\"14\">" },
        { ItemClass<TQzEditContextFontSize>(),
            u"<div id=\"fontsize\" class=\"ecbutton down fade\" style=\"border: solid btnface 1px; min-width: "
            u"24px;\">" },
        { ItemClass<TQzEditContextFont>(),
            u"<style>.fontname {max-width: 140px; display: inline-block; overflow: hidden; white-space: "
            u"nowrap;}</style><div id=\"font\" class=\"ecbutton down fade\" style=\"border: solid btnface 1px; "
            u"min-width: 110px; text-align: left; \"><div class=\"fontname\">&nbsp;</div></div>" },
        { ItemClass<TQzEditContextBorder>(),
            u"<style>.box {display: inline-block; box-sizing:border-box;height:15px;width:15px;position: "
            u"absolute;top:5px;border:dotted silver 1px;}</style><div id=\"border\" title=\"Border style\" "
            u"class=\"ecbutton fade down\" style=\"padding-right:14px; \"><div class=\"box\"></div>&nbsp;</div>" },
    };
    for (const auto& [cls, html] : cases) {
        // Emptying the toolbar first makes the item just added number 0.
        f.Bar->Clear();
        f.Bar->Add(cls);
        const plat::String out = f.Bar->GetItem(0)->Render();
        // Compares as many characters as the expected text has. Output that is too short gives a
        // shorter string and fails the comparison instead of throwing.
        EXPECT_EQ(out.substr(0, plat::String(html).size()), html) << plat::StringToUTF8(out);
    }
    f.Bar->Clear();
    f.Bar->Add(ItemClass<TQzEditContextSmileList>());
    // The pictures run from X62976 to X63017, which is 63017 - 62976 + 1 = 42, the number the
    // drop-down test below counts.
    const plat::String smiles = f.Bar->GetItem(0)->Render();
    EXPECT_NE(smiles.find(u"</style><div class=\"eclistbox fade\"><img src=\"_resource/X62976:PNG\" width=\"30\" "
                          u"/></div><div class=\"eclistbox fade\"><img src=\"_resource/X62977:PNG\""),
        plat::String::npos);
    EXPECT_NE(smiles.find(u"X63017:PNG\" width=\"30\" /></div>"), plat::String::npos);
    EXPECT_EQ(smiles.find(u"X63018"), plat::String::npos);
}

TEST(CommandItems, WhatShowsForAnImageASelectionAndThePreviewService)
{
    TToolbarFixture f;
    f.Bar->Add(ItemClass<TQzEditContexSup>())
        .Add(ItemClass<TQzEditContextClearFormat>())
        .Add(ItemClass<TQzEditContextImageAlignLeft>())
        .Add(ItemClass<TQzEditContextImageAlignClear>())
        .Add(ItemClass<TQzEditContextSmiles>())
        .Add(ItemClass<TQzEditContextPrint>())
        .Add(ItemClass<TQzEditContextCopy>());
    f.Show(u"<p>first <img src=\"x.png\" width=\"10\" height=\"10\"> line</p>");
    // A bare caret with nothing selected: clear-format needs a selection and the image buttons
    // need an image, so neither is offered.
    f.Ed->CarettoElement(f.Text(u"first"), 2, true, false);
    EXPECT_TRUE(Rendered(*f.Bar, u"sup"));
    EXPECT_FALSE(Rendered(*f.Bar, u"clearformat"));
    EXPECT_FALSE(Rendered(*f.Bar, u"imageleft"));
    EXPECT_TRUE(Rendered(*f.Bar, u"smiles"));
    EXPECT_FALSE(Rendered(*f.Bar, u"print"));
    EXPECT_TRUE(Rendered(*f.Bar, u"copy"));

    // With an image current the text and emoji items give way to the image buttons.
    f.Ed->SetCurrent(FirstTag(f.Doc(), u"img"));
    EXPECT_FALSE(Rendered(*f.Bar, u"sup"));
    EXPECT_TRUE(Rendered(*f.Bar, u"imageleft"));
    EXPECT_TRUE(Rendered(*f.Bar, u"imageclear"));
    EXPECT_FALSE(Rendered(*f.Bar, u"smiles"));

    // A selection brings clear-format in, but takes the emoji button away, which is offered at a
    // caret and not over selected text.
    f.Select(u"first", 1, u"first", 4);
    EXPECT_TRUE(Rendered(*f.Bar, u"sup"));
    EXPECT_TRUE(Rendered(*f.Bar, u"clearformat"));
    EXPECT_FALSE(Rendered(*f.Bar, u"imageleft"));
    EXPECT_FALSE(Rendered(*f.Bar, u"smiles"));

    // Installed this late on purpose: the same toolbar left the print button out above and now
    // renders it, so the item asks for the service at rendering and not when it is added.
    TPreviewInstalled preview;
    EXPECT_TRUE(Rendered(*f.Bar, u"print"));
    // ById searches the toolbar's document, so the toolbar is shown before the button is looked
    // up.
    f.Bar->Show(100, 100);
    f.Click(*f.Bar, f.ById(*f.Bar, u"print"));
    EXPECT_EQ(preview.Preview->Shown, 1);
}

TEST(CommandItems, SuperscriptReplacesSubscriptAndTogglesOff)
{
    TToolbarFixture f;
    f.Show(u"<p>a <sub>low</sub> b</p>");
    f.Bar->Add(ItemClass<TQzEditContexSup>());
    // Positions start at 1 and the end is exclusive, so 1 to 4 covers the three letters of "low".
    f.Select(u"low", 1, u"low", 4);
    f.Bar->Show(100, 100);
    f.Click(*f.Bar, f.ById(*f.Bar, u"sup"));
    EXPECT_NE(f.Html().find(u"<sup>low</sup>"), plat::String::npos) << plat::StringToUTF8(f.Html());
    EXPECT_EQ(f.Html().find(u"<sub>"), plat::String::npos);
    // The first click changed the markup around the word, so the selection is set again on the
    // text as it is now.
    f.Select(u"low", 1, u"low", 4);
    // Copies the current element's style into the editor's text style by hand, so that the second
    // click starts from superscript text and takes it off.
    f.Ed->TextStyle.Assign(f.Ed->Current());
    f.Click(*f.Bar, f.ById(*f.Bar, u"sup"));
    EXPECT_EQ(f.Html().find(u"<sup>"), plat::String::npos) << plat::StringToUTF8(f.Html());
}

TEST(CommandItems, ASuggestionIsEscapedAndReplacesTheWordAsOneStep)
{
    TToolbarFixture f;
    f.Show(u"<p>one wrnog two</p>");
    // Position 6 lies inside "wrnog", which starts at 5. No selection is needed: the click below
    // replaces the whole word around the caret.
    f.Ed->CarettoElement(f.Text(u"one"), 6, true, false);
    // These items take a word, so they are passed in as finished objects and not by class. The
    // characters in the words test the escaping: in the id both & and the quote are escaped, in
    // the text the quote stays as it is.
    f.Bar->Add(std::make_unique<TQzEditContextSpellItem>(*f.Bar, u"R&\"D"));
    f.Bar->Add(std::make_unique<TQzEditContextSpellAddItem>(*f.Bar, u"<x>"));
    const plat::String bar = f.Bar->Render(u"");
    EXPECT_NE(bar.find(u"<div id=\"R&amp;&quot;D\" class=\"ecbutton\" style=\"width: 150px; text-align:left\">R&amp;\"D"
                       u"</div>"),
        plat::String::npos)
        << plat::StringToUTF8(bar);
    EXPECT_NE(bar.find(u"text-decoration-style:wavy\">&lt;x&gt;</span></div>"), plat::String::npos);

    const plat::String before = f.Html();
    f.Bar->Show(100, 100);
    // The lookup uses the plain word, because the parsed id holds the unescaped text.
    f.Click(*f.Bar, f.ById(*f.Bar, u"R&\"D"));
    EXPECT_NE(f.Html().find(u"<p>one R&amp;\"D two</p>"), plat::String::npos) << plat::StringToUTF8(f.Html());
    EXPECT_FALSE(f.Bar->Showing());
    EXPECT_EQ(f.Ed->History->Count(), 1);
    f.Ed->Undo();
    EXPECT_EQ(f.Html(), before);
}

TEST(CommandItems, ImageFloatsAreOneStepAndMarkTheirButton)
{
    TToolbarFixture f;
    // The float is given twice, as an align attribute and in the style, and the inline button has
    // to remove both.
    f.Show(u"<p>text <img align=\"left\" style=\"float:left\" src=\"x.png\" width=\"10\" height=\"10\"> more</p>");
    f.Bar->Add(ItemClass<TQzEditContextImageAlignLeft>())
        .Add(ItemClass<TQzEditContextImageAlignInline>())
        .Add(ItemClass<TQzEditContextImageAlignClear>());
    TElement* img = FirstTag(f.Doc(), u"img");
    f.Ed->SetCurrent(img);
    f.Bar->Show(100, 100);
    // The active mark is set by this update, so it has to run before the class is checked.
    f.Bar->UpdateItemsState();
    EXPECT_TRUE(f.ById(*f.Bar, u"imageleft")->HasClass(u"active"));
    const plat::String before = f.Html();

    f.Click(*f.Bar, f.ById(*f.Bar, u"imageinline"));
    // The image is looked up again and not reached through the pointer from before the click,
    // since the command may have changed the tree.
    img = FirstTag(f.Doc(), u"img");
    EXPECT_EQ(img->GetAttribute(u"align"), u"");
    EXPECT_EQ(img->GetAttribute(u"style").find(u"float"), plat::String::npos) << plat::StringToUTF8(f.Html());
    EXPECT_NE(img->GetAttribute(u"style").find(u"display:inline"), plat::String::npos) << plat::StringToUTF8(f.Html());
    f.Ed->SetCurrent(img);
    f.Bar->UpdateItemsState();
    EXPECT_TRUE(f.ById(*f.Bar, u"imageinline")->HasClass(u"active"));
    EXPECT_FALSE(f.ById(*f.Bar, u"imageleft")->HasClass(u"active"));
    // Dropping align, dropping the float and adding the display style count as one step, so one
    // undo restores the markup.
    EXPECT_EQ(f.Ed->History->Count(), 1);
    f.Ed->Undo();
    EXPECT_EQ(f.Html(), before);
}

} // namespace qz::test

namespace qz::test {

TEST(CommandItems, EachEmojiClickInsertsItsPictureOneEmWide)
{
    TToolbarFixture f;
    f.Bar->Add(ItemClass<TQzEditContextSmiles>());
    // The text is the one the fixture's constructor shows, which has no pictures of its own.
    f.Ed->CarettoElement(f.Text(u"first"), 5, true, false);
    f.Bar->Show(100, 100);
    f.Click(*f.Bar, f.ById(*f.Bar, u"smiles"));
    TQzEditContextPanel& sub = *f.Bar->GetItem(0)->Submenu();
    ASSERT_TRUE(sub.Showing());
    std::vector<TElement*> pictures;
    for (TElement* e = sub.Document(); e; e = e->NextElement())
        if (e->Tag() == u"img")
            pictures.push_back(e);
    ASSERT_EQ(pictures.size(), 42u);
    // The pictures are real PNG resources.
    std::vector<uint8_t> png;
    ASSERT_TRUE(plat::LoadResource(u"X63017", u"PNG", png));
    ASSERT_GT(png.size(), 8u);
    // A PNG file begins with an eight-byte signature whose second to fourth bytes spell "PNG".
    EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");

    const plat::String before = f.Html();
    // The first and the last picture are clicked, to cover both ends of the list.
    sub.OnElementClick(pictures[0], plat::mbLeft, {});
    sub.OnElementClick(pictures[41], plat::mbLeft, {});
    // The drop-down stays open after a pick, so several emoji can be inserted in a row.
    EXPECT_TRUE(sub.Showing());
    int inserted = 0;
    // Every img found here is one of the inserted ones. The match at 5 falls right after "<img ",
    // so src has to be the first attribute.
    for (TElement* e = &f.Doc(); e; e = e->NextElement())
        if (e->Tag() == u"img") {
            ++inserted;
            const plat::String style = e->GetAttribute(u"style");
            EXPECT_NE(style.find(u"width:1em"), plat::String::npos) << plat::StringToUTF8(f.Html());
            EXPECT_NE(style.find(u"resize:none"), plat::String::npos) << plat::StringToUTF8(style);
            // The picture's own bytes, embedded under their media type.
            EXPECT_EQ(e->OuterHTML().find(u"src=\"data:image/png;base64,iVBORw0KGgo"), 5u)
                << plat::StringToUTF8(e->OuterHTML().substr(0, 60));
        }
    EXPECT_EQ(inserted, 2);
    // The body of the drop-down is no picture.
    const plat::String two = f.Html();
    sub.OnElementClick(sub.Document()->Body(), plat::mbLeft, {});
    EXPECT_EQ(f.Html(), two);
    // Undoes until the history is empty, so the test does not depend on how many steps an
    // insertion takes.
    while (f.Ed->History->Count())
        f.Ed->Undo();
    EXPECT_EQ(f.Html(), before);
}

} // namespace qz::test
