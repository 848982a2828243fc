// What elements do with markup: style, link and body attributes feeding the
// document's sheet, attributes from text, inner and outer HTML replacement,
// inserted fragments and their document order, the serialiser, and the
// sibling walks over empty text.

#include <filesystem>
#include <unistd.h>

#include "docs.h"
#include "htmlcss/selector/cssmatchnode.h"
#include "platform/text/codepage.h"
#include "platform/core/exceptions.h"
#include "qzutils/textfiles.h"

namespace qz::test {
namespace {

// A document that records the style texts its elements hand it.
class TSheetRecordingDoc : public TQzDocument {
public:
    TSheetRecordingDoc()
        : TQzDocument(MeasureClass())
    {
    }
    std::vector<std::string> Sheets;
    void ParseStyles(const plat::String& StyleText) override
    {
        Sheets.push_back(U8(StyleText));
        TQzDocument::ParseStyles(StyleText);
    }
};

uint32_t ColorOf(TQzDocument& Doc, std::string_view Id)
{
    return ById(Doc, Id).Style()->TextColor();
}

constexpr uint32_t kRed = 0xFFFF0000;

// Every element after CheckIndexes has a larger index than the one before
// it in document order.
void ExpectDocumentOrder(TQzDocument& Doc)
{
    Doc.CheckIndexes();
    EXPECT_FALSE(Doc.IndexesStale);
    int64_t last = -1;
    for (TElement* e = &Doc; e; e = e->NextElement()) {
        EXPECT_GT(e->Index, last) << U8(e->Tag()) << " " << U8(e->GetAttribute(u"id"));
        last = e->Index;
    }
}

TEST(ElementMarkup, StyleElementsFeedTheDocumentsSheet)
{
    const struct {
        const char16_t* Html;
        std::vector<std::string> Sheets;
    } cases[] = {
        { u"<style>\n p{color:red} \n</style>", { "p{color:red}" } },
        { u"<style type='TEXT/CSS'>p{}</style>", { "p{}" } },
        { u"<style type='text/less'>p{}</style>", {} },
        { u"<style><![CDATA[p{}]]></style>", { "p{}" } },
    };
    for (const auto& c : cases) {
        TSheetRecordingDoc doc;
        doc.Parse(c.Html);
        EXPECT_EQ(doc.Sheets, c.Sheets) << U8(c.Html);
    }
    // The marks of a text that holds them (an element made by program):
    // four characters off the front, three off the end; a text cut short
    // keeps its end.
    const struct {
        const char16_t* Content;
        const char* Sheet;
    } marks[] = {
        { u"<!-- p {color:red} -->", " p {color:red} " },
        { u"<![CDATA[p{}]]>", "p{}" },
        { u"<!-- p{}", " p{}" },
    };
    for (const auto& m : marks) {
        TSheetRecordingDoc doc;
        doc.Parse(u"<p>x</p>");
        doc.AddStyleElement(m.Content)->ParseAttributesString(u"");
        ASSERT_EQ(doc.Sheets.size(), 1u);
        EXPECT_EQ(doc.Sheets[0], m.Sheet);
    }
    auto doc = MakeDoc(u"<head><style><!-- p {color:red} --></style></head><body><p id=p>x</p></body>");
    EXPECT_EQ(ColorOf(*doc, "p"), kRed);
}

TEST(ElementMarkup, LinkedSheetsForTheDocumentsMedium)
{
    const struct {
        const char16_t* Link;
        TCSSMedia Media;
        bool Used;
    } cases[] = {
        { u"<link rel=stylesheet href=a.css>", cmScreen, true },
        { u"<link type=text/css href=a.css>", cmScreen, true },
        { u"<link rel=stylesheet media=print href=a.css>", cmScreen, false },
        { u"<link rel=stylesheet media=PRINT href=a.css>", cmPrint, true },
        { u"<link rel=stylesheet media=all href=a.css>", cmScreen, true },
        { u"<link rel=stylesheet media=paper href=a.css>", cmScreen, true }, // unknown: used
        { u"<link rel='alternate stylesheet' type=text/css href=a.css>", cmScreen, false },
        { u"<link rel=icon href=a.css>", cmScreen, false },
        { u"<link rel=stylesheet>", cmScreen, false },
        { u"<link rel=stylesheet href=empty.css>", cmScreen, false },
    };
    for (const auto& c : cases) {
        TQzDocument doc(MeasureClass());
        doc.SetMedia(c.Media);
        doc.SetCurrentFile(u"/site/pages/index.html");
        std::vector<std::string> asked;
        doc.OnGetUrl = [&](TQzDocument*, const plat::String& Url, TElement*) {
            asked.push_back(U8(Url));
            return Url == u"a.css" ? plat::String(u"p {color: red}") : plat::String();
        };
        doc.Parse(plat::String(c.Link) + u"<p id=p>x</p>");
        SCOPED_TRACE(U8(c.Link));
        EXPECT_EQ(ColorOf(doc, "p") == kRed, c.Used);
        if (c.Used) {
            const auto& sections = doc.Styles->Sections();
            EXPECT_EQ(U8(sections[sections.Count() - 1]->URL), "/site/pages/a.css");
            // The page's own style text after it is not the linked sheet's.
            EXPECT_TRUE(doc.Styles->URL.empty());
        } else if (!asked.empty() && c.Media == cmScreen && U8(c.Link).find("print") == std::string::npos) {
            EXPECT_EQ(asked, std::vector<std::string> { "empty.css" });
        }
    }
}

// A print sheet parsed for the screen waits for the pages.
TEST(ElementMarkup, APrintSheetReachesThePages)
{
    TQzDocument doc(MeasureClass());
    doc.OnGetUrl = [&](TQzDocument*, const plat::String&, TElement*) { return plat::String(u"p {color: red}"); };
    doc.Parse(u"<link rel=stylesheet media=print href=a.css><p id=p>x</p>");
    EXPECT_NE(ColorOf(doc, "p"), kRed);
    doc.BeginPaging(210, 297, false, 0);
    doc.RecalcStyles();
    EXPECT_EQ(ColorOf(doc, "p"), kRed);
}

// A page controls what its links name: only files inside its folder are
// read unless the host allows more. Links the folder itself holds (as
// documentation packages link shared sheets and fonts into each book) are
// followed wherever they lead.
TEST(ElementMarkup, LinkedFilesStayInsideTheBaseFolder)
{
    namespace fs = std::filesystem;
    const fs::path base = fs::temp_directory_path() / ("qzlinks-" + std::to_string(::getpid()));
    fs::remove_all(base);
    fs::create_directories(base / "site");
    const auto write = [](const fs::path& p) { SaveRawStringToFile("p {color: red}", plat::UTF8ToString(p.string())); };
    write(base / "site" / "in.css");
    write(base / "out.css");
    fs::create_directories(base / "shared");
    write(base / "shared" / "theme.css");
    fs::create_symlink(base / "out.css", base / "site" / "linked.css");
    fs::create_directory_symlink(base / "shared", base / "site" / "shared");
    const std::string outside = (base / "out.css").string();
    const struct {
        std::string Href;
        bool AllowOutside;
        bool Used;
    } cases[] = {
        { "in.css", false, true },
        { "../out.css", false, false },
        { outside, false, false },
        { "file://" + outside, false, false },
        { "\\\\server\\share\\out.css", false, false },
        { "../out.css", true, true },
        { "linked.css", false, true },
        { "shared/theme.css", false, true },
        { "shared/../../out.css", false, false },
        { "shared/../linked.css", false, true },
    };
    for (const auto& c : cases) {
        TQzDocument doc(MeasureClass());
        doc.SetCurrentFile(plat::UTF8ToString((base / "site" / "page.html").string()));
        doc.FilePolicy.AllowOutsideBase = c.AllowOutside;
        doc.Parse(plat::UTF8ToString("<link rel=stylesheet href='" + c.Href + "'><p id=p>x</p>"));
        EXPECT_EQ(ColorOf(doc, "p") == kRed, c.Used) << c.Href;
    }
    fs::remove_all(base);
}

// A documentation theme: a linked sheet beside the page's folder, named
// with a query, importing sheets that import further ones, each relative
// to itself; the host's root folder lets the page reach "../".
TEST(ElementMarkup, NestedImportsRelativeToTheirSheetsInsideTheRootFolder)
{
    namespace fs = std::filesystem;
    const fs::path base = fs::temp_directory_path() / ("qzimports-" + std::to_string(::getpid()));
    fs::remove_all(base);
    fs::create_directories(base / "site" / "docs");
    fs::create_directories(base / "site" / "_static" / "sub");
    const auto write = [](const fs::path& p, const std::string& text) {
        SaveRawStringToFile(text, plat::UTF8ToString(p.string()));
    };
    write(base / "site" / "_static" / "theme.css", "@import url(\"default.css\"); p { color: red }");
    write(base / "site" / "_static" / "default.css",
        "@import 'sub/basic.css'; p { color: blue; margin-top: 7px }");
    write(base / "site" / "_static" / "sub" / "basic.css",
        "@import '../theme.css'; p { margin-top: 3px; padding-top: 5px }");
    for (const bool root : { true, false }) {
        TQzDocument doc(MeasureClass());
        doc.SetCurrentFile(plat::UTF8ToString((base / "site" / "docs" / "page.html").string()));
        if (root)
            doc.FilePolicy.RootFolder = plat::UTF8ToString((base / "site").string());
        doc.Parse(u"<link rel=stylesheet href='../_static/theme.css?2022.1'><p id=p>x</p>");
        TElementStyle& p = *ById(doc, "p").Style();
        SCOPED_TRACE(root);
        EXPECT_EQ(p.TextColor() == kRed, root);
        EXPECT_FLOAT_EQ(p.MarginTopPx(), root ? 7 : 16);
        EXPECT_FLOAT_EQ(p.PaddingTopPx(), root ? 5 : 0);
    }
    fs::remove_all(base);
}

TEST(ElementMarkup, BodyAttributesReachTheDocument)
{
    auto doc = MakeDoc(u"<html><body link=red><a id=a href=x>y</a></body></html>");
    EXPECT_EQ(ColorOf(*doc, "a"), kRed);

    // A nested body's attributes are the page's.
    auto nested = MakeDoc(u"<body><div><body id=inner>x</body></div></body>");
    TElement& inner = ById(*nested, "inner");
    ASSERT_EQ(U8(inner.Tag()), "xbody");
    inner.ParseAttributesString(u"bgcolor=red");
    EXPECT_EQ(U8(nested->GetAttribute(u"bgcolor")), "red");
    EXPECT_EQ(U8(inner.GetAttribute(u"id")), "inner");
}

TEST(ElementMarkup, ParsedClassesAreHashedAsTheTreeFinallyHoldsThem)
{
    const auto classes = [](const TElement& E) {
        std::string s;
        for (const TCSSClassRec& c : E.ClassHashes())
            s += (s.empty() ? "" : " ") + U8(c.s) + (c == CSSClassRec(c.s) ? "" : "!");
        return s;
    };
    auto doc = MakeDoc(u"<div><p id=p class=\" Note\twide  x \">a</p><b class=Bold>b<i class=It>c</b>d</i></div>");
    EXPECT_EQ(classes(ById(*doc, "p")), "note\twide x");
    // The "i" opened again after the "b" closed takes its attributes
    // without reading them: its classes are hashed all the same.
    std::vector<TElement*> italics;
    WalkBelow(doc.get(), [&](TQzNode* n) {
        if (n->Tag() == u"i")
            italics.push_back(static_cast<TElement*>(n));
        return TQzWalkStep::Descend;
    });
    ASSERT_EQ(italics.size(), 2u);
    EXPECT_EQ(classes(*italics[1]), "it");
    // An open element whose class is read again in the encoding a meta
    // element declares keeps the classes of the value it ends with.
    const plat::String cafe = plat::CodePageToString(plat::StringToCodePage(u"Caf\u00E9", plat::CP_UTF8),
        plat::SystemCodePage());
    ASSERT_NE(cafe, u"Caf\u00E9");
    auto reread = MakeDoc(u"<div id=d class=\"" + cafe + u" x\"><meta charset=\"utf-8\"><p>y</p></div>");
    EXPECT_EQ(U8(ById(*reread, "d").StyleClass()), U8(u"Caf\u00E9 x"));
    EXPECT_EQ(classes(ById(*reread, "d")), U8(u"caf\u00E9 x"));
    // An element closed before the meta element is read again as well, and
    // the rules for its new classes reach it (a name from U+0100 up: CSS
    // identifiers leave out 128 to 255).
    const plat::String omega = plat::CodePageToString(plat::StringToCodePage(u"\u03A9mega", plat::CP_UTF8),
        plat::SystemCodePage());
    auto closed = MakeDoc(u"<span id=s class=\"" + omega + u"\">z</span><meta charset=\"utf-8\">",
        u".\u03A9mega {color: red}");
    EXPECT_EQ(classes(ById(*closed, "s")), U8(u"\u03A9mega"));
    EXPECT_EQ(ColorOf(*closed, "s"), kRed);
}

TEST(ElementMarkup, AttributesFromTextReplaceAndAct)
{
    auto doc = MakeDoc(u"<div id=d title=t>x</div>", u".big {font-weight: bold}");
    TElement& d = ById(*doc, "d");
    d.ParseAttributesString(u"class=big bgcolor=\"#00ff00\"");
    EXPECT_FALSE(d.HasAttribute(u"id"));
    EXPECT_FALSE(d.HasAttribute(u"title"));
    EXPECT_TRUE(d.HasClass(u"big"));
    EXPECT_NE(d.VirtualSelfStyle().find(u"background-color"), plat::String::npos);
    doc->RecalcStyles();
    EXPECT_EQ(d.Style()->BackgroundColor(), 0xFF00FF00u);
}

TEST(ElementMarkup, InsertedFragmentsComeBeforeTheChildren)
{
    const struct {
        const char16_t* Fragment;
        const char* Children;
        const char* First; // tag of the result, "#" for text, "" for nil
    } cases[] = {
        { u"<b id=b>x</b>", "b i", "b" },
        { u"hello", "# i", "#" },
        { u"", "i", "" },
        // A block inside the paragraph stays where it was asked to go.
        { u"<div id=d>x</div><p id=q>y</p>", "d q i", "div" },
    };
    for (const auto& c : cases) {
        auto doc = MakeDoc(u"<p id=p><i id=i>old</i></p><p id=after>z</p>");
        TElement& p = ById(*doc, "p");
        THtmlNode* first = p.InsertHTML(c.Fragment);
        SCOPED_TRACE(U8(c.Fragment));
        EXPECT_EQ(ChildTags(p), c.Children);
        EXPECT_EQ(first ? (first->Tag().empty() ? "#" : U8(first->Tag())) : "", c.First);
        if (first) {
            EXPECT_EQ(first->Parent(), &p);
            EXPECT_TRUE(dynamic_cast<TElement*>(first)->StyleCalculated());
        }
        ExpectDocumentOrder(*doc);
    }
}

TEST(ElementMarkup, ReplacedInsidesKeepDocumentOrder)
{
    const char16_t* page = u"<div id=before>a</div><div id=d style='color:red'><i>old</i></div><div id=after>z</div>";
    {
        auto doc = MakeDoc(page);
        TElement& d = ById(*doc, "d");
        doc->SetNeedRecalc(false);
        doc->NeedRepaint = false;
        // A style attribute changed behind the element's back is read again
        // at the next restyle.
        d.Attributes()->SetValue(d.Attributes()->Indexof(u"style"), u"color:#00ff00");
        d.SetInnerHTML(u"<b id=b>new</b><span id=s>t</span>");
        EXPECT_EQ(ChildTags(d), "b s");
        EXPECT_TRUE(doc->NeedRecalc());
        EXPECT_TRUE(doc->NeedRepaint);
        EXPECT_TRUE(doc->IndexesStale);
        EXPECT_TRUE(ById(d, "b").StyleCalculated());
        doc->RecalcStyles();
        EXPECT_EQ(ColorOf(*doc, "d"), 0xFF00FF00u);
        ExpectDocumentOrder(*doc);
        EXPECT_LT(doc->CompareDocumentOrder(&ById(d, "s"), &ById(*doc, "after")), 0);
    }
    {
        auto doc = MakeDoc(page, u".c {color: #0000ff}");
        TElement& d = ById(*doc, "d");
        d.SetOuterHTML(u"<!DOCTYPE x> <section id=n class=c><p id=q>y</p></section>");
        // The same object, with the first element's tag, attributes and
        // children; its old declarations are gone.
        EXPECT_EQ(&ById(*doc, "n"), &d);
        EXPECT_EQ(U8(d.Tag()), "section");
        EXPECT_FALSE(d.HasAttribute(u"style"));
        EXPECT_EQ(ChildTags(d), "q");
        EXPECT_TRUE(doc->IndexesStale);
        doc->RecalcStyles();
        EXPECT_EQ(ColorOf(*doc, "n"), 0xFF0000FFu);
        ExpectDocumentOrder(*doc);
    }
    {
        auto doc = MakeDoc(page);
        TElement& d = ById(*doc, "d");
        doc->SetNeedRecalc(false);
        d.SetInnerText(u"plain");
        EXPECT_EQ(ChildTags(d), "#");
        EXPECT_EQ(U8(d.GetNode(0)->Content()), "plain");
        EXPECT_TRUE(doc->NeedRecalc());
        ExpectDocumentOrder(*doc);
    }
    {
        auto doc = MakeDoc(page);
        TElement& d = ById(*doc, "d");
        THtmlNode* first = d.AddHTML(u"<u id=u1>1</u><u id=u2>2</u>");
        EXPECT_EQ(ChildTags(d), "i u1 u2");
        EXPECT_EQ(first, &ById(d, "u1"));
        EXPECT_TRUE(ById(d, "u2").StyleCalculated());
        ExpectDocumentOrder(*doc);
    }
}

TEST(ElementMarkup, HeadTextMovedIntoTheBodyKeepsDocumentOrder)
{
    const struct {
        const char16_t* Html;
        const char* BodyChildren;
    } cases[] = {
        { u"<html><head><title>T</title>stray</head><body id=b><p id=p>x</p></body></html>", "# p" },
        // What follows the text goes along, subtrees with it.
        { u"<head>stray<meta id=m><title id=t>T<!-- c --></title></head><body><p id=p>x</p>y</body>", "# m t p #" },
        // No child of the body follows the moved nodes.
        { u"<head><title>T</title>stray<meta id=m></head><body></body>", "# m" },
    };
    for (const auto& c : cases) {
        auto doc = MakeDoc(c.Html);
        SCOPED_TRACE(U8(c.Html));
        ASSERT_TRUE(doc->Body());
        EXPECT_EQ(ChildTags(*doc->Body()), c.BodyChildren);
        // Numbered as they were moved: nothing is left to renumber.
        EXPECT_FALSE(doc->IndexesStale);
        ExpectDocumentOrder(*doc);
    }
}

TEST(ElementMarkup, RenumberGivesTheSubtreeWholeIndexesInOrder)
{
    auto doc = MakeDoc(u"<div id=d><i id=a>x</i><i id=b>y</i></div>");
    TElement& d = ById(*doc, "d");
    d.InsertBefore(&ById(d, "b"), doc->CreateElement(u"em"));
    const int next = doc->IndexCounter;
    d.Renumber();
    int64_t expected = int64_t(next) * 10000;
    EXPECT_EQ(d.Index, expected);
    for (TElement* e = d.NextElement(); e && e->HasAsParent(&d); e = e->NextElement())
        EXPECT_EQ(e->Index, expected += 10000);
    EXPECT_EQ(doc->IndexCounter, next + 6); // d, a, x, em, b, y
}

TEST(ElementMarkup, ElementsWriteThemselvesAsHTML)
{
    auto doc = MakeDoc(u"<body><div id=d class=a>x<br>y<!-- c --><img src=i.png><body id=n>z</body></div></body>");
    EXPECT_EQ(U8(ById(*doc, "d").OuterHTML()),
        "<div class=\"a\" id=\"d\">x<br/>y<!-- c --><img src=\"i.png\"/><body id=\"n\">z</body></div>");
    // In selection mode an element outside the (empty) selection writes
    // nothing of itself.
    doc->SerializingSelection = true;
    EXPECT_EQ(U8(ById(*doc, "d").OuterHTML()), "");
}

TEST(ElementMarkup, NonEmptySiblingsSkipBlankTextAndLineBreaks)
{
    auto doc = MakeDoc(u"<p id=p>lead<i id=a>a</i> <br><b id=c>c</b>tail</p>");
    TElement& p = ById(*doc, "p");
    // The texts as text preparation leaves them.
    for (int i = 0; i < p.Count(); ++i)
        if (auto* t = dynamic_cast<TTextElement*>(p.GetNode(i)); t && !t->Flags.Contains(efLineBreak)) {
            t->Text = t->Content();
            t->Empty = t->Text.empty();
        }
    TElement& a = ById(p, "a");
    TElement& c = ById(p, "c");
    EXPECT_EQ(a.NextNonEmptySibling(), &c);
    EXPECT_EQ(c.PreviousNonEmptySibling(), &a);
    TElement* tail = c.NextNonEmptySibling();
    ASSERT_TRUE(tail && tail->IsText());
    EXPECT_EQ(U8(tail->Content()), "tail");
    EXPECT_EQ(tail->NextNonEmptySibling(), nullptr);
    EXPECT_TRUE(a.PreviousNonEmptySibling()->IsText());
    EXPECT_EQ(a.PreviousNonEmptySibling()->PreviousNonEmptySibling(), nullptr);
}

} // namespace
} // namespace qz::test
