#pragma once
// The display list: the ordered records of the drawing calls made on one
// page of the recording canvas. It replays on any canvas, writes itself to a
// stream and reads itself back. Vector images hold one.
//
// Stream: Int32 record count, then per record an Int16 kind and its payload
// (metarecords.h), numbers little-endian. Links and shadows are written as a
// bare kind 0 and do not come back; text with spacing, fill or stroke comes
// back as plain text, a background image layer as a plain image.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/streams.h"
#include "qzcanvas/canvas/canvasclass.h"
#include "qzcanvas/record/metarecords.h"
#include "qzutils/objectlist.h"

namespace qz {

class TQzCanvas;
class TQzFontCollection;

// Called before each record is drawn, with the list's page.
using TQzMetaRecDrawEvent
    = std::function<void(TQzMetaCanvasRec* Sender, TQzCanvas& Canvas, float AOpacity, int32_t APage)>;

class TQzMetaList : public plat::TObject {
public:
    // An owning list frees its records; lists that compose pages onto
    // sheets share the pages' records.
    explicit TQzMetaList(bool AOwnsObjects = true);

    bool OwnsObjects() const { return FRecs.OwnsObjects(); }
    // Appends ARec (an owning list takes it over) and returns it.
    TQzMetaCanvasRec* Add(TQzMetaCanvasRec* ARec);
    // Hands a new record to an owning list (EInvalidOperation for a list
    // that shares its records).
    template <class T> T* Add(std::unique_ptr<T> ARec)
    {
        CheckOwning();
        Add(static_cast<TQzMetaCanvasRec*>(ARec.get()));
        return ARec.release();
    }
    int32_t Count() const { return FRecs.Count(); }
    // EListError outside 0 .. Count - 1.
    TQzMetaCanvasRec* GetRec(int32_t Index) const { return FRecs.Get(Index); }
    // Frees the records of an owning list.
    void Clear() { FRecs.Clear(); }

    // Draws every record in order, each after OnDrawRecord (when set) has
    // seen it.
    void Play(TQzCanvas& ACanvas, float AOpacity);
    // Detaches every record from the document that recorded it: images keep
    // their source bytes only.
    void Unify();
    void SavetoStream(plat::TStream& ST) const;
    // Appends the records of the list at the stream's position, their paint
    // objects made through ACanvasClass and their fonts taken from
    // AFontCollection (else from the class's shared collection). A truncated
    // or corrupt stream raises EReadError and leaves the list and the
    // stream's position as they were.
    void LoadfromStream(plat::TStream& ST, TQzCanvasClass ACanvasClass, TQzFontCollection* AFontCollection);

    const TQzMetaRecDrawEvent& OnDrawRecord() const { return FOnDrawRec; }
    void SetOnDrawRecord(TQzMetaRecDrawEvent v) { FOnDrawRec = std::move(v); }

    // Keeps AObject alive as long as the list: what the records point into
    // when it would otherwise go before them (the font collection of a
    // document that only lived to record them).
    void KeepAlive(std::unique_ptr<plat::TObject> AObject)
    {
        if (AObject)
            FKeptAlive.push_back(std::move(AObject));
    }

    // Zero-based number of the page the list belongs to.
    int32_t Page = 0;

private:
    void CheckOwning() const;

    TQzMetaRecDrawEvent FOnDrawRec;
    // Declared before the records, so freed after them.
    std::vector<std::unique_ptr<plat::TObject>> FKeptAlive;
    TQzObjectListOf<TQzMetaCanvasRec> FRecs;
};

} // namespace qz
