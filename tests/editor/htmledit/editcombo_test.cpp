#include <algorithm>

#include "editortest.h"
#include "htmlpanel/balloonhint.h"
#include "htmlpars/text/escaping.h"

using namespace qz;
using namespace qz::test;
using plat::String;

namespace {

std::string U8(const String& S) { return plat::StringToUTF8(S); }

// A font combo on the editor's form, bound to the editor, its fonts loaded.
struct TComboFixture : TEditorFixture {
    TQzFontCombo Combo { &Host };
    TComboFixture()
    {
        Combo.SetBounds(0, 0, 200, 22);
        Combo.SetParent(Form.get());
        Combo.Loaded();
        Combo.SetEditor(Ed.get());
    }
    int IndexOf(const String& Entry) const
    {
        const auto& items = Combo.Items();
        const auto it = std::find(items.begin(), items.end(), Entry);
        return it == items.end() ? -1 : int(it - items.begin());
    }
    String Chosen() const { return Combo.ItemIndex() >= 0 ? Combo.Item(Combo.ItemIndex()) : String(u"(none)"); }
    // The pointer over a row of the open list.
    void Hover(int Index)
    {
        auto* list = static_cast<plat::THeadlessWindow*>(Combo.ListWindow());
        ASSERT_TRUE(list);
        list->MouseMove({}, 20, 1 + 18 * Index + 9);
    }
    void Select(const String& From, int32_t FromPos, const String& To, int32_t ToPos)
    {
        TDocSelection& s = *Ed->Selection();
        Ed->CarettoElement(Text(From), FromPos, true, false);
        s.SetStartElement(Text(From));
        s.StartPos = FromPos;
        s.SetEndElement(Text(To));
        s.EndPos = ToPos;
    }
};

} // namespace

// The favourites first (marked, in order), the separator, then every
// installed family once; favourites set later count at the next loading,
// those that would show in no face of their own left out; a combo on no
// form loads nothing.
TEST(FontCombo, ListsFavouritesSeparatorAndInstalledFamilies)
{
    TComboFixture f;
    const auto& items = f.Combo.Items();
    const std::vector<String> head(items.begin(), items.begin() + 8);
    EXPECT_EQ(head, (std::vector<String> { u"!Arial", u"!Calibri", u"!Courier New", u"!Segoe UI", u"!Tahoma",
                        u"!Times New Roman", u"!Verdana", u"!Z" }));
    const std::vector<String> installed = plat::TFontService::Default().InstalledFamilies();
    EXPECT_EQ(items.size(), 8 + installed.size());
    for (const String& name : installed)
        EXPECT_GE(f.IndexOf(name), 8) << U8(name);

    // A favourite shows when it is installed or the aliases give it an
    // installed face (in any case); a name that only falls back is left out.
    f.Combo.SetFavoriteFonts({ u"No Such Family", u"tahoma", u"DejaVu Serif", u"Carlito Missing", u"Segoe UI" });
    EXPECT_EQ(f.Combo.Item(0), u"!Arial");
    f.Combo.LoadFonts();
    const std::vector<String> favourites(items.begin(), items.begin() + 4);
    EXPECT_EQ(favourites, (std::vector<String> { u"!DejaVu Serif", u"!Segoe UI", u"!tahoma", u"!Z" }));
    EXPECT_EQ(items.size(), 4 + installed.size());

    TQzFontCombo loose(&f.Host);
    loose.LoadFonts();
    EXPECT_EQ(loose.Count(), 0);
}

// The combo (not focused) shows the family at the caret: the favourite
// entry of a favourite, the plain entry of another, none for a family that
// is not installed; a read-only editor disables it.
TEST(FontCombo, FollowsTheCaret)
{
    TComboFixture f;
    f.Show(u"<p><span style=\"font-family: 'Segoe UI'\">segoe</span> <span style=\"font-family: 'DejaVu Serif'\">serif</span> "
           u"<span style=\"font-family: 'No Such Family'\">missing</span></p>");
    ASSERT_FALSE(f.Combo.Focused());
    const struct {
        const char16_t* Text;
        const char16_t* Entry;
    } cases[] = { { u"segoe", u"!Segoe UI" }, { u"serif", u"DejaVu Serif" }, { u"missing", u"(none)" },
        { u"segoe", u"!Segoe UI" } };
    for (const auto& c : cases) {
        f.Ed->CarettoElement(f.Text(c.Text), 2, true, false);
        EXPECT_EQ(U8(f.Chosen()), U8(c.Entry)) << U8(c.Text);
    }
    EXPECT_TRUE(f.Combo.Enabled());
    f.Ed->SetReadOnly(true);
    f.Ed->CarettoElement(f.Text(u"serif"), 1, true, false);
    EXPECT_FALSE(f.Combo.Enabled());
}

