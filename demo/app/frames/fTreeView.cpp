// The tree page: a tree view with HTML cells fed from XML. The tree view
// control comes with its own unit, which this page waits for.

#include "app/frames/frames.h"

namespace qz {

namespace {

class TTreeFrame : public TFrame {
public:
    using TFrame::TFrame;

protected:
    plat::String Introduction() const override
    {
        return u"<h3>Tree view with HTML cells</h3><p><b>Not built yet:</b> this page shows a tree view whose "
               u"cells are HTML, filled from XML data. The tree view control is not part of this build yet; "
               u"the page will show it when it lands.</p>";
    }
    void CreateControls() override { }
    void Arrange(const plat::TRect&) override { }
};

} // namespace

void fTreeViewStartup()
{
    RegisterFrame([](plat::IWindowHost& H) -> std::unique_ptr<TFrame> { return std::make_unique<TTreeFrame>(H); },
        u"Tree", 5);
}

} // namespace qz
