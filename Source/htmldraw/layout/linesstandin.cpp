// A plain line layout that holds the place of line breaking, line placement
// and the flex layout until they come: block-level boxes each on a line of
// their own with their top margin collapsed, inline content left to right,
// wrapped before a block that would pass the width, on the baseline; floats
// and out-of-flow boxes are laid out and placed where they are met. No
// alignment, justification, tabs, hyphenation, bidi, paging or columns.

#include <algorithm>
#include <cmath>

#include "htmldraw/document/document.h"
#include "htmldraw/element/flow.h"
#include "htmldraw/element/lineblocks.h"

namespace qz {

using enum TQzTextRunFlag;

namespace {

struct TLineState {
    float Ascent = 0, Descent = 0;
    TQzLineBlock* First = nullptr;
    TQzLineBlock* Last = nullptr;
};

bool IsFloated(TElement* E)
{
    TBaseElementStyle* s = E ? E->BaseStyle() : nullptr;
    return s && s->Float() != fNone;
}

} // namespace

// The inline blocks gathered on the current line go on its baseline.
static void CloseInlineLine(TFlow& F, TLineState& L)
{
    if (!L.First)
        return;
    TQzLineInfo& line = *F.CurrentLine();
    line.FirstBox = L.First;
    line.Ascent = L.Ascent;
    line.Height = std::max(line.Height, L.Ascent + L.Descent);
    line.Width = int(std::ceil(F.CurX));
    for (TQzLineBlock* b = L.First; b; b = b->NextBlock()) {
        if (b->Line == F.Line && b->InFlow()) {
            b->Top = line.Y + L.Ascent - b->Ascent;
            if (b->E && !b->IsText() && !b->IsInlineMarker() && b->E->FContainer == F.Owner)
                b->E->PositionBox(&F);
        }
        if (b == L.Last)
            break;
    }
    F.ContentWidth = std::max(F.ContentWidth, line.Width);
    F.UpdateContentRect({ 0, line.Y, F.CurX, line.Y + line.Height });
    F.NextLine();
    L = {};
}

static bool PlaceBlockLine(TFlow& F, TQzLineBlock* b)
{
    TElement* E = b->E;
    TQzLineInfo& line = *F.CurrentLine();
    const int collapse = E->CollapseTopMargin(F, int(std::lround(E->MarginTop)));
    line.Y = F.CurY - float(collapse);
    b->Left = 0;
    b->Top = line.Y;
    E->MoveOuterTo(0, line.Y);
    b->Flags.Include(trfProcessed);
    const bool result = E->CalcLayout();
    E->PositionBox(&F);
    line.FirstBox = b;
    line.IsBlock = true;
    line.Height = E->CalcHeight();
    line.Ascent = line.Height;
    line.Width = int(std::ceil(E->CalcWidth()));
    F.CurY = line.Y;
    F.ContentWidth = std::max(F.ContentWidth, line.Width);
    return result;
}

static bool LayOutLines(TFlow& F)
{
    bool result = true;
    const float width = F.Owner->InnerWidth;
    TLineState L;
    F.Line = 0;
    F.Lines.assign(1, TQzLineInfo {});
    F.Lines[0].Y = F.CurY = F.Owner->VDelta;
    F.Lines[0].Height = float(LineHeightInPixels(F.Owner));
    F.CurX = float(F.TextIndent);
    F.Bottom = 0;
    F.ContentWidth = 0;
    for (TQzLineBlock* b = F.FirstBlock; b; b = b->NextBlock()) {
        if (b->Has(trfHidden))
            continue;
        TElement* E = b->E;
        if (!b->InFlow() && E && !b->IsText()) {
            // A block-level box's static place is the start of the next line.
            const bool below = b->Has(trfBlock) && L.First;
            b->Left = below ? 0 : F.CurX;
            b->Top = below ? F.CurY + std::max(F.CurrentLine()->Height, L.Ascent + L.Descent) : F.CurY;
            E->MoveOuterTo(b->Left, b->Top);
            if (!b->Has(trfProcessed)) {
                b->Flags.Include(trfProcessed);
                result = E->CalcLayout() && result;
            }
            if (IsFloated(E))
                E->PositionBox(&F);
            continue;
        }
        if (b->Has(trfBlock) && E) {
            CloseInlineLine(F, L);
            result = PlaceBlockLine(F, b) && result;
            if (b->NextBlock())
                F.NextLine();
            else
                F.Bottom = std::max(F.Bottom, F.CurY + F.Lines[size_t(F.Line)].Height);
            continue;
        }
        if (E && !b->IsText() && !b->IsInlineMarker() && !b->Has(trfProcessed)) {
            b->Flags.Include(trfProcessed);
            E->MoveOuterTo(F.CurX, F.CurY);
            result = E->CalcLayout() && result;
            E->UpdateBlockSize(*b);
        }
        if (L.First && F.CurX + b->LogicalWidth > width + 0.5f && !b->IsInlineMarker() && !b->Has(trfSpace))
            CloseInlineLine(F, L);
        if (!L.First && b->Has(trfSpace))
            continue; // a blank at the start of a line takes no room
        b->Line = F.Line;
        b->Left = F.CurX;
        F.CurX += b->LogicalWidth;
        L.Ascent = std::max(L.Ascent, b->Ascent);
        L.Descent = std::max(L.Descent, b->LogicalHeight - b->Ascent);
        if (!L.First)
            L.First = b;
        L.Last = b;
    }
    if (L.First) {
        CloseInlineLine(F, L);
        // The last line is the one just closed, not the empty one opened.
        F.Lines.pop_back();
        --F.Line;
        F.CurY = F.Lines[size_t(F.Line)].Y;
    }
    F.CollapseLastLineMargin();
    return result;
}

bool TFlow::CalcLines()
{
    if (!Owner)
        return true;
    TBaseElementStyle* os = Owner->BaseStyle();
    if (os && os->Display() == dsFlex && !(Owner->Document && Owner->Document->Paged))
        return CalcFlexLines();
    return LayOutLines(*this);
}

// Until the flex layout comes, flex items stack as blocks.
bool TFlow::CalcFlexLines()
{
    return Owner ? LayOutLines(*this) : true;
}

} // namespace qz
