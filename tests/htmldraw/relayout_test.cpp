// Layouts that are not made twice: a CalcSize with nothing changed since
// the last one returns at once, and every kind of change that can move a
// box makes the next one lay out again, to the boxes a fresh document has.

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "docs.h"
#include "platform/graphics/imagecodecs.h"
#include "platform/threads/syncobjs.h"

namespace qz::test {
namespace {

// Every box of the tree in document order: an element's margin box, a
// text's blocks (line, place, size); with ShownOnly, no blocks of texts
// under a hidden box (they keep those of their last layout, which nothing
// paints).
std::string BoxesOf(TQzDocument& Doc, bool ShownOnly)
{
    std::string out;
    const auto rect = [&](const char* Name, float L, float T, float R, float B) {
        out += std::string(Name) + " " + std::to_string(L) + "," + std::to_string(T) + "," + std::to_string(R) + ","
            + std::to_string(B) + "\n";
    };
    rect("doc", Doc.FOuterRect.Left, Doc.FOuterRect.Top, Doc.FOuterRect.Right, Doc.FOuterRect.Bottom);
    for (TQzNode* n = Doc.NextNode(); n; n = n->NextNode()) {
        TElement* e = dynamic_cast<TElement*>(n);
        if (!e)
            continue;
        if (!e->IsText()) {
            const plat::TRectF& r = e->FOuterRect;
            rect(U8(e->Tag()).c_str(), r.Left, r.Top, r.Right, r.Bottom);
            continue;
        }
        if (TElement* p = e->Parent(); ShownOnly && p && !p->Visible())
            continue;
        for (int i = 0; i < e->LineBlocks.Count(); ++i) {
            const TQzLineBlock* b = e->LineBlocks.GetBlock(i);
            out += "  " + std::to_string(b->Line) + ": ";
            rect(U8(b->Text()).c_str(), b->X(), b->Y(), b->X() + b->XSize(), b->Y() + b->YSize());
        }
    }
    return out + "size " + std::to_string(Doc.DocumentWidth) + "x" + std::to_string(Doc.DocumentHeight) + "\n";
}

std::string Boxes(TQzDocument& Doc)
{
    return BoxesOf(Doc, false);
}

constexpr const char16_t* kCss = u"p { margin: 0; width: 200px } .wide { width: 400px } [data-w=big] { width: 300px }"
                                 u" @media (max-width: 500px) { p { width: 100px } }";

// Another canvas class that measures as the measuring canvas does.
class TTwinCanvas : public TQzMeasureCanvas { };

// Something to stand for a back end's drawing surface.
plat::TObject DestCanvas;

std::unique_ptr<TQzDocument> Doc(plat::StringView Html)
{
    return MakeDoc(Html, BoxFontCss() + kCss);
}

TEST(Relayout, AnIdenticalSecondCalcSizeLaysNothingOut)
{
    auto doc = Doc(u"<p id=a>one two three four five six</p><p>seven</p>");
    doc->CalcSize(800, 600);
    const std::string boxes = Boxes(*doc);
    const uint64_t generation = doc->LayoutGeneration;
    int sizeChanges = 0;
    doc->OnSizeChanged = [&](plat::TObject*) { ++sizeChanges; };
    doc->CalcSize(800, 600);
    // A paint and what it reads change nothing either.
    doc->Draw(&DestCanvas, plat::TRect { 0, 0, 800, 600 });
    doc->CalcSize(800, 600);
    EXPECT_EQ(doc->LayoutGeneration, generation);
    EXPECT_EQ(Boxes(*doc), boxes);
    EXPECT_EQ(sizeChanges, 0);
    EXPECT_FALSE(doc->Calculating);
    EXPECT_FALSE(doc->InLayoutPass);
}

// Each edit must make the next CalcSize lay out again and give the boxes
// of a document made from the edited markup.
TEST(Relayout, EveryChangeMakesTheNextCalcSizeLayOutAsAFreshDocument)
{
    using TEdit = std::function<void(TQzDocument&)>;
    struct TCase {
        const char* Name;
        const char16_t* Before;
        TEdit Edit;
        const char16_t* After;
        // What the fresh document needs besides its markup; the view width.
        TEdit Fresh = nullptr;
        int Width = 800;
        // The edit moves a box (a new canvas class that measures alike
        // need not).
        bool Moves = true;
    } cases[] = {
        { "text prepared by the editor", u"<p id=a>one two</p>",
            [](TQzDocument& D) { TextOf(D, "a").SetAndPrepareContent(u"one two three four five six seven"); },
            u"<p id=a>one two three four five six seven</p>" },
        { "text content", u"<p id=a>one</p><p>two</p>",
            [](TQzDocument& D) { TextOf(D, "a").SetContent(u"one two three four five six"); },
            u"<p id=a>one two three four five six</p><p>two</p>" },
        { "attribute a selector reads", u"<p id=a>one two three four five</p>",
            [](TQzDocument& D) { ById(D, "a").SetAttribute(u"data-w", u"big"); },
            u"<p id=a data-w=big>one two three four five</p>" },
        { "presentational attribute", u"<p id=a>one two three four five</p>",
            [](TQzDocument& D) { ById(D, "a").SetAttribute(u"style", u"width: 120px"); },
            u"<p id=a style='width: 120px'>one two three four five</p>" },
        { "class added", u"<p id=a>one two three four five</p>", [](TQzDocument& D) { ById(D, "a").AddClass(u"wide"); },
            u"<p id=a class=wide>one two three four five</p>" },
        { "class removed", u"<p id=a class=wide>one two three four five</p>",
            [](TQzDocument& D) { ById(D, "a").RemoveClass(u"wide"); }, u"<p id=a>one two three four five</p>" },
        { "style added", u"<p id=a>one two three four five</p>",
            [](TQzDocument& D) { ById(D, "a").AddCSS(u"width: 80px", false, 0); },
            u"<p id=a style='width: 80px'>one two three four five</p>" },
        { "style cleared", u"<p id=a style='width: 80px'>one two three four five</p>",
            [](TQzDocument& D) { ById(D, "a").ClearCSS(u"width", true); }, u"<p id=a>one two three four five</p>" },
        // Its texts, down to a nested box's, keep no line of the last layout.
        { "box hidden", u"<div id=d>one <b>two</b><p>three four</p></div><p>five</p>",
            [](TQzDocument& D) { ById(D, "d").AddCSS(u"display: none", false, 0); },
            u"<div id=d style='display: none'>one <b>two</b><p>three four</p></div><p>five</p>" },
        { "children replaced", u"<div id=d><p>one</p></div>",
            [](TQzDocument& D) { ById(D, "d").SetInnerHTML(u"<p>one two three four five</p><p>six</p>"); },
            u"<div id=d><p>one two three four five</p><p>six</p></div>" },
        { "child added", u"<div id=d><p id=a>one</p></div>",
            [](TQzDocument& D) {
                TElement& d = ById(D, "d");
                TElement* p = D.CreateElement(u"p");
                d.Add(p);
                p->Add(D.CreateTextNode(u"two three four five six"));
            },
            u"<div id=d><p id=a>one</p><p>two three four five six</p></div>" },
        { "child deleted", u"<div id=d><p id=a>one two three four five six</p><p>seven</p></div>",
            [](TQzDocument& D) { ById(D, "d").DeleteChild(&ById(D, "a")); }, u"<div id=d><p>seven</p></div>" },
        // Children that change places without leaving the tree.
        { "inline boxes exchanged inside their paragraph",
            u"<p id=p><b id=a>one two three</b> <i id=b>five six seven eight</i> nine</p>",
            [](TQzDocument& D) { ById(D, "p").Exchange(&ById(D, "a"), &ById(D, "b")); },
            u"<p id=p><i id=b>five six seven eight</i> <b id=a>one two three</b> nine</p>" },
        { "children given to another paragraph", u"<p id=a><b>one two</b> three four</p><p id=b><i>five six</i></p>",
            [](TQzDocument& D) { ById(D, "a").MoveChildrento(&ById(D, "b"), 0); },
            u"<p id=a></p><p id=b><b>one two</b> three four<i>five six</i></p>" },
        { "view width", u"<p>one two three four five six seven</p>", [](TQzDocument&) {},
            u"<p>one two three four five six seven</p>", nullptr, 700 },
        { "media query flipped", u"<p>one two three four five six seven</p>", [](TQzDocument&) {},
            u"<p>one two three four five six seven</p>", nullptr, 400 },
        { "DPI", u"<p>one two three four five six seven</p>", [](TQzDocument& D) { D.SetDPI(192); },
            u"<p>one two three four five six seven</p>", [](TQzDocument& D) { D.SetDPI(192); } },
        { "scale factor", u"<p>one two three four five six seven</p>",
            [](TQzDocument& D) { D.Surface->SetScaleFactor(2); }, u"<p>one two three four five six seven</p>",
            [](TQzDocument& D) { D.Surface->SetScaleFactor(2); }, 800, false },
        { "canvas class", u"<p>one two three four five six seven</p>",
            [](TQzDocument& D) { D.SetCanvasClass(TQzCanvasClassType::Of<TTwinCanvas>()); },
            u"<p>one two three four five six seven</p>", nullptr, 800, false },
        { "style sheet", u"<p>one two three four five six seven</p>",
            [](TQzDocument& D) {
                D.ParseStyles(u"p { width: 90px }");
                D.RecalcStyles();
            },
            u"<p>one two three four five six seven</p>", [](TQzDocument& D) { D.ParseStyles(u"p { width: 90px }"); } },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto doc = Doc(c.Before);
        doc->CalcSize(800, 600);
        const std::string before = Boxes(*doc);
        const uint64_t generation = doc->LayoutGeneration;
        c.Edit(*doc);
        doc->CalcSize(c.Width, 600);
        EXPECT_GT(doc->LayoutGeneration, generation);
        auto fresh = Doc(c.After);
        if (c.Fresh)
            c.Fresh(*fresh);
        fresh->CalcSize(c.Width, 600);
        EXPECT_EQ(Boxes(*doc), Boxes(*fresh));
        if (c.Moves) {
            EXPECT_NE(Boxes(*doc), before) << "the edit moves no box: the case shows nothing";
        }
    }
}

// A text edit lays out again only its paragraph where that gives the
// boxes of a fresh layout, and the whole tree everywhere else; either way
// the boxes are those of a document made from the edited markup.
TEST(Relayout, ATextEditLaysOutItsBlockAloneOnlyWhereThatIsTheFreshLayout)
{
    using TEdit = std::function<void(TQzDocument&)>;
    const auto text = [](const char* Id, const char16_t* Value, int Child = 0) -> TEdit {
        return [=](TQzDocument& D) { TextOf(D, Id, Child).SetContent(Value); };
    };
    constexpr const char16_t* kLong = u"one two three four five six seven eight nine ten";
    struct TCase {
        const char* Name;
        plat::String Before;
        TEdit Edit;
        plat::String After;
        bool Partial;
        // What is done to the document before its first layout.
        TEdit Prepare = nullptr;
    } cases[] = {
        { "a line more", u"<p id=a>one two</p><p>three</p><p>four</p>", text("a", kLong),
            u"<p id=a>" + plat::String(kLong) + u"</p><p>three</p><p>four</p>", true },
        { "a line fewer", u"<p id=a>" + plat::String(kLong) + u"</p><p>three</p><p>four</p>", text("a", u"one two"),
            u"<p id=a>one two</p><p>three</p><p>four</p>", true },
        { "the same lines", u"<p id=a>one two</p><p>three</p>", text("a", u"six ten"),
            u"<p id=a>six ten</p><p>three</p>", true },
        { "the first of many", u"<p id=a>one</p><p>two</p><p>three</p><p>four</p>", text("a", kLong),
            u"<p id=a>" + plat::String(kLong) + u"</p><p>two</p><p>three</p><p>four</p>", true },
        { "the last paragraph", u"<p>one</p><p id=a>" + plat::String(kLong) + u"</p>", text("a", u"two"),
            u"<p>one</p><p id=a>two</p>", true },
        { "nested blocks",
            u"<div class=box><div class=box><p>zero</p><p id=a>one</p></div><p>two</p></div><p>three</p>",
            text("a", kLong),
            u"<div class=box><div class=box><p>zero</p><p id=a>" + plat::String(kLong)
                + u"</p></div><p>two</p></div><p>three</p>",
            true },
        { "inside an inline element", u"<p>one <b id=b>two</b> three</p><p>four</p>", text("b", kLong),
            u"<p>one <b id=b>" + plat::String(kLong) + u"</b> three</p><p>four</p>", true },
        { "prepared by the editor", u"<p id=a>one two</p><p>three</p>",
            [&](TQzDocument& D) { TextOf(D, "a").SetAndPrepareContent(kLong); },
            u"<p id=a>" + plat::String(kLong) + u"</p><p>three</p>", true },
        { "two paragraphs", u"<p id=a>one</p><p>two</p><p id=c>three</p><p>four</p>",
            [&](TQzDocument& D) {
                TextOf(D, "a").SetContent(kLong);
                TextOf(D, "c").SetContent(u"six");
            },
            u"<p id=a>" + plat::String(kLong) + u"</p><p>two</p><p id=c>six</p><p>four</p>", true },
        { "the widest line narrows", u"<p class=auto id=a>one two three</p><p class=auto>four</p>",
            text("a", u"one"), u"<p class=auto id=a>one</p><p class=auto>four</p>", true },
        { "the widest line widens", u"<p class=auto id=a>one</p><p class=auto>four</p>",
            text("a", u"one two three"), u"<p class=auto id=a>one two three</p><p class=auto>four</p>", true },
        { "the same lines at an odd font size", u"<p class=odd id=a>one two</p><p>three</p>", text("a", u"six ten"),
            u"<p class=odd id=a>six ten</p><p>three</p>", true },
        // Font metrics in whole pixels and lengths in 64ths keep an odd
        // font size's lines on the grid, so a line more is moved exactly.
        { "a line more at an odd font size", u"<p class=odd id=a>one two</p><p>three</p>", text("a", kLong),
            u"<p class=odd id=a>" + plat::String(kLong) + u"</p><p>three</p>", true },
        // A box that clips grows with what it holds as long as its height
        // is its content's: what follows it moves as in an open flow.
        { "under boxes that clip", u"<div class=clip><div class=clipx><p id=a>one</p><p>two</p></div></div><p>three</p>",
            text("a", kLong),
            u"<div class=clip><div class=clipx><p id=a>" + plat::String(kLong)
                + u"</p><p>two</p></div></div><p>three</p>",
            true },
        { "a paragraph that clips", u"<p class=clip id=a>one two</p><p>three</p>", text("a", kLong),
            u"<p class=clip id=a>" + plat::String(kLong) + u"</p><p>three</p>", true },
        // A container that ends in a line of inline content after its
        // blocks, and a page that does.
        { "an inline last line", u"<div class=box><p id=a>one</p><p>two</p> <b>end</b></div><p>three</p>",
            text("a", kLong),
            u"<div class=box><p id=a>" + plat::String(kLong) + u"</p><p>two</p> <b>end</b></div><p>three</p>", true },
        { "an inline last line of the page", u"<p id=a>one two</p><p>three</p> <b>end</b> <i>here</i>",
            text("a", kLong), u"<p id=a>" + plat::String(kLong) + u"</p><p>three</p> <b>end</b> <i>here</i>", true },
        { "an inline-block on the last line", u"<div class=box><p id=a>" + plat::String(kLong)
                + u"</p><p>two</p><span class=ib>x</span></div><p>three</p>",
            text("a", u"one"), u"<div class=box><p id=a>one</p><p>two</p><span class=ib>x</span></div><p>three</p>",
            true },
        // A float that hangs out of a box below the edit, beside the
        // paragraphs after it, moves with them (the edit grows the block
        // less than the room down to the float).
        { "a float hanging out of a box below",
            u"<p id=a>one two</p><p>two</p><div><span class=fl></span></div><p>three</p><p>four</p><p>five</p>",
            text("a", u"one two three four"),
            u"<p id=a>one two three four</p><p>two</p><div><span class=fl></span></div><p>three</p><p>four</p>"
            u"<p>five</p>",
            true },
        { "a float hanging out of a box below, a line fewer",
            u"<div class=box><p id=a>" + plat::String(kLong) + u"</p></div><p>two</p><div><span class=fl></span></div>"
                u"<p>three</p><p>four</p><p>five</p>",
            text("a", u"one"),
            u"<div class=box><p id=a>one</p></div><p>two</p><div><span class=fl></span></div><p>three</p><p>four</p>"
                u"<p>five</p>",
            true },
        { "a line fewer below a float hanging out of a box above",
            u"<div><span class=fl></span></div><p>one</p><p>two</p><p>three</p><p id=a>" + plat::String(kLong)
                + u"</p><p>four</p>",
            text("a", u"five"),
            u"<div><span class=fl></span></div><p>one</p><p>two</p><p>three</p><p id=a>five</p><p>four</p>", true },
        // A float of the page's own flow below the edit goes down with the
        // paragraphs that follow it.
        { "a float below",
            u"<p id=a>one two</p><p>three</p><div class=fl></div><p>four</p><p>five</p><p>six</p>",
            text("a", kLong),
            u"<p id=a>" + plat::String(kLong) + u"</p><p>three</p><div class=fl></div><p>four</p><p>five</p>"
            u"<p>six</p>",
            true },
        // What must be laid out whole.
        { "a line fewer under a box above that overflows past the new end",
            u"<div style='height: 0'><div style='height: 150px'></div></div><p id=a>" + plat::String(kLong)
                + u"</p><p>four</p>",
            text("a", u"five"),
            u"<div style='height: 0'><div style='height: 150px'></div></div><p id=a>five</p><p>four</p>", false },
        { "a float hanging beside the edit from a box above",
            u"<p>one</p><div><span class=fl></span></div><p id=a>two</p><p>three</p>", text("a", kLong),
            u"<p>one</p><div><span class=fl></span></div><p id=a>" + plat::String(kLong) + u"</p><p>three</p>", false },
        { "a float hanging out between two edits",
            u"<p id=a>one</p><div><span class=fl></span></div><p>two</p><p id=c>three</p>",
            [&](TQzDocument& D) {
                TextOf(D, "a").SetContent(kLong);
                TextOf(D, "c").SetContent(u"six");
            },
            u"<p id=a>" + plat::String(kLong) + u"</p><div><span class=fl></span></div><p>two</p><p id=c>six</p>",
            false },
        { "a clipping box of fixed height",
            u"<div class=clip style='height: 300px'><p id=a>one</p><p>two</p></div><p>three</p>", text("a", kLong),
            u"<div class=clip style='height: 300px'><p id=a>" + plat::String(kLong)
                + u"</p><p>two</p></div><p>three</p>",
            false },
        { "a clipping box with a float inside",
            u"<div class=clip><p id=a>one</p><div class=fl></div></div><p>three</p>", text("a", kLong),
            u"<div class=clip><p id=a>" + plat::String(kLong) + u"</p><div class=fl></div></div><p>three</p>", false },
        { "a float beside", u"<div class=fl></div><p id=a>one two</p><p>three</p>", text("a", kLong),
            u"<div class=fl></div><p id=a>" + plat::String(kLong) + u"</p><p>three</p>", false },
        { "a float inside", u"<p id=a>one <span class=fl></span></p><p>three</p>", text("a", kLong),
            u"<p id=a>" + plat::String(kLong) + u"<span class=fl></span></p><p>three</p>", false },
        { "in a flex box", u"<div style='display: flex'><p id=a>one</p><p>two</p></div><p>three</p>",
            text("a", kLong),
            u"<div style='display: flex'><p id=a>" + plat::String(kLong) + u"</p><p>two</p></div><p>three</p>",
            false },
        { "a shrink-to-fit parent", u"<div style='display: inline-block'><p id=a>one</p></div><p>three</p>",
            text("a", u"one two"),
            u"<div style='display: inline-block'><p id=a>one two</p></div><p>three</p>", false },
        { "margins collapsed through the paragraph", u"<p>one</p><p id=a>x</p><p>three</p>", text("a", u"two"),
            u"<p>one</p><p id=a>two</p><p>three</p>", false, text("a", u"") },
        { "a box placed absolutely", u"<p id=a>one</p><p style='position: absolute; top: 5px'>two</p>",
            text("a", kLong),
            u"<p id=a>" + plat::String(kLong) + u"</p><p style='position: absolute; top: 5px'>two</p>", false },
        { "a fixed height above", u"<div style='height: 300px'><p id=a>one</p></div><p>two</p>",
            text("a", kLong),
            u"<div style='height: 300px'><p id=a>" + plat::String(kLong) + u"</p></div><p>two</p>", false },
        { "a class as well", u"<p id=a>one</p><p>two</p>",
            [&](TQzDocument& D) {
                TextOf(D, "a").SetContent(kLong);
                ById(D, "a").AddClass(u"wide");
            },
            u"<p id=a class=wide>" + plat::String(kLong) + u"</p><p>two</p>", false },
    };
    const plat::String css = BoxFontCss()
        + u"p { margin: 12px 0; width: 200px } p.auto { width: auto } .box { margin: 7px 0; padding: 3px 0 }"
          u" .fl { float: left; width: 30px; height: 90px } .wide { width: 400px } .odd { font-size: 13.3px }"
          u" .clip { overflow: hidden; padding: 2px 0 } .clipx { overflow-x: auto; margin: 5px 0 }"
          u" .ib { display: inline-block; height: 20px; margin: 3px 0 }";
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto doc = MakeDoc(c.Before, css);
        if (c.Prepare)
            c.Prepare(*doc);
        doc->CalcSize(800, 600);
        const uint64_t partial = doc->PartialLayouts, generation = doc->LayoutGeneration;
        c.Edit(*doc);
        doc->CalcSize(800, 600);
        EXPECT_EQ(doc->PartialLayouts - partial, c.Partial ? 1u : 0u);
        EXPECT_GT(doc->LayoutGeneration, generation);
        auto fresh = MakeDoc(c.After, css);
        fresh->CalcSize(800, 600);
        EXPECT_EQ(Boxes(*doc), Boxes(*fresh));
        // Laid out once more as it stands, nothing moves.
        doc->SetNeedRecalc(true);
        doc->CalcSize(800, 600);
        EXPECT_EQ(Boxes(*doc), Boxes(*fresh));
    }
}

// A block whose content is replaced as a whole (an editor's undo of a
// paragraph) is styled and laid out alone where that gives the boxes of a
// fresh document of the same markup, and whole anywhere else.
TEST(Relayout, ABlockWhoseContentIsReplacedLaysOutAloneOnlyWhereThatIsTheFreshLayout)
{
    constexpr const char16_t* kLong = u"one two three four five six seven eight nine ten";
    struct TCase {
        const char* Name;
        plat::String Before;
        // The new content of the element "a".
        plat::String Content;
        bool Partial;
    } cases[] = {
        { "a line more", u"<p id=a>one two</p><p>three</p><p>four</p>", kLong, true },
        { "a line fewer", u"<p id=a>" + plat::String(kLong) + u"</p><p>three</p>", u"one", true },
        { "inline elements and a break", u"<p id=a>one</p><p>three</p>",
            u"one <b>two <i>three</i></b><br>four <span class=ib>x</span> five", true },
        { "inline elements taken away", u"<p id=a>one <b>two</b> <i>three</i><br>four</p><p>five</p>", u"six", true },
        { "nested in boxes", u"<div class=box><div class=box><p id=a>one</p><p>two</p></div></div><p>three</p>", kLong,
            true },
        { "the last paragraph", u"<p>one</p><p id=a>two</p>", kLong, true },
        { "a paragraph emptied", u"<p>one</p><p id=a>x</p><p>three</p>", u"", false },
        { "a float brought in", u"<p id=a>one</p><p>two</p>", u"one <span class=fl></span>", false },
        { "a float taken away", u"<p id=a>one <span class=fl></span></p><p>two</p>", u"one", false },
        { "a float beside", u"<div class=fl></div><p id=a>one two</p><p>three</p>", kLong, false },
        // Its margin goes through the box's bottom.
        { "a block brought in", u"<div id=a>one</div><p>two</p>", u"one<p>two</p>", false },
        // Boxes of blocks: their margins meet the box's at its edges.
        { "a block added among blocks", u"<div id=a><p>one</p><p>two</p></div><p>three</p>",
            u"<p>one</p><p>new</p><p>two</p>", true },
        { "a block added in the page's last box", u"<p>one</p><div id=a><p>two</p>end</div>",
            u"<p>two</p><p>three</p>end", true },
        { "a block added as the page's last", u"<p>one</p><div id=a><p>two</p></div>", u"<p>two</p><p>three</p>",
            false },
        { "a first block whose margin goes through the box's", u"<p>zero</p><div id=a><p>one</p></div><p>two</p>",
            u"<p class=tall>new</p><p>one</p>", false },
        { "a last block whose margin goes through the box's", u"<p>zero</p><div id=a><p>one</p></div><p>two</p>",
            u"<p>one</p><p class=tall>new</p>", false },
        { "a float among the blocks", u"<div id=a><p>one</p></div><p>two</p>",
            u"<p>one</p><div class=fl></div><p>x</p>", false },
    };
    const plat::String css = BoxFontCss()
        + u"p { margin: 12px 0; width: 200px } .box { margin: 7px 0; padding: 3px 0 }"
          u" .fl { float: left; width: 30px; height: 90px } .ib { display: inline-block; height: 20px; margin: 3px 0 }"
          u" .tall { margin: 30px 0 }";
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto doc = MakeDoc(c.Before, css);
        doc->CalcSize(800, 600);
        const uint64_t partial = doc->PartialLayouts;
        TElement& a = ById(*doc, "a");
        doc->BeginSubtreeEdit(&a);
        a.SetInnerHTML(c.Content);
        doc->FinishSubtreeEdit(&a);
        EXPECT_EQ(doc->PartialLayouts - partial, c.Partial ? 1u : 0u);
        // Nothing is left for the next layout to do.
        const uint64_t generation = doc->LayoutGeneration;
        doc->CalcSize(800, 600);
        EXPECT_EQ(doc->LayoutGeneration, generation);
        auto fresh = MakeDoc(doc->Body()->InnerHTML(), css);
        fresh->CalcSize(800, 600);
        EXPECT_EQ(Boxes(*doc), Boxes(*fresh));
        // The subtree's elements stand in document order between the block
        // and what follows it.
        EXPECT_FALSE(doc->IndexesStale);
        for (TElement* e = doc.get(); e && e->NextElement(); e = e->NextElement())
            EXPECT_LT(e->Index, e->NextElement()->Index);
    }
}

