#pragma once
// A toolbar made of context items: the HTML of its items under one style
// block, shown in a floating window beside what the user works on, or
// docked along the bottom edge of a window whose owner paints it. Clicks
// and pointer moves on the toolbar's document come back here and go to
// the item whose element was hit (by id); the toolbar fades out as the
// pointer moves away from it.
//
// The toolbar's documents are the program's own markup with the
// program's values in it: they run without scripts.

#include <memory>
#include <vector>

#include "qzeditcontext/contextitem.h"

namespace qz {

class TQzFloatWindow;
class TQzPanel;
class TQzScriptAdapter;
class TQzXMLNode;

using TQzGetScreenPositionEvent = std::function<plat::TPoint(plat::TObject* Sender, plat::TPoint P)>;

class TQzEditContextPanel : public plat::TObject {
public:
    // AEditor: what the items work on (not owned); AParent: the item that
    // owns this panel as its submenu, nil for a toolbar. AHost: where the
    // windows go; nil takes the editor's when it is a panel, else the
    // parent's, else the process's.
    TQzEditContextPanel(plat::TObject* AEditor, TQzEditContextItem* AParent, plat::IWindowHost* AHost = nullptr);
    ~TQzEditContextPanel() override;

    // Appends an item of the class and returns the panel, so that calls
    // chain. Nothing is added for the class of the last item, for a spacer
    // or line break on an empty panel, or for a spacer after a line break.
    TQzEditContextPanel& Add(CQzEditContextItem AItemClass);
    // Appends the item as it is; the panel owns it.
    TQzEditContextPanel& Add(std::unique_ptr<TQzEditContextItem> AItem);
    void Clear();
    int Count() const { return int(FItems.size()); }
    TQzEditContextItem* GetItem(int Index) const { return FItems.at(size_t(Index)).get(); }

    plat::String Render(const plat::String& AStyle) const;
    // In the floating window at the screen point.
    void Show(int X, int Y);
    // Docked along the bottom of AParent, in a hidden child window that
    // only holds the document: AParent's owner paints it.
    void ShowOn(plat::IHostWindow* AParent);
    void Hide();
    void HideSubmenus();
    bool Showing() const;
    bool SubmenuShown() const;
    int Height() const;
    plat::TPoint DocumentToScreen(plat::TPoint P) const;
    virtual plat::String Localize(const plat::String& Key) const;

    // What the toolbar document's panel reports.
    void OnElementClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift);
    void OnElementEnter(TElement* Sender);
    void OnElementExit(TElement* Sender);
    void UpdateItemsState();
    // Fading by the pointer's distance (screen pixels) from the window.
    void UpdateState(int MouseX, int MouseY, float EditorScale);

    TQzDocument* Document() const;
    TQzPanel* Panel() const;
    plat::TObject* Editor() const { return FEditor; }
    TQzEditContextItem* ParentItem() const { return FParent; }
    plat::IWindowHost& Host() const { return FHost; }
    TQzFloatWindow* Window() const { return FWindow.get(); }
    TQzPanel* OwnPanel() const { return FOwnPanel.get(); }

    plat::String Caption;
    bool ShowHint = true;
    // Zoom of the toolbar; a submenu takes its parent's.
    float Scale = 1;
    // Screen pixels per inch / 96, taken at construction.
    float ScreenScale = 1;
    bool Shadow = true;
    // Alpha of a submenu's window.
    int Opacity = 255;
    // CSS pixels at 96 dpi; 0 lets the window take the content's width.
    int DefaultWidth = 600;
    int LastDistance = 0;
    int OffDistance = 0;
    bool AutoHide = false;
    bool AllowCollapse = false;
    // Where an editor that paints the toolbar itself put it.
    int PanelTop = 0;
    TQzGetScreenPositionEvent OnGetScreenPosition;

private:
    plat::IWindowHost& FHost;
    plat::TObject* FEditor;
    TQzEditContextItem* FParent;
    std::vector<std::unique_ptr<TQzEditContextItem>> FItems;
    std::unique_ptr<TQzScriptAdapter> FNoScripts;
    std::unique_ptr<TQzFloatWindow> FWindow;
    plat::IHostWindow* FDockParent = nullptr;
    std::unique_ptr<TQzPanel> FOwnPanel;
    void HookPanel(TQzPanel& P);
};

} // namespace qz
