#pragma once
// A hint whose description is HTML: a small document, measured to size the
// hint window and drawn inside a balloon (a rounded box with a stem
// pointing at the control) or a plain box. The hint shows in a popup of the
// window host that takes no focus.

#include <functional>
#include <memory>

#include "htmldraw/document/document.h"
#include "htmlpanel/panelstrings.h"
#include "platform/host/host.h"

namespace qz {

class TQzBitmapDX;

enum TQzBalloonHintStyle : uint8_t { bhsStandard, bhsBalloon };

// The unthemed balloon's colours ($AARRGGBB).
inline constexpr uint32_t QzBalloonGradientTop = 0xFFFFFFFF, QzBalloonGradientBottom = 0xFFE3E4EF,
                          QzBalloonText = 0xFF575757, QzBalloonFrame = 0xFF767676;
// The colour the hint window treats as transparent around the balloon.
inline constexpr uint32_t QzBalloonKeyColor = 0xFF00FF00;

class TQzBalloonHint {
public:
    explicit TQzBalloonHint(plat::IWindowHost* AHost = nullptr);
    ~TQzBalloonHint();
    TQzBalloonHint(const TQzBalloonHint&) = delete;
    TQzBalloonHint& operator=(const TQzBalloonHint&) = delete;

    // The HTML of the hint.
    plat::String Description;
    TQzPanelStrings& Styles() { return FStyles; }
    bool AlwaysBottom = false;
    TQzBalloonHintStyle Style = bhsBalloon;
    TGetImageEvent OnGetImage;
    TGetUrlEvent OnGetURL;
    // An image shown left of the text: the list's entry ImageIndex (-1:
    // none), ImageWidth x ImageHeight pixels.
    std::function<TQzBytes(int Index)> Images;
    int ImageIndex = -1, ImageWidth = 16, ImageHeight = 16;
    int CurrentDPI = 96;

    // Rebuilds the document when the description changed; sets its DPI.
    void PrepareDocument();
    TQzDocument* Doc() const { return FDoc.get(); }
    // The hint window's size for the description.
    plat::TPoint HintSize();
    // Paints the hint into Target (the hint window's client size); the
    // balloon's stem is on top when the hint pops below its point.
    void PaintHint(TQzBitmapDX& Target, bool PopsBelow);

    // Shows the hint for a screen point (below it, above when there is no
    // room below), or hides it.
    void ShowHint(plat::TPoint ScreenPos);
    void HideHint();
    bool ShowingHint() const { return FWindow && FWindow->Visible(); }
    plat::IHostWindow* HintWindow() const { return FWindow.get(); }
    bool PopsBelow() const { return FPopsBelow; }

private:
    plat::IWindowHost& FHost;
    TQzPanelStrings FStyles;
    plat::String FLastDescription;
    std::unique_ptr<TQzDocument> FDoc;
    std::unique_ptr<plat::IHostWindow> FWindow;
    std::unique_ptr<TQzBitmapDX> FBitmap;
    bool FPopsBelow = true;
    bool HasImage() const { return Images && ImageIndex != -1; }
};

} // namespace qz
