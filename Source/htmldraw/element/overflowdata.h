#pragma once
// The scroll state of a box that scrolls its overflow: the offsets of its
// content and its two scroll bars. The bars are controls of the host: a
// document asks its host for them (TQzDocumentHost::CreateScrollBar), and
// without a host, or when the host gives none, the box keeps offsets but
// shows no bar and never scrolls by itself.

#include <memory>

#include "platform/object.h"

namespace qz {

class TElement;

// What the layout needs of a scroll bar control of the host.
class IQzScrollBar {
public:
    virtual ~IQzScrollBar() = default;
    virtual int PageSize() const = 0;
    virtual void SetPageSize(int Value) = 0;
    virtual int LargeChange() const = 0;
    virtual void SetLargeChange(int Value) = 0;
    virtual int Max() const = 0;
    virtual void SetMax(int Value) = 0;
    // The thickness across the bar in device pixels: a vertical bar's width,
    // a horizontal bar's height.
    virtual int Thickness() const = 0;
};

class TOverflowData : public plat::TObject {
public:
    int HOffset = 0, VOffset = 0;
    // Owned; nil when the host gave no bar.
    std::unique_ptr<IQzScrollBar> HBar, VBar;
    bool HVisible = false, VVisible = false;

    // The offsets are kept inside what the bars can scroll (0 without a bar).
    void SetHOffset(int Value);
    void SetVOffset(int Value);
};

} // namespace qz
