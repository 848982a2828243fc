// Writing a loaded data packet as HTML.

#include <algorithm>
#include <cmath>

#include "htmlpars/text/escaping.h"
#include "platform/text/formatsettings.h"
#include "qzreports/datapacket.h"
#include "qzscriptparse/expression.h"
#include "qzscriptparse/scripttypes.h"
#include "qzutils/datetimemask.h"
#include "qzutils/numutils.h"

namespace qz {

using plat::String;
using plat::StringView;

namespace {

// Adds the quotes and nothing else: callers pass a number or text that has already been through
// EscapeAttributeValue.
String Quoted(const String& S)
{
    return u"\"" + S + u"\"";
}

bool StartsWith(StringView S, StringView Prefix)
{
    return S.substr(0, Prefix.size()) == Prefix;
}

// An empty string is blank, and so is one made of control characters and spaces; a non-breaking
// space counts as content.
bool IsBlank(StringView S)
{
    for (char16_t c : S)
        if (c > u' ')
            return false;
    return true;
}

void ReplaceAll(String& Text, StringView What, StringView With)
{
    if (What.empty())
        return;
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text is not replaced again and the loop ends.
    for (size_t p = Text.find(What); p != String::npos; p = Text.find(What, p + With.size()))
        Text.replace(p, What.size(), With);
}

int CountChar(StringView S, char16_t C)
{
    return int(std::count(S.begin(), S.end(), C));
}

// Whether two captions share their first Level + 1 parts ending in "|".
bool CaptionPrefixEqual(StringView A, StringView B, int Level)
{
    if (A.find(u'|') == StringView::npos || B.find(u'|') == StringView::npos)
        return false;
    // For "Sales|2023|Q1" and "Sales|2023|Q2", levels 0 and 1 compare equal; at level 2 no bar is
    // left and the result is false. The last part of a caption therefore never joins two columns.
    for (int i = 0; i <= Level; ++i) {
        const size_t pa = A.find(u'|'), pb = B.find(u'|');
        if (pa == StringView::npos || pb == StringView::npos || A.substr(0, pa + 1) != B.substr(0, pb + 1))
            return false;
        A.remove_prefix(pa + 1);
        B.remove_prefix(pb + 1);
    }
    return true;
}

// Opens a link that GenerateHeader closes through "sort-after"; the two must be set together.
const char16_t* const kSortStart = u"<a onclick=\"this.upto('table').SortColumn:=this.parent.Col;\">";

} // namespace

std::unique_ptr<TQzTemplate> TDatapacketProcessor::NodetoTemplate(
    TQzXMLNode* XN, const String& Default, const String& CStart, const String& CEnd)
{
    String text;
    if (XN) {
        // Content in a leading CDATA section is taken exactly as written, while other content is
        // the trimmed inner markup.
        TQzXMLNode* first = XN->Count() > 0 ? XN->GetNode(0) : nullptr;
        if (first && first->TagType == THTMLTokenType::htCData)
            text = first->Content();
        else
            text = plat::Trim(XN->InnerCode());
        // A template marked custom="true" brings its own outer tags, so the wrapper the caller
        // supplies is left out.
        if (XN->GetAttribute(u"custom") != u"true")
            text = CStart + text + CEnd;
    } else
        text = CStart + Default + CEnd;
    auto t = TQzTemplate::CreateForMarkup(text, false);
    if (TQzReportDocument* report = Report()) {
        // The handler holds a plain pointer to the report, so the template must not be rendered
        // after the report is gone.
        t->OnUpdateSection = [report](TQzTemplate& Sender, const String& Name) { report->UpdateSection(Sender, Name); };
        report->KeepQueryValues(*t);
    }
    return t;
}

// Each kind of row template is built on first use and kept, so all rows, and all reloads of a
// detail packet, share it. The result refers to the member itself, not to a copy.
std::unique_ptr<TQzTemplate>& TDatapacketProcessor::RowTemplateFor(bool IsGroup, bool IsTotals)
{
    // With details, every master row becomes a table of its own, so that the detail tables can
    // stand between one master row and the next.
    const bool details = HasDetails();
    if (IsGroup) {
        if (!GroupRowTemplate)
            GroupRowTemplate = NodetoTemplate(Packet ? Packet->NodebyName(u"template-group-row") : nullptr,
                u"{{{_text}}}", details ? u"<table {{{tableattributes}}}><tr {{{attributes}}}>" : u"<tr {{{attributes}}}>",
                details ? u"</tr></table>" : u"</tr>");
        return GroupRowTemplate;
    }
    if (IsTotals) {
        if (!GroupTotalsTemplate)
            GroupTotalsTemplate = NodetoTemplate(Packet ? Packet->NodebyName(u"template-group-totals") : nullptr,
                u"{{{_text}}}", details ? u"<table {{{tableattributes}}}><tr {{{attributes}}}>" : u"<tr {{{attributes}}}>",
                details ? u"</tr></table>" : u"</tr>");
        return GroupTotalsTemplate;
    }
    if (!RowTemplate)
        RowTemplate = NodetoTemplate(Packet ? Packet->NodebyName(u"template-row") : nullptr, u"{{{_text}}}",
            details ? u"<table {{{tableattributes}}}>{{{header}}}<tr {{{attributes}}}>" : u"<tr {{{attributes}}}>",
            details ? u"</tr></table>{{{detail}}}" : u"</tr>");
    return RowTemplate;
}

String TDatapacketProcessor::GroupKey(TQzXMLNode* Row) const
{
    String key;
    // The bar goes before each value: "North" and "2024" give "|North|2024". A group whose only
    // value is empty gives "|", which still differs from the cleared LastGroupValue, so it gets
    // its header row too.
    for (const String& c : LGroupCols)
        key += u"|" + RowValue(Row, c);
    return key;
}

String TDatapacketProcessor::GenerateHTML()
{
    if (!Packet)
        throw EQzReportException(u"No packet node in datapacket");
    const bool repeatHeader = Meta->GetAttribute(u"group_header") == u"true";
    TFastString body(1048576);
    const String tableAttrs = Packet->Attributes() ? Packet->Attributes()->AsString() : String();
    String footer;
    String header;
    // With details the header is off unless the metadata asks for it, as it would be repeated in
    // each master row's table. NoHeader then makes ProcessRow put the widths on the cells.
    if (!HasDetails() || Meta->GetAttribute(u"header") == u"true")
        header = GenerateHeader();
    else
        NoHeader = true;
    // Cleared for every run, so a span left from the rows of an earlier load cannot swallow cells
    // in this one.
    RowSpans.assign(size_t(Fields->Count()), 0);
    LastGroupValue.clear();
    for (int i = 0; Rows && i < Rows->Count(); ++i) {
        // The index and the row must be set before the details load: their queries take parameters
        // from CurrentRow, and their table template finds the master row by RowNum.
        RowNum = i;
        TQzXMLNode* row = Rows->GetNode(i);
        CurrentRow = row;
        const bool total = StartsWith(row->GetAttribute(u"class"), u"total");
        if (!LGroupCols.empty()) {
            const String key = GroupKey(row);
            // The key is compared only with that of the row before, so rows have to arrive ordered
            // by group: A, A, B, A gives three header rows. Total rows never open a group.
            if (key != LastGroupValue && !total) {
                body.Add(GroupHeaderRow(row));
                LastGroupValue = key;
                if (repeatHeader)
                    body.Add(header);
            }
        }
        String rowAttrs;
        if (row->GetAttribute(u"type") != u"group_totals") {
            String detail;
            // Each detail is loaded anew for this row and its markup collected; total rows have no
            // details.
            if (HasDetails() && !total)
                for (auto& d : DetailPackets) {
                    d->LoadPacket();
                    detail += d->GenerateHTML();
                }
            const String cells = ProcessRow(row, rowAttrs, detail);
            const String text = ParseRowTemplate(cells, row, tableAttrs, rowAttrs, detail, false, false);
            // Total rows go to the footer wherever they stand among the rows, while group totals
            // stay in the body at their place.
            if (total)
                footer += text;
            else
                body.Add(text).AddChar(u'\r');
        } else {
            const String cells = ProcessRow(row, rowAttrs, String());
            body.Add(ParseRowTemplate(cells, row, tableAttrs, rowAttrs, String(), false, true)).AddChar(u'\r');
        }
    }
    String result = body.AsString();
    // Each group has already been given the header inside the body, so the table's own head is
    // left empty.
    if (repeatHeader)
        header.clear();
    // An invisible packet still goes through all its rows and can still be registered below; only
    // its markup is dropped.
    if (Packet->GetAttribute(u"visible") != u"false")
        result = ParseTableTemplate(result, tableAttrs, header, footer);
    else
        result.clear();
    TQzReportDocument* report = Report();
    if (!Packet->GetAttribute(u"name").empty() && report && Rows && Rows->Count() > 0) {
        // Fetched rows must join the packet before it is released, or they would stay with this
        // processor and be missing from the registered variable.
        AttachRows();
        // Packet is null from here on, so the lines below use the local pointer.
        TQzXMLNode* packet = Packet.release();
        report->RegisterVariable(packet->GetAttribute(u"name"), packet, true);
        FPacketRegistered = true;
        if (TQzXMLNode* inline_ = packet->NodebyName(u"rowdata"); inline_ && inline_->Count() > 0) {
            const String& name = packet->GetAttribute(u"name");
            // A packet named "orders" with a single row also gives "orders-data"; a last row of
            // class "total" gives "orders-total". One row can be both.
            if (inline_->Count() == 1)
                report->RegisterVariable(name + u"-data", inline_->GetNode(0), false);
            if (inline_->GetNode(inline_->Count() - 1)->GetAttribute(u"class") == u"total")
                report->RegisterVariable(name + u"-total", inline_->GetNode(inline_->Count() - 1), false);
        }
    } else if (Packet->GetAttribute(u"hideempty") == u"true" && (!Rows || Rows->Count() == 0))
        result.clear();
    return result;
}

String TDatapacketProcessor::GenerateHeader()
{
    // NoHeader is set here as a side effect and read later by ProcessRow and ParseRowTemplate, so
    // this has to run before the rows are written.
    NoHeader = true;
    if (Meta->GetAttribute(u"header") == u"false")
        return String();
    NoHeader = false;
    int depth = 0;
    for (int i = 0; i < Fields->Count(); ++i) {
        const String& c = Fields->GetNode(i)->GetAttribute(u"caption");
        const size_t first = c.find(u'|');
        // Depth is the largest number of bars in a caption: "Sales|Q1" gives 1 and so two header
        // rows. A caption whose only bar is its last character does not add a level.
        if (first != String::npos && first + 1 != c.size())
            depth = std::max(depth, CountChar(c, u'|'));
    }
    // One node serves two ends: its children collect the header rows, and its attributes carry the
    // values that each cell template reads.
    TQzXMLNode head(u"<thead/>");
    for (int l = 0; l <= depth; ++l)
        head.Add(u"tr");
    const bool autosort = Meta->GetAttribute(u"autosort") == u"true";
    for (int i = 0; i < Fields->Count(); ++i) {
        TQzXMLNode* field = Fields->GetNode(i);
        if (field->GetAttribute(u"visible") == u"false")
            continue;
        TQzXMLNode* custom = field->NodebyName(u"template-header");
        const String cellTemplate = custom ? custom->InnerCode()
                                           : String(u"<th {{{attributes}}}>{{{sort-before}}}{{{value}}}{{{sort-after}}}</th>");
        String caption = field->GetAttribute(u"caption");
        if (caption.empty())
            caption = FieldDesc[size_t(i)].Name;
        if (StartsWith(caption, u"=")) {
            auto e = TScriptExpression::CreateAndParse(StringView(caption).substr(1));
            if (TQzReportDocument* report = Report())
                e->Parser().Trust = report->ScriptTrust;
            // A computed caption sees the field and its index only; there is no row at this point.
            e->SetVar(u"field", ObjectToVariant(field));
            e->SetVar(u"fieldindex", plat::Variant(int32_t(i)));
            caption = e->Calc().AsString();
        }
        String rest = caption;
        int level = 0;
        TQzXMLNode* last = nullptr;
        // Take "Sales|Q1", "Sales|Q2" and "Name". The first field writes "Sales" at level 0 and
        // "Q1" at level 1; the second finds its level 0 cell already written and adds only "Q2";
        // the third writes "Name" at level 0.
        while (!rest.empty() && level <= depth) {
            String part;
            const size_t bar = rest.find(u'|');
            if (bar == String::npos) {
                part = rest;
                rest.clear();
            } else {
                part = rest.substr(0, bar);
                rest.erase(0, bar + 1);
            }
            const bool newCell = i == 0
                || !CaptionPrefixEqual(caption, Fields->GetNode(i - 1)->GetAttribute(u"caption"), level);
            if (newCell) {
                // Counts the following fields that share the caption down to this level. For
                // "Sales|Q1", "Sales|Q2", "Name" it stops at 2, so the "Sales" cell gets colspan
                // 2.
                int k = i + 1;
                while (k < Fields->Count() && CaptionPrefixEqual(caption, Fields->GetNode(k)->GetAttribute(u"caption"), level))
                    ++k;
                String attrs = u"field=" + Quoted(EscapeAttributeValue(FieldDesc[size_t(i)].Name));
                if (k - i > 1)
                    attrs += u" colspan=" + Quoted(plat::IntToStr(k - i));
                if (field->HasAttribute(u"width"))
                    attrs += u" width=" + Quoted(EscapeAttributeValue(field->GetAttribute(u"width")));
                head.SetAttr(u"value", part);
                head.SetAttr(u"attributes", attrs);
                if (autosort) {
                    head.SetAttr(u"sort-before", kSortStart);
                    head.SetAttr(u"sort-after", u"</a>");
                }
                auto t = TQzTemplate::CreateForMarkup(cellTemplate, false);
                t->SetVariable(u".", &head);
                t->SetVariable(u"rows", Rows);
                last = head.GetNode(level)->AddNode(new TQzXMLNode(t->Render()));
            }
            ++level;
        }
        // A caption with fewer parts than there are header rows is stretched down to the bottom.
        // With depth 1, "Name" leaves level at 1, so its rowspan is 1 - 1 + 2 = 2; "Sales|Q1"
        // leaves level at 2 and gets none.
        if (last && depth - level >= 0)
            last->SetAttr(u"rowspan", plat::IntToStr(depth - level + 2));
    }
    String result;
    // Only the rows are returned, without the thead around them; the default table template
    // supplies that.
    for (int l = 0; l < head.Count(); ++l)
        result += head.GetNode(l)->XML() + u"\r\n";
    return result;
}

String TDatapacketProcessor::GroupHeaderRow(TQzXMLNode* Row)
{
    if (!GroupData)
        GroupData = std::make_unique<TQzXMLNode>(u"<R/>");
    String text;
    const int n = Fields->Count();
    for (int a = 0; a < n;) {
        TQzXMLNode* field = Fields->GetNode(a);
        if (field->GetAttribute(u"visible") == u"false") {
            ++a;
            continue;
        }
        String value = FieldValue(Row, a);
        if (field->GetAttribute(u"html") != u"true")
            value = EscapeHTMLText(value);
        String attrs;
        if (field->HasAttribute(u"align"))
            attrs += u" align=" + Quoted(EscapeAttributeValue(field->GetAttribute(u"align")));
        const String& name = field->GetAttribute(u"name");
        const bool isGroupCol = std::find(LGroupCols.begin(), LGroupCols.end(), name) != LGroupCols.end();
        // A group column takes one cell, and the first other visible field takes all columns that
        // are left. With five fields grouped by the first, field 0 has its own cell, field 1 gets
        // colspan 4, and the loop ends at 5.
        const int covered = isGroupCol ? 1 : n - a;
        if (covered > 1)
            attrs += u" colspan=" + Quoted(plat::IntToStr(n - a));
        // The group template comes first; the field's ordinary template is used only if there is
        // none.
        String tmpl = field->GetAttribute(u"group_template");
        if (tmpl.empty())
            tmpl = field->GetAttribute(u"template");
        text += BuildCell(field, tmpl, value, name, Row, String(), attrs);
        // The group's values stay in GroupData until the next header row, so the templates of the
        // rows in between can read them as "group".
        for (const String& c : LGroupCols)
            GroupData->SetAttr(c, RowValue(Row, c));
        a += covered;
    }
    return ParseRowTemplate(text, Row, String(), u"class=\"group\"", String(), true, false);
}

String TDatapacketProcessor::ProcessRow(TQzXMLNode* Row, String& RowAttrs, const String& Detail)
{
    String result;
    RowAttrs.clear();
    String rowClass = Row->GetAttribute(u"class");
    // ROW_CLASS adds to the row's class and does not replace it.
    if (const String& extra = Row->GetAttribute(u"ROW_CLASS"); !extra.empty())
        rowClass = rowClass.empty() ? extra : rowClass + u" " + extra;
    int32_t rowNumber = 0;
    // ROW must hold a whole number to count: 3 adds the class "odd" and row="3"; other text adds
    // neither.
    if (Row->HasAttribute(u"ROW") && plat::TryStrToInt(Row->GetAttribute(u"ROW"), rowNumber)) {
        rowClass += rowNumber % 2 ? u" odd" : u" even";
        RowAttrs += u" row=" + Quoted(plat::IntToStr(rowNumber));
    }
    const int n = Fields->Count();
    if (!Minimize)
        for (int f = 0; f < n; ++f) {
            const String v = FieldValue(Row, f);
            // Only values of 1 to 49 characters are copied to the row tag, which keeps long texts
            // from being written twice.
            if (!v.empty() && v.size() < 50)
                RowAttrs += u" " + FieldDesc[size_t(f)].Name + u"=" + Quoted(EscapeAttributeValue(v));
        }
    if (!rowClass.empty())
        RowAttrs = plat::Trim(RowAttrs + u" class=" + Quoted(EscapeAttributeValue(plat::Trim(rowClass))));
    const String colSpanAll = Row->GetAttribute(u"_colspan");
    const bool totalRow = StartsWith(Row->GetAttribute(u"class"), u"total");
    TQzReportDocument* report = Report();
    const bool designer = report && report->DesignerMode;
    for (int f = 0; f < n; ++f) {
        // This column is still covered by a cell from a row above, so no cell is written and one
        // covered row is counted off.
        if (RowSpans[size_t(f)] >= 1) {
            --RowSpans[size_t(f)];
            continue;
        }
        TQzXMLNode* field = Fields->GetNode(f);
        // Set before the templates below are evaluated, because the variable "field" takes its
        // name from here.
        CurrentField = field;
        if (field->GetAttribute(u"visible") == u"false")
            continue;
        const String& name = FieldDesc[size_t(f)].Name;
        // The raw value is kept beside the escaped one: parsing numbers and dates and comparing
        // rows need the text before escaping.
        const String raw = FieldValue(Row, f);
        String value = field->GetAttribute(u"html") == u"true" ? raw : EscapeHTMLText(raw);
        bool substituted = false;
        // Catches blank text and exactly "0", but not "0.00". Total rows keep their value.
        if ((IsBlank(value) || plat::Trim(value) == u"0") && field->HasAttribute(u"empty") && !totalRow) {
            value = EvalTemplate(field->GetAttribute(u"empty"), Row);
            substituted = true;
        }
        String attrs = u" field=" + Quoted(EscapeAttributeValue(name));
        // Without a header the widths sit on the cells of the first row; with details each row is
        // its own table and needs them again.
        if (NoHeader && (RowNum == 0 || HasDetails()) && field->HasAttribute(u"width"))
            attrs += u" width=" + Quoted(EscapeAttributeValue(field->GetAttribute(u"width")));
        String cls = EvalTemplate(field->GetAttribute(u"class"), Row);
        // A row can style a single cell: for the field AMOUNT the attribute AMOUNT_CLASS is added
        // to the field's class.
        if (const String& extra = Row->GetAttribute(name + u"_CLASS"); !extra.empty())
            cls = plat::Trim(cls + u" " + extra);
        if (field->HasAttribute(u"type") && !Minimize)
            cls = plat::Trim(cls + u" " + field->GetAttribute(u"type"));
        if (!cls.empty())
            attrs += u" class=" + Quoted(EscapeAttributeValue(cls));
        if (field->HasAttribute(u"align"))
            attrs += u" align=" + Quoted(EscapeAttributeValue(EvalTemplate(field->GetAttribute(u"align"), Row)));
        if (field->HasAttribute(u"background")) {
            const String b = EvalTemplate(field->GetAttribute(u"background"), Row);
            if (!b.empty())
                attrs += u" bgcolor=" + Quoted(EscapeAttributeValue(b));
        }
        String format = totalRow ? field->GetAttribute(u"total_format") : String();
        // A replacement from "empty" is not formatted, as it need not be a number or date. A total
        // row falls back to the ordinary format if it has no total_format.
        if (format.empty() && !substituted)
            format = field->GetAttribute(u"format");
        // A total cell that holds the very text of the field's "total" attribute is left as it is,
        // and the designer shows values unformatted.
        if (!format.empty() && !designer && (!totalRow || raw != field->GetAttribute(u"total"))) {
            try {
                // The format may itself be an expression. If evaluating it throws, the value is
                // also left as it was.
                format = EvalTemplate(format, Row);
                const String& type = field->GetAttribute(u"type");
                if (type == u"date" || type == u"datetime") {
                    if (!raw.empty())
                        value = EscapeHTMLText(plat::FormatDateTime(format, StrToDateTimeMask(raw, u"")));
                } else {
                    const String trimmed = plat::Trim(raw);
                    // Text with a colon is read as a duration, other text as a plain number. The
                    // format then decides the output: with "mmm", 0.0625 is multiplied by 1440 and
                    // shown as 90.
                    const double number = trimmed.find(u':') != String::npos ? StrToDuration(trimmed) : FastStrToFloat(trimmed);
                    // The first character of the format tells a number format from a date format.
                    // An empty value stays empty and is not shown as zero.
                    if ((StartsWith(format, u"#") || StartsWith(format, u"-") || StartsWith(format, u"0")) && !raw.empty())
                        value = EscapeHTMLText(plat::Trim(plat::FormatFloat(format, number)));
                    else if (format == u"mmm")
                        value = plat::IntToStr(int64_t(std::nearbyint(number * 1440)));
                    else if (format == u"hhh:nn:ss")
                        value = FormatHours(number);
                    else if (!raw.empty())
                        value = EscapeHTMLText(plat::FormatDateTime(format, number));
                }
            } catch (const plat::Exception&) {
                // A value that is no number or date stays as it is.
            }
        }
        if (field->GetAttribute(u"rowspan") == u"*") {
            int c = RowNum + 1;
            // Raw values are compared, so two rows that merely look alike after formatting are not
            // joined. With equal values in rows 4, 5 and 6, c stops at 7: the cell gets rowspan 3
            // and the next two rows skip this column.
            while (c < Rows->Count() && FieldValue(Rows->GetNode(c), f) == raw)
                ++c;
            if (c - RowNum > 1) {
                RowSpans[size_t(f)] = c - RowNum - 1;
                attrs += u" rowspan=" + Quoted(plat::IntToStr(c - RowNum));
            }
        }
        String cell;
        if (designer) {
            if (Row->GetAttribute(u"type") == u"total")
                cell = u"<td" + attrs + u">" + value + u"</td>";
            else
                cell = u"<td" + attrs + u"><xtemplate>{{" + value + u"}}</xtemplate></td>";
        } else if (totalRow)
            cell = u"<td" + attrs + u">" + value + u"</td>";
        else {
            // Total rows and the designer have been dealt with above, so the field's template and
            // style apply to the remaining rows only.
            const String tmpl = EvalTemplate(field->GetAttribute(u"template"), Row);
            if (field->HasAttribute(u"style"))
                attrs = plat::Trim(attrs + u" style=" + Quoted(EscapeAttributeValue(EvalTemplate(field->GetAttribute(u"style"), Row))));
            // A row with _colspan="*" shows one cell: the first one written takes the width of all
            // fields and the loop then stops.
            if (colSpanAll == u"*")
                attrs += u" colspan=" + Quoted(plat::IntToStr(n));
            cell = BuildCell(field, tmpl, value, field->GetAttribute(u"name"), Row, Detail, attrs);
        }
        result += cell;
        if (colSpanAll == u"*")
            break;
    }
    return result;
}

String TDatapacketProcessor::BuildCell(TQzXMLNode* Field, const String& Template, const String& Value,
    const String& FieldName, TQzXMLNode* Row, const String& Detail, const String& Attrs)
{
    String text = Value;
    if (!Template.empty()) {
        // Row values reach the markup escaped; the cell value is escaped
        // already unless the field is html.
        String v = Value;
        if (Field->GetAttribute(u"html") != u"true") {
            // The template may place the value inside a quoted attribute, where a bare quote would
            // end it. Fields marked as html keep their quotes, since these belong to their markup.
            ReplaceAll(v, u"\"", u"&quot;");
            ReplaceAll(v, u"'", u"&#39;");
        }
        text = FillFieldTemplate(Template, Row, v, FieldName);
    }
    if (TQzXMLNode* cellNode = Field->NodebyName(u"template-cell")) {
        auto t = NodetoTemplate(cellNode, u"{{{value}}}", u"<td {{{attributes}}}>", u"</td>");
        t->SetVariable(u".", Row);
        t->SetVariable(u"row", Row);
        if (TQzReportDocument* report = Report())
            for (const auto& [name, node] : report->Vars)
                t->SetVariable(name, node);
        // These three names are working space on the row: every cell with its own template
        // overwrites them, so a column should not be called "detail", "value" or "attributes".
        Row->SetAttr(u"detail", Detail);
        Row->SetAttr(u"value", text);
        Row->SetAttr(u"attributes", Attrs);
        t->Context().IndexVar = RowNum;
        t->Context().IndexCount = Rows ? Rows->Count() : 0;
        text = t->Render();
        if (text.find(u"<detail") != String::npos) {
            // A report of its own, whose detail elements are data packets.
            ReplaceAll(text, u"<detail", u"<datapacket");
            ReplaceAll(text, u"</detail>", u"</datapacket>");
            // The nested report has none of this report's settings, so it is given the packet's
            // adapter and, if there is a report, its script trust before it renders.
            auto nested = TQzReportDocument::CreatefromString(text);
            nested->SQLAdapter = Adapter;
            if (TQzReportDocument* report = Report())
                nested->ScriptTrust = report->ScriptTrust;
            text = nested->Render();
        }
        // No further td is added here: the wrapper passed to NodetoTemplate has it, and a custom
        // template writes its own.
        return text;
    }
    return u"<td " + Attrs + u">" + text + u"</td>";
}

String TDatapacketProcessor::ParseRowTemplate(const String& RowText, TQzXMLNode* RN, const String& TableAttrs,
    const String& RowAttrs, const String& Detail, bool IsGroup, bool IsTotals)
{
    std::unique_ptr<TQzTemplate>& t = RowTemplateFor(IsGroup, IsTotals);
    // The parts are handed over as attributes of the row, which is the template's "." object, so
    // they are overwritten each time the row is rendered.
    RN->SetAttr(u"_text", RowText);
    RN->SetAttr(u"tableattributes", TableAttrs);
    RN->SetAttr(u"attributes", RowAttrs);
    RN->SetAttr(u"detail", Detail);
    // Each master row opens its own table when there are details, so the header is made again for
    // every row.
    if (HasDetails() && !NoHeader)
        RN->SetAttr(u"header", GenerateHeader());
    t->SetVariable(u".", RN);
    t->SetVariable(u"row", RN);
    // GroupData is null until the first group header row has been written, so a packet without
    // groups passes null.
    t->SetVariable(u"group", GroupData.get());
    const String r = t->Render();
    // From here on "_text" holds the complete row and no longer just its cells.
    RN->SetAttr(u"_text", r);
    return r;
}

String TDatapacketProcessor::ParseTableTemplate(const String& Body, const String& Attrs, const String& Header, const String& Footer)
{
    // Without a row set there is no table at all, while an empty row set still gives a table with
    // its header.
    if (!Rows)
        return String();
    Rows->SetAttr(u"body", Body);
    Rows->SetAttr(u"header", Header);
    Rows->SetAttr(u"footer", Footer);
    Rows->SetAttr(u"attributes", Attrs);
    if (!TableTemplate) {
        // The rows are complete tables when there are details, so the default then adds no outer
        // table and leaves the header out.
        const bool details = HasDetails();
        TableTemplate = NodetoTemplate(Packet->NodebyName(u"template-table"),
            details ? u"{{{body}}}{{{footer}}}"
                    : u"<thead>{{{header}}}</thead>\r\n<tbody>{{{body}}}</tbody>\r\n<tfoot>{{{footer}}}</tfoot>",
            details ? u"" : u"<table {{{attributes}}}>", details ? u"" : u"</table>");
    }
    // The check covers a master whose rows are missing or fewer than its index; the variable is
    // then not set on this call.
    if (Master && Master->Rows && Master->RowNum < Master->Rows->Count())
        TableTemplate->SetVariable(u"master", Master->Rows->GetNode(Master->RowNum));
    // Set on every call because the template is kept while a reload of the packet replaces Rows.
    TableTemplate->SetVariable(u".", Rows);
    TableTemplate->SetVariable(u"rows", Rows);
    TableTemplate->SetVariable(u"fields", Fields);
    return TableTemplate->Render();
}

void TDatapacketProcessor::ProcessTotals()
{
    // A new list for each load, so the totals of a detail packet do not carry over from one master
    // row to the next. The group columns are passed along with the rows.
    Totals = std::make_unique<TTotalList>(this);
    Totals->Calculate(Fields, Rows, Meta, nullptr, &LGroupCols, false);
}

} // namespace qz
