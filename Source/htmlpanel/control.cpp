/*
 * Connects a platform window to the virtual handlers of a control, and supplies the helpers that
 * controls share for drawing documents and finding their images. SetParent creates the window and
 * routes its events; geometry, font and colours live in fields, so they can be set while no window
 * exists. Painting goes through a bitmap kept between paints and is then copied to the window's
 * back buffer. DPI changes pass through ChangeScale and SetBounds, so overrides of those see each
 * one. ResolveControlImage picks one source for an image URL according to the kind of control
 * asking.
 */
#include "htmlpanel/control.h"

#include <fontconfig/fontconfig.h>

#include <cmath>
#include <filesystem>

#include "htmlcss/style/elementstyle.h"
#include "qzcanvasdx/bitmapdx.h"

namespace qz {

TQzControl::TQzControl(plat::IWindowHost* AHost)
    : FHost(AHost ? *AHost : plat::WindowHost())
{
}

// The window goes while the other members still exist, because its event handlers point back to
// this object. Clearing the shared flag tells a mouse-up handler still on the stack that the
// control is gone.
TQzControl::~TQzControl()
{
    FDestroying = true;
    *FAlive = false;
    FWindow.reset();
}

void TQzControl::SetParent(plat::IHostWindow* Parent)
{
    // Nothing to do only if the parent is the same and a window exists exactly when there is a
    // parent; a control whose window is missing gets one even for an unchanged parent.
    if (Parent == FParent && (FWindow != nullptr) == (Parent != nullptr))
        return;
    FWindow.reset();
    FParent = Parent;
    if (!Parent)
        return;
    FWindow = FHost.CreateWindow(Parent, FWidth, FHeight);
    FWindow->SetPosition(FLeft, FTop);
    plat::THostWindowEvents& e = FWindow->Events;
    e.OnPaint = [this](plat::IHostWindow&, const std::vector<plat::TRect>&) { PaintWindow(); };
    e.OnMouseDown = [this](plat::IHostWindow&, plat::TMouseButton B, plat::TShiftState S, int X, int Y) {
        // A press can arrive before any move, so entering is signalled here too and MouseEnter
        // still comes before MouseDown.
        if (!FMouseIn)
            MouseEnter();
        if (B == plat::mbLeft)
            FLeftDown = true;
        MouseDown(B, S, X, Y);
    };
    e.OnMouseUp = [this](plat::IHostWindow&, plat::TMouseButton B, plat::TShiftState S, int X, int Y) {
        // MouseUp may destroy the control. The local copy keeps the flag readable afterwards, and
        // it is tested before FEnabled, which is a member.
        const std::shared_ptr<bool> alive = FAlive;
        // Decided before the press flag is cleared: a click needs the left button pressed on this
        // control and released inside it. In a control 100 wide, X = 99 counts and X = 100 does
        // not.
        const bool click = B == plat::mbLeft && FLeftDown && X >= 0 && Y >= 0 && X < FWidth && Y < FHeight;
        if (B == plat::mbLeft)
            FLeftDown = false;
        MouseUp(B, S, X, Y);
        if (click && *alive && FEnabled)
            Click();
    };
    e.OnMouseMove = [this](plat::IHostWindow&, plat::TShiftState S, int X, int Y) {
        if (!FMouseIn)
            MouseEnter();
        MouseMove(S, X, Y);
    };
    e.OnMouseLeave = [this](plat::IHostWindow&) {
        if (FMouseIn)
            MouseLeave();
    };
    e.OnMouseWheel = [this](plat::IHostWindow&, plat::TShiftState S, int D, plat::TPoint P) { return MouseWheel(S, D, P); };
    e.OnKeyDown = [this](plat::IHostWindow&, uint16_t& K, plat::TShiftState S) { KeyDown(K, S); };
    e.OnKeyPress = [this](plat::IHostWindow&, char16_t& K) { KeyPress(K); };
    e.OnResize = [this](plat::IHostWindow&) { Resize(); };
    e.OnMessage = [this](plat::IHostWindow&, uint32_t M, uintptr_t W, intptr_t L) { HandleMessage(M, W, L); };
    e.OnHintShow = [this](plat::IHostWindow&) { return HintText(); };
    FWindow->Invalidate();
}

void TQzControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    // Compared before the fields are overwritten; a pure move therefore skips Resize and the
    // repaint here.
    const bool resized = AWidth != FWidth || AHeight != FHeight;
    FLeft = ALeft, FTop = ATop, FWidth = std::max(AWidth, 0), FHeight = std::max(AHeight, 0);
    if (FWindow) {
        FWindow->SetPosition(FLeft, FTop);
        FWindow->SetSize(FWidth, FHeight);
    }
    if (resized) {
        Resize();
        Invalidate();
    }
}

