#pragma once
// Data packets in a report: the "datapacket" element and the processor that
// reads its markup and loads its rows: written inline ("rowdata"), or
// fetched through a data adapter with parameters from the master row, the
// report's parameter event or the report context; then filtered, run
// through the packet's script, given their computed fields, ordered and
// cut to a row limit. Master packets reload each detail packet per row.

#include <array>
#include <memory>
#include <vector>

#include "htmlpars/tree/htmlnode.h"
#include "qzreports/reportdocument.h"
#include "qzscriptparse/parser.h"
#include "qzsql/sqladapter.h"
#include "qzxml/xmlnode.h"

namespace qz {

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
    TQzReportDocument* Report() const { return dynamic_cast<TQzReportDocument*>(Document); }

    std::vector<plat::String> LGroupCols;
    plat::String LastGroupValue;
    std::unique_ptr<TQzXMLNode> GroupData;
    TQzXMLNode* fScriptVarsNode = nullptr;
    std::array<int, 514> RowSpans {};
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

    // Rows fetched by an adapter, detached from its packet.
    std::unique_ptr<TQzXMLNode> FOwnedRows;
    std::unique_ptr<TQzScriptParser> FScript;
};

} // namespace qz
