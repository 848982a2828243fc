#pragma once
// A speed button whose caption is HTML: the face is painted as a speed
// button's (themed or classic, flat or raised, up, hot, pressed, down,
// disabled), and a document made for each paint lays out the caption
// centred in the face's content rectangle. The button's glyph is the
// caption's image "glyph".

#include "htmlpanel/control.h"

namespace qz {

enum TQzButtonState : uint8_t { bsUp, bsDisabled, bsDown, bsExclusive };

class TQzSpeedButton : public TQzControl {
public:
    explicit TQzSpeedButton(plat::IWindowHost* AHost = nullptr);
    ~TQzSpeedButton() override;

    // The caption is HTML.
    const plat::String& Caption() const { return FCaption; }
    void SetCaption(const plat::String& Value);
    // The glyph's picture (PNG, JPEG, GIF or BMP bytes); empty for none.
    TQzBytes Glyph;
    std::function<TQzBytes(int Index)> Images;
    TGetImageEvent OnGetImage;
    TQzImageResolverContext ImageSources;
    bool Flat = false;
    bool Transparent = true;
    // Themed faces (the desktop's visual style) or the classic 3-D ones.
    bool Themed = true;
    int GroupIndex = 0;
    bool AllowAllUp = false;
    bool Down() const { return FDown; }
    void SetDown(bool Value);
    TQzButtonState State() const { return FState; }
    // The caption's rectangle at the last paint.
    plat::TRect CaptionRect() const { return FCaptionRect; }
    TQzBytes DefaultGetImage(const plat::String& Url);

    void MouseDown(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y) override;
    void MouseUp(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void Click() override;
    void SetEnabled(bool Value) override;
    void SetParent(plat::IHostWindow* Parent) override;

protected:
    void Paint(TQzBitmapDX& Target) override;
    // The face; gives back the content rectangle for the caption.
    plat::TRect PaintFace(plat::TBitmap32& B);

private:
    plat::String FCaption;
    bool FDown = false, FDragging = false;
    TQzButtonState FState = bsUp;
    plat::TRect FCaptionRect;
};

} // namespace qz
