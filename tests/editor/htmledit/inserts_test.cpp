/*
 * Checks what the editor does when a rule, footnote, image or table is put into a page. Table rows
 * give a page, a caret place and an insert; RunCase loads the page, places the caret, runs the
 * insert, compares the body and then undoes it. Other tests cover refused input, a schema that
 * forbids the element, a table placed with the mouse and an image dropped elsewhere. The last test
 * turns the page into plain tags and texts with Tree and holds it against answers recorded from
 * Chromium. Tests share no editor: a new fixture starts with an empty history, and the step counts
 * rely on that.
 */
#include <algorithm>
#include <fstream>
#include <functional>
#include <map>

#include "editortest.h"
#include "qz_test_data.h"

namespace qz::test {

namespace {

// One row of ElementsAtTheCaret.
struct TInsertCase {
    const char* Name;
    const char16_t* Before;
    // The caret: the first text that starts with At, at Pos.
    const char16_t* At;
    // Counts from 1, and a caret stands before the character it names: in "abcd" 3 lies between b
    // and c, and in "ab cd" 6, the length plus one, is the end.
    int Pos;
    // Hands back the element it put in. RunCase takes null as a failure, so a refused insert
    // cannot be a row here.
    std::function<TElement*(THtmlEditor&)> Insert;
    // The body as the editor writes it out, not as it was typed: attributes stand in alphabetical
    // order, and a rule or image closes itself with a slash.
    const char16_t* After;
};

// Runs the insert, checks the page, that it is one undo step, and that the
// undo gives the page back byte for byte.
void RunCase(const TInsertCase& C)
{
    // A new editor for each case, so that the one history step counted below can only come from
    // this insert.
    TEditorFixture f;
    f.Show(C.Before);
    TTextElement* t = f.Text(C.At);
    // Leaves RunCase alone when the text is not found; the loop that calls it goes on with the
    // next row.
    ASSERT_NE(t, nullptr) << C.Name;
    f.Ed->CarettoElement(t, C.Pos, true, false);
    // Taken after the caret is placed, so that the comparison at the end measures the insert and
    // its undo and nothing else.
    const plat::String before = f.Html();
    EXPECT_NE(C.Insert(*f.Ed), nullptr) << C.Name;
    EXPECT_EQ(f.BodyHtml(), C.After) << C.Name;
    EXPECT_TRUE(f.Ed->Modified()) << C.Name;
    // An insert inside a text both splits the text and adds an element. The two must share a step,
    // or the single undo below would give back only half.
    EXPECT_EQ(f.Ed->History->Count(), 1) << C.Name;
    f.Ed->Undo();
    EXPECT_EQ(f.Html(), before) << C.Name << " (undo)";
}

// A PNG of one pixel, and its Base64 text.
const std::vector<uint8_t> kPng = { 0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
    0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x90, 0x77, 0x53, 0xde, 0x00,
    0x00, 0x00, 0x0c, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00, 0xc9,
    0xfe, 0x92, 0xef, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82 };
// A macro and not a constant, because the compiler joins only literals: the expected pages below
// set it between two u"" strings.
#define kPngBase64 u"iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC"

// Gives the rule rows a plain function to name, where the other rows need a lambda for their
// arguments.
TElement* Rule(THtmlEditor& E)
{
    return E.AddHR();
}

} // namespace

// Where a rule lands depends on the caret. Inside or at the end of a text it stays in the
// paragraph, so "abcd" at 3 gives ab, rule, cd. At the start of a text it goes out between blocks:
// before the paragraph if nothing precedes the caret there, or between two halves of it, as when
// the caret stands before "cd" and the bold "ab" keeps a paragraph of its own.
TEST(EditorInserts, ElementsAtTheCaret)
{
    // Several rows pass markup in their arguments. Quotes and angle brackets in a footnote, an
    // address or a style come out escaped, while script and event attributes in table attributes
    // or cells are dropped.
    const TInsertCase cases[] = {
        { "rule in the middle of a word", u"<p>abcd</p>", u"abcd", 3, Rule, u"<p>ab<hr/>cd</p>" },
        { "rule at a word's end", u"<p>ab cd</p>", u"ab", 6, Rule, u"<p>ab cd<hr/></p>" },
        { "rule at the second text of a paragraph", u"<p><b>ab</b>cd</p>", u"cd", 1, Rule,
            u"<p><b>ab</b></p><hr/><p>cd</p>" },
        { "rule at a paragraph's start", u"<p>x</p><p>ab</p>", u"ab", 1, Rule, u"<p>x</p><hr/><p>ab</p>" },
        { "rule at the start of a bold run", u"<p>x</p><p><b>ab</b>cd</p>", u"ab", 1, Rule,
            u"<p>x</p><hr/><p><b>ab</b>cd</p>" },
        { "footnote, its text escaped", u"<p>ab</p>", u"ab", 2,
            [](THtmlEditor& E) { return E.InsertFootnote(u"1 < 2 <b>"); },
            u"<p>a<span class=\" footnote\" style=\"float:footnote\">1 &lt; 2 &lt;b&gt;</span>b</p>" },
        { "footnote at a text's start", u"<p>ab</p>", u"ab", 1, [](THtmlEditor& E) { return E.InsertFootnote(u"n"); },
            u"<p><span class=\" footnote\" style=\"float:footnote\">n</span>ab</p>" },
        { "image by address inside a text", u"<p>abcd</p>", u"abcd", 3,
            [](THtmlEditor& E) { return E.AddImageAtCursor(u"pic.png\" onerror=\"x()", 20, 10, u""); },
            u"<p>ab<img height=\"10\" src=\"pic.png&quot; onerror=&quot;x()\" width=\"20\"/>cd</p>" },
        { "image by address at a text's start", u"<p>ab</p>", u"ab", 1,
            [](THtmlEditor& E) { return E.AddImageAtCursor(u"p.png", 0, 0, u"Left"); },
            u"<p><img align=\"left\" src=\"p.png\"/>ab</p>" },
        { "image from bytes", u"<p>ab</p>", u"ab", 3,
            [](THtmlEditor& E) {
                // The format names the media type in the data address, here image/png; the next
                // row shows that an empty one gives image/bitmap.
                return E.AddImageAtCursor(kPng, u"", u"png", u"width: 10px\"><script>");
            },
            u"<p>ab<img src=\"data:image/png;base64," kPngBase64 u"\" style=\"width: 10px&quot;&gt;&lt;script&gt;\"/></p>" },
        { "image from bytes without a format", u"<p>ab</p>", u"ab", 2,
            [](THtmlEditor& E) { return E.AddImageAtCursor(kPng, u"", u"", u""); },
            u"<p>a<img src=\"data:image/bitmap;base64," kPngBase64 u"\"/>b</p>" },
        { "table after the caret's paragraph", u"<p>ab</p><p>cd</p>", u"ab", 2,
            [](THtmlEditor& E) { return E.AddTable(2, 1, u"border=\"1\" onclick=\"x()\" href='javascript:y()'", u"&nbsp;", 0); },
            u"<p>ab</p><table border=\"1\">\r\n  \r\n<tbody><tr>\r\n    <td>&nbsp;</td>\r\n    <td>&nbsp;</td>\r\n  "
            u"</tr></tbody></table><p>cd</p>" },
        { "table cells cleaned of script", u"<ul><li>ab</li></ul>", u"ab", 3,
            [](THtmlEditor& E) { return E.AddTable(1, 1, u"", u"<b onclick=\"x()\">c</b><script>y()</script>", 0); },
            u"<ul><li>ab<table>\r\n  \r\n<tbody><tr>\r\n    <td><b>c</b></td>\r\n  </tr></tbody></table></li></ul>" },
    };
    for (const TInsertCase& c : cases)
        RunCase(c);
}

// Looks at the markup before it is parsed. The first number is the columns and the second the
// rows, so 2 and 1 give two cells in one row.
TEST(EditorInserts, TheTableText)
{
    EXPECT_EQ(QzTableHTML(2, 1, u"", u"x", 0),
        u"<table >\r\n  <tr>\r\n    <td>x</td>\r\n    <td>x</td>\r\n  </tr>\r\n</table>");
    // The last argument set to 1 adds a head row of th cells on top of the one row asked for, so
    // this table has two rows in all.
    EXPECT_EQ(QzTableHTML(1, 1, u"class=\"t\"", u"", 1),
        u"<table class=\"t\">\r\n  <thead>\r\n    <tr>\r\n      <th></th>\r\n    </tr>\r\n</thead>  <tr>\r\n    <td></td>\r\n"
        u"  </tr>\r\n</table>");
}

// Bad arguments throw, whereas an insert that finds no place answers with null or false. Neither
// may leave a trace in the page or the history.
TEST(EditorInserts, RefusedAndBadInput)
{
    TEditorFixture f;
    f.Show(u"<p>ab</p>");
    f.Ed->CarettoElement(f.Text(u"ab"), 2, true, false);
    const plat::String before = f.Html();
    EXPECT_THROW(f.Ed->AddImageAtCursor(u"javascript:alert(1)", 0, 0, u""), EHtmlEditorException);
    // A leading blank and capital letters must not hide the scheme from the check.
    EXPECT_THROW(f.Ed->AddImageAtCursor(u" JavaScript:alert(1)", 0, 0, u""), EHtmlEditorException);
    // An alignment with a quote in it is refused outright, unlike an address, whose quotes are
    // escaped.
    EXPECT_THROW(f.Ed->AddImageAtCursor(u"a.png", 0, 0, u"left\" onload=\"x()"), EHtmlEditorException);
    // The format becomes part of the data address, so one that carries a further parameter is
    // refused.
    EXPECT_THROW(f.Ed->AddImageAtCursor({ 1, 2 }, u"", u"png;charset=x", u""), EHtmlEditorException);
    EXPECT_THROW(f.Ed->AddTable(0, 1, u"", u"", 0), EHtmlEditorException);
    // One comparison serves all five calls above: had one of them changed the page before it
    // threw, the difference would still be here.
    EXPECT_EQ(f.Html(), before);
    EXPECT_EQ(f.Ed->History->Count(), 0);

    // A rule inside the element given cannot go where it would hold itself.
    TElement* p = f.Text(u"ab")->Parent();
    bool move = false;
    EXPECT_FALSE(f.Ed->InsertElementTo(p, f.Text(u"ab"), 1, move));
    EXPECT_EQ(f.Html(), before);

    TEditorFixture g;
    g.Show(u"<p>ab</p>");
    // With no current element there is no caret to insert at, and the call returns null instead of
    // throwing.
    g.Ed->SetCurrent(nullptr);
    EXPECT_EQ(g.Ed->InsertFootnote(u"x"), nullptr);
}

TEST(EditorInserts, TheSchemaRefusesARule)
{
    TEditorFixture f;
    f.Show(u"<p>abcd</p>");
    // Under this schema a p may hold text (mixed) and any number of b elements. An hr is not on
    // the list.
    f.Ed->SetEditSchema(u"<?xml version=\"1.0\"?><xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
                        u"<xs:element name=\"p\"><xs:complexType mixed=\"true\"><xs:choice minOccurs=\"0\" "
                        u"maxOccurs=\"unbounded\"><xs:element name=\"b\"/></xs:choice></xs:complexType></xs:element>"
                        u"</xs:schema>");
    // Position 3 is inside the word, where a rule would have to stay within the p. At the start of
    // the text it would go beside the paragraph instead.
    f.Ed->CarettoElement(f.Text(u"abcd"), 3, true, false);
    const plat::String before = f.Html();
    EXPECT_EQ(f.Ed->AddHR(), nullptr);
    EXPECT_EQ(f.Html(), before);
    EXPECT_EQ(f.Ed->History->Count(), 0);
}

// The table is put in when the button goes down, and the drag and release belong to the same
// gesture, so one undo must take back all of it.
TEST(EditorInserts, TableDrawingPlacesATableAtTheClick)
{
    TEditorFixture f;
    f.Show(u"<p>ab</p>");
    f.Ed->TableDrawMode = true;
    f.Ed->NewTableCols = 3;
    f.Ed->NewTableRows = 2;
    f.Ed->AddTableAttributes = u"class=\"grid\"";
    const plat::String before = f.Html();
    f.Win().MouseDown(plat::mbLeft, {}, 5, 5);
    // The mode outlasts the press and ends with the release further down.
    EXPECT_TRUE(f.Ed->TableDrawMode);
    // The attributes are used up by the table they were set for, so the next one does not inherit
    // them.
    EXPECT_TRUE(f.Ed->AddTableAttributes.empty());
    // Node 0 is the paragraph that was there, so the table has to follow it.
    ASSERT_NE(f.Doc().Body()->GetNode(1), nullptr);
    TElement* table = ElementCast(f.Doc().Body()->GetNode(1));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Tag(), u"table");
    EXPECT_EQ(table->GetAttribute(u"class"), u"grid");
    f.Win().MouseMove({ plat::ssLeft }, 40, 40);
    f.Win().MouseUp(plat::mbLeft, {}, 40, 40);
    EXPECT_FALSE(f.Ed->TableDrawMode);
    EXPECT_EQ(f.Ed->History->Count(), 1);
    f.Ed->Undo();
    EXPECT_EQ(f.Html(), before);

