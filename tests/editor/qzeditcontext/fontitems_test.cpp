/*
 * Drives the font size, font and flexible font buttons through a real toolbar and compares the
 * editor's markup before and after. A test places the caret, shows the bar, opens a submenu by
 * clicking its button, then sends hover and click events straight to the submenu's elements.
 * Hovering changes the page as a preview, while clicking keeps the value as one history step that
 * undo takes back. The font lists are read from the rendered submenu markup, and the default names
 * are also resolved against the installed families.
 */
#include "contexttest.h"
#include "htmldraw/document/document.h"
#include "platform/graphics/fonts.h"
#include "qzcanvas/canvas/canvasclass.h"

namespace qz::test {

namespace {

struct TFontFixture : TToolbarFixture {
    using TToolbarFixture::TToolbarFixture;
    // The caret goes into the text "first" before the bar is shown, so the page must contain that
    // text. The cast is unchecked: T has to be the class that Cls stands for.
    template <class T> T* Build(CQzEditContextItem Cls)
    {
        Bar->Add(Cls);
        Ed->CarettoElement(Text(u"first"), 2, true, false);
        Bar->Show(100, 100);
        return static_cast<T*>(Bar->GetItem(0));
    }
    // Returns the first element whose attribute equals Value exactly, or null when none does.
    static TElement* ByAttr(TQzEditContextPanel& P, const char16_t* Name, const plat::String& Value)
    {
        for (TElement* e = P.Document(); e; e = e->NextElement())
            if (e->GetAttribute(Name) == Value)
                return e;
        return nullptr;
    }
};

// Reads names out of rendered markup without parsing it. The searched text is 7 characters long,
// so for a match at 0 in ' name="Arial"' the value starts at 7, the closing quote is at 12 and the
// length is 12 - 0 - 7 = 5. The leading blank keeps attributes that merely end in "name" out of
// the result.
std::vector<std::string> ListedFonts(const plat::String& Html)
{
    std::vector<std::string> names;
    for (size_t at = Html.find(u" name=\""); at != plat::String::npos; at = Html.find(u" name=\"", at + 1)) {
        const size_t end = Html.find(u'"', at + 7);
        names.push_back(plat::StringToUTF8(Html.substr(at + 7, end - at - 7)));
    }
    return names;
}

} // namespace

TEST(FontItems, TheSizeButtonShowsPointsAndASizeIsOneStep)
{
    TFontFixture f;
    f.Show(u"<p style=\"font-size:10.5pt\">first</p><p style=\"font-size:12pt\">second</p>");
    auto* item = f.Build<TQzEditContextFontSize>(ItemClass<TQzEditContextFontSize>());
    item->UpdateState();
    EXPECT_EQ(f.ById(*f.Bar, u"fontsize")->InnerHTML(), u"10.5");
    f.Ed->CarettoElement(f.Text(u"second"), 2, true, false);
    // The caret has moved to the 12pt paragraph while the bar stayed up, so the state is refreshed
    // by hand before the button is read again.
    item->UpdateState();
    EXPECT_EQ(f.ById(*f.Bar, u"fontsize")->InnerHTML(), u"12");

    const plat::String before = f.Html();
    f.Click(*f.Bar, f.ById(*f.Bar, u"fontsize"));
    TQzEditContextPanel& sub = *item->Submenu();
    const plat::String list = sub.Render(u"");
    EXPECT_NE(list.find(u"<div class=\"ecitem fade\" style=\"font-size: 8pt\" size=\"8\">8</div>"), plat::String::npos);
    // One search string spans both entries, which also proves that 48 follows 36 directly with no
    // size between them.
    EXPECT_NE(list.find(u"size=\"36\">36</div><div class=\"ecitem fade\" style=\"font-size: 48pt\" size=\"48\">48</div>"),
        plat::String::npos);
    sub.OnElementEnter(f.ByAttr(sub, u"size", u"36"));
    EXPECT_NE(f.Html(), before);
    // Hovers 36 but clicks 20: the history must count one step, and undo must return to the page
    // before the preview, not to the 36 point state.
    sub.OnElementClick(f.ByAttr(sub, u"size", u"20"), plat::mbLeft, {});
    EXPECT_EQ(f.Ed->History->Count(), 1);
    EXPECT_EQ(f.ById(*f.Bar, u"fontsize")->InnerHTML(), u"20");
    f.Ed->Undo();
    EXPECT_EQ(f.Html(), before);
}

TEST(FontItems, TheShortListIsTheDefaultsSortedWithoutTheIconFont)
{
    TFontFixture f;
    auto* item = f.Build<TQzEditContextFont>(ItemClass<TQzEditContextFont>());
    f.Click(*f.Bar, f.ById(*f.Bar, u"font"));
    TQzEditContextPanel& sub = *item->Submenu();
    std::vector<std::string> names = ListedFonts(sub.Render(u""));
    // Fonts the back end made so far come first; the six defaults are
    // always there, and the lot is sorted.
    for (const char* d : { "Arial", "Calibri", "Courier New", "Tahoma", "Times New Roman", "Verdana" })
        EXPECT_NE(std::find(names.begin(), names.end(), d), names.end()) << d;
    // The check fails when a name sorts before its predecessor; equal neighbours would pass.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return plat::CompareText(plat::UTF8ToString(a), plat::UTF8ToString(b)) < 0;
    }));
    // The six defaults were found above, so the limit of 14 leaves room for at most eight other
    // names.
    EXPECT_LE(names.size(), 8u + 6u);
    for (const std::string& n : names)
        EXPECT_NE(plat::LowerCase(plat::UTF8ToString(n)), u"fontawesome");
    EXPECT_NE(sub.Render(u"").find(u"id=\"expand\""), plat::String::npos);

    // "..." lists every installed family, the icon font still left out.
    sub.OnElementClick(f.ById(sub, u"expand"), plat::mbLeft, {});
    ASSERT_NE(sub.Document(), nullptr);
    // The click rebuilds the list inside the open submenu, and the longer list no longer offers
    // the expand entry.
    EXPECT_EQ(f.ById(sub, u"expand"), nullptr);
    names = ListedFonts(sub.Render(u""));
    // Relies on DejaVu Sans being installed where the test runs.
    EXPECT_NE(std::find(names.begin(), names.end(), "DejaVu Sans"), names.end());
    for (const std::string& n : names)
        EXPECT_NE(plat::LowerCase(plat::UTF8ToString(n)), u"fontawesome");
}

