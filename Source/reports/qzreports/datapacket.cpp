/*
 * Replaces a datapacket element with the markup made from its rows. The element passes its outer
 * HTML to a processor, which parses it as XML, picks a data adapter, loads the rows and then
 * writes them out. Loading is a fixed chain in which each step works on what the one before left:
 * fetch, filter, script, computed fields, transform, order, cut, totals. Detail packets are
 * processors of their own that read the current row of their master, so they load only while the
 * master is being written. Expressions see a row through one shared pointer, which has to be set
 * around each evaluation.
 */
#include "qzreports/datapacket.h"

#include "qzreports/xmladapter.h"
#include "qzscriptparse/expression.h"
#include "qzscriptparse/scripttypes.h"
#include "qzutils/numutils.h"

namespace qz {

using plat::String;
using plat::StringView;

namespace {

// The names that expressions over rows get as objects; the row handler
// leaves them as they were set.
bool IsObjectName(StringView Lower)
{
    return Lower == u"datapacket" || Lower == u"rowdata" || Lower == u"fields" || Lower == u"report"
        || Lower == u"totals";
}

// The search starts at the parent, so a packet does not count as its own ancestor. UpperTag must
// be given in upper case, because only the node's tag is converted.
bool HasUpperAncestor(const TQzNode* N, StringView UpperTag)
{
    for (const TQzNode* p = N->Parent(); p; p = p->Parent())
        if (plat::UpperCaseASCII(p->Tag()) == UpperTag)
            return true;
    return false;
}

} // namespace

// --- the element -------------------------------------------------------------------

TQzNodeClass TDatapacketElement::ClassType() const
{
    return NodeClassOf<TDatapacketElement>();
}

void TDatapacketElement::FastInnerHTML(TFastString& FS)
{
    if (Processed || HasParentTag(u"datapacket")) {
        THtmlNode::FastInnerHTML(FS);
        return;
    }
    // Set before Process, so that coming back here while the packet's markup is being read writes
    // the plain children and does not start a second conversion.
    Processed = true;
    Process();
    for (int i = 0; i < Count(); ++i)
        if (THtmlNode* c = GetNode(i))
            c->FastInnerHTML(FS);
}

void TDatapacketElement::Process()
{
    if (Tag() == u"datapacket")
        CreateTable();
}

void TDatapacketElement::CreateTable()
{
    // Only the outermost packet is converted here; one nested in another is left as it stands.
    if (HasUpperAncestor(this, u"DATAPACKET"))
        return;
    TDatapacketProcessor p;
    Processed = true;
    // OuterHTML has to be read while the tag is still in place, since the processor parses that
    // text as the packet; the tag is cleared only afterwards.
    p.Parse(*this, OuterHTML());
    SetTag(u"");
    const String html = p.GenerateHTML();
    SetOuterHTML(u"<container>" + html + u"</container>");
}

// --- the processor -------------------------------------------------------------------

TDatapacketProcessor::TDatapacketProcessor(TDatapacketProcessor* AMaster)
    : Master(AMaster)
{
}

TDatapacketProcessor::~TDatapacketProcessor() = default;

void TDatapacketProcessor::Parse(THtmlNode& APacket, const String& html)
{
    // Report() casts this root again and gives null when the root is not a report document, which
    // is why the report is checked before each use.
    Document = dynamic_cast<THtmlNode*>(APacket.Root());
    Packet = std::make_unique<TQzXMLNode>(html);
    Meta = Packet->NodebyName(u"metadata");
    if (!Meta)
        throw EQzReportException(u"METADATA not found in datapacket");
    // An empty list is added when none is declared, so the later steps can use Fields without a
    // null check.
    Fields = Meta->NodebyName(u"fields");
    if (!Fields)
        Fields = Meta->Add(u"fields");
    Minimize = Packet->GetAttribute(u"minimize") == u"true";
    Rows = Packet->NodebyName(u"rowdata");
    // Runs backwards so that a deletion does not shift the nodes still to be visited. What remains
    // are fields only, and their positions are the indexes used by FieldDesc and RowSpans.
    for (int i = Fields->Count() - 1; i >= 0; --i)
        if (Fields->GetNode(i)->Tag() != u"field")
            Fields->Delete(i);
    LGroupCols.clear();
    const String& group = Meta->GetAttribute(u"group");
    // Empty parts are dropped and names are not trimmed. For "a,,b" the cuts fall at 1, 2 and 4:
    // "a" is stored, the empty part at 2 is skipped, "b" is stored, and start becomes 5, which
    // ends the loop.
    for (size_t start = 0; start <= group.size() && !group.empty();) {
        const size_t comma = std::min(group.find(u',', start), group.size());
        if (comma > start)
            LGroupCols.push_back(group.substr(start, comma - start));
        start = comma + 1;
    }
    TQzXMLNode* sql = Meta->NodebyName(u"sql");
    const String type = sql ? sql->GetAttribute(u"type") : String();
    if (TQzReportDocument* report = Report())
        Adapter = report->GetAdapter(type);
    else
        Adapter = DefaultSQLAdapter();
    if (auto* x = dynamic_cast<TQzXMLAdapter*>(Adapter))
        x->Report = Report();
    // A detail packet has no master row to take parameters from yet; GenerateHTML of the master
    // calls its LoadPacket for each row.
    if (!Master)
        LoadPacket();
    for (int i = 0; i < Packet->Count(); ++i) {
        TQzXMLNode* d = Packet->GetNode(i);
        if (d->Tag() != u"detail")
            continue;
        // The detail keeps a plain pointer to this processor, which owns it through DetailPackets
        // and so outlives it. Details inside a detail are built by the same recursion.
        auto detail = std::make_unique<TDatapacketProcessor>(this);
        detail->Parse(APacket, d->XML());
        DetailPackets.push_back(std::move(detail));
    }
}

void TDatapacketProcessor::LoadPacket()
{
    if (!Packet)
        throw EQzReportException(u"No packet node in datapacket");
    // Rows of an earlier load are freed here, so Rows must be looked up again at once or it would
    // point at freed nodes.
    FOwnedRows.reset();
    Rows = Packet->NodebyName(u"rowdata");
    if (!Rows && !Adapter)
        throw EQzReportException(u"No SQL adapter available");
    TQzReportDocument* report = Report();
    if (TQzXMLNode* sql = Meta->NodebyName(u"sql")) {
        if (!Adapter)
            throw EQzReportException(u"No SQL adapter available");
        std::vector<String> templateValues;
        const String text
            = report ? report->ProcessQueryTemplate(sql->Value(), Adapter, templateValues) : sql->Value();
        std::vector<plat::Variant> params = QueryParameters(text, templateValues);
        Adapter->RowLimit = report ? report->RowLimit : 0;
        std::unique_ptr<TQzXMLNode> sqlPacket;
        // The adapter is not owned here and outlives the load, so the limit is put back to 0 on
        // both the normal and the failing path; otherwise it would still be set for the next
        // query.
        try {
            sqlPacket = Adapter->GetXML(text, params);
        } catch (...) {
            Adapter->RowLimit = 0;
            throw;
        }
        Adapter->RowLimit = 0;
        if (sqlPacket)
            Merge(*sqlPacket);
    }
    // Filtering comes first, so the script and the computed fields meet only the rows that are
    // kept.
    ApplyFilter();
    RunScript();
    if (!report || !report->DesignerMode) {
        ComputeFields();
        Transform();
    }
    // Sorting follows the computed fields, so a computed field can serve as the sort key.
    ApplyOrder();
    const String maxcount = Meta->XPathValue(u"sql/@maxcount");
    // CollapseRows reads values through FieldDesc, so the descriptions must be built before it,
    // and after the script, which has access to the fields.
    BuildFieldDesc();
    if (!maxcount.empty() && Rows)
        CollapseRows(plat::StrToInt(maxcount));
    // Totals are taken after the cut and therefore run over the remaining rows, the collapsed row
    // included.
    if (!report || !report->DesignerMode)
        ProcessTotals();
    // The script object is kept from RunScript until here so that its "aftertotals" function can
    // see the totals; it is then dropped, and a reload creates a new one.
    if (FScript) {
        if (Totals)
            FScript->SetObj(u"totals", Totals.get());
        FScript->RunFunctionIfExists(u"aftertotals", {});
        FScript.reset();
    }
}

void TDatapacketProcessor::AttachRows()
{
    // Ownership moves from FOwnedRows to the packet. Inline rows already belong to the packet, so
    // for them, and on a second call, nothing happens.
    if (FOwnedRows && Packet) {
        Rows = Packet->AddNode(FOwnedRows.release());
    }
}

void TDatapacketProcessor::Merge(TQzXMLNode& SQLPacket)
{
    // The rows are detached because the fetched packet is destroyed as soon as LoadPacket leaves
    // its sql block. Rows then points at the fetched set, even if the packet also has inline rows.
    if (TQzXMLNode* rows = SQLPacket.NodebyName(u"ROWDATA")) {
        FOwnedRows = SQLPacket.Extract(rows);
        Rows = FOwnedRows.get();
    }
    TQzXMLNode* sqlFields = SQLPacket.NodebyName(u"METADATA/FIELDS");
    for (int i = 0; sqlFields && i < sqlFields->Count(); ++i) {
        TQzXMLNode* f = sqlFields->GetNode(i);
        TQzXMLNode* declared = Fields->NodebyAttr(u"name", f->GetAttribute(u"name"));
        // The packet's own declarations decide the columns: a fetched field that is not declared
        // adds none, and attributes already declared are not overwritten.
        if (!declared)
            continue;
        if (!declared->HasAttribute(u"type"))
            declared->SetAttr(u"type", f->GetAttribute(u"type"));
        if (!declared->HasAttribute(u"caption") && f->HasAttribute(u"caption"))
            declared->SetAttr(u"caption", f->GetAttribute(u"caption"));
        // Read after the type may have been filled in above, so a field whose type comes from the
        // query also gets the float defaults.
        const bool isFloat = declared->GetAttribute(u"type") == u"float";
        if (!declared->HasAttribute(u"align") && isFloat)
            declared->SetAttr(u"align", u"right");
        if (!declared->HasAttribute(u"format") && isFloat)
            declared->SetAttr(u"format", u"#,0.##;-#,0.##");
    }
}

std::vector<plat::Variant> TDatapacketProcessor::QueryParameters(
    const String& Text, const std::vector<String>& TemplateValues)
{
    // An XML adapter takes the master's row as a single object parameter, or no parameter at all
    // for a top packet; other adapters get one value per name found in the query.
    if (dynamic_cast<TQzXMLAdapter*>(Adapter)) {
        if (Master)
            return { ObjectToVariant(Master->CurrentRow) };
        return {};
    }
    TQzReportDocument* report = Report();
    TQzXMLNode* context = report ? report->ReportContext.get() : nullptr;
    return TQzReportDocument::QueryParams(Text, TemplateValues, [&](const String& n) -> String {
        if (Master) {
            // A detail looks in the master row first, by upper-case and then lower-case name. An
            // empty value falls through to the report context, if there is one, under the name as
            // written.
            const String v = Master->CurrentRow ? RowValue(Master->CurrentRow, plat::UpperCase(n)) : String();
            if (!v.empty() || !context)
                return v;
            return context->GetAttribute(n);
        }
        // When the event is set its answer is final, even an empty one; the context is not asked.
        if (report && report->OnGetParam)
            return report->OnGetParam(*this, n);
        if (!context)
            return String();
        if (context->HasAttribute(n))
            return context->GetAttribute(n);
        return context->GetAttribute(plat::UpperCase(n));
    });
}

// The objects are passed as plain pointers and the handler captures this processor, so an
// expression must not outlive either. Call it after Rows is settled, since the pointer is taken as
// it is now.
void TDatapacketProcessor::SetExpressionObjects(TScriptExpression& E)
{
    if (TQzReportDocument* report = Report())
        E.Parser().Trust = report->ScriptTrust;
    E.SetVar(u"datapacket", ObjectToVariant(Packet.get()));
    E.SetVar(u"rowdata", ObjectToVariant(Rows));
    E.SetVar(u"fields", ObjectToVariant(Fields));
    E.SetVar(u"report", ObjectToVariant(Document));
    E.SetOnGetVar([this](TExVariable& V) { GetRowVar(V); });
}

void TDatapacketProcessor::GetRowVar(TExVariable& V)
{
    const String lower = plat::LowerCase(V.Name);
    if (IsObjectName(lower))
        return;
    TQzXMLNode* row = fScriptVarsNode;
    // Without a row, or with a row that has no attributes, every other name gives an empty string,
    // the built-in ones such as "rownum" included.
    if (!row || !row->Attributes() || row->Attributes()->Count() == 0) {
        V.FValue = plat::Variant(String());
        return;
    }
    const String upper = plat::UpperCase(V.Name);
    if (row->HasAttribute(upper)) {
        V.FValue = plat::Variant(row->GetAttribute(upper));
        return;
    }
    if (row->HasAttribute(lower)) {
        V.FValue = plat::Variant(row->GetAttribute(lower));
        return;
    }
    TQzReportDocument* report = Report();
    // Reached only when the row has no attribute of that name, so a column called "rownum" hides
    // the row index.
    if (lower == u"rownum")
        V.FValue = plat::Variant(int32_t(RowNum));
    else if (lower == u"context")
        V.FValue = ObjectToVariant(report ? report->ReportContext.get() : nullptr);
    else if (lower == u"masterdata") {
        if (Master)
            V.FValue = ObjectToVariant(Master->CurrentRow);
    } else if (lower == u"currentrow")
        V.FValue = ObjectToVariant(row);
    else if (lower == u"field")
        V.FValue = plat::Variant(CurrentField ? CurrentField->GetAttribute(u"name") : String());
    else
        V.FValue = plat::Variant(String());
}

void TDatapacketProcessor::ApplyFilter()
{
    String expr = Meta->XPathValue(u"sql/@filter");
    if (TQzReportDocument* report = Report())
        expr = report->FinishFilter(expr);
    if (expr.empty() || !Rows)
        return;
    auto e = TScriptExpression::CreateAndParse(expr);
    SetExpressionObjects(*e);
    // The index moves on only when the row stays, because a deletion brings the next row to the
    // same position.
    for (int i = 0; i < Rows->Count();) {
        fScriptVarsNode = Rows->GetNode(i);
        const plat::Variant v = e->Calc();
        // Only a Boolean false removes a row; a result of another type, such as the number 0,
        // keeps it.
        if (v.VType() == plat::varBoolean && !v.AsBoolean())
            Rows->Delete(i);
        else
            ++i;
    }
    fScriptVarsNode = nullptr;
}

void TDatapacketProcessor::RunScript()
{
    TQzXMLNode* script = Meta->NodebyName(u"script");
    if (!script)
        return;
    TQzReportDocument* report = Report();
    if (report)
        FScript = report->CreateScript(script->Value(), report->Name + u".datapacket");
    else
        FScript = std::make_unique<TQzScriptParser>(script->Value());
    FScript->SetObj(u"datapacket", Packet.get());
    FScript->SetObj(u"rowdata", Rows);
    FScript->SetObj(u"fields", Fields);
    FScript->SetObj(u"report", Document);
    if (Adapter)
        FScript->SetObj(u"adapter", Adapter);
    if (Master)
        FScript->SetObj(u"masterdata", Master->CurrentRow);
    FScript->Run();
}

void TDatapacketProcessor::ComputeFields()
{
    // Each expression is parsed once and then evaluated for every row.
    std::vector<std::pair<String, std::unique_ptr<TScriptExpression>>> computed;
    for (int i = 0; i < Fields->Count(); ++i) {
        TQzXMLNode* f = Fields->GetNode(i);
        const String& value = f->GetAttribute(u"value");
        if (value.empty())
            continue;
        auto e = TScriptExpression::CreateAndParse(value);
        SetExpressionObjects(*e);
        computed.emplace_back(f->GetAttribute(u"name"), std::move(e));
    }
    if (computed.empty() || !Rows)
        return;
    for (int r = 0; r < Rows->Count(); ++r) {
        TQzXMLNode* row = Rows->GetNode(r);
        fScriptVarsNode = row;
        // Fields are computed in declared order and stored at once, so a later field can use an
        // earlier one: with NET computed first, GROSS may be NET * 1.2.
        for (auto& [name, e] : computed) {
            String text;
            // A failing expression puts its message in that cell and the remaining fields and rows
            // are still computed.
            try {
                text = e->Calc().AsString();
            } catch (const plat::Exception& ex) {
                text = ex.Message();
            }
            row->SetAttr(name, text);
        }
    }
    fScriptVarsNode = nullptr;
}

void TDatapacketProcessor::ApplyOrder()
{
    const String order = Meta->XPathValue(u"sql/@order");
    if (order.empty() || !Rows || Rows->Count() == 0)
        return;
    String bare = order;
    // The marks are removed only to find the field's type: "^amount" looks up "amount", while the
    // sort itself receives the text with its marks.
    bare.erase(std::remove(bare.begin(), bare.end(), u'^'), bare.end());
    TQzXMLNode* f = Fields->NodebyAttr(u"name", bare);
    const String type = f ? plat::LowerCase(f->GetAttribute(u"type")) : String(u"string");
    TQzSortCompareType kind = TQzSortCompareType::scCaseInsensitive;
    if (type == u"float")
        kind = TQzSortCompareType::scFloat;
    else if (type == u"date" || type == u"datetime")
        kind = TQzSortCompareType::scDate;
    Rows->Nodes().SortbyAttr(order, kind, true);
}

void TDatapacketProcessor::BuildFieldDesc()
{
    FieldDesc.clear();
    for (int i = 0; i < Fields->Count(); ++i) {
        TQzXMLNode* f = Fields->GetNode(i);
        TDatapacketFieldDesc d;
        d.Name = f->GetAttribute(u"name");
        d.Path = f->GetAttribute(u"path");
        const String& precision = f->GetAttribute(u"precision");
        d.HasPrecision = !precision.empty();
        d.Precision = plat::StrToIntDef(precision, 0);
        FieldDesc.push_back(std::move(d));
    }
}

void TDatapacketProcessor::CollapseRows(int MaxCount)
{
    if (Rows->Count() <= MaxCount)
        return;
    std::vector<int> summed;
    for (int i = 0; i < Fields->Count(); ++i)
        if (Fields->GetNode(i)->GetAttribute(u"total") == u"sum")
            summed.push_back(i);
    std::vector<double> sums(summed.size(), 0.0);
    int removed = 0;
    // With 12 plain rows and a limit of 10, rows 11 and 10 are added to the sums and deleted, and
    // one row with "...(2)" in its first field is appended, leaving 11. Rows of type "total" stay
    // and are not counted.
    for (int i = Rows->Count() - 1; i >= MaxCount; --i) {
        TQzXMLNode* row = Rows->GetNode(i);
        if (row->GetAttribute(u"type") == u"total")
            continue;
        for (size_t k = 0; k < summed.size(); ++k)
            sums[k] += FastStrToFloat(FieldValue(row, summed[k]));
        Rows->Delete(i);
        ++removed;
    }
    TQzXMLNode* r = Rows->Add(u"R");
    if (!FieldDesc.empty())
        r->SetAttr(FieldDesc[0].Name, u"...(" + plat::IntToStr(removed) + u")");
    // The first field already holds the count of removed rows, so a sum for index 0 is not written
    // over it.
    for (size_t k = 0; k < summed.size(); ++k)
        if (summed[k] > 0)
            r->SetAttr(FieldDesc[size_t(summed[k])].Name, plat::FloatToStr(sums[k]));
}

String TDatapacketProcessor::FieldValue(TQzXMLNode* R, int FieldIndex)
{
    const TDatapacketFieldDesc& d = FieldDesc[size_t(FieldIndex)];
    // A field with a path is read by that path alone; if it finds nothing, the attribute of the
    // field's name is not tried.
    if (!d.Path.empty())
        return R->XPathValue(d.Path);
    if (!R->Attributes() || R->Attributes()->Count() == 0)
        return String();
    if (R->HasAttribute(d.Name))
        return R->GetAttribute(d.Name);
    return R->GetAttribute(plat::LowerCaseASCII(d.Name));
}

String TDatapacketProcessor::EvalTemplate(const String& Text, TQzXMLNode* Row)
{
    if (Text.empty() || Text[0] != u'=')
        return Text;
    // The function "totals(field, kind)" gives the packet's figures; it is
    // known to the parser before the text is read.
    std::unique_ptr<TQzScriptParser> parser;
    // Declared after the parser, so it is destroyed before the parser it was read from.
    std::unique_ptr<TScriptExpression> e;
    if (Text.find(u"totals") != String::npos) {
        parser = std::make_unique<TQzScriptParser>(Text.substr(1));
        parser->RegisterRoutine(u"totals(field, kind: string): extended",
            [this](const String& Field, const String& Kind) { return Totals ? Totals->Totals(Field, Kind) : 0.0; });
        parser->Next();
        e = std::make_unique<TScriptExpression>();
        e->ParseFrom(*parser);
    } else
        e = TScriptExpression::CreateAndParse(StringView(Text).substr(1));
    SetExpressionObjects(*e);
    if (Totals)
        e->SetVar(u"totals", ObjectToVariant(Totals.get()));
    // GetRowVar reads the row from here, so it is set just for the calculation and cleared
    // afterwards.
    fScriptVarsNode = Row;
    String r = e->Calc().AsString();
    fScriptVarsNode = nullptr;
    return r;
}

} // namespace qz
