// Drags from other programs over the editor: the drop cursor that shows
// where a drop would go, and the drop itself. The editor takes plain text
// only for now: dropped markup and files need the outside-HTML entry and
// the inserted images, which come with the paste commands.

#include <cmath>

#include "htmldraw/document/docselection.h"
#include "htmldraw/element/textelement.h"
#include "htmledit/editops_p.h"
#include "htmledit/htmleditor.h"
#include "platform/text/ustring.h"

namespace qz {

namespace {

const char* const kTextPlain = "text/plain";

// Lines of a dropped text: CR LF, CR and LF each end one.
std::vector<plat::String> TextLines(const plat::String& S)
{
    std::vector<plat::String> lines(1);
    for (size_t i = 0; i < S.size(); ++i) {
        if (S[i] == u'\r' || S[i] == u'\n') {
            if (S[i] == u'\r' && i + 1 < S.size() && S[i + 1] == u'\n')
                ++i;
            lines.emplace_back();
        } else
            lines.back() += S[i];
    }
    while (lines.size() > 1 && lines.back().empty())
        lines.pop_back();
    return lines;
}

} // namespace

void THtmlEditor::BindDropTarget()
{
    if (!FWindow)
        return;
    if (fReadOnly) {
        FWindow->SetDropTypes({});
        return;
    }
    plat::THostWindowEvents& e = FWindow->Events;
    e.OnDragEnter = [this](plat::IHostWindow&, const std::vector<std::string>& m, int x, int y) {
        return DragEnter(m, x, y);
    };
    e.OnDragOver = [this](plat::IHostWindow&, const std::vector<std::string>& m, int x, int y) {
        return DragOver(m, x, y);
    };
    e.OnDragLeave = [this](plat::IHostWindow&) { DragLeave(); };
    e.OnDrop = [this](plat::IHostWindow&, int x, int y, const std::string& m, const plat::TBytes& d) {
        return Drop(x, y, m, d);
    };
    FWindow->SetDropTypes({ kTextPlain });
}

bool THtmlEditor::DragEnter(const std::vector<std::string>& Mimes, int X, int Y)
{
    return DragOver(Mimes, X, Y);
}

bool THtmlEditor::DragOver(const std::vector<std::string>& Mimes, int X, int Y)
{
    if (fReadOnly || !FDoc || std::find(Mimes.begin(), Mimes.end(), kTextPlain) == Mimes.end())
        return false;
    const plat::TRect r = GetDropCursorRect(X, Y);
    if (r.Left != fLastDragCursorPos.Left || r.Top != fLastDragCursorPos.Top)
        DrawDropCursor(r.IsEmpty() ? plat::TRect(-1, -1, -1, -1) : r);
    return true;
}

void THtmlEditor::DragLeave()
{
    ClearDropCursor();
}

plat::TRect THtmlEditor::CaretRectAt(TElement* E, int32_t CharPos)
{
    const plat::TPointF pf = E->CharPoint(CharPos, true);
    if (pf.X < 0)
        return {};
    const int x = int(std::lround(pf.X)) - ScaleToDocument(float(OffsetX));
    const int y = int(std::lround(pf.Y)) - ScaleToDocument(float(OffsetY));
    TBaseElementStyle* s = E->BaseStyle();
    const float h = s ? s->IntFontSize : 16;
    const int sx = ScaleToScreen(float(x)), sy = ScaleToScreen(float(y));
    return plat::TRect(sx, sy, sx + 1, sy + std::max(ScaleToScreen(h), 1));
}

plat::TRect THtmlEditor::GetDropCursorRect(int X, int Y)
{
    if (!FDoc)
        return {};
    TElement* e = FDoc->GetElementAt(X, Y, plat::String(), plat::String());
    if (e && (e->Tag() == u"td" || e->Tag() == u"th") && e->Count() == 0 && CanEditElement(e)) {
        // An empty cell gets the placeholder a caret can stand in; that is
        // a change of the tree like any other, so it can be undone.
        DocChanged(e, eopOther);
        auto* t = static_cast<TTextElement*>(FDoc->CreateTextNode(plat::String()));
        e->AppendChild(t);
        t->SetAndPrepareContent(u"\u00A0");
        FDoc->RecalcIndexes();
        FDoc->Recalc();
        return CaretRectAt(t, 1);
    }
    const float sc = FDoc->Surface->ScaleFactor() > 0 ? FDoc->Surface->ScaleFactor() : 1;
    TElement* near = nullptr;
    int32_t pos = 1;
    FDoc->GetNearestElement(int(std::lround((float(X) + float(OffsetX)) / sc)),
        int(std::lround((float(Y) + float(OffsetY)) / sc)), near, pos);
    if (!near)
        return {};
    return CaretRectAt(near, std::max(pos, 1));
}

void THtmlEditor::DrawDropCursor(const plat::TRect& R)
{
    fLastDragCursorPos = R;
    if (FWindow)
        FWindow->SetDropMarker(R.Left == -1 ? plat::TRect() : R);
}

void THtmlEditor::ClearDropCursor()
{
    DrawDropCursor(plat::TRect(-1, -1, -1, -1));
}

bool THtmlEditor::Drop(int X, int Y, const std::string& Mime, const plat::TBytes& Data)
{
    ClearDropCursor();
    if (fReadOnly || !FDoc || Mime != kTextPlain)
        return false;
    const plat::String text = plat::UTF8ToString(std::string_view(reinterpret_cast<const char*>(Data.data()), Data.size()));
    SetCarettoPoint(X, Y);
    if (!fCurrent || text.empty() || !CanEditElement(fCurrent))
        return false;
    // One step for the whole drop: the lines after the first start after
    // line breaks, which record no steps of their own meanwhile.
    TElement* top = editdetail::BlockAround(fCurrent);
    DocChanged(top && top->Parent() ? top->Parent() : FDoc.get(), eopOther);
    const bool was = DisableHistory;
    DisableHistory = true;
    try {
        const std::vector<plat::String> lines = TextLines(text);
        for (size_t i = 0; i < lines.size(); ++i) {
            if (i > 0)
                AddLineBreak();
            if (!lines[i].empty())
                AddString(lines[i]);
        }
    } catch (...) {
        DisableHistory = was;
        throw;
    }
    DisableHistory = was;
    Refresh(true);
    UpdateCaret();
    if (AfterChange)
        AfterChange(this);
    return true;
}

} // namespace qz
