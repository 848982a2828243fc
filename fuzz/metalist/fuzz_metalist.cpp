// Display-list streams from outside. Reading must either raise EReadError
// (adding nothing and leaving the stream where it was) or give a list that
// writes itself back and reads again with the same number of records. Without
// paths, writing and reading then give the same bytes each time (the first
// write may normalise: fonts come from the collection, gradient stops end at
// 1); path data is text with a few fraction digits, so an arc whose radii
// only just reach its end points may move by a digit each time. A list read
// in full replays on a canvas.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/core/exceptions.h"
#include "platform/core/streams.h"
#include "qzcanvas/canvas/canvas.h"
#include "qzcanvas/paint/fontcollection.h"
#include "qzcanvas/record/metalist.h"

namespace {

class TNullCanvas : public qz::TQzCanvas {
public:
    void DrawPath(qz::TQzPen*, qz::TQzPath*) override { }
    void FillPath(qz::TQzBrush*, qz::TQzPath*) override { }
    void DrawString(
        plat::StringView, const plat::TRectF&, qz::TQzFont*, const qz::TQzTextStyle&, int32_t, int32_t) override
    {
    }
};

std::string Save(const qz::TQzMetaList& L)
{
    plat::TMemoryStream st;
    L.SavetoStream(st);
    return st.DataString();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const qz::TQzCanvasClass cls = qz::TQzCanvasClassType::Of<TNullCanvas>();
    qz::TQzFontCollection fonts(cls, false);
    plat::TMemoryStream st(std::string(reinterpret_cast<const char*>(data), size));
    qz::TQzMetaList L;
    try {
        L.LoadfromStream(st, cls, &fonts);
    } catch (const plat::EReadError&) {
        if (L.Count() != 0 || st.Position() != 0)
            __builtin_trap();
        return 0;
    }
    auto reread = [&](const std::string& bytes, qz::TQzMetaList& into) {
        plat::TMemoryStream again(bytes);
        into.LoadfromStream(again, cls, &fonts);
        if (again.Position() != again.Size() || into.Count() != L.Count())
            __builtin_trap();
        return Save(into);
    };
    qz::TQzMetaList L2, L3;
    const std::string twice = reread(Save(L), L2);
    bool paths = false;
    for (int32_t i = 0; i < L2.Count(); ++i) {
        const qz::TQzMetaCanvasRec* rec = L2.GetRec(i);
        const auto* clip = dynamic_cast<const qz::TQzMetaClipRec*>(rec);
        paths = paths || dynamic_cast<const qz::TQzMetaPathRec*>(rec) || (clip && clip->Path);
    }
    if (reread(twice, L3) != twice && !paths)
        __builtin_trap();

    std::unique_ptr<qz::TQzCanvas> canvas = cls->Create();
    qz::TQzCanvasScene scene;
    scene.Init(plat::TRect(0, 0, 1000, 1000), nullptr);
    canvas->BeginScene(scene);
    L.Play(*canvas, 0.5f);
    L.Unify();
    L.Play(*canvas, 1);
    return 0;
}
