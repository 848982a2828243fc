#pragma once
// Test helpers: documents with tables on the measuring canvas (the
// document helpers of the document model's tests beside them), the grid of
// a table written as text, and cells by their text.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../htmldraw/docs.h"
#include "qztables/qztables.h"

namespace qz::test {

// A parsed document and its first table (nil without one).
struct TTableDoc {
    std::unique_ptr<TQzDocument> Doc;
    TTableElement* Table = nullptr;
    TTableElement* operator->() const { return Table; }
};

inline TTableDoc MakeTable(plat::StringView Html, plat::StringView Css = u"")
{
    QzTablesEnsureStarted();
    TTableDoc d;
    d.Doc = std::make_unique<TQzDocument>(TQzCanvasClassType::Of<TQzMeasureCanvas>());
    if (!Css.empty())
        d.Doc->ParseStyles(plat::String(Css));
    d.Doc->Parse(plat::String(Html));
    d.Table = dynamic_cast<TTableElement*>(d.Doc->FindNode(u"table"));
    return d;
}

// The cell's text with every run of white space (line breaks included)
// one blank, trimmed.
inline std::string CellText(TTableCell& C)
{
    std::string s;
    bool blank = false;
    for (char c : U8(C.InnerText())) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            blank = true;
            continue;
        }
        if (blank && !s.empty())
            s += ' ';
        blank = false;
        s += c;
    }
    return s;
}

// The visible cells of each row as "text:column" (":column+span" for a
// cell spanning columns, "^rows" for one spanning rows), rows separated by
// " | ". The grid is rebuilt first.
inline std::string Grid(TTableElement& T)
{
    T.BuildGrid();
    std::string s;
    for (int r = 0; r < T.RowCount(); ++r) {
        if (r > 0)
            s += " | ";
        std::string row;
        for (TQzNode* n = T.Row(r)->Count() > 0 ? T.Row(r)->GetNode(0) : nullptr; n; n = n->NextSibling()) {
            auto* c = dynamic_cast<TTableCell*>(n);
            if (!c || (c->Style() && c->Style()->Display() == dsNone))
                continue;
            if (!row.empty())
                row += ' ';
            row += CellText(*c) + ":" + std::to_string(c->Col);
            if (c->ColSpan() > 1)
                row += "+" + std::to_string(c->ColSpan());
            if (c->RowSpan() > 1)
                row += "^" + std::to_string(c->RowSpan());
        }
        s += row;
    }
    return s;
}

// The first cell (depth first) whose text is Text.
inline TTableCell& CellOf(TElement& Root, std::string_view Text)
{
    TTableCell* found = nullptr;
    WalkBelow(&Root, [&](TQzNode* n) {
        if (auto* c = dynamic_cast<TTableCell*>(n); c && CellText(*c) == Text) {
            found = c;
            return TQzWalkStep::Stop;
        }
        return TQzWalkStep::Descend;
    });
    if (!found)
        throw std::runtime_error("no cell " + std::string(Text));
    return *found;
}

} // namespace qz::test
