/*
 * Checks what typing, deleting and pasting leave in a page while changes are tracked: "_added" and
 * "_deleted" marks whose title holds the author and the time. The tests show a page, switch
 * tracking on with Track, place the caret or a selection, then send keys through Press or call the
 * editor directly. The resulting body is compared with markup built from the mark macros, and undo
 * has to bring the first markup back. Two tests with seeded random keys go further: one compares
 * accepted tracked edits with the same edits made untracked, the other follows the caret after
 * each key.
 */
#include <random>
#include <regex>

#include "editortest.h"
#include "htmledit/edithelpers_p.h"

namespace qz::test {

namespace {

namespace vk = plat::vk;

// Delete arrives as a key and not as a character, so this code unit stands for it in the key
// strings. Press compares with it first and never sends it on as text.
constexpr char16_t kDel = 0x7F00;

// The marks' title with the author "A" and the fixed clock below.
#define TITLE u"&lt;b&gt;A&lt;/b&gt; 2026-12-25 10:30:00"
// Opens the mark only. The expected strings close the span themselves, since a mark may hold
// further elements, as in the cell test where it holds a text and a bold element.
#define ADDED u"<span class=\"_added\" title=\"" TITLE u"\">"
#define DELETED u"<span class=\"_deleted\" title=\"" TITLE u"\">"

// Call this after Show and before the edit under test: the pages are loaded untracked, and a mark
// takes its title from the author and clock set here.
void Track(TEditorFixture& F, const plat::String& Author = u"A")
{
    F.Ed->TrackChanges = true;
    F.Ed->Author = Author;
    // With the real time in the title no expected string could match, so the clock always gives
    // the moment written in TITLE.
    F.Ed->ChangeClock = [] { return plat::EncodeDate(2026, 12, 25) + plat::EncodeTime(10, 30, 0, 0); };
}

// Sends the keys one by one, as separate key events, so a string of several keys may leave several
// undo steps. Backspace (8) and Enter (13) go in as characters like letters do.
void Press(TEditorFixture& F, const std::u16string& Keys)
{
    for (char16_t k : Keys) {
        if (k == kDel)
            F.Key(vk::Delete);
        else
            F.Win().KeyPress(k);
    }
}

struct TTrackCase {
    const char* Name;
    const char16_t* Before;
    // The caret: the first text that starts with At, at Pos.
    const char16_t* At;
    // Positions count from 1 and stand before the character of that number: in "ab", 1 is before
    // a, 2 between the letters and 3 behind b. Typing x at 2 therefore gives "axb".
    int Pos;
    // Typed as characters; 8 is Backspace and kDel the Delete key.
    std::u16string Keys;
    const char16_t* After;
    // The caret's text (its start) and position afterwards.
    const char16_t* CaretAt;
    int CaretPos;
};

// Plays one case in a fixture of its own: the keys, then the markup and the caret, then a full
// layout to compare the caret's place with, and last the undo of every step.
void RunCase(const TTrackCase& C)
{
    TEditorFixture f;
    f.Show(C.Before);
    Track(f);
    TTextElement* t = f.Text(C.At);
    // A failed assertion leaves only this function, so the caller's loop still runs the remaining
    // cases.
    ASSERT_NE(t, nullptr) << C.Name;
    f.Ed->CarettoElement(t, C.Pos, true, false);
    const plat::String before = f.Html();
    Press(f, C.Keys);
    EXPECT_EQ(f.BodyHtml(), C.After) << C.Name;
    // CaretAt is only the start of the text, so the current text is cut to the same length before
    // the two are compared.
    EXPECT_EQ(f.CurrentContent().substr(0, plat::String(C.CaretAt).size()), C.CaretAt) << C.Name;
    EXPECT_EQ(f.Ed->Caret.CurrentChar, C.CaretPos) << C.Name;
    // The edit laid out what it changed as a whole layout would.
    const int x = f.Ed->Caret.X, y = f.Ed->Caret.Y;
    // The caret's coordinates have to be read before this call. Read afterwards, they would be
    // compared with themselves.
    f.Ed->Refresh(false);
    EXPECT_EQ(f.Ed->Caret.X, x) << C.Name;
    EXPECT_EQ(f.Ed->Caret.Y, y) << C.Name;
    // One key has to be one undo step. How several keys are grouped into steps is left open here,
    // which is why the loop below undoes until nothing is left.
    if (C.Keys.size() == 1) {
        EXPECT_EQ(f.Ed->History->Count(), 1) << C.Name;
    }
    while (f.Ed->CanUndo())
        f.Ed->Undo();
    EXPECT_EQ(f.Html(), before) << C.Name << " (undo)";
}

} // namespace

TEST(EditorChangeTracking, TypingAndDeletingLeaveMarks)
{
    // Backspace leaves the caret before the marked run and Delete leaves it behind: taking b out
    // of "abcd" ends at "a", 2 or at "cd", 1. With no text behind the run, as after three Deletes,
    // the caret goes back to "a", 2. Positions count UTF-16 units, so behind a letter and one
    // emoji the caret is at 4, and a single Backspace has to mark both halves of the pair.
    const TTrackCase cases[] = {
        { "one character", u"<p>ab</p>", u"ab", 2, u"x", u"<p>a" ADDED u"x</span>b</p>", u"x", 2 },
        { "typing on stays in the mark", u"<p>ab</p>", u"ab", 3, u"xyz", u"<p>ab" ADDED u"xyz</span></p>", u"xyz", 4 },
        { "into the placeholder", u"<p>&nbsp;</p>", u"\u00A0", 1, u"q", u"<p>" ADDED u"q</span></p>", u"q", 2 },
        { "two backspaces at a word's end", u"<p>word</p>", u"word", 5, u"\b\b",
            u"<p>wo" DELETED u"rd</span></p>", u"wo", 3 },
        { "backspace in the middle", u"<p>abcd</p>", u"abcd", 3, u"\b", u"<p>a" DELETED u"b</span>cd</p>", u"a", 2 },
        { "delete in the middle", u"<p>abcd</p>", u"abcd", 2, { kDel }, u"<p>a" DELETED u"b</span>cd</p>", u"cd", 1 },
        { "deletes grow one run", u"<p>abcd</p>", u"abcd", 2, { kDel, kDel, kDel },
            u"<p>a" DELETED u"bcd</span></p>", u"a", 2 },
        { "backspace over a run", u"<p>ab<span class=\"_deleted\" title=\"t\">c</span>de</p>", u"de", 1, u"\b",
            u"<p>a<span class=\"_deleted\" title=\"t\">bc</span>de</p>", u"a", 2 },
        { "delete over a run", u"<p>ab<span class=\"_deleted\" title=\"t\">c</span>de</p>", u"ab", 3, { kDel },
            u"<p>ab<span class=\"_deleted\" title=\"t\">cd</span>e</p>", u"e", 1 },
        { "at a link's end, after the link", u"<p><a href=\"u\">link</a></p>", u"link", 5, u"st",
            u"<p><a href=\"u\">link</a>" ADDED u"st</span></p>", u"st", 3 },
        { "typed text goes for real", u"<p>ab</p>", u"ab", 3, u"xy\b", u"<p>ab" ADDED u"x</span></p>", u"x", 2 },
        { "no trace of a change undone by hand", u"<p>ab</p>", u"ab", 3, u"xy\b\b", u"<p>ab</p>", u"ab", 3 },
        { "typing at a run's start goes before it", u"<p><span class=\"_deleted\" title=\"t\">gone</span></p>", u"gone",
            1, u"n", u"<p>" ADDED u"n</span><span class=\"_deleted\" title=\"t\">gone</span></p>", u"n", 2 },
        { "the last character of a paragraph", u"<p>a</p>", u"a", 2, u"\b", u"<p>" DELETED u"a</span></p>", u"a", 1 },
        { "a surrogate pair goes whole", u"<p>a\U0001F600</p>", u"a", 4, u"\b",
            u"<p>a" DELETED u"&#x01F600;</span></p>", u"a", 2 },
    };
    for (const TTrackCase& c : cases)
        RunCase(c);
}

// A tracked Backspace styles and lays out its paragraph alone; the page
// looks as a fresh one with the same markup, and undo gives the markup
// back byte for byte.
TEST(EditorChangeTracking, ABackspaceLaysOutItsParagraphAlone)
{
    // The style gives deleted marks a line and a color, so a mark that was put in the markup but
    // not styled would show in the comparison of looks.
    const plat::String page = u"<style>._deleted { text-decoration: line-through; color: red }</style>"
                              u"<h2>title</h2><div><p>one two three</p><p>four</p>end</div><p>last</p>";
    // The text "one two three" has 13 characters: 4 is behind the first word and 14 at the very
    // end. The first case leaves text after the mark, the second does not.
    for (const int32_t at : { 4, 14 }) {
        SCOPED_TRACE(at);
        TEditorFixture f(500, 400);
        f.Show(page);
        f.Ed->TrackChanges = true;
        f.Win().Update();
        f.Ed->CarettoElement(f.Text(u"one"), at, true, false);
        const plat::String before = f.Html();
        // The counter is read just before the key, and must be higher by exactly one after it. No
        // rise would mean that the edit did not take the partial way.
        const uint64_t partial = f.Doc().PartialLayouts;
        f.Win().KeyPress(8);
        EXPECT_NE(f.Html(), before);
        EXPECT_EQ(f.Doc().PartialLayouts, partial + 1);
        f.Win().Update();
        // The comparison page gets the same window size, since another width could break the lines
        // elsewhere, and it is loaded from the edited markup, so it has never seen a partial
        // layout.
        TEditorFixture fresh(500, 400);
        fresh.Show(f.Html());
        fresh.Win().Update();
        EXPECT_EQ(PageLooks(f.Doc()), PageLooks(fresh.Doc()));
        f.Ed->Undo();
        EXPECT_EQ(f.Html(), before);
    }
}

// Position 3 is between o and n, inside the deleted run. The key has to be dropped whole, with no
// change and no undo step, unlike typing at the run's start, which goes before the mark.
TEST(EditorChangeTracking, TheDeletedRunRefusesTypingInside)
{
    TEditorFixture f;
    f.Show(u"<p>a<span class=\"_deleted\" title=\"t\">gone</span></p>");
    Track(f);
    f.Ed->CarettoElement(f.Text(u"gone"), 3, true, false);
    const plat::String before = f.Html();
    Press(f, u"x");
    EXPECT_EQ(f.Html(), before);
    EXPECT_EQ(f.Ed->History->Count(), 0);
}

TEST(EditorChangeTracking, InputMethodResultsAndTemplates)
{
    TEditorFixture f;
    f.Show(u"<p>ab</p><xtemplate><p>tpl</p></xtemplate>");
    Track(f);
    f.Ed->CarettoElement(f.Text(u"ab"), 2, true, false);
    const plat::String before = f.Html();
    // The input method hands over both characters in one call, so they share one mark and one undo
    // step. The caret ends at 3, behind the second.
    f.Ed->ImeResult(u"\u4E2D\u6587");
    EXPECT_EQ(f.BodyHtml(), u"<p>a" ADDED u"\u4E2D\u6587</span>b</p><xtemplate><p>tpl</p></xtemplate>");
    EXPECT_EQ(f.CurrentContent(), u"\u4E2D\u6587");
    EXPECT_EQ(f.Ed->Caret.CurrentChar, 3);
    EXPECT_EQ(f.Ed->History->Count(), 1);
    f.Ed->Undo();
    EXPECT_EQ(f.Html(), before);

    // A template deleted from its start stays, marked.
    TTextElement* t = f.Text(u"tpl");
    ASSERT_NE(t, nullptr);
    // The call names the template's first text and position 1, yet the mark must go around the
    // whole xtemplate element. Marking only the first letter would change the inside of the
    // template.
    f.Ed->DeleteChar(t, 1);
    EXPECT_EQ(f.BodyHtml(), u"<p>ab</p>" DELETED u"<xtemplate><p>tpl</p></xtemplate></span>");
    f.Ed->Undo();
    EXPECT_EQ(f.Html(), before);
}

TEST(EditorChangeTracking, TheAuthorIsAnAttributeValue)
{
    TEditorFixture f;
    f.Show(u"<p>ab</p>");
    // The quotation mark in this name would end the title and start an onclick attribute if the
    // name were written into the markup as it stands.
    Track(f, u"x\" onclick=\"alert(1)");
    f.Ed->CarettoElement(f.Text(u"ab"), 3, true, false);
    Press(f, u"z");
    TElement* mark = f.Text(u"z")->Parent();
    EXPECT_TRUE(mark->HasClass(u"_added"));
    EXPECT_FALSE(mark->HasAttribute(u"onclick"));
    // The attribute's value is the plain text, with real angle brackets and quotation marks. The
    // escaped form belongs to the written markup alone, which the next check reads.
    EXPECT_EQ(mark->GetAttribute(u"title"), u"<b>x\" onclick=\"alert(1)</b> 2026-12-25 10:30:00");
    EXPECT_EQ(f.BodyHtml(),
        u"<p>ab<span class=\"_added\" title=\"&lt;b&gt;x&quot; onclick=&quot;alert(1)&lt;/b&gt; 2026-12-25 "
        u"10:30:00\">z</span></p>");
}

TEST(EditorChangeTracking, DeletingTheSelection)
{
    // Across paragraphs the deletion makes three marks, around "bc", the whole middle paragraph
    // and "de", because a span cannot cross a paragraph's border. A whole row carries the class
    // and title on the tr itself, as a span has no place between rows. From a1 to b1 the selection
    // means the first column, so a2 stays unmarked although it lies between them in the document.
    // Text already marked as added is really removed, along with its mark.
    struct TRow {
        const char* Name;
        const char16_t* Before;
        const char16_t* From;
        int FromPos;
        const char16_t* To;
        int ToPos;
        const char16_t* After;
    } rows[] = {
        { "inside one text", u"<p>abcdef</p>", u"abc", 2, u"abc", 5, u"<p>a" DELETED u"bcd</span>ef</p>" },
        { "a whole text", u"<p><b>abc</b>d</p>", u"abc", 1, u"abc", 4, u"<p><b>" DELETED u"abc</span></b>d</p>" },
        { "across paragraphs", u"<p>abc</p><p>mid</p><p>def</p>", u"abc", 2, u"def", 3,
            u"<p>a" DELETED u"bc</span></p>" DELETED u"<p>mid</p></span><p>" DELETED u"de</span>f</p>" },
        { "typed text inside goes for real", u"<p>ab<span class=\"_added\" title=\"t\">xy</span>cd</p>", u"xy", 1,
            u"xy", 3, u"<p>abcd</p>" },
        { "a whole row", u"<p>x</p><table><tbody><tr><td>a1</td><td>a2</td></tr><tr><td>b1</td><td>b2</td></tr></tbody></table>",
            u"a1", 1, u"a2", 3,
            u"<p>x</p><table><tbody><tr class=\"_deleted\" title=\"" TITLE u"\"><td>a1</td><td>a2</td></tr><tr><td>b1</td>"
            u"<td>b2</td></tr></tbody></table>" },
        { "a column's cells", u"<p>x</p><table><tbody><tr><td>a1</td><td>a2</td></tr><tr><td>b1</td><td>b2</td></tr></tbody></table>",
            u"a1", 1, u"b1", 3,
            u"<p>x</p><table><tbody><tr><td>" DELETED u"a1</span></td><td>a2</td></tr><tr><td>" DELETED u"b1</span></td>"
            u"<td>b2</td></tr></tbody></table>" },
        { "everything", u"<p>abc</p><p>def</p>", u"abc", 1, u"def", 4,
            u"<p>&nbsp;</p><div class=\"_deleted\" title=\"" TITLE u"\"><p>abc</p><p>def</p>\r\n</div>" },
    };
    for (const TRow& r : rows) {
        TEditorFixture f;
        f.Show(r.Before);
        Track(f);
        const plat::String before = f.Html();
        f.Ed->CarettoElement(f.Text(r.From), r.FromPos, true, false);
        TDocSelection& sel = *f.Doc().Selection;
        sel.SetStartElement(f.Text(r.From));
        // The positions are set after the elements they belong to. A start of 2 and an end of 5 in
        // "abcdef" select "bcd", since the end stands before the character of its number.
        sel.StartPos = r.FromPos;
        sel.SetEndElement(f.Text(r.To));
        sel.EndPos = r.ToPos;
        f.Win().KeyPress(8);
        EXPECT_EQ(f.BodyHtml(), r.After) << r.Name;
        EXPECT_FALSE(f.Ed->Selected()) << r.Name;
        // However many marks the deletion made, they form one step, so the single undo below has
        // to remove them all.
        EXPECT_EQ(f.Ed->History->Count(), 1) << r.Name;
        f.Ed->Undo();
        EXPECT_EQ(f.Html(), before) << r.Name << " (undo)";
    }
}

// Select-all (Ctrl+A), then Delete, a character, Enter or a paste: the
// page stays inside one "_deleted" mark, and what comes instead stands
// before it in a paragraph of its own, as typed text does anywhere (not in
// the body itself, and not in a deleted paragraph), where the caret stays
// to go on; undo gives the page back.
TEST(EditorChangeTracking, SelectAllKeepsThePageInAMark)
{
// The line end belongs inside the mark: with everything selected, the body's last line end goes
// into the div along with the paragraphs. The macro serves this test alone and is undefined after
// it.
#define PAGE_MARK u"<div class=\"_deleted\" title=\"" TITLE u"\"><p>abc</p><p>def</p>\r\n</div>"
    const struct {
        const char* Name;
        std::u16string Keys; // kDel: Delete; empty: a paste
        const char16_t* After;
    } rows[] = {
        { "delete", { kDel }, u"<p>&nbsp;</p>" PAGE_MARK },
        { "typed", u"x", u"<p>" ADDED u"x</span></p>" PAGE_MARK },
        { "typed on", u"xy", u"<p>" ADDED u"xy</span></p>" PAGE_MARK },
        { "delete, then typed", { kDel, u'x' }, u"<p>" ADDED u"x</span></p>" PAGE_MARK },
        { "delete twice", { kDel, kDel }, u"<p>&nbsp;</p>" PAGE_MARK },
        { "delete, then backspace", { kDel, 8 }, u"<p>&nbsp;</p>" PAGE_MARK },
        { "enter", u"\r", u"<p>&nbsp;</p><p>&nbsp;</p>" PAGE_MARK },
        { "enter, then typed", u"\rx", u"<p>&nbsp;</p><p>" ADDED u"x</span></p>" PAGE_MARK },
        // Where the paste goes, not how it is marked: the paste's own mark
        // is not built yet.
        { "pasted", u"", nullptr },
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Name);
        TEditorFixture f;
        f.Show(u"<p>abc</p><p>def</p>");
        Track(f);
        const plat::String before = f.Html();
        // Ctrl+A goes through Key, with the modifier, because Press would only type the letter.
        f.Key(u'A', { plat::ssCtrl });
        ASSERT_TRUE(f.Ed->Selected());
        if (r.Keys.empty())
            f.Ed->AddHTMLAtCursor(u"<b>pasted</b>");
        else
            Press(f, r.Keys);
        const plat::String body = f.BodyHtml();
        if (r.After)
            EXPECT_EQ(body, r.After);
        else {
            // Three checks together fix the place of the paste: the body starts with a paragraph,
            // ends with the page's mark, and has the pasted text before the first "_deleted". If
            // the paste were missing, its find would give npos, the largest value, and the last
            // check would fail too.
            EXPECT_TRUE(body.starts_with(u"<p>")) << plat::StringToUTF8(body);
            EXPECT_TRUE(body.ends_with(u"</p>" PAGE_MARK)) << plat::StringToUTF8(body);
            EXPECT_LT(body.find(u"<b>pasted</b>"), body.find(u"_deleted"));
        }
        ASSERT_NE(f.Ed->Current(), nullptr);
        // The caret must be left where typing can go on. In the deleted mark it could not, as
        // typing there is refused.
        EXPECT_TRUE(f.Ed->CanEditElement(f.Ed->Current()));
        // Some rows leave more than one step, for example Delete followed by a letter, so undo
        // runs until nothing is left.
        while (f.Ed->CanUndo())
            f.Ed->Undo();
        EXPECT_EQ(f.Html(), before) << " (undo)";
    }
#undef PAGE_MARK
}

