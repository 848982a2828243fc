/*
 * Checks the platform layer's lists, streams, file replacement and counted interfaces through
 * their public calls. Each test builds its own objects. Two helper types make hidden effects
 * visible, one by keeping the number of live objects in the test's own integer, the other by
 * recording the notices a pointer list raises. Later expectations in a test build on the contents,
 * position or files that earlier steps left, so the order of steps matters.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "../common/file_size_limit.h"

#include "platform/platform.h"

using namespace plat;

namespace {
// The integer has to outlive every instance, because the destructor still writes through the
// pointer; OwnsObjects therefore declares it outside the list's block.
struct Counted : TObject {
    explicit Counted(int* alive)
        : FAlive(alive)
    {
        ++*FAlive;
    }
    ~Counted() override { --*FAlive; }
    int* FAlive;
};
} // namespace

TEST(StringList, SortedFindAndDuplicates)
{
    TStringList l;
    for (auto s : { u"pear", u"Apple", u"fig", u"apple" })
        l.Add(s);
    l.SetSorted(true);
    // Case-insensitive by default: "Apple" and "apple" compare equal.
    int i = -1;
    EXPECT_TRUE(l.Find(u"APPLE", i));
    EXPECT_EQ(i, 0);
    // A miss still sets the index, to the place where the string would go: the sorted order is the
    // two apples, fig, pear, so banana belongs at 2.
    EXPECT_FALSE(l.Find(u"banana", i));
    EXPECT_EQ(i, 2);
    EXPECT_EQ(l.Add(u"FIG"), 2); // ignored duplicate gives the existing index
    EXPECT_EQ(l.Count(), 4);
    l.SetDuplicates(TDuplicates::dupError);
    EXPECT_THROW(l.Add(u"Pear"), EStringListError);
    // x equals no entry, so this is not the duplicate rule: a sorted list takes no position chosen
    // by the caller.
    EXPECT_THROW(l.Insert(0, u"x"), EStringListError);
    EXPECT_THROW(l.Get(9), EStringListError);
}

TEST(StringList, TextValuesCommaText)
{
    TStringList l;
    l.SetText(u"a=1\r\nb=2\nc\r");
    EXPECT_EQ(l.Count(), 3);
    EXPECT_EQ(l.Values(u"B"), u"2");
    // The item c has no equals sign and so is no name-value pair; the call appends c=3 and leaves
    // that item alone.
    l.SetValue(u"c", u"3");
    EXPECT_EQ(l.Text(), u"a=1\r\nb=2\r\nc\r\nc=3\r\n");
    // Unescaped, the text is x, then a quoted y z, then q with a doubled quote, then nothing after
    // the last comma, which counts as an empty fourth item.
    l.SetCommaText(u"x, \"y z\",\"q\"\"\",");
    ASSERT_EQ(l.Count(), 4);
    EXPECT_EQ(l[1], u"y z");
    EXPECT_EQ(l[2], u"q\"");
    EXPECT_EQ(l.CommaText(), u"x,\"y z\",\"q\"\"\",\"\"");
}

TEST(StringList, DelimitedText)
{
    struct Case {
        char16_t delimiter, quote;
        bool strict;
        const char16_t* text;
        std::vector<String> items;
        // What the items give when written back. It can differ from the text: in the first row the
        // blanks come out as semicolons, and in the tab row the empty item comes out as a pair of
        // quotes.
        const char16_t* joined;
    };
    const Case cases[] = {
        // Blanks separate unless the delimiter is strict; quoted items keep them.
        { u';', u'"', false, u"a b;'c';\"d;e\"", { u"a", u"b", u"'c'", u"d;e" }, u"a;b;'c';\"d;e\"" },
        { u';', u'\'', true, u" a b;'c;d';", { u" a b", u"c;d", u"" }, u" a b;'c;d';" },
        { u'|', u'"', true, u"x|", { u"x", u"" }, u"x|" },
        { u'\t', u'"', false, u"a\t\tb", { u"a", u"", u"b" }, u"a\t\"\"\tb" },
        { u',', u'"', true, u"\"\"", { u"" }, u"\"\"" },
    };
    for (const Case& c : cases) {
        TStringList l;
        l.SetDelimiter(c.delimiter);
        l.SetQuoteChar(c.quote);
        l.SetStrictDelimiter(c.strict);
        l.SetDelimitedText(c.text);
        std::vector<String> got;
        for (int i = 0; i < l.Count(); ++i)
            got.push_back(l[i]);
        EXPECT_EQ(got, c.items) << plat::StringToUTF8(c.text);
        EXPECT_EQ(l.DelimitedText(), c.joined) << plat::StringToUTF8(c.text);
        // CommaText keeps its own delimiter and quote whatever the list's are.
        l.SetCommaText(u"p q");
        EXPECT_EQ(l.Count(), 2);
    }
}

TEST(StringList, OwnsObjects)
{
    int alive = 0;
    {
        TStringList l(true);
        l.AddObject(u"a", new Counted(&alive));
        l.AddObject(u"b", new Counted(&alive));
        l.AddObject(u"c", new Counted(&alive));
        l.Delete(0);
        EXPECT_EQ(alive, 2);
        // Index 0 is now b. Its object is freed as the new one takes its place, so the count is 2
        // + 1 - 1 = 2.
        l.PutObject(0, new Counted(&alive));
        EXPECT_EQ(alive, 2);
    }
    EXPECT_EQ(alive, 0);
}

namespace {
struct NoticeList : TList {
    std::vector<std::pair<void*, TListNotification>> notices;
    void Notify(void* p, TListNotification a) override { notices.emplace_back(p, a); }
    // Clearing has to happen here: once this destructor is done, notices is gone and a virtual
    // call from the base destructor no longer reaches this Notify.
    ~NoticeList() override { NoticeList::Clear(); }
};
} // namespace

TEST(PointerList, Notifications)
{
    int a, b, c;
    NoticeList l;
    l.Add(&a);
    l.Add(&b);
    l.Add(&c);
    l.notices.clear();
    l.Delete(0);
    EXPECT_EQ(l.Extract(&c), &c);
    l.Remove(&b);
    ASSERT_EQ(l.notices.size(), 3u);
    EXPECT_EQ(l.notices[0].second, TListNotification::lnDeleted);
    EXPECT_EQ(l.notices[1].second, TListNotification::lnExtracted);
    EXPECT_EQ(l.notices[2].second, TListNotification::lnDeleted);
    EXPECT_THROW(l.Get(0), EListError);
}

TEST(Streams, MemoryAndFile)
{
    TMemoryStream m;
    m.WriteBuffer("hello", 5);
    m.SetPosition(1);
    char buf[8] = {};
    EXPECT_EQ(m.Read(buf, 8), 4);
    EXPECT_STREQ(buf, "ello");
    EXPECT_THROW(m.ReadBuffer(buf, 1), EReadError);

    String name = UTF8ToString(testing::TempDir()) + u"plat_stream_\u00e9.bin";
    m.SaveToFile(name);
    EXPECT_EQ(ReadFileBytes(name), "hello");
    TFileStream f(name, fmOpenReadWrite);
    EXPECT_EQ(f.Size(), 5);
    f.Seek(0, TSeekOrigin::soEnd);
    f.WriteBuffer("!", 1);
    f.SetSize(3);
    // hello! is cut to three bytes. The file is read by name while f is still open, so the change
    // must already have left the stream.
    EXPECT_EQ(ReadFileBytes(name), "hel");
    try {
        TFileStream missing(u"/nonexistent/x", fmOpenRead);
        FAIL();
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), u"Cannot open file \"/nonexistent/x\". No such file or directory");
    }
}

// A write that fails midway (the file size limit cuts it off) leaves the
// file that was there and no temporary file beside it.
TEST(Streams, ReplacingAFileIsAllOrNothing)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(testing::TempDir()) / ("plat_replace_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const String name = UTF8ToString((dir / "page.html").string());
    ReplaceFileBytes(name, "first");
    ::chmod(StringToUTF8(name).c_str(), 0640);
    ReplaceFileBytes(name, "second");
    EXPECT_EQ(ReadFileBytes(name), "second");
    struct stat st {};
    ::stat(StringToUTF8(name).c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    {
        qztest::FileSizeLimit limit(1000);
        EXPECT_THROW(ReplaceFileBytes(name, std::string(5000, 'x')), EWriteError);
    }
    EXPECT_EQ(ReadFileBytes(name), "second");
    // Only page.html may be here, so this count has to come before the test adds outside.txt and
    // the link.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    // A link in the file's place is replaced, not written through.
    const fs::path outside = dir / "outside.txt";
    WriteFileBytes(UTF8ToString(outside.string()), "kept");
    const String link = UTF8ToString((dir / "link.html").string());
    fs::create_symlink(outside, dir / "link.html");
    ReplaceFileBytes(link, "new");
    EXPECT_EQ(ReadFileBytes(UTF8ToString(outside.string())), "kept");
    EXPECT_EQ(ReadFileBytes(link), "new");
    EXPECT_THROW(ReplaceFileBytes(UTF8ToString((dir / "missing" / "x").string()), "x"), EFCreateError);
    fs::remove_all(dir);
}

TEST(Interfaces, CountedLifetime)
{
    struct IThing : virtual IInterface {
        virtual int Value() = 0;
    };
    // Static because a local class cannot use the automatic variables of the function around it.
    static int destroyed = 0;
    struct Thing : TInterfacedObject, IThing {
        int Value() override { return 7; }
        ~Thing() override { ++destroyed; }
    };
    {
        IPtr<IThing> a(new Thing);
        IPtr<IThing> b = a;
        EXPECT_EQ(b->Value(), 7);
        a.reset();
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);
}