// A choice sets the selection's family as one undo step, and undo gives the
// page back; the separator steps back to the entry chosen before.
TEST(FontCombo, ChoosingAppliesTheFamilyAndSkipsTheSeparator)
{
    TComboFixture f;
    f.Show(u"<p>alpha beta</p>");
    const String before = f.Html();
    const int steps = f.Ed->History->Count();
    f.Select(u"alpha", 0, u"alpha", 5);
    f.Combo.SetFocus();
    f.Combo.DropDown();
    f.Hover(f.IndexOf(u"DejaVu Serif"));
    uint16_t enter = plat::vk::Return;
    f.Combo.KeyDown(enter, {});
    EXPECT_FALSE(f.Combo.DroppedDown());
    EXPECT_EQ(f.Combo.SelectedFont, u"DejaVu Serif");
    EXPECT_NE(f.BodyHtml().find(u"DejaVu Serif"), String::npos) << U8(f.BodyHtml());
    EXPECT_EQ(f.Ed->History->Count(), steps + 1);
    f.Ed->Undo();
    EXPECT_EQ(f.Html(), before);

    const int chosen = f.Combo.ItemIndex();
    f.Combo.DropDown();
    f.Hover(f.IndexOf(u"!Z"));
    f.Combo.KeyDown(enter, {});
    EXPECT_EQ(f.Combo.ItemIndex(), chosen);
}

// The hint samples the selection (escaped into its markup), else the word
// at the caret, else a fixed text; text under 10 px is sampled at 12.
TEST(FontCombo, HintSamplesTheSelectedTextEscaped)
{
    const struct {
        const char* Name;
        const char16_t* Page;
        const char16_t* From; // selected from the text's start; nullptr: caret only
        int To;
        const char16_t* Sample;
        int Size;
    } cases[] = {
        { "selection", u"<p>a&lt;b&gt;&amp;c d</p>", u"a<b", 6, u"a<b>&", 16 },
        { "word", u"<p>alpha beta</p>", nullptr, 0, u"alpha", 16 },
        { "nothing", u"<p>&nbsp;</p>", nullptr, 0, u"ABCDEFG abcdefg", 16 },
        { "small", u"<p style=\"font-size: 8px\">tiny</p>", nullptr, 0, u"tiny", 12 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TComboFixture f;
        f.Show(c.Page);
        if (c.From)
            f.Select(c.From, 0, c.From, c.To);
        f.Combo.SetFocus();
        f.Combo.DropDown();
        EXPECT_EQ(U8(f.Combo.HintSample()), U8(c.Sample));
        EXPECT_EQ(f.Combo.HintSampleSize(), c.Size);
        const String& hint = f.Combo.HintWindow()->Description;
        EXPECT_NE(hint.find(u"font-family: 'Arial'\">" + EscapeHTMLText(String(c.Sample)) + u"</span>"), String::npos)
            << U8(hint);
        EXPECT_TRUE(f.Combo.HintWindow()->ShowingHint());
        f.Hover(f.IndexOf(u"!Verdana"));
        EXPECT_NE(hint.find(u"font-family: 'Verdana'"), String::npos) << U8(hint);
        uint16_t esc = plat::vk::Escape;
        f.Combo.KeyDown(esc, {});
        EXPECT_FALSE(f.Combo.HintWindow()->ShowingHint());
    }
}

// Live preview writes each hovered family into the page; Escape takes all
// of it back, the undo history as before.
TEST(FontCombo, LivePreviewIsTakenBackOnEscape)
{
    TComboFixture f;
    f.Combo.LivePreview = true;
    f.Show(u"<p>alpha beta</p>");
    f.Select(u"alpha", 0, u"alpha", 5);
    const String before = f.Html();
    const int steps = f.Ed->History->Count();
    f.Combo.SetFocus();
    f.Combo.DropDown();
    for (const char16_t* family : { u"DejaVu Serif", u"DejaVu Sans Mono", u"!Verdana" }) {
        f.Hover(f.IndexOf(family));
        EXPECT_NE(f.BodyHtml().find(String(family).substr(family[0] == u'!' ? 1 : 0)), String::npos)
            << U8(f.BodyHtml());
    }
    uint16_t esc = plat::vk::Escape;
    f.Combo.KeyDown(esc, {});
    EXPECT_EQ(f.Html(), before);
    EXPECT_EQ(f.Ed->History->Count(), steps);
    EXPECT_FALSE(f.Ed->DisableHistory);
}

// An editor freed before its combo leaves the combo working without it.
TEST(EditCombo, OutlivesItsEditor)
{
    TComboFixture f;
    f.Ed.reset();
    EXPECT_EQ(f.Combo.Editor(), nullptr);
    f.Combo.SetFocus();
    f.Combo.DropDown();
    EXPECT_EQ(U8(f.Combo.HintSample()), "ABCDEFG abcdefg");
}
