// The caret moves against Chromium's contenteditable on pages with wrapped
// lines and mixed inline elements: where the editor's own rules differ, the
// difference is listed with its reason.

#include <fstream>
#include <map>

#include "editortest.h"
#include "qz_test_data.h"

namespace qz::test {

namespace {

using plat::ssCtrl;
namespace vk = plat::vk;

// Keep in step with scripts/oracle/record_navigation.py.
const char16_t* Style = u"margin:8px;width:260px;font:16px 'DejaVu Sans';line-height:20px";
// Keyed by the Page field of a case. Offsets into these pages count the characters of a block
// across its inline elements: in the first "inline" block "plain " covers 0 to 6 and "bold words"
// 6 to 16, so "and" starts at 17.
const std::map<std::string, plat::String> Pages = {
    { "wrapped",
        u"<p>alpha beta gamma delta epsilon zeta eta theta iota kappa lambda</p><p>short one</p>"
        u"<p>mu nu xi omicron pi rho sigma tau upsilon phi chi psi omega</p>" },
    { "inline",
        u"<p>plain <b>bold words</b> and <i>italic <u>under</u></i> text end</p>"
        u"<p>second <span style='font-size:24px'>big</span> para here</p>" },
};

// One move: a page, a starting place and the keys to press there. The name is also the key into
// the recorded answers and into Differences, so renaming a case means renaming it there as well.
struct TNavCase {
    const char* Name;
    const char* Page;
    // Block counts the body's element children from 0, and Offset is the number of characters
    // before the caret, also from 0.
    int Block, Offset;
    // Keys are separated by a single blank and each may carry the prefix "ctrl+"; Press knows the
    // six key names that may follow.
    const char* Keys;
};

const TNavCase NavCases[] = {
    { "end of a wrapped line", "wrapped", 0, 2, "End" },
    { "home of a wrapped line", "wrapped", 0, 40, "Home" },
    { "end of the last line", "wrapped", 0, 60, "End" },
    { "down keeps x", "wrapped", 0, 8, "Down" },
    { "down into a short block", "wrapped", 0, 50, "Down Down" },
    { "up from the short block", "wrapped", 1, 5, "Up" },
    { "up at the first line", "wrapped", 0, 3, "Up" },
    { "ctrl right in a word", "wrapped", 0, 2, "ctrl+Right" },
    { "ctrl right at a word end", "wrapped", 0, 5, "ctrl+Right" },
    { "ctrl left in a word", "wrapped", 0, 8, "ctrl+Left" },
    { "ctrl left at a word start", "wrapped", 0, 6, "ctrl+Left" },
    { "ctrl left at a block start", "wrapped", 1, 0, "ctrl+Left" },
    { "ctrl right at a block end", "wrapped", 1, 9, "ctrl+Right" },
    { "ctrl down", "wrapped", 0, 8, "ctrl+Down" },
    { "ctrl up", "wrapped", 2, 8, "ctrl+Up" },
    { "ctrl right into bold", "inline", 0, 1, "ctrl+Right" },
    { "ctrl right over bold", "inline", 0, 6, "ctrl+Right ctrl+Right" },
    { "ctrl left out of italic", "inline", 0, 23, "ctrl+Left ctrl+Left" },
    { "end over inline elements", "inline", 0, 3, "End" },
    { "home over inline elements", "inline", 0, 30, "Home" },
    { "down over a big span", "inline", 1, 3, "Up Down" },
};

// Where the editor's rules differ from Chromium's on purpose: the answer
// the editor gives instead, and why.
struct TExpectedDifference {
    // Has to match the name of a case exactly, or that case is held to Chromium's answer instead.
    const char* Name;
    // Written as block:offset, the form CaretPlace returns.
    const char* Ours;
    const char* Reason;
};
// The offsets can be counted from the pages: in the first "wrapped" block "lambda" covers 57 to
// 63, so Ctrl+Left from the next block gives 0:57 and Ctrl+Down gives 0:63.
const TExpectedDifference Differences[] = {
    { "up at the first line", "0:3", "with no line above, Up leaves the caret where it is" },
    { "ctrl right in a word", "0:6", "Ctrl+Right ends at the next word's start, past the blank" },
    { "ctrl right at a word end", "0:11", "Ctrl+Right ends at the next word's start, past the blank" },
    { "ctrl right into bold", "0:6", "Ctrl+Right ends at the next word's start, past the blank" },
    { "ctrl right over bold", "0:17", "Ctrl+Right ends at the next word's start, past the blank" },
    { "ctrl left at a block start", "0:57",
        "Ctrl+Left from a block's start goes on to the start of the last word before it" },
    { "ctrl down", "0:63", "Ctrl+Down goes to the end of the caret's paragraph" },
    { "ctrl up", "2:0", "Ctrl+Up goes to the start of the caret's paragraph" },
};

// The counter is the last operand of the condition, so loose text between the blocks does not use
// up an index. Returns null past the last block, which CaretPlace relies on to end its loop.
TElement* BodyChild(TEditorFixture& F, int Index)
{
    TElement* body = F.Doc().Body();
    int i = 0;
    for (int n = 0; n < body->Count(); ++n)
        if (TElement* c = ElementCast(body->GetNode(n)); c && !c->IsText() && i++ == Index)
            return c;
    return nullptr;
}

// Walks on in document order from the block and stops at the first element that no longer lies
// under it, so text nested in inline elements is found too, in reading order.
std::vector<TTextElement*> TextsOf(TElement* Block)
{
    std::vector<TTextElement*> r;
    for (TElement* e = Block->NextElement(); e && e->HasAsParent(Block); e = e->NextElement())
        if (e->IsText())
            r.push_back(static_cast<TTextElement*>(e));
    return r;
}

// Turns a block offset into a text element and the editor's position, which counts from 1. An
// offset on the border of two texts goes to the end of the earlier one: offset 6 in the "inline"
// page becomes position 7 of "plain ", not position 1 of "bold words".
void PlaceAt(TEditorFixture& F, int Block, int Offset)
{
    int left = Offset;
    for (TTextElement* t : TextsOf(BodyChild(F, Block))) {
        const int n = int(t->Content().size());
        if (left <= n) {
            F.Ed->CarettoElement(t, left + 1, true, false);
            return;
        }
        left -= n;
    }
    // Ends this helper alone, not the test that called it; the caller's check of CaretPlace is
    // what stops the case.
    FAIL() << "no such place";
}

// The reverse of PlaceAt. Either side of a border between two texts gives the same answer, since
// the lengths of the earlier texts are added: position 7 of "plain " and position 1 of "bold
// words" are both 0:6.
std::string CaretPlace(TEditorFixture& F)
{
    for (int b = 0; TElement* block = BodyChild(F, b); ++b) {
        int before = 0;
        for (TTextElement* t : TextsOf(block)) {
            if (t == F.Ed->Current())
                return std::to_string(b) + ":" + std::to_string(before + F.Ed->Caret.CurrentChar - 1);
            before += int(t->Content().size());
        }
    }
    return "nowhere";
}

void Press(TEditorFixture& F, const std::string& Key)
{
    const bool ctrl = Key.starts_with("ctrl+");
    const std::string k = ctrl ? Key.substr(5) : Key;
    const std::map<std::string, uint16_t> codes = { { "Home", vk::Home }, { "End", vk::End }, { "Left", vk::Left },
        { "Right", vk::Right }, { "Up", vk::Up }, { "Down", vk::Down } };
    // at() throws for a key name not in the table, so a misspelt case does not pass unnoticed.
    F.Key(codes.at(k), ctrl ? plat::TShiftState { ssCtrl } : plat::TShiftState {});
}

} // namespace

TEST(EditorNavigation, MovesAsChromiumDoesOrAsListed)
{
    std::map<std::string, std::string> recorded;
    std::ifstream in(std::string(QZ_TEST_DATA) + "/editing/chromium_navigation.txt");
    ASSERT_TRUE(in) << "no recorded answers";
    // A line is a case name, a tab and the place. Lines without a tab, blank ones among them, and
    // lines starting with # are left out.
    for (std::string line; std::getline(in, line);)
        if (const size_t tab = line.find('\t'); tab != std::string::npos && line[0] != '#')
            recorded[line.substr(0, tab)] = line.substr(tab + 1);
    std::map<std::string, const TExpectedDifference*> differs;
    for (const TExpectedDifference& d : Differences)
        if (*d.Name)
            differs[d.Name] = &d;
    for (const TNavCase& c : NavCases) {
        SCOPED_TRACE(c.Name);
        // Checked first because operator[] below would quietly add an empty answer for a missing
        // name.
        ASSERT_TRUE(recorded.count(c.Name));
        TEditorFixture f(800, 600);
        f.Show(u"<body style=\"" + plat::String(Style) + u"\">" + Pages.at(c.Page) + u"</body>");
        PlaceAt(f, c.Block, c.Offset);
        // Makes sure the starting place was really reached, or the keys would be judged from the
        // wrong spot.
        ASSERT_EQ(CaretPlace(f), std::to_string(c.Block) + ":" + std::to_string(c.Offset));
        std::string keys = c.Keys;
        for (size_t at = 0; at < keys.size();) {
            // The last key has no blank after it, so find gives npos and the size is taken. For
            // "Down Down" the ends are 4 and 9, and the next start, 10, ends the loop.
            const size_t end = std::min(keys.find(' ', at), keys.size());
            Press(f, keys.substr(at, end - at));
            at = end + 1;
        }
        const auto d = differs.find(c.Name);
        if (d == differs.end())
            EXPECT_EQ(CaretPlace(f), recorded[c.Name]);
        else {
            // A listed difference is still a difference: were Chromium's
            // answer ours now, the entry would be stale.
            EXPECT_EQ(CaretPlace(f), d->second->Ours) << d->second->Reason;
            EXPECT_NE(recorded[c.Name], d->second->Ours);
        }
    }
}

} // namespace qz::test
