#include "qzdirect2d/d2dhelper.h"

#include "platform/graphics/drawing.h"

namespace qz {

std::function<void()> TQzD2DHelper::DeviceProbe;

namespace {

std::unique_ptr<TQzD2DHelper>& Holder()
{
    static std::unique_ptr<TQzD2DHelper> helper;
    return helper;
}

} // namespace

TQzD2DHelper::TQzD2DHelper()
{
    CreateDevice();
}

void TQzD2DHelper::CreateDevice()
{
    if (DeviceProbe)
        DeviceProbe();
    try {
        plat::TBitmap32 probe(2, 2);
        plat::TDrawContext dc(probe);
        plat::TDrawPath p;
        p.Rectangle(0, 0, 1, 1);
        dc.Fill(p, plat::TDrawPaint::Solid(0xFF000000u));
        dc.Flush();
        if (probe.Pixel(0, 0) != 0xFF000000u || probe.Pixel(1, 1) != 0)
            throw ENotSupportedException(u"Drawing surface not supported");
    } catch (const ENotSupportedException&) {
        throw;
    } catch (const plat::Exception&) {
        throw ENotSupportedException(u"Drawing surface not supported");
    }
    // Waiting here would keep the program from reading its page for as
    // long as fontconfig takes to start, which is longer than the rest of
    // the start-up: the first font asked for waits instead.
    FFontsPending = plat::FontSetUpAheadPending();
    if (!FFontsPending)
        CheckFonts();
}

void TQzD2DHelper::CheckFonts()
{
    // A set-up begun ahead is waited for here, so that what follows checks
    // its outcome as if it were done now.
    plat::JoinFontSetUpAhead();
    // The aliases go in before the first font is resolved, so that the
    // names documents use find the fonts meant for them.
    FontAliases = plat::LoadFontAliases();
    try {
        plat::TFontService& service = plat::TFontService::Default();
        service.Resolve(u"sans-serif");
        FFontService = &service;
    } catch (const plat::Exception&) {
        throw ENotSupportedException(u"Font service not supported");
    }
}

plat::TFontService& TQzD2DHelper::FontService()
{
    // A failed check leaves the flag unset: the next call checks again.
    if (FFontsPending)
        std::call_once(FFontsChecked, [this] { CheckFonts(); });
    return *FFontService;
}

TQzD2DHelper& D2DHelper()
{
    auto& helper = Holder();
    if (!helper)
        helper = std::make_unique<TQzD2DHelper>();
    return *helper;
}

bool D2DHelperCreated()
{
    return Holder() != nullptr;
}

void FreeD2DHelper()
{
    Holder().reset();
}

} // namespace qz
