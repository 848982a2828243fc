// The cross-table step of loading a packet.

#include <algorithm>
#include <functional>

#include "htmlpars/text/escaping.h"
#include "qzreports/datapacket.h"
#include "qzreports/totals.h"
#include "qzutils/numutils.h"

namespace qz {

using plat::String;
using plat::StringView;

namespace {

// The name of a value column: "F" and the column's key or number.
String FieldName(StringView Column)
{
    // Values are stored as row attributes, and an XML name cannot begin with a digit, so column 3
    // becomes F3.
    String name = u"F";
    name += Column;
    return name;
}

std::vector<String> KeyColumns(TQzXMLNode* Fields)
{
    std::vector<String> r;
    for (int i = 0; i < Fields->Count(); ++i) {
        const String& name = Fields->GetNode(i)->GetAttribute(u"name");
        if (name != u"*")
            r.push_back(name);
    }
    return r;
}

TQzXMLNode* StarField(TQzXMLNode* Fields)
{
    return Fields->NodebyAttr(u"name", u"*");
}

// A new field made from the "*" field's markup.
TQzXMLNode* AddStarCopy(TQzXMLNode* Fields, TQzXMLNode* Star)
{
    // Serialising and parsing gives an independent copy with the star's current attributes, so
    // changes meant for all columns must be made to the star before copying.
    return Fields->AddNode(new TQzXMLNode(Star->XML()));
}

} // namespace

String TDatapacketProcessor::ApplyFieldTemplate(const String& Template, const String& Value, TQzXMLNode* Row)
{
    return FillFieldTemplate(Template, Row, EscapeQuoted(Value), String());
}

void TDatapacketProcessor::Transform()
{
    const String& transform = Meta->GetAttribute(u"transform");
    if (transform.empty())
        return;
    // "1-12" makes the columns 1 to 12, while "region,year" makes columns from the values found in
    // the rows. Any dash selects the first form, even one inside a name.
    const size_t dash = transform.find(u'-');
    if (dash != String::npos)
        CrossTabRange(plat::StrToInt(plat::Trim(transform.substr(0, dash))),
            plat::StrToInt(plat::Trim(transform.substr(dash + 1))));
    else
        CrossTabValues(transform);
}

// Rows with the same key collapse into the first of their run: Column
// gives the column number of a row's value.
void TDatapacketProcessor::CollapseCrossRows(const std::vector<String>& KeyCols, const String& Template,
    const std::function<String(TQzXMLNode*)>& Column)
{
    TTotalList keys(this);
    keys.Init(Fields, Rows, Meta, &KeyCols);
    int start = 0;
    // Needs at least one row, which both callers check before coming here.
    String prevKey = keys.GroupKey(0);
    // j moves on just past the first row of a run; later rows are merged and deleted, so the next
    // one slides into place j. With keys A, A, B, row 1 is merged into row 0, then B moves to 1
    // and starts a new run. Equal keys that are not neighbours stay separate rows.
    for (int j = 0; j < Rows->Count();) {
        const String key = keys.GroupKey(j);
        if (key != prevKey) {
            start = j;
            prevKey = key;
        }
        TQzXMLNode* row = Rows->GetNode(j);
        String v = row->HasAttribute(u"VALUE") || row->HasAttribute(u"value") ? RowValue(row, u"VALUE") : RowValue(row, u"VALUE_");
        if (!Template.empty())
            v = ApplyFieldTemplate(Template, v, row);
        // A later row with the same key and column overwrites the earlier value. Value and column
        // are read before the row is deleted below.
        Rows->GetNode(start)->SetAttr(FieldName(Column(row)), v);
        if (j == start)
            ++j;
        else
            Rows->Delete(j);
    }
}

// The "*" field's template, moved out of the field: the columns show its
// result as it stands, and it is not applied twice.
static String TakeStarTemplate(TQzXMLNode* Star)
{
    // Copied, because the attribute is cleared next. Callers run this before adding columns, so
    // the copies inherit the empty template and the html mark.
    const String t = Star->GetAttribute(u"template");
    if (!t.empty()) {
        Star->SetAttr(u"template", u"");
        Star->SetAttr(u"html", u"true");
    }
    return t;
}

void TDatapacketProcessor::CrossTabRange(int From, int To)
{
    if (!Rows || Rows->Count() == 0)
        return;
    const std::vector<String> keyCols = KeyColumns(Fields);
    TQzXMLNode* star = StarField(Fields);
    if (!star)
        return;
    const String tmpl = TakeStarTemplate(star);
    // A row with FIELD 3 and VALUE 10 sets F3 to 10 on the first row of its run. Nothing is sorted
    // here, so rows with equal keys must already be neighbours.
    CollapseCrossRows(keyCols, tmpl, [](TQzXMLNode* R) { return RowValue(R, u"FIELD"); });
    // The columns depend on the range alone. A FIELD outside it stays on the row but gets no
    // column and no share in FTOTAL; From greater than To adds no columns.
    for (int i = From; i <= To; ++i) {
        TQzXMLNode* f = AddStarCopy(Fields, star);
        f->SetAttr(u"name", FieldName(plat::IntToStr(i)));
        if (!f->HasAttribute(u"caption"))
            f->SetAttr(u"caption", plat::IntToStr(i));
        f->SetAttr(u"crossvalue", plat::IntToStr(i));
        f->SetAttr(u"type", u"float");
    }
    if (star->HasAttribute(u"total")) {
        TQzXMLNode* first = Fields->GetNode(0);
        TQzXMLNode* f = AddStarCopy(Fields, star);
        f->SetAttr(u"name", u"FTOTAL");
        const String& caption = first->GetAttribute(u"total");
        f->SetAttr(u"caption", caption.empty() ? first->GetAttribute(u"Total") : caption);
        f->SetAttr(u"class", u"total");
        f->SetAttr(u"type", u"float");
    }
    for (int i = 0; i < Rows->Count(); ++i) {
        TQzXMLNode* row = Rows->GetNode(i);
        row->SetAttr(u"ROW", plat::IntToStr(i));
        double sum = 0;
        for (int k = From; k <= To; ++k)
            sum += FastStrToFloat(row->GetAttribute(FieldName(plat::IntToStr(k))));
        row->SetAttr(u"FTOTAL", plat::FloatToStr(sum));
    }
    Fields->Delete(Fields->Nodes().IndexOf(star));
}

void TDatapacketProcessor::CrossTabValues(const String& Names)
{
    if (!Rows || Rows->Count() == 0)
        return;
    const std::vector<String> keyCols = KeyColumns(Fields);
    // CollapseCrossRows merges neighbours only, so equal keys are brought together first; a
    // groupsort of "false" keeps the packet's own order.
    if (Meta->GetAttribute(u"groupsort") != u"false" && !keyCols.empty()) {
        // By the names the rows carry (exact, else lower-cased).
        String joined;
        TQzXMLNode* first = Rows->GetNode(0);
        for (const String& k : keyCols)
            joined += (joined.empty() ? u"" : u",") + (first->HasAttribute(k) ? k : plat::LowerCaseASCII(k));
        Rows->Nodes().SortbyAttr(joined, TQzSortCompareType::scCaseSensitive, true);
    }
    std::vector<String> crossNames;
    for (size_t start = 0; start <= Names.size();) {
        const size_t comma = std::min(Names.find(u',', start), Names.size());
        const String n = plat::Trim(StringView(Names).substr(start, comma - start));
        if (!n.empty())
            crossNames.push_back(n);
        start = comma + 1;
    }
    // Each name's distinct values (the empty one included), sorted with
    // letter case ignored.
    std::vector<std::vector<String>> values(crossNames.size());
    const auto less = [](const String& A, const String& B) { return plat::CompareText(A, B) < 0; };
    // Collected while all rows are still there, because collapsing deletes rows and their values
    // with them.
    for (size_t n = 0; n < crossNames.size(); ++n) {
        auto& list = values[n];
        for (int i = 0; i < Rows->Count(); ++i)
            list.push_back(RowValue(Rows->GetNode(i), crossNames[n]));
        std::stable_sort(list.begin(), list.end(), less);
        list.erase(std::unique(list.begin(), list.end(), [](const String& A, const String& B) { return plat::SameText(A, B); }),
            list.end());
    }
    std::vector<int> mult(crossNames.size(), 1);
    // Columns are numbered with the last name running fastest. With 2 regions and 3 years mult is
    // 3 and 1, so the second region (1) and the third year (2) give 1 * 3 + 2 = 5, the last of
    // columns 0 to 5.
    for (size_t n = crossNames.size(); n-- > 1;)
        mult[n - 1] = int(values[n].size()) * mult[n];
    TQzXMLNode* star = StarField(Fields);
    if (!star || crossNames.empty())
        return;
    const String tmpl = TakeStarTemplate(star);
    CollapseCrossRows(keyCols, tmpl, [&](TQzXMLNode* R) {
        int column = 0;
        for (size_t n = 0; n < crossNames.size(); ++n) {
            const String& v = RowValue(R, crossNames[n]);
            // The search lands on the value's own place, since the lists were collected from these
            // same rows and sorted with the same comparison. North and north share a column.
            const auto it = std::lower_bound(values[n].begin(), values[n].end(), v, less);
            column += int(it - values[n].begin()) * mult[n];
        }
        return plat::IntToStr(column);
    });
    int columns = 0;
    // Adds a field for every combination, also those no row has, with captions such as North|2023.
    // The numbering must match the one used while collapsing, or headers and values would no
    // longer belong together.
    const std::function<void(size_t, int, const String&)> addColumns = [&](size_t Level, int Base, const String& Caption) {
        for (size_t i = 0; i < values[Level].size(); ++i) {
            // Captions are markup of the header: data values in them are
            // escaped.
            const String value = EscapeHTMLText(values[Level][i]);
            const String caption = Level == 0 ? value : Caption + u"|" + value;
            const int column = Base + int(i) * mult[Level];
            if (Level + 1 < crossNames.size()) {
                addColumns(Level + 1, column, caption);
                continue;
            }
            TQzXMLNode* f = AddStarCopy(Fields, star);
            f->SetAttr(u"name", FieldName(plat::IntToStr(column)));
            if (!f->HasAttribute(u"caption"))
                f->SetAttr(u"caption", caption.empty() ? String(u" ") : caption);
            f->SetAttr(u"crossvalue", caption);
            f->SetAttr(u"type", u"float");
            columns = std::max(columns, column + 1);
        }
    };
    addColumns(0, 0, String());
    const String& combine = star->GetAttribute(u"totalcolumn");
    // A totalcolumn of "false" leaves out the column, though the rows below still get FTOTAL, as a
    // sum.
    if (star->HasAttribute(u"total") && combine != u"false") {
        TQzXMLNode* f = AddStarCopy(Fields, star);
        f->SetAttr(u"name", u"FTOTAL");
        f->SetAttr(u"caption", Fields->GetNode(0)->GetAttribute(u"total"));
        f->SetAttr(u"class", u"total");
        f->SetAttr(u"type", u"float");
    }
    for (int i = 0; i < Rows->Count(); ++i) {
        TQzXMLNode* row = Rows->GetNode(i);
        row->SetAttr(u"ROW", plat::IntToStr(i));
        double total = 0;
        for (int k = 0; k < columns; ++k) {
            const double v = FastStrToFloat(row->GetAttribute(FieldName(plat::IntToStr(k))));
            // The first column sets the start value, so the maximum of -5 and -2 is -2 and not a 0
            // that no cell holds.
            if (k == 0)
                total = v;
            else if (combine == u"max")
                total = std::max(total, v);
            else if (combine == u"min")
                total = std::min(total, v);
            else
                total += v;
        }
        row->SetAttr(u"FTOTAL", plat::FloatToStr(total));
    }
    // combine refers to an attribute of the star, so the star is deleted after the row loop has
    // finished with it.
    Fields->Delete(Fields->Nodes().IndexOf(star));
}

} // namespace qz
