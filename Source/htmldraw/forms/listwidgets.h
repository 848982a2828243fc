#pragma once
// The list controls that selects and text areas host, beside the edit
// controls of widgets.h: the drop-down list (combo box), the list box whose
// items the element measures and draws itself, and the multi-line edit
// (memo), each with its headless implementation.
//
// Events follow the platform's list controls: a program that sets the items
// or the selection raises nothing; a user's pick raises the combo box's
// OnChange and the list box's OnClick. A memo is an edit: any change of its
// text raises OnChange.

#include <cstdint>
#include <functional>
#include <vector>

#include "htmldraw/forms/widgets.h"
#include "platform/core/enumset.h"

namespace qz {

inline constexpr char16_t CComboBoxClass[] = u"TComboBox";
inline constexpr char16_t CListBoxClass[] = u"TListBox";
inline constexpr char16_t CMemoClass[] = u"TMemo";

enum TQzComboStyle : uint8_t { csDropDown, csDropDownList };

// A drop-down list. Its Text is the caption of the chosen item in
// csDropDownList style, what was typed in csDropDown style.
class IQzComboBox : public IQzControl {
public:
    virtual const std::vector<plat::String>& Items() const = 0;
    // The selection goes (ItemIndex -1).
    virtual void SetItems(const std::vector<plat::String>& Value) = 0;
    virtual void AddItem(const plat::String& Value) = 0;
    // -1: none; values outside the items select none.
    virtual int ItemIndex() const = 0;
    virtual void SetItemIndex(int Value) = 0;
    // The rows the open list shows.
    virtual int DropDownCount() const = 0;
    virtual void SetDropDownCount(int Value) = 0;
    virtual TQzComboStyle Style() const = 0;
    virtual void SetStyle(TQzComboStyle Value) = 0;
    // The raised edge the platform draws inside the frame.
    virtual bool Bevel() const = 0;
    virtual void SetBevel(bool Value) = 0;
    // What the field needs beside its widest item's text, in pixels: its
    // frame and button (the platform's 24 where the control cannot say).
    virtual int ButtonRoom() const { return 24; }
};

enum TQzOwnerDrawFlag : uint8_t { odSelected, odFocused };
using TQzOwnerDrawState = plat::TEnumSet<TQzOwnerDrawFlag, uint8_t>;

// A list box with items of their own heights: the owner answers
// OnMeasureItem for each item (starting from ItemHeight) when items come and
// when the window is made again, and paints each item in OnDrawItem onto the
// destination canvas of the paint (a back end's drawing surface). After the
// items, the host fills the client area below the last item with Color.
class IQzListBox : public IQzControl {
public:
    using TMeasureItemEvent = std::function<void(IQzListBox& Sender, int Index, int& Height)>;
    using TDrawItemEvent = std::function<void(IQzListBox& Sender, int Index, plat::TObject* Canvas,
        const plat::TRect& Rect, TQzOwnerDrawState State)>;

    virtual const std::vector<plat::String>& Items() const = 0;
    // The selection goes.
    virtual void SetItems(const std::vector<plat::String>& Value) = 0;
    virtual void AddItem(const plat::String& Value) = 0;
    // The item with the focus rectangle, which alone is selected without
    // MultiSelect; -1: none.
    virtual int ItemIndex() const = 0;
    virtual void SetItemIndex(int Value) = 0;
    virtual bool MultiSelect() const = 0;
    virtual void SetMultiSelect(bool Value) = 0;
    virtual bool Selected(int Index) const = 0;
    virtual void SetSelected(int Index, bool Value) = 0;
    // The height items start from before they are measured.
    virtual int ItemHeight() const = 0;
    virtual void SetItemHeight(int Value) = 0;
    // The item's rectangle in the client area (empty outside the items).
    virtual plat::TRect ItemRect(int Index) const = 0;
    virtual plat::TRect ClientRect() const = 0;
    // Makes the window again: every item is measured anew.
    virtual void RecreateWnd() = 0;

