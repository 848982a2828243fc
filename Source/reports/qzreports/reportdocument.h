#pragma once
// The report document: a report template (HTML with template expressions,
// "report-params", "report-objects" and the data elements "datapacket",
// "chart", "barcode", "qrcode") carried to finished HTML. It holds the
// template text, a context node with the report's named values, the
// report's variables (XML nodes such as loaded data packets) and what it
// must free. Render returns HTML text that the caller shows, pages or
// stores like any other.
//
// Data never becomes code: a value a template puts into a query of a
// database adapter is a bound parameter, report scripts run under the
// document's script trust (system functions off by default), and values
// written into the markup are escaped for where they land.

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "htmlpars/tree/htmlnode.h"
#include "platform/core/exceptions.h"
#include "qzscriptparse/parser.h"
#include "qzsql/sqladapter.h"
#include "qztemplates/template.h"
#include "qzxml/xmlnode.h"

namespace qz {

class TDatapacketProcessor;

class EQzReportException : public plat::Exception {
public:
    using Exception::Exception;
};

using TQzGetReportParamEvent = std::function<plat::String(TDatapacketProcessor& Sender, const plat::String& ParamName)>;
// Name=value pairs; names are matched without regard to case.
using TQzReportParams = std::vector<std::pair<plat::String, plat::String>>;

struct TQzCaseInsensitiveLess {
    bool operator()(const plat::String& A, const plat::String& B) const { return plat::CompareText(A, B) < 0; }
};

class TQzReportDocument : public THtmlNode {
public:
    TQzReportDocument();
    static std::unique_ptr<TQzReportDocument> CreatefromString(const plat::String& AText);
    // The file's text decoded by its byte-order mark.
    static std::unique_ptr<TQzReportDocument> CreatefromFile(const plat::String& FileName);
    ~TQzReportDocument() override;

    TQzNodeClass ClassType() const override;
    // Stores the template text; nothing is parsed until Render.
    void Parse(const plat::String& html) override;
    const plat::String& Text() const { return FText; }

    // Fills the context from the values through the "report-params"
    // templates.
    void ApplyParameters(const TQzReportParams& ParamList);
    // Computes the objects of the first "report-objects" element.
    void CalcReportObjects();
    // Renders a template text against the report.
    plat::String ProcessTemplate(const plat::String& Template);
    // The same for a query of Adapter: when the adapter binds template
    // values, each value becomes ":_pN" and its text goes to Values, in
    // order (Values[i] is the value of "_p<i+1>"), the values the expanded
    // report template kept aside for this query included.
    plat::String ProcessQueryTemplate(
        const plat::String& Template, TQzSQLAdapter* Adapter, std::vector<plat::String>& Values);
    // A query text of the expanded template as Adapter takes it, without
    // a further expansion: its values kept aside bound as ProcessQueryTemplate
    // binds them (or put in for an adapter that binds nothing).
    plat::String FinishQuery(const plat::String& SQL, TQzSQLAdapter* Adapter, std::vector<plat::String>& Values) const;
    // A query's row filter of the expanded template, its values kept aside
    // put in as strings of the expression.
    plat::String FinishFilter(const plat::String& Expr) const { return InlineExpressionValues(Expr, &FQueryValues); }
    // Makes T keep aside what it puts into the queries of its markup (the
    // row templates of data packets, whose rows may hold charts).
    void KeepQueryValues(TQzTemplate& T) { T.DeferredQueryValues = &FQueryValues; }
    // The parameter values of a query: for each name ExtractSQLParams
    // lists, the template value of a "_pN" name, else what Lookup gives.
    static std::vector<plat::Variant> QueryParams(const plat::String& SQL, const std::vector<plat::String>& TemplateValues,
        const std::function<plat::String(const plat::String& Name)>& Lookup);

    // Binds a variable, replacing one of the same name (letter case
    // ignored); with FreeAfterUse the report frees V.
    void RegisterVariable(const plat::String& Name, TQzXMLNode* V, bool FreeAfterUse);
    TQzXMLNode* FindVariable(plat::StringView Name) const;
    void RegisterScriptObject(const plat::String& Name, plat::TObject* AObject, bool FreeAfterUse);
    plat::TObject* FindScriptObject(plat::StringView Name) const;
    // The report frees Obj.
    plat::TObject* AddReportObject(std::unique_ptr<plat::TObject> Obj);
    // With a name: a new adapter of the class registered under it (owned
    // by the report), nil when none; without: SQLAdapter, else the default.
    TQzSQLAdapter* GetAdapter(const plat::String& AdapterName);

    // The report tags' classes; THtmlNode for every other tag.
    TQzNodeClass GetElementClass(plat::StringView Tag, TQzNode* ARoot) override;
    plat::String Render();
    // The templates' OnUpdateSection: loads a report object on demand.
    void UpdateSection(TQzTemplate& Sender, const plat::String& SectionName);

    plat::String Name;
    TQzGetReportParamEvent OnGetParam;
    TQzGetVarEvent OnGetTemplateVar;
    std::vector<std::unique_ptr<plat::TObject>> ReportObjects;
    std::vector<std::pair<plat::String, plat::TObject*>> ReportScriptObjects;
    std::map<plat::String, TQzXMLNode*, TQzCaseInsensitiveLess> Vars;
    // The report's own adapter (not owned).
    TQzSQLAdapter* SQLAdapter = nullptr;
    std::unique_ptr<TQzXMLNode> ReportContext;
    int RowLimit = 0;
    bool DesignerMode = false;
    bool ProcessTemplateScript = false;
    // What report scripts and packet scripts may reach.
    TQzScriptTrust ScriptTrust;

    // A script parser over Text with the report's trust, variables, script
    // objects, "report" and "context" set; the caller adds its own and runs.
    std::unique_ptr<TQzScriptParser> CreateScript(const plat::String& Text, const plat::String& ProgramName);
    // A variable handler for report-object expressions.
    void GetReportVar(TExVariable& V);

private:
    std::unique_ptr<TQzTemplate> NewTemplate(const plat::String& Template);
    plat::String ExpandTemplate(const plat::String& Template);
    void RunObject(THtmlNode& Obj);
    THtmlNode* FindReportObjects() const;

    plat::String FText;
    // The values that the template put into queries of the markup while it
    // was expanded, until the queries bind them.
    std::vector<plat::String> FQueryValues;
};

// Registers a report tag's node class (the tag lower-cased); "*" also
// becomes the class of tags without one.
void RegisterReportTag(const plat::String& Tag, TQzNodeClass NodeClass);
// The class registered for a tag (THtmlNode for other tags), nil while no
// tag is registered; nothing is started by the lookup.
TQzNodeClass FindReportTag(plat::StringView Tag);

// The adapter of reports and packets that name none, when the report has
// none of its own; nil unless the application sets one. The process owns it.
TQzSQLAdapter* DefaultSQLAdapter();
void SetDefaultSQLAdapter(std::unique_ptr<TQzSQLAdapter> Adapter);

// The default report style sheet, the context's "defaultstyle".
const plat::String& DefaultReportStyle();

} // namespace qz