    // Without a size the click ends the mode and changes nothing.
    f.Ed->TableDrawMode = true;
    f.Ed->NewTableCols = 0;
    f.Win().MouseDown(plat::mbLeft, {}, 5, 5);
    // No release is sent here: the press alone has to end the mode.
    EXPECT_FALSE(f.Ed->TableDrawMode);
    EXPECT_EQ(f.Html(), before);
}

TEST(EditorInserts, ADroppedElementMovesToTheDropPoint)
{
    TEditorFixture f;
    f.Show(u"<p>first <img src=\"x.png\" width=\"20\" height=\"20\"></p><p>second line</p>");
    TElement* img = nullptr;
    for (TElement* e = &f.Doc(); e; e = e->NextElement())
        if (e->Tag() == u"img")
            img = e;
    ASSERT_NE(img, nullptr);
    TTextElement* target = f.Text(u"second");
    // Measured before the drop, while the image still stands in the first paragraph. Character 3
    // of "second" is the c, so the image is expected between "se" and "cond".
    const plat::TPointF p = target->CharPoint(3, false);
    const plat::String before = f.Html();
    // The mouse-up records the drag's step before the document reports
    // the drop.
    f.Ed->DocChanged(f.Doc().Body(), eopOther);
    // Called directly, with the point moved slightly in from the corner of the character. The drop
    // must not record a step of its own, since the count below allows only the one made above.
    f.Ed->DoElementDragEnd(img, plat::TPoint { int(p.X) + 1, int(p.Y) + 2 });
    EXPECT_EQ(f.BodyHtml(), u"<p>first </p><p>se<img height=\"20\" src=\"x.png\" width=\"20\"/>cond line</p>");
    EXPECT_EQ(f.Ed->History->Count(), 1);
    f.Ed->Undo();
    EXPECT_EQ(f.Html(), before);
}

