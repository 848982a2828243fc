/*
 * Clicks the symbol button of the editor's context toolbar in a headless host and checks what
 * reaches the page. The button opens a modal dialog, so UseMap first queues a scripted user, and
 * the click then runs that script before it returns. The result is compared with the page's HTML
 * and the undo count, both recorded before the click. A last test pins the button's own markup.
 */
#include "contexttest.h"
#include "htmledit/editcombo.h"
#include "htmlpanel/runform.h"
#include "qzeditactions/charmap.h"

namespace qz::test {

namespace {

// The dialog's user: picks the family, clicks the character's cell (none
// for an empty one) and closes with OK or Escape.
void UseMap(plat::THeadlessHost& Host, const plat::String& Family, const plat::String& Char, bool Ok)
{
    // Captured by copy because the script outlives this call: Family and Char are temporaries made
    // from the case's literals and are gone when the later click runs it.
    Host.ModalUsers.push_back([=](plat::THeadlessWindow& W) {
        TQzCharMap* map = TQzCharMap::Showing();
        ASSERT_TRUE(map && map->FontCombo);
        TQzFontCombo& combo = *map->FontCombo;
        for (int i = 0; i < combo.Count(); ++i)
            if (combo.Item(i) == Family)
                combo.SetItemIndex(i);
        combo.SetFocus();
        combo.DropDown();
        uint16_t enter = plat::vk::Return;
        combo.KeyDown(enter, {});
        // The font must have reached the map before a cell is clicked, since the inserted span
        // names it.
        ASSERT_EQ(map->SymbolFont, Family);
        if (!Char.empty()) {
            TElement* cell = nullptr;
            // Takes the first match in document order. A character without a cell fails the check
            // below instead of passing as "no choice".
            for (TElement* e = map->Map->Doc(); e && !cell; e = e->NextElement())
                if (e->Tag() == u"div" && e->GetAttribute(u"data-xhint") == Char)
                    cell = e;
            ASSERT_TRUE(cell);
            map->Map->OnElementClick(cell);
        }
        if (Ok)
            dynamic_cast<plat::THeadlessControl&>(TQzForm::FromWindow(W)->Control(u"OKBtn").Host()).UserClick();
        else
            W.InjectDialogKey(plat::vk::Escape);
    });
}

} // namespace

// The button inserts the chosen character in the map's font as one undo
// step (a character beyond U+FFFF whole, never half a pair); Cancel and OK
// without a choice insert nothing.
TEST(SymbolItem, InsertsTheChosenCharacterInTheMapsFont)
{
    const struct {
        const char* Name;
        const char16_t* Family;
        const char16_t* Char;
        bool Ok;
        const char16_t* Inserted; // nullptr: nothing
    } cases[] = {
        { "ampersand", u"DejaVu Serif", u"&", true, u"<span style=\"font-family: 'DejaVu Serif'\">&amp;</span>" },
        { "beyond U+FFFF", u"DejaVu Sans", u"\U0001D538", true,
            u"<span style=\"font-family: 'DejaVu Sans'\">&#x01D538;</span>" },
        { "cancel", u"DejaVu Sans", u"A", false, nullptr },
        { "no choice", u"DejaVu Sans", u"", true, nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TToolbarFixture f;
        f.Show(u"<p>ab</p>");
        f.Bar->Add(ItemClass<TQzEditContextSymbol>());
        f.Bar->Show(100, 100);
        f.Ed->CarettoElement(f.Text(u"ab"), 1, true, false);
        const plat::String before = f.Html();
        const int steps = f.Ed->History->Count();
        UseMap(f.Host, c.Family, c.Char, c.Ok);
        f.Click(*f.Bar, f.ById(*f.Bar, u"symbol"));
        // An empty queue proves that the dialog opened and the script ran. Without it, the cases
        // that insert nothing would also pass on a button that does nothing.
        EXPECT_TRUE(f.Host.ModalUsers.empty());
        if (!c.Inserted) {
            EXPECT_EQ(f.Html(), before);
            EXPECT_EQ(f.Ed->History->Count(), steps);
            continue;
        }
        EXPECT_NE(f.BodyHtml().find(c.Inserted), plat::String::npos) << plat::StringToUTF8(f.BodyHtml());
        // The text holds the character whole.
        const TTextElement* t = f.Text(u"\U0001D538");
        // Compares contents, not pointers. In UTF-16 the character is the pair D835 DD38, and both
        // units must sit in one text node.
        if (c.Char == plat::String(u"\U0001D538")) {
            EXPECT_TRUE(t && t->Content() == u"\U0001D538");
        }
        EXPECT_EQ(f.Ed->History->Count(), steps + 1);
        f.Ed->Undo();
        EXPECT_EQ(f.Html(), before);
    }
}

TEST(SymbolItem, RendersTheOhmButton)
{
    TToolbarFixture f;
    f.Bar->Add(ItemClass<TQzEditContextSymbol>());
    EXPECT_NE(f.Bar->Render(u"").find(u"<div class=\"ecbutton fade\" id=\"symbol\" style=\"text-align: center; position: "
                                      u"relative;\"><div style=\"font-size: 18px; position: absolute; top: 1.5px; color: "
                                      u"steelblue;\">&#8486;</div></div>"),
        plat::String::npos);
}

} // namespace qz::test
