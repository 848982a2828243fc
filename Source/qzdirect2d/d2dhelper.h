#pragma once
// The holder of what every canvas of the default back end shares: the font
// service its fonts come from (with the project's font aliases loaded into
// fontconfig), and the lock around making the off-screen contexts of small
// box shadows. One helper per process, made on first use by D2DHelper.
//
// Making the helper checks that the drawing layer works on this machine: a
// context can be made on a bitmap and draw into it, and the font service
// finds a usable font. A failure raises ENotSupportedException, which the
// canvas unit's start-up swallows (the default canvas is then left to the
// next back end). While a font set-up begun ahead (plat::StartFontSetUpAhead)
// is pending, the fonts are waited for and checked where the service is
// first asked for instead: a program that began it reads its input
// meanwhile, and learns of missing fonts from that first call.

#include <functional>
#include <memory>
#include <mutex>

#include "platform/core/exceptions.h"
#include "platform/graphics/fonts.h"

namespace qz {

// The back end's own "not supported" error, raised while the helper is made.
class ENotSupportedException : public plat::Exception {
public:
    using plat::Exception::Exception;
};

class TQzD2DHelper {
public:
    // Runs CreateDevice.
    TQzD2DHelper();
    TQzD2DHelper(const TQzD2DHelper&) = delete;
    TQzD2DHelper& operator=(const TQzD2DHelper&) = delete;

    // (Re)checks the drawing layer: a bitmap context that draws, the font
    // aliases and a usable font (unless a set-up ahead is pending). Raises
    // ENotSupportedException with the part that failed: "Drawing surface
    // not supported" or "Font service not supported".
    void CreateDevice();

    // The font service every font of the back end resolves through. The
    // first call after a set-up ahead waits for it and checks the fonts,
    // raising "Font service not supported" as CreateDevice would; after a
    // failure every call checks again (and fails the same way). Safe on any
    // thread.
    plat::TFontService& FontService();
    // Held while an off-screen context of a small box shadow is made.
    std::mutex Lock;
    // Whether the project's font aliases are in fontconfig's configuration.
    bool FontAliases = false;

    // For tests: when set, CreateDevice calls it first; whatever it raises
    // propagates as a failure of the drawing layer.
    static std::function<void()> DeviceProbe;

private:
    void CheckFonts();

    plat::TFontService* FFontService = nullptr;
    bool FFontsPending = false;
    std::once_flag FFontsChecked;
};

// The helper, made on first call. A helper that cannot be made raises and
// leaves nothing behind (the next call tries again).
TQzD2DHelper& D2DHelper();
// Whether the helper exists.
bool D2DHelperCreated();
// Frees the helper (unit shutdown, and tests that start over).
void FreeD2DHelper();

} // namespace qz
