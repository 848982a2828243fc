/*
 * Turns chart markup into one SVG text: a chart element converts itself when first written out,
 * and the processor does the work in two calls, Parse and then GenerateHTML. Parse builds its own
 * node tree from the markup, picks the SQL adapter and points Rows at inline rows or at a query
 * result. GenerateHTML walks the series twice, first to measure value ranges and fix the drawing's
 * size, then to let each chart type draw. The current series lives in shared fields such as xfield
 * and yfield, so ReadSeriesFields has to run before the helpers that use them. Expressions find
 * their row through fScriptVarsNode, which is set before a calculation and reset afterwards.
 */
#include "qzreports/chart.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "htmlpars/text/colors.h"
#include "htmlpars/text/escaping.h"
#include "platform/text/numfmt.h"
#include "qzcanvas/svg/svgwriter.h"
#include "qzreports/charttransformer.h"
#include "qzreports/datapacket.h"
#include "qzreports/reportdocument.h"
#include "qzreports/xmladapter.h"
#include "qzutils/colorutils.h"
#include "qzutils/numutils.h"

namespace qz {

using plat::String;
using plat::StringView;

int RoundEven(double v)
{
    return int(std::nearbyint(v));
}

namespace {

// The search starts at the parent, so the node's own tag does not count. UpperTag is compared as
// given and must already be in upper case.
bool HasUpperAncestorTag(const TQzNode* N, StringView UpperTag)
{
    for (const TQzNode* p = N->Parent(); p; p = p->Parent())
        if (plat::UpperCaseASCII(p->Tag()) == UpperTag)
            return true;
    return false;
}

// The length test comes first, so a prefix longer than the text is a plain mismatch. Letter case
// matters, and an empty prefix matches.
bool StartsWith(StringView S, StringView P)
{
    return S.size() >= P.size() && S.substr(0, P.size()) == P;
}

// "stepwidth" and the bounds: the default unless the text is wholly an
// integer.
int WholeIntOr(const String& S, int Default)
{
    int32_t v = 0;
    return plat::TryStrToInt(S, v) ? v : Default;
}

// The integer at the start of the text ("150px" gives 150).
int LeadingInt(StringView S)
{
    size_t i = 0;
    while (i < S.size() && (S[i] == u' ' || S[i] == u'\t'))
        ++i;
    bool neg = false;
    if (i < S.size() && (S[i] == u'-' || S[i] == u'+'))
        neg = S[i++] == u'-';
    int64_t v = 0;
    bool any = false;
    // The bound on v ends the reading before an int could overflow: a value just under 100000000
    // takes one more digit and stays below 1000000000. "1234567890" therefore gives 123456789.
    while (i < S.size() && S[i] >= u'0' && S[i] <= u'9' && v < 100000000) {
        v = v * 10 + (S[i++] - u'0');
        any = true;
    }
    if (!any)
        return 0;
    return int(neg ? -v : v);
}

// Both passes of GenerateHTML use this test, so other children of "series" count neither in
// SeriesCount nor in SeriesIndex.
bool IsSeriesTag(const TQzXMLNode* N)
{
    return N->Tag().size() == 1 && (N->Tag()[0] == u's' || N->Tag()[0] == u'S');
}

// Strings go straight to the number parser, and empty or null values count as 0, so a missing
// result does not raise an error in the middle of a chart.
double VariantToNumber(const plat::Variant& V)
{
    if (V.IsString())
        return FastStrToFloat(V.AsString());
    if (V.IsEmptyOrNull())
        return 0;
    // A value of another type that has no numeric form is read through its text instead of ending
    // the chart with an exception.
    try {
        return V.AsDouble();
    } catch (const plat::Exception&) {
        return FastStrToFloat(V.AsString());
    }
}

} // namespace

// --- the element ---------------------------------------------------------------------

TQzNodeClass TChartElement::ClassType() const
{
    return NodeClassOf<TChartElement>();
}

// Processed is set before CreateChart runs, so if OuterHTML() in there comes back to this method,
// the conversion does not start a second time. It also means that a conversion that throws is not
// tried again on the next write.
void TChartElement::FastInnerHTML(TFastString& FS)
{
    if (!Processed) {
        Processed = true;
        if (plat::CompareText(Tag(), u"chart") == 0)
            CreateChart();
    }
    THtmlNode::FastInnerHTML(FS);
}

void TChartElement::CreateChart()
{
    // A chart inside a data packet element is left as markup here.
    if (HasUpperAncestorTag(this, u"DATAPACKET"))
        return;
    // With neither a query nor inline rows the element keeps its markup, and since Processed is
    // already set, later writes leave it alone too.
    if (!TQzNode::NodebyName(u"sql") && !TQzNode::NodebyName(u"rowdata"))
        return;
    TQzChartProcessor p;
    p.Element = this;
    p.Parse(this, OuterHTML());
    const bool interactive = GetAttribute(u"active") == u"true";
    String source;
    if (interactive) {
        TQzNode* sql = TQzNode::NodebyName(u"sql");
        // Puts the loaded rows into the "sql" node and removes the query text, so the markup
        // captured below carries data in place of SQL. LoadRows reads this "rows" attribute when
        // the document is not a report. Parse has to come first, because it needs the query.
        if (sql && p.Rows) {
            sql->SetAttr(u"rows", p.Rows->XML());
            sql->Nodes().Clear();
            sql->SetContent(String());
        }
        // The copy in source is taken under another tag, so it does not match the "chart" test in
        // FastInnerHTML.
        SetTag(u"xchart");
        source = OuterHTML();
    }
    SetTag(u"");
    String html = p.GenerateHTML();
    if (interactive)
        html = TQzChartTransformer::InteractiveWrapper(html, source);
    SetOuterHTML(html);
    // The svg node can be found only after SetOuterHTML has put the generated text into the tree,
    // so the resize handler is attached last.
    if (interactive)
        if (TQzNode* svg = FindNode(u"svg"))
            svg->SetAttr(u"onresize", u"TQzChartTransformer.Resize(this)");
}

// --- the stack list ------------------------------------------------------------------

int TChartStackList::IndexOf(StringView S) const
{
    // A linear scan, because the items are in no particular order when Sorted is false.
    for (size_t i = 0; i < Items.size(); ++i)
        if (plat::CompareText(Items[i], S) == 0)
            return int(i);
    return -1;
}

// The first spelling stays: once "North" is in the list, adding "NORTH" changes nothing.
void TChartStackList::Add(const String& S)
{
    if (IndexOf(S) >= 0)
        return;
    if (!Sorted) {
        Items.push_back(S);
        return;
    }
    // Finds the place with the same comparison that IndexOf uses. Items must already be in that
    // order, so Sorted has to be chosen before the first Add.
    auto at = std::upper_bound(Items.begin(), Items.end(), S,
        [](const String& A, const String& B) { return plat::CompareText(A, B) < 0; });
    Items.insert(at, S);
}

// --- the processor -------------------------------------------------------------------

TQzChartProcessor::TQzChartProcessor() = default;
TQzChartProcessor::~TQzChartProcessor() = default;

String TQzChartProcessor::Format(StringView Pattern, double Value)
{
    return plat::FormatFloatPattern(Pattern, Value, u'.', u',');
}

// With Stretch and a filter, the filter entries are counted as listed, without matching them
// against the series names.
int TQzChartProcessor::VisibleSeriesCount() const
{
    if (Stretch && StackFilterList)
        return int(StackFilterList->size());
    return SeriesCount;
}

// The root document, the SQL type and the active flag come from APacket, while the chart settings
// and the series come from html. LoadRows is called last because it depends on Document, Adapter
// and Packet.
void TQzChartProcessor::Parse(TQzNode* APacket, const String& html)
{
    Document = APacket->Root();
    TQzNode* sqlNode = APacket->NodebyName(u"sql");
    const String type = sqlNode ? sqlNode->GetAttribute(u"type") : String();
    auto* report = dynamic_cast<TQzReportDocument*>(Document);
    Adapter = report ? report->GetAdapter(type) : DefaultSQLAdapter();
    if (auto* x = dynamic_cast<TQzXMLAdapter*>(Adapter); x && report)
        x->Report = report;
    IsActive = APacket->GetAttribute(u"active") == u"true";
    // Later steps delete, sort and mark rows and write attributes. Working on a tree parsed from
    // html keeps those changes out of APacket.
    Packet = std::make_unique<TQzXMLNode>(html);
    Series = Packet->NodebyName(u"series");
    Legend.Node = Packet->NodebyName(u"legend");
    GridColor = Packet->HasAttribute(u"gridcolor") ? HTMLColorToARGB(Packet->GetAttribute(u"gridcolor")) : 0xFFE0E0EA;
    if (Packet->GetAttribute(u"direction") == u"rtl")
        Direction = cdRTL;
    FDefaultValueFormat = Packet->GetAttribute(u"valueformat");
    if (FDefaultValueFormat.empty())
        FDefaultValueFormat = u"#,0.##;-#,0.##";
    FYMarkFormat = Packet->GetAttribute(u"ymarkformat");
    FXMarkFormat = Packet->GetAttribute(u"xmarkformat");
    if (Legend.Node)
        FLegendFormat = Legend.Node->GetAttribute(u"valueformat");
    if (!Packet->GetAttribute(u"stackfilter").empty()) {
        StackFilterList = std::make_unique<std::vector<String>>();
        const String& f = Packet->GetAttribute(u"stackfilter");
        // Splits at "~#~" and keeps empty entries between separators but not one at the very end:
        // "a~#~~#~b" gives "a", "" and "b", while "a~#~" gives just "a".
        for (size_t start = 0;;) {
            const size_t at = f.find(u"~#~", start);
            String line = f.substr(start, at == String::npos ? String::npos : at - start);
            if (!line.empty() || at != String::npos)
                StackFilterList->push_back(std::move(line));
            if (at == String::npos)
                break;
            start = at + 3;
        }
        std::sort(StackFilterList->begin(), StackFilterList->end(),
            [](const String& A, const String& B) { return plat::CompareText(A, B) < 0; });
    }
    LoadRows();
}

void TQzChartProcessor::SetExpressionTrust(TScriptExpression& E)
{
    // Takes the script trust of the report; a document of another kind gets a default-constructed
    // one.
    if (auto* report = dynamic_cast<TQzReportDocument*>(Document))
        E.Parser().Trust = report->ScriptTrust;
    else
        E.Parser().Trust = TQzScriptTrust {};
    // The handler captures this processor, so an expression prepared here must not outlive it. The
    // cached ones are members, and the row filter is local to LoadRows.
    E.SetOnGetVar([this](TExVariable& V) { GetRowVar(V); });
}

// Tries the row sources in a fixed order: inline "rowdata", then the "rows" attribute if the
// document is not a report, then the query. Rows is a plain pointer into Packet or SQLPacket, so
// it is valid only as long as that tree lives.
void TQzChartProcessor::LoadRows()
{
    Rows = nullptr;
    FOwnedRows.reset();
    RowsPresent = false;
    if (TQzXMLNode* rd = Packet->NodebyName(u"rowdata")) {
        Rows = rd;
        RowsPresent = true;
        // Drops rows whose class starts with "total", which would otherwise be measured and drawn
        // as data. Running backwards keeps the remaining indexes valid after a deletion.
        for (int i = Rows->Count() - 1; i >= 0; --i)
            if (StartsWith(Rows->GetNode(i)->GetAttribute(u"class"), u"total"))
                Rows->Delete(i);
        return;
    }
    TQzXMLNode* sql = Packet->NodebyName(u"sql");
    if (!sql)
        return;
    auto* report = dynamic_cast<TQzReportDocument*>(Document);
    if (!report) {
        // The parsed rows are handed over to Packet, and Rows keeps the pointer that AddNode
        // returns.
        auto rows = std::make_unique<TQzXMLNode>(sql->GetAttribute(u"rows"));
        Rows = Packet->AddNode(rows.release());
        return;
    }
    if (!Adapter)
        throw EQzReportException(u"No SQL adapter available");
    std::vector<String> templateValues;
    const String query = report->ProcessQueryTemplate(sql->Value(), Adapter, templateValues);
    std::vector<plat::Variant> params;
    // An XML adapter gets an empty parameter list. For the others, values are asked for by name
    // through OnGetParam, with one sender created on first use and shared by the later calls;
    // without a handler the value is an empty string.
    if (!dynamic_cast<TQzXMLAdapter*>(Adapter)) {
        std::unique_ptr<TDatapacketProcessor> sender;
        params = TQzReportDocument::QueryParams(query, templateValues, [&](const String& n) -> String {
            if (!report->OnGetParam)
                return String();
            if (!sender)
                sender = std::make_unique<TDatapacketProcessor>();
            return report->OnGetParam(*sender, n);
        });
    }
    // The adapter is not owned here and lives on after the query, so the limit is set back to 0 on
    // success and also before an exception is passed on. Otherwise it would still apply to the
    // adapter's next query.
    Adapter->RowLimit = report->RowLimit;
    try {
        SQLPacket = Adapter->GetXML(query, params);
    } catch (...) {
        Adapter->RowLimit = 0;
        throw;
    }
    Adapter->RowLimit = 0;
    // No result leaves Rows null, which RowCount reports as 0, so the chart is then handled as one
    // without rows.
    if (!SQLPacket)
        return;
    Rows = SQLPacket->NodebyName(u"ROWDATA");
    const String filter = report->FinishFilter(Packet->XPathValue(u"sql/@filter"));
    if (!Rows || filter.empty())
        return;
    auto e = TScriptExpression::CreateAndParse(filter);
    SetExpressionTrust(*e);
    // These four names are set as real variables; GetRowVar returns early for them so that a row
    // lookup does not overwrite them.
    e->SetVar(u"datapacket", ObjectToVariant(Packet.get()));
    e->SetVar(u"rowdata", ObjectToVariant(Rows));
    e->SetVar(u"report", ObjectToVariant(dynamic_cast<plat::TObject*>(Document)));
    e->SetVar(u"context", ObjectToVariant(report->ReportContext.get()));
    for (int i = Rows->Count() - 1; i >= 0; --i) {
        fScriptVarsNode = Rows->GetNode(i);
        const plat::Variant v = e->Calc();
        // A row goes only when the result is a boolean false. A number 0, an empty text or another
        // non-boolean result keeps it.
        if (v.VType() == plat::varBoolean && !v.AsBoolean())
            Rows->Delete(i);
    }
    fScriptVarsNode = nullptr;
}

// Without "stackfilter" everything passes. CalcSeriesRange and GenerateHTML call it with series
// names, so the same list can hide whole series.
bool TQzChartProcessor::FilterRecord(StringView AStackValue) const
{
    if (!StackFilterList)
        return true;
    for (const String& s : *StackFilterList)
        if (plat::CompareText(s, AStackValue) == 0)
            return true;
    return false;
}

void TQzChartProcessor::GetRowVar(TExVariable& V)
{
    const String lower = plat::LowerCase(V.Name);
    if (lower == u"datapacket" || lower == u"rowdata" || lower == u"report" || lower == u"context")
        return;
    TQzXMLNode* row = fScriptVarsNode;
    // With no current row, or a row without attributes, a variable reads as an empty string
    // instead of failing. The same happens below for an unknown name.
    if (!row || !row->Attributes() || row->Attributes()->Count() == 0) {
        V.FValue = plat::Variant(String());
        return;
    }
    // The upper-case attribute name is tried first, so AMOUNT wins over amount when a row has
    // both.
    const String upper = plat::UpperCase(V.Name);
    if (row->HasAttribute(upper))
        V.FValue = plat::Variant(row->GetAttribute(upper));
    else if (row->HasAttribute(lower))
        V.FValue = plat::Variant(row->GetAttribute(lower));
    else
        V.FValue = plat::Variant(String());
}

// The map keeps its entries in place, so references and pointers to one expression stay valid
// while others are added; CalcSeriesRange holds two at once. If parsing throws, the slot stays
// null and the next call parses again.
TScriptExpression& TQzChartProcessor::Expression(const String& Text)
{
    std::unique_ptr<TScriptExpression>& e = FExpressions[Text];
    if (!e) {
        e = TScriptExpression::CreateAndParse(Text);
        SetExpressionTrust(*e);
    }
    return *e;
}

// Index is not checked here and must be a valid row. The row pointer is reset after the
// calculation so that a later one cannot read a row left over from this call.
double TQzChartProcessor::EvalNumber(TScriptExpression& E, int Index)
{
    fScriptVarsNode = Row(Index);
    const plat::Variant v = E.Calc();
    fScriptVarsNode = nullptr;
    return VariantToNumber(v);
}

String TQzChartProcessor::RowText(int Index, const String& Field)
{
    // An index out of range gives an empty text, and RowValue likewise gives 0, so callers need
    // not check it. A field starting with "=" is an expression; other fields are attribute names.
    if (!Rows || Index < 0 || Index >= Rows->Count())
        return String();
    if (!Field.empty() && Field[0] == u'=') {
        TScriptExpression& e = Expression(Field.substr(1));
        fScriptVarsNode = Row(Index);
        String r = e.Calc().AsString();
        fScriptVarsNode = nullptr;
        return r;
    }
    return Row(Index)->GetAttribute(Field);
}

double TQzChartProcessor::RowValue(int Index, const String& Field)
{
    if (!Rows || Index < 0 || Index >= Rows->Count())
        return 0;
    if (!Field.empty() && Field[0] == u'=')
        return EvalNumber(Expression(Field.substr(1)), Index);
    return FastStrToFloat(Row(Index)->GetAttribute(Field));
}

void TQzChartProcessor::ReadSeriesFields(TQzXMLNode* S)
{
    xfield = S->GetAttribute(u"x");
    yfield = S->GetAttribute(u"y");
    zfield = S->GetAttribute(u"z");
    efield = S->GetAttribute(u"error");
    stackfield = S->GetAttribute(u"stack");
    hintfield = S->GetAttribute(u"hint");
    FValueMarkFormat = S->GetAttribute(u"valueformat");
    // Rows from a query are looked up by upper-case names unless the adapter keeps the case, so
    // "region" becomes "REGION". Expressions are skipped, since changing their case would also
    // change text literals in them.
    if (!RowsPresent && (!Adapter || !Adapter->PreserveAttributeCase))
        for (String* f : { &xfield, &yfield, &stackfield, &hintfield, &zfield })
            if (f->empty() || (*f)[0] != u'=')
                *f = plat::UpperCase(*f);
}

// --- statistics ----------------------------------------------------------------------

void TQzChartProcessor::AddStackValue(const String& Stack, const String& X, double y, double err)
{
    auto sum = std::find_if(StackSums.begin(), StackSums.end(), [&](const TStackSums& s) { return s.stack == Stack; });
    if (sum != StackSums.end())
        sum->sumx += y;
    else
        StackSums.push_back({ Stack, y });
    // Positive and negative values of one category are summed apart, because they stack in
    // opposite directions from zero. The values 5, 3 and -2 give maxy 5, sumpy 8, miny -2 and
    // summy -2.
    auto v = std::find_if(
        StackValues.begin(), StackValues.end(), [&](const TStackValues& s) { return s.xvalue == X; });
    if (v != StackValues.end()) {
        if (y > 0) {
            v->maxy = std::max(v->maxy, y);
            v->sumpy += y;
        } else {
            v->miny = std::min(v->miny, y);
            v->summy += y;
        }
        // Errors are added as squares, and CalcSeriesRange takes the root: errors of 3 and 4 give
        // 25 here and 5 there.
        v->errorvalue += err * err;
        return;
    }
    TStackValues n;
    n.xvalue = X;
    n.miny = n.maxy = y;
    n.errorvalue = err * err;
    if (y > 0)
        n.sumpy = y;
    else
        n.summy = y;
    StackValues.push_back(std::move(n));
}

void TQzChartProcessor::CalcSeriesRange(TQzXMLNode* S)
{
    // The same condition decides in GenerateHTML whether a series is drawn, so a hidden series
    // does not stretch the scale.
    const bool shown = FilterRecord(S->GetAttribute(u"name")) || S->HasAttribute(u"stack");
    const bool showSum = S->GetAttribute(u"showlegendsum") == u"true";
    const bool stacked = !stackfield.empty();
    IsSidebySide = S->GetAttribute(u"sidebyside") == u"true";
    const bool boxPlot = S->GetAttribute(u"boxplot") == u"true";
    const String q1 = S->GetAttribute(u"q1"), q3 = S->GetAttribute(u"q3"), qmin = S->GetAttribute(u"qmin"),
                 qmax = S->GetAttribute(u"qmax");
    // Expressions are looked up once before the loop; inside it they are just evaluated for each
    // row.
    TScriptExpression* xe = !xfield.empty() && xfield[0] == u'=' ? &Expression(xfield.substr(1)) : nullptr;
    TScriptExpression* ye = !yfield.empty() && yfield[0] == u'=' ? &Expression(yfield.substr(1)) : nullptr;
    double sum = 0;
    for (int i = 0; i < RowCount(); ++i) {
        // A hidden series is still read when its legend sum is wanted, but then it adds to sum
        // without touching the range.
        if (!shown && !showSum)
            continue;
        TQzXMLNode* row = Row(i);
        const double y = ye ? EvalNumber(*ye, i) : FastStrToFloat(row->GetAttribute(yfield));
        String label;
        if (xe) {
            fScriptVarsNode = row;
            const plat::Variant v = xe->Calc();
            fScriptVarsNode = nullptr;
            label = v.IsNumeric() ? Format(ValueMarkFormat(), v.AsDouble()) : v.AsString();
        } else
            label = row->GetAttribute(xfield);
        // Estimates the label width at 7 units per character, so a label of 12 characters needs
        // 84.
        XLabelMaxWidth = std::max(XLabelMaxWidth, 7 * int(label.size()));
        if (shown) {
            const double err = efield.empty() ? 0 : RowValue(i, efield);
            // A box plot takes its range from the quartile and extreme fields; y itself counts
            // only towards the sum.
            if (boxPlot) {
                miny = std::min(miny, RowValue(i, q1));
                maxy = std::max(maxy, RowValue(i, q3));
                miny = std::min(miny, RowValue(i, qmin));
                maxy = std::max(maxy, RowValue(i, qmax));
            } else if (stacked)
                AddStackValue(row->GetAttribute(stackfield), row->GetAttribute(xfield), y, err);
            else if (!efield.empty()) {
                // The error is a full span, half on each side: y 10 with error 4 covers 8 to 12.
                // Taking y into the comparison as well keeps it inside the range when the error is
                // negative.
                miny = std::min(miny, std::min(y, y - err / 2));
                maxy = std::max(maxy, std::max(y, y + err / 2));
            } else {
                miny = std::min(miny, y);
                maxy = std::max(maxy, y);
            }
        }
        sum += y;
    }
    if (shown && stacked) {
        for (const TStackValues& e : StackValues) {
            // Side by side, the single values set the range; stacked, the sums do. For 5, 3 and -2
            // without errors that is -2 to 5 against -2 to 8.
            if (IsSidebySide) {
                miny = std::min(miny, e.miny);
                maxy = std::max(maxy, e.maxy);
            } else {
                const double err = std::sqrt(std::fabs(e.errorvalue));
                miny = std::min(miny, std::min(e.summy, e.sumpy - err / 2));
                maxy = std::max(maxy, std::max(e.sumpy, e.sumpy + err / 2));
            }
        }
    }
    if (showSum) {
        // The sums are kept as formatted text on the series node, under "sumx" or, with stacks,
        // under one "sumx-" attribute for each stack value.
        if (stacked)
            for (const TStackSums& e : StackSums)
                S->SetAttr(u"sumx-" + e.stack, Format(LegendFormat(), e.sumx));
        else
            S->SetAttr(u"sumx", Format(LegendFormat(), sum));
    }
}

// Widens the bounds it is given and does not reset them, so GenerateHTML can pass the same pair
// for one series after another.
void TQzChartProcessor::CalcXRange(const String& Field, double& MinX, double& MaxX)
{
    TScriptExpression* e = !Field.empty() && Field[0] == u'=' ? &Expression(Field.substr(1)) : nullptr;
    for (int i = 0; i < RowCount(); ++i) {
        const double v = e ? EvalNumber(*e, i) : FastStrToFloat(Row(i)->GetAttribute(Field));
        MinX = std::min(MinX, v);
        MaxX = std::max(MaxX, v);
    }
}

// --- colours -------------------------------------------------------------------------

void TQzChartProcessor::BuildPalette(int HueStep)
{
    ccolors.assign(50, 0);
    ccolors2.assign(50, 0);
    uint32_t start = 0xFFE07070;
    int satStep = 15;
    TQzXMLNode* colors = Packet->NodebyName(u"colors");
    if (colors) {
        if (colors->HasAttribute(u"start"))
            start = HTMLColorToARGB(colors->GetAttribute(u"start"));
        if (colors->HasAttribute(u"hue_step"))
            HueStep = plat::StrToInt(colors->GetAttribute(u"hue_step"));
        if (colors->HasAttribute(u"saturation_step"))
            satStep = plat::StrToInt(colors->GetAttribute(u"saturation_step"));
    }
    ccolors[0] = ccolors2[0] = start;
    THSV hsv = RGBToHSV(start);
    size_t i = 1;
    const int n = colors ? colors->Count() : 0;
    // Listed colours take the first slots, and the tables grow when the list is longer than 50.
    if (n > 0) {
        if (ccolors.size() < size_t(n)) {
            ccolors.resize(size_t(n), 0);
            ccolors2.resize(size_t(n), 0);
        }
        for (int k = 0; k < n; ++k)
            ccolors[size_t(k)] = ccolors2[size_t(k)] = HTMLColorToARGB(plat::Trim(colors->GetNode(k)->Value()));
        i = size_t(n);
    }
    const uint32_t alpha = start & 0xFF000000;
    // Stops one short of the end, in line with SeriesColor, which wraps at the size minus one.
    for (; i + 1 < ccolors.size(); ++i) {
        // Further slots turn the hue of a listed colour by one step for each round. With three
        // colours and a step of 30, slot 7 is colour 1 turned by 60, as 7 % 3 is 1 and 7 / 3 is 2.
        if (n > 0) {
            hsv = RGBToHSV(ccolors[i % size_t(n)]);
            hsv.H += double(i / size_t(n)) * HueStep;
        } else
            hsv.H += HueStep;
        // Going back by 310 instead of 360 shifts the next round: from hue 0 in steps of 30, 390
        // becomes 80, which lies between 60 and 90. The added saturation sets the rounds further
        // apart.
        if (hsv.H > 360 && HueStep > 0) {
            hsv.H -= 310;
            hsv.S += satStep;
        }
        ccolors[i] = ccolors2[i] = alpha | HSVToRGB(hsv);
    }
    if (TQzXMLNode* c2 = Packet->NodebyName(u"colors2")) {
        const uint32_t start2 = c2->HasAttribute(u"start") ? HTMLColorToARGB(c2->GetAttribute(u"start")) : 0xFFE07070;
        // Without a "hue_step" of its own, "colors2" uses the step in force for the first table,
        // including one set by "colors".
        if (c2->HasAttribute(u"hue_step"))
            HueStep = plat::StrToInt(c2->GetAttribute(u"hue_step"));
        const int satStep2 = c2->HasAttribute(u"saturation_step") ? plat::StrToInt(c2->GetAttribute(u"saturation_step")) : 15;
        ccolors2[0] = start2;
        THSV h2 = RGBToHSV(start2);
        for (size_t k = 1; k < ccolors2.size(); ++k) {
            h2.H += HueStep;
            if (h2.H > 360 && HueStep > 0) {
                h2.H -= 310;
                h2.S += satStep2;
            }
            ccolors2[k] = (start2 & 0xFF000000) | HSVToRGB(h2);
        }
        const int m = c2->Count();
        if (m > 0) {
            if (ccolors2.size() < size_t(m))
                ccolors2.resize(size_t(m), 0);
            // Here the listed colours replace the first slots after the whole table was derived
            // from the start colour, so the slots behind them do not depend on the list.
            for (int k = 0; k < m; ++k)
                ccolors2[size_t(k)] = HTMLColorToARGB(plat::Trim(c2->GetNode(k)->Value()));
        }
    }
}

uint32_t TQzChartProcessor::SeriesColor(int Index) const
{
    // Tables of fewer than two entries are handled apart, since the size minus one would otherwise
    // give a division by zero.
    if (ccolors.size() < 2)
        return ccolors.empty() ? 0 : ccolors[0];
    // With 50 entries, index 49 comes back to entry 0. A negative index counts by its absolute
    // value, so -3 gives the same colour as 3.
    return ccolors[size_t(std::abs(Index)) % (ccolors.size() - 1)];
}

uint32_t TQzChartProcessor::SeriesColor2(int Index) const
{
    if (ccolors2.size() < 2)
        return ccolors2.empty() ? 0 : ccolors2[0];
    return ccolors2[size_t(std::abs(Index)) % (ccolors2.size() - 1)];
}

// --- row order -----------------------------------------------------------------------

void TQzChartProcessor::SortRows(const String& OrderExpression)
{
    if (RowCount() < 2)
        return;
    TScriptExpression& e = Expression(OrderExpression);
    std::vector<std::pair<plat::Variant, TQzXMLNode*>> keyed;
    for (int i = 0; i < RowCount(); ++i) {
        fScriptVarsNode = Row(i);
        plat::Variant v = e.Calc();
        // Text results become numbers, so "10" sorts after "9" and not before it.
        if (v.IsString())
            v = plat::Variant(FastStrToFloat(v.AsString()));
        keyed.emplace_back(std::move(v), Row(i));
    }
    fScriptVarsNode = nullptr;
    // The stable sort leaves rows with equal keys in their earlier order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& A, const auto& B) {
        if (A.first.IsNumeric() && B.first.IsNumeric())
            return A.first.AsDouble() < B.first.AsDouble();
        return plat::CompareText(A.first.AsString(), B.first.AsString()) < 0;
    });
    // Moves the nodes themselves: they are taken out and held in sorted order, then appended
    // again. The new order stays in Rows for the series that follow.
    std::vector<std::unique_ptr<TQzXMLNode>> held;
    for (auto& k : keyed)
        held.push_back(Rows->Extract(k.second));
    for (auto& h : held)
        Rows->AddNode(h.release());
}

