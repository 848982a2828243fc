#pragma once
// SVG elements that bring other content into a drawing: image (a raster or
// SVG image through the document's image cache, loader and file policy)
// and use (another element of the same document painted again at an
// offset, its unset paint inherited from the use element).

#include "qzcanvas/paint/image.h"
#include "qzsvg/svgbase.h"

namespace qz {

class TSVGImageElement : public TSVGBaseElement {
public:
    TQzNodeClass ClassType() const override;

    plat::String Url;
    // The document's image cache owns it: nil once the cache lets it go.
    TQzImageRef HI;

    void LoadImage();
    // ContentWidth and ContentHeight from the natural size and the CSS.
    void CalcImageSize();
    // The image box: x, y, width, height in user units.
    plat::TRectF ImageBox();

    void ParseAttribute(plat::StringView Param, plat::StringView Value) override;
    void DrawInline(TFlow* Flow, const TQzDrawInfo& DI) override;
    bool IsPointInside(float X, float Y, float OriginX, float OriginY, bool SelfOnly, bool Outside) override;
    TQzImage* ShownImage() const override { return HI; }
};

// How many elements uses may bring in during one pass over an SVG root
// (its painting, a hit test, a clip path): each use takes the elements of
// the subtree it paints again. A kilobyte of uses that each use a group of
// ten uses would otherwise paint ten to the eighth elements; past the
// budget a use paints nothing, and the debug output hears of it once for
// the picture (Said, the picture's own flag; without one, once for the
// pass). The first budget opened on a thread holds for the pass; scopes
// opened inside it share it.
class TSVGUseBudget {
public:
    // A tenth of a second's painting of small shapes, far above what
    // drawings with symbols use.
    static constexpr int kMaxInstances = 100000;
    explicit TSVGUseBudget(bool* Said = nullptr);
    ~TSVGUseBudget();
    TSVGUseBudget(const TSVGUseBudget&) = delete;
    TSVGUseBudget& operator=(const TSVGUseBudget&) = delete;
    // Takes the elements of E's subtree; false, and nothing taken, when
    // fewer are left (or no budget is open).
    static bool Take(TElement& E);

private:
    bool FOwner = false;
};

class TSVGUseElement : public TSVGBaseElement {
public:
    TQzNodeClass ClassType() const override;

    // The element painted; not owned, resolved at first use.
    TSVGBaseElement* Target = nullptr;

    void ResolveTarget();
    void ParseAttribute(plat::StringView Param, plat::StringView Value) override;
    void DrawInline(TFlow* Flow, const TQzDrawInfo& DI) override;
    bool IsPointInside(float X, float Y, float OriginX, float OriginY, bool SelfOnly, bool Outside) override;
    void AddToPath(TQzPath& Path) override;

    // How deep uses may nest (a use in what another use paints): deeper
    // ones paint nothing, so that no chain of uses runs without end.
    static constexpr int kMaxDepth = 8;

private:
    // The offset of x and y, in user units.
    plat::TPointF Offset();
    // Painting or testing through this use right now: a use reached again
    // inside its own target is refused.
    bool FActive = false;
    static thread_local int FDepth;
};

} // namespace qz