namespace {

// The body's content as the recording script writes Chromium's: elements
// as <tag>...</tag> without attributes, texts as they stand (no-break
// spaces as spaces), blank texts left out.
std::string Tree(TElement* E)
{
    std::string s;
    for (int i = 0; i < E->Count(); ++i) {
        TElement* c = ElementCast(E->GetNode(i));
        if (!c)
            continue;
        // Texts are elements too in this tree, so they have to be told apart before a tag is
        // written.
        if (c->IsText()) {
            plat::String t = static_cast<TTextElement*>(c)->Content();
            // Done before the blank test, so that a text of nothing but no-break spaces is left
            // out as well.
            std::replace(t.begin(), t.end(), char16_t(0xA0), u' ');
            if (plat::Trim(t).empty())
                continue;
            s += plat::StringToUTF8(t);
        } else {
            const std::string tag = plat::StringToUTF8(c->Tag());
            // An element without content still gets both tags, which is why a rule reads <hr></hr>
            // in the rows below.
            s += "<" + tag + ">" + Tree(c) + "</" + tag + ">";
        }
    }
    return s;
}

} // namespace

TEST(EditorInserts, AsChromiumPlacesThem)
{
    // Name is also the key under which the recorded answer is looked up, so renaming a row here
    // means renaming it in the data file.
    struct TRow {
        const char* Name;
        const char16_t* Before;
        const char16_t* At;
        int Pos;
        bool Rule;
        // Where the rule of a rule inside a text differs: it stays in the
        // paragraph, between the halves of the text (Chromium splits the
        // paragraph around it).
        const char* Ours;
    } rows[] = {
        { "rule in a word's middle", u"<p>abcd</p>", u"abcd", 3, true, "<p>ab<hr></hr>cd</p>" },
        { "rule at a word's end", u"<p>ab cd</p>", u"ab", 6, true, "<p>ab cd<hr></hr></p>" },
        { "rule at a paragraph's start", u"<p>x</p><p>ab</p>", u"ab", 1, true, nullptr },
        { "rule at the second text of a paragraph", u"<p><b>ab</b>cd</p>", u"cd", 1, true, nullptr },
        { "image in a word's middle", u"<p>abcd</p>", u"abcd", 3, false, nullptr },
        { "image at a text's start", u"<p>ab</p>", u"ab", 1, false, nullptr },
        { "image at a text's end", u"<p>ab</p>", u"ab", 3, false, nullptr },
    };
    std::map<std::string, std::string> recorded;
    std::ifstream in(std::string(QZ_TEST_DATA) + "/editing/chromium_inserts.txt");
    ASSERT_TRUE(in) << "no recorded answers";
    // Each answer is a line of name, tab and tree. Lines without a tab are passed over.
    for (std::string line; std::getline(in, line);)
        if (const size_t tab = line.find('\t'); tab != std::string::npos)
            recorded[line.substr(0, tab)] = line.substr(tab + 1);
    for (const TRow& r : rows) {
        // Must come before the lookups below, because operator[] would quietly add an empty answer
        // for a missing name.
        ASSERT_TRUE(recorded.count(r.Name)) << r.Name;
        TEditorFixture f;
        f.Show(r.Before);
        f.Ed->CarettoElement(f.Text(r.At), r.Pos, true, false);
        if (r.Rule)
            f.Ed->AddHR();
        else
            f.Ed->AddImageAtCursor(u"p.png", 0, 0, u"");
        if (r.Ours) {
            // Guards the exception itself: should a new recording agree with Ours, this fails and
            // shows that the row no longer needs it.
            EXPECT_NE(recorded[r.Name], r.Ours) << r.Name;
            EXPECT_EQ(Tree(&f.Doc()), r.Ours) << r.Name;
        } else
            EXPECT_EQ(Tree(&f.Doc()), recorded[r.Name]) << r.Name;
    }
}

} // namespace qz::test