// A run of content replacements with text edits between them, as an
// editor's edits and undos make: each layout gives the boxes of a fresh
// document of the markup at that point.
TEST(Relayout, ARunOfContentReplacementsKeepsTheBoxesOfAFreshLayout)
{
    const plat::String css = BoxFontCss() + u"p { margin: 12px 0; width: 200px } .box { padding: 3px 0 }";
    auto doc = MakeDoc(u"<p id=a>one</p><div class=box><p id=b>two</p><p>three</p></div><p id=c>four</p>", css);
    doc->CalcSize(800, 600);
    const uint64_t partial = doc->PartialLayouts;
    const char* ids[] = { "a", "b", "c" };
    const plat::String contents[]
        = { u"one two three four five six seven eight", u"x <b>y</b> z", u"one<br>two<br>three", u"" };
    std::vector<std::pair<plat::String, std::string>> steps;
    for (int step = 0; step < 12; ++step) {
        SCOPED_TRACE(step);
        TElement& e = ById(*doc, ids[step % 3]);
        if (step % 4 == 3)
            TextOf(*doc, ids[(step + 1) % 3]).SetContent(u"typed words on a line or two more");
        else {
            doc->BeginSubtreeEdit(&e);
            e.SetInnerHTML(contents[step % 3] + u" w");
            doc->FinishSubtreeEdit(&e);
        }
        doc->CalcSize(800, 600);
        steps.emplace_back(doc->Body()->InnerHTML(), Boxes(*doc));
    }
    EXPECT_GE(doc->PartialLayouts - partial, 9u);
    // Made afterwards: a new document's fonts would lay the run out whole.
    for (const auto& [markup, boxes] : steps) {
        auto fresh = MakeDoc(markup, css);
        fresh->CalcSize(800, 600);
        EXPECT_EQ(boxes, Boxes(*fresh));
    }
}

