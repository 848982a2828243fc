#pragma once
// The image sources the controls register: documents name an image by a
// source ("_shellsmallicons/report.pdf", "_dialogicons/warning",
// "_forms/Main/Logo") and the source answers with its bytes. The file-type
// and dialog icons come from the desktop through the window host (its icon
// theme; built-in pictures on the headless host); "_forms" reaches the
// pictures and image lists the application's forms register.

#include <functional>

#include "htmldraw/document/global.h"

namespace qz {

// The file type's icon, 16 px (small) or 32 px (large), as PNG bytes; the
// file need not exist.
class TQzShellIcons : public TQzVirtualImageSource {
public:
    explicit TQzShellIcons(int ASize = 16) : Size(ASize) { }
    bool GetImage(const plat::String& URL, TQzBytes& ImageData, int DPI) override;
    int Size;
};

class TQzShellLargeIcons : public TQzShellIcons {
public:
    TQzShellLargeIcons() : TQzShellIcons(32) { }
};

// The theme icon of a dialog icon's name (exact): information, asterisk,
// hand, error, question, exclamation, warning, shield; anything else the
// system's logo. Always answers.
class TQzDialogIcons : public TQzVirtualImageSource {
public:
    bool GetImage(const plat::String& URL, TQzBytes& ImageData, int DPI) override;
    // The theme's name for a dialog icon's name.
    static const char* ThemeName(const plat::String& URL);
};

// What a form offers: the picture of a component (Index empty), or entry
// Index of an image list; False when it has no such component.
using TQzFormImageLookup = std::function<bool(const plat::String& Component, const plat::String& Index, TQzBytes& Data)>;
// Forms are found by name without regard to case; an empty lookup removes
// the form.
void RegisterFormImages(const plat::String& FormName, TQzFormImageLookup Lookup);

class TQzImageListSource : public TQzVirtualImageSource {
public:
    bool GetImage(const plat::String& URL, TQzBytes& ImageData, int DPI) override;
};

// The theme colour of a system colour index: the desktop's colour, opaque.
uint32_t QzThemeColor(int Index);

// Starts the controls once: the panel's units, then the four sources
// ("_shellsmallicons", "_shelllargeicons", "_dialogicons", "_forms") and
// the theme-colour routine.
void QzControlsEnsureStarted();
// The four sources and the theme-colour routine alone, once for the
// process (the library's start-up registers them without the panel's
// units, which a panel starts when it is made).
void QzImageSourcesEnsureRegistered();

} // namespace qz
