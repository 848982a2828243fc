#pragma once
// Combo boxes an application places beside an editor. The edit combo is
// told of every caret move of its editor; the font combo lists the
// favourite families, a separator and every installed family, each row
// with a sample in its own face. While its list is open a hint previews the
// hovered family on the selected text, and with LivePreview the hovered
// family is written into the document at once and taken back when the list
// closes without a choice.

#include <memory>
#include <vector>

#include "htmledit/htmleditor.h"
#include "htmlpanel/ownerdrawcombo.h"

namespace qz {

class TQzBalloonHint;

class TQzEditCombo : public TQzOwnerDrawCombo, public IQzEditNotify {
public:
    explicit TQzEditCombo(plat::IWindowHost* AHost = nullptr);
    ~TQzEditCombo() override;

    THtmlEditor* Editor() const { return fEditor; }
    // Unsubscribes from the editor before and subscribes to the new one.
    void SetEditor(THtmlEditor* Value);
    // Apply the hovered entry to the document while the list is open.
    bool LivePreview = false;

    // Enabled exactly when the editor can be edited.
    virtual void OnCaretMoved(THtmlEditor* Sender);
    // The list item under the pointer changed (each index told once).
    virtual void ListItemHover(int Index) { (void)Index; }
    // Takes back what the hovered entries wrote, undo history included.
    void EndPreview();

    void DropDown() override;

    void EditorCaretMoved(THtmlEditor& Sender) override { OnCaretMoved(&Sender); }
    void EditorDestroyed(THtmlEditor& Sender) override;

protected:
    void DrawItem(int Index, const plat::TRect& Rect, TQzOwnerDrawStates State, TQzBitmapDX& Target) override;
    bool ListMouseMove(plat::TShiftState Shift, int X, int Y) override;
    // A document of one row in the combo's font and colours.
    std::unique_ptr<TQzDocument> RowDocument(const plat::String& Html);
    void DrawRow(const plat::String& Html, const plat::TRect& Rect, TQzOwnerDrawStates State, TQzBitmapDX& Target);

    THtmlEditor* fEditor = nullptr;
    int fLastListItem = -1;
    bool FInUpdate = false;
    std::unique_ptr<TQzEditorState> LastState;
};

class TQzFontCombo : public TQzEditCombo {
public:
    explicit TQzFontCombo(plat::IWindowHost* AHost = nullptr);
    ~TQzFontCombo() override;

    // The family chosen last, without the favourite mark.
    plat::String SelectedFont;
    bool ShowFontHint = true;
    // Listed first; taken at the next LoadFonts.
    const std::vector<plat::String>& FavoriteFonts() const { return fFavoriteFonts; }
    void SetFavoriteFonts(const std::vector<plat::String>& Value) { fFavoriteFonts = Value; }
    TQzBalloonHint* HintWindow() const { return fHintWindow.get(); }
    // What the hint shows of the editor: its text and size in pixels.
    const plat::String& HintSample() const { return SelectedText; }
    int HintSampleSize() const { return SelectedSize; }

    // The favourites ("!" + family), the separator "!Z" and every installed
    // family, sorted; only for a combo on a form.
    void LoadFonts();
    // The form is set up: the fonts are loaded.
    void Loaded() { LoadFonts(); }

    void OnCaretMoved(THtmlEditor* Sender) override;
    void ListItemHover(int Index) override;
    void DropDown() override;
    void CloseUp(bool Pick) override;

protected:
    void MeasureItem(int Index, int& Height) override;
    void DrawItem(int Index, const plat::TRect& Rect, TQzOwnerDrawStates State, TQzBitmapDX& Target) override;
    void Change() override;
    void UpdateFontHint(int Index);

private:
    std::vector<plat::String> fFavoriteFonts;
    int LastItemIndex = -1;
    std::unique_ptr<TQzBalloonHint> fHintWindow;
    bool fHintEnabled = false;
    int LastHintIndex = -1;
    int fListBottom = 0;
    plat::String SelectedText;
    int SelectedSize = 12;
};

} // namespace qz