// Typing beside floats: the floats after the edited paragraph move with
// the paragraphs after it, the paragraphs that a float which stays now
// reaches or no longer reaches break their lines again, and the next edit
// meets each float where it went. Each edit is laid out alone.
TEST(Relayout, TextEditsBesideFloatsLayOutAloneToTheBoxesOfAFreshLayout)
{
    const plat::String css = BoxFontCss()
        + u"p { margin: 6px 0 } .fl { float: left; width: 60px; height: 70px; margin: 4px }"
          u" .fr { float: right; width: 90px; height: 50px }";
    const plat::String longer = u"one two three four five six seven eight nine ten eleven twelve";
    const plat::String page = u"<div class=fl></div><p id=a>one two</p><p>three</p><p>four</p><div class=fr></div>"
                              u"<p id=c>five</p><p>six</p><div class=fl></div><p>seven</p><p>eight</p><p>nine</p>"
                              u"<p>ten</p><p>eleven</p>";
    const struct {
        const char* Id;
        plat::String Text;
    } steps[] = {
        // Lines more: the right float goes down, beside the next edit.
        { "a", longer + u" " + longer },
        { "c", longer },
        // Lines fewer: the floats come back up past where they were.
        { "a", u"one" },
        { "c", u"five six" },
        { "a", longer },
    };
    auto doc = MakeDoc(page, css);
    doc->CalcSize(400, 600);
    std::vector<std::pair<plat::String, std::string>> looks;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Id);
        const uint64_t partial = doc->PartialLayouts;
        TextOf(*doc, step.Id).SetContent(step.Text);
        doc->CalcSize(400, 600);
        EXPECT_EQ(doc->PartialLayouts - partial, 1u);
        looks.emplace_back(doc->Body()->InnerHTML(), Boxes(*doc));
    }
    for (const auto& [markup, boxes] : looks) {
        auto fresh = MakeDoc(markup, css);
        fresh->CalcSize(400, 600);
        EXPECT_EQ(boxes, Boxes(*fresh));
    }
}

// Far down a long page single precision no longer holds every 1/64 px,
// and a whole layout's running sums round where they stand. A paragraph
// there that changes height is still laid out alone, and everything after
// it stands where a whole layout puts it, to the bit, edit after edit.
// The same among floats: each tenth paragraph has a float beside it, and
// the floats below the edit go down with what follows, where the sums
// that place them round.
TEST(Relayout, FarDownALongPageTheFloatsAfterAnEditStandWhereAWholeLayoutPutsThem)
{
    const plat::String css = BoxFontCss()
        + u"p { margin: 10.64px 0; line-height: 17.3px; padding-bottom: 60.3px }"
          u" .fl { float: left; width: 120px; height: 130.7px; margin: 4.1px }";
    const auto page = [&](const plat::String& Edited) {
        plat::String html;
        for (int i = 0; i < 3000; ++i) {
            if (i % 10 == 0)
                html += u"<div class=fl>box</div>";
            html += i == 2005 ? u"<p id=a>" + Edited + u"</p>" : plat::String(u"<p>some words of a paragraph</p>");
        }
        return html;
    };
    constexpr const char16_t* kSteps[] = { u"one two three four five six seven eight nine ten eleven twelve thirteen",
        u"one two", u"one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen",
        u"six" };
    std::vector<std::string> fresh;
    for (const char16_t* text : kSteps) {
        auto d = MakeDoc(page(text), css);
        d->CalcSize(500, 600);
        fresh.push_back(Boxes(*d));
    }
    auto doc = MakeDoc(page(u"one"), css);
    doc->CalcSize(500, 600);
    ASSERT_GT(doc->DocumentHeight, 1 << 18) << "the page is not long enough to show anything";
    ASSERT_GT(ById(*doc, "a").FOuterRect.Top, float(1 << 17));
    for (size_t i = 0; i < std::size(kSteps); ++i) {
        SCOPED_TRACE(U8(kSteps[i]));
        const uint64_t partial = doc->PartialLayouts;
        TextOf(*doc, "a").SetContent(kSteps[i]);
        doc->CalcSize(500, 600);
        EXPECT_EQ(doc->PartialLayouts - partial, 1u);
        ASSERT_EQ(Boxes(*doc), fresh[i]);
    }
}

TEST(Relayout, FarDownALongPageWhatFollowsAnEditStandsWhereAWholeLayoutPutsIt)
{
    // Lengths off the whole pixel; headings that hold a positioned mark and
    // a float, and a box fixed to the view, as documentation pages have.
    const plat::String css = BoxFontCss()
        + u"p { margin: 10.64px 0; width: 300px; line-height: 17.3px; padding-bottom: 260.3px }"
          u" section { margin-bottom: 7.3px } h2 { position: relative; margin: 23.9px 0 15.9px; line-height: 21.7px }"
          u" h2 span { position: absolute; top: 0; right: 0 } .src { float: right }"
          u" #nav { position: fixed; top: 0; left: 0; width: 50px }";
    // The page's container may end in its last block, or in a line of
    // inline content after it (a book's icons kept for its scripts), which
    // then moves as far down as the edit moves the block.
    const plat::String endings[] = { u"", u" <b>end</b> <span style='display: inline-block; height: 13.3px'></span>" };
    for (const plat::String& ending : endings) {
        SCOPED_TRACE(U8(ending));
        const auto page = [&](const plat::String& Edited) {
            plat::String html = u"<div id=nav>nav</div><div id=content>";
            for (int part = 0; part < 20; ++part) {
                html += u"<section><h2>Part <a class=src>src</a><span>#</span></h2>";
                for (int i = 0; i < 70; ++i)
                    html += part == 10 && i == 35 ? u"<p id=a>" + Edited + u"</p>" : plat::String(u"<p>some words</p>");
                html += u"</section>";
            }
            return html + ending + u"</div>";
        };
        constexpr const char16_t* kSteps[] = { u"one two three four five six seven eight", u"one two", u"six ten",
            u"one two three four five six seven eight nine ten eleven" };
        // The fresh layouts first: building a tree between two layouts of
        // the document makes the next one whole.
        std::vector<std::string> fresh;
        for (const char16_t* text : kSteps) {
            auto d = MakeDoc(page(text), css);
            d->CalcSize(800, 600);
            fresh.push_back(Boxes(*d));
        }
        auto doc = MakeDoc(page(u"one"), css);
        doc->CalcSize(800, 600);
        ASSERT_GT(doc->DocumentHeight, 1 << 18) << "the page is not long enough to show anything";
        ASSERT_GT(ById(*doc, "a").RealTop(), float(1 << 17));
        for (size_t i = 0; i < std::size(kSteps); ++i) {
            SCOPED_TRACE(U8(kSteps[i]));
            const uint64_t partial = doc->PartialLayouts, boxes = doc->BoxLayouts;
            TextOf(*doc, "a").SetContent(kSteps[i]);
            doc->CalcSize(800, 600);
            EXPECT_EQ(doc->PartialLayouts - partial, 1u);
            EXPECT_EQ(doc->BoxLayouts - boxes, 1u) << "only the paragraph is laid out";
            ASSERT_EQ(Boxes(*doc), fresh[i]);
        }
    }
}

// A box whose width does not follow the view's (a centred column capped by
// max-width) keeps the lines it had at another view width, where that gives
// the boxes of a fresh layout; everywhere else it is laid out anew.
TEST(Relayout, AColumnThatKeepsItsWidthKeepsItsLinesAtAnotherViewWidth)
{
    constexpr const char16_t* kWords = u"one two three four five six seven eight nine ten eleven twelve";
    const auto column = [&](const plat::String& Style, const plat::String& Inside) {
        return u"<div id=col style='margin: 0 auto; padding: 1px 0; " + Style + u"'><h2>Title</h2><p id=in>" + plat::String(kWords)
            + u"</p><p style='width: 50%'>" + kWords + u"</p>" + Inside + u"<ul><li>" + kWords
            + u"</li></ul></div><p>" + kWords + u"</p>";
    };
    struct TCase {
        const char* Name;
        plat::String Html;
        bool Kept;
    } cases[] = {
        { "a capped column", column(u"max-width: 300px", u""), true },
        { "a column of set width", column(u"width: 320px; padding: 2px 3%", u""), true },
        { "a paragraph of set width", u"<p id=in style='width: 300px'>" + plat::String(kWords) + u"</p>", true },
        // The heading's top margin goes through the column to the page,
        // the list's bottom one to the paragraph below.
        { "margins that collapse through", column(u"max-width: 300px; padding: 0", u""), true },
        // ... and on through the box around it, whose margin grows.
        { "margins that collapse through two boxes",
            u"<p>above</p><div style='margin-top: 2px'>" + column(u"max-width: 300px; padding: 0", u"") + u"</div>",
            true },
        // Past the paragraph above at the new width: the column's margin
        // no longer grows, though the heading sits where it sat.
        { "a margin above that outgrows the one inside",
            u"<p class=above>above</p>" + column(u"max-width: 300px; padding: 0", u""), true },
        // An empty box above takes margins at the new width that lift the
        // heading further than the kept lines have it.
        { "an empty box above that lifts the heading further",
            u"<p>above</p><div class=gap></div>" + column(u"max-width: 300px; padding: 0", u""), false },
        { "a negative margin that collapses through",
            u"<p>above</p><div id=col style='max-width: 300px; margin: 6px auto 0'><h2 style='margin-top: -8px'>"
            u"Title</h2><p id=in>" + plat::String(kWords) + u"</p></div><p>" + kWords + u"</p>",
            true },
        // Its width follows the view's at 1600.
        { "a cap between the widths", column(u"max-width: 1000px", u""), false },
        // Styled again by the media query that flips at the new width.
        { "restyled inside", column(u"max-width: 300px", u"<p class=big>" + plat::String(kWords) + u"</p>"), false },
        // The float comes with the new width, beside the column.
        { "a float beside at the new width", u"<div class=fl></div>" + column(u"max-width: 300px", u""), false },
        // Moved by lengths of the column's own boxes as its lines are placed.
        { "relative boxes inside",
            column(u"max-width: 300px", u"<p style='position: relative; left: 10%; top: 4px'>" + plat::String(kWords)
                    + u"<span style='position: relative; top: 50%'>x</span></p>"),
            true },
        { "a box placed against the view",
            column(u"max-width: 300px", u"<span style='position: absolute; right: 0'>x</span>"), false },
    };
    const plat::String css = BoxFontCss() + u"p { margin: 5px 0 } h2 { margin: 20px 0 } .fl { float: left;"
                                            u" width: 60px; height: 200px; display: none } @media (min-width: 1000px)"
                                            u" { .big { font-size: 30px } .fl { display: block } .above {"
                                            u" margin-bottom: 40px } .gap { margin: 30px 0 } }";
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto doc = MakeDoc(c.Html, css);
        doc->CalcSize(800, 600);
        const uint64_t kept = doc->KeptSubtrees;
        doc->CalcSize(1600, 600);
        EXPECT_EQ(doc->KeptSubtrees > kept, c.Kept);
        auto wide = MakeDoc(c.Html, css);
        wide->CalcSize(1600, 600);
        EXPECT_EQ(Boxes(*doc), Boxes(*wide));
        // An edit inside, then back to the first width (where the float
        // beside is hidden again).
        TextOf(*doc, "in").SetContent(u"one two");
        doc->CalcSize(1600, 600);
        doc->CalcSize(800, 600);
        auto narrow = MakeDoc(c.Html, css);
        TextOf(*narrow, "in").SetContent(u"one two");
        narrow->CalcSize(800, 600);
        EXPECT_EQ(Boxes(*doc), Boxes(*narrow));
    }
}

