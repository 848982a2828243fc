#pragma once
// Data packets in a report: the "datapacket" element and the processor that
// reads its markup and loads its rows: written inline ("rowdata"), or
// fetched through a data adapter with parameters from the master row, the
// report's parameter event or the report context; then filtered, run
// through the packet's script, given their computed fields, ordered and
// cut to a row limit. Master packets reload each detail packet per row.

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "htmlpars/tree/htmlnode.h"
#include "qzreports/reportdocument.h"
#include "qzscriptparse/parser.h"
#include "qzreports/totals.h"
#include "qzsql/sqladapter.h"
#include "qztemplates/template.h"
#include "qzxml/xmlnode.h"

namespace qz {

// A row's attribute by its exact name, else by the name lower-cased: rows
// written in a report template arrive with lower-case names.
inline const plat::String& RowValue(const TQzXMLNode* Row, const plat::String& Name)
{
    if (Row->HasAttribute(Name))
        return Row->GetAttribute(Name);
    return Row->GetAttribute(plat::LowerCaseASCII(Name));
}

class TDatapacketElement : public THtmlNode {
public:
    TQzNodeClass ClassType() const override;
    // Converts on first use: the element writes the markup its processor
    // generates in place of the packet markup.
    void FastInnerHTML(TFastString& FS) override;
    void Process();
    void CreateTable();

    bool Processed = false;
};

struct TDatapacketFieldDesc {
    plat::String Name;
    plat::String Path;
    bool HasPrecision = false;
    int Precision = 0;
};

class TDatapacketProcessor {
public:
    explicit TDatapacketProcessor(TDatapacketProcessor* AMaster = nullptr);
    ~TDatapacketProcessor();
    TDatapacketProcessor(const TDatapacketProcessor&) = delete;
    TDatapacketProcessor& operator=(const TDatapacketProcessor&) = delete;

    // Reads the packet markup (the element's outer HTML, as XML) and loads
    // the rows unless this is a detail packet. EQzReportException
    // "METADATA not found in datapacket".
    void Parse(THtmlNode& APacket, const plat::String& html);
    // Loads or reloads the rows. EQzReportException "No packet node in
    // datapacket", "No SQL adapter available".
    void LoadPacket();
    // The value of a field in a row: by its path, else the attribute of
    // its name, else of its name lower-cased.
    plat::String FieldValue(TQzXMLNode* R, int FieldIndex);
    // "=" followed by an expression: its value over the row; other text as
    // it stands.
    plat::String EvalTemplate(const plat::String& Text, TQzXMLNode* Row);
    // The variable handler of row expressions: the row's attributes (upper-
    // then lower-cased name), "rownum", "context", "masterdata",
    // "currentrow", "field".
    void GetRowVar(TExVariable& V);

    // Fetched rows join the packet (before it is handed on whole).
    void AttachRows();

    // The packet as HTML: the table with its header rows, group header
    // rows, data rows, group totals and final totals, the detail tables
    // under each master row; every value escaped for where it lands. A
    // named packet with rows is then handed to the report as a variable.
    // EQzReportException "No packet node in datapacket".
    plat::String GenerateHTML();
    plat::String GenerateHeader();
    plat::String GroupHeaderRow(TQzXMLNode* Row);
    plat::String GroupKey(TQzXMLNode* Row) const;
    plat::String ProcessRow(TQzXMLNode* Row, plat::String& RowAttrs, const plat::String& Detail);
    plat::String BuildCell(TQzXMLNode* Field, const plat::String& Template, const plat::String& Value,
        const plat::String& FieldName, TQzXMLNode* Row, const plat::String& Detail, const plat::String& Attrs);
    plat::String ParseRowTemplate(const plat::String& RowText, TQzXMLNode* RN, const plat::String& TableAttrs,
        const plat::String& RowAttrs, const plat::String& Detail, bool IsGroup, bool IsTotals);
    plat::String ParseTableTemplate(
        const plat::String& Body, const plat::String& Attrs, const plat::String& Header, const plat::String& Footer);
    std::unique_ptr<TQzTemplate> NodetoTemplate(
        TQzXMLNode* XN, const plat::String& Default, const plat::String& CStart, const plat::String& CEnd);
    // The field template substitution of cross tables: "@name@" by the
    // row's attribute, "#" by Value, "@FIELD@" removed.
    static plat::String ApplyFieldTemplate(const plat::String& Template, const plat::String& Value, TQzXMLNode* Row);
    // Totals over the loaded rows, inserted as total rows.
    void ProcessTotals();
    // The cross-table step (the metadata's "transform").
    void Transform();
    void CrossTabRange(int From, int To);
    void CrossTabValues(const plat::String& Names);

    std::unique_ptr<TTotalList> Totals;
    std::unique_ptr<TQzTemplate> TableTemplate;
    std::unique_ptr<TQzTemplate> RowTemplate;
    std::unique_ptr<TQzTemplate> GroupRowTemplate;
    std::unique_ptr<TQzTemplate> GroupTotalsTemplate;
    TQzReportDocument* Report() const { return dynamic_cast<TQzReportDocument*>(Document); }

    std::vector<plat::String> LGroupCols;
    plat::String LastGroupValue;
    std::unique_ptr<TQzXMLNode> GroupData;
    TQzXMLNode* fScriptVarsNode = nullptr;
    // Rows still covered by a cell spanning rows, per field.
    std::vector<int> RowSpans;
    TQzSQLAdapter* Adapter = nullptr;
    std::vector<TDatapacketFieldDesc> FieldDesc;
    bool Minimize = false;
    bool FPacketRegistered = false;
    std::unique_ptr<TQzXMLNode> Packet;
    TQzXMLNode* Rows = nullptr;
    TQzXMLNode* Meta = nullptr;
    TQzXMLNode* Fields = nullptr;
    TDatapacketProcessor* Master = nullptr;
    std::vector<std::unique_ptr<TDatapacketProcessor>> DetailPackets;
    TQzXMLNode* CurrentRow = nullptr;
    TQzXMLNode* CurrentField = nullptr;
    THtmlNode* Document = nullptr;
    bool NoHeader = false;
    int RowNum = 0;

private:
    std::vector<plat::Variant> QueryParameters(const plat::String& Text, const std::vector<plat::String>& TemplateValues);
    void SetExpressionObjects(TScriptExpression& E);
    void ApplyFilter();
    void RunScript();
    void ComputeFields();
    void ApplyOrder();
    void BuildFieldDesc();
    void CollapseRows(int MaxCount);
    void Merge(TQzXMLNode& SQLPacket);
    void CollapseCrossRows(const std::vector<plat::String>& KeyCols, const plat::String& Template,
        const std::function<plat::String(TQzXMLNode*)>& Column);
    std::unique_ptr<TQzTemplate>& RowTemplateFor(bool IsGroup, bool IsTotals);
    bool HasDetails() const { return !DetailPackets.empty(); }

    // Rows fetched by an adapter, detached from its packet.
    std::unique_ptr<TQzXMLNode> FOwnedRows;
    std::unique_ptr<TQzScriptParser> FScript;
};

} // namespace qz
