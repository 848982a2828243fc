#pragma once
// The simple controls' common ground: a child window of the window host
// that paints itself into an offscreen bitmap of the back end, follows the
// pointer (enter, leave, click), takes the focus and keys, answers hints
// and scales with the DPI. Colours are $AARRGGBB; the font is a family
// name, a size in points and a colour.

#include <functional>
#include <memory>

#include "htmldraw/document/document.h"
#include "platform/host/host.h"

namespace qz {

class TQzBitmapDX;

inline constexpr uint32_t QzColorBtnFace = 0xFFF0F0F0;
inline constexpr uint32_t QzColorWindow = 0xFFFFFFFF;
inline constexpr uint32_t QzColorWindowText = 0xFF000000;
inline constexpr uint32_t QzColorHighlight = 0xFF0078D7;
inline constexpr uint32_t QzColorHighlightText = 0xFFFFFFFF;
// "Leave the colour as it is" for colour properties that allow it.
inline constexpr uint32_t QzColorDefault = 0x20000000;

class TQzControl : public TQzDocumentHost, public plat::TObject {
public:
    // Host nil: the process's window host.
    explicit TQzControl(plat::IWindowHost* AHost = nullptr);
    ~TQzControl() override;
    TQzControl(const TQzControl&) = delete;
    TQzControl& operator=(const TQzControl&) = delete;

    // Makes the control's window inside Parent at its bounds; nil takes
    // the window away.
    virtual void SetParent(plat::IHostWindow* Parent);
    plat::IHostWindow* Parent() const { return FParent; }
    bool HasParent() const { return FWindow != nullptr; }
    plat::IHostWindow* Window() const { return FWindow.get(); }
    plat::IWindowHost& Host() const { return FHost; }

    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    void SetSize(int AWidth, int AHeight) { SetBounds(FLeft, FTop, AWidth, AHeight); }
    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    plat::TRect ClientRect() const { return plat::TRect(0, 0, FWidth, FHeight); }

    const plat::String& FontName() const { return FFontName; }
    int FontSize() const { return FFontSize; }
    uint32_t FontColor() const { return FFontColor; }
    // The font's height in pixels at the current DPI (negative: a character
    // height, as the platform keeps it).
    int FontHeight() const;
    virtual void SetFont(const plat::String& Name, int SizePt, uint32_t Color);
    uint32_t Color() const { return FColor; }
    virtual void SetColor(uint32_t Value);
    bool Enabled() const { return FEnabled; }
    virtual void SetEnabled(bool Value);
    bool Focused() const { return FWindow && FWindow->Focused(); }
    void SetFocus();
    int CurrentDPI() const { return FCurrentDPI; }
    // The DPI moves from the current one to NewDPI: ChangeScale(New, Old).
    void SetDPI(int NewDPI);

    // Marks the whole control for painting.
    void Invalidate();
    // Paints now.
    void Repaint();
    // What the control showed at its last paint.
    const plat::TBitmap32& Pixels() const;

    bool MouseIn() const { return FMouseIn; }
    bool LeftDown() const { return FLeftDown; }

    // What the window delivers; controls override them.
    virtual void MouseDown(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y);
    virtual void MouseUp(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y);
    virtual void MouseMove(plat::TShiftState Shift, int X, int Y);
    virtual void MouseEnter();
    virtual void MouseLeave();
    virtual bool MouseWheel(plat::TShiftState Shift, int Delta, plat::TPoint Pos);
    virtual void KeyDown(uint16_t& Key, plat::TShiftState Shift);
    virtual void KeyPress(char16_t& Key);
    // A left press and release on the control.
    virtual void Click();
    // The hint to show while the pointer rests; empty for none.
    virtual plat::String HintText() { return Hint; }
    virtual void Resize() { }
    // The DPI changes by M / D.
    virtual void ChangeScale(int M, int D);

    void SetCursor(plat::TCursor Value) override;
    void PostMessage(uint32_t Msg, uintptr_t WParam, intptr_t LParam) override;

    plat::String Hint;
    TNotifyEvent OnClick;

protected:
    // Paints the whole control into Target (its client size).
    virtual void Paint(TQzBitmapDX& Target) = 0;
    virtual void HandleMessage(uint32_t Msg, uintptr_t WParam, intptr_t LParam);
    void PaintWindow();

    plat::IWindowHost& FHost;
    plat::IHostWindow* FParent = nullptr;
    std::unique_ptr<plat::IHostWindow> FWindow;
    std::unique_ptr<TQzBitmapDX> FBitmap;
    int FLeft = 0, FTop = 0, FWidth = 100, FHeight = 20;
    plat::String FFontName = u"Segoe UI";
    int FFontSize = 9;
    uint32_t FFontColor = QzColorWindowText;
    uint32_t FColor = QzColorBtnFace;
    bool FEnabled = true;
    int FCurrentDPI = 96;
    bool FMouseIn = false, FLeftDown = false, FDestroying = false;
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

// ---- The control-document pattern ----

// QzControlCanvasClass, or the default class while no back end set it.
TQzCanvasClass ControlCanvasClass();

// Whether the face the font name selects is a scalable TrueType/OpenType
// face (what fontconfig matches for it).
bool IsTrueTypeFont(const plat::String& FontName);

// Marks Root and every element below it for a new style pass (a class or
// pseudo-class of Root changed, which descendant rules may look at).
void RestyleTree(TElement& Root);

// Sets or clears white-space: nowrap on the document's own (root) style.
void SetRootNoWrap(TQzDocument& Doc, bool NoWrap);

// Which control answers a document's image request.
enum TQzImageResolver : uint8_t { irLabel, irListBox, irComboBox, irSpeedButton, irPopupMenu };

// What a resolver may reach; the unset ones answer nothing.
struct TQzImageResolverContext {
    // Entry N of the control's image list.
    std::function<TQzBytes(int Index)> ImageList;
    // A component of the control's owner by name: a picture's bytes, or
    // (Index >= 0, label only) an image list's entry.
    std::function<TQzBytes(const plat::String& Name, int Index)> Component;
    // The button's glyph or the menu item's bitmap.
    std::function<TQzBytes()> Glyph;
    // The program's folder (names without ":" are made relative to it).
    plat::String ProgramFolder;
    // Reads an existing file; empty for a missing one.
    std::function<TQzBytes(const plat::String& FileName)> ReadFile;
};

// Fills Fill with the document's default background colour and paints the
// document transparently over it into Viewport (a document's own clear
// would cover the whole target, not its rectangle).
void DrawControlDocument(TQzDocument& Doc, TQzBitmapDX& Target, const plat::TRect& Fill, const plat::TRect& Viewport);

// The controls' default image resolution; any exception gives nothing.
TQzBytes ResolveControlImage(TQzImageResolver Variant, const plat::String& Url, const TQzImageResolverContext& Context);

} // namespace qz
