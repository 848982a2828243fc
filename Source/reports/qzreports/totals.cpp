/*
 * Computes column totals over the rows of a data packet and writes them back as extra rows among
 * the data. Calculate walks the rows once: AddRow feeds two parallel sets of records, one for the
 * current group and one for the whole packet, and InsertTotals turns a set into rows when a group
 * or the packet ends. XRecs selects the set being read, so the same code serves group and grand
 * totals. The free functions at the top convert durations and figures to and from text and fill
 * small markup templates.
 */
#include "qzreports/totals.h"

#include <cmath>

#include "platform/text/datetimetext.h"
#include "platform/text/numfmt.h"
#include "qzreports/datapacket.h"
#include "qzutils/datetimemask.h"
#include "qzutils/numutils.h"

namespace qz {

using plat::String;
using plat::StringView;

namespace {

// The distinct values ignore letter case; most are ASCII, folded without
// the Unicode tables.
String FoldCase(const String& S)
{
    for (char16_t c : S)
        if (c >= 0x80)
            return plat::LowerCase(S);
    return plat::LowerCaseASCII(S);
}

} // namespace

// Covers both text and attribute values in either kind of quotes. Input that is already escaped is
// escaped again: "&lt;" becomes "&amp;lt;".
String EscapeQuoted(const String& S)
{
    String r;
    r.reserve(S.size());
    for (char16_t c : S)
        switch (c) {
        case u'&':
            r += u"&amp;";
            break;
        case u'<':
            r += u"&lt;";
            break;
        case u'>':
            r += u"&gt;";
            break;
        case u'"':
            r += u"&quot;";
            break;
        case u'\'':
            r += u"&#39;";
            break;
        default:
            r += c;
        }
    return r;
}

// Replaces "#" by Value and "@name@" by the row's attribute, so "@ID@: #" with ID="7" and Value
// "x" gives "7: x". Attributes are escaped here, while Value and FieldName go in as given.
// Inserted text is not scanned again, because the loop runs over Template alone.
String FillFieldTemplate(StringView Template, const TQzXMLNode* Row, const String& Value, const String& FieldName)
{
    String r;
    r.reserve(Template.size() + Value.size());
    for (size_t i = 0; i < Template.size(); ++i) {
        const char16_t c = Template[i];
        if (c == u'#') {
            r += Value;
            continue;
        }
        if (c == u'@') {
            const size_t end = Template.find(u'@', i + 1);
            // An empty "@@" or an unknown name keeps its first "@" as plain text and scanning
            // resumes right behind it. With ID="7", "a@b@ID@" therefore gives "a@b7".
            if (end != StringView::npos && end > i + 1) {
                const String name(Template.substr(i + 1, end - i - 1));
                const String lower = plat::LowerCaseASCII(name);
                // The name as written wins over its lower-case form, and both win over the
                // reserved name FIELD below.
                if (Row->HasAttribute(name) || Row->HasAttribute(lower)) {
                    r += EscapeQuoted(Row->HasAttribute(name) ? Row->GetAttribute(name) : Row->GetAttribute(lower));
                    i = end;
                    continue;
                }
                if (name == u"FIELD") {
                    r += FieldName;
                    i = end;
                    continue;
                }
            }
        }
        r += c;
    }
    return r;
}

String TotalFigureText(double Value)
{
    return plat::FormatFloatPattern(u"0.####", Value);
}

// Value is in days and hours do not wrap at 24: 1.5 gives "36:00:00" and -0.25 gives "-06:00:00".
// Rounding to whole seconds comes before the split and the sign test, so a tiny negative value
// prints without a minus.
String FormatHours(double Value)
{
    const double seconds = std::nearbyint(Value * 86400.0);
    const bool negative = seconds < 0;
    const int64_t s = int64_t(std::fabs(seconds));
    String r = negative ? u"-" : u"";
    const auto two = [&r](int64_t v) {
        if (v < 10)
            r += u'0';
        r += plat::IntToStr(v);
    };
    two(s / 3600);
    r += u':';
    two(s / 60 % 60);
    r += u':';
    two(s % 60);
    return r;
}

// The result is in days. A text of 19 characters is read as a date with time, its mask chosen by a
// "-" at position 4.
double StrToDuration(StringView S)
{
    if (S.size() == 19)
        return StrToDateTimeMask(S, S.find(u'-') == 4 ? u"yyyy-mm-dd hh:nn:ss" : u"dd.mm.yyyy hh:nn:ss");
    const size_t colon = S.find(u':');
    if (colon == StringView::npos)
        return plat::StrToTime(S);
    StringView hours = S.substr(0, colon);
    while (!hours.empty() && hours[0] == u'0')
        hours.remove_prefix(1);
    const int h = hours.empty() ? 0 : plat::StrToInt(hours);
    // Hours are added separately so that they may exceed 23: "36:30:00" is 00:30:00 plus 36/24,
    // about 1.5208. Hours made of zeros alone were stripped to nothing and count as 0.
    return plat::StrToTime(u"00" + String(S.substr(colon))) + h / 24.0;
}

// Appends records and does not shrink or reset the list, hence the Clear calls before it in Init
// and ResetGroup.
void TTotalRecs::SetLength(int ALength)
{
    for (int i = 0; i < ALength; ++i)
        FRecs.push_back(std::make_unique<TTotalRec>());
}

TTotalList::TTotalList(TDatapacketProcessor* ADP)
    : DP(ADP)
{
}

// Field index f must mean the same column in AFields, in both record sets and in DP->FieldDesc.
// The group columns are copied, so the caller's vector need not outlive the call.
void TTotalList::Init(TQzXMLNode* AFields, TQzXMLNode* ARows, TQzXMLNode* AMeta, const std::vector<String>* AGroupCols)
{
    Fields = AFields;
    Rows = ARows;
    Meta = AMeta;
    if (AGroupCols && !AGroupCols->empty())
        LGroupCols = std::make_unique<std::vector<String>>(*AGroupCols);
    FirstRow = true;
    GRecs.Clear();
    AllRecs.Clear();
    GRecs.SetLength(Fields->Count());
    AllRecs.SetLength(Fields->Count());
    // The whole-packet records alone get a set of distinct values; TotalValue reads it from there
    // whichever set XRecs selects.
    for (int i = 0; i < AllRecs.Count(); ++i)
        AllRecs.GetRec(i).List = std::make_unique<std::unordered_set<String>>();
    XRecs = &GRecs;
}

// Two columns with values x and y give "|x|y". With group columns the key is never empty, so the
// first row always differs from the empty starting key in Calculate.
String TTotalList::GroupKey(int Index) const
{
    String key;
    TQzXMLNode* row = Rows->GetNode(Index);
    if (LGroupCols)
        for (const String& c : *LGroupCols)
            key += u"|" + RowValue(row, c);
    return key;
}

// AllRecs and AllCount are left alone, so the grand totals keep running across groups.
void TTotalList::ResetGroup()
{
    GRecs.Clear();
    GRecs.SetLength(Fields->Count());
    FirstRow = true;
    Count = 0;
}

void TTotalList::AddRow(int Index)
{
    TQzXMLNode* row = Rows->GetNode(Index);
    for (int f = 0; f < Fields->Count(); ++f) {
        const String v = plat::Trim(DP->FieldValue(row, f));
        TTotalRec& g = GRecs.GetRec(f);
        TTotalRec& a = AllRecs.GetRec(f);
        // Happens before the numeric checks, so text columns can be counted as distinct values
        // too.
        if (!v.empty())
            a.List->insert(FoldCase(v));
        // Incorrect stays set until ResetGroup or Init makes new records; further values of the
        // column are then skipped.
        if (v.empty() || g.Incorrect)
            continue;
        try {
            double n = 0, r = 0;
            if (v.find(u':') == String::npos) {
                const char16_t c = v[0];
                if (!(c == u'-' || c == u'.' || (c >= u'0' && c <= u'9'))) {
                    g.Incorrect = true;
                    continue;
                }
                n = FastStrToFloat(v);
                r = n;
                // n keeps the exact value and r the value at the field's precision. Three rows of
                // 0.333 at precision 2 give vSum 0.999 but vRoundSum 0.99; InsertTotals later
                // reconciles the two.
                const TDatapacketFieldDesc& d = DP->FieldDesc[size_t(f)];
                if (d.HasPrecision)
                    r = FastStrToFloat(plat::FormatFloatPattern(u"0." + String(size_t(std::max(0, d.Precision)), u'#'), n));
            } else {
                // Accepts at most "hh:nn:ss"; a longer text, such as a date with time, marks the
                // column as not summable. Times are summed as fractions of a day, and ColType 1
                // makes FigureText print them as hours.
                if (v.size() > 8 || v[0] < u'0' || v[0] > u'9') {
                    g.Incorrect = true;
                    continue;
                }
                n = plat::StrToTime(v);
                r = n;
                g.ColType = 1;
                a.ColType = 1;
            }
            if (FirstRow || n > g.vMax)
                g.vMax = n;
            if (FirstRow || n < g.vMin)
                g.vMin = n;
            g.vRoundSum += r;
            g.vSum += n;
            if (AllCount == 0 || n > a.vMax)
                a.vMax = n;
            if (AllCount == 0 || n < a.vMin)
                a.vMin = n;
            a.vRoundSum += r;
            a.vSum += n;
        } catch (const plat::Exception&) {
            g.Incorrect = true;
        }
    }
    ++Count;
    ++AllCount;
    FirstRow = false;
}

double TTotalList::TotalValue(int FieldIndex, StringView TotalType)
{
    TTotalRec& r = XRecs->GetRec(FieldIndex);
    if (TotalType == u"sum")
        return r.vSum;
    if (TotalType == u"max")
        return r.vMax;
    if (TotalType == u"min")
        return r.vMin;
    // Divides by the rows counted, those with an empty value included: 4, empty and 8 give 12 / 3
    // = 4.
    if (TotalType == u"avg")
        return Count > 0 ? r.vSum / Count : 0;
    if (TotalType == u"count(*)")
        return Count;
    if (TotalType == u"count(distinct)")
        return double(AllRecs.GetRec(FieldIndex).List->size());
    return 0;
}

namespace {

bool IsFigureKind(StringView K)
{
    return K == u"sum" || K == u"max" || K == u"min" || K == u"avg" || K == u"count(*)" || K == u"count(distinct)";
}

} // namespace

// A kind that names no figure is a label and comes back unchanged.
String TTotalList::TotalStringValue(int FieldIndex, const String& TotalType)
{
    if (!IsFigureKind(TotalType))
        return TotalType;
    return FigureText(FieldIndex, TotalType);
}

String TTotalList::FigureText(int FieldIndex, StringView Kind)
{
    const double v = Kind.starts_with(u"=") ? 0 : TotalValue(FieldIndex, Kind);
    // Counts are numbers even in a time column.
    if (XRecs->GetRec(FieldIndex).ColType == 1 && !Kind.starts_with(u"count") && !Kind.starts_with(u"="))
        return FormatHours(v);
    return TotalFigureText(v);
}

// Returns 0 before Init has run and for an unknown field. The upper-cased name is compared
// exactly, so the fields' "name" attributes must be in upper case to match.
double TTotalList::Totals(const String& FieldName, const String& TotalType)
{
    if (!Fields)
        return 0;
    const String upper = plat::UpperCase(FieldName);
    for (int i = 0; i < Fields->Count() && i < XRecs->Count(); ++i)
        if (Fields->GetNode(i)->GetAttribute(u"name") == upper)
            return TotalValue(i, TotalType);
    return 0;
}

// Inserts the total rows at Index and returns how many, so that Calculate can move its own index
// past them.
int TTotalList::InsertTotals(int Index, StringView Name, const String& Value)
{
    const int start = Index;
    if (Index == Rows->Count()) {
        for (int f = 0; f < Fields->Count(); ++f) {
            TQzXMLNode* field = Fields->GetNode(f);
            const TDatapacketFieldDesc& d = DP->FieldDesc[size_t(f)];
            if (field->GetAttribute(u"visible") == u"false" || !d.HasPrecision)
                continue;
            TTotalRec& x = XRecs->GetRec(f);
            if (field->GetAttribute(u"correctsum") != u"1") {
                // Without "correctsum" the total becomes the sum of the rounded values, so it
                // agrees with the figures shown in the rows.
                x.vSum = x.vRoundSum;
                continue;
            }
            const String pattern = u"0." + String(size_t(std::max(0, d.Precision)), u'#');
            // Whole ten-thousandths make the comparison below exact, free of floating-point noise.
            const auto scaled = [&](double v) {
                return int64_t(std::nearbyint(FastStrToFloat(plat::FormatFloatPattern(pattern, v)) * 10000));
            };
            const int64_t D = scaled(x.vSum), E = scaled(x.vRoundSum);
            if (D == E)
                continue;
            // With "correctsum" the total stays exact and the last non-zero row absorbs the
            // difference. For three rows of 0.333 at precision 2, D is 10000 and E is 9900, so the
            // last row becomes 0.343, shown as 0.34, and 0.33 + 0.33 + 0.34 gives 1. This changes
            // the row data itself.
            for (int i = Rows->Count() - 1; i >= 0; --i) {
                TQzXMLNode* row = Rows->GetNode(i);
                const double v = FastStrToFloat(plat::Trim(DP->FieldValue(row, f)));
                if (v == 0)
                    continue;
                row->SetAttr(d.Name, plat::FormatFloatPattern(pattern, (v * 10000 + double(D - E)) / 10000));
                break;
            }
        }
    }
    // One row is made for "total", then "total2", "total3" and so on. The first number that no
    // field uses ends the loop, so a gap hides the later ones.
    for (int k = 1;; ++k) {
        const String kindAttr = k == 1 ? String(u"total") : u"total" + plat::IntToStr(k);
        bool any = false;
        for (int f = 0; f < Fields->Count() && !any; ++f)
            any = !Fields->GetNode(f)->GetAttribute(kindAttr).empty();
        if (!any)
            break;
        auto row = std::make_unique<TQzXMLNode>(u"<R class=\"total" + (k > 1 ? plat::IntToStr(k) : String()) + u"\"/>");
        row->SetAttr(u"type", Value);
        for (int f = 0; f < Fields->Count(); ++f) {
            TQzXMLNode* field = Fields->GetNode(f);
            String kind;
            // The attribute called Name, such as "total_all", takes precedence over the numbered
            // one.
            if (!Name.empty())
                kind = field->GetAttribute(Name);
            if (kind.empty())
                kind = field->GetAttribute(kindAttr);
            if (kind.empty())
                continue;
            const String text = IsFigureKind(kind) || kind.starts_with(u"=") ? FigureText(f, kind) : kind;
            const String& name = DP->FieldDesc[size_t(f)].Name;
            row->SetAttr(name, text);
            // TotalNode receives the same values; with several total rows a later one overwrites
            // an earlier one.
            if (TotalNode)
                TotalNode->SetAttr(name, text);
        }
        Rows->InsertNode(Index, row.release());
        ++Index;
    }
    return Index - start;
}

void TTotalList::Calculate(TQzXMLNode* AFields, TQzXMLNode* ARows, TQzXMLNode* AMeta, TQzXMLNode* ATotalNode,
    const std::vector<String>* AGroupCols, bool HeaderTotals)
{
    if (!ARows)
        return;
    Init(AFields, ARows, AMeta, AGroupCols);
    HasTotals = false;
    for (int f = 0; f < Fields->Count() && !HasTotals; ++f) {
        TQzXMLNode* field = Fields->GetNode(f);
        // An action starting with "%" also needs the sums, so it switches the accumulation on even
        // when no field asks for a total row.
        HasTotals = !field->GetAttribute(u"total").empty() || field->GetAttribute(u"action").starts_with(u"%");
    }
    if (!HasTotals)
        return;
    TotalNode = ATotalNode;
    const String types = Meta->GetAttribute(u"totaltypes");
    int start = 0;
    String prevKey;
    // The row count is read afresh on each pass because total rows are inserted during the walk.
    for (int i = 0; i < Rows->Count(); ++i) {
        if (LGroupCols) {
            const String key = GroupKey(i);
            if (key != prevKey) {
                prevKey = key;
                if (i > 0) {
                    // Closes the previous group when the key changes. For rows A, A, B and one
                    // total row, i goes from 2 to 3 and still points at B, whether the total went
                    // in before B or, with HeaderTotals, before the first A.
                    i += InsertTotals(HeaderTotals ? start : i, u"", u"group_totals");
                    ResetGroup();
                    start = i;
                }
            }
        }
        TQzXMLNode* row = Rows->GetNode(i);
        const String& type = row->GetAttribute(u"TYPE");
        // "totaltypes" is compared as a whole, not as a list. Rows of type "group" are never
        // added.
        if (!types.empty() && type != types)
            continue;
        if (type != u"group")
            AddRow(i);
    }
    if (Meta->GetAttribute(u"totals") != u"false") {
        // The loop closes a group when the next one begins, so the last group is closed here.
        if (LGroupCols) {
            InsertTotals(HeaderTotals ? start : Rows->Count(), u"", u"group_totals");
            ResetGroup();
        } else
            InsertTotals(Rows->Count(), u"", u"");
    }
    if (Meta->GetAttribute(u"alltotals") == u"true") {
        // InsertTotals and TotalValue read through XRecs and Count, so switching both makes the
        // same code produce grand totals.
        XRecs = &AllRecs;
        Count = AllCount;
        InsertTotals(Rows->Count(), u"total_all", u"");
        if (Rows->Count() > 0)
            Rows->GetNode(Rows->Count() - 1)->SetAttr(u"class", u"total_all");
    }
}

} // namespace qz