// Negative by the platform convention for character height rather than cell height: 9 points at 96
// DPI give -12.
int TQzControl::FontHeight() const { return -int(std::lround(double(FFontSize) * FCurrentDPI / 72.0)); }

void TQzControl::SetFont(const plat::String& Name, int SizePt, uint32_t Color)
{
    FFontName = Name, FFontSize = SizePt, FFontColor = Color;
    Invalidate();
}

void TQzControl::SetColor(uint32_t Value)
{
    FColor = Value;
    Invalidate();
}

void TQzControl::SetEnabled(bool Value)
{
    FEnabled = Value;
    Invalidate();
}

void TQzControl::SetFocus()
{
    if (FWindow) {
        FWindow->SetFocus();
        Invalidate();
    }
}

void TQzControl::SetDPI(int NewDPI)
{
    // Zero, negative and unchanged values are ignored, so handlers run only for a real change.
    if (NewDPI > 0 && NewDPI != FCurrentDPI)
        ChangeScale(NewDPI, FCurrentDPI);
}

void TQzControl::ChangeScale(int M, int D)
{
    // The DPI changes first, so a Resize triggered by SetBounds already sees the new value. Going
    // from 96 to 144, a width of 101 becomes 151.5 and rounds to 152. D must not be zero.
    FCurrentDPI = int(std::lround(double(FCurrentDPI) * M / D));
    SetBounds(int(std::lround(double(FLeft) * M / D)), int(std::lround(double(FTop) * M / D)),
        int(std::lround(double(FWidth) * M / D)), int(std::lround(double(FHeight) * M / D)));
}

void TQzControl::Invalidate()
{
    if (FWindow)
        FWindow->Invalidate();
}

void TQzControl::Repaint()
{
    if (FWindow) {
        FWindow->Invalidate();
        FWindow->Update();
    }
}

const plat::TBitmap32& TQzControl::Pixels() const
{
    static const plat::TBitmap32 empty;
    // Without a window the caller gets a shared empty bitmap. Otherwise the reference is into the
    // window's buffer, so don't keep it across SetParent.
    return FWindow ? FWindow->BackBuffer() : empty;
}

void TQzControl::PaintWindow()
{
    if (!FWindow || FDestroying)
        return;
    plat::TBitmap32& back = FWindow->BackBuffer();
    if (back.Empty())
        return;
    // The bitmap is reused until the back buffer changes size; Paint then has to cover it fully,
    // since old pixels remain from the last paint.
    if (!FBitmap || FBitmap->Width() != back.Width() || FBitmap->Height() != back.Height())
        FBitmap = std::make_unique<TQzBitmapDX>(back.Width(), back.Height(), true);
    Paint(*FBitmap);
    back.CopyRect(FBitmap->Pixels(), 0, 0, back.Width(), back.Height(), 0, 0);
    FWindow->Present({});
}

void TQzControl::MouseDown(plat::TMouseButton, plat::TShiftState, int, int)
{
    if (FWindow && !Focused())
        SetFocus();
}