TEST(EditorChangeTracking, MarksOfCellsRowsAndTemplates)
{
    TEditorFixture f;
    f.Show(u"<table><tbody><tr><td>a<b>b</b></td></tr><tr class=\"r\"><td>c</td></tr></tbody></table>");
    Track(f);
    TElement* cell = f.Text(u"a")->Parent();
    // A cell stays as it is and its content goes into one span, the bold element included. Marking
    // the td itself or each text separately would give other markup.
    ASSERT_NE(f.Ed->MarkDeleted(cell), nullptr);
    EXPECT_EQ(cell->InnerHTML(), DELETED u"a<b>b</b></span>");
    TElement* row = f.Text(u"c")->Parent()->Parent();
    // A row is marked in place, so the element returned is the row itself. The mark's class is
    // added behind the row's own, giving "r _deleted" and not replacing "r".
    ASSERT_EQ(f.Ed->MarkDeleted(row), row);
    EXPECT_EQ(row->GetAttribute(u"class"), u"r _deleted");
    EXPECT_EQ(f.Ed->MarkDeleted(row), nullptr) << "marked once";
    f.Ed->TrackChanges = false;
    // With tracking off the call makes no mark and returns null, so callers have to expect null
    // here as well as for an element already marked.
    EXPECT_EQ(f.Ed->MarkAdded(f.Text(u"c")), nullptr);
}