// A float hung out of a full-width box reaches into the paragraph of set
// width below at one view width and not at the other: the paragraph keeps
// what its box pass made and breaks its lines again. Each width, wider and
// back, gives the boxes of a fresh layout; a chain that line breaking cut,
// or that holds boxes placed out or styled again, is made again.
TEST(Relayout, ABoxThatFloatsReachIntoKeepsItsBoxesAndBreaksItsLinesAgain)
{
    constexpr const char16_t* kWords = u"one two three four five six seven eight nine ten eleven twelve";
    const auto page = [&](const plat::String& Float, const plat::String& Inside) {
        return u"<div class=rule>" + Float + u"</div><p id=in class=cap>" + plat::String(kWords) + Inside
            + u"</p><p>" + kWords + u"</p>";
    };
    // 600 wide at 800: 100 into the 300 of the paragraph; clear of it at
    // 1600. Floats of percentage width keep no lines of their own here.
    const plat::String wide = u"<a class=fr>[a.b.c]</a>";
    struct TCase {
        const char* Name;
        plat::String Html;
        // The paragraph takes its chain from the last layout at 1600, and
        // keeps its lines at 2000.
        bool BoxesKept, LinesKeptAfter;
    } cases[] = {
        { "a float that reaches in at the first width", page(wide, u""), true, true },
        { "a float that reaches in at both", page(u"<span class=fl></span>", u""), true, false },
        { "a float above the one that reaches in", page(u"<span class=fl2></span>" + wide, u""), true, true },
        { "an inline box and a break inside",
            page(wide, u" <em>thirteen <b>fourteen</b></em><br>fifteen <span style='display: inline-block; width: 50px;"
                       u" height: 10px'></span>"),
            true, true },
        // Too long for the paragraph: cut in two.
        { "a word cut", page(wide, u" abcdefghijklmnopqrst"), false, true },
        { "a float inside", page(wide, u"<span class=fl></span>"), false, false },
        { "restyled inside", page(wide, u" <span class=big>big</span>"), false, true },
    };
    const plat::String css = BoxFontCss()
        + u"p { margin: 0 0 5px } .cap { width: 300px; word-wrap: break-word; word-break: break-word }"
          u" .rule { width: 100% } .fr { float: right; width: 75%; height: 30px } .fl { float: left; width: 5%;"
          u" height: 30px } .fl2 { float: right; width: 5%; height: 10px } @media (min-width: 1000px) { .big {"
          u" font-size: 30px } }";
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Fresh documents first: one made between two layouts would add
        // fonts, and the second would keep nothing.
        constexpr int kWidths[] = { 1600, 2000, 800 };
        std::string fresh[3];
        for (int i = 0; i < 3; ++i) {
            auto f = MakeDoc(c.Html, css);
            f->CalcSize(kWidths[i], 600);
            fresh[i] = Boxes(*f);
        }
        auto doc = MakeDoc(c.Html, css);
        doc->CalcSize(800, 600);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(kWidths[i]);
            const uint64_t boxes = doc->KeptBoxPasses, lines = doc->KeptSubtrees;
            doc->CalcSize(kWidths[i], 600);
            if (i == 0) {
                EXPECT_EQ(doc->KeptBoxPasses > boxes, c.BoxesKept) << fresh[2];
            } else if (i == 1) {
                EXPECT_EQ(doc->KeptSubtrees > lines, c.LinesKeptAfter);
            }
            EXPECT_EQ(Boxes(*doc), fresh[i]);
        }
    }
}

// A float as wide as its content keeps its lines across view widths while
// the content fits beside its container; the layout of each width gives
// the boxes of a fresh one.
TEST(Relayout, AFloatAsWideAsItsContentKeepsItsLinesWhileTheContentFits)
{
    struct TCase {
        const char* Name;
        plat::String Html;
        bool Kept;
    } cases[] = {
        { "content that fits", u"<div><a class=f>[a.b<wbr>.c]</a></div><p>one two</p>", true },
        { "a float of set width", u"<div><a class=f style='width: 120px'>[a.b.c]</a></div><p>one two</p>", true },
        { "a float of percentage width", u"<div><a class=f style='width: 20%'>[a.b.c]</a></div><p>one two</p>",
            false },
        // Wider than the view at 800: broken there, on one line at 1600.
        { "content wider than the first width",
            u"<div><a class=f>" + plat::String(60, u'x') + u" " + plat::String(10, u'y') + u"</a></div>", false },
        { "a block inside", u"<div><a class=f><span style='display: block'>one two</span></a></div>", true },
    };
    const plat::String css = BoxFontCss() + u"p { margin: 0 } .f { float: right; padding-right: 10px }";
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        constexpr int kWidths[] = { 1600, 2000, 800 };
        std::string fresh[3];
        for (int i = 0; i < 3; ++i) {
            auto f = MakeDoc(c.Html, css);
            f->CalcSize(kWidths[i], 600);
            fresh[i] = Boxes(*f);
        }
        auto doc = MakeDoc(c.Html, css);
        doc->CalcSize(800, 600);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(kWidths[i]);
            const uint64_t kept = doc->KeptSubtrees;
            doc->CalcSize(kWidths[i], 600);
            if (i == 0) {
                EXPECT_EQ(doc->KeptSubtrees > kept, c.Kept);
            }
            EXPECT_EQ(Boxes(*doc), fresh[i]);
        }
    }
}

// A paragraph of texts and inline boxes whose width follows the view's
// keeps the blocks its box pass made at another view width, and only its
// lines are broken again. Whatever could make its blocks other than they
// were (a restyle inside it, an edit, a font added, a word cut at the last
// width, inline box edges of a percentage) makes its box pass again. Each
// layout gives the boxes a fresh document has at its width.
TEST(Relayout, AParagraphKeepsItsBlocksAtAnotherViewWidthUnlessTheyMayChange)
{
    const plat::String words = u"one two three <em id=e>four five</em> six <code>seven</code> eight nine ten eleven"
                               u" twelve thirteen fourteen fifteen sixteen seventeen";
    const plat::String para = u"<p id=in>" + words + u"</p>";
    using TEdit = std::function<void(TQzDocument&)>;
    struct TCase {
        const char* Name;
        plat::String Html;
        // The paragraph keeps its blocks at the second layout.
        bool Kept;
        // Made after the first layout, and to each fresh document.
        TEdit Edit = nullptr;
    } cases[] = {
        { "plain", para, true },
        { "beside a float that reaches it at the new width", u"<div class=fl></div>" + para, true },
        { "with line breaks and kept blanks",
            u"<p id=in style='white-space: pre-wrap'>one  two   three\nfour five six seven eight nine ten<br>"
            u"eleven twelve thirteen fourteen fifteen sixteen</p>",
            true },
        { "its own text restyled by the media query", u"<p id=in class=ls>" + words + u"</p>", false },
        { "an inline box restyled by the media query", u"<p id=in>" + words + u" <b class=ls>x y</b></p>", false },
        { "white-space flipped by the media query", u"<p id=in class=nw>" + words + u"</p>", false },
        { "text-indent flipped by the media query", u"<p id=in class=ti>" + words + u"</p>", false },
        { "an inline box given a class", para, false, [](TQzDocument& D) { ById(D, "e").AddClass(u"sp"); } },
        { "its text changed", para, false,
            [](TQzDocument& D) { TextOf(D, "in").SetContent(u"one two three four five six seven eight nine"); } },
        { "a font of its family added", u"<p id=in style='font-family: QzBoxKept'>" + words + u"</p>", false,
            [](TQzDocument&) {
                static bool added = false;
                if (!std::exchange(added, true))
                    MeasureClass()->SharedFontCollection()->AddFontFile(
                        u"QzBoxKept", plat::U(TestDataFolder() + "/fonts/QzBox.ttf"));
            } },
        // The narrow first layout cuts the long word.
        { "a word cut at the last width",
            u"<p id=in style='overflow-wrap: break-word'>one abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz two"
            u"</p>",
            false },
        { "an inline box with padding of the width", u"<p id=in>" + words + u" <b style='padding-left: 2%'>x</b></p>",
            false },
        { "an inline box with margins", u"<p id=in>" + words + u" <b style='margin: 0 7px 0 9px'>x</b></p>", true },
        { "a text-indent of the width", u"<p id=in style='text-indent: 5%'>" + words + u"</p>", false },
        // Boxes among the words are laid out again by each walk: one placed
        // out of the flow in the kept chain; an inline-block, or a float
        // taller at the wider width, make the chain again.
        { "a box placed out among its words",
            u"<p id=in style='position: relative'>one two <span style='position: absolute; width: 10%; height:"
            u" 4px'></span>" + words + u"</p>",
            true },
        { "an inline-block among its words",
            u"<p id=in>one <span style='display: inline-block; width: 30px; height: 9px'></span> two " + words
                + u"</p>",
            false },
        { "a float among its words", u"<p id=in>one <span class=fl></span>two " + words + u"</p>", false },
    };
    const plat::String css = BoxFontCss() + u"p { margin: 4px 0 } .fl { float: left; width: 90px; height: 0 }"
                                            u" .sp { letter-spacing: 3px } @media (min-width: 1000px) { .fl {"
                                            u" height: 200px } .ls { letter-spacing: 2px } .nw { white-space: nowrap"
                                            u" } .ti { text-indent: 40px } }";
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const bool cuts = std::string(c.Name).find("cut") != std::string::npos;
        auto doc = MakeDoc(c.Html, css);
        doc->CalcSize(cuts ? 500 : 800, 600);
        if (c.Edit)
            c.Edit(*doc);
        // Wider, narrower than at first, and back.
        for (int width : { 1600, 400, 800 }) {
            SCOPED_TRACE(width);
            const uint64_t kept = doc->KeptInlineFlows;
            doc->CalcSize(width, 600);
            if (width == 1600) {
                EXPECT_EQ(doc->KeptInlineFlows > kept, c.Kept);
            }
            auto fresh = MakeDoc(c.Html, css);
            if (c.Edit)
                c.Edit(*fresh);
            fresh->CalcSize(width, 600);
            EXPECT_EQ(Boxes(*doc), Boxes(*fresh));
        }
    }
}

