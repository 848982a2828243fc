#pragma once
// The HTML editor's own floating toolbars, made of this unit's items: the
// unit installs them into every editor while it runs.

namespace qz {

void InstallEditorToolbars();
void UninstallEditorToolbars();

} // namespace qz
