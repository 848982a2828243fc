/*
 * Keeps the records in drawing order and replays, detaches, writes and reads them by walking that
 * order. Whether the list owns its records is chosen at construction and decides whether it may
 * take new ones over. Loading fills a separate list first and hands the records on only when the
 * whole stream has been read.
 */
#include "qzcanvas/record/metalist.h"

#include "platform/core/exceptions.h"
#include "qzcanvas/canvas/canvas.h"
#include "qzcanvas/record/metastream.h"

namespace qz {

TQzMetaList::TQzMetaList(bool AOwnsObjects)
    : FRecs(AOwnsObjects)
{
}

TQzMetaCanvasRec* TQzMetaList::Add(TQzMetaCanvasRec* ARec)
{
    FRecs.Add(ARec);
    return ARec;
}

void TQzMetaList::CheckOwning() const
{
    if (!OwnsObjects())
        throw plat::EInvalidOperation(u"A display list that shares its records cannot take records over");
}

void TQzMetaList::Play(TQzCanvas& ACanvas, float AOpacity)
{
    for (int32_t i = 0; i < FRecs.Count(); ++i) {
        TQzMetaCanvasRec* rec = FRecs.Get(i);
        // The handler gets the record before it draws, so changes it makes to the record show in
        // this replay.
        if (FOnDrawRec)
            FOnDrawRec(rec, ACanvas, AOpacity, Page);
        rec->Draw(ACanvas, AOpacity);
    }
}

void TQzMetaList::Unify()
{
    for (int32_t i = 0; i < FRecs.Count(); ++i)
        FRecs.Get(i)->Unify();
}

void TQzMetaList::SavetoStream(plat::TStream& ST) const
{
    TQzMetaWriter w(ST);
    w.WriteInt32(FRecs.Count());
    for (int32_t i = 0; i < FRecs.Count(); ++i)
        FRecs.Get(i)->SavetoStream(w);
    w.Flush();
}

void TQzMetaList::LoadfromStream(plat::TStream& ST, TQzCanvasClass ACanvasClass, TQzFontCollection* AFontCollection)
{
    CheckOwning();
    TQzMetaReader r(ST);
    const TQzMetaLoadContext context { ACanvasClass ? ACanvasClass : TQzCanvasClassType::Of<TQzCanvas>(),
        AFontCollection };
    // Records are gathered apart, so that a bad stream adds none of them.
    TQzMetaList read(true);
    try {
        const int32_t n = r.ReadCount(2, u"record count");
        // Kinds that do not come back yield no record and are skipped, so fewer than n may be
        // added.
        for (int32_t i = 0; i < n; ++i)
            if (std::unique_ptr<TQzMetaCanvasRec> rec = TQzMetaCanvasRec::LoadFromStream(r.ReadInt16(), r, context))
                read.Add(std::move(rec));
    } catch (...) {
        r.Rewind();
        throw;
    }
    r.Finish();
    // Ownership is given up before the pointers are copied; otherwise both lists would free the
    // same records.
    read.FRecs.SetOwnsObjects(false);
    for (int32_t i = 0; i < read.Count(); ++i)
        Add(read.GetRec(i));
}

} // namespace qz