// Margins of inline boxes that a media query gives or drops, or that are
// percentages of the containing block's width: at every width, a kept
// paragraph's inline boxes have the margins, and their ends the room, of a
// fresh document's.
TEST(Relayout, InlineMarginsThatChangeWithTheWidthAreThoseOfAFreshLayout)
{
    // Every inline box's four margins and the room of its two ends.
    const auto margins = [](TQzDocument& D) {
        std::string out;
        WalkBelow(&D, [&](TQzNode* n) {
            auto* e = dynamic_cast<TElement*>(n);
            if (!e || e->IsText() || !e->Style() || e->Style()->Display() != dsInline)
                return TQzWalkStep::Descend;
            out += U8(e->Tag()) + " " + std::to_string(e->MarginLeft) + " " + std::to_string(e->MarginTop) + " "
                + std::to_string(e->MarginRight) + " " + std::to_string(e->MarginBottom);
            if (e->LineBlocks.Count() == 2)
                out += " ends " + std::to_string(e->LineBlocks[0]->XSize()) + " "
                    + std::to_string(e->LineBlocks[1]->XSize());
            out += "\n";
            return TQzWalkStep::Descend;
        });
        return out;
    };
    const plat::String words = u"one two three four five six seven eight nine ten eleven twelve ";
    const struct {
        const char* Name;
        plat::String Html;
    } cases[] = {
        { "a paragraph", u"<p>" + words + u"<b class=m>x y</b> <i class=pc>z</i></p>" },
        { "an item before its nested list", u"<ul><li>" + words + u"<em class=m>a</em><ul><li>b</li></ul></li></ul>" },
        { "a table cell", u"<table><tr><td>" + words + u"<b class=m>x</b> <i class=pc>z</i></td></tr></table>" },
    };
    const plat::String css = BoxFontCss()
        + u"p, ul { margin: 0 } .pc { margin: 2% 5% } @media (min-width: 1000px) { .m { margin: 9px 12px 5px 7px } }";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto doc = MakeDoc(c.Html, css);
        doc->CalcSize(800, 600);
        for (int width : { 1600, 400, 800 }) {
            SCOPED_TRACE(width);
            doc->CalcSize(width, 600);
            auto fresh = MakeDoc(c.Html, css);
            fresh->CalcSize(width, 600);
            EXPECT_EQ(margins(*doc), margins(*fresh));
            EXPECT_EQ(Boxes(*doc), Boxes(*fresh));
        }
    }
}

// A horizontal percentage margin of an inline box is of its containing
// block's width at the first layout too (5% of 200px, as a browser gives);
// the vertical ones move no line.
TEST(Relayout, AnInlineBoxTakesItsPercentageMarginsOfTheContainingBlock)
{
    const plat::String css = BoxFontCss() + u"p { margin: 0; width: 200px } .pc { margin: 2% 5% }";
    auto plain = MakeDoc(u"<p>one <i id=i>z</i> two</p>", BoxFontCss() + u"p { margin: 0; width: 200px }");
    plain->CalcSize(800, 600);
    auto doc = MakeDoc(u"<p>one <i id=i class=pc>z</i> two</p>", css);
    doc->CalcSize(800, 600);
    TElement& i = ById(*doc, "i");
    EXPECT_EQ(i.MarginLeft, 10);
    EXPECT_EQ(i.MarginRight, 10);
    const TQzLineBlock& z = *TextOf(*doc, "i").LineBlocks.GetBlock(0);
    const TQzLineBlock& plainZ = *TextOf(*plain, "i").LineBlocks.GetBlock(0);
    EXPECT_EQ(z.X(), plainZ.X() + 10);
    EXPECT_EQ(z.Y(), plainZ.Y());
    EXPECT_EQ(doc->DocumentHeight, plain->DocumentHeight);
}

// A kept paragraph none of whose lines was ended by the width gets the same
// lines at any width that holds its widest one: they are taken back instead
// of broken again, moved by their alignment and with the boxes placed out of
// them laid out again; so are an item's lines before its nested list. Where
// the width breaks them otherwise (a float beside them, an indent or
// padding of the width, justification) or they no longer fit, they are
// broken again. Each layout gives the boxes a fresh document has.
TEST(Relayout, LinesThatFittedAreTakenBackWhereTheyStillFit)
{
    // Words enough to wrap at 1600 as at 400.
    plat::String kLong;
    for (int i = 0; i < 12; ++i)
        kLong += u"alpha beta gamma delta ";
    using TEdit = std::function<void(TQzDocument&)>;
    struct TCase {
        const char* Name;
        plat::String Html;
        // Where the lines are taken back, at 1600, 400 and 800 (after 800):
        // 'y' or '-' for each. The fresh documents parsed between the
        // layouts are trees of their own: the document keeps its inline
        // flows at each relayout.
        const char* Taken;
        TEdit Edit = nullptr;
    } cases[] = {
        { "one line", u"<p>one two three</p>", "yyy" },
        { "one line centred", u"<p style='text-align: center'>one two three</p>", "yyy" },
        { "one line right", u"<p style='text-align: right'>one two three</p>", "yyy" },
        { "one line at the end", u"<p style='text-align: end'>one two three</p>", "yyy" },
        // An odd room left beside the line: the half is rounded as a fresh
        // placement rounds it.
        { "lines of several widths centred, indented",
            u"<p style='text-align: center; text-indent: 7px'>one <em>two</em> <br>three four<br>five  </p>", "yyy" },
        { "lines ended by breaks at the right", u"<p style='text-align: right'>one two <br>three <b>four</b></p>",
            "yyy" },
        { "centred in a box of a fraction of the width", u"<div style='width: 33.3%'><p style='text-align:"
            u" center'>one two</p></div>", "y--" },
        { "centred, the alignment restyled by the media query", u"<p class=ta>one two three</p>", "--y" },
        { "justified", u"<p style='text-align: justify'>one two three</p>", "---" },
        // Boxes placed out of the flow take no room on the lines: they are
        // laid out again and put at their static places. (Empty: lines of
        // their own would be taken back as well.)
        { "a heading's mark placed out of its flow", u"<h4>one two<span class=ab></span></h4>", "yyy" },
        { "a mark at its static place, centred, after a break",
            u"<h4 style='text-align: center'>one<br>two <span class=st></span>three</h4>", "yyy" },
        { "marks at their static places within boxes placed by the width",
            u"<div class=rl><p style='margin-left: 10%; text-indent: 30px'>one <span class=st></span> two<br>three"
            u" <b class=sb></b>four</p></div>",
            "yyy" },
        { "a box placed out, laid out again at the width",
            u"<h4>one <span class=sb style='width: 10%'>five six seven eight nine ten</span></h4>", "yyy" },
        { "a box placed out of the view", u"<p>one <span style='position: fixed; top: 0'></span> three</p>", "yyy" },
        { "a mark placed out beside a relatively placed inline box",
            u"<h4>one <b style='position: relative; left: 2%'>two</b><span class=ab></span></h4>", "---" },
        { "a float beside a mark placed out", u"<h4>one <span class=ab></span><b class=fr></b></h4>", "---" },
        // The lines of an item before its nested list are taken back; the
        // list's own, which wrap at every width here, are broken again.
        { "an item's text before its nested list", u"<ul><li>one two <br>three<ul><li>" + kLong + u"</li></ul></li></ul>",
            "yyy" },
        { "an item's text before its nested list, centred, with a mark placed out",
            u"<ul><li style='text-align: center; position: relative'>one <span class=st></span>two<ul><li>" + kLong
                + u"</li></ul>four</li></ul>",
            "yyy" },
        { "an item's text after its nested list alone", u"<ul><li><ul><li>" + kLong + u"</li></ul>one two</li></ul>",
            "---" },
        { "an item's text that wraps before its nested list",
            u"<ul><li>" + kLong + u"<ul><li>" + kLong + u"</li></ul>two</li></ul>", "---" },
        { "right to left", u"<p style='direction: rtl'>one two three</p>", "---" },
        { "lines ended by breaks, a blank hanging before one",
            u"<p>one two <br>three <em>four</em><br>five</p>", "yyy" },
        { "preformatted lines", u"<p style='white-space: pre'>one  two\nthree four\n</p>", "yyy" },
        { "inline boxes with margins", u"<p>one <b style='margin: 0 7px 0 9px'>two</b> three</p>",
            "yyy" },
        { "a text that wrapped at 800",
            u"<p>one two three four five six seven eight nine ten eleven twelve</p>", "---" },
        // 24 characters of 20 px: more than 400.
        { "a line wider than the narrower width", u"<p>one two three four five</p>", "y--" },
        { "a float reaching in at the wider width", u"<div class=fl></div><p>one two three</p>",
            "--y" },
        { "a text-indent of the width", u"<p style='text-indent: 5%'>one two three</p>", "---" },
        { "an inline box with padding of the width", u"<p>one <b style='padding-left: 2%'>two</b> three</p>",
            "---" },
        { "letter-spacing restyled by the media query", u"<p class=ls>one two three</p>", "--y" },
        { "its text edited", u"<p id=in>one two three</p>", "-yy",
            [](TQzDocument& D) { TextOf(D, "in").SetContent(u"one two"); } },
    };
    const plat::String css = BoxFontCss() + u"p { margin: 4px 0 } .fl { float: left; width: 90px; height: 0 }"
                                            u" h4, .rl { position: relative; margin: 0; padding: 2px 40px 0 0 }"
                                            u" .ab { position: absolute; display: block; top: 0; right: 0;"
                                            u" width: 8px; height: 8px } .st { position: absolute; width: 6px;"
                                            u" height: 6px } .sb { position: absolute; display: block; height: 6px } .fr { float: right; width: 4px; height: 4px }"
                                            u" .ta { text-align: center } @media (min-width: 1000px) { .fl {"
                                            u" height: 200px } .ls { letter-spacing: 2px } .ta { text-align: right }"
                                            u" }";
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto doc = MakeDoc(c.Html, css);
        doc->CalcSize(800, 600);
        if (c.Edit)
            c.Edit(*doc);
        std::string taken;
        for (int width : { 1600, 400, 800 }) {
            SCOPED_TRACE(width);
            const uint64_t before = doc->KeptFittedLines;
            doc->CalcSize(width, 600);
            taken += doc->KeptFittedLines > before ? 'y' : '-';
            auto fresh = MakeDoc(c.Html, css);
            if (c.Edit)
                c.Edit(*fresh);
            fresh->CalcSize(width, 600);
            EXPECT_EQ(Boxes(*doc), Boxes(*fresh));
        }
        EXPECT_EQ(taken, c.Taken);
    }
}

// An item holding a text and a nested list keeps the blocks of its texts
// and inline boxes, and makes the nested list's box pass again where its
// block stands in the chain; its measure is the kept text's joined with the
// list's new one.
TEST(Relayout, AnItemWithANestedListKeepsItsTextsBlocksUnlessTheyMayChange)
{
    const plat::String nested = u"<ul id=n><li>six seven eight nine</li><li>ten eleven</li></ul>";
    const plat::String head = u"<li id=in>one two <em>three four</em> five\n";
    const plat::String tail = u"\ntwelve thirteen fourteen fifteen sixteen seventeen</li>";
    const plat::String item = head + nested + tail;
    using TEdit = std::function<void(TQzDocument&)>;
    struct TCase {
        const char* Name;
        plat::String Html;
        // The item keeps its chain at the second layout.
        bool Kept;
        TEdit Edit = nullptr;
    } cases[] = {
        { "plain", u"<ul>" + item + u"</ul>", true },
        // Its measure sizes the box around it.
        { "in a box as wide as its content", u"<div class=ib><ul>" + item + u"</ul></div>", true },
        { "with a nested list wider than its text",
            u"<div class=ib><ul>" + head + u"<ul><li>abcdefghijklmnopqrstuvwxyzabcdefghijkl</li></ul>" + tail
                + u"</ul></div>",
            true },
        { "with a nested list whose padding is of the width",
            u"<div class=ib><ul>" + head + u"<ul class=pp><li>six seven</li></ul>" + tail + u"</ul></div>", true },
        { "beside a float that reaches it at the new width", u"<div class=fl></div><ul>" + item + u"</ul>", true },
        { "with the nested list restyled by the media query",
            u"<ul>" + head + u"<ul><li class=ls>six seven eight</li></ul>" + tail + u"</ul>", false },
        { "with a box placed out of its flow", u"<ul><li id=in>one two <span class=ab>#</span> three" + tail + u"</ul>",
            true },
        { "with the nested list widened by the media query",
            u"<div class=ib><ul>" + head + u"<ul class=wd><li>abcdefghijklmnopqrstuvwxyzabcdefghijkl</li></ul>" + tail
                + u"</ul></div>",
            false },
        { "with a float in its text", u"<ul><li id=in>one two <b class=fr>x</b> three" + nested + tail + u"</ul>",
            false },
        { "with the nested list made an inline-block",
            u"<ul>" + head + u"<ul class=ib><li>six</li></ul>" + tail + u"</ul>", false },
        { "with its text changed", u"<ul>" + item + u"</ul>", false,
            [](TQzDocument& D) { TextOf(D, "in").SetContent(u"one two three four five six seven eight nine"); } },
        { "with a block added", u"<div class=ib><ul>" + item + u"</ul></div>", false,
            [](TQzDocument& D) {
                TElement* p = D.CreateElement(u"p");
                ById(D, "in").Add(p);
                p->Add(D.CreateTextNode(u"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz"));
            } },
        { "with the nested list removed", u"<div class=ib><ul>" + item + u"</ul></div>", false,
            [](TQzDocument& D) { ById(D, "in").DeleteChild(&ById(D, "n")); } },
    };
    const plat::String css = BoxFontCss()
        + u"ul { margin: 4px 0; padding-left: 20px } .ib { display: inline-block } .fr { float: right }"
          u" .fl { float: left; width: 90px; height: 0 } .pp { padding-left: 4% } li { position: relative }"
          u" .ab { position: absolute; display: block; top: 0; right: 0 }"
          u" @media (min-width: 1000px) { .fl { height: 200px } .ls { letter-spacing: 2px }"
          u" .wd { padding-left: 300px } }";
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto doc = MakeDoc(c.Html, css);
        doc->CalcSize(800, 600);
        if (c.Edit)
            c.Edit(*doc);
        // Wider, narrower than at first, and back; the fresh documents are
        // made after, since making one edits a tree, which no layout after
        // it keeps anything across.
        std::vector<std::pair<int, std::string>> relaid;
        for (int width : { 1600, 400, 800 }) {
            const uint64_t kept = doc->KeptFlowsWithBlocks;
            doc->CalcSize(width, 600);
            if (width == 1600) {
                EXPECT_EQ(doc->KeptFlowsWithBlocks > kept, c.Kept);
            } else if (c.Kept) {
                EXPECT_GT(doc->KeptFlowsWithBlocks, kept) << width;
            }
            relaid.emplace_back(width, Boxes(*doc));
        }
        for (const auto& [width, boxes] : relaid) {
            SCOPED_TRACE(width);
            auto fresh = MakeDoc(c.Html, css);
            if (c.Edit)
                c.Edit(*fresh);
            fresh->CalcSize(width, 600);
            EXPECT_EQ(boxes, Boxes(*fresh));
        }
    }
}

