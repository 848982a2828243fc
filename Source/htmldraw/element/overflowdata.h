#pragma once
// The scroll state of a box that scrolls its overflow: the offsets of its
// content and its two scroll bars. The bars are controls of the host: a
// document asks its host for them (TQzDocumentHost::CreateScrollBar), and
// without a host, or when the host gives none, the box keeps offsets but
// shows no bar and never scrolls by itself.

#include <memory>

#include "htmldraw/forms/widgets.h"
#include "platform/core/object.h"

namespace qz {

class TElement;

// A scroll bar control of the host. Positions and bounds are in device
// pixels of the host control; OnChange follows the position.
class IQzScrollBar : public IQzControl {
public:
    virtual int PageSize() const = 0;
    virtual void SetPageSize(int Value) = 0;
    virtual int LargeChange() const = 0;
    virtual void SetLargeChange(int Value) = 0;
    virtual int Max() const = 0;
    virtual void SetMax(int Value) = 0;
    // The thickness across the bar in device pixels: a vertical bar's width,
    // a horizontal bar's height.
    virtual int Thickness() const = 0;
    // The scrolled position; setting a new one raises OnChange, as the user
    // moving the bar does.
    virtual int Position() const = 0;
    virtual void SetPosition(int Value) = 0;
};

// A scroll bar without a window: it keeps what the document sets and raises
// OnChange as a real one does, so that documents scroll the same with and
// without a screen. Hosts without bar controls of their own may hand these
// out; tests do.
class TQzHeadlessScrollBar : public THeadlessControl<IQzScrollBar> {
public:
    explicit TQzHeadlessScrollBar(bool AVertical, int AThickness = 17);

    bool Vertical() const { return FVertical; }
    int PageSize() const override { return FPageSize; }
    void SetPageSize(int Value) override { FPageSize = Value; }
    int LargeChange() const override { return FLargeChange; }
    void SetLargeChange(int Value) override { FLargeChange = Value; }
    int Max() const override { return FMax; }
    void SetMax(int Value) override { FMax = Value; }
    int Thickness() const override { return FThickness; }
    int Position() const override { return FPosition; }
    // Kept inside 0 .. Max - PageSize.
    void SetPosition(int Value) override;

private:
    bool FVertical;
    int FThickness;
    int FPageSize = 0, FLargeChange = 1, FMax = 100, FPosition = 0;
};

class TOverflowData : public plat::TObject {
public:
    // Asks the document's host for the two bars of E, hidden, their changes
    // wired to Change.
    explicit TOverflowData(TElement* E);
    ~TOverflowData() override;

    // Read freely; written through SetHOffset/SetVOffset.
    int HOffset = 0, VOffset = 0;
    // Owned; nil when the host gave no bar.
    std::unique_ptr<IQzScrollBar> HBar, VBar;
    // The owning element (not owned); nil for bare offsets.
    TElement* Element = nullptr;
    bool HVisible = false, VVisible = false;

    // The offsets are kept inside what the bars can scroll (0 without a
    // bar, never negative); a new offset moves the bar and repaints.
    void SetHOffset(int Value);
    void SetVOffset(int Value);
    // The user moved a bar: the offsets follow it, the document repaints
    // and the element's "scroll" handlers run.
    void Change();
    // Shows, hides and places the bars over the element's border box.
    void Updatepos();
    // The element's border box in the host control's device pixels.
    plat::TRect WindowRect() const;
    int BarSize() const { return FBarSize; }

private:
    bool SetOffset(IQzScrollBar* Bar, int& Offset, int Value);
    void PlaceHBar(const plat::TRect& R);
    void PlaceVBar(const plat::TRect& R);

    int FBarSize = 17;
};

} // namespace qz
