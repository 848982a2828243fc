// Display-list streams from outside. Reading must either raise EReadError
// or give a list that writes itself back, reads again and writes the same
// bytes a second time; a list read in full replays on a canvas.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/exceptions.h"
#include "platform/streams.h"
#include "qzcanvas/canvas.h"
#include "qzcanvas/fontcollection.h"
#include "qzcanvas/metalist.h"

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
    const std::string once = Save(L);
    plat::TMemoryStream again(once);
    qz::TQzMetaList L2;
    L2.LoadfromStream(again, cls, &fonts);
    if (again.Position() != again.Size() || L2.Count() != L.Count() || Save(L2) != once)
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