void TQzChartProcessor::LimitRows(String& XField, String& YField, int MaxCount)
{
    // A negative limit, or one not below the number of rows, leaves rows and fields as they are.
    if (MaxCount < 0 || MaxCount >= RowCount())
        return;
    // The sort below works on an attribute, so a computed y is first stored in each row as "_y_".
    // YField and the member yfield then name that attribute, and later reads take the stored
    // number.
    if (!YField.empty() && YField[0] == u'=') {
        TScriptExpression& e = Expression(YField.substr(1));
        for (int i = 0; i < RowCount(); ++i)
            Row(i)->SetAttr(u"_y_", plat::FloatToStr(EvalNumber(e, i)));
        YField = u"_y_";
        yfield = YField;
    }
    Rows->Nodes().SortbyAttr(YField, TQzSortCompareType::scFloat, true);
    double total = 0;
    for (int i = MaxCount; i < RowCount(); ++i)
        total += FastStrToFloat(Row(i)->GetAttribute(YField));
    TQzXMLNode* merged = Row(MaxCount);
    String t = plat::FloatToStr(total);
    std::replace(t.begin(), t.end(), u',', u'.');
    merged->SetAttr(YField, t);
    // With a limit of 5 and 12 rows, rows 5 to 11 are merged into row 5, labelled "...(7)", and 6
    // rows remain. The total and this label need the full row count, so the deletion comes last.
    merged->SetAttr(XField, u"...(" + plat::IntToStr(RowCount() - MaxCount) + u")");
    for (int i = RowCount() - 1; i > MaxCount; --i)
        Rows->Delete(i);
}

