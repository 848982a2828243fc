// Queries of the document: lookups by id, attribute and tag ordinal, the
// head, words across flows and their replacement, text search, the page of
// search hits, the table of contents and the CSS property table.

#include "docs.h"
#include "htmlcss/property/cssregistry.h"
#include "qzxml/xmlnode.h"

namespace qz::test {
namespace {

plat::IPtr<TQzNodeList> NewList()
{
    return plat::IPtr<TQzNodeList>(new TQzNodeList(false, true));
}

TEST(DocumentQueries, LookupsByIdAndAttribute)
{
    auto doc = MakeDoc(u"<p id=a k=1>x</p><div id=b k=2><span id=a k=1>y</span></div><style>p{}</style>");
    TElement* first = &ById(*doc, "a");
    EXPECT_EQ(doc->GetElementbyId(u"a"), first);
    EXPECT_EQ(doc->GetElementbyId(u"A"), nullptr);
    EXPECT_EQ(doc->GetElementbyId(u"none"), nullptr);
    // The empty id is the id of every element without one: the text of
    // the first paragraph.
    EXPECT_EQ(doc->GetElementbyId(u""), &TextOf(*doc, "a"));

    auto ids = NewList();
    doc->GetElementsbyID(u"a", *ids);
    ASSERT_EQ(ids->GetCount(), 2);
    EXPECT_EQ(ids->GetNode(0), first);
    EXPECT_EQ(ids->GetNode(1)->Tag(), u"span");

    auto attrs = NewList();
    doc->GetElementsbyAttr(u"k", u"1", *attrs);
    EXPECT_EQ(attrs->GetCount(), 2);
    EXPECT_EQ(doc->StyleSheets()->GetCount(), 1);
}

TEST(DocumentQueries, AbsoluteTagIndexFindsTheElementAgain)
{
    auto doc = MakeDoc(u"<div id=d>one<b id=b>two</b>three<i id=i>four</i></div>");
    int tagged = 0;
    for (TElement* e = doc->NextElement(); e; e = e->NextElement()) {
        const int index = e->AbsoluteTagIndex();
        if (!e->Tag().empty()) {
            ++tagged;
            EXPECT_EQ(doc->ElementbyAbsoluteTagIndex(index), e) << U8(e->Tag());
        } else {
            // Text shares the ordinal of the tagged node before it.
            TElement* before = e->PreviousElement();
            while (before->Tag().empty())
                before = before->PreviousElement();
            EXPECT_EQ(doc->ElementbyAbsoluteTagIndex(index), before);
        }
    }
    EXPECT_EQ(doc->ElementbyAbsoluteTagIndex(0), doc.get());
    EXPECT_EQ(doc->ElementbyAbsoluteTagIndex(-3), doc.get());
    EXPECT_EQ(doc->ElementbyAbsoluteTagIndex(tagged + 1), nullptr);
    EXPECT_NE(doc->ElementbyAbsoluteTagIndex(tagged), nullptr);
}

TEST(DocumentQueries, HeadIsFoundOrMadeFirstChildOfHtml)
{
    auto parsed = MakeDoc(u"<html><head><title>t</title></head><body><p>x</p></body></html>");
    TElement* head = parsed->Head();
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->Tag(), u"head");
    EXPECT_EQ(head->FindNode(u"title")->Tag(), u"title");
    EXPECT_EQ(parsed->Head(), head);

    // A tree without a head: made as the first child of the html element.
    TQzDocument doc(MeasureClass());
    auto* html = doc.Add(new TElement());
    html->SetTag(u"html");
    html->Add(new TElement())->SetTag(u"body");
    TElement* made = doc.Head();
    EXPECT_EQ(made->Tag(), u"head");
    EXPECT_EQ(made->Parent(), html);
    EXPECT_EQ(html->GetNode(0), made);
    EXPECT_EQ(doc.Head(), made);