void TQzControl::MouseUp(plat::TMouseButton, plat::TShiftState, int, int) { }
void TQzControl::MouseMove(plat::TShiftState, int, int) { }
// Overrides must call the inherited method: while FMouseIn stays false, every move enters again
// and MouseLeave is not delivered.
void TQzControl::MouseEnter() { FMouseIn = true; }
void TQzControl::MouseLeave() { FMouseIn = false; }
bool TQzControl::MouseWheel(plat::TShiftState, int, plat::TPoint) { return false; }
void TQzControl::KeyDown(uint16_t&, plat::TShiftState) { }
void TQzControl::KeyPress(char16_t&) { }

void TQzControl::Click()
{
    if (OnClick)
        OnClick(this);
}

void TQzControl::SetCursor(plat::TCursor Value)
{
    TQzDocumentHost::SetCursor(Value);
    if (FWindow)
        FWindow->SetCursor(Value);
}

void TQzControl::PostMessage(uint32_t Msg, uintptr_t WParam, intptr_t LParam)
{
    if (FWindow)
        FWindow->PostMessage(Msg, WParam, LParam);
}

void TQzControl::HandleMessage(uint32_t, uintptr_t, intptr_t) { }

// ---- The control-document pattern ----

TQzCanvasClass ControlCanvasClass() { return QzControlCanvasClass ? QzControlCanvasClass : QzDefaultCanvasClass; }

bool IsTrueTypeFont(const plat::String& FontName)
{
    if (FontName.empty())
        return false;
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(plat::StringToUTF8(FontName).c_str()));
    if (!pat)
        return false;
    // Fontconfig expects both substitutions before a match; they apply the configured rules and
    // fill in unset properties.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult r = FcResultNoMatch;
    // The match is the closest installed font, so an unknown name is judged by its substitute and
    // can still give true.
    FcPattern* match = FcFontMatch(nullptr, pat, &r);
    bool result = false;
    if (match) {
        FcChar8* format = nullptr;
        FcBool scalable = FcFalse;
        // The format string belongs to the matched pattern, so it is compared before that pattern
        // is destroyed. Scalable CFF outlines count as well as TrueType.
        if (FcPatternGetString(match, FC_FONTFORMAT, 0, &format) == FcResultMatch
            && FcPatternGetBool(match, FC_SCALABLE, 0, &scalable) == FcResultMatch)
            result = scalable
                && (std::string_view(reinterpret_cast<const char*>(format)) == "TrueType"
                    || std::string_view(reinterpret_cast<const char*>(format)) == "CFF");
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
    return result;
}

// Marks the element and then its element descendants, skipping text nodes. The recalculation is
// only requested, not run here.
void RestyleTree(TElement& Root)
{
    Root.StyleChanged(true);
    for (int i = 0; i < Root.Count(); ++i)
        if (auto* e = dynamic_cast<TElement*>(Root.GetNode(i)); e && !e->IsText())
            RestyleTree(*e);
    if (Root.Document)
        Root.Document->SetNeedRecalc(true);
}

void SetRootNoWrap(TQzDocument& Doc, bool NoWrap)
{
    if (TBaseElementStyle* s = Doc.BaseStyle()) {
        const TWhiteSpace w = NoWrap ? wsNowrap : wsNormal;
        // The document is marked changed only for a real difference, so repeated calls with the
        // same setting cost no new layout.
        if (s->WhiteSpace != w) {
            s->WhiteSpace = w;
            Doc.SetChanged(true);
        }
    }
}