// --- the SVG -------------------------------------------------------------------------

String TQzChartProcessor::GenerateHTML()
{
    const String widthText = Packet->GetAttribute(u"width");
    const bool autoWidth = widthText == u"auto";
    Width = Packet->HasAttribute(u"chartwidth") ? plat::StrToInt(Packet->GetAttribute(u"chartwidth"))
                                                : (autoWidth ? 0 : plat::StrToInt(widthText));
    Stretch = Packet->GetAttribute(u"stretch") == u"true";
    xaxisalignmiddle = Packet->GetAttribute(u"xaxis-align") == u"middle";
    SeriesCount = 0;
    SeriesIndex = 0;
    XLabelMaxWidth = 0;
    // The extremes start reversed so that the first value replaces them; a bound that no value has
    // touched is set to 0 further down.
    miny = minx = DBL_MAX;
    maxy = maxx = -DBL_MAX;
    std::vector<String> names, captions;
    TQzXMLNode* lastSeries = nullptr;
    const bool hasRows = HasRows();
    for (int k = 0; Series && k < Series->Count(); ++k) {
        TQzXMLNode* s = Series->GetNode(k);
        if (!IsSeriesTag(s))
            continue;
        ++SeriesCount;
        lastSeries = s;
        names.push_back(s->GetAttribute(u"name"));
        captions.push_back(s->HasAttribute(u"legendcaption") ? s->GetAttribute(u"legendcaption") : s->GetAttribute(u"name"));
        ReadSeriesFields(s);
        if (hasRows) {
            for (int i = 0; i < RowCount(); ++i)
                XLabelMaxWidth = std::max(XLabelMaxWidth, 7 * std::min(50, int(RowText(i, xfield).size())));
            CalcSeriesRange(s);
        }
        // The bounds given in the markup can widen the range but not narrow it: with a smallest
        // value of 5, "miny" 0 gives 0 and "miny" 10 leaves 5.
        if (s->HasAttribute(u"miny"))
            miny = std::min(miny, FastStrToFloat(s->GetAttribute(u"miny")));
        if (s->HasAttribute(u"maxy"))
            maxy = std::max(maxy, FastStrToFloat(s->GetAttribute(u"maxy")));
        if (hasRows)
            CalcXRange(xfield, minx, maxx);
        if (s->HasAttribute(u"minx"))
            minx = std::min(minx, FastStrToFloat(s->GetAttribute(u"minx")));
        if (s->HasAttribute(u"maxx"))
            maxx = std::max(maxx, FastStrToFloat(s->GetAttribute(u"maxx")));
        const String& type = s->GetAttribute(u"type");
        // Bars start at zero, so zero has to be inside the range. A chart without rows gets finite
        // bounds the same way.
        if (type == u"bar" || type == u"vbar" || !hasRows) {
            minx = std::min(minx, 0.0);
            miny = std::min(miny, 0.0);
            maxx = std::max(maxx, 0.0);
            maxy = std::max(maxy, 0.0);
        }
        if (s->GetAttribute(u"sidebyside") == u"true")
            IsSidebySide = true;
        if (s->HasAttribute(u"percent3d") && s->GetAttribute(u"percent3d") != u"0")
            Is3d = true;
    }
    // Puts zero in the middle by mirroring the larger extent: -3 to 8 becomes -8 to 8.
    if (xaxisalignmiddle) {
        maxy = std::max(std::fabs(miny), maxy);
        miny = -maxy;
    }
    StepWidth = WholeIntOr(Packet->GetAttribute(u"stepwidth"), 30);
    MinHeight = WholeIntOr(Packet->GetAttribute(u"minheight"), 100);
    MinWidth = WholeIntOr(Packet->GetAttribute(u"minwidth"), 100);
    const int perCategory = Stretch ? VisibleSeriesCount() : SeriesCount;
    // Needs the series count from the pass above: 12 rows with 2 series and a step of 30 give 720.
    if (autoWidth)
        Width = RowCount() * perCategory * StepWidth;
    Width = std::max(Width, MinWidth);
    // Written back so that the svg tag below gets a number instead of "auto".
    if (autoWidth)
        Packet->SetAttr(u"width", plat::IntToStr(Width));
    // LeadingInt accepts a unit, so "300px" gives 300. When there are no rows, "auto" also comes
    // this way and reads as 0, so MinHeight decides.
    if (Packet->GetAttribute(u"height") != u"auto" || !hasRows)
        Height = LeadingInt(Packet->HasAttribute(u"chartheight") ? Packet->GetAttribute(u"chartheight")
                                                                 : Packet->GetAttribute(u"height"));
    else
        Height = RowCount() * perCategory * StepWidth;
    Height = std::max(Height, MinHeight);
    if (minx == DBL_MAX)
        minx = 0;
    if (miny == DBL_MAX)
        miny = 0;
    if (maxx == -DBL_MAX)
        maxx = 0;
    if (maxy == -DBL_MAX)
        maxy = 0;

    TQzSVGWriter svg(4096);
    svg.s(u"<svg width=\"").s(Packet->GetAttribute(u"width")).s(u"\" height=\"").s(Packet->GetAttribute(u"height"));
    svg.s(u"\"");
    if (Packet->HasAttribute(u"id"))
        svg.s(u" id=\"").s(EscapeAttributeValue(Packet->GetAttribute(u"id"))).s(u"\"");
    // The check also guards lastSeries, which is null when no series was found.
    if (SeriesCount > 0)
        svg.s(u" class=\"").s(EscapeAttributeValue(lastSeries->GetAttribute(u"type"))).s(u"\"");
    svg.s(u" ");
    // Drawing is done in units of Width by Height, and the default viewBox lets the browser scale
    // that to the size given in the svg attributes.
    if (Packet->HasAttribute(u"viewbox"))
        svg.s(u"viewBox=\"").s(EscapeAttributeValue(Packet->GetAttribute(u"viewbox"))).s(u"\"");
    else
        svg.s(u"viewBox=\"0 0 ").s(plat::IntToStr(Width)).s(u" ").s(plat::IntToStr(Height)).s(u"\"");
    if (Packet->HasAttribute(u"style"))
        svg.s(u" style=\"").s(EscapeAttributeValue(Packet->GetAttribute(u"style"))).s(u"\"");
    svg.s(u" xmlns=\"http://www.w3.org/2000/svg\">");
    // Starts as the whole drawing. The legend has to be laid out before the series are drawn,
    // because it takes its room from this rectangle.
    DefaultChartRect = plat::TRectF { 0, 0, float(Width), float(Height) };
    if (SeriesCount > 1) {
        BuildPalette(30);
        Legend.Visible = true;
        const int itemWidth = CalcLegendItemWidth(Series->GetNode(0), &names);
        Legend.CalcLegendRect(Packet.get(), DefaultChartRect, SeriesCount, itemWidth, 20, Direction);
    } else if (SeriesCount == 1) {
        BuildPalette(10);
        if (const TQzChartTypeContainer* c = ChartTypes() ? ChartTypes()->Find(lastSeries->GetAttribute(u"type")) : nullptr) {
            std::unique_ptr<TQzChartType> type = c->ChartType();
            // For a single series the markup can ask for the legend, and otherwise the chart type
            // decides. The instance made here serves the legend alone; drawing creates another.
            Legend.Visible = lastSeries->GetAttribute(u"legend") == u"true" || type->ShowLegend(*this);
            if (Legend.Visible) {
                ReadSeriesFields(lastSeries);
                type->CalcLegend(*this, lastSeries);
            }
        }
    }
    int drawn = 0;
    // Without rows this is skipped and the result is still a complete svg element, just with
    // nothing drawn in it.
    if (hasRows) {
        for (int k = 0; Series && k < Series->Count(); ++k) {
            TQzXMLNode* s = Series->GetNode(k);
            if (!IsSeriesTag(s))
                continue;
            lastSeries = s;
            // A series left out here does not advance SeriesIndex, so that index can fall behind
            // k.
            if (!FilterRecord(s->GetAttribute(u"name")) && !s->HasAttribute(u"stack"))
                continue;
            ReadSeriesFields(s);
            // A colour set on the series replaces its palette slot before drawing, so SeriesColor
            // returns it to the chart type and to the legend built afterwards.
            if (s->HasAttribute(u"color") && size_t(SeriesIndex) < ccolors.size())
                ccolors[size_t(SeriesIndex)] = HTMLColorToARGB(s->GetAttribute(u"color"));
            if (s->HasAttribute(u"color2") && size_t(SeriesIndex) < ccolors2.size())
                ccolors2[size_t(SeriesIndex)] = HTMLColorToARGB(s->GetAttribute(u"color2"));
            if (const TQzChartTypeContainer* c = ChartTypes() ? ChartTypes()->Find(s->GetAttribute(u"type")) : nullptr) {
                // Sorting and limiting both change the shared Rows, so the series after this one
                // work on the reordered and merged rows.
                if (s->HasAttribute(u"order"))
                    SortRows(s->GetAttribute(u"order"));
                if (s->HasAttribute(u"maxcount"))
                    LimitRows(xfield, yfield, plat::StrToInt(s->GetAttribute(u"maxcount")));
                std::unique_ptr<TQzChartType> type = c->ChartType();
                type->Process(*this, s, Rows, xfield, yfield, stackfield, svg, DefaultChartRect);
                ++drawn;
                // A stack field of "*" ends the pass after this series, and the ones behind it are
                // not processed.
                if (stackfield == u"*")
                    break;
            }
            ++SeriesIndex;
        }
    }
    // Built after the drawing, when the colours set by the series are in the tables. A chart with
    // one series gets no legend from here.
    if (drawn > 0 && Legend.Visible && SeriesCount > 1)
        svg.s(u"\r\n").s(BuildLegend(lastSeries, &names, &captions));
    svg.s(u"</svg>");
    return svg.AsString();
}

} // namespace qz
