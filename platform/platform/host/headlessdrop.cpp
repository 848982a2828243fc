// Drags from other programs over a headless window, injected by tests the
// way the GTK host delivers them.

#include "platform/host/headless.h"

namespace plat {

bool THeadlessWindow::InjectDragEnter(const std::vector<std::string>& Offered, int X, int Y)
{
    // Kept because InjectDragOver is given no types: each move matches this list afresh against
    // FDropTypes, so a SetDropTypes call in mid-drag counts from the next move.
    FDragOffered = Offered;
    const std::vector<std::string> m = hostdetail::OfferedDropTypes(FDropTypes, Offered);
    return !m.empty() && Events.OnDragEnter && Events.OnDragEnter(*this, m, X, Y);
}

bool THeadlessWindow::InjectDragOver(int X, int Y)
{
    const std::vector<std::string> m = hostdetail::OfferedDropTypes(FDropTypes, FDragOffered);
    return !m.empty() && Events.OnDragOver && Events.OnDragOver(*this, m, X, Y);
}

void THeadlessWindow::InjectDragLeave()
{
    FDragOffered.clear();
    if (Events.OnDragLeave)
        Events.OnDragLeave(*this);
}

bool THeadlessWindow::InjectDrop(int X, int Y, const std::map<std::string, TBytes>& Data)
{
    std::vector<std::string> offered;
    for (const auto& [mime, bytes] : Data)
        offered.push_back(mime);
    // Chosen from the keys of Data, not from FDragOffered, and before the leave, whose handler
    // could change FDropTypes. When nothing matches, the owner has still been told of the leave.
    const std::string mime = hostdetail::ChooseDropType(FDropTypes, offered);
    InjectDragLeave();
    if (mime.empty())
        return false;
    return hostdetail::DeliverDrop(*this, X, Y, mime, Data.at(mime));
}

} // namespace plat