TEST(EditorChangeTracking, ApplyAllChangesAcceptsThemAsOneStep)
{
    TEditorFixture f;
    // One page holds the different forms a change takes: an added span, a deleted span with an
    // element in it, a deleted row, and a deleted span that also has another class and is all its
    // paragraph holds.
    f.Show(u"<p>a<span class=\"_added\" title=\"t\">b</span><span class=\"_deleted\" title=\"t\">c<i>i</i></span>d</p>"
           u"<table><tbody><tr><td>x</td></tr><tr class=\"_deleted\"><td>y</td></tr></tbody></table>"
           u"<p><span class=\"_deleted k\">all</span></p>");
    // The caret starts in the text "c", which accepting removes. It has to be moved to an element
    // that stays, or the checks on Current below would fail.
    f.Ed->CarettoElement(f.Text(u"c"), 1, true, false);
    const plat::String before = f.Html();
    f.Ed->ApplyAllChanges();
    // Accepted text keeps its span and title and loses only the class. The paragraph left empty is
    // not removed but gets a no-break space as its content.
    EXPECT_EQ(f.BodyHtml(), u"<p>a<span title=\"t\">b</span>d</p><table><tbody><tr><td>x</td></tr></tbody></table>"
                            u"<p>&nbsp;</p>");
    ASSERT_NE(f.Ed->Current(), nullptr);
    EXPECT_TRUE(f.Ed->CanEditElement(f.Ed->Current()));
    EXPECT_EQ(f.Ed->History->Count(), 1);
    f.Ed->Undo();
    EXPECT_EQ(f.Html(), before);
}

