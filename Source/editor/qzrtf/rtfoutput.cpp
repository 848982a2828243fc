// Lists, tables and the writing of finished paragraphs.

#include <algorithm>
#include <cmath>

#include "htmlpars/text/escaping.h"
#include "qzrtf/rtfparser.h"
#include "qzutils/numutils.h"

namespace qz {

using plat::String;
using plat::StringView;

// Value is clamped to the levels present: with three levels, -1 gives the first and 7 the last.
// Null comes back only when there are no levels at all, so a caller must test for it or have ruled
// that out.
const TRTFListLevel* TRTFListStyle::Level(int Value) const
{
    if (Levels.empty())
        return nullptr;
    if (Value < 0)
        Value = 0;
    return &Levels[std::min(size_t(Value), Levels.size() - 1)];
}

plat::String TRTFPara::CSSListType() const
{
    // Several source numbers share one marker. A number without a case gets no marker, and that
    // includes the 255 which Advance stores when it finds no level.
    switch (ListStartType) {
    case 0:
    case 5:
    case 18:
    case 57: return u"decimal";
    case 1: return u"upper-roman";
    case 2: return u"lower-roman";
    case 3:
    case 6:
    case 7:
    case 22:
    case 59:
    case 61: return u"upper-alpha";
    case 4:
    case 58:
    case 60: return u"lower-alpha";
    case 23: return u"disc";
    default: return u"none";
    }
}

// The column grid -------------------------------------------------------------

void TOfficeTable::AddColPos(double Value)
{
    // Cols stay sorted: the first position at least Value - 2 tells whether
    // one lies within 2 pixels, and the insertion point follows from it.
    const auto near = std::lower_bound(Cols.begin(), Cols.end(), Value - 2);
    // With Cols at 0 and 100, a Value of 101.5 finds 100 within reach and adds nothing, while 103
    // becomes a column of its own. Cells whose edges differ by rounding thus share a column.
    if (near != Cols.end() && *near <= Value + 2)
        return;
    Cols.insert(std::upper_bound(Cols.begin(), Cols.end(), Value), Value);
}

TOfficeTable::TRow& TOfficeTable::AddRow()
{
    Rows.emplace_back();
    return Rows.back();
}

// Finds the column where a cell starts and how many columns it covers. With Cols at 0, 50, 100 and
// 150, a cell at 50 that is 100 wide starts at index 1; its end matches index 3, so the span is 2.
// A start that matches no column yields the last index, and an end that matches none leaves the
// span at 1.
void TOfficeTable::GetColIndex(double AColPos, double AWidth, int& AColIndex, int& AColSpan) const
{
    AColSpan = 1;
    const auto near = std::lower_bound(Cols.begin(), Cols.end(), AColPos - 2);
    if (near == Cols.end() || *near > AColPos + 2) {
        AColIndex = int(Cols.size()) - 1;
        return;
    }
    AColIndex = int(near - Cols.begin());
    const double end = AColPos + AWidth;
    const auto close = std::upper_bound(near + 1, Cols.end(), end - 2);
    if (close != Cols.end() && *close < end + 2)
        AColSpan = int(close - Cols.begin()) - AColIndex;
}

// Walks the row by adding up spans, so every ColSpan must be set before the call. In a row with
// spans 2 and 1, column 2 is the second cell. If no cell starts at the column, the row's last cell
// is returned; a row out of range or without cells gives null.
const TOfficeTable::TCell* TOfficeTable::CellAt(int AColIndex, int ARow) const
{
    if (ARow < 0 || size_t(ARow) >= Rows.size())
        return nullptr;
    const TCell* last = nullptr;
    int start = 0;
    for (const TCell& c : Rows[size_t(ARow)].Cells) {
        if (start == AColIndex)
            return &c;
        start += c.ColSpan;
        last = &c;
    }
    return last;
}

// Works in three passes, each needing the one before it complete: widths and column positions over
// all rows, then column spans against the finished grid, then row spans by column. If one row ends
// cells at 100 and 300 and the next has a single cell ending at 300, the columns are 0, 100 and
// 300 and the single cell spans 2.
void TOfficeTable::CreateColumns()
{
    AddColPos(0);
    for (TRow& r : Rows) {
        double sum = 0;
        for (TCell& c : r.Cells) {
            double w;
            // The clamp keeps the rounded value inside the 32-bit range before the cast.
            if (c.Width != 0 && c.WidthUnit == 3)
                w = TwipsToPixels(int32_t(std::lround(std::clamp(c.Width, -2e9, 2e9))));
            else if (c.Width != 0 && c.WidthUnit == 2)
                w = c.Width;
            else
                w = std::max(0.0, c.Right - sum);
            c.RealWidth = w;
            AddColPos(sum + w);
            sum += w;
        }
    }
    for (TRow& r : Rows) {
        double pos = 0;
        for (TCell& c : r.Cells) {
            int index = 0;
            GetColIndex(pos, c.RealWidth, index, c.ColSpan);
            pos += c.RealWidth;
        }
    }
    for (size_t ri = 0; ri < Rows.size(); ++ri) {
        int col = 0;
        for (TCell& c : Rows[ri].Cells) {
            c.RowSpan = 1;
            // Counts the merged cells directly below and stops at the first that is not merged, or
            // at a row without cells.
            for (size_t next = ri + 1; next < Rows.size(); ++next) {
                const TCell* below = CellAt(col, int(next));
                if (!below || !below->VMerged)
                    break;
                ++c.RowSpan;
            }
            col += c.ColSpan;
        }
    }
}

// Writing ----------------------------------------------------------------------

void TRTFParser::FoldIndent(TCSSStyleSet& Para)
{
    int i;
    if (!Para.Find(u"text-indent", i))
        return;
    const double v = double(Para.PixelValue(u"margin-left")) + double(Para.PixelValue(u"text-indent"));
    Para.SetValue(u"margin-left", FloatToStrDigits(v, 2) + u"px");
    // Looked up again, because setting the margin may have moved the item.
    if (Para.Find(u"text-indent", i))
        Para.DeleteAt(i);
}

// Content must be finished HTML, as it is written unescaped. Close is false for an item that has
// to stay open for a nested list.
void TRTFParser::WriteP(const char16_t* Tag, const TRTFPara& P, StringView Content, bool Close)
{
    FOut += u"<";
    FOut += Tag;
    FOut += u" class=\"MsoNormal\" style=\"";
    AppendDeclarations(FOut, P.Style->Para);
    FOut += u"\">";
    FOut += Content;
    if (Close) {
        FOut += u"</";
        FOut += Tag;
        FOut += u">";
    }
}

// Writes in nesting order: the list this paragraph opens, its border box, the paragraph itself,
// then the lists that end with it. Advance must have settled the list fields before, because
// nothing already written is changed afterwards.
void TRTFParser::EmitParagraph(TRTFPara& P)
{
    TRTFState& s = *P.Style;
    if (P.ListStartType >= 0) {
        FoldIndent(s.Para);
        FOut += u"<ul class=\"MsoNormal\" style=\"list-style-type: " + P.CSSListType() + u";";
        if (s.Para.Values(u"margin-left") == u"0px")
            FOut += u"padding-left:0;";
        FOut += u"\">";
        ++FOpenLists;
    }
    if (s.HasPard) {
        TCSSStyleSet border;
        s.Border.ApplyBorderStyle(border);
        if (border.Count() > 0) {
            FOut += u"<div style=\"" + EscapeAttributeValue(border.AsString()) + u"\">";
            FHasBorderDiv = true;
        }
    }
    if (P.List && FOpenLists > 0) {
        FoldIndent(s.Para);
        // When the next item lies deeper, the "li" stays open so that the inner list becomes part
        // of it.
        WriteP(u"li", P, P.HTML, !P.IncListLevel);
    } else
        WriteP(u"p", P, P.HTML, true);
    // Never more closed than opened: a run that starts deeper than its
    // first level or jumps levels still leaves balanced lists.
    const int close = std::min(P.ListCloseCount, FOpenLists);
    for (int k = 0; k < close; ++k) {
        // An inner list sits in an item left open above it. Closing two levels therefore gives
        // "</ul></li></ul>".
        if (k > 0)
            FOut += u"</li>";
        FOut += u"</ul>";
    }
    FOpenLists -= close;
}

// Writes the run of table paragraphs from Index on as one table and returns the index behind it;
// removing them from the queue is left to the caller. The first loop collects the row definitions,
// so that spans are known before a cell is written. The second walks the same paragraphs again and
// deals them out to the cells.
size_t TRTFParser::EmitTable(size_t Index)
{
    TOfficeTable table;
    String align;
    size_t end = Index;
    for (; end < FPending.size() && FPending[end]->Style->InTable; ++end) {
        const TRTFPara& p = *FPending[end];
        if (!p.IsRow)
            continue;
        TOfficeTable::TRow& row = table.AddRow();
        if (!p.TableAlign.empty())
            align = p.TableAlign;
        // A last entry without a position does not count as a cell.
        size_t count = p.Row.size();
        if (count > 0 && p.Row[count - 1].ColPos == 0)
            --count;
        for (size_t i = 0; i < count; ++i) {
            const TRTFCellProp& d = p.Row[i];
            TOfficeTable::TCell c;
            c.Right = d.ColPos;
            c.Width = d.Width;
            c.WidthUnit = d.WidthUnit;
            c.VMerged = d.VMerged;
            c.Border.Assign(d.Border);
            c.Style.Items = d.Style.Items;
            row.Cells.push_back(std::move(c));
        }
    }
    table.CreateColumns();

    if (align == u"right")
        FOut += u"<div align=\"right\">";
    FOut += u"<table cellspacing=\"0\" style=\"border-collapse: collapse;clear:both\" ";
    if (align == u"center")
        FOut += u" align=\"center\"";
    FOut += u">";

    size_t k = Index;
    auto endsCell = [](const TRTFPara& p) { return p.Style->IsCellEnd || p.Style->IsRowEnd; };
    for (const TOfficeTable::TRow& row : table.Rows) {
        while (k < end && !FPending[k]->IsRow)
            ++k;
        if (k >= end)
            break;
        ++k; // the row definition
        FOut += u"<tr>";
        bool rowEnded = false;
        for (const TOfficeTable::TCell& c : row.Cells) {
            if (rowEnded)
                break;
            // A merged cell gets no "td", because the cell above covers it through its row span.
            // Its paragraphs must still be passed over, or they would land in the next cell.
            if (c.VMerged) {
                while (k < end && !FPending[k]->IsRow) {
                    const bool last = endsCell(*FPending[k]);
                    rowEnded = FPending[k]->Style->IsRowEnd;
                    ++k;
                    if (last)
                        break;
                }
                continue;
            }
            TCSSStyleSet style;
            style.Items = c.Style.Items;
            c.Border.ApplyBorderStyle(style);
            FOut += u"<td";
            if (c.ColSpan != 1)
                FOut += u" colspan=\"" + plat::IntToStr(c.ColSpan) + u"\"";
            if (c.RowSpan != 1)
                FOut += u" rowspan=\"" + plat::IntToStr(c.RowSpan) + u"\"";
            if (style.Count() > 0)
                FOut += u" style=\"" + EscapeAttributeValue(style.AsString()) + u"\"";
            if (c.Width != 0) {
                // Unit 2 counts fiftieths of a percent, so 2500 becomes 50%.
                if (c.WidthUnit == 2)
                    FOut += u" width=\"" + FormatFloatDot(u"0.#", c.Width / 50) + u"%\"";
                else if (c.WidthUnit == 3)
                    FOut += u" width=\""
                        + plat::IntToStr(TwipsToPixels(int32_t(std::lround(std::clamp(c.Width, -2e9, 2e9))))) + u"\"";
            } else if (c.Right != 0)
                FOut += u" width=\"" + plat::IntToStr(std::llround(c.RealWidth)) + u"\"";
            FOut += u">";
            while (k < end && !FPending[k]->IsRow) {
                const TRTFPara& p = *FPending[k];
                FOut += u"<p class=\"MsoNormal\" style=\"";
                AppendDeclarations(FOut, p.Style->Para);
                FOut += u"\">";
                FOut += p.Style->ListText;
                FOut += p.HTML;
                FOut += u"</p>";
                // A row may end before all its defined cells are filled; the flag then stops the
                // loop over the cells.
                rowEnded = p.Style->IsRowEnd;
                ++k;
                if (endsCell(p))
                    break;
            }
            FOut += u"</td>";
        }
        // The rest of the row, up to the paragraph that "\row" made.
        while (!rowEnded && k < end && !FPending[k]->IsRow) {
            rowEnded = FPending[k]->Style->IsRowEnd;
            ++k;
        }
        FOut += u"</tr>";
    }
    FOut += u"</table>";
    if (align == u"right")
        FOut += u"</div>";
    return end;
}

// Settles the list fields of the newest paragraph, then writes from the front of the queue as far
// as the outcome is certain. FRunLast is the latest item of the open list run. It has to wait,
// since only a later item or the end tells whether it stays open or closes lists.
void TRTFParser::Advance(bool AtEnd)
{
    // A new paragraph first joins, ends or starts the open list run.
    if (!AtEnd && !FPending.empty()) {
        TRTFPara& p = *FPending.back();
        // Id 0 means no list, and a row definition counts as that. Such paragraphs neither join
        // nor end the run; they queue up behind FRunLast.
        const int32_t id = p.IsRow ? 0 : p.Style->ListID;
        const int32_t level = p.Style->ListLevel;
        if (FRunLast && id != 0) {
            if (id == FRunListID) {
                p.List = FRunLast->List;
                // A deeper item opens a list of its own and keeps the previous item open around
                // it. A step back from level 2 to 0 makes the previous item close two lists.
                if (level > FRunLevel) {
                    FRunLast->IncListLevel = true;
                    const TRTFListLevel* l = p.List->Style->Level(level);
                    p.ListStartType = l ? l->ListStyleType : 255;
                } else if (level < FRunLevel)
                    FRunLast->ListCloseCount = FRunLevel - level;
                FRunLevel = level;
                FRunLast = &p;
            } else {
                // Another list ends this run with all its levels, level 2 closing three. With
                // FRunLast cleared, the same paragraph can start the next run below.
                FRunLast->ListCloseCount = FRunLast->Style->ListLevel + 1;
                FRunLast = nullptr;
            }
        }
        if (!FRunLast && id != 0 && !p.List) {
            const auto it = FListOverrideTable.find(id);
            // An override without a defined list, or a list without
            // levels, leaves a plain paragraph.
            if (it != FListOverrideTable.end() && it->second->Style && !it->second->Style->Levels.empty()) {
                p.List = it->second.get();
                p.ListStartType = p.List->Style->Level(0)->ListStyleType;
                FRunLevel = level;
                FRunListID = id;
                FRunLast = &p;
            }
        }
    }
    if (AtEnd && FRunLast) {
        FRunLast->ListCloseCount = FRunLast->Style->ListLevel + 1;
        FRunLast = nullptr;
    }

    while (!FPending.empty()) {
        TRTFPara& p = *FPending.front();
        if (&p == FRunLast)
            return;
        // A border box holds the paragraphs that follow until one brings its own "\pard" state or
        // a row begins.
        if (FHasBorderDiv && (p.Style->HasPard || p.IsRow)) {
            FOut += u"</div>";
            FHasBorderDiv = false;
        }
        if (p.Style->InTable) {
            if (!AtEnd) {
                // Only a finished table is written.
                if (FPending.back()->Style->InTable)
                    return;
                // A row definition still being filled or an undecided list item inside the table
                // holds the whole table back.
                for (const auto& q : FPending) {
                    if (!q->Style->InTable)
                        break;
                    if (q.get() == FRowPara || q.get() == FRunLast)
                        return;
                }
            }
            const size_t end = EmitTable(0);
            // EmitTable has taken at least the front paragraph, so the outer loop makes progress.
            // The styles go back to the pool before their paragraphs are removed.
            for (size_t i = 0; i < end; ++i) {
                Recycle(std::move(FPending.front()->Style));
                FPending.pop_front();
            }
            continue;
        }
        EmitParagraph(p);
        Recycle(std::move(FPending.front()->Style));
        FPending.pop_front();
    }
    // Lists that no item has closed are closed here.
    if (AtEnd)
        for (; FOpenLists > 0; --FOpenLists)
            FOut += u"</ul>";
}

} // namespace qz