    // Without an html element: the first child of the document.
    TQzDocument bare(MeasureClass());
    bare.Add(new TElement())->SetTag(u"p");
    // Asked apart: the arguments of one call are read in either order.
    TElement* first = bare.Head();
    EXPECT_EQ(bare.GetNode(0), first);
    EXPECT_EQ(first->Tag(), u"head");
}

TEST(DocumentQueries, HighlightTextAndDpiReachWhatPaintingReads)
{
    auto doc = MakeDoc(u"<p>x</p>");
    doc->SetHighlightText(u"\u00C4bC");
    EXPECT_EQ(doc->HighlightText, u"\u00E4bc");
    doc->SetDPI(144);
    EXPECT_EQ(doc->DPI(), 144);
    EXPECT_EQ(doc->Surface->DPI(), 144);
}

std::vector<std::string> AllWords(TQzDocument& Doc, bool LettersOnly)
{
    std::vector<std::string> words;
    TQzWord w;
    for (bool found = Doc.GetFirstWord(w); found; found = Doc.GetNextWord(w, LettersOnly))
        words.push_back(U8(w.Text()));
    return words;
}

TEST(DocumentWords, WalkAcrossFlowsAndInlineElements)
{
    auto doc = LaidOut(u"<p>one 12</p><div>three <b>fo</b>ur<span style='display:none'>hid</span></div>"
                       u"<ul><li>five</li></ul>");
    EXPECT_EQ(AllWords(*doc, false), (std::vector<std::string> { "one", "12", "three", "four", "five" }));
    // The first word is any text; letters only leaves out the number after it.
    TQzWord w;
    ASSERT_TRUE(doc->GetFirstWord(w));
    ASSERT_TRUE(doc->GetNextWord(w, true));
    EXPECT_EQ(U8(w.Text()), "three");
    EXPECT_EQ(w.StartBlock->E->Content(), u"three ");

    auto empty = LaidOut(u"<p> </p>");
    EXPECT_FALSE(empty->GetFirstWord(w));
}

TEST(DocumentWords, ReplaceWordMovesToTheWordAtItsPlace)
{
    auto doc = MakeDoc(u"<p>one two three</p>", BoxFontCss());
    doc->CalcSize(800, 600);
    TQzWord w;
    ASSERT_TRUE(doc->GetFirstWord(w));
    ASSERT_TRUE(doc->GetNextWord(w, false));
    ASSERT_EQ(U8(w.Text()), "two");
    const int32_t at = w.StartPosition();
    ASSERT_TRUE(doc->ReplaceWord(w, u"zwei"));
    EXPECT_EQ(U8(w.Text()), "zwei");
    EXPECT_EQ(w.StartPosition(), at);
    EXPECT_EQ(AllWords(*doc, false), (std::vector<std::string> { "one", "zwei", "three" }));

    // Replaced by blanks: the next word is the one now at or after the place.
    ASSERT_TRUE(doc->ReplaceWord(w, u" "));
    EXPECT_EQ(U8(w.Text()), "three");

    // The last word gone: False, and without any word left W is cleared.
    auto single = MakeDoc(u"<p>only</p>", BoxFontCss());
    single->CalcSize(800, 600);
    ASSERT_TRUE(single->GetFirstWord(w));
    EXPECT_FALSE(single->ReplaceWord(w, u""));
    EXPECT_EQ(w.StartBlock, nullptr);
}

// Positions counted along the walk, each word's on from the word before,
// are what the word's own elements give from the document's start: across
// a word split by an inline element, a line break, an image, table cells,
// generated text, a float and an absolute box.
TEST(DocumentWords, PositionsAlongTheWalkAreEachWordsOwn)
{
    auto doc = LaidOut(u"<style>li::before { content: 'item ' }</style>"
                       u"<p>one <b>fo</b>ur<br>five <img src=x.png> six</p>"
                       u"<table><tr><td>seven</td><td>eight nine</td></tr></table>"
                       u"<div style='float:left'>ten</div><ul><li>eleven</li><li>twelve</li></ul>"
                       u"<div style='position:absolute'>thirteen</div><p>fourteen</p>");
    for (bool lettersOnly : { false, true }) {
        SCOPED_TRACE(lettersOnly);
        TQzWord w;
        int words = 0;
        for (bool found = doc->GetFirstWord(w); found; found = doc->GetNextWord(w, lettersOnly)) {
            SCOPED_TRACE(U8(w.Text()));
            ++words;
            EXPECT_EQ(w.StartPosition(), w.StartBlock->E->AbsoluteLinePosition() + w.StartBlock->Start);
            EXPECT_EQ(w.EndPosition(),
                w.EndBlock->E->AbsoluteLinePosition() + w.EndBlock->Start + w.EndBlock->Count - 1);
        }
        EXPECT_GE(words, 14);
    }
}

// Every word replaced in turn, each replacement moving on to the word now
// at its place: every word is met once and changed.
TEST(DocumentWords, ReplacingEveryWordInTurn)
{
    auto doc = MakeDoc(u"<p>one <b>four</b><br>five</p><table><tr><td>six</td><td>seven eight</td></tr></table>"
                       u"<ul><li>nine</li></ul><p>ten</p>",
        BoxFontCss());
    doc->CalcSize(800, 600);
    const std::vector<std::string> before = AllWords(*doc, false);
    TQzWord w;
    for (bool found = doc->GetFirstWord(w); found; found = doc->GetNextWord(w, false))
        ASSERT_TRUE(doc->ReplaceWord(w, w.Text() + u"s"));
    std::vector<std::string> expected;
    for (const std::string& s : before)
        expected.push_back(s + "s");
    EXPECT_EQ(AllWords(*doc, false), expected);
}

TEST(DocumentSearch, FindTextDownUpAndAcrossElements)
{
    auto doc = LaidOut(u"<p id=a>abc abc abc</p><p id=b>xx ABC</p>");
    TElement* a = &TextOf(*doc, "a");
    TElement* b = &TextOf(*doc, "b");
    struct Case {
        int32_t From;
        bool Down, CaseSensitive;
        const char16_t* Pattern;
        TElement* Start;
        TElement* Found;
        int32_t Pos;
    } cases[] = {
        { 1, true, false, u"abc", a, a, 1 },
        { 2, true, false, u"abc", a, a, 5 },
        { 10, true, false, u"abc", a, b, 4 }, // on into the next text, case ignored
        { 10, true, true, u"abc", a, nullptr, 0 },
        { 10, false, false, u"abc", a, a, 5 }, // the occurrence ending before 10
        { 11, false, false, u"abc", a, a, 9 },
        { 2, false, false, u"abc", a, nullptr, 0 },
        { 6, false, true, u"ABC", b, b, 4 },
        { 3, false, false, u"abc", b, a, 9 }, // up into the previous text, from its end
        { 1, true, false, u"", a, nullptr, 0 },
    };
    for (const Case& c : cases) {
        int32_t pos = c.From;
        EXPECT_EQ(doc->FindText(c.Pattern, pos, c.Start, c.Down, c.CaseSensitive), c.Found)
            << U8(c.Pattern) << " from " << c.From << (c.Down ? " down" : " up");
        EXPECT_EQ(pos, c.Pos) << U8(c.Pattern) << " from " << c.From << (c.Down ? " down" : " up");
    }
    int32_t untouched = 7;
    EXPECT_EQ(doc->FindText(u"abc", untouched, nullptr, true, false), nullptr);
    EXPECT_EQ(untouched, 7);
    // From a node that is not text the offset applies to the first text met.
    int32_t pos = 1;
    EXPECT_EQ(doc->FindText(u"abc", pos, &ById(*doc, "b"), true, false), b);
    EXPECT_EQ(pos, 4);
}

TEST(DocumentSearch, SearchResultListsHitsUnderTheirHeadings)
{
    auto none = LaidOut(u"<h2>Empty</h2><p>nothing here</p>");
    EXPECT_EQ(U8(none->CreateSearchResult(u"absent", false)), "<h3>-</h3>");
    EXPECT_EQ(U8(none->CreateSearchResult(u"   ", false)), "<h3>-</h3>");

    auto doc = LaidOut(u"<h2>No hits</h2><p>zzz</p><h2>A &amp; B</h2><p id=p>Cats and a &lt;cat&gt;</p>"
                       u"<p>line<br>cat</p>");
    const plat::String result = doc->CreateSearchResult(u" cat  and ", true);
    TElement& p = TextOf(*doc, "p");
    const std::string pos = std::to_string(p.AbsoluteLinePosition());
    TElement* last = ElementCast(doc->Last());
    ASSERT_EQ(last->Content(), u"cat");
    const std::string lastPos = std::to_string(last->AbsoluteLinePosition());
    const std::string expected = "<h2>A &amp; B</h2>\r\n"
                                 "<p>1. <a href=\"0\" pos=\"" + pos + "\" charpos=\"1\"><span>Cat</span>s and a &lt;cat&gt;</a></p>\r\n"
                                 "<p>2. <a href=\"1\" pos=\"" + pos + "\" charpos=\"13\">Cats and a &lt;<span>cat</span>&gt;</a></p>\r\n"
                                 "<p>3. <a href=\"2\" pos=\"" + pos + "\" charpos=\"6\">Cats <span>and</span> a &lt;cat&gt;</a></p>\r\n"
                                 "<p>4. <a href=\"3\" pos=\"" + lastPos + "\" charpos=\"1\"><span>cat</span></a></p>\r\n";
    EXPECT_EQ(U8(result), expected);
}

TEST(DocumentSearch, SnippetStartsAfterADelimiterOrSixtyCharactersBack)
{
    const plat::String longWord(70, u'x');
    struct Case {
        plat::String Text;
        std::string Snippet;
    } cases[] = {
        // From 30 before the hit back to the delimiter before that word.
        { u"one twothree fourfive sixseven eightnine hit tail",
            "twothree fourfive sixseven eightnine <span>hit</span> tail" },
        // No delimiter within reach: 60 characters before the hit.
        { longWord + u"hit", std::string(60, 'x') + "<span>hit</span>" },
        // Near the start: from the start; 50 characters after the hit.
        { u"hit " + longWord, "<span>hit</span> " + std::string(49, 'x') },
    };
    for (const Case& c : cases) {
        auto doc = LaidOut(u"<p>" + c.Text + u"</p>");
        const std::string r = U8(doc->CreateSearchResult(u"hit", false));
        const size_t open = r.find("\">", r.find("charpos")) + 2;
        EXPECT_EQ(r.substr(open, r.rfind("</a>") - open), c.Snippet) << U8(c.Text);
    }
}

TEST(DocumentQueries, TableOfContentsEscapesHeadingText)
{
    auto doc = MakeDoc(u"<h1>Intro</h1><p>x</p><h3>Say \"hi\" &amp; go</h3><h6>six</h6><h5>five</h5>");
    EXPECT_EQ(U8(doc->CreateTableofContents()),
        "<h1 content=\"Intro\">Intro</h1>"
        "<h3 content=\"Say &quot;hi&quot; &amp; go\">Say \"hi\" &amp; go</h3>"
        "<h5 content=\"five\">five</h5>");
    EXPECT_EQ(MakeDoc(u"<p>none</p>")->CreateTableofContents(), u"");
}

TEST(DocumentQueries, SupportedPropertiesTableIsSortedAndDescribesEachProperty)
{
    const plat::String html = TQzDocument::SupportedCSSProperties();
    TQzXMLNode table(html);
    ASSERT_EQ(table.Tag(), u"table");
    EXPECT_EQ(table.GetAttribute(u"cellpadding"), u"3");
    TQzXMLNode* body = table.NodebyName(u"tbody");
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(body->Count(), CSSPropRegistry().Count());
    for (int i = 1; i < body->Count(); ++i)
        EXPECT_LT(body->GetNode(i - 1)->GetAttribute(u"name"), body->GetNode(i)->GetAttribute(u"name"));

    TQzXMLNode* display = body->NodebyAttr(u"name", u"display");
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->GetNode(0)->NodebyName(u"a")->GetAttribute(u"href"),
        TQzDocument::SupportedCSSReference + u"display");
    EXPECT_EQ(display->GetNode(1)->Value(), u"enum");
    EXPECT_EQ(display->GetNode(2)->Value(), u"no");
    EXPECT_NE(display->GetNode(3)->Value().find(u"Block "), plat::String::npos);
    EXPECT_EQ(display->GetNode(3)->Value().find(u"ds"), plat::String::npos);

    TQzXMLNode* color = body->NodebyAttr(u"name", u"color");
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->GetNode(1)->Value(), u"color");
    EXPECT_EQ(color->GetNode(2)->Value(), u"yes");
}

} // namespace
} // namespace qz::test