// Tracked edits, once accepted, give the document the same edits make
// without tracking. The accepted added marks stay as classless spans; the
// comparison drops them, and reads a no-break space as the space it
// stands for (a lone typed space is kept visible that way). Undoing every
// step gives the first page back.
TEST(EditorChangeTracking, AcceptingGivesTheUntrackedDocument)
{
    // The seed is fixed and the standard defines this generator's numbers, so a failing run comes
    // back the same each time. Adding or removing a draw shifts all the runs after it.
    std::mt19937 rng(76);
    // Backspace and Delete are listed twice to be drawn more often: four of the seven entries take
    // something out.
    const std::u16string keys = { u'x', u'y', u' ', 8, 8, kDel, kDel };
    const std::wregex span(L"<span title=\"[^\"]*\">|</span>");
    const std::wregex nbsp(L"&nbsp;");
    // Widens the page unit by unit, because the standard regular expressions work on char and
    // wchar_t only. Both results pass through it, since the untracked page can hold a no-break
    // space as well.
    auto normal = [&](const plat::String& S) {
        const std::wstring w(S.begin(), S.end());
        const std::wstring r = std::regex_replace(std::regex_replace(w, span, L""), nbsp, L" ");
        return plat::String(r.begin(), r.end());
    };
    for (int run = 0; run < 150; ++run) {
        // The second page lets Delete join paragraphs.
        const bool join = run % 2 == 1;
        // More letters than keys: no sequence empties the paragraph.
        const int start = int(rng() % 21) + 1;
        // The paragraph has 20 letters, so start runs from 1, before the first, to 21, behind the
        // last. A run draws 1 to 16 keys.
        std::u16string seq;
        const int n = int(rng() % 16) + 1;
        for (int i = 0; i < n; ++i)
            seq.push_back(keys[rng() % keys.size()]);
        std::u16string seqText;
        for (char16_t k : seq)
            seqText += k == 8 ? u"<BS>" : k == kDel ? u"<DEL>" : std::u16string(1, k);
        SCOPED_TRACE("start " + std::to_string(start) + " keys " + plat::StringToUTF8(seqText));
        plat::String plain, accepted;
        // The keys are drawn before this loop, so both passes play the same sequence from the same
        // position. Drawing them inside would compare two different edits.
        for (bool tracked : { false, true }) {
            TEditorFixture f;
            f.Show(join ? u"<p>abcdefghijklmnopqrst</p><p>gh</p>" : u"<p>abcdefghijklmnopqrst</p>");
            if (tracked)
                Track(f);
            f.Ed->CarettoElement(f.Text(u"abc"), start, true, false);
            const plat::String first = f.Html();
            Press(f, seq);
            if (tracked)
                f.Ed->ApplyAllChanges();
            (tracked ? accepted : plain) = f.BodyHtml();
            // Accepting is a step of its own on top of the typed ones, so the loop takes back the
            // acceptance first and then the keys.
            while (f.Ed->CanUndo())
                f.Ed->Undo();
            EXPECT_EQ(f.Html(), first) << "undo, tracked " << tracked;
        }
        EXPECT_EQ(normal(accepted), normal(plain));
    }
}