TEST(FontItems, EveryDefaultNameDrawsWithAnInstalledFace)
{
    TFontFixture f;
    plat::TStringList installed;
    f.Doc().CanvasClass()->GetFonts(installed);
    ASSERT_GT(installed.Count(), 0);
    // The listed names are Windows families; the font aliases map each to
    // a family this system has.
    for (const char16_t* name : { u"Arial", u"Calibri", u"Courier New", u"Tahoma", u"Times New Roman", u"Verdana" }) {
        // Compares the family that the name resolves to, not the name itself, so Arial passes
        // without being installed as long as its alias leads to a listed family.
        const plat::String face = plat::TFontService::Default().Resolve(name)->FamilyName();
        EXPECT_GE(installed.IndexOf(face), 0) << plat::StringToUTF8(name) << " -> " << plat::StringToUTF8(face);
    }
}

TEST(FontItems, AFontIsPreviewedThenKeptAsOneStep)
{
    TFontFixture f;
    auto* item = f.Build<TQzEditContextFont>(ItemClass<TQzEditContextFont>());
    const plat::String before = f.Html();
    f.Click(*f.Bar, f.ById(*f.Bar, u"font"));
    TQzEditContextPanel& sub = *item->Submenu();
    sub.OnElementEnter(f.ByAttr(sub, u"name", u"Verdana"));
    EXPECT_NE(f.Html().find(u"Verdana"), plat::String::npos);
    sub.OnElementClick(f.ByAttr(sub, u"name", u"Tahoma"), plat::mbLeft, {});
    // The previewed Verdana has to be gone: the click replaces the preview and does not nest a
    // second font inside it.
    EXPECT_EQ(f.Html().find(u"Verdana"), plat::String::npos);
    EXPECT_NE(f.Html().find(u"Tahoma"), plat::String::npos);
    EXPECT_EQ(f.Ed->History->Count(), 1);
    EXPECT_EQ(plat::StringToUTF8(f.ById(*f.Bar, u"font")->GetNode(0)->InnerHTML()), "Tahoma");
    f.Ed->Undo();
    EXPECT_EQ(f.Html(), before);
}

TEST(FontItems, TheFlexButtonShrinksInANarrowCollapsingToolbar)
{
    // Shrinking needs both conditions. At 800 with collapsing allowed the width is automatic with
    // a 50px minimum; at 800 without collapsing, or at 1100 with it, the 110px minimum stays.
    for (const auto& [width, collapse, style] : { std::tuple { 800, true, u"width:auto;min-width: 50px;border" },
             std::tuple { 800, false, u"min-width:110px;border" }, std::tuple { 1100, true, u"min-width:110px;border" } }) {
        TFontFixture f(width);
        f.Bar->Add(ItemClass<TQzEditContextFontFlex>());
        f.Bar->AllowCollapse = collapse;
        // The pattern starts at the opening of the style attribute and runs into "border", so an
        // extra declaration before or between these would fail the test.
        EXPECT_NE(f.Bar->Render(u"").find(u"style=\"" + plat::String(style)), plat::String::npos) << width << collapse;
    }
}

} // namespace qz::test
