// The scripts page: the page's own script keeps a counter of the table
// rows selected by clicks; the rows, the select-all buttons and the picture
// chooser call the frame's published methods.

#include "app/frames/pages.h"
#include "htmldraw/element/element.h"
#include "htmlpanel/control.h"
#include "platform/typeinfo/rttiregister.h"

namespace qz {


void fScriptsFrameStartup()
{
    static const bool described = [] {
        plat::RegisterClass<TScriptsFrame>(u"TScriptsFrame")
            .Method(u"ToggleRow", &TScriptsFrame::ToggleRow, { u"Index" })
            .Method(u"SelectAll", &TScriptsFrame::SelectAll, { u"Value" })
            .Method(u"ShowCount", &TScriptsFrame::ShowCount, { u"Count" })
            .Method(u"ShowPicture", &TScriptsFrame::ShowPicture, { u"Index" });
        return true;
    }();
    (void)described;
    RegisterFrame(
        [](plat::IWindowHost& H) -> std::unique_ptr<TFrame> { return std::make_unique<TScriptsFrame>(H); },
        u"Scripts", 10);
}

} // namespace qz
