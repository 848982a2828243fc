// Printing: all pages of a paged document recorded on its surface, printed
// or written as a PDF, and the text under a point of a recorded page (what
// the print preview searches and selects).

#include <memory>

#include "htmldraw/document/document.h"
#include "platform/core/streams.h"
#include "qzcanvas/path/matrix.h"
#include "qzcanvas/record/metacanvas.h"
#include "qzcanvas/record/metarecords.h"

namespace qz {

namespace {

// The print class of the default canvas class, checked before anything is
// made.
TQzCanvasClass PrintClassForPDF()
{
    if (!QzDefaultCanvasClass)
        throw plat::Exception(u"VCL default canvas class is null: add qzcanvasgdip to uses list");
    return QzDefaultCanvasClass->PrintCanvasClass();
}

} // namespace

void TQzDocument::GeneratePagesForPrint(float APageWidthMM, float APageHeightMM, bool AFitInOnePage, int ATopOffset)
{
    BeginPaging(APageWidthMM, APageHeightMM, AFitInOnePage, ATopOffset);
    while (NextPage(0)) {
    }
    EndPaging();
}

void TQzDocument::Print(plat::TObject* PrintDialog)
{
    if (!Paged)
        GeneratePagesForPrint(0, 0, false, 0);
    Surface->Print(PrintDialog, plat::String());
}

TQzBytes TQzDocument::HTMLtoPDF(const plat::String& AHTML, const plat::String& AStyles)
{
    const TQzCanvasClass cls = PrintClassForPDF();
    TQzDocument doc(cls, false);
    if (!AStyles.empty())
        doc.ParseStyles(AStyles);
    doc.Parse(AHTML);
    doc.GeneratePagesForPrint(0, 0, false, 0);
    plat::TMemoryStream stream;
    doc.Surface->SavetoPDFStream(stream);
    return stream.Bytes();
}

void TQzDocument::HTMLtoPDFFile(const plat::String& AHTML, const plat::String& FileName)
{
    const TQzCanvasClass cls = PrintClassForPDF();
    TQzDocument doc(cls, false);
    doc.Parse(AHTML);
    doc.GeneratePagesForPrint(0, 0, false, 0);
    doc.Surface->SavetoPDF(FileName);
}

TQzMetaTextRec* TQzDocument::GetMetaTextRecAt(int Page, float X, float Y)
{
    auto* meta = dynamic_cast<TQzMetaCanvas*>(Surface.get());
    if (!meta || Page < 0 || Page >= meta->PageCount())
        return nullptr;
    auto* page = dynamic_cast<TQzPageMeta*>(meta->GetPage(Page));
    if (!page || !page->Meta())
        return nullptr;
    const TQzMetaList& list = *page->Meta();
    TQzCustomMatrixStack stack;
    for (int32_t i = 0; i < list.Count(); ++i) {
        TQzMetaCanvasRec* rec = list.GetRec(i);
        if (auto* m = dynamic_cast<TQzMetaMatrixRec*>(rec))
            stack.Multiply(m->M);
        else if (auto* s = dynamic_cast<TQzMetaStateRec*>(rec)) {
            if (s->Save)
                stack.SaveState();
            else if (stack.Count() > 0) // a restore without its save changes nothing
                stack.RestoreState();
        } else if (auto* t = dynamic_cast<TQzMetaTextRec*>(rec)) {
            const plat::TRectF r = stack.CurrentMatrix().TransformRect(t->R);
            if (X >= r.Left && X < r.Right && Y >= r.Top && Y < r.Bottom)
                return t;
        }
    }
    return nullptr;
}

} // namespace qz