// A tracked paste stays inside an added mark: a span for inline content
// and for text, a block of its own for blocks, an item in a list. Inside
// an added mark it goes in plainly. Accepting gives the untracked paste;
// the undo gives the page back.
TEST(EditorChangeTracking, APasteIsMarkedAsAdded)
{
    // In the row with two blocks, the first block's content joins the text before the caret in a
    // span, the second goes into a marked div, and "cd" moves to a new paragraph behind them.
    const struct {
        const char* Name;
        const char16_t* Page;
        const char16_t* At;
        int Pos;
        const char16_t* Paste;
        const char16_t* After;
    } rows[] = {
        { "inline", u"<p>abcd</p>", u"abcd", 3, u"<b>x</b> y",
            u"<p>ab" ADDED u"<b>x</b> y</span>cd</p>" },
        { "text", u"<p>abcd</p>", u"abcd", 3, u"x y", u"<p>ab" ADDED u"x y</span>cd</p>" },
        { "blocks", u"<p>abcd</p>", u"abcd", 3, u"<p>x</p><p>y</p>",
            u"<p>ab" ADDED u"x</span></p><div class=\"_added\" title=\"" TITLE u"\"><p>y</p></div><p>cd</p>" },
        { "a blank before bold in pasted blocks", u"<p>abcd</p>", u"abcd", 3, u"<p>with <b>bold</b> it</p><p>y</p>",
            u"<p>ab" ADDED u"with <b>bold</b> it</span></p><div class=\"_added\" title=\"" TITLE u"\"><p>y</p></div><p>cd</p>" },
        { "a blank after inline content going in whole", u"<table><tr><td>abcd</td></tr></table>", u"abcd", 3,
            u"<p>x</p><b>bold</b> it", u"<table><tbody><tr><td>ab" ADDED u"<p>x</p><b>bold</b> it</span>cd</td></tr></tbody></table>" },
        { "inside an added mark", u"<p>a<span class=\"_added\" title=\"t\">bc</span>d</p>", u"bc", 2, u"<i>x</i>",
            u"<p>a<span class=\"_added\" title=\"t\">b<i>x</i>c</span>d</p>" },
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Name);
        plat::String plain;
        // The untracked pass has to come first: it fills plain, which the tracked pass compares
        // its accepted result with.
        for (bool tracked : { false, true }) {
            TEditorFixture f;
            f.Show(r.Page);
            if (tracked)
                Track(f);
            f.Ed->CarettoElement(f.Text(r.At), r.Pos, true, false);
            const plat::String first = f.Html();
            f.Ed->AddHTMLAtCursor(r.Paste);
            if (tracked) {
                EXPECT_EQ(plat::StringToUTF8(f.BodyHtml()), plat::StringToUTF8(r.After));
                f.Ed->ApplyAllChanges();
                // Only opening tags whose sole attribute is a title are dropped, which is what
                // accepting leaves of a mark. Closing span and div tags go without a test, so the
                // pages and pastes here must have no spans or divs that should survive.
                const std::wregex span(L"<(span|div) title=\"[^\"]*\">|</span>|</div>");
                const plat::String accepted = f.BodyHtml();
                const std::wstring w(accepted.begin(), accepted.end());
                const std::wstring stripped = std::regex_replace(w, span, L"");
                // That row's page already has a mark. The untracked pass keeps it, class and all,
                // while accepting strips it, so the two results differ by design and only the
                // markup after the paste is compared.
                if (std::string_view(r.Name) != "inside an added mark") {
                    EXPECT_EQ(plat::StringToUTF8(plat::String(stripped.begin(), stripped.end())), plat::StringToUTF8(plain));
                }
                f.Ed->Undo();
            } else
                plain = f.BodyHtml();
            while (f.Ed->CanUndo())
                f.Ed->Undo();
            EXPECT_EQ(f.Html(), first);
        }
    }
}

