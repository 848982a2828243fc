/*
 * Makes the icon font usable by the drawing back ends and the style engine. The resources must be
 * filed first, since the faces and the style sheet are then read back by name through Resource,
 * which throws when one is absent. Start-up remembers the sheet's entry in the shared CSS
 * extension list, so that shutdown can take out just that one.
 */
#include <mutex>
#include <string_view>

#include "htmlcss/sheet/cssstyleset.h"
#include "htmlcss/styleengineunit.h"
#include "platform/core/exceptions.h"
#include "platform/core/module.h"
#include "platform/core/resources.h"
#include "platform/core/streams.h"
#include "platform/core/unitstart.h"
#include "platform/text/codepage.h"
#include "qzcanvasdx/canvasdx.h"
#include "qzcanvasgdi/canvasgdi.h"
#include "qzcanvasgdi/gdiunit.h"
#include "qzfontawesome/qzfontawesome.h"

namespace qz {

namespace {

std::vector<uint8_t> Resource(const char16_t* Name)
{
    std::vector<uint8_t> bytes;
    if (!plat::LoadResource(Name, plat::RT_RCDATA, bytes))
        throw plat::Exception(plat::String(u"Resource ") + Name + u" not found");
    return bytes;
}

void AddTo(TQzCanvasClass Class, const plat::String& Family, plat::TStream& Stream)
{
    // A back end that cannot take the font simply lacks it.
    try {
        // One stream serves several collections in turn, so it is rewound each time; otherwise the
        // next reader would begin where the last one stopped.
        Stream.SetPosition(0);
        // A null class or a class without a shared collection is passed over.
        if (TQzFontCollection* c = Class ? Class->SharedFontCollection() : nullptr)
            c->AddFontStream(Family, Stream);
    } catch (...) {
    }
}

const plat::TObject* gRegistered = nullptr;

void DoStartup()
{
    QzCanvasGDIStartup();
    RegisterIconFontResources();
    if (!plat::IsLibrary)
        RegisterIconFont();
    RegisterIconFontCSS();
    std::lock_guard g(detail::CSSExtensionsLock());
    // Takes the last entry as the one just registered, so no other registration may come between
    // the call above and this lock.
    gRegistered = detail::CSSExtensions().empty() ? nullptr : detail::CSSExtensions().back().get();
}

void DoShutdown()
{
    {
        // The inner block releases the list's lock before the canvas unit is shut down.
        std::lock_guard g(detail::CSSExtensionsLock());
        std::erase_if(detail::CSSExtensions(), [](const auto& e) { return e.get() == gRegistered; });
        gRegistered = nullptr;
    }
    QzCanvasGDIShutdown();
}

plat::TUnitLifetime& Lifetime()
{
    static plat::TUnitLifetime lifetime(DoStartup, DoShutdown);
    return lifetime;
}

} // namespace

void RegisterIconFont()
{
    const std::pair<const char16_t*, const char16_t*> fonts[] = {
        { u"FONTAWESOME", IconFontFamily },
        { u"FONTAWESOMESOLID", IconFontSolidFamily },
    };
    for (const auto& [name, family] : fonts) {
        // Read outside AddTo, so a missing resource reaches the caller instead of being swallowed.
        const std::vector<uint8_t> bytes = Resource(name);
        plat::TMemoryStream stream(std::string(bytes.begin(), bytes.end()));
        // The plain canvas first; there is no separate GDI+ canvas class
        // here (its collection would come next); the default canvas only
        // when its drawing layer works.
        AddTo(TQzCanvasClassType::Of<TQzCanvasGDI>(), family, stream);
        if (TQzCanvasDX::IsDirectXSupported())
            AddTo(TQzCanvasClassType::Of<TQzCanvasDX>(), family, stream);
    }
}

void RegisterIconFontCSS()
{
    const std::vector<uint8_t> bytes = Resource(u"FONTAWESOMECSS");
    static const plat::String keys[] = { u"fa", u"fas" };
    // The length is passed explicitly because the resource bytes carry no terminating zero.
    TCSSExtension::RegisterExtension(keys,
        plat::AnsiToString(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
}

void QzFontAwesomeStartup() { Lifetime().Startup(); }
void QzFontAwesomeShutdown() { Lifetime().Shutdown(); }
void QzFontAwesomeEnsureStarted() { static const plat::TUnitStartGuard guard(Lifetime()); }

} // namespace qz