void DrawControlDocument(TQzDocument& Doc, TQzBitmapDX& Target, const plat::TRect& Fill, const plat::TRect& Viewport)
{
    const uint32_t bg = Doc.DefaultBackgroundColor;
    // A colour with no alpha is made opaque: 0x00F0F0F0 becomes 0xFFF0F0F0, while 0x80F0F0F0 keeps
    // its alpha. Fill may be larger than Viewport, which lets a centred item still have its whole
    // row coloured.
    Target.Pixels().FillRect(Fill.Left, Fill.Top, Fill.Right, Fill.Bottom, bg > 0xFFFFFFu ? bg : bg | 0xFF000000u);
    // The background is already filled, so the document draws over it; it stays transparent after
    // the call.
    Doc.SetTransparent(true);
    Doc.Draw(Target.Canvas(), Viewport, Viewport, 0, 0, 0);
}

namespace {

bool StartsText(plat::StringView s, plat::StringView prefix)
{
    return s.size() >= prefix.size() && plat::SameTextASCII(s.substr(0, prefix.size()), prefix);
}

TQzBytes FileStep(TQzImageResolver V, plat::String Url, const TQzImageResolverContext& C)
{
    if (StartsText(Url, u"file:///"))
        Url.erase(0, 8);
    else if (StartsText(Url, u"file://"))
        Url.erase(0, 7);
    // For labels the folder is added before a bare "file:" is removed. "file:a.png" has a colon,
    // gets no folder and ends as "a.png"; in the other branch the prefix goes first and the result
    // is the program folder plus "a.png".
    if (V == irLabel) {
        if (Url.starts_with(u"..\\"))
            Url.erase(0, 3);
        if (Url.find(u':') == plat::String::npos)
            Url = C.ProgramFolder + Url;
        if (StartsText(Url, u"file:"))
            Url.erase(0, 5);
    } else {
        if (StartsText(Url, u"file:"))
            Url.erase(0, 5);
        const bool unc = Url.starts_with(u"\\\\") || Url.starts_with(u"//");
        const bool keepUnc = V == irSpeedButton || V == irPopupMenu;
        // A colon marks a drive or scheme, so such a path is kept whole. Speed buttons and popup
        // menus also keep paths starting with a double slash or backslash.
        if (Url.find(u':') == plat::String::npos && !(keepUnc && unc))
            Url = C.ProgramFolder + Url;
    }
    if (!C.ReadFile)
        return {};
    return C.ReadFile(Url);
}

} // namespace

// The first matching rule wins, so the order matters: a numeric URL is an image index before it
// can be a file name, except for labels or when no ImageList is set. Failures of any source end as
// empty bytes.
TQzBytes ResolveControlImage(TQzImageResolver V, const plat::String& Url, const TQzImageResolverContext& C)
{
    try {
        if ((V == irSpeedButton || V == irPopupMenu) && plat::SameTextASCII(Url, u"glyph"))
            return C.Glyph ? C.Glyph() : TQzBytes();
        int index = 0;
        if (V != irLabel && C.ImageList && plat::TryStrToInt(Url, index))
            return C.ImageList(index);
        if (StartsText(Url, u"http:"))
            return V == irSpeedButton || V == irPopupMenu ? FileStep(V, Url, C) : TQzBytes();
        if (StartsText(Url, u"https:"))
            return V == irLabel || V == irListBox ? TQzBytes() : FileStep(V, Url, C);
        if (V != irComboBox && StartsText(Url, u"/form/")) {
            if (!C.Component)
                return {};
            // Six characters are "/form/". For a label, "/form/Image1/2" asks for Image1 with
            // index 2, and "/form/Image1" or a non-numeric tail gives index -1. Other controls
            // pass the whole rest as the name.
            plat::String rest = Url.substr(6);
            if (V == irLabel) {
                // The first segment names the component, the rest an index.
                const size_t slash = rest.find(u'/');
                if (slash != plat::String::npos) {
                    int i = -1;
                    if (plat::TryStrToInt(rest.substr(slash + 1), i))
                        return C.Component(rest.substr(0, slash), i);
                    return C.Component(rest.substr(0, slash), -1);
                }
            }
            return C.Component(rest, -1);
        }
        return FileStep(V, Url, C);
    } catch (...) {
        return {};
    }
}

} // namespace qz
