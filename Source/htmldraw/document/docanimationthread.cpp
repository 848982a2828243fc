#include "htmldraw/document/docanimationthread.h"

#include "htmldraw/document/document.h"
#include "platform/threads/mainthread.h"

namespace qz {

TAnimationThread::TAnimationThread()
{
    Start();
}

TAnimationThread::~TAnimationThread()
{
    // Before this class's part goes: Execute calls its operations.
    TerminateAndWait();
}

bool TAnimationThread::AnimateDocument(plat::TObject* Doc, int StepTime, bool& NeedRepaint)
{
    auto* doc = static_cast<TQzDocument*>(Doc);
    if (!doc->DocumentVisible)
        return true;
    doc->Animate(StepTime);
    if (doc->NeedRepaint || doc->Changed()) {
        NeedRepaint = true;
        return true;
    }
    return !doc->UnsubscribeIfIdle();
}

void TAnimationThread::RepaintDocument(plat::TObject* Doc)
{
    auto* doc = static_cast<TQzDocument*>(Doc);
    if (!doc->NeedRepaint)
        return;
    if (plat::ModuleIsLib()) {
        if (doc->Control)
            doc->Control->PostMessage(QzAnimationRepaintMessage, 0, 0);
        return;
    }
    if (doc->Changed() && doc->Styles)
        doc->CalcStyle(*doc->Styles);
    // A step that needs a new layout leaves NeedRecalc set: the host's next
    // paint lays the document out before it draws.
    doc->Repaint();
}

} // namespace qz
