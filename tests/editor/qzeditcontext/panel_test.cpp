/*
 * Covers the panel that carries the editor's context items, both as a floating toolbar and docked
 * on a form. Items are added, rendered into one HTML document and shown in a window; clicks and
 * pointer moves in that document are then passed to the items, and from a submenu on to the item
 * that owns it. Recording items write each call to the shared Calls() list, whose order the tests
 * compare. Other tests look at fading, placement, translation, escaping and layout. Some replace
 * process-wide settings, which they put back themselves.
 */
#include "contexttest.h"
#include "htmldraw/document/global.h"
#include "htmldraw/events/scriptadapter.h"
#include "qzresource/translation.h"

namespace qz::test {

TEST(ContextPanel, AddKeepsLayoutItemsWhereTheyMeanSomething)
{
    const CQzEditContextItem sp = ItemClass<TQzEditContextSpace>(), br = ItemClass<TQzEditContextLineBreak>(),
                             a = ItemClass<TRecordItem<0>>(), b = ItemClass<TRecordItem<1>>();
    struct TCase {
        const char* Name;
        std::vector<CQzEditContextItem> Adds;
        int Count;
    };
    // Adding by class drops a repeat of the last class, a spacer or break at the very start, and a
    // spacer right after a break: a, br, sp, b leaves a, br, b, which is 3. A break after a spacer
    // stays, so a, sp, br is 3 as well.
    const TCase cases[] = {
        { "same class twice in a row", { a, a }, 1 },
        { "same class apart", { a, b, a }, 3 },
        { "spacer first", { sp, a }, 1 },
        { "break first", { br, a }, 1 },
        { "spacer after a break", { a, br, sp, b }, 3 },
        { "break after a spacer", { a, sp, br }, 3 },
    };
    for (const TCase& c : cases) {
        TToolbarFixture f;
        for (CQzEditContextItem cls : c.Adds)
            f.Bar->Add(cls);
        EXPECT_EQ(f.Bar->Count(), c.Count) << c.Name;
    }
    // The object overload takes what it is given.
    TToolbarFixture f;
    // A leading spacer and its repeat both go against the rules above, yet both are kept.
    f.Bar->Add(std::make_unique<TQzEditContextSpace>(*f.Bar)).Add(std::make_unique<TQzEditContextSpace>(*f.Bar));
    EXPECT_EQ(f.Bar->Count(), 2);
}

TEST(ContextPanel, RenderSkipsItemsTheClassHidesAndJoinsSpacers)
{
    TToolbarFixture f;
    f.Bar->Add(ItemClass<TRecordItem<0>>())
        .Add(ItemClass<TQzEditContextSpace>())
        .Add(ItemClass<THiddenItem>())
        .Add(ItemClass<TQzEditContextSpace>())
        .Add(ItemClass<TRecordItem<1>>());
    // The hidden item still counts as an item; it is left out when rendering. The spacers on
    // either side of it then meet and have to come out as one.
    EXPECT_EQ(f.Bar->Count(), 5);
    const plat::String html = f.Bar->Render(u"");
    const std::string s = plat::StringToUTF8(html);
    EXPECT_EQ(s.find("hidden"), std::string::npos);
    const size_t first = s.find("class=\"spacer\"");
    ASSERT_NE(first, std::string::npos);
    // Searching on from just past the first spacer finds no second one.
    EXPECT_EQ(s.find("class=\"spacer\"", first + 1), std::string::npos) << s;
    EXPECT_LT(s.find("id=\"a\""), first);
    EXPECT_GT(s.find("id=\"b\""), first);
}

TEST(ContextPanel, CaptionAndExtraRulesCannotLeaveTheirPlace)
{
    TToolbarFixture f;
    f.Bar->Caption = u"<img src=x onerror=alert(1)>";
    f.Bar->Add(ItemClass<TRecordItem<0>>());
    // The extra rules contain a closing style tag and a script of their own. That tag must not end
    // the style element, so the script's text has to stay inside it as mere text.
    const std::string s = plat::StringToUTF8(f.Bar->Render(u"p {color: red}</style><script>x()</script>"));
    EXPECT_EQ(s.find("<img"), std::string::npos);
    EXPECT_NE(s.find("&lt;img"), std::string::npos);
    EXPECT_EQ(s.find("</style><script>"), std::string::npos);
    // The style element ends once, after the caller's rules.
    const size_t end = s.find("</style>");
    EXPECT_EQ(s.find("</style>", end + 1), std::string::npos);
    EXPECT_LT(s.find("x()"), end);
}

TEST(ContextPanel, ClicksGoToTheItemOfTheIdElseToEveryItemAndTheParent)
{
    TToolbarFixture f;
    f.Bar->Add(ItemClass<TRecordItem<0>>()).Add(ItemClass<TRecordItem<1>>());
    f.Bar->Show(100, 100);
    ASSERT_TRUE(f.Bar->Showing());
    f.Click(*f.Bar, f.ById(*f.Bar, u"b"));
    // An entry reads item, kind of call, id of the element. Item a is absent because the id named
    // b.
    EXPECT_EQ(Calls(), (std::vector<std::string> { "b:click:b" }));

    // A submenu's entries reach every item of it, then the owning item.
    Calls().clear();
    TQzEditContextItem& a = *f.Bar->GetItem(0);
    a.ShowSubmenu(f.ById(*f.Bar, u"a"), ItemClass<TListItem>(), 200);
    ASSERT_TRUE(a.SubmenuShown());
    TQzEditContextPanel& sub = *a.Submenu();
    // Joins the submenu after it has opened. Its own id is not among those clicked, so what it
    // records comes from the rule that unmatched clicks go to the submenu's items.
    sub.Add(ItemClass<TRecordItem<2>>());
    TElement* plain = nullptr;
    // Finds an element by class because it has no id. Its entries below therefore end right after
    // the second colon.
    for (TElement* e = sub.Document(); e && !plain; e = e->NextElement())
        if (e->HasClass(u"plain"))
            plain = e;
    ASSERT_TRUE(plain);
    f.Click(sub, f.ById(sub, u"one"));
    f.Click(sub, plain);
    sub.OnElementEnter(f.ById(sub, u"two"));
    // For each event the submenu's item comes first and the owner a second. Clicks arrive as any
    // and subclick, pointer moves as enter and subenter.
    EXPECT_EQ(Calls(),
        (std::vector<std::string> {
            "c:any:one", "a:subclick:one", "c:any:", "a:subclick:", "c:enter:two", "a:subenter:two" }));

    // A click on another item closes a's submenu; a click on a keeps it.
    f.Click(*f.Bar, f.ById(*f.Bar, u"a"));
    EXPECT_TRUE(a.SubmenuShown());
    f.Click(*f.Bar, f.ById(*f.Bar, u"b"));
    EXPECT_FALSE(a.SubmenuShown());
}

TEST(ContextPanel, SubmenuOpensBelowTheButtonAndToggles)
{
    TToolbarFixture f;
    f.Bar->Add(ItemClass<TRecordItem<0>>());
    f.Bar->Show(100, 100);
    TQzEditContextItem& a = *f.Bar->GetItem(0);
    TElement* button = f.ById(*f.Bar, u"a");
    a.ShowSubmenu(button, ItemClass<TListItem>(), 200);
    ASSERT_TRUE(a.SubmenuShown());
    const plat::TPoint at = f.Bar->DocumentToScreen({ button->PageX(), button->PageY() });
    const plat::TRect r = a.Submenu()->Window()->Form()->BoundsRect();
    // The list sits 4 pixels left of the button and overlaps its lower edge by 3. A fractional
    // height is rounded up first: a button at 104, 110 that is 23.5 high gives left 100 and top
    // 110 + 24 - 3 = 131.
    EXPECT_EQ(r.Left, at.X - 4);
    EXPECT_EQ(r.Top, at.Y + int(std::ceil(button->CalcHeight())) - 3);
    // The second call with the same arguments closes the list.
    a.ShowSubmenu(button, ItemClass<TListItem>(), 200);
    EXPECT_FALSE(a.SubmenuShown());
    EXPECT_EQ(f.Bar->OffDistance, 0);
}

TEST(ContextPanel, FadesByDistanceAndHides)
{
    TToolbarFixture f;
    f.Bar->Add(ItemClass<TRecordItem<0>>());
    f.Bar->Show(100, 100);
    const plat::TRect b = f.Bar->Window()->Form()->BoundsRect();
    const int shown = f.Bar->Window()->AlphaBlend();
    // Left of the window by d pixels.
    const std::pair<int, int> steps[] = { { 10, shown }, { 1, shown }, { 2, 251 }, { 65, 0 } };
    for (const auto& [d, alpha] : steps) {
        f.Bar->UpdateState(b.Left - d, b.Top, 1);
        EXPECT_EQ(f.Bar->Window()->AlphaBlend(), alpha) << d;
    }
    // Reaching an alpha of 0 also hides the window, so the bar has to be shown again for the next
    // part.
    EXPECT_FALSE(f.Bar->Showing());

    // Inside: the first call records the distance, the second is opaque.
    f.Bar->Show(100, 100);
    f.Bar->UpdateState(b.Left + 5, b.Top + 5, 1);
    EXPECT_EQ(f.Bar->Window()->AlphaBlend(), shown);
    f.Bar->UpdateState(b.Left + 5, b.Top + 5, 1);
    EXPECT_EQ(f.Bar->Window()->AlphaBlend(), 255);

    // Nothing fades while a submenu is open or the toolbar stays put.
    f.Bar->Show(100, 100);
    f.Bar->GetItem(0)->ShowSubmenu(f.ById(*f.Bar, u"a"), ItemClass<TListItem>(), 200);
    // 200 pixels is far past the distance that hid the bar above.
    f.Bar->UpdateState(b.Left - 200, b.Top, 1);
    EXPECT_TRUE(f.Bar->Showing());
    // The submenu has to go first. Otherwise it would keep the bar up and the check of AutoHide
    // would prove nothing.
    f.Bar->HideSubmenus();
    f.Bar->AutoHide = false;
    f.Bar->UpdateState(b.Left - 200, b.Top, 1);
    EXPECT_TRUE(f.Bar->Showing());
}

TEST(ContextPanel, WindowWidthFollowsDefaultWidthAndDpi)
{
    TToolbarFixture f;
    // Set before the panel is made and shown, so its window is laid out at this DPI.
    f.Host.DPI = 120;
    TQzEditContextPanel bar(f.Ed.get(), nullptr);
    // A block as wide as the window it is laid out in.
    bar.Add(ItemClass<TListItem>());
    bar.Show(10, 10);
    EXPECT_EQ(bar.Window()->DPI, 120);
    // The document's width, and the window's frame of one pixel a side.
    EXPECT_EQ(bar.Window()->Form()->BoundsRect().Width(), 750 + 2);
}

TEST(ContextPanel, ScreenPointFromTheHandlerUnchanged)
{
    TToolbarFixture f;
    f.Bar->OnGetScreenPosition = [](plat::TObject*, plat::TPoint P) { return plat::TPoint { P.X + 1000, P.Y + 7 }; };
    // The handler's point is the result as it stands: 3 + 1000 and 4 + 7, with no window position
    // or scaling added.
    const plat::TPoint p = f.Bar->DocumentToScreen({ 3, 4 });
    EXPECT_EQ(p.X, 1003);
    EXPECT_EQ(p.Y, 11);
}

TEST(ContextPanel, LocalizeThroughTheTopPanelsTable)
{
    {
        TToolbarFixture f;
        // With no table the text itself comes back.
        EXPECT_EQ(f.Bar->Localize(u"Auto"), u"Auto");
    }
    QzTranslationTable = std::make_unique<TQzTranslationTable>();
    // The names are stored in lower case while the lookups use "Auto" and "AUTO", so case must not
    // matter. The second entry has a name and no value.
    QzTranslationTable->Add(TranslationLanguageId(),
        std::make_unique<TQzXMLNode>(u"<lang><t name=\"auto\" value=\"Automatisch\"/><t name=\"bare\"/></lang>"));
    {
        TToolbarFixture f;
        f.Bar->Add(ItemClass<TRecordItem<0>>());
        EXPECT_EQ(f.Bar->Localize(u"Auto"), u"Automatisch");
        // A known name without a value gives an empty text, whereas an unknown one, as on the next
        // check, gives the text that was asked for.
        EXPECT_EQ(f.Bar->Localize(u"bare"), u"");
        EXPECT_EQ(f.Bar->Localize(u"Other"), u"Other");
        // A submenu asks the top panel.
        f.Bar->Show(100, 100);
        f.Bar->GetItem(0)->ShowSubmenu(f.ById(*f.Bar, u"a"), ItemClass<TListItem>(), 200);
        EXPECT_EQ(f.Bar->GetItem(0)->Submenu()->Localize(u"AUTO"), u"Automatisch");
    }
    // The table is global to the process, so it is removed before other tests run.
    QzTranslationTable.reset();
}

TEST(ContextItem, SelfElementAndActiveClass)
{
    TToolbarFixture f;
    f.Bar->Add(ItemClass<TRecordItem<0>>()).Add(ItemClass<TQzEditContextSpace>());
    f.Bar->Show(100, 100);
    TQzEditContextItem& a = *f.Bar->GetItem(0);
    a.SetActive(true);
    EXPECT_TRUE(f.ById(*f.Bar, u"a")->HasClass(u"active"));
    a.SetActive(false);
    EXPECT_FALSE(f.ById(*f.Bar, u"a")->HasClass(u"active"));
    try {
        f.Bar->GetItem(1)->SelfElement();
        // Reached when SelfElement returns normally. Without this line a missing exception would
        // let the test pass.
        FAIL() << "no error";
    } catch (const EHtmlEditorException& e) {
        EXPECT_EQ(e.Message(), u"Element not found for context item spacer");
    }
}

TEST(ContextItem, PaletteCellsGiveTheirColourAndTextsAreEscaped)
{
    QzTranslationTable = std::make_unique<TQzTranslationTable>();
    // Once the XML is read, the value is the text <b>Auto. Put into the palette unescaped it would
    // create a b element, which the walk below looks for.
    QzTranslationTable->Add(TranslationLanguageId(),
        std::make_unique<TQzXMLNode>(u"<lang><t name=\"auto\" value=\"&lt;b&gt;Auto\"/></lang>"));
    TToolbarFixture f;
    QzTranslationTable.reset();
    f.Bar->Add(ItemClass<TRecordItem<0>>());
    f.Bar->Show(100, 100);
    TQzEditContextItem& a = *f.Bar->GetItem(0);
    struct TPalette : TQzEditContextItem {
        using TQzEditContextItem::TQzEditContextItem;
        QZ_EDIT_CONTEXT_CLASS(TPalette)
        plat::String Render() override { return ColorPaletteHTML(); }
    };
    a.ShowSubmenu(f.ById(*f.Bar, u"a"), ItemClass<TPalette>(), 0);
    TQzEditContextPanel& sub = *a.Submenu();
    std::vector<uint32_t> cells;
    bool boldInside = false;
    for (TElement* e = sub.Document(); e; e = e->NextElement()) {
        // The cells share one id, so a lookup by id could not list them; the walk collects them in
        // document order.
        if (e->GetAttribute(u"id") == u"c")
            cells.push_back(e->BackgroundColor());
        boldInside |= e->Tag() == u"b";
    }
    ASSERT_EQ(cells.size(), 70u);
    EXPECT_EQ(cells[0], 0xFFFFFFFFu);
    // The standard row begins at index 60 and holds the last ten cells, so 61 is its second and 69
    // its last. Colours carry the alpha in the top byte.
    EXPECT_EQ(cells[61], 0xFFFF0000u); // standard row, second cell
    EXPECT_EQ(cells[69], 0xFF7030C0u);
    EXPECT_FALSE(boldInside);
    EXPECT_NE(f.ById(sub, u"auto"), nullptr);
    EXPECT_NE(f.ById(sub, u"other"), nullptr);
}

namespace {

// Counts the adapters constructed. The test sets it to 0 before it shows any panel, since the
// counter outlives a single test.
int AdaptersMade = 0;
struct TCountingAdapter : TQzScriptAdapter {
    TCountingAdapter() { ++AdaptersMade; }
};

struct TScriptItem : TQzEditContextItem {
    using TQzEditContextItem::TQzEditContextItem;
    QZ_EDIT_CONTEXT_CLASS(TScriptItem)
    plat::String Render() override
    {
        // Offers script code in two places, a click handler and a script element, so that both
        // loading the document and clicking in it could call for an adapter.
        return u"<div id=\"s\" onclick=\"form.x\">s</div><script type=\"text/zeradidez\">begin end.</script>";
    }
};

} // namespace

TEST(ContextPanel, ToolbarDocumentsRunNoScripts)
{
    TToolbarFixture f;
    // The factory is global, so the previous one is kept here to be put back.
    const CQzScriptAdapter was = QzGlobal().ScriptAdapterClass();
    QzGlobal().SetScriptAdapterClass([] { return std::make_unique<TCountingAdapter>(); });
    AdaptersMade = 0;
    f.Bar->Add(ItemClass<TScriptItem>());
    f.Bar->Show(100, 100);
    TQzEditContextPanel docked(f.Ed.get(), nullptr);
    docked.Add(ItemClass<TScriptItem>());
    docked.ShowOn(f.Form.get());
    f.Click(*f.Bar, f.ById(*f.Bar, u"s"));
    // Put back before the ASSERT lines, because a failed one would leave the test with the
    // counting factory still in place.
    QzGlobal().SetScriptAdapterClass(was);
    ASSERT_TRUE(f.Bar->Document());
    ASSERT_TRUE(docked.Document());
    EXPECT_EQ(AdaptersMade, 0);
}

TEST(ContextPanel, DockedToolbarHoldsItsDocumentInAHiddenWindow)
{
    TToolbarFixture f;
    f.Bar->Add(ItemClass<TRecordItem<0>>());
    f.Bar->ShowOn(f.Form.get());
    ASSERT_TRUE(f.Bar->Document());
    // A docked bar reports that it is showing although the window holding its document is
    // invisible. Its size and clicks still come from that document.
    EXPECT_TRUE(f.Bar->Showing());
    EXPECT_FALSE(f.Bar->OwnPanel()->Window()->Visible());
    EXPECT_GT(f.Bar->Height(), 0);
    // Sits at the bottom edge of its parent.
    const plat::TPoint p = f.Bar->DocumentToScreen({ 0, 0 });
    // The bar's top left corner is the form's client height less the bar's height: on a form 600
    // high, a bar of 40 starts at 560.
    EXPECT_EQ(p, f.Form->ClientToScreen({ 0, f.Form->ClientHeight() - f.Bar->Height() }));
    f.Bar->Hide();
    // Hide does not end the showing state of a docked bar, and the click below still reaches its
    // item.
    EXPECT_TRUE(f.Bar->Showing());
    f.Click(*f.Bar, f.ById(*f.Bar, u"a"));
    EXPECT_EQ(Calls(), (std::vector<std::string> { "a:click:a" }));
}

} // namespace qz::test

namespace qz::test {

// The window starts one pixel high, so the first layout showed a scroll
// bar; the content's width was measured without it, and the last button
// (one whose content is an absolutely placed swatch) wrapped below.
TEST(ContextPanel, AToolbarSizedToItsContentKeepsItsButtonsOnOneLine)
{
    TToolbarFixture f;
    f.Bar->Add(ItemClass<TQzEditContexBold>())
        .Add(ItemClass<TQzEditContextItalic>())
        .Add(ItemClass<TQzEditContextSpace>())
        .Add(ItemClass<TQzEditContextTextColor>())
        .Add(ItemClass<TQzEditContextBGColor>());
    f.Bar->Show(100, 100);
    TElement* first = f.ById(*f.Bar, u"bold");
    TElement* last = f.ById(*f.Bar, u"bgcolor");
    ASSERT_TRUE(first && last);
    // Tops are taken relative to the same document, so equal values mean that the last button did
    // not wrap. The check of the left edges adds that it follows the first one.
    EXPECT_EQ(last->BorderRect().Top + last->RealTop(), first->BorderRect().Top + first->RealTop());
    EXPECT_GT(last->BorderRect().Left + last->RealLeft(), first->BorderRect().Left + first->RealLeft());
}

} // namespace qz::test
