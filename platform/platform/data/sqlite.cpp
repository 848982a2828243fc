/*
 * Runs SQL through SQLite and hands the rows back as a dataset. Opening a query prepares one
 * statement, binds its parameters by name and gives the statement to a dataset, which steps to the
 * first row at once. Fields hold no values: each read asks the shared statement for the column of
 * the current row, so a result changes after every step. Statements without rows go through a
 * separate loop that prepares, runs and finalizes them one at a time, and the transaction calls
 * use that loop too.
 */
#include "platform/data/sqlite.h"

#include <sqlite3.h>

#include <cctype>
#include <cmath>
#include <cstring>

#include "platform/text/datetimetext.h"
#include "platform/text/numfmt.h"

namespace plat {

namespace {

// SQLite keeps one message per connection, that of its latest failed call, so this must run before
// another call on DB replaces it.
[[noreturn]] void Fail(sqlite3* DB, StringView What)
{
    throw EDatabaseError(String(What) + u": " + UTF8ToString(sqlite3_errmsg(DB)));
}

bool Contains(const std::string& S, const char* Part)
{
    return S.find(Part) != std::string::npos;
}

// The declared type by SQLite's affinity rules, with the date words and
// the widths of text types read the way schemas write them.
TFieldType TypeOfDeclaration(const char* Declared)
{
    // Upper case for a to z only, since schemas write type names in either case and the words
    // below are matched exactly.
    std::string t;
    for (const char* p = Declared; *p; ++p)
        t.push_back(char(*p >= 'a' && *p <= 'z' ? *p - 32 : *p));
    // The order of the tests decides the type. DATETIME also contains DATE and TIME, so it comes
    // first; a test for DATE ahead of it would make every date-time a plain date.
    if (Contains(t, "DATETIME") || Contains(t, "TIMESTAMP"))
        return TFieldType::ftDateTime;
    if (Contains(t, "DATE"))
        return TFieldType::ftDate;
    if (Contains(t, "TIME"))
        return TFieldType::ftTime;
    if (Contains(t, "BOOL"))
        return TFieldType::ftBoolean;
    // The sized integers must precede the bare INT test, because BIGINT, SMALLINT and TINYINT all
    // contain INT.
    if (Contains(t, "BIGINT") || Contains(t, "INT8"))
        return TFieldType::ftLargeint;
    if (Contains(t, "SMALLINT") || Contains(t, "INT2"))
        return TFieldType::ftSmallint;
    if (Contains(t, "TINYINT"))
        return TFieldType::ftShortint;
    if (Contains(t, "INT"))
        return TFieldType::ftInteger;
    // Only a bare TEXT is a memo: TEXT(50) fails the equality and falls to the next test as a wide
    // string, as VARCHAR(20) does.
    if (Contains(t, "CLOB") || Contains(t, "MEMO") || t == "TEXT")
        return TFieldType::ftWideMemo;
    if (Contains(t, "CHAR") || Contains(t, "TEXT"))
        return TFieldType::ftWideString;
    if (Contains(t, "BLOB") || t.empty())
        return TFieldType::ftBlob;
    if (Contains(t, "MONEY") || Contains(t, "CURRENCY"))
        return TFieldType::ftCurrency;
    if (Contains(t, "DEC") || Contains(t, "NUMERIC"))
        return TFieldType::ftFMTBcd;
    if (Contains(t, "REAL") || Contains(t, "FLOA") || Contains(t, "DOUB"))
        return TFieldType::ftFloat;
    return TFieldType::ftFMTBcd; // NUMERIC affinity
}

// Used for columns without a declared type, such as count(*). A null value lands in the default
// with text, as it tells nothing about the type.
TFieldType TypeOfValue(int StorageClass)
{
    switch (StorageClass) {
    case SQLITE_INTEGER: return TFieldType::ftLargeint;
    case SQLITE_FLOAT: return TFieldType::ftFloat;
    case SQLITE_BLOB: return TFieldType::ftBlob;
    default: return TFieldType::ftWideString;
    }
}

bool IsDateType(TFieldType T)
{
    return T == TFieldType::ftDate || T == TFieldType::ftTime || T == TFieldType::ftDateTime;
}

void Bind(sqlite3* DB, sqlite3_stmt* St, const std::vector<std::pair<String, Variant>>& Params)
{
    const int n = sqlite3_bind_parameter_count(St);
    // SQLite counts parameters from 1, and a name used several times in the query has one index,
    // so it is bound once.
    for (int i = 1; i <= n; ++i) {
        const char* raw = sqlite3_bind_parameter_name(St, i);
        if (!raw)
            continue; // "?" parameters are not named: they stay null
        // The first character is the prefix (":", "@" or "$") and is dropped, so ":ID" matches an
        // entry "id". Entries are therefore given without a prefix; of two with the same name the
        // first wins.
        const String name = LowerCaseASCII(UTF8ToString(raw + 1));
        const Variant* value = nullptr;
        for (const auto& p : Params)
            if (LowerCaseASCII(p.first) == name) {
                value = &p.second;
                break;
            }
        int rc = SQLITE_OK;
        // A name without an entry, an Empty and a Null all become SQL null. Booleans are split
        // from the other ordinals so that they are stored as exactly 1 or 0.
        if (!value || value->IsEmptyOrNull())
            rc = sqlite3_bind_null(St, i);
        else if (value->IsOrdinal() && value->VType() != varBoolean)
            rc = sqlite3_bind_int64(St, i, value->AsInt64());
        else if (value->VType() == varBoolean)
            rc = sqlite3_bind_int(St, i, value->AsBoolean() ? 1 : 0);
        else if (value->IsFloat() || value->VType() == varCurrency)
            rc = sqlite3_bind_double(St, i, value->AsDouble());
        else {
            // What is left, strings among it, goes as UTF-8. SQLITE_TRANSIENT makes SQLite copy
            // the bytes, which is needed because this buffer dies at the end of the block, before
            // the statement is stepped.
            const std::string text = StringToUTF8(value->AsString());
            rc = sqlite3_bind_text(St, i, text.data(), int(text.size()), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK)
            Fail(DB, u"Cannot bind parameter " + name);
    }
}

class TSQLiteDataSet;

// A view of one column of its dataset. It keeps a reference to the owner, which also owns the
// field, so a field must not be used after the dataset is destroyed; after Close it reads as null.
class TSQLiteField : public TField {
public:
    TSQLiteField(TSQLiteDataSet& AOwner, int AIndex, String AName, TFieldType AType)
        : TField(std::move(AName), String(), AType)
        , FOwner(AOwner)
        , FIndex(AIndex)
    {
    }

    bool IsNull() const override;
    String AsString() const override;
    int64_t AsInteger() const override;
    double AsFloat() const override;
    TDateTime AsDateTime() const override;
    std::string AsBytes() const override;

private:
    sqlite3_stmt* St() const;
    TSQLiteDataSet& FOwner;
    int FIndex;
};

// Owns the prepared statement and finalizes it in Close, and borrows the connection for error
// messages.
class TSQLiteDataSet : public TDataSet {
public:
    TSQLiteDataSet(sqlite3* DB, sqlite3_stmt* St)
        : FDB(DB)
        , FSt(St)
    {
        // Stepping comes before the fields are made, because the storage class of a column can be
        // read only while there is a row. An undeclared column takes its type from the first row
        // alone, or is text when there is none.
        Step();
        const int n = sqlite3_column_count(St);
        for (int i = 0; i < n; ++i) {
            const char* declared = sqlite3_column_decltype(St, i);
            TFieldType type = declared ? TypeOfDeclaration(declared)
                : FEof ? TFieldType::ftWideString : TypeOfValue(sqlite3_column_type(St, i));
            FFields.push_back(std::make_unique<TSQLiteField>(*this, i, UTF8ToString(sqlite3_column_name(St, i)), type));
        }
    }
    ~TSQLiteDataSet() override { Close(); }

    bool Active() const override { return FSt != nullptr; }
    int FieldCount() const override { return int(FFields.size()); }
    TField& Fields(int Index) override
    {
        if (Index < 0 || Index >= int(FFields.size()))
            throw EListError(u"List index out of bounds (%d)", { Index });
        return *FFields[size_t(Index)];
    }
    TField* FindField(StringView Name) override
    {
        for (auto& f : FFields)
            if (SameText(f->FieldName(), Name))
                return f.get();
        return nullptr;
    }
    bool Bof() const override { return FRow == 0; }
    bool Eof() const override { return FEof; }
    void First() override
    {
        if (!FSt || FRow == 0)
            return;
        // A reset keeps the bound values, so the query runs again with the same parameters. FRow
        // returns to -1 so that the next Step makes the first row 0.
        sqlite3_reset(FSt);
        FRow = -1;
        FEof = false;
        Step();
    }
    void Next() override
    {
        // Stepping a finished statement would start it over, and after Close there is no statement
        // to step; Eof guards both.
        if (!FEof)
            Step();
    }
    void Close() override
    {
        if (FSt)
            sqlite3_finalize(FSt);
        // Clearing the pointer makes a second Close, and the one from the destructor, harmless.
        FSt = nullptr;
        FEof = true;
    }

    sqlite3_stmt* Statement() const { return FSt; }

private:
    void Step()
    {
        const int rc = sqlite3_step(FSt);
        if (rc == SQLITE_ROW) {
            ++FRow;
            return;
        }
        // Set before the error is raised, so a query that fails midway is left at its end and a
        // further Next does nothing.
        FEof = true;
        if (rc != SQLITE_DONE)
            Fail(FDB, u"Query failed");
    }

    sqlite3* FDB;
    sqlite3_stmt* FSt;
    std::vector<std::unique_ptr<TSQLiteField>> FFields;
    // Index of the current row from 0; -1 until a row was read. It stays at the last row once Eof
    // is set: three rows end with 2.
    int64_t FRow = -1;
    bool FEof = false;
};

sqlite3_stmt* TSQLiteField::St() const
{
    return FOwner.Statement();
}

bool TSQLiteField::IsNull() const
{
    // The order matters: the column may be asked only with a live statement on a row. The other
    // reads start with this test and rely on it.
    return !St() || FOwner.Eof() || sqlite3_column_type(St(), FIndex) == SQLITE_NULL;
}

String TSQLiteField::AsString() const
{
    if (IsNull())
        return String();
    const TFieldType t = DataType();
    // Read before the value is fetched as text, since SQLite may convert the value in place and
    // its type is then undefined.
    const int storage = sqlite3_column_type(St(), FIndex);
    if (t == TFieldType::ftBoolean)
        return AsInteger() != 0 ? u"True" : u"False";
    // Dates stored as numbers are formatted here; dates stored as text fall through and come back
    // as written.
    if (IsDateType(t) && storage != SQLITE_TEXT) {
        const TDateTime v = AsDateTime();
        if (t == TFieldType::ftDate)
            return DateToStr(v);
        if (t == TFieldType::ftTime)
            return TimeToStr(v);
        return DateToStr(v) + u" " + TimeToStr(v);
    }
    if (storage == SQLITE_FLOAT)
        return FormatFloatGeneral(sqlite3_column_double(St(), FIndex), 15);
    if (storage == SQLITE_INTEGER)
        return IntToStr(sqlite3_column_int64(St(), FIndex));
    if (storage == SQLITE_BLOB) {
        const std::string b = AsBytes();
        return String(b.begin(), b.end());
    }
    // The text is fetched first, so that the byte count taken next is that of its UTF-8 form.
    const unsigned char* p = sqlite3_column_text(St(), FIndex);
    return UTF8ToString(std::string_view(reinterpret_cast<const char*>(p), size_t(sqlite3_column_bytes(St(), FIndex))));
}

int64_t TSQLiteField::AsInteger() const
{
    return IsNull() ? 0 : sqlite3_column_int64(St(), FIndex);
}

double TSQLiteField::AsFloat() const
{
    return IsNull() ? 0 : sqlite3_column_double(St(), FIndex);
}

TDateTime TSQLiteField::AsDateTime() const
{
    if (IsNull())
        return 0;
    const int storage = sqlite3_column_type(St(), FIndex);
    if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT) {
        // A Julian day number, as SQLite's date functions count.
        const double jd = sqlite3_column_double(St(), FIndex);
        // 2415018.5 is the Julian day of 1899-12-30 at midnight, day 0 of TDateTime. 2451544.5,
        // the start of 2000-01-01, gives 36526.
        return jd - 2415018.5;
    }
    const unsigned char* p = sqlite3_column_text(St(), FIndex);
    const String s = Trim(
        UTF8ToString(std::string_view(reinterpret_cast<const char*>(p), size_t(sqlite3_column_bytes(St(), FIndex)))));
    if (s.empty())
        return 0;
    TDateTime d = 0, t = 0;
    // A blank or a "T" parts date from time. Without either, a colon tells a time from a date; a
    // part that does not parse falls through to the error at the end.
    const size_t blank = s.find_first_of(u" T");
    if (blank == String::npos) {
        if (s.find(u':') != String::npos) {
            if (TryStrToTime(s, t))
                return t;
        } else if (TryStrToDate(s, d))
            return d;
    } else {
        String time = s.substr(blank + 1);
        // Fractions of a second are cut off before parsing: "12:00:00.250" is read as "12:00:00".
        const size_t dot = time.find(u'.');
        if (dot != String::npos)
            time.resize(dot);
        if (TryStrToDate(StringView(s).substr(0, blank), d) && TryStrToTime(time, t))
            return d + t;
    }
    throw EConvertError(u"'%s' is not a valid date and time", { s });
}

std::string TSQLiteField::AsBytes() const
{
    if (IsNull())
        return std::string();
    const void* p = sqlite3_column_blob(St(), FIndex);
    return std::string(static_cast<const char*>(p), size_t(sqlite3_column_bytes(St(), FIndex)));
}

} // namespace

TSQLiteDatabase::TSQLiteDatabase(const String& FileName, TOpenMode Mode)
{
    int flags = SQLITE_OPEN_FULLMUTEX;
    switch (Mode) {
    case TOpenMode::ReadOnly: flags |= SQLITE_OPEN_READONLY; break;
    case TOpenMode::ReadWrite: flags |= SQLITE_OPEN_READWRITE; break;
    case TOpenMode::Create: flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE; break;
    }
    const std::string name = StringToUTF8(FileName);
    if (sqlite3_open_v2(name.c_str(), &FDB, flags, nullptr) != SQLITE_OK) {
        // SQLite usually gives a handle even when opening fails. The message is taken from it
        // before it is closed, and it must be closed here because the destructor does not run
        // after a throwing constructor.
        const String reason = FDB ? UTF8ToString(sqlite3_errmsg(FDB)) : String(u"out of memory");
        sqlite3_close(FDB);
        FDB = nullptr;
        throw EDatabaseError(u"Cannot open database %s: %s", { FileName, reason });
    }
}

TSQLiteDatabase::~TSQLiteDatabase()
{
    // With the v2 call, a connection that still has open statements lingers until the last is
    // finalized, so a dataset may be closed after its database.
    sqlite3_close_v2(FDB);
}

std::unique_ptr<TDataSet> TSQLiteDatabase::OpenQuery(
    StringView SQL, const std::vector<std::pair<String, Variant>>& Params)
{
    const std::string text = StringToUTF8(SQL);
    sqlite3_stmt* st = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(FDB, text.c_str(), int(text.size()), &st, &tail) != SQLITE_OK)
        Fail(FDB, u"Cannot prepare query");
    // Blank text or a lone comment prepares without error but gives no statement.
    if (!st)
        throw EDatabaseError(u"The query is empty");
    // One statement only: what follows a ";" would run unseen.
    for (; tail && *tail; ++tail)
        if (!std::isspace(static_cast<unsigned char>(*tail))) {
            // Blanks after the ";" pass; anything else, even a comment, is refused, and the
            // statement is released first.
            sqlite3_finalize(st);
            throw EDatabaseError(u"A query holds one statement");
        }
    try {
        Bind(FDB, st, Params);
    } catch (...) {
        sqlite3_finalize(st);
        throw;
    }
    return std::make_unique<TSQLiteDataSet>(FDB, st);
}

