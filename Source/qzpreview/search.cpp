// The search over the recorded text of the print document's pages: hits
// listed by page in the search panel, shaded on the pages while they
// replay, the current one in the highlight colour.

#include "qzpreview/search.h"

#include <cmath>
#include <limits>

#include "htmlpanel/panel.h"
#include "htmlpars/text/colors.h"
#include "htmlpars/text/escaping.h"
#include "qzcanvas/path/matrix.h"
#include "qzcanvas/record/metacanvas.h"
#include "qzcanvas/record/metapage.h"
#include "qzpreview/controller.h"
#include "qzutils/numutils.h"

namespace qz {

void TMetaSearch::Add(const plat::String& S, const plat::TRectF& R, int APage)
{
    auto rec = std::make_unique<TMetaSearchRec>();
    rec->Meta = S;
    rec->R = R;
    rec->Page = APage;
    L.push_back(std::move(rec));
}

namespace {

// The hit's text with its first occurrence of Lower (case-insensitive)
// wrapped in a span, every part escaped.
plat::String Marked(const plat::String& Text, const plat::String& Lower)
{
    const plat::String low = plat::LowerCase(Text);
    // Lower-casing that changes the length (rare letters) leaves no place
    // to cut the original text at: the text is shown unmarked then.
    const size_t at = low.size() == Text.size() ? low.find(Lower) : plat::String::npos;
    if (at == plat::String::npos)
        return EscapeAttributeValue(Text);
    return EscapeAttributeValue(Text.substr(0, at)) + u"<span>" + EscapeAttributeValue(Text.substr(at, Lower.size()))
        + u"</span>" + EscapeAttributeValue(Text.substr(at + Lower.size()));
}

// The links carry their coordinates with two fraction digits: a record is
// the current hit when it lies where its link says, to that precision.
bool SameWritten(float Recorded, float Written)
{
    return std::fabs(double(Recorded) - double(Written)) <= 0.005 + 1e-4;
}

plat::String Coord(float V)
{
    return FloatToStrDigits(V, 2);
}

} // namespace

void TQzPreviewController::SetSearchText(const plat::String& Value)
{
    const plat::String text = plat::Trim(plat::LowerCase(Value));
    // A hit is current only once its link was followed: a new search has
    // none (else whatever text lies where the last one lay would show as
    // the current hit).
    if (text != FSearchText) {
        HighlightPage = -1;
        HighlightRect = {};
    }
    FSearchText = text;
    if (!FSearchText.empty()) {
        SearchPages();
        return;
    }
    std::fill(FSearchPagesBlend.begin(), FSearchPagesBlend.end(), false);
    if (TQzDocument* d = PreviewDoc()) {
        for (TElement* e = d; e; e = e->NextElement())
            if (e->HasClass(u"blended")) {
                e->RemoveClass(u"blended");
                e->StyleChanged(false);
            }
        d->Refresh();
    }
}

void TQzPreviewController::SearchPages()
{
    TMetaSearch hits;
    if (auto* meta = FPrintDoc ? dynamic_cast<TQzMetaCanvas*>(FPrintDoc->Surface.get()) : nullptr)
        for (int i = 0; i < meta->PageCount(); ++i) {
            auto* page = dynamic_cast<TQzPageMeta*>(meta->GetPage(i));
            if (!page || !page->Meta())
                continue;
            bool found = false;
            plat::String last;
            TQzCustomMatrixStack stack;
            const TQzMetaList& list = *page->Meta();
            for (int32_t r = 0; r < list.Count(); ++r) {
                TQzMetaCanvasRec* rec = list.GetRec(r);
                if (auto* m = dynamic_cast<TQzMetaMatrixRec*>(rec))
                    stack.Multiply(m->M);
                else if (auto* s = dynamic_cast<TQzMetaStateRec*>(rec)) {
                    if (s->Save)
                        stack.SaveState();
                    else if (stack.Count() > 0) // a restore without its save changes nothing
                        stack.RestoreState();
                } else if (auto* t = dynamic_cast<TQzMetaTextRec*>(rec)) {
                    if (plat::LowerCase(t->Text).find(FSearchText) == plat::String::npos)
                        continue;
                    if (t->Text != last)
                        hits.Add(t->Text, stack.CurrentMatrix().TransformRect(t->R), i);
                    last = t->Text;
                    found = true;
                }
            }
            if (size_t(i) < FSearchPagesBlend.size())
                FSearchPagesBlend[size_t(i)] = !found;
        }

    plat::String html;
    int p = -1;
    for (size_t k = 0; k < hits.L.size(); ++k) {
        const TMetaSearchRec& h = *hits.L[k];
        if (h.Page != p) {
            if (p >= 0)
                html += u"</div>";
            html += u"<h3>" + plat::IntToStr(h.Page + 1) + u"</h3><div class=\"page\">";
            p = h.Page;
        }
        html += u"<a href=\"" + plat::IntToStr(int(k)) + u"\" page=\"" + plat::IntToStr(h.Page) + u"\" x1=\""
            + Coord(h.R.Left) + u"\" y1=\"" + Coord(h.R.Top) + u"\" x2=\"" + Coord(h.R.Right) + u"\" y2=\""
            + Coord(h.R.Bottom) + u"\" >" + Marked(h.Meta, FSearchText) + u"</a>";
    }
    if (hits.L.empty())
        html = u"<h3>-</h3>";
    if (SearchPanel)
        SearchPanel->SetHTML(html + u"</div>");
    BlendPagesforSearch();
}

void TQzPreviewController::PageDrawRec(TQzMetaCanvasRec* Sender, TQzCanvas& Canvas, float, int APage)
{
    if (FSearchText.empty())
        return;
    auto* t = dynamic_cast<TQzMetaTextRec*>(Sender);
    if (!t)
        return;
    const plat::TRectF& r = t->R;
    if (APage == HighlightPage && SameWritten(r.Left, HighlightRect.Left) && SameWritten(r.Top, HighlightRect.Top))
        Canvas.FillRectangle(Canvas.GetBrush(SystemColorToARGB(u"highlight") & 0x50FFFFFFu), r);
    else if (plat::LowerCase(t->Text).find(FSearchText) != plat::String::npos)
        Canvas.FillRectangle(Canvas.GetBrush(0x80FFC030u), r);
}

void TQzPreviewController::NavigateSearch(TElement* E)
{
    if (!E)
        return;
    auto coord = [E](const char16_t* Name) { return float(FastStrToFloat(E->GetAttribute(Name))); };
    HighlightRect = plat::TRectF(coord(u"x1"), coord(u"y1"), coord(u"x2"), coord(u"y2"));
    int page = 0;
    if (!plat::TryStrToInt(E->GetAttribute(u"page"), page))
        throw plat::EConvertError(u"'" + E->GetAttribute(u"page") + u"' is not a valid integer value");
    HighlightPage = page;
    if (PreviewPanel)
        PreviewPanel->Repaint();
    SetPage(HighlightPage);
}

void TQzPreviewController::SearchPanelUrlClick(TElement* E)
{
    NavigateSearch(E);
}

} // namespace qz
