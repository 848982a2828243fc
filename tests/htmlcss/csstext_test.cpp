#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "htmlcss/parse/csstext.h"
#include "qzutils/blockpool.h"

using namespace qz;

namespace {

constexpr size_t kInline = TCSSText::kInline;

// A text of N code units, each telling its position and `seed`, so that a
// text that took another's units shows.
plat::String Units(size_t N, char16_t seed = u'a')
{
    plat::String s;
    for (size_t i = 0; i < N; ++i)
        s += char16_t(seed + i % 26);
    return s;
}

// The lengths at which the text changes form.
const size_t kLengths[] = { 0, 1, kInline, kInline + 1, 64 };

void ExpectText(const TCSSText& t, const plat::String& expected)
{
    ASSERT_EQ(t.size(), expected.size());
    EXPECT_EQ(t.empty(), expected.empty());
    EXPECT_EQ(t.View(), plat::StringView(expected));
    EXPECT_EQ(plat::String(t.begin(), t.end()), expected);
    EXPECT_EQ(t.Str(), expected);
    EXPECT_EQ(t.IsLong(), expected.size() > kInline);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(t[i], expected[i]) << i;
}

TEST(CSSText, HoldsTextsAtAndPastTheInlineLimit)
{
    for (size_t n : kLengths) {
        SCOPED_TRACE(n);
        const plat::String s = Units(n);
        ExpectText(TCSSText(s), s);
        TCSSText t;
        t = s;
        ExpectText(t, s);
        EXPECT_TRUE(t == plat::StringView(s));
        EXPECT_TRUE(t == TCSSText(s));
        EXPECT_FALSE(t == Units(n + 1));
        EXPECT_EQ(plat::String(t), s);
    }
    ExpectText(TCSSText(), plat::String());
}

// Every pair of forms: what a text held before must not matter.
TEST(CSSText, AssignsCopiesAndMovesBetweenForms)
{
    for (size_t from : kLengths)
        for (size_t to : kLengths) {
            SCOPED_TRACE(std::to_string(from) + " over " + std::to_string(to));
            const plat::String a = Units(from, u'a'), b = Units(to, u'A');

            TCSSText assigned(b);
            assigned = a;
            ExpectText(assigned, a);

            const TCSSText source(a);
            TCSSText copied(b);
            copied = source;
            ExpectText(copied, a);
            ExpectText(source, a);
            EXPECT_EQ(copied.Shares(source), from > kInline);

            TCSSText moving(a), moved(b);
            moved = std::move(moving);
            ExpectText(moved, a);
            EXPECT_TRUE(moving.empty());

            TCSSText constructed(std::move(moved));
            ExpectText(constructed, a);
            EXPECT_TRUE(moved.empty());
            // A text moved from is usable again.
            moved = b;
            ExpectText(moved, b);
        }
}

TEST(CSSText, WritingASharedTextLeavesTheOtherHolders)
{
    const plat::String original = Units(40);
    for (size_t n : kLengths) {
        SCOPED_TRACE(n);
        TCSSText a(original);
        TCSSText b = a;
        ASSERT_TRUE(b.Shares(a));
        // Fits the shared block: still written into a block of its own.
        b = Units(n, u'A');
        ExpectText(b, Units(n, u'A'));
        ExpectText(a, original);
        EXPECT_FALSE(b.Shares(a));
        b.clear();
        ExpectText(a, original);
    }
}

TEST(CSSText, ALongTextOfItsOwnIsWrittenInPlace)
{
    TCSSText t(Units(40));
    const char16_t* block = t.data();
    t = Units(kInline + 1, u'A');
    EXPECT_EQ(t.data(), block);
    ExpectText(t, Units(kInline + 1, u'A'));
    // Larger than its room: a new block.
    t = Units(t.Capacity() + 1);
    ExpectText(t, Units(t.size()));
}

TEST(CSSText, AssignsItselfAndPartsOfItself)
{
    for (size_t n : kLengths) {
        SCOPED_TRACE(n);
        const plat::String s = Units(n);
        TCSSText t(s);
        TCSSText& same = t;
        t = same;
        ExpectText(t, s);
        t = std::move(same);
        ExpectText(t, s);
        t = t.View();
        ExpectText(t, s);
        if (n == 0)
            continue;
        // Overlapping its own units, from both ends; a long text may
        // become a short one.
        t = t.View().substr(1);
        ExpectText(t, s.substr(1));
        t = s;
        t = t.View().substr(0, n - 1);
        ExpectText(t, s.substr(0, n - 1));
        // A copy of itself, sharing its block.
        t = s;
        TCSSText copy = t;
        t = copy;
        ExpectText(t, s);
        t = copy.View().substr(1);
        ExpectText(t, s.substr(1));
        ExpectText(copy, s);
    }
}

// Texts made in a pooling scope live past it, and texts made outside are
// shared and freed inside one; every chunk goes once the texts are gone.
TEST(CSSText, OutlivesThePoolingScope)
{
    const size_t chunks = TBlockPool::LiveChunks();
    {
        auto made = [](int i) { return Units(size_t(kInline + 1 + i % 50), char16_t(u'A' + i % 20)); };
        std::vector<std::pair<int, TCSSText>> kept;
        std::vector<TCSSText> shared;
        const TCSSText outside(Units(30, u'O'));
        {
            const TBlockPool::TScope scope;
            for (int i = 0; i < 2000; ++i) {
                const TCSSText t(made(i));
                if (i % 3 == 0)
                    kept.emplace_back(i, t);
                shared.push_back(outside);
            }
            const TCSSText freedInside = outside;
        }
        for (const auto& [i, t] : kept)
            ExpectText(t, made(i));
        for (const TCSSText& t : shared)
            ExpectText(t, Units(30, u'O'));
        ExpectText(outside, Units(30, u'O'));
    }
    EXPECT_EQ(TBlockPool::LiveChunks(), chunks);
}

// Token arrays are shared between threads: copies of one block made and
// dropped at once on several threads (ThreadSanitizer checks the count).
TEST(CSSText, SharedAcrossThreads)
{
    const plat::String s = Units(100);
    std::vector<TCSSText> texts(4, TCSSText(s));
    const TCSSText last = texts[0];
    std::vector<std::thread> threads;
    for (size_t i = 0; i < texts.size(); ++i)
        threads.emplace_back([&texts, &s, i] {
            for (int k = 0; k < 1000; ++k) {
                TCSSText copy = texts[i];
                EXPECT_TRUE(copy == plat::StringView(s));
            }
            texts[i].clear();
        });
    for (std::thread& t : threads)
        t.join();
    ExpectText(last, s);
}

} // namespace
