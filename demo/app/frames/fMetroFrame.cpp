// The metro page: a panel of six tiles. The tile panel control comes with
// the second set of HTML controls, which this page waits for.

#include "app/frames/frames.h"

namespace qz {

namespace {

class TMetroFrame : public TFrame {
public:
    using TFrame::TFrame;

protected:
    plat::String Introduction() const override
    {
        return u"<h3>Metro tiles</h3><p><b>Not built yet:</b> this page shows six tiles (Accounts, Mail, Bills, "
               u"Docs, Payments, Settings) on a tile panel; the tile panel control is not part of this build "
               u"yet, and the page will show it when it lands.</p>";
    }
    void CreateControls() override { }
    void Arrange(const plat::TRect&) override { }
};

} // namespace

void fMetroFrameStartup()
{
    RegisterFrame([](plat::IWindowHost& H) -> std::unique_ptr<TFrame> { return std::make_unique<TMetroFrame>(H); },
        u"Metro", 9);
}

} // namespace qz