// Random keys over lists, tables and marks with tracking on: the caret
// always stands on a live line element of the page, within its text.
TEST(EditorChangeTracking, RandomKeysKeepTheCaretValid)
{
    std::mt19937 rng(31);
    // Six of the ten entries are Backspace or Delete, so the runs often reach the borders of
    // items, cells and marks.
    const std::u16string keys = { u'x', u' ', 8, 8, 8, 127, 13, kDel, kDel, kDel };
    const uint16_t moves[] = { plat::vk::Left, plat::vk::Right, plat::vk::Up, plat::vk::Down, plat::vk::Home, plat::vk::End };
    for (int run = 0; run < 600; ++run) {
        TEditorFixture f;
        f.Show(u"<p>one <b>two</b> three</p><ul><li>item</li><li>next</li></ul>"
               u"<table><tbody><tr><td>c1</td><td>c2</td></tr></tbody></table>"
               u"<p>a<span class=\"_deleted\" title=\"t\">gone</span>b<span class=\"_added\" title=\"t\">new</span></p>");
        Track(f);
        // Collects the keys for the failure message: "m" and a key code for a caret move, "k" and
        // a character code for an edit. Together they are enough to replay the run by hand.
        std::string log;
        for (int i = 0; i < 30; ++i) {
            // About one step in three moves the caret instead of editing, so that edits start from
            // places which typing alone would not reach.
            if (rng() % 3 == 0) {
                const uint16_t m = moves[rng() % 6];
                log += "m" + std::to_string(m) + " ";
                f.Key(m);
            } else {
                const char16_t k = keys[rng() % keys.size()];
                log += "k" + std::to_string(int(k)) + " ";
                Press(f, std::u16string(1, k));
            }
            TElement* cur = f.Ed->Current();
            ASSERT_NE(cur, nullptr) << log;
            // A pointer that is not null may still lead to an element an edit took out of the
            // page, so its place in the document is checked too.
            ASSERT_TRUE(editdetail::IsInside(&f.Doc(), cur)) << log;
            // The range is checked for ordinary text only. It goes from 1 to the length plus one,
            // so for "item" the caret may stand at 1 to 5.
            if (cur->IsText() && !cur->IsLineBreak()) {
                ASSERT_GE(f.Ed->Caret.CurrentChar, 1) << log << plat::StringToUTF8(f.BodyHtml());
                ASSERT_LE(f.Ed->Caret.CurrentChar, int32_t(f.Ed->CurrentText()->Content().size()) + 1) << log;
            }
        }
        // After the random edits, accepting must find every deleted mark, wherever it was made.
        // The search covers the whole page, so a leftover class on a row would be seen as well as
        // one on a span.
        f.Ed->ApplyAllChanges();
        EXPECT_EQ(f.Html().find(u"_deleted"), plat::String::npos);
    }
}

} // namespace qz::test
