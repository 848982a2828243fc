#pragma once
// The SQLite driver of the dataset layer: a database file (or ":memory:")
// opened through the SQLite library.
//
// Field types come from the declared column types ("INTEGER", "REAL",
// "NUMERIC(10,2)", "DATE", "DATETIME", "TIME", "BOOLEAN", "TEXT",
// "VARCHAR(20)", "CLOB", "BLOB" …, as SQLite's affinity rules read them);
// a column without a declared type (an expression) takes the type of its
// first value. Dates are stored as text ("yyyy-mm-dd", "yyyy-mm-dd
// hh:nn:ss") or as Julian day numbers.

#include "platform/data/dataset.h"

struct sqlite3;

namespace plat {

class TSQLiteDatabase : public TDatabase {
public:
    enum class TOpenMode { ReadOnly, ReadWrite, Create };
    // EDatabaseError "Cannot open database %s: <reason>".
    explicit TSQLiteDatabase(const String& FileName, TOpenMode Mode = TOpenMode::ReadOnly);
    ~TSQLiteDatabase() override;

    std::unique_ptr<TDataSet> OpenQuery(StringView SQL, const std::vector<std::pair<String, Variant>>& Params) override;
    int64_t ExecSQL(StringView SQL, const std::vector<std::pair<String, Variant>>& Params = {}) override;
    void StartTransaction() override;
    void Commit() override;
    void Rollback() override;
    bool InTransaction() const override;

    sqlite3* Handle() const { return FDB; }

private:
    sqlite3* FDB = nullptr;
};

} // namespace plat