int64_t TSQLiteDatabase::ExecSQL(StringView SQL, const std::vector<std::pair<String, Variant>>& Params)
{
    const std::string text = StringToUTF8(SQL);
    const char* p = text.c_str();
    int64_t changed = 0;
    while (p && *p) {
        sqlite3_stmt* st = nullptr;
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(FDB, p, -1, &st, &tail) != SQLITE_OK)
            Fail(FDB, u"Cannot prepare statement");
        // Moved on before the test below, so that a piece without a statement is skipped and the
        // loop still advances. Each statement is prepared only after the one before it ran, so an
        // INSERT can use a table created earlier in the same script.
        p = tail;
        if (!st)
            continue; // blanks or a comment
        try {
            Bind(FDB, st, Params);
        } catch (...) {
            sqlite3_finalize(st);
            throw;
        }
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        }
        // Finalizing after a failed step keeps that step's error on the connection, so Fail still
        // reports it. Statements that already ran are not undone here; a caller who needs all or
        // nothing opens a transaction.
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE)
            Fail(FDB, u"Statement failed");
        changed += sqlite3_changes(FDB);
    }
    return changed;
}

// SQLite does not nest BEGIN: a second call inside a transaction raises EDatabaseError.
void TSQLiteDatabase::StartTransaction()
{
    ExecSQL(u"BEGIN");
}

void TSQLiteDatabase::Commit()
{
    if (InTransaction())
        ExecSQL(u"COMMIT");
}

// SQLite ends a transaction by itself after some errors; the test keeps a later Rollback from
// failing because none is open.
void TSQLiteDatabase::Rollback()
{
    if (InTransaction())
        ExecSQL(u"ROLLBACK");
}

bool TSQLiteDatabase::InTransaction() const
{
    // Autocommit is off exactly between BEGIN and the end of the transaction, so this also sees a
    // BEGIN run through ExecSQL.
    return sqlite3_get_autocommit(FDB) == 0;
}

} // namespace plat
