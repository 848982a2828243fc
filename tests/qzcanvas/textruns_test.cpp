// Text runs and hyphenation.

#include <gtest/gtest.h>

#include <string>

#include "platform/core/streams.h"
#include "qzcanvas/canvas/canvas.h"
#include "qzcanvas/text/hyphenation.h"
#include "qzcanvas/text/textruns.h"

using namespace qz;

namespace {

// "start:count:flags:bidi" per run; flags S space, B blank, b break before,
// a break after, L line break, T tab; bidi L, N, W (weak), R.
std::string Describe(const TQzTextRuns& runs)
{
    using enum TQzTextRunFlag;
    std::string s;
    for (int i = 0; i < runs.Count(); ++i) {
        const TQzTextRun& r = *runs.GetRun(i);
        if (!s.empty())
            s += ' ';
        s += std::to_string(r.Start) + ":" + std::to_string(r.Count) + ":";
        const std::pair<TQzTextRunFlag, char> marks[] = { { trfSpace, 'S' }, { trfBlank, 'B' }, { trfBreakBefore, 'b' },
            { trfBreakAfter, 'a' }, { trfLineBreak, 'L' }, { trfTab, 'T' } };
        for (auto [f, c] : marks)
            if (r.Flags.Contains(f))
                s += c;
        s += ":";
        s += "LNWR"[int(r.Bidi)];
    }
    return s;
}

std::string Split(plat::StringView text)
{
    TQzTextRuns runs;
    TQzCanvasClassType::Of<TQzCanvas>()->SplitString(text, runs, TQzTextRunClassType::Of<TQzTextRun>());
    return Describe(runs);
}

TEST(TextRuns, Splitting)
{
    struct Case {
        const char16_t* Text;
        const char* Runs;
    } cases[] = {
        { u"a b", "1:1::L 2:1:SBba:N 3:1::L" },
        { u"a  \t\tb", "1:1::L 2:2:SBba:N 4:2:SBbaT:N 6:1::L" },
        { u"\r\n", "1:2:SBbaL:N" },
        { u"\n\r", "1:2:SBbaL:N" },
        { u"\n\n", "1:1:SBbaL:N 2:1:SBbaL:N" },
        { u"a\u00A0\u00A0b", "1:1::L 2:2:S:N 4:1::L" },
        { u"don't", "1:5::L" },
        { u"ab12_c`d", "1:8::L" },
        // Numbers keep their separators and decimal point.
        { u"1,000.5", "1:7::W" },
        { u"1, 2", "1:1::W 2:1:a:N 3:1:SBba:N 4:1::W" },
        { u"3. x", "1:1::W 2:1::N 3:1:SBba:N 4:1::L" },
        { u"12px", "1:4::W" },
        // A hyphen ends a word and offers a break; between digits it stays.
        { u"well-known", "1:4::L 5:1:a:N 6:5::L" },
        { u"a1-2", "1:2::L 3:1::W 4:1::W" },
        { u"-2", "1:1:a:N 2:1::W" },
        { u"a/b", "1:1::L 2:1:b:N 3:1::L" },
        { u"((x))", "1:2::N 3:1::L 4:2::N" },
        { u"#[x]", "1:2::N 3:1::L 4:1::N" },
        // "@" ends a word and a group of low marks, and starts a group of
        // the high ones; DEL is a letter like any other character.
        { u"a@b", "1:1::L 2:1::N 3:1::L" },
        { u"#@[\\]^_`{|}~x", "1:1::N 2:11::N 13:1::L" },
        { u"a\x7F" u"b", "1:3::L" },
        // CJK: one ideograph a run; no break before a closing mark or after
        // an opening one.
        { u"\u4E00\u4E8C\u4E09", "1:1:ba:L 2:1:ba:L 3:1:ba:L" },
        { u"\u4E2D\u3002", "1:1:b:L 2:1:a:L" },
        { u"\u300C\u4E2D", "1:1:ba:L 2:1:ba:L" },
        { u"\u4E2D!", "1:1:b:L 2:1:a:N" },
        // Direction changes end words.
        { u"\u05E9\u05DC\u05D5\u05DDabc", "1:4::R 5:3::L" },
        { u"abc\u05E9\u05DC", "1:3::L 4:2::R" },
        // A surrogate pair stays in the word it follows.
        { u"a\U0001F600b", "1:4::L" },
        { u"\U0001F600a", "1:2::N 3:1::L" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Split(c.Text), c.Runs) << plat::StringToUTF8(c.Text);
}

TEST(TextRuns, RunsAreAppendedThroughTheRunClass)
{
    class TLinePiece : public TQzTextRun {
    public:
        int Extra = 7;
    };
    TQzTextRuns runs;
    TQzCanvasClassType::Of<TQzCanvas>()->SplitString(u"one", runs, TQzTextRunClassType::Of<TQzTextRun>());
    TQzCanvasClassType::Of<TQzCanvas>()->SplitString(u"two three", runs, TQzTextRunClassType::Of<TLinePiece>());
    ASSERT_EQ(runs.Count(), 4);
    EXPECT_EQ(dynamic_cast<TLinePiece*>(runs.GetRun(0)), nullptr);
    auto* piece = dynamic_cast<TLinePiece*>(runs.GetRun(3));
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->Extra, 7); // made whole, by its own constructor
    EXPECT_EQ(piece->Start, 5); // positions count in the text split
    EXPECT_EQ(piece->Line, 0);
    // Runs of either kind go from the middle and at the end, the others
    // staying whole.
    runs.Delete(2);
    runs.Delete(0);
    ASSERT_EQ(runs.Count(), 2);
    EXPECT_NE(dynamic_cast<TLinePiece*>(runs.GetRun(0)), nullptr); // "two"
    EXPECT_EQ(runs.GetRun(1), piece);
    TQzCanvasClassType::Of<TQzCanvas>()->SplitString(u"a b", runs, TQzTextRunClassType::Of<TQzTextRun>());
    EXPECT_EQ(Describe(runs), "1:3::L 5:5::L 1:1::L 2:1:SBba:N 3:1::L");
    runs.Clear();
    EXPECT_EQ(runs.Count(), 0);
}

TEST(TextRuns, ASplitAloneStaysWholeThroughDeletesClearsAndLaterSplits)
{
    const auto split = [](plat::StringView text, TQzTextRuns& runs) {
        TQzCanvasClassType::Of<TQzCanvas>()->SplitString(text, runs, TQzTextRunClassType::Of<TQzTextRun>());
    };
    TQzTextRuns runs;
    split(u"one two", runs);
    ASSERT_EQ(Describe(runs), "1:3::L 4:1:SBba:N 5:3::L");
    TQzTextRun* two = runs.GetRun(2);
    two->LogicalWidth = 9;
    runs.Delete(1);
    ASSERT_EQ(runs.Count(), 2);
    EXPECT_EQ(runs.GetRun(1), two); // the runs left keep their places
    EXPECT_EQ(runs.GetRun(1)->LogicalWidth, 9);
    EXPECT_THROW(runs.GetRun(2), plat::EListError);
    runs.Clear();
    EXPECT_EQ(runs.Count(), 0);
    EXPECT_THROW(runs.GetRun(0), plat::EListError);
    // Once empty again, a split is alone again, and one after it appends.
    split(u"a", runs);
    split(u"b c", runs);
    EXPECT_EQ(Describe(runs), "1:1::L 1:1::L 2:1:SBba:N 3:1::L");
    runs.Delete(0);
    EXPECT_EQ(Describe(runs), "1:1::L 2:1:SBba:N 3:1::L");
}

std::vector<uint32_t> Positions(TQzLanguage* lang, const char16_t* word)
{
    return lang->GetHyphenationPositions(word);
}

TEST(Hyphenation, DictionaryAndRussianVowelRule)
{
    TQzLanguage* en = TQzLanguage::GetLanguage(u"en-test");
    EXPECT_EQ(TQzLanguage::GetLanguage(u"en-test"), en);
    EXPECT_NE(TQzLanguage::GetLanguage(u"de-test"), en);

    // A text with a byte-order mark; a line without a blank files an empty word.
    plat::TMemoryStream text("\xEF\xBB\xBFhyphenation hy-phen-a-tion\r\ncat c-at\nlonely\n");
    en->LoadHyphenationfromStream(text);
    EXPECT_EQ(Positions(en, u"Hyphenation"), (std::vector<uint32_t> { 3, 7, 8 }));
    EXPECT_EQ(Positions(en, u"cat"), std::vector<uint32_t> {}); // 3 letters: none
    EXPECT_EQ(Positions(en, u"table"), std::vector<uint32_t> {}); // not in the dictionary
    en->AddHyphenation(u"hyphenation", { 3 });
    EXPECT_EQ(Positions(en, u"HYPHENATION"), std::vector<uint32_t> { 3 });

    TQzLanguage* ru = TQzLanguage::GetLanguage(u"ru");
    struct Case {
        const char16_t* Word;
        std::vector<uint32_t> Positions;
    } cases[] = {
        { u"\u041C\u041E\u041B\u041E\u041A\u041E", { 3, 5 } }, // МОЛОКО: мо-ло-ко
        { u"\u0441\u0442\u0440\u0430\u043D\u0430", { 5 } }, // страна: стра-на
        { u"\u0432\u043E\u0439\u043D\u0430", { 4 } }, // война: вой-на
        { u"\u0441\u0442\u043E\u043B", {} }, // стол: one vowel
        { u"\u0434\u043E\u043C", {} }, // дом: too short
    };
    for (const Case& c : cases)
        EXPECT_EQ(Positions(ru, c.Word), c.Positions) << plat::StringToUTF8(c.Word);
    // A dictionary entry wins over the rule.
    ru->AddHyphenation(u"\u041C\u041E\u041B\u041E\u041A\u041E", { 5 });
    EXPECT_EQ(Positions(ru, u"\u043C\u043E\u043B\u043E\u043A\u043E"), std::vector<uint32_t> { 5 });
}

} // namespace
