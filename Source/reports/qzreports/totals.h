#pragma once
// Totals and cross tables of data packets. Totals: per column sums,
// extremes, averages and counts over each group of rows and over the whole
// packet, inserted as total rows (group totals after each group, final
// totals at the end, grand totals on request), with an optional correction
// that makes rounded values add up to their rounded total. Cross tables:
// rows that carry one value each for a column key collapse into one row per
// key, the keys becoming columns "F0", "F1" … (or "F<from>" … "F<to>") with
// a total column "FTOTAL".
//
// Figures are written into the packet as packet values ("." as decimal
// mark), whatever the locale; the field's format shows them. Time columns
// ("hh:nn:ss") total to hours past 24 ("36:00:00"), keeping their days.

#include <memory>
#include <unordered_set>
#include <vector>

#include "platform/core/object.h"
#include "platform/text/ustring.h"
#include "qzxml/xmlnode.h"

namespace qz {

class TDatapacketProcessor;

struct TTotalRec {
    bool Incorrect = false;
    // 1 for a column of times.
    int ColType = 0;
    double vMax = 0;
    double vMin = 0;
    double vSum = 0;
    double vAvg = 0;
    double vRoundSum = 0;
    // The distinct non-empty values (whole-packet records only), letter
    // case ignored.
    std::unique_ptr<std::unordered_set<plat::String>> List;
};

class TTotalRecs {
public:
    TTotalRec& GetRec(int Index) { return *FRecs[size_t(Index)]; }
    // Appends ALength new records.
    void SetLength(int ALength);
    void Clear() { FRecs.clear(); }
    int Count() const { return int(FRecs.size()); }

private:
    std::vector<std::unique_ptr<TTotalRec>> FRecs;
};

// An object so that scripts reach the figures as "totals".
class TTotalList : public plat::TObject {
public:
    explicit TTotalList(TDatapacketProcessor* ADP);

    // Counts the rows and inserts the total rows into ARows.
    void Calculate(TQzXMLNode* AFields, TQzXMLNode* ARows, TQzXMLNode* AMeta, TQzXMLNode* ATotalNode,
        const std::vector<plat::String>* AGroupCols, bool HeaderTotals);
    // The figure of the field named FieldName (upper-cased) by kind; 0
    // without such a field.
    double Totals(const plat::String& FieldName, const plat::String& TotalType);
    double TotalValue(int FieldIndex, plat::StringView TotalType);
    plat::String TotalStringValue(int FieldIndex, const plat::String& TotalType);
    // The group key of a row: "|" + each group column's value.
    plat::String GroupKey(int Index) const;
    void Init(TQzXMLNode* AFields, TQzXMLNode* ARows, TQzXMLNode* AMeta, const std::vector<plat::String>* AGroupCols);

    TTotalRecs GRecs;
    TTotalRecs AllRecs;
    TTotalRecs* XRecs = &GRecs;
    TQzXMLNode* Fields = nullptr;
    TQzXMLNode* Rows = nullptr;
    TQzXMLNode* TotalNode = nullptr;
    TQzXMLNode* Meta = nullptr;
    int Count = 0;
    int AllCount = 0;
    std::unique_ptr<std::vector<plat::String>> LGroupCols;
    bool HasTotals = false;
    bool FirstRow = true;
    TDatapacketProcessor* DP = nullptr;

private:
    void AddRow(int Index);
    void ResetGroup();
    int InsertTotals(int Index, plat::StringView Name, const plat::String& Value);
    plat::String FigureText(int FieldIndex, plat::StringView Kind);
};

// Text escaped for markup, quotation marks and apostrophes included, so that
// it stays inside any attribute it is put in.
plat::String EscapeQuoted(const plat::String& S);

// A field template filled in one pass: "@name@" by the row's attribute of
// that name (or of the name lower-cased) escaped with EscapeQuoted, "#" by
// Value, "@FIELD@" by FieldName. Text put in is never read again, so a
// value holding "#" or "@" stays as it is.
plat::String FillFieldTemplate(
    plat::StringView Template, const TQzXMLNode* Row, const plat::String& Value, const plat::String& FieldName);

// A figure as a packet value: at most four decimals, "." as decimal mark.
plat::String TotalFigureText(double Value);
// A time value as hours, minutes and seconds with the hours past 24
// ("36:00:00" for a day and a half).
plat::String FormatHours(double Value);
// A time of day with unlimited hours ("25:30:00"), or a date-time of 19
// characters; EConvertError when it is neither.
double StrToDuration(plat::StringView S);

} // namespace qz
