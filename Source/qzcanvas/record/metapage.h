#pragma once
// A page of the recording canvas: the base page with the display list of
// what was drawn on it.

#include <cstdint>
#include <memory>

#include "qzcanvas/record/metalist.h"
#include "qzcanvas/paint/page.h"

namespace qz {

class TQzPageMeta : public TQzPage {
public:
    // The list owns its records; its Page is Number - 1.
    TQzPageMeta(float AWidthMM, float AHeightMM, int32_t ANumber, int32_t ADPI);

    TQzMetaList* Meta() const { return FMeta.get(); }
    // Renumbers the page (1-based) and its list.
    void SetNumber(int32_t ANumber);

    // A vector image that replays the page's list (which stays the page's):
    // the page size in mm at DPI (96 when 0), each side rounded; AWidth does
    // not change it.
    std::unique_ptr<TQzImage> AsImage(int32_t AWidth, int32_t DPI) override;
    // Empty: a recorded page has no metafile form.
    TQzBytes AsMetaFileBytes() override;
    // Nothing here; back ends that keep a rendered page drop it.
    virtual void ClearCache() { }

private:
    std::unique_ptr<TQzMetaList> FMeta;
};

} // namespace qz