// Transitions that a width change starts step between layouts: a column
// outside the elements they restyle keeps its lines through the steps, and
// each layout gives what one that keeps nothing gives.
TEST(Relayout, TransitionStepsLeaveAColumnOutsideTheirElementsKept)
{
    constexpr const char16_t* kWords = u"one two three four five six seven eight nine ten eleven twelve";
    const plat::String column = u"<div id=col style='margin: 0 auto; max-width: 300px'><h2>Title</h2><p>"
        + plat::String(kWords) + u"</p></div>";
    struct TCase {
        const char* Name;
        plat::String Html;
        bool Kept;
    } cases[] = {
        { "a box above that moves", u"<p class=t>above</p>" + column + u"<p>" + kWords + u"</p>", true },
        { "a box inside", u"<div id=col style='margin: 0 auto; max-width: 300px'><p class=t>" + plat::String(kWords)
                + u"</p></div>", false },
        { "a box around", u"<div class=t>" + column + u"</div>", false },
    };
    const plat::String css = BoxFontCss() + u"p { margin: 5px 0 } h2 { margin: 20px 0 } .t { margin-top: 0;"
                                            u" padding-left: 0; transition: margin-top 100ms linear, padding-left"
                                            u" 100ms linear } @media (min-width: 1000px) { .t { margin-top: 40px;"
                                            u" padding-left: 30px } }";
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto doc = MakeDoc(c.Html, css);
        doc->CalcSize(800, 600);
        doc->CalcSize(1600, 600);
        ASSERT_GT(doc->AnimationCount(), 0);
        // Halfway, to the end, and the step that ends them.
        for (int step : { 50, 60, 10 }) {
            SCOPED_TRACE(step);
            doc->Animate(step);
            const uint64_t kept = doc->KeptSubtrees;
            doc->CalcSize(1600, 600);
            EXPECT_EQ(doc->KeptSubtrees > kept, c.Kept);
            const std::string boxes = Boxes(*doc);
            // Laid out again with nothing kept, the transition where it is.
            doc->SetNeedRecalc(true);
            doc->CalcSize(1600, 600);
            EXPECT_EQ(boxes, Boxes(*doc));
        }
        EXPECT_EQ(doc->AnimationCount(), 0);
    }
}

// A text keeps what its style gave its runs (the transformed text, the
// widths of its spaces), and a style keeps its font, line height and word
// breaking, from one layout to the next. Each inherited text property,
// changed on the text's grandparent by an edit or by a media query that
// flips at the new width, gives the boxes of a fresh layout.
TEST(Relayout, WhatAStyleGaveItsTextsFollowsARestyle)
{
    // The float is as wide as its longest word unless words break anywhere.
    const plat::String html = u"<div style='width: 150px'><div id=c style='float: left'><p id=a>"
                              u"one  two\tthree abcdefghijkl <span id=s>four</span> five</p></div></div><p>six</p>";
    const char16_t* decls[] = {
        u"text-transform: uppercase",
        u"word-spacing: 9px",
        u"letter-spacing: 2px",
        u"white-space: pre",
        u"line-height: 31px",
        u"font-size: 27px",
        u"word-break: break-all",
        u"word-wrap: break-word; word-break: break-word",
        u"overflow-wrap: anywhere",
    };
    for (const char16_t* decl : decls) {
        SCOPED_TRACE(U8(decl));
        const plat::String css = BoxFontCss() + u"p { margin: 0 } .k { " + decl + u" } @media (min-width: 1000px) { .m { "
            + decl + u" } }";
        // The box font's glyphs are all one em wide: a transform shows in
        // the prepared text alone.
        const auto boxes = [](TQzDocument& D) { return Boxes(D) + U8(TextOf(D, "a").Text) + "\n"; };
        const auto fresh = [&](const plat::String& Class, int Width) {
            plat::String h = html;
            h.insert(h.find(u"id=c") + 4, u" class=" + Class);
            auto d = MakeDoc(h, css);
            d->CalcSize(Width, 600);
            return boxes(*d);
        };
        // By an edit, at the same width.
        auto doc = MakeDoc(html, css);
        doc->CalcSize(800, 600);
        const std::string plain = boxes(*doc);
        ById(*doc, "c").AddClass(u"k");
        doc->CalcSize(800, 600);
        EXPECT_EQ(boxes(*doc), fresh(u"k", 800));
        EXPECT_NE(boxes(*doc), plain) << "the declaration changes nothing: the case shows nothing";
        ById(*doc, "c").RemoveClass(u"k");
        doc->CalcSize(800, 600);
        EXPECT_EQ(boxes(*doc), plain);
        // By the media query, there and back.
        auto media = MakeDoc(html, css);
        ById(*media, "c").AddClass(u"m");
        media->CalcSize(800, 600);
        EXPECT_EQ(boxes(*media), plain);
        media->CalcSize(1600, 600);
        EXPECT_EQ(boxes(*media), fresh(u"k", 1600));
        media->CalcSize(800, 600);
        EXPECT_EQ(boxes(*media), plain);
    }
}

// A run of edits of paragraphs here and there, nested and not, each laid
// out partly where it may be: after each the boxes are a fresh layout's.
// A text emptied (or left blank between blocks) takes no line blocks into
// the next layout: the ones of its last text stood where nothing is now.
TEST(Relayout, AnEmptiedTextKeepsNoBlocksOfItsOldText)
{
    for (const char16_t* emptied : { u"", u" " }) {
        auto doc = Doc(u"<p id=a>one two three</p><div><p>four</p></div>");
        doc->CalcSize(800, 600);
        TTextElement& t = TextOf(*doc, "a");
        ASSERT_GT(t.LineBlocks.Count(), 0);
        t.SetContent(emptied);
        doc->CalcSize(800, 600);
        auto fresh = Doc(u"<p id=a>" + plat::String(emptied) + u"</p><div><p>four</p></div>");
        fresh->CalcSize(800, 600);
        EXPECT_EQ(Boxes(*doc), Boxes(*fresh)) << "emptied to \"" << U8(emptied) << "\"";
        t.SetContent(u"five");
        doc->CalcSize(800, 600);
        auto refilled = Doc(u"<p id=a>five</p><div><p>four</p></div>");
        refilled->CalcSize(800, 600);
        EXPECT_EQ(Boxes(*doc), Boxes(*refilled));
    }
}

TEST(Relayout, ARunOfTextEditsKeepsTheBoxesOfAFreshLayout)
{
    const plat::String css = BoxFontCss() + u"p { margin: 9px 0; width: 260px } div { margin: 4px 0; padding: 2px 0 }";
    constexpr const char16_t* kWords[] = { u"one", u"two three", u"four five six seven",
        u"eight nine ten eleven twelve thirteen fourteen", u"x" };
    std::vector<plat::String> texts(12, u"start");
    const auto markup = [&] {
        plat::String html;
        for (size_t i = 0; i < texts.size(); ++i) {
            const plat::String p = u"<p id=p" + plat::IntToStr(int(i)) + u">" + texts[i] + u"</p>";
            html += i % 4 == 1 ? u"<div><div>" + p + u"</div></div>" : p;
        }
        return html;
    };
    // The fresh layouts first.
    struct TStep {
        size_t At;
        plat::String Text;
        std::string Boxes;
    };
    std::vector<TStep> steps;
    const std::vector<plat::String> start = texts;
    uint32_t seed = 7;
    for (int step = 0; step < 40; ++step) {
        seed = seed * 1103515245u + 12345u;
        const size_t at = (seed >> 8) % texts.size();
        texts[at] = kWords[(seed >> 16) % std::size(kWords)];
        auto fresh = MakeDoc(markup(), css);
        fresh->CalcSize(800, 600);
        steps.push_back({ at, texts[at], Boxes(*fresh) });
    }
    texts = start;
    auto doc = MakeDoc(markup(), css);
    doc->CalcSize(800, 600);
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        TextOf(*doc, "p" + std::to_string(steps[i].At)).SetContent(steps[i].Text);
        doc->CalcSize(800, 600);
        ASSERT_EQ(Boxes(*doc), steps[i].Boxes);
    }
    EXPECT_GT(doc->PartialLayouts, 20u);
}

// Each document counts the edits of its own tree: what is done to another
// tree (another page, a fragment parsed to be read, a node in no tree)
// leaves its layout standing, and a block of it may still be laid out alone.
TEST(Relayout, AnEditMakesTheLayoutOfItsOwnDocumentAloneStale)
{
    using TEdit = std::function<void(TQzDocument& A)>;
    struct TCase {
        const char* Name;
        TEdit Edit;
        bool AStale;
    } cases[] = {
        { "a text's content", [](TQzDocument& A) { TextOf(A, "a").SetContent(u"one two three"); }, true },
        { "an attribute", [](TQzDocument& A) { ById(A, "a").SetAttribute(u"data-x", u"1"); }, true },
        { "an attribute through its list",
            [](TQzDocument& A) { ById(A, "a").Attributes()->SetAttribute(u"id", u"b"); }, true },
        { "an attribute taken away", [](TQzDocument& A) { ById(A, "a").Attributes()->ClearAttr(u"id"); }, true },
        { "a parsed attribute changed", [](TQzDocument& A) { ById(A, "c").SetAttribute(u"class", u"y"); }, true },
        { "a child added", [](TQzDocument& A) { ById(A, "a").AddHTML(u"<b>x</b>"); }, true },
        { "a fragment parsed apart",
            [](TQzDocument&) {
                THtmlNode root;
                root.Parse(u"<p class=x>one <b>two</b></p>");
                root.GetNode(0)->SetAttribute(u"class", u"y");
            },
            false },
        { "an element in no tree",
            [](TQzDocument&) {
                auto e = std::make_unique<TElement>();
                e->SetTag(u"p");
                e->SetAttribute(u"id", u"z");
                e->Attributes()->SetAttribute(u"class", u"x");
            },
            false },
    };
    const plat::String css = BoxFontCss() + u"p { margin: 0; width: 200px }";
    constexpr const char16_t* kPage = u"<p id=a>one</p><p id=c class=x>two</p><p>three</p>";
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto a = MakeDoc(kPage, css);
        auto b = MakeDoc(kPage, css);
        a->CalcSize(800, 600);
        b->CalcSize(800, 600);
        const uint64_t aWas = a->TreeEdits(), bWas = b->TreeEdits();
        c.Edit(*a);
        EXPECT_EQ(a->TreeEdits() != aWas, c.AStale);
        EXPECT_EQ(!a->LaidOutAsItStands(), c.AStale);
        EXPECT_EQ(b->TreeEdits(), bWas);
        EXPECT_TRUE(b->LaidOutAsItStands());
        // B's block is laid out alone, to the boxes of a fresh page.
        const uint64_t partial = b->PartialLayouts;
        TElement& block = ById(*b, "a");
        ASSERT_TRUE(b->BeginSubtreeEdit(&block));
        block.SetInnerHTML(u"one two three four five six seven eight");
        b->FinishSubtreeEdit(&block);
        EXPECT_EQ(b->PartialLayouts - partial, 1u);
        auto fresh = MakeDoc(b->Body()->InnerHTML(), css);
        fresh->CalcSize(800, 600);
        EXPECT_EQ(Boxes(*b), Boxes(*fresh));
        // A's next layout is that of its tree as it stands.
        a->CalcSize(800, 600);
        auto freshA = MakeDoc(a->Body()->InnerHTML(), css);
        freshA->CalcSize(800, 600);
        EXPECT_EQ(Boxes(*a), Boxes(*freshA));
    }
}

