#pragma once
// The dataset layer: a query opened with bound parameters gives a dataset
// read forwards, row by row, its fields carrying names, types and values.
// A database driver implements TDatabase; SQLite is built in (sqlite.h).
// Parameters are always bound by the driver, never written into the query
// text.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/datetime.h"
#include "platform/core/exceptions.h"
#include "platform/core/variant.h"
#include "platform/text/ustring.h"

namespace plat {

// Failures of a database driver: the driver's own message.
PLAT_DECLARE_EXCEPTION(EDatabaseError, Exception)

enum class TFieldType : uint8_t {
    ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD, ftDate, ftTime,
    ftDateTime, ftBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic, ftWideString, ftLargeint, ftTimeStamp, ftFMTBcd,
    ftWideMemo, ftLongWord, ftShortint, ftByte, ftExtended, ftSingle, ftOraBlob,
};

class TField {
public:
    virtual ~TField() = default;

    const String& FieldName() const { return FFieldName; }
    // The caption an application gave the field; empty when none.
    const String& DisplayName() const { return FDisplayName; }
    TFieldType DataType() const { return FDataType; }

    // The value of the current row.
    virtual bool IsNull() const = 0;
    // Text of the value: numbers with "." as the decimal point, dates as
    // "yyyy-mm-dd", date-times as "yyyy-mm-dd hh:nn:ss", times as
    // "hh:nn:ss", Booleans "True"/"False", bytes as they are (one
    // character per byte); empty for null.
    virtual String AsString() const = 0;
    virtual int64_t AsInteger() const = 0;
    virtual double AsFloat() const = 0;
    // EConvertError for a value that is no date.
    virtual TDateTime AsDateTime() const = 0;
    virtual std::string AsBytes() const = 0;

protected:
    TField(String AName, String ADisplayName, TFieldType AType)
        : FFieldName(std::move(AName))
        , FDisplayName(std::move(ADisplayName))
        , FDataType(AType)
    {
    }

private:
    String FFieldName;
    String FDisplayName;
    TFieldType FDataType;
};

// A forward-only dataset: opened at its first row (Eof when it has none).
class TDataSet {
public:
    virtual ~TDataSet() = default;

    virtual bool Active() const = 0;
    virtual int FieldCount() const = 0;
    virtual TField& Fields(int Index) = 0;
    // Nil when there is no field of that name (letter case ignored).
    virtual TField* FindField(StringView Name) = 0;
    virtual bool Bof() const = 0;
    virtual bool Eof() const = 0;
    // Back to the first row; a forward-only dataset runs its query again.
    virtual void First() = 0;
    virtual void Next() = 0;
    virtual void Close() = 0;
};

class TDatabase {
public:
    virtual ~TDatabase() = default;

    // Runs a query whose parameters (":name" in the text) take Params by
    // name; a parameter without a value is null. EDatabaseError with the
    // driver's message when the query cannot run.
    virtual std::unique_ptr<TDataSet> OpenQuery(StringView SQL, const std::vector<std::pair<String, Variant>>& Params)
        = 0;
    // Runs a statement without rows (or a script of several); the rows it
    // changed.
    virtual int64_t ExecSQL(StringView SQL, const std::vector<std::pair<String, Variant>>& Params = {}) = 0;
    virtual void StartTransaction() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    virtual bool InTransaction() const = 0;
};

} // namespace plat
