// The select element: a drop-down list without "size", a list box with
// one, the options' values and captions, the value read and written, the
// user's pick, and the printed field.

#include "selects.h"

namespace qz::test {
namespace {

// Parses small pages and lays them out against a host with headless controls, then checks the
// select from both sides: what the control holds after markup, value or style changes, and what
// the element reports once the control is used. The control is made during layout, so a test
// reaches for it after CalcSize. Glyphs one em wide turn widths into exact products of caption
// length and pixel size. Hosts are declared before the documents that point to them and so outlive
// them.
class Select : public TFormsUnitTest { };

// Apple and Banana have values unlike their captions, while Cherry has none, which separates
// reading a value from reading a caption. The preselected option is the middle one, so an index
// left at 0 would show up as an error.
constexpr char16_t kThree[] = u"<select id=s onchange=picked>"
                              u"<option value=a>Apple</option>"
                              u"<option value=b selected>Banana</option>"
                              u"<option>Cherry</option></select>";

TEST_F(Select, WithoutSizeIsADropDownListOfTwentyRows)
{
    TQzDocumentHost host;
    auto doc = MakeDoc(kThree, BoxFontCss(16));
    doc->Control = &host;
    std::vector<plat::TObject*> created;
    // The callback has to be set before the first layout, because the control is made and
    // announced there.
    doc->AfterControlCreated = [&](TElement*, plat::TObject* C) { created.push_back(C); };
    doc->CalcSize(800, 600);
    // Another layout at a different width has to reuse the control; a second one would add a
    // second entry to the list.
    doc->CalcSize(600, 600);
    auto& s = FieldById<TSelectElement>(*doc, "s");
    ASSERT_TRUE(s.Combo());
    EXPECT_EQ(created, (std::vector<plat::TObject*> { s.Combo() })) << "told once, when set up";
    EXPECT_FALSE(s.ListBox());
    THeadlessComboBox& combo = ComboOf(s);
    EXPECT_EQ(combo.DropDownCount(), 20);
    EXPECT_EQ(combo.Style(), csDropDownList);
    EXPECT_EQ(combo.Items().size(), 3u);
    EXPECT_EQ(combo.ItemIndex(), 1);
    EXPECT_EQ(U8(s.Value()), "b");
    EXPECT_EQ(combo.Parent(), &host);
    // The widest caption ("Cherry", 6 glyphs of 16 px) and the button.
    EXPECT_EQ(s.MaxItemWidth(), 96);
    EXPECT_EQ(combo.Width(), 96 + 24);
    // The width is the control's own 120 with nothing added, while the height is the control's
    // plus 2.
    EXPECT_EQ(IntrinsicSize(s), "120x" + std::to_string(combo.Height() + 2));

    combo.UserSelect(2);
    EXPECT_EQ(U8(s.Value()), "Cherry") << "an option without value gives its caption";
}

TEST_F(Select, SizeMakesAListBoxThatManyRowsHigh)
{
    TQzDocumentHost host;
    auto doc = FormDoc(u"<select id=s size=4><option>x</option><option>y</option></select>", &host);
    auto& s = FieldById<TSelectElement>(*doc, "s");
    ASSERT_TRUE(s.ListBox());
    EXPECT_FALSE(s.IsCombo());
    EXPECT_EQ(ListOf(s).Height(), 4 * 16);
    // One glyph of 16 px and the 24 px button give 40; four rows of 16 px and 2 more give 66. The
    // row count comes from the size attribute, not from the two options present.
    EXPECT_EQ(IntrinsicSize(s), "40x66");
    EXPECT_FALSE(ListOf(s).MultiSelect());
}

TEST_F(Select, WidthOfTheWidestCaptionAndTheButtonWithinTheCssLimits)
{
    TQzDocumentHost host;
    struct TCase {
        const char16_t* Css;
        int Width;
    };
    // "Cherry": 6 glyphs of 16 px.
    for (const TCase& c : { TCase { u"", 96 + 24 }, TCase { u"width: 50px", 50 }, TCase { u"max-width: 100px", 100 },
             TCase { u"max-width: 50%", 75 } }) {
        // The natural width is 96 + 24 = 120. A plain width replaces it with 50, a maximum of 100
        // px cuts it to 100, and 50% resolves against the 150 px div, giving 75.
        auto doc = FormDoc(u"<div style='width: 150px'>" + plat::String(kThree) + u"</div>", &host, 16,
            u"select { " + plat::String(c.Css) + u" }");
        auto& s = FieldById<TSelectElement>(*doc, "s");
        EXPECT_EQ(ComboOf(s).Width(), c.Width) << U8(c.Css);
    }
    // The caption needs 6 * 16 = 96 px but may use 40, so it can wrap and its item height is no
    // longer valid. Recreating the list box window is what makes it ask for the heights again.
    auto doc = FormDoc(u"<select id=s size=2 style='max-width: 40px'><option>Cherry</option></select>", &host);
    EXPECT_GT(ListOf(FieldById<TSelectElement>(*doc, "s")).Recreations(), 0)
        << "items narrower than the widest caption are measured again";
}

// Zero and the empty string count as no size, just like a word, so the select falls back to the
// drop-down list instead of a list box without rows.
TEST_F(Select, ASizeThatIsNoNumberIsIgnored)
{
    TQzDocumentHost host;
    for (const char16_t* size : { u"many", u"0", u"" }) {
        const plat::String html = u"<select id=s size='" + plat::String(size) + u"'><option>x</option></select>";
        std::unique_ptr<TQzDocument> doc;
        ASSERT_NO_THROW(doc = FormDoc(html, &host)) << U8(size);
        auto& s = FieldById<TSelectElement>(*doc, "s");
        EXPECT_TRUE(s.Combo()) << U8(size);
    }
}

TEST_F(Select, MultipleSelectJoinsTheChosenValues)
{
    TQzDocumentHost host;
    auto doc = FormDoc(u"<select id=s size=3 multiple><option value=''>none</option>"
                       u"<option value=a selected>A</option><option value=x>X</option>"
                       u"<option value=b selected>B</option></select>",
        &host);
    auto& s = FieldById<TSelectElement>(*doc, "s");
    THeadlessListBox& box = ListOf(s);
    ASSERT_TRUE(box.MultiSelect());
    // Values are joined with commas in option order, skipping the options that are not chosen.
    EXPECT_EQ(U8(s.Value()), "a,b");
    // The chosen values are now empty, a and b. No comma follows while the joined text is still
    // empty, so the result is "a,b" and not ",a,b".
    box.SetSelected(0, true);
    EXPECT_EQ(U8(s.Value()), "a,b") << "a leading empty value leaves no separator";

    // The second argument keeps the earlier choices. Options 1 and 3 come from the markup, 0 from
    // SetSelected and 2 from this click, so the pick has to mark all four, including the one
    // selected without a click.
    box.UserClickItem(2, true);
    std::string marked;
    for (int i = 0; i < s.Count(); ++i)
        marked += s.GetNode(i)->HasAttribute(u"selected") ? '1' : '0';
    EXPECT_EQ(marked, "1111") << "each chosen option of a multiple list is marked";
}

TEST_F(Select, APickRunsChangeOnceAndMovesTheSelectedAttribute)
{
    TQzDocumentHost host;
    auto doc = FormDoc(kThree, &host);
    TRecordingAdapter adapter;
    doc->SetScriptAdapter(&adapter);
    auto& s = FieldById<TSelectElement>(*doc, "s");
    ComboOf(s).UserSelect(0);
    EXPECT_EQ(std::count(adapter.Calls.begin(), adapter.Calls.end(), "run s change picked"), 1);
    // The pick has to take the attribute away from Banana as well as give it to Apple, hence the
    // search through all the options.
    std::vector<TElement*> selected;
    for (int i = 0; i < s.Count(); ++i)
        if (s.GetNode(i)->HasAttribute(u"selected"))
            selected.push_back(ElementCast(s.GetNode(i)));
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(U8(selected[0]->GetAttribute(u"value")), "a");
    EXPECT_EQ(U8(s.DisplayValue()), "Banana") << "the printed choice follows markup and Value only";
    // The adapter is declared after the document and destroyed before it, so the document has to
    // let go of it here.
    doc->SetScriptAdapter(nullptr);
}

TEST_F(Select, ValueWrittenSelectsTheOptionOfThatValue)
{
    TQzDocumentHost host;
    auto doc = FormDoc(kThree, &host);
    auto& s = FieldById<TSelectElement>(*doc, "s");
    s.SetValue(u"a");
    EXPECT_EQ(ComboOf(s).ItemIndex(), 0);
    EXPECT_EQ(U8(s.DisplayValue()), "Apple");
    // Reading and writing are not symmetric. Value() falls back to the caption of an option
    // without a value, but SetValue compares with the values alone, where Cherry counts as empty;
    // writing "Cherry" therefore clears the choice.
    s.SetValue(u"Cherry");
    EXPECT_EQ(s.SelectedIndex(), -1) << "a caption is no value";
    EXPECT_EQ(U8(s.DisplayValue()), "");

    auto list = FormDoc(u"<select id=s size=2><option value=a>A</option><option value=b>B</option></select>", &host);
    auto& l = FieldById<TSelectElement>(*list, "s");
    l.SetValue(u"b");
    EXPECT_EQ(U8(l.Value()), "b") << "a single-choice list box follows the value written";
}

// Value() and Disabled() ask the control, so without one they give an empty string and false, and
// SetDisabled has no effect. SetValue still records the choice for DisplayValue, and Values() is
// read from the options, with an empty entry for Cherry.
TEST_F(Select, WithoutHostValuesReadEmptyAndTheChoiceIsKept)
{
    auto doc = FormDoc(kThree, nullptr);
    auto& s = FieldById<TSelectElement>(*doc, "s");
    EXPECT_FALSE(s.Control());
    EXPECT_EQ(U8(s.Value()), "");
    EXPECT_FALSE(s.Disabled());
    s.SetDisabled(true);
    EXPECT_FALSE(s.Disabled());
    s.SetValue(u"a");
    EXPECT_EQ(U8(s.DisplayValue()), "Apple");
    EXPECT_EQ(s.Values(), (std::vector<plat::String> { u"a", u"b", u"" }));
}

TEST_F(Select, DisabledFollowsTheControl)
{
    TQzDocumentHost host;
    auto doc = FormDoc(kThree, &host);
    auto& s = FieldById<TSelectElement>(*doc, "s");
    s.SetDisabled(true);
    EXPECT_TRUE(s.Disabled());
    EXPECT_FALSE(ComboOf(s).Enabled());
    // Focus is passed on to the control even though it has just been disabled.
    s.Focus();
    EXPECT_TRUE(ComboOf(s).Focused());
}

TEST_F(Select, OptionsAddedAndReplacedReachTheControl)
{
    TQzDocumentHost host;
    auto doc = FormDoc(kThree, &host);
    auto& s = FieldById<TSelectElement>(*doc, "s");
    s.AddString(u"Date", u"");
    EXPECT_EQ(ComboOf(s).Items().back(), u"Date");
    // An empty value given to AddString is replaced by the caption, unlike an option without value
    // in the markup, which Values() lists as empty.
    EXPECT_EQ(s.Values().back(), u"Date");
    TElement* last = ElementCast(s.GetNode(s.Count() - 1));
    ASSERT_TRUE(last);
    EXPECT_EQ(U8(last->Tag()), "option");
    EXPECT_EQ(U8(last->InnerText()), "Date");

    // New markup has to replace the control's items and choice at once; no layout runs between
    // this call and the checks.
    s.SetInnerHTML(u"<option value=1>One</option><option value=2 selected>Two</option>");
    EXPECT_EQ(ComboOf(s).Items(), (std::vector<plat::String> { u"One", u"Two" }));
    EXPECT_EQ(ComboOf(s).ItemIndex(), 1);
    EXPECT_EQ(U8(s.Value()), "2");
}

TEST_F(Select, ControlFollowsTheContentBoxAndVisibility)
{
    TQzDocumentHost host;
    // The text before the select moves it away from the left edge, so a control left at 0 would
    // fail the check.
    auto doc = FormDoc(u"<p style='margin:0'>ab<select id=s><option>x</option></select></p>", &host);
    auto& s = FieldById<TSelectElement>(*doc, "s");
    s.UpdateControls();
    const plat::TRectF inner = s.InnerRect();
    const plat::TPoint p = s.ClientToDestCanvas({ int(std::lround(inner.Left)), int(std::lround(inner.Top)) });
    EXPECT_EQ(ComboOf(s).Left(), p.X);
    EXPECT_EQ(ComboOf(s).Top(), p.Y);
    EXPECT_TRUE(ComboOf(s).Visible());
    s.SetSelfStyle(u"visibility: hidden");
    doc->CalcSize(800, 600);
    // A style change reaches the control in two steps: CalcSize works out the new style, then
    // UpdateControls applies it.
    s.UpdateControls();
    EXPECT_FALSE(ComboOf(s).Visible());

    s.SetSelfStyle(u"");
    doc->CalcSize(800, 600);
    doc->UpdateControls();
    EXPECT_TRUE(ComboOf(s).Visible());
    // The select's own style stays as it was, so the document's update has to take the ancestors
    // into account to hide the control.
    s.Parent()->SetSelfStyle(u"display: none");
    doc->CalcSize(800, 600);
    doc->UpdateControls();
    EXPECT_FALSE(ComboOf(s).Visible()) << "a paragraph no longer shown hides the fields in it";
}

// Logs the strings painted.
class TTextLogCanvas : public TQzMeasureCanvas {
public:
    // The log is static because the document makes its canvas from a class and the test has no
    // instance to ask.
    static inline std::vector<std::string> Texts;
    void DrawString(plat::StringView s, const plat::TRectF&, TQzFont*, const TQzTextStyle&, int32_t AFirstChar,
        int32_t ALength) override
    {
        // AFirstChar counts from 1, substr from 0.
        Texts.push_back(U8(s.substr(size_t(AFirstChar - 1), size_t(ALength))));
    }
};

TEST_F(Select, PrintedSelectPaintsItsChoiceAndNoOption)
{
    BoxFontCss();
    TQzDocumentHost host;
    auto doc = std::make_unique<TQzDocument>(TQzCanvasClassType::Of<TTextLogCanvas>());
    doc->ParseStyles(BoxFontCss(16));
    // Paged makes this a printed document, so no control is made although a host is set.
    doc->Paged = true;
    doc->Parse(kThree);
    doc->Control = &host;
    doc->CalcSize(800, 600);
    auto& s = FieldById<TSelectElement>(*doc, "s");
    EXPECT_FALSE(s.Control()) << "printing makes no control";
    EXPECT_EQ(IntrinsicSize(s), "120x22");
    // Layout may already have logged strings, so the log is emptied to hold the drawing alone.
    TTextLogCanvas::Texts.clear();
    plat::TObject dest;
    doc->Draw(&dest, { 0, 0, 800, 600 });
    EXPECT_EQ(TTextLogCanvas::Texts, (std::vector<std::string> { "Banana" }));
    EXPECT_TRUE(s.Style()->BorderPresent()) << "the grey frame of printed fields";
}

} // namespace
} // namespace qz::test
