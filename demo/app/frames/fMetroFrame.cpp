// The metro page: six tiles on a tile panel; a click on a tile names it in
// a message box, and tiles can be dragged to a new place.

#include "app/frames/pages.h"

namespace qz {

TMetroFrame::~TMetroFrame() { QzMetroPanel.reset(); }

plat::String TMetroFrame::Introduction() const
{
    return u"<h3>Metro tiles</h3><p>A tile panel: each tile is HTML made from its item (caption, description, "
           u"a number, a picture, a colour). Click a tile, or drag it to another place: the others slide out of "
           u"its way.</p>";
}

void TMetroFrame::FillTiles()
{
    struct TTile {
        const char16_t *Id, *Caption, *Description, *Info;
        int Image;
    };
    // The captions and descriptions as they stand, the trailing space and
    // the misspelling included.
    const TTile tiles[] = {
        { u"0", u"Accounts", u"Search for accouns, edit account information, create and delete accounts", u"23", 1 },
        { u"1", u"Mail ", u"View users emails, send and receive emails", u"146", 2 },
        { u"2", u"Bills", u"View and print bills", u"", 3 },
        { u"3", u"Docs", u"View, print, create and delete documents", u"", 4 },
        { u"4", u"Payments", u"View payment history. Transfer payments between accounts", u"", 5 },
        { u"5", u"Settings", u"Manage system settings", u"", 6 },
    };
    for (const TTile& t : tiles)
        QzMetroPanel->Items.AddItem(
            std::make_unique<TQzMetroItem>(t.Id, t.Caption, t.Description, t.Info, t.Image, 0, u""));
}

void TMetroFrame::Loaded()
{
    FillTiles();
    QzMetroPanel->Render();
}

void TMetroFrame::QzMetroPanelUrlClick(plat::TObject* Sender)
{
    if (auto* item = dynamic_cast<TQzMetroItem*>(Sender))
        FHost.MessageBox(item->Id, u"Metro", plat::mbOK);
}

void TMetroFrame::CreateControls()
{
    QzMetroPanel = std::make_unique<TQzMetroPanel>(&FHost);
    QzMetroPanel->SetCaption(u"Start");
    QzMetroPanel->Images = [](int Index) { return SideBarIcon(Index); };
    QzMetroPanel->OnItemClick = [this](plat::TObject* Sender) { QzMetroPanelUrlClick(Sender); };
    QzMetroPanel->SetParent(FWindow.get());
    Loaded();
}

void TMetroFrame::Arrange(const plat::TRect& Area)
{
    PlacePanel(*QzMetroPanel, Area.Left, Area.Top, Area.Width(), Area.Height());
}

void fMetroFrameStartup()
{
    RegisterFrame([](plat::IWindowHost& H) -> std::unique_ptr<TFrame> { return std::make_unique<TMetroFrame>(H); },
        u"Metro", 9);
}

} // namespace qz
