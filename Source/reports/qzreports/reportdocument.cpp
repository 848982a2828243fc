#include "qzreports/reportdocument.h"

#include <mutex>

#include "htmlpars/parse/htmlparser.h"
#include "htmlpars/tree/elementclasses.h"
#include "qzreports/reportsunit.h"
#include "qzreports/xmladapter.h"
#include "qzscriptparse/expression.h"
#include "qzscriptparse/scripttypes.h"
#include "qzutils/textfiles.h"

namespace qz {

using plat::String;
using plat::StringView;

namespace {

const char16_t* const kStyleLines[] = {
    u" body {background: white} @page {margin: 5mm 5mm }",
    u" .page, .pagecount {display: inline} .page:before {content: counter(page)} .pagecount:before {content: counter(pagecount)}",
    u" .float {text-align: right} .integer {text-align: center}",
    u" .date {text-align: center} table {border-collapse: collapse}",
    u" .sort-up:after {content: \" \\25BC\"; text-decoration: none; } .sort-down:after {content: \" \\25B2\"; text-decoration: none;} }",
    u" th a {color: inherit; text-decoration: none} th a:hover {text-decoration: underline} ",
    u" .pageheader {position: running(heading); text-align: center;}",
    u" .pagefooter {position: running(footer); text-align: center; }",
    u" .group-tag {display: inline-block; background: #8a8; border: solid white 1px; border-radius: 3px; box-shadow: 3 3 3 #444; draggable: true; color: white; margin: 1 4; padding: 2 4;}",
    u" .group-tag a {color: inherit; text-decoration: none}",
    u" pagebreak {display: block; page-break-after: always}",
    u" .chartmenubutton {color: gray; position: absolute; margin-left: 5px; margin-top: 10px; display: none;  } ",
    u" .chartmenu {visibility: hidden; position: absolute; opacity: 0;  transition: all 0.3s ease;  top: 30px; width: 100px; border: solid silver 1px; background: white; box-shadow: 3px 3px 5px #aaa}",
    u".chartsubmenu {display: none;  position: absolute; color: gray; left: 80px; width: 150px; border: solid silver 1px; background: white; box-shadow: 3px 3px 5px #aaa}",
    u".chartmenu-item {padding: 3px 3px} .chartmenu-item:hover .chartsubmenu {display: block;  opacity: 0.95; top: 0px}",
    u".chartmenu-item:hover {background: highlight; color: white; } .chart:hover .chartmenubutton {display: block} ",
    u".chartmenubutton:hover .chartmenu {visibility: visible; opacity: 0.95; top: 20px } .sidebutton {display: none} svg:hover .sidebutton {display: inline}.valuemark {font-size: 9px; color: navy}",
};

struct TTagRegistry {
    std::unique_ptr<TElementClasses> Classes;
};

TTagRegistry& Tags()
{
    static TTagRegistry r;
    return r;
}

std::unique_ptr<TQzSQLAdapter>& DefaultAdapterSlot()
{
    static std::unique_ptr<TQzSQLAdapter> a;
    return a;
}

// A temporary tree of the template text, for the elements the report reads
// before it renders.
std::unique_ptr<THtmlNode> ParseTemporary(const String& Text)
{
    auto tree = std::make_unique<THtmlNode>();
    tree->Parse(Text);
    return tree;
}

String ParamValue(const TQzReportParams& L, StringView Name)
{
    for (const auto& p : L)
        if (plat::SameText(p.first, Name))
            return p.second;
    return String();
}

bool IsTemplateParam(StringView Name, size_t& Index)
{
    if (Name.size() < 3 || Name[0] != u'_' || Name[1] != u'p')
        return false;
    size_t v = 0;
    for (size_t i = 2; i < Name.size(); ++i) {
        if (Name[i] < u'0' || Name[i] > u'9')
            return false;
        v = v * 10 + size_t(Name[i] - u'0');
    }
    Index = v;
    return v > 0;
}

} // namespace

const String& DefaultReportStyle()
{
    static const String style = [] {
        String s;
        for (size_t i = 0; i < std::size(kStyleLines); ++i) {
            if (i)
                s += u"\r\n";
            s += kStyleLines[i];
        }
        return s;
    }();
    return style;
}

void RegisterReportTag(const String& Tag, TQzNodeClass NodeClass)
{
    TTagRegistry& r = Tags();
    if (!r.Classes) {
        r.Classes = std::make_unique<TElementClasses>();
        r.Classes->BaseClass = NodeClassOf<THtmlNode>();
        r.Classes->RegisterElementClass(u"", NodeClassOf<THtmlNode>());
    }
    r.Classes->RegisterElementClass(plat::LowerCase(Tag), NodeClass);
}

TQzNodeClass FindReportTag(StringView Tag)
{
    const TTagRegistry& r = Tags();
    return r.Classes ? r.Classes->GetElementClass(Tag) : nullptr;
}

void ClearReportTags()
{
    Tags().Classes.reset();
}

TQzSQLAdapter* DefaultSQLAdapter()
{
    return DefaultAdapterSlot().get();
}

void SetDefaultSQLAdapter(std::unique_ptr<TQzSQLAdapter> Adapter)
{
    DefaultAdapterSlot() = std::move(Adapter);
}

// --- the document ------------------------------------------------------------------

TQzReportDocument::TQzReportDocument()
    : ReportContext(std::make_unique<TQzXMLNode>(u"<C/>"))
{
    QzReportsEnsureStarted();
    ReportContext->SetAttr(u"defaultstyle", DefaultReportStyle());
}

std::unique_ptr<TQzReportDocument> TQzReportDocument::CreatefromString(const String& AText)
{
    auto d = std::make_unique<TQzReportDocument>();
    d->Parse(AText);
    return d;
}

std::unique_ptr<TQzReportDocument> TQzReportDocument::CreatefromFile(const String& FileName)
{
    return CreatefromString(FileToString(FileName));
}

TQzReportDocument::~TQzReportDocument()
{
    // The tree goes first: its elements may hold packets the report owns.
    if (FNodes)
        FNodes->Clear();
    Vars.clear();
    ReportScriptObjects.clear();
    // Owned objects go in reverse order: later ones may refer to earlier.
    while (!ReportObjects.empty())
        ReportObjects.pop_back();
}

TQzNodeClass TQzReportDocument::ClassType() const
{
    return NodeClassOf<TQzReportDocument>();
}

void TQzReportDocument::Parse(const String& html)
{
    FText = html;
}

TQzNodeClass TQzReportDocument::GetElementClass(StringView Tag, TQzNode*)
{
    const TTagRegistry& r = Tags();
    if (!r.Classes)
        return NodeClassOf<THtmlNode>();
    const TQzNodeClass c = r.Classes->GetElementClass(Tag);
    return c ? c : NodeClassOf<THtmlNode>();
}

void TQzReportDocument::RegisterVariable(const String& Name, TQzXMLNode* V, bool FreeAfterUse)
{
    Vars[Name] = V;
    if (FreeAfterUse)
        ReportObjects.emplace_back(V);
}

TQzXMLNode* TQzReportDocument::FindVariable(StringView Name) const
{
    auto it = Vars.find(String(Name));
    return it == Vars.end() ? nullptr : it->second;
}

void TQzReportDocument::RegisterScriptObject(const String& Name, plat::TObject* AObject, bool FreeAfterUse)
{
    ReportScriptObjects.emplace_back(plat::LowerCase(Name), AObject);
    if (FreeAfterUse)
        ReportObjects.emplace_back(AObject);
}

plat::TObject* TQzReportDocument::FindScriptObject(StringView Name) const
{
    const String lower = plat::LowerCase(Name);
    for (const auto& p : ReportScriptObjects)
        if (p.first == lower)
            return p.second;
    return nullptr;
}

plat::TObject* TQzReportDocument::AddReportObject(std::unique_ptr<plat::TObject> Obj)
{
    ReportObjects.push_back(std::move(Obj));
    return ReportObjects.back().get();
}

TQzSQLAdapter* TQzReportDocument::GetAdapter(const String& AdapterName)
{
    if (AdapterName.empty())
        return SQLAdapter ? SQLAdapter : DefaultSQLAdapter();
    const TQzSQLAdapterClass make = FindSQLAdapterClass(AdapterName);
    if (!make)
        return nullptr;
    std::unique_ptr<TQzSQLAdapter> a = make();
    if (auto* x = dynamic_cast<TQzXMLAdapter*>(a.get()))
        x->Report = this;
    return static_cast<TQzSQLAdapter*>(AddReportObject(std::move(a)));
}

std::unique_ptr<TQzTemplate> TQzReportDocument::NewTemplate(const String& Template)
{
    auto t = TQzTemplate::CreateForMarkup(Template, ProcessTemplateScript);
    for (const auto& [name, node] : Vars)
        t->SetVariable(name, node);
    t->OnUpdateSection = [this](TQzTemplate& Sender, const String& Section) { UpdateSection(Sender, Section); };
    t->SetVariable(u".", ReportContext.get());
    t->OnGetVariable = OnGetTemplateVar;
    // The template is expanded whole before its data elements are read: a
    // value inside one of their queries is kept aside for the query to bind.
    t->DeferredQueryValues = &FQueryValues;
    return t;
}

String TQzReportDocument::ExpandTemplate(const String& Template)
{
    return NewTemplate(Template)->Render();
}

String TQzReportDocument::ProcessTemplate(const String& Template)
{
    return ResolveDeferredValues(ExpandTemplate(Template), &FQueryValues, true);
}

String TQzReportDocument::ProcessQueryTemplate(
    const String& Template, TQzSQLAdapter* Adapter, std::vector<String>& Values)
{
    auto t = NewTemplate(Template);
    if (Adapter && Adapter->BindsTemplateValues())
        return t->RenderQuery(Values);
    return ResolveDeferredValues(t->Render(), &FQueryValues, false);
}

String TQzReportDocument::FinishQuery(const String& SQL, TQzSQLAdapter* Adapter, std::vector<String>& Values) const
{
    if (Adapter && Adapter->BindsTemplateValues())
        return BindQueryText(SQL, Values, &FQueryValues);
    return ResolveDeferredValues(SQL, &FQueryValues, false);
}

std::vector<plat::Variant> TQzReportDocument::QueryParams(const String& SQL, const std::vector<String>& TemplateValues,
    const std::function<String(const String& Name)>& Lookup)
{
    std::vector<String> names;
    ExtractSQLParams(SQL, names);
    std::vector<plat::Variant> values;
    values.reserve(names.size());
    for (const String& n : names) {
        size_t index = 0;
        if (IsTemplateParam(n, index) && index <= TemplateValues.size())
            values.emplace_back(TemplateValues[index - 1]);
        else
            values.emplace_back(Lookup(n));
    }
    return values;
}

void TQzReportDocument::GetReportVar(TExVariable& V)
{
    const String lower = plat::LowerCase(V.Name);
    if (TQzXMLNode* n = FindVariable(lower)) {
        V.FValue = ObjectToVariant(n);
        return;
    }
    if (plat::TObject* o = FindScriptObject(lower)) {
        V.FValue = ObjectToVariant(o);
        return;
    }
    const String upper = plat::UpperCase(V.Name);
    if (ReportContext->HasAttribute(upper))
        V.FValue = plat::Variant(ReportContext->GetAttribute(upper));
    else
        V.FValue = plat::Variant(ReportContext->GetAttribute(lower));
}

std::unique_ptr<TQzScriptParser> TQzReportDocument::CreateScript(const String& Text, const String& ProgramName)
{
    auto p = std::make_unique<TQzScriptParser>(Text);
    p->Trust = ScriptTrust;
    p->SetProgramName(ProgramName);
    for (const auto& [name, node] : Vars)
        p->SetObj(name, node);
    for (const auto& [name, obj] : ReportScriptObjects)
        p->SetObj(name, obj);
    p->SetObj(u"report", this);
    p->SetObj(u"context", ReportContext.get());
    return p;
}

// --- parameters and objects -----------------------------------------------------------

void TQzReportDocument::ApplyParameters(const TQzReportParams& ParamList)
{
    auto tree = ParseTemporary(FText);
    TQzNode* params = tree->FindNode(u"report-params");
    if (!params)
        return;
    TQzXMLNode scratch(u"<p/>");
    for (int i = 0; i < params->Count(); ++i) {
        TQzNode* p = params->GetNode(i);
        if (p->Tag() != u"param")
            continue;
        const String& name = p->GetAttribute(u"name");
        const String value = ParamValue(ParamList, name);
        if (value.empty()) {
            ReportContext->SetAttr(name, u"");
            continue;
        }
        scratch.SetAttr(u"value", value);
        TQzTemplate t(p->GetAttribute(u"template"), false);
        t.SetVariable(u".", &scratch);
        ReportContext->SetAttr(name, t.Render());
        ReportContext->SetAttr(name + u"_value", value);
    }
}

void TQzReportDocument::CalcReportObjects()
{
    auto tree = ParseTemporary(FText);
    TQzNode* objects = tree->FindNode(u"report-objects");
    if (!objects)
        return;
    const bool allSilent = objects->GetAttribute(u"silent") == u"true";
    for (int i = 0; i < objects->Count(); ++i) {
        auto* obj = dynamic_cast<THtmlNode*>(objects->GetNode(i));
        if (!obj || obj->Tag() != u"object")
            continue;
        try {
            RunObject(*obj);
        } catch (const plat::Exception&) {
            if (!allSilent && obj->GetAttribute(u"silent") != u"true")
                throw;
        }
    }
}

void TQzReportDocument::RunObject(THtmlNode& Obj)
{
    const String name = Obj.GetAttribute(u"name");
    const String& requires_ = Obj.GetAttribute(u"requires");
    if (!requires_.empty() && plat::Trim(ProcessTemplate(requires_)).empty()) {
        const String& message = Obj.GetAttribute(u"requires-message");
        if (!message.empty())
            throw EQzReportException(message);
        throw EQzReportException(u"Report requires %s parameters", { requires_ });
    }
    const String& sqlText = Obj.GetAttribute(u"sql");
    if (!sqlText.empty()) {
        const String& type = Obj.GetAttribute(u"type");
        TQzSQLAdapter* adapter = GetAdapter(type);
        if (!adapter)
            throw EQzReportException(u"No SQL adapter found for type %s", { type });
        std::vector<String> templateValues;
        const String sql = ProcessQueryTemplate(sqlText, adapter, templateValues);
        std::vector<plat::Variant> params;
        if (dynamic_cast<TQzXMLAdapter*>(adapter))
            params.push_back(ObjectToVariant(ReportContext.get()));
        else
            params = QueryParams(sql, templateValues, [this](const String& n) {
                if (ReportContext->HasAttribute(n))
                    return ReportContext->GetAttribute(n);
                return ReportContext->GetAttribute(plat::UpperCase(n));
            });
        std::unique_ptr<TQzXMLNode> packet = adapter->GetXML(sql, params);
        TQzXMLNode* rows = packet ? packet->NodebyName(u"ROWDATA") : nullptr;
        if (rows && rows->Count() > 0) {
            TQzXMLNode* first = rows->GetNode(0);
            TQzAttributes* attrs = first->Attributes();
            if (rows->Count() == 1 && attrs && attrs->Count() == 2 && attrs->GetName(1) == u"XML") {
                auto xml = std::make_unique<TQzXMLNode>(first->GetAttribute(u"XML"));
                RegisterVariable(name, xml.release(), true);
            } else {
                packet->CopyAttributesFrom(first);
                RegisterVariable(name, packet.release(), true);
            }
        }
    }
    const String& valueText = Obj.GetAttribute(u"value");
    if (!valueText.empty()) {
        auto e = TScriptExpression::CreateAndParse(valueText);
        e->Parser().Trust = ScriptTrust;
        e->SetOnGetVar([this](TExVariable& V) { GetReportVar(V); });
        String text = e->Calc().AsString();
        // The value is data: expanded once more, but not escaped, or it
        // would be escaped a second time where a template writes it.
        if (text.find(u"{{") != String::npos) {
            auto t = NewTemplate(text);
            t->EscapeValues = false;
            text = t->Render();
        }
        ReportContext->SetAttr(name, text);
    }
    for (int i = 0; i < Obj.Count(); ++i) {
        TQzNode* script = Obj.GetNode(i);
        if (script->Tag() != u"script")
            continue;
        if (sqlText.empty())
            RegisterVariable(name, new TQzXMLNode(u"<Object/>"), true);
        auto p = CreateScript(script->Content().empty() ? script->TextContent() : script->Content(), Name + u"." + name);
        if (SQLAdapter)
            p->SetObj(u"adapter", SQLAdapter);
        p->Run();
        break;
    }
}

THtmlNode* TQzReportDocument::FindReportObjects() const
{
    return dynamic_cast<THtmlNode*>(FindNode(u"report-objects"));
}

void TQzReportDocument::UpdateSection(TQzTemplate& Sender, const String& SectionName)
{
    const size_t paren = SectionName.find(u'(');
    const String name = paren == String::npos ? SectionName : SectionName.substr(0, paren);
    THtmlNode* objects = FindReportObjects();
    if (!objects)
        return;
    TQzNode* obj = objects->NodebyAttr(u"name", name);
    if (!obj || obj->GetAttribute(u"sql").empty())
        return;
    const String& type = obj->GetAttribute(u"type");
    TQzSQLAdapter* adapter = GetAdapter(type);
    if (!adapter)
        throw EQzReportException(u"No SQL adapter found for type %s", { type });
    std::vector<String> templateValues;
    const String sql = FinishQuery(obj->GetAttribute(u"sql"), adapter, templateValues);
    std::vector<plat::Variant> params;
    if (dynamic_cast<TQzXMLAdapter*>(adapter))
        params.push_back(ObjectToVariant(ReportContext.get()));
    else {
        TQzXMLNode* row = Sender.Context().Context;
        params = QueryParams(sql, templateValues, [row](const String& n) {
            if (!row)
                return String();
            if (row->HasAttribute(n))
                return row->GetAttribute(n);
            return row->GetAttribute(plat::UpperCase(n));
        });
    }
    std::unique_ptr<TQzXMLNode> packet = adapter->GetXML(sql, params);
    TQzXMLNode* rows = packet ? packet->NodebyName(u"ROWDATA") : nullptr;
    if (!rows || rows->Count() == 0) {
        // A row without data must not show the packet of an earlier row.
        Sender.SetVariable(obj->GetAttribute(u"name"), nullptr);
        return;
    }
    packet->CopyAttributesFrom(rows->GetNode(0));
    Sender.SetVariable(obj->GetAttribute(u"name"), packet.get());
    AddReportObject(std::move(packet));
}

// --- rendering -------------------------------------------------------------------------------

String TQzReportDocument::Render()
{
    CalcReportObjects();
    const String text = ExpandTemplate(FText);
    if (FNodes)
        FNodes->Clear();
    String prefix;
    {
        const TBlockPool::TScope pooled = TBlockPool::TScope::ForText(text.size());
        THtmlParser hp(text, false);
        hp.Root = this;
        hp.GlobalRoot = this;
        hp.IgnoreMetaEncoding = true;
        if (hp.NextItem()) {
            bool more = true;
            while (more && hp.TagType == THTMLTokenType::htComment)
                more = hp.NextItem();
            while (more && hp.TagType == THTMLTokenType::htCustom) {
                prefix += u"<!" + hp.Value + u">\r\n";
                more = hp.NextItem();
                if (more && (hp.TagType == THTMLTokenType::htSpace || hp.TagType == THTMLTokenType::htString)
                    && plat::Trim(hp.Value).empty())
                    more = hp.NextItem();
            }
            if (more) {
                hp.RepeatCurrent = true;
                InternalParse(hp);
            }
        }
    }
    if (TQzNode* objects = FindNode(u"report-objects"))
        objects->Parent()->DeleteChild(objects);
    // What the queries left in the output (a further "report-objects"
    // element's) is shown as text.
    return ResolveDeferredValues(prefix + OuterHTML(), &FQueryValues, true);
}

} // namespace qz