    TMeasureItemEvent OnMeasureItem;
    TDrawItemEvent OnDrawItem;
};

enum TQzScrollStyle : uint8_t { ssNone, ssVertical };

// A multi-line edit. Its Text is its lines joined by CR LF.
class IQzMemo : public IQzControl {
public:
    virtual std::vector<plat::String> Lines() const = 0;
    // Appends Value as lines (a line break in it starts a new one).
    virtual void AddLine(const plat::String& Value) = 0;
    virtual TQzScrollStyle ScrollBars() const = 0;
    virtual void SetScrollBars(TQzScrollStyle Value) = 0;
};

// ---- Headless implementations ----

class THeadlessComboBox : public THeadlessControl<IQzComboBox> {
public:
    plat::String Text() const override;
    const std::vector<plat::String>& Items() const override { return FItems; }
    void SetItems(const std::vector<plat::String>& Value) override;
    void AddItem(const plat::String& Value) override { FItems.push_back(Value); }
    int ItemIndex() const override { return FItemIndex; }
    void SetItemIndex(int Value) override;
    int DropDownCount() const override { return FDropDownCount; }
    void SetDropDownCount(int Value) override { FDropDownCount = Value; }
    TQzComboStyle Style() const override { return FStyle; }
    void SetStyle(TQzComboStyle Value) override { FStyle = Value; }
    bool Bevel() const override { return FBevel; }
    void SetBevel(bool Value) override { FBevel = Value; }

    // The user picks an item: OnChange when the choice changed.
    void UserSelect(int Index);

private:
    std::vector<plat::String> FItems;
    int FItemIndex = -1;
    int FDropDownCount = 8;
    TQzComboStyle FStyle = csDropDown;
    bool FBevel = true;
};

class THeadlessListBox : public THeadlessControl<IQzListBox> {
public:
    THeadlessListBox();

    const std::vector<plat::String>& Items() const override { return FItems; }
    void SetItems(const std::vector<plat::String>& Value) override;
    void AddItem(const plat::String& Value) override;
    int ItemIndex() const override { return FItemIndex; }
    void SetItemIndex(int Value) override;
    bool MultiSelect() const override { return FMultiSelect; }
    void SetMultiSelect(bool Value) override;
    bool Selected(int Index) const override;
    void SetSelected(int Index, bool Value) override;
    int ItemHeight() const override { return FItemHeight; }
    void SetItemHeight(int Value) override { FItemHeight = Value; }
    plat::TRect ItemRect(int Index) const override;
    plat::TRect ClientRect() const override;
    void RecreateWnd() override;

    // The user clicks an item: it becomes the only one selected (with
    // Toggle in a multi-selecting list, its selection flips and the others
    // stay), then OnClick.
    void UserClickItem(int Index, bool Toggle = false);
    // A paint of the window onto Canvas: OnDrawItem for each item that
    // shows, from the top.
    void Paint(plat::TObject* Canvas);
    // How often the window was made again.
    int Recreations() const { return FRecreations; }

private:
    std::vector<plat::String> FItems;
    std::vector<int> FHeights;
    std::vector<bool> FSelected;
    int FItemIndex = -1;
    int FItemHeight = 13;
    bool FMultiSelect = false;
    int FRecreations = 0;
    int MeasureItem(int Index);
};

class THeadlessMemo : public THeadlessControl<IQzMemo> {
public:
    std::vector<plat::String> Lines() const override;
    void AddLine(const plat::String& Value) override;
    TQzScrollStyle ScrollBars() const override { return FScrollBars; }
    void SetScrollBars(TQzScrollStyle Value) override { FScrollBars = Value; }

    // Typing: the text the user leaves in the memo.
    void UserType(const plat::String& Value) { SetText(Value); }

private:
    TQzScrollStyle FScrollBars = ssNone;
};

// Registers (Register False: takes back) the headless classes above under
// their class names, for the hosts that make headless controls.
void RegisterHeadlessListControls(bool Register);

} // namespace qz