TEST(Relayout, ANodeMovedToAnotherDocumentCountsInBoth)
{
    const plat::String css = BoxFontCss() + u"p { margin: 0; width: 200px }";
    auto a = MakeDoc(u"<p id=x>one two three four five six</p><p>two</p>", css);
    auto b = MakeDoc(u"<div id=d><p>three</p></div>", css);
    a->CalcSize(800, 600);
    b->CalcSize(800, 600);
    const uint64_t aWas = a->TreeEdits(), bWas = b->TreeEdits();
    TElement* x = &ById(*a, "x");
    TElement& d = ById(*b, "d");
    x->Parent()->ChildNodeList()->Extract(x);
    EXPECT_GT(a->TreeEdits(), aWas);
    EXPECT_EQ(b->TreeEdits(), bWas);
    d.Nodes().Add(x);
    x->SetParent(&d);
    EXPECT_GT(b->TreeEdits(), bWas);
    EXPECT_FALSE(a->LaidOutAsItStands());
    EXPECT_FALSE(b->LaidOutAsItStands());
    // Once moved, its edits count in its new document only.
    const uint64_t aMoved = a->TreeEdits(), bMoved = b->TreeEdits();
    x->SetAttribute(u"class", u"moved");
    EXPECT_EQ(a->TreeEdits(), aMoved);
    EXPECT_GT(b->TreeEdits(), bMoved);
    for (TQzDocument* doc : { a.get(), b.get() }) {
        doc->CalcSize(800, 600);
        auto fresh = MakeDoc(doc->Body()->InnerHTML(), css);
        fresh->CalcSize(800, 600);
        EXPECT_EQ(Boxes(*doc), Boxes(*fresh));
    }
}

// What is not a text edit, or comes with one, lays out the whole tree.
TEST(Relayout, ATextEditWithAWidthChangeLaysOutWhole)
{
    auto doc = Doc(u"<p id=a>one two</p><p>three</p>");
    doc->CalcSize(800, 600);
    const uint64_t partial = doc->PartialLayouts;
    TextOf(*doc, "a").SetContent(u"one two three four five six seven");
    doc->CalcSize(700, 600);
    EXPECT_EQ(doc->PartialLayouts, partial);
    auto fresh = Doc(u"<p id=a>one two three four five six seven</p><p>three</p>");
    fresh->CalcSize(700, 600);
    EXPECT_EQ(Boxes(*doc), Boxes(*fresh));
}

// Edits made by the handlers of the layout's own events are laid out by
// the next call.
TEST(Relayout, WhatTheSizeEventChangesIsLaidOutNext)
{
    auto doc = Doc(u"<p id=a>one</p>");
    doc->OnSizeChanged = [&](plat::TObject*) {
        doc->OnSizeChanged = nullptr;
        TextOf(*doc, "a").SetContent(u"one two three four five six");
    };
    doc->CalcSize(800, 600);
    doc->CalcSize(800, 600);
    auto fresh = Doc(u"<p id=a>one two three four five six</p>");
    fresh->CalcSize(800, 600);
    EXPECT_EQ(Boxes(*doc), Boxes(*fresh));
}

// A font added after a family fell back to another face is the family's
// from the next layout on: in the document that measured the fallback and
// in new ones.
TEST(Relayout, AFontAddedAfterAFallbackIsUsedFromTheNextLayout)
{
    BoxFontCss();
    const plat::String html = u"<p id=a style='font-family: QzBoxLate'>one two three four five six</p>";
    const plat::String css = u"p { margin: 0; width: 200px; font-size: 20px }";
    // The box font's glyphs are all one em wide.
    const auto firstWord = [](TQzDocument& Doc) { return TextOf(Doc, "a").Runs->GetRun(0)->LogicalWidth; };
    auto doc = MakeDoc(html, css);
    doc->CalcSize(800, 600);
    ASSERT_NE(firstWord(*doc), 60);
    const uint64_t generation = doc->LayoutGeneration;
    MeasureClass()->SharedFontCollection()->AddFontFile(u"QzBoxLate", plat::U(TestDataFolder() + "/fonts/QzBox.ttf"));
    doc->CalcSize(800, 600);
    EXPECT_GT(doc->LayoutGeneration, generation);
    EXPECT_FLOAT_EQ(firstWord(*doc), 60);
    auto fresh = MakeDoc(html, css);
    fresh->CalcSize(800, 600);
    EXPECT_FLOAT_EQ(firstWord(*fresh), 60);
    EXPECT_EQ(Boxes(*doc), Boxes(*fresh));
}

// Html laid out at First, then at each of Widths: what Look gives of the
// document is what it gives of a fresh one laid out at that width. Before
// runs before each of those layouts of the document.
template <class F>
void ExpectFreshAtEachWidth(const plat::String& Html, const plat::String& Css, int First,
    std::initializer_list<int> Widths, F&& Look, const std::function<void(TQzDocument&)>& Before = nullptr)
{
    SCOPED_TRACE(U8(Html));
    auto doc = MakeDoc(Html, Css);
    doc->CalcSize(First, 600);
    for (int width : Widths) {
        SCOPED_TRACE(width);
        if (Before)
            Before(*doc);
        doc->CalcSize(width, 600);
        auto fresh = MakeDoc(Html, Css);
        fresh->CalcSize(width, 600);
        EXPECT_EQ(Look(*doc), Look(*fresh));
    }
}

// A box that a media query hides at the new width, with what it holds,
// has the rectangles a fresh document gives it there (none), also when it
// is nested in a box that is laid out, and its texts hold no lines; shown
// again, it is where a fresh document puts it.
TEST(Relayout, ABoxHiddenAtTheNewWidthKeepsNoRectangleOfTheLastLayout)
{
    // Every element's margin box and its place in the document, every
    // text's inner text and blocks.
    const auto rects = [](TQzDocument& Doc) {
        std::string out;
        for (TQzNode* n = Doc.NextNode(); n; n = n->NextNode()) {
            TElement* e = dynamic_cast<TElement*>(n);
            if (!e)
                continue;
            if (e->IsText()) {
                out += "'" + U8(e->InnerText()) + "'\n";
                for (int i = 0; i < e->LineBlocks.Count(); ++i) {
                    const plat::TRectF r = e->LineBlocks.GetBlock(i)->R();
                    out += "  " + U8(e->LineBlocks.GetBlock(i)->Text()) + " " + std::to_string(r.Left) + ","
                        + std::to_string(r.Top) + "\n";
                }
                continue;
            }
            const plat::TRectF r = e->FOuterRect, d = DocRect(*e);
            char line[160];
            std::snprintf(line, sizeof line, "%s %g,%g,%g,%g at %g,%g,%g,%g\n", U8(e->Tag()).c_str(), r.Left, r.Top,
                r.Right, r.Bottom, d.Left, d.Top, d.Right, d.Bottom);
            out += line;
        }
        return out;
    };
    const plat::String cases[] = {
        u"<p>one</p><div class=h><p>two three</p></div><p>four</p>",
        u"<div style='padding: 5px'><p>one</p><section class=h style='margin: 7px'><p>two</p></section></div>",
        u"<p>one</p><div class='h fl'><p>two</p></div><p>three</p>",
        u"<ul><li>one<ul class=h><li>two</li></ul></li></ul>",
        u"<p>one <span class=h>two <i>three</i></span> four</p>",
    };
    const plat::String css = BoxFontCss() + u"p { margin: 3px 0 } .fl { float: left; width: 50px }"
                                            u" @media (max-width: 500px) { .h { display: none } }";
    for (const plat::String& html : cases)
        ExpectFreshAtEachWidth(html, css, 800, { 400, 800 }, rects);
}

// A box inside a paragraph that turns from inline to block, back, or to an
// inline-block, at a width a media query flips at or by an edit of its
// style, gives its paragraph the boxes and line blocks of a fresh layout,
// and so does the next layout that turns it back: nothing of the
// paragraph's chain or lines of the last layout is taken as it was.
TEST(Relayout, ABoxTurnedBetweenInlineAndBlockLaysOutItsParagraphAsAFreshDocument)
{
    const struct {
        const char* From;
        const char* To;
    } turns[] = { { "inline", "block" }, { "block", "inline" }, { "inline", "inline-block" } };
    const plat::String paragraphs[] = {
        u"<p>a <span id=s>b</span> c</p>",
        u"<p>a<span id=s>b</span>c</p>",
        u"<div><p>one two <span id=s>three <i>four</i></span> five six</p><p>seven</p></div>",
        // Edges of its own, and lines that the width breaks.
        u"<p style='width: 130px'>one two <span id=s style='margin: 6px 3px; padding: 2px 5px'>three</span> four</p>",
    };
    // The boxes, and the steps from each text block to the next and the
    // previous block, as a caret takes them.
    const auto look = [](TQzDocument& D) {
        const auto name = [](const TQzLineBlock* B) {
            return !B ? std::string("-") : B->IsText() ? "'" + U8(B->Text()) + "'" : U8(B->E->Tag());
        };
        std::string out = Boxes(D);
        for (TQzNode* n = D.NextNode(); n; n = n->NextNode())
            if (auto* e = dynamic_cast<TElement*>(n); e && e->IsText())
                for (int i = 0; i < e->LineBlocks.Count(); ++i) {
                    const TQzLineBlock* b = e->LineBlocks.GetBlock(i);
                    out += name(b->Previous()) + " < " + name(b) + " > " + name(b->Next()) + "\n";
                }
        return out;
    };
    for (const auto& t : turns) {
        SCOPED_TRACE(std::string(t.From) + " to " + t.To);
        const plat::String from = plat::UTF8ToString(t.From), to = plat::UTF8ToString(t.To);
        const plat::String base = BoxFontCss() + u"p { margin: 0 } #s { display: " + from + u" }";
        for (const plat::String& html : paragraphs) {
            // Wider than the query's bound, and back.
            ExpectFreshAtEachWidth(html, base + u" @media (min-width: 1000px) { #s { display: " + to + u" } }", 800,
                { 1600, 800 }, look);
            // The same turns made by editing the box's own style.
            SCOPED_TRACE("style edit");
            auto doc = MakeDoc(html, base);
            doc->CalcSize(800, 600);
            const std::string before = look(*doc);
            ById(*doc, "s").AddCSS(u"display: " + to, false, 0);
            doc->CalcSize(800, 600);
            auto turned = MakeDoc(html, base);
            ById(*turned, "s").AddCSS(u"display: " + to, false, 0);
            turned->CalcSize(800, 600);
            EXPECT_EQ(look(*doc), look(*turned));
            EXPECT_NE(look(*doc), before) << "the turn moves no box: the case shows nothing";
            ById(*doc, "s").ClearCSS(u"display", false);
            doc->CalcSize(800, 600);
            EXPECT_EQ(look(*doc), before);
        }
    }
}

// A float after inline content is laid out where its block stood in the
// last layout before it is placed: what its boxes give the document's
// extents from there is not the document's. Each width, wider and back,
// gives the document the size a fresh layout gives it.
TEST(Relayout, AFloatAfterInlineContentLeavesTheDocumentAsWideAsAFreshLayout)
{
    const plat::String cases[] = {
        u"<ul><li>one two<ul class=fr><li>three four five</li><li>six</li></ul> seven</li></ul>",
        u"<div>one<div class=fr><p>two three four five six seven eight nine ten eleven</p></div></div>",
        u"<p>one <span class=fl><b style='display: block'>two three</b></span> four</p>",
    };
    const plat::String css = BoxFontCss() + u"ul { margin: 4px 0; padding-left: 20px } p { margin: 0 }"
                                            u" .fr { float: right } .fl { float: left }";
    // Laid out whole each time, also at the same width.
    const auto whole = [](TQzDocument& D) { D.SetNeedRecalc(true); };
    for (const plat::String& html : cases)
        ExpectFreshAtEachWidth(html, css, 400, { 1600, 400, 400 }, Boxes, whole);
}

