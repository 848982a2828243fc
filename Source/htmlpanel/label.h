#pragma once
// A label whose caption is HTML: rich text, links, images and "title"
// hints drawn by one small document that the label owns, laid out and
// painted into the label's rectangle whenever the label measures or draws
// its text.

#include <memory>

#include "htmlpanel/balloonhint.h"
#include "htmlpanel/control.h"
#include "htmlpanel/panelstrings.h"

namespace qz {

class TQzLabel : public TQzControl {
public:
    explicit TQzLabel(plat::IWindowHost* AHost = nullptr);
    ~TQzLabel() override;

    // The caption is the HTML.
    const plat::String& Caption() const { return FCaption; }
    void SetCaption(const plat::String& Value);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    bool Transparent = true;
    TQzPanelStrings& Styles() { return FStyles; }
    void SetStyles(const plat::String& Text) { FStyles.SetText(Text); }
    TQzDocument* Doc() const { return FDoc.get(); }
    TQzBalloonHint& TitleHint() { return *FHint; }
    TElement* HintElement = nullptr;

    TElementNotifyEvent OnUrlClick, OnURLEnter, OnURLExit;
    const TGetUrlEvent& OnGetURL() const { return FOnGetURL; }
    void SetOnGetURL(TGetUrlEvent Value);
    // What the label's image resolver reaches ("/form/" components, the
    // program's folder, files).
    TQzImageResolverContext ImageSources;

    virtual void StylesChanged();
    virtual void CreateDocument();
    // Builds the document for the caption (the adaptive zoom carried over).
    void BuildDocument();
    virtual void ShowTitleHint(TElement* Element);
    virtual void HideTitleHint(TElement* Element);
    // Measures (CalcRect: R's right and bottom follow the content) or draws.
    void DoDrawText(plat::TRect& R, bool CalcRect, TQzBitmapDX* Target = nullptr);
    // Rebuilds when the caption changed and sizes an auto-sized label.
    void AdjustBounds();
    TQzBytes DefaultGetImage(const plat::String& Url);

    void SetFont(const plat::String& Name, int SizePt, uint32_t Color) override;
    void SetColor(uint32_t Value) override;
    void MouseDown(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y) override;
    void MouseUp(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y) override;
    void MouseMove(plat::TShiftState Shift, int X, int Y) override;
    void MouseLeave() override;
    void Resize() override;
    void ChangeScale(int M, int D) override;
    // The desktop's colours changed.
    void SysColorChange();

protected:
    void Paint(TQzBitmapDX& Target) override;

private:
    plat::String FCaption, FLastCaption;
    bool FAutoSize = true, FWordWrap = false, FInEvent = false, FInAdjust = false;
    TQzPanelStrings FStyles;
    std::unique_ptr<TQzDocument> FDoc;
    std::unique_ptr<TQzBalloonHint> FHint;
    TGetUrlEvent FOnGetURL;
    void AfterMouseEvent();
};

} // namespace qz
