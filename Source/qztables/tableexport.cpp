// The table as text: tab-separated fields for CSV export, and its HTML in
// the sorted order of its rows.

#include <algorithm>
#include <unordered_set>

#include "htmldraw/document/document.h"
#include "qztables/tableelement.h"
#include "qzutils/faststring.h"

namespace qz {

namespace {

void WriteNode(TFastString& FS, TQzNode* N)
{
    if (auto* h = dynamic_cast<THtmlNode*>(N))
        h->FastInnerHTML(FS);
}

void WriteStartTag(TFastString& FS, TElement& E)
{
    FS.AddChar(u'<').Add(E.Tag());
    if (const TQzAttributes* a = E.Attributes())
        a->FastAsString(FS);
    FS.AddChar(u'>');
}

void WriteEndTag(TFastString& FS, TElement& E)
{
    FS.Add2Char(u'<', u'/').Add(E.Tag()).AddChar(u'>');
}

} // namespace

plat::String TTableElement::AsCSV()
{
    EnsurePrepared();
    TFastString fs(4096);
    for (int r = 0; r < RowCount(); ++r) {
        if (r > 0)
            fs.Add(u"\r\n");
        for (int c = 0; c < ColCount(); ++c) {
            if (c > 0)
                fs.AddChar(u'\t');
            // A slot covered from a row above writes nothing.
            if (TTableCell* cell = GetCells(c, r))
                fs.Add(plat::AnsiQuotedStr(plat::TrimRight(cell->InnerText()), u'"'));
        }
    }
    return fs.AsString();
}

// The children of Group with its body rows in Body order: the k-th body row
// among the children is written as the k-th of Group's rows in Body. The
// table's own row groups are written the same way.
void TTableElement::WriteGroupInSortedOrder(TFastString& FS, TElement& Group)
{
    std::vector<TTableRow*> sorted;
    std::unordered_set<const TQzNode*> listed;
    for (TTableRow* r : Body)
        if (r->Parent() == &Group) {
            sorted.push_back(r);
            listed.insert(r);
        }
    size_t next = 0;
    for (TQzNode* n = Group.Count() > 0 ? Group.GetNode(0) : nullptr; n; n = n->NextSibling()) {
        if (next < sorted.size() && listed.count(n)) {
            WriteNode(FS, sorted[next++]);
            continue;
        }
        TElement* e = ElementCast(n);
        const bool rowGroup = &Group == this && e && e->Count() > 0
            && (e == TFoot || std::find(TBodies.begin(), TBodies.end(), e) != TBodies.end());
        if (!rowGroup) {
            WriteNode(FS, n);
            continue;
        }
        WriteStartTag(FS, *e);
        WriteGroupInSortedOrder(FS, *e);
        WriteEndTag(FS, *e);
    }
}

void TTableElement::FastInnerHTML(TFastString& FS)
{
    // The selection's HTML is the document selection's to write.
    const bool selection = Document && Document->SerializingSelection;
    if (!RowsReordered || TBodies.empty() || Count() == 0 || selection) {
        TElement::FastInnerHTML(FS);
        return;
    }
    // Each row group writes its own rows in the sorted order; no row moves
    // in the tree.
    WriteStartTag(FS, *this);
    WriteGroupInSortedOrder(FS, *this);
    WriteEndTag(FS, *this);
}

} // namespace qz