// The margins and line starts a layout moved are set back for the next one
// as each box's box pass ends: in generated boxes, around boxes that reset
// their own way (a closed details), beside floats and absolute boxes, and
// where a media query or a percentage of the width changes the margins.
TEST(Relayout, EachBoxIsResetForTheNextLayoutAsAFreshDocumentIs)
{
    const plat::String words = u"one two three four five six seven eight nine ten eleven twelve";
    const plat::String cases[] = {
        u"<div class=m><p class=m>" + words + u"</p><p class=pc>" + words + u"</p></div>",
        u"<div class=g><p class=m>" + words + u"</p></div><p class=g>" + words + u" <b>x</b></p>",
        u"<details><summary class=m>" + words + u"</summary><p class=m>" + words + u"</p></details>"
            u"<details open><summary>s</summary><p class=pc>" + words + u"</p></details>",
        u"<div style='position: relative'><p class=m>" + words + u"<span class=ab>q</span></p>"
            u"<div class=fl><p class=pc>" + words + u"</p></div><p class=m>" + words + u"</p></div>",
        u"<ul><li class=m>" + words + u"<ul><li class=m>" + words + u"</li></ul>" + words + u"</li></ul>",
    };
    const plat::String css = BoxFontCss() + u"p { margin: 3px 0 } .pc { margin: 2% 5% } .g::before { content: 'b';"
                                            u" display: block; margin: 4% 0 } .ab { position: absolute; top: 0;"
                                            u" right: 0 } .fl { float: left; width: 30% }"
                                            u" @media (min-width: 1000px) { .m { margin: 9px 12px 5px 7px } }";
    for (const plat::String& html : cases)
        ExpectFreshAtEachWidth(html, css, 800, { 1600, 400, 800, 800 }, Boxes);
}

// An image that arrives from the loader thread after the layout sizes its
// box on the next one.
TEST(Relayout, AnImageArrivingAfterTheLayoutIsLaidOutNext)
{
    const std::string png = plat::EncodePNG(plat::TBitmap32(30, 20, 0xFF00FF00));
    const TQzBytes bytes(png.begin(), png.end());
    plat::TEvent loaded { false, false };
    auto doc = Doc(u"<p><img id=i src='a.png'></p>");
    doc->BackgroundImageLoading = true;
    doc->OnGetImage = [&](TQzDocument*, const plat::String&, TElement*) { return bytes; };
    doc->AfterImageLoaded = [&](TQzImage*) { loaded.SetEvent(); };
    doc->CalcSize(800, 600);
    doc->Draw(&DestCanvas, plat::TRect { 0, 0, 800, 600 });
    ASSERT_EQ(loaded.WaitFor(10000), plat::TWaitResult::wrSignaled);
    doc->CalcSize(800, 600);
    const plat::TRectF r = ById(*doc, "i").FOuterRect;
    EXPECT_FLOAT_EQ(r.Right - r.Left, 30);
    EXPECT_FLOAT_EQ(r.Bottom - r.Top, 20);
}

// What the cascade gave every element: colour, left padding, display, font
// size, whether it is shown, and the text of its ::after.
std::string Looks(TQzDocument& Doc)
{
    std::string out;
    WalkBelow(&Doc, [&](TQzNode* n) {
        auto* e = dynamic_cast<TElement*>(n);
        if (!e || e->IsText() || !e->Style())
            return TQzWalkStep::Descend;
        TElementStyle& s = *e->Style();
        out += U8(e->Tag()) + " " + std::to_string(s.TextColor()) + " " + std::to_string(s.PaddingLeftPx()) + " "
            + std::to_string(int(s.Display())) + " " + std::to_string(s.FontSize().AsPixels())
            + (e->Visible() ? " shown" : " hidden");
        if (const TElement* a = e->AfterElement())
            out += " after=" + U8(a->Count() > 0 ? a->GetNode(0)->Content() : a->Content());
        out += "\n";
        return TQzWalkStep::Descend;
    });
    return out;
}

// A width that flips media queries leaves the styles and boxes a fresh
// document has at that width, whatever the flipped rules select, what the
// selected elements hand down, and what changed in the tree between the
// two layouts.
TEST(Relayout, AWidthThatFlipsAQueryStylesAndLaysOutAsAFreshDocument)
{
    using TEdit = std::function<void(TQzDocument&)>;
    const TEdit none;
    const auto drop = [](const char* Id) {
        return [Id](TQzDocument& D) { ById(D, Id).Parent()->DeleteChild(&ById(D, Id)); };
    };
    const plat::String filler = u"<div><p>f g</p><p>h <span>i</span></p></div><div><p>j</p></div>";
    const struct {
        const char* Name;
        const char16_t* Html;
        const char16_t* Css;
        TEdit Edit;
    } cases[] = {
        { "a class", u"<div><p class=m>a b</p><p>c</p></div>",
            u"@media (min-width: 1000px) { .m { padding-left: 30px; color: #ff0000 } }", none },
        { "an id", u"<div><p id=t>a b c d e</p></div>", u"@media (min-width: 1000px) { #t { width: 60px } }", none },
        { "a tag", u"<p>a <span>b</span> c</p>", u"@media (min-width: 1000px) { span { padding-left: 7px } }", none },
        { "every element", u"<div><p>a <b>b</b></p></div>", u"@media (min-width: 1000px) { * { padding-left: 3px } }",
            none },
        { "a descendant combinator", u"<div class=a><p><span>x y</span></p></div><p><span>z</span></p>",
            u"@media (min-width: 1000px) { .a span { font-size: 30px } }", none },
        { "a child combinator", u"<div id=o><p>a</p><div><p>b</p></div></div>",
            u"@media (min-width: 1000px) { #o > p { padding-left: 40px } }", none },
        { "sibling combinators", u"<p class=a>a</p><p>b</p><div><p>c</p></div><p>d</p>",
            u"@media (min-width: 1000px) { .a + p { color: #ff0000 } .a ~ div p { padding-left: 9px } }", none },
        { "an id on a sibling, not an ancestor", u"<p id=x>a</p><div><p>b</p></div><div><p>c</p></div>",
            u"@media (min-width: 1000px) { #x ~ div > p { padding-left: 9px } }", none },
        { "nothing named but above", u"<div class=a><div class=a><p>a</p><p>b</p></div></div><div><p>c</p></div>",
            u"@media (min-width: 1000px) { .a > :first-child { padding-left: 9px } }", none },
        { "an inherited property", u"<div class=a><div><p>a <span>b <i>c</i></span></p></div></div><p>d</p>",
            u"@media (min-width: 1000px) { .a { font-size: 30px; color: #0000ff } }", none },
        { "a subtree that appears",
            u"<div id=side><ul><li><a href=x>one</a></li><li><a href=y>two</a></li></ul></div><p>main</p>",
            u"@media (max-width: 999px) { #side { display: none } } "
            u"@media (min-width: 1000px) { #side > ul > li > a[href] { display: block; padding-left: 5px } }",
            none },
        { "a subtree that goes", u"<div id=side><p>a <span>b</span></p></div><p>main</p>",
            u"@media (min-width: 1000px) { #side { display: none } }", none },
        { "nested queries", u"<div><p class=m>a b</p></div>",
            u"@media (min-width: 600px) { @media (min-width: 1000px) { .m { padding-left: 30px } } }", none },
        { "counters past an element the query hides",
            u"<ol><li>a</li><li class=h>b</li><li id=c>c</li></ol>",
            u"li { counter-increment: n } li::after { content: counter(n) } "
            u"@media (min-width: 1000px) { .h { display: none } }",
            none },
        { "counters a flipped increment moves further down",
            u"<ol><li>a</li><li class=h>b</li></ol><div><p><span class=i>x</span></p></div><div><p class=c>y</p></div>",
            u"li, .i { counter-increment: n } .c::after { content: counter(n) } "
            u"@media (min-width: 1000px) { .h { counter-increment: n 5 } }",
            none },
        { "an element added between the layouts", u"<div id=d><p>a</p></div>",
            u"@media (min-width: 1000px) { .m { padding-left: 30px } }",
            [](TQzDocument& D) { ById(D, "d").SetInnerHTML(u"<p class=m>new</p><p>b</p>"); } },
        { "an element removed between the layouts", u"<p id=x class=a>a</p><p id=y>b</p><p>c</p>",
            u"@media (min-width: 1000px) { .a + p { padding-left: 30px } }", drop("x") },
        { "a class given between the layouts", u"<div><p id=t>a</p><p>b</p></div>",
            u"@media (min-width: 1000px) { .m { padding-left: 30px; font-size: 30px } }",
            [](TQzDocument& D) { ById(D, "t").SetStyleClass(u"m"); } },
        { "a class the query does not name given between the layouts", u"<div><p id=t>a</p><p class=m>b</p></div>",
            u".k { color: #00ff00 } @media (min-width: 1000px) { .m { padding-left: 30px } }",
            [](TQzDocument& D) { ById(D, "t").SetStyleClass(u"k"); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const plat::String html = c.Html + filler;
        const plat::String css = BoxFontCss() + u"p { margin: 0 } " + c.Css;
        const auto state = [](TQzDocument& D) { return Looks(D) + BoxesOf(D, true); };
        // Styled whole at the width it is laid out at.
        const auto fresh = [&](int Width) {
            auto d = MakeDoc(html, css);
            if (c.Edit)
                c.Edit(*d);
            d->CalcSize(Width, 600);
            d->RecalcStyles();
            d->CalcSize(Width, 600);
            return state(*d);
        };
        // Made first: a document made between two layouts is an edit of
        // a tree, after which a restyle looks at every element.
        const std::string narrow = fresh(800), wide = fresh(1600);
        EXPECT_NE(wide, narrow) << "the query changes nothing: the case shows nothing";
        auto doc = MakeDoc(html, css);
        doc->CalcSize(800, 600);
        if (c.Edit)
            c.Edit(*doc);
        doc->CalcSize(1600, 600);
        EXPECT_EQ(state(*doc), wide);
        doc->CalcSize(800, 600);
        EXPECT_EQ(state(*doc), narrow);
    }
}

// Documents of one style text share its parsed rules, not whether its
// queries hold: each lays out as a fresh document at its own width, in
// whatever order the documents are laid out.
TEST(Relayout, DocumentsOfOneStyleTextEachJudgeTheQueriesAtTheirOwnWidth)
{
    const plat::String html = u"<div><p class=m>a b</p><p>c <span>d</span></p></div><div><p>e</p></div>";
    const plat::String css = BoxFontCss() + u"p { margin: 0 } "
                                            u"@media (min-width: 1000px) { .m { padding-left: 30px; color: #ff0000 } } "
                                            u"@media (max-width: 600px) { span { font-size: 30px } }";
    const auto state = [](TQzDocument& D) { return Looks(D) + BoxesOf(D, true); };
    const int widths[] = { 400, 800, 1600 };
    std::map<int, std::string> fresh;
    for (const int w : widths) {
        auto d = MakeDoc(html, css);
        d->CalcSize(w, 600);
        d->RecalcStyles();
        d->CalcSize(w, 600);
        fresh[w] = state(*d);
    }
    ASSERT_NE(fresh[400], fresh[800]);
    ASSERT_NE(fresh[800], fresh[1600]);
    struct TStep {
        int Doc, Width;
    };
    const struct {
        const char* Name;
        std::vector<TStep> Steps;
    } orders[] = {
        { "wider after the other went wider", { { 0, 800 }, { 1, 1600 }, { 0, 1600 }, { 1, 800 }, { 0, 800 } } },
        { "narrower after the other went narrower", { { 0, 1600 }, { 1, 800 }, { 0, 800 }, { 1, 1600 } } },
        { "one document stays while the other goes back and forth",
            { { 0, 800 }, { 1, 1600 }, { 1, 400 }, { 1, 800 }, { 0, 1600 }, { 0, 800 } } },
        { "three documents, each at another width",
            { { 0, 400 }, { 1, 800 }, { 2, 1600 }, { 0, 1600 }, { 1, 400 }, { 2, 800 }, { 0, 400 }, { 2, 1600 } } },
        { "two at one width, the third between them",
            { { 0, 1600 }, { 1, 1600 }, { 2, 400 }, { 0, 400 }, { 2, 1600 }, { 1, 400 } } },
    };
    for (const auto& o : orders) {
        SCOPED_TRACE(o.Name);
        // Made before any layout: a document made between two layouts of
        // another is an edit of a tree, which restyles every element.
        std::vector<std::unique_ptr<TQzDocument>> docs;
        for (int i = 0; i < 3; ++i)
            docs.push_back(MakeDoc(html, css));
        for (size_t i = 0; i < o.Steps.size(); ++i) {
            const TStep& step = o.Steps[i];
            SCOPED_TRACE("step " + std::to_string(i + 1));
            docs[size_t(step.Doc)]->CalcSize(step.Width, 600);
            EXPECT_EQ(state(*docs[size_t(step.Doc)]), fresh[step.Width]);
        }
    }
}

} // namespace
} // namespace qz::test
