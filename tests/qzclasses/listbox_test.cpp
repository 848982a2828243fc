// The list box of a select with "size": each option's caption measured and
// painted as HTML by a document of its own, without scripts.

#include "selects.h"
#include "platform/graphics/syscolors.h"
#include "qzutils/colorutils.h"

namespace qz::test {
namespace {

// Logs the strings painted with their weight and colour. Like a back end's
// surface, it starts each scene at the viewport's origin, so that an item
// painted lower in the box is in view.
class TItemCanvas : public TQzMeasureCanvas {
public:
    static inline std::vector<std::string> Texts;
    void BeginScene(const TQzCanvasScene& Scene) override
    {
        TQzMeasureCanvas::BeginScene(Scene);
        MatrixTransform(RootMatrix, false);
    }
    void DrawString(plat::StringView s, const plat::TRectF&, TQzFont* Font, const TQzTextStyle& Style,
        int32_t AFirstChar, int32_t ALength) override
    {
        std::string t = U8(s.substr(size_t(AFirstChar - 1), size_t(ALength)));
        if (Font && Font->Style().Contains(TQzFontStyle::qfsBold))
            t += " bold";
        Texts.push_back(t + " " + U8(plat::IntToHex(Style.Color, 8)));
    }
};

// The default canvas class of the item documents, for one test.
class TDefaultCanvas {
public:
    explicit TDefaultCanvas(TQzCanvasClass C)
        : FSaved(QzDefaultCanvasClass)
    {
        QzDefaultCanvasClass = C;
    }
    ~TDefaultCanvas() { QzDefaultCanvasClass = FSaved; }

private:
    TQzCanvasClass FSaved;
};

class ListBoxItems : public TFormsUnitTest {
protected:
    void SetUp() override { BoxFontCss(); }
    TQzDocumentHost Host;
};

TEST_F(ListBoxItems, ItemHeightIsTheCaptionsLaidOutHeightAndSix)
{
    TDefaultCanvas canvas(MeasureClass());
    auto doc = FormDoc(u"<select id=s size=2 style='font-family: QzBox'><option>one</option>"
                       u"<option>two<br>lines</option></select>",
        &Host);
    auto& s = FieldById<TSelectElement>(*doc, "s");
    THeadlessListBox& box = ListOf(s);
    box.SetFontName(u"QzBox");
    box.RecreateWnd();
    const int one = box.ItemRect(0).Height(), two = box.ItemRect(1).Height();
    EXPECT_GT(one, 6);
    // One line more at the box's 16 px font.
    EXPECT_EQ(two - one, 16);

    QzDefaultCanvasClass = nullptr;
    int h = 7;
    s.ListBox()->MeasureItem(0, h);
    EXPECT_EQ(h, 7) << "no document can be made: the height stays";
}

TEST_F(ListBoxItems, ItemsPaintTheirMarkupInTheBoxOrHighlightColours)
{
    TDefaultCanvas canvas(TQzCanvasClassType::Of<TItemCanvas>());
    auto doc = FormDoc(u"<select id=s size=6><option>plain</option><option><b>strong</b></option></select>", &Host);
    THeadlessListBox& box = ListOf(FieldById<TSelectElement>(*doc, "s"));
    box.SetFontColor(0xFF112233);
    TItemCanvas::Texts.clear();
    plat::TObject dest;
    box.Paint(&dest);
    box.UserClickItem(1);
    box.Paint(&dest);
    const std::string highlight = U8(plat::IntToHex(ColorToOpaqueARGB(plat::clSystemColor | plat::COLOR_HIGHLIGHTTEXT), 8));
    EXPECT_EQ(TItemCanvas::Texts, (std::vector<std::string> { "plain FF112233", "strong bold FF112233",
                                      "plain FF112233", "strong bold " + highlight }));
}

TEST_F(ListBoxItems, CaptionsRunNoScripts)
{
    TDefaultCanvas canvas(MeasureClass());
    int adapters = 0;
    const CQzScriptAdapter saved = QzGlobal().ScriptAdapterClass();
    QzGlobal().SetScriptAdapterClass([&] {
        ++adapters;
        return std::make_unique<TRecordingAdapter>();
    });
    auto doc = FormDoc(u"<select id=s size=1><option><script>run()</script><b onclick=x>a</b></option></select>",
        &Host);
    // The page's own adapter is made; the captions make none.
    adapters = 0;
    THeadlessListBox& box = ListOf(FieldById<TSelectElement>(*doc, "s"));
    plat::TObject dest;
    box.Paint(&dest);
    box.RecreateWnd();
    QzGlobal().SetScriptAdapterClass(saved);
    EXPECT_EQ(adapters, 0);
}

TEST_F(ListBoxItems, AreaBelowTheItemsIsLeftToTheBoxColour)
{
    TDefaultCanvas canvas(MeasureClass());
    auto doc = FormDoc(u"<select id=s size=6><option>a</option></select>", &Host);
    auto& s = FieldById<TSelectElement>(*doc, "s");
    THeadlessListBox& box = ListOf(s);
    const plat::TRect below = s.ListBox()->AreaBelowItems();
    EXPECT_EQ(below.Top, box.ItemRect(0).Bottom);
    EXPECT_EQ(below.Bottom, box.ClientRect().Bottom);
    box.SetItems({});
    EXPECT_EQ(s.ListBox()->AreaBelowItems(), box.ClientRect());
}

} // namespace
} // namespace qz::test
