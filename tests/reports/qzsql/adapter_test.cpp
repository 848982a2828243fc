/*
 * Tests how query results become packet XML, through three kinds of adapter: one on an in-memory
 * SQLite database, a fake one for datasets SQLite does not give, and one that lists directories. A
 * packet has its fields under METADATA and its rows under ROWDATA, and most checks read it from
 * there. The background loads deliver their callbacks through the main thread's queue, so those
 * tests must pump the queue before they look at a result. The directory tests set the global list
 * of file roots and clear it again afterwards.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <fstream>

#include "platform/data/sqlite.h"
#include "platform/threads/mainthread.h"
#include "qz_test_data.h"
#include "qzsql/qzsql.h"
#include "qztemplates/fileroots.h"
#include "qztemplates/template.h"
#include "qzutils/textfiles.h"

using namespace qz;
using plat::String;
using plat::U;

namespace {

// The tables come from an SQL script in the test data and are built anew for each adapter, so a
// test can rely on the ids and names in that script.
std::shared_ptr<plat::TSQLiteDatabase> FixtureDatabase()
{
    auto db = std::make_shared<plat::TSQLiteDatabase>(u":memory:", plat::TSQLiteDatabase::TOpenMode::Create);
    db->ExecSQL(plat::UTF8ToString(FileToRawString(U(QZ_TEST_DATA "/reports/fieldtypes.sql"))));
    return db;
}

// Runs the main thread's queue until the flag is set (or 20 s went by).
void PumpUntil(const bool& Flag)
{
    // Sleeps just when the queue had nothing to run, so waiting callbacks are handled without
    // delay. The callbacks that set Flag run inside PumpMainThread on this same thread, which is
    // why a plain bool is enough.
    for (int i = 0; i < 20000 && !Flag; ++i)
        if (!plat::PumpMainThread())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // A failed assertion leaves this helper but not the calling test, which then goes on to its
    // own checks.
    ASSERT_TRUE(Flag);
}

// A golden packet; QZ_WRITE_GOLDEN=1 writes what the adapter gives instead
// (to be read over before it is committed).
String Golden(const char* Name, const String& Actual)
{
    const String file = U(QZ_TEST_DATA "/reports/packets/") + U(Name);
    // Writing comes before reading, so in this mode the comparison sees the adapter's own output
    // and passes.
    if (std::getenv("QZ_WRITE_GOLDEN"))
        SaveRawStringToFile(plat::StringToUTF8(Actual), file);
    return plat::UTF8ToString(FileToRawString(file));
}

// Every field type of the fixture database as packet XML.
TEST(DatabaseAdapter, PacketOfEveryFieldType)
{
    TQzDatabaseAdapter a(FixtureDatabase());
    auto packet = a.GetXML(u"select * from types order by id", {});
    ASSERT_TRUE(packet);
    const String xml = packet->FormattedCode();
    EXPECT_EQ(xml, Golden("fieldtypes.xml", xml));
    // By default empty values are left out of a row. With this set they are written as empty
    // attributes, as NAME and NOTE show.
    a.AddEmptyValues = true;
    packet = a.GetXML(u"select id, name, note from types where id = 2", {});
    // ROW counts the rows of the packet from 0 and has nothing to do with the id, so the record
    // with id 2 has ROW 0.
    EXPECT_EQ(packet->NodebyName(u"ROWDATA")->GetNode(0)->Code(), u"<R ID=\"2\" NAME=\"\" NOTE=\"\" ROW=\"0\"/>");
}

TEST(DatabaseAdapter, RowLimitAndSelect)
{
    TQzDatabaseAdapter a(FixtureDatabase());
    // The query would give ten rows; conversion stops after three, with ROW 0 to 2.
    a.RowLimit = 3;
    auto packet = a.GetXML(u"with recursive n(i) as (select 1 union all select i + 1 from n where i < 10) select i from n", {});
    TQzXMLNode* rows = packet->NodebyName(u"ROWDATA");
    ASSERT_EQ(rows->Count(), 3);
    EXPECT_EQ(rows->GetNode(2)->GetAttribute(u"ROW"), u"2");
    // Select gives one value as text. When no row matches, the result is an empty string and not
    // an error.
    EXPECT_EQ(a.Select(u"select name from types where id = :id", { plat::Variant(4) }), u"x");
    EXPECT_EQ(a.Select(u"select name from types where id = 99", {}), u"");
}

// Values are bound by the driver: a value never becomes query text.
TEST(DatabaseAdapter, ParametersAreBound)
{
    TQzDatabaseAdapter a(FixtureDatabase());
    // Values are matched by position, one for each place a parameter stands, even when a name is
    // repeated in another case. That is why the calls below pass three values for two names.
    const String sql = u"select id from types where name = :Name or (id = :ID and :name <> '')";
    auto hit = a.GetXML(sql, { plat::Variant(u"x"), plat::Variant(1), plat::Variant(u"x") });
    // Id 4 matches by its name x and id 1 by the second condition.
    EXPECT_EQ(hit->NodebyName(u"ROWDATA")->Count(), 2);
    // The quotes and the "or" are part of the value, and no record has such a name. The empty
    // third value switches off the other half of the condition.
    auto none = a.GetXML(sql, { plat::Variant(u"x' or '1'='1"), plat::Variant(0), plat::Variant(u"") });
    EXPECT_EQ(none->NodebyName(u"ROWDATA")->Count(), 0);
    // A second statement is refused as an error and not silently ignored.
    EXPECT_THROW(a.GetXML(u"select 1; drop table types", {}), plat::EDatabaseError);
    EXPECT_THROW(a.GetXML(u"select nothing from nowhere", {}), plat::EDatabaseError);
}

// A dataset of the test's own making, for what SQLite never produces.
class TFakeField : public plat::TField {
public:
    TFakeField(String Name, plat::TFieldType T, String V)
        : TField(std::move(Name), u"Caption", T)
        , Value(std::move(V))
    {
    }
    bool IsNull() const override { return false; }
    // This is the value that reaches the packet: the test expects 1234.5, made from this text,
    // while AsFloat would have given 1. The remaining getters return fixed values to satisfy the
    // interface.
    String AsString() const override { return Value; }
    int64_t AsInteger() const override { return 1; }
    double AsFloat() const override { return 1; }
    plat::TDateTime AsDateTime() const override { return 0; }
    std::string AsBytes() const override { return "ab"; }
    String Value;
};

// Has exactly one row: Eof turns true after a single Next. It owns its fields, so a reference from
// Fields is valid as long as the dataset is, and the index has to be within FieldCount.
class TFakeDataSet : public plat::TDataSet {
public:
    explicit TFakeDataSet(int Fields)
    {
        for (int i = 0; i < Fields; ++i)
            F.push_back(std::make_unique<TFakeField>(u"f" + plat::IntToStr(i), plat::TFieldType::ftFloat, u"1234,5"));
    }
    bool Active() const override { return true; }
    int FieldCount() const override { return int(F.size()); }
    plat::TField& Fields(int I) override { return *F[size_t(I)]; }
    plat::TField* FindField(plat::StringView) override { return nullptr; }
    bool Bof() const override { return Row == 0; }
    bool Eof() const override { return Row >= 1; }
    void First() override { Row = 0; }
    void Next() override { ++Row; }
    void Close() override { }
    std::vector<std::unique_ptr<TFakeField>> F;
    int Row = 0;
};

class TFakeAdapter : public TQzSQLAdapter {
public:
    // Both calls belong in this destructor and not in the base class, because a virtual call from
    // a base destructor no longer reaches DestroyDataset here. The load is waited for first, since
    // its thread may still be using the dataset.
    ~TFakeAdapter() override
    {
        WaitForLoad();
        ReleaseDataset();
    }

protected:
    // The SQL text is simply the number of fields wanted. Previous is taken over and deleted here,
    // so it must not be used after the call; null is allowed.
    plat::TDataSet* CreateDataset(const String& SQL, const std::vector<plat::Variant>&, plat::TDataSet* Previous) override
    {
        delete Previous;
        return new TFakeDataSet(plat::StrToInt(SQL));
    }
    void DestroyDataset(plat::TDataSet* D) override { delete D; }
};

TEST(SQLAdapter, FieldLimitAndDecimalMark)
{
    TFakeAdapter a;
    // 256 fields is the largest number that is accepted, and 257 below is the first that is
    // refused.
    auto packet = a.GetXML(u"256", {});
    ASSERT_TRUE(packet);
    TQzXMLNode* first = packet->NodebyName(u"METADATA/FIELDS")->GetNode(0);
    // The field was named f0 and appears in upper case, here and as the attribute of the row.
    EXPECT_EQ(first->Code(), u"<FIELD caption=\"Caption\" name=\"F0\" type=\"float\"/>");
    EXPECT_EQ(packet->NodebyName(u"ROWDATA")->GetNode(0)->GetAttribute(u"F0"), u"1234.5");
    // Caught by hand and not with EXPECT_THROW, because the message is checked as well.
    try {
        a.GetXML(u"257", {});
        FAIL() << "257 fields converted";
    } catch (const ETooManyFields& e) {
        EXPECT_EQ(e.Message(), u"Too many fields in dataset");
    }
}

TEST(SQLAdapter, LoadsOnAThreadWithProgressOnTheMainThread)
{
    TQzDatabaseAdapter a(FixtureDatabase());
    // Progress is reported for each full pair of rows. Seven rows give 0-1, 2-3 and 4-5; the last
    // row has no partner and arrives with the finished packet.
    a.ProgressDelta = 2;
    // The callbacks hold references to these locals, so the test has to pump until the load has
    // ended before it may return.
    std::vector<std::pair<int, int>> progress;
    bool ready = false, onMain = true;
    int rows = -1;
    a.GetXMLAsync(
        u"with recursive n(i) as (select 1 union all select i + 1 from n where i < 7) select i from n", {},
        [&](TQzSQLAdapter& Sender, std::unique_ptr<TQzXMLNode> XML, plat::TObject*, const String& Error) {
            onMain = onMain && plat::IsMainThread();
            // The load already counts as over when its completion callback runs.
            EXPECT_FALSE(Sender.Loading());
            EXPECT_EQ(Error, u"");
            rows = XML ? XML->NodebyName(u"ROWDATA")->Count() : -1;
            ready = true;
        },
        [&](TQzSQLAdapter&, TQzXMLNode&, int Start, int End, plat::TObject*) {
            onMain = onMain && plat::IsMainThread();
            progress.emplace_back(Start, End);
        },
        nullptr);
    // Holds even if the thread has finished by now, because completion is delivered by the pump,
    // which has not run yet.
    EXPECT_TRUE(a.Loading());
    PumpUntil(ready);
    a.WaitForLoad();
    EXPECT_TRUE(onMain);
    EXPECT_EQ(rows, 7);
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>> { { 0, 1 }, { 2, 3 }, { 4, 5 } }));

    // Has to be reset before the next load, or PumpUntil would return at once.
    ready = false;
    String error;
    // An error in the thread does not surface as an exception here. It arrives as a text together
    // with a null packet. The progress callback may be left out.
    a.GetXMLAsync(u"select * from missing", {},
        [&](TQzSQLAdapter&, std::unique_ptr<TQzXMLNode> XML, plat::TObject*, const String& Error) {
            EXPECT_FALSE(XML);
            error = Error;
            ready = true;
        },
        nullptr, nullptr);
    PumpUntil(ready);
    EXPECT_NE(error.find(u"no such table"), String::npos) << plat::StringToUTF8(error);

    // Cancelled from the first progress report on the main thread.
    ready = false;
    error.clear();
    int reports = 0;
    // Uncancelled, this load would make 50000 reports at two rows each, so it cannot be finished
    // before the first one is handled.
    a.GetXMLAsync(
        u"with recursive n(i) as (select 1 union all select i + 1 from n where i < 100000) select i from n", {},
        [&](TQzSQLAdapter&, std::unique_ptr<TQzXMLNode> XML, plat::TObject*, const String& Error) {
            EXPECT_FALSE(XML);
            error = Error;
            ready = true;
        },
        [&](TQzSQLAdapter& Sender, TQzXMLNode&, int, int, plat::TObject*) {
            ++reports;
            Sender.CancelLoad();
        },
        nullptr);
    PumpUntil(ready);
    EXPECT_EQ(error, u"Load cancelled");
    // After the cancel no further report is delivered, not even one that was already under way.
    EXPECT_EQ(reports, 1);
}

// Names come back in lower case, in order, and once for each occurrence, which suits binding by
// position. A colon followed by a blank and a colon inside quotes give no name, while the second
// colon of "::x" becomes part of it. A name ends at an operator, bracket, blank or line end, so
// ":y+1" gives y.
TEST(SQLParams, Extract)
{
    struct TCase {
        const char16_t* SQL;
        std::vector<String> Names;
    };
    const TCase cases[] = {
        { u"select * from t where a = :A and b in (:b,:A)", { u"a", u"b", u"a" } },
        { u"where x=:Customer_Id\r\nand y>:y+1", { u"customer_id", u"y" } },
        { u"a = ::x or b = : or c = ':q'", { u":x" } },
        { u"a=[:p]*:q/:r-:s<:t?:u", { u"p", u"q", u"r", u"s", u"t", u"u" } },
        { u"no parameters", {} },
    };
    for (const TCase& c : cases) {
        std::vector<String> names;
        ExtractSQLParams(c.SQL, names);
        EXPECT_EQ(names, c.Names) << plat::StringToUTF8(c.SQL);
    }
}

TEST(SQLRegistry, TypeNames)
{
    // Type names are found in any case. An unknown one gives an empty result that tests as false,
    // so it has to be checked before it is called.
    EXPECT_TRUE(FindSQLAdapterClass(u"DiReCtOrY"));
    EXPECT_FALSE(FindSQLAdapterClass(u"oracle"));
    RegisterSQLAdapter(u"Fake", [] { return std::make_unique<TFakeAdapter>(); });
    EXPECT_TRUE(FindSQLAdapterClass(u"fake")());
}

class DirectoryAdapterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id in the name keeps test runs going on at the same time out of each other's
        // folders.
        Dir = std::filesystem::temp_directory_path() / ("qz_dir_" + std::to_string(getpid()));
        std::filesystem::create_directories(Dir / "root" / "c");
        std::filesystem::create_directories(Dir / "root" / "locked");
        // Each stream is a temporary that closes at the end of its statement, so the contents are
        // on disk before anything is listed.
        std::ofstream(Dir / "root" / "b.txt") << "bb";
        std::ofstream(Dir / "root" / "a.txt") << "a";
        std::ofstream(Dir / "root" / ".hidden") << "h";
        std::ofstream(Dir / "outside.txt") << "secret";
        // One link leads to a file outside the root and the next to the folder above it, so that
        // paths through links can be tested too.
        std::filesystem::create_symlink(Dir / "outside.txt", Dir / "root" / "link.txt");
        std::filesystem::create_symlink(Dir, Dir / "root" / "up");
        chmod((Dir / "root" / "locked").c_str(), 0);
        SetReportFileRoots({ plat::UTF8ToString((Dir / "root").string()) });
    }
    void TearDown() override
    {
        // Access is given back first, because remove_all has to open the folder to delete it.
        chmod((Dir / "root" / "locked").c_str(), 0700);
        SetReportFileRoots({});
        std::filesystem::remove_all(Dir);
    }
    std::vector<String> Names(const String& Pattern)
    {
        TQzDirectoryAdapter a;
        auto packet = a.GetXML(Pattern, {});
        std::vector<String> names;
        TQzXMLNode* rows = packet->NodebyName(u"ROWDATA");
        for (int i = 0; i < rows->Count(); ++i)
            names.push_back(rows->GetNode(i)->GetAttribute(u"NAME"));
        return names;
    }
    String Root() { return plat::UTF8ToString((Dir / "root").string()); }
    std::filesystem::path Dir;
};

TEST_F(DirectoryAdapterTest, ListsFilesThenFoldersByNameDescending)
{
    // The link "up" is listed among the files although it points to a folder. A dot sorts before
    // letters, so .hidden comes last of the files.
    EXPECT_EQ(Names(Root() + u"/*"),
        (std::vector<String> { u"up", u"link.txt", u"b.txt", u"a.txt", u".hidden", u"locked", u"c" }));
    // A pattern without a folder is looked up in the root.
    EXPECT_EQ(Names(u"*.txt"), (std::vector<String> { u"link.txt", u"b.txt", u"a.txt" }));
    TQzDirectoryAdapter a;
    // Blanks around the pattern are dropped, and the two backslashes count as one separator, as
    // PATH shows below.
    auto packet = a.GetXML(u"  " + Root() + u"\\\\b.txt ", {});
    TQzXMLNode* b = packet->NodebyName(u"ROWDATA")->GetNode(0);
    EXPECT_EQ(b->GetAttribute(u"SIZE"), u"2");
    EXPECT_EQ(b->GetAttribute(u"EXT"), u".txt");
    EXPECT_EQ(b->GetAttribute(u"CHILDCOUNT"), u"0");
    EXPECT_EQ(b->GetAttribute(u"PATH"), Root() + u"/");
    EXPECT_EQ(b->GetAttribute(u"TIME").size(), 19u);
    // The time has 19 characters with a T between date and time, as in 2001-02-03T04:05:06.
    EXPECT_EQ(b->GetAttribute(u"TIME")[10], u'T');
    // Without a wildcard the folder itself is the row, not what it contains.
    auto c = a.GetXML(Root() + u"/c", {});
    EXPECT_EQ(c->NodebyName(u"ROWDATA")->GetNode(0)->GetAttribute(u"FILETYPE"), u"DIRECTORY");
}

TEST_F(DirectoryAdapterTest, StaysInsideTheRoots)
{
    // A folder that cannot be read gives an empty list and no error. The user with id 0 is let
    // through because permission bits do not hold that user back.
    EXPECT_TRUE(Names(Root() + u"/locked/*").empty() || getuid() == 0);
    EXPECT_TRUE(Names(Root() + u"/nothing*").empty());
    // Four ways out of the root: a step up, a link, an absolute path and a relative one. They have
    // to throw, unlike a name that matches nothing, which gives an empty list.
    for (const String& p : { Root() + u"/../*", Root() + u"/up/*", String(u"/etc/*"), String(u"../*") }) {
        TQzDirectoryAdapter a;
        EXPECT_THROW(a.GetXML(p, {}), EQzTemplate) << plat::StringToUTF8(p);
    }
}

} // namespace
