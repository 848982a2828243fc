/*
 * Supplies the bytes of pictures that documents address through named sources, taken from the
 * desktop's icons or from lookups registered by forms. RegisterFormImages keeps a process-wide
 * list under a lock, and the "_forms" source splits a URL and asks the lookup that matches. One
 * start-up routine hands the sources to the global registry and installs the theme-colour
 * conversion.
 */
#include "htmlpanel/imagesources.h"

#include <map>
#include <mutex>

#include "htmlpanel/panel.h"
#include "htmlpars/tree/htmlnode.h"
#include "platform/graphics/syscolors.h"
#include "platform/host/host.h"

namespace qz {

namespace {

std::mutex GFormsLock;
// Built on first use, so forms may register during static initialisation. Hold GFormsLock for as
// long as the returned reference is in use.
std::vector<std::pair<plat::String, TQzFormImageLookup>>& Forms()
{
    static std::vector<std::pair<plat::String, TQzFormImageLookup>> forms;
    return forms;
}

} // namespace

bool TQzShellIcons::GetImage(const plat::String& URL, TQzBytes& ImageData, int)
{
    TQzBytes icon = plat::WindowHost().FileTypeIcon(URL, Size);
    // On failure ImageData keeps what the caller had in it.
    if (icon.empty())
        return false;
    ImageData = std::move(icon);
    return true;
}

const char* TQzDialogIcons::ThemeName(const plat::String& URL)
{
    if (URL == u"information" || URL == u"asterisk")
        return "dialog-information";
    if (URL == u"hand" || URL == u"error")
        return "dialog-error";
    if (URL == u"question")
        return "dialog-question";
    if (URL == u"exclamation" || URL == u"warning")
        return "dialog-warning";
    if (URL == u"shield")
        return "security-high";
    // The system's own logo stands where the platform shows its logo icon.
    return "start-here";
}

bool TQzDialogIcons::GetImage(const plat::String& URL, TQzBytes& ImageData, int)
{
    ImageData = plat::WindowHost().ThemeIcon(ThemeName(URL), 32);
    return true;
}

void RegisterFormImages(const plat::String& FormName, TQzFormImageLookup Lookup)
{
    std::lock_guard g(GFormsLock);
    auto& f = Forms();
    // The old entry goes first, so a name occurs at most once and registering again replaces its
    // lookup.
    std::erase_if(f, [&](const auto& e) { return plat::SameText(e.first, FormName); });
    if (Lookup)
        f.emplace_back(FormName, std::move(Lookup));
}

bool TQzImageListSource::GetImage(const plat::String& URL, TQzBytes& ImageData, int)
{
    // "Main/Logo/3" asks form Main for component Logo with index 3, and "Main/Logo" passes an
    // empty index. A URL without a slash names no component and fails.
    const size_t slash = URL.find(u'/');
    const plat::String form = URL.substr(0, slash);
    TQzFormImageLookup lookup;
    {
        // The lookup is copied under the lock and called after its release, so it may itself call
        // RegisterFormImages without a deadlock.
        std::lock_guard g(GFormsLock);
        for (const auto& [name, l] : Forms())
            if (plat::SameText(name, form))
                lookup = l;
    }
    if (!lookup || slash == plat::String::npos)
        return false;
    const plat::String rest = URL.substr(slash + 1);
    const size_t s2 = rest.find(u'/');
    const plat::String component = rest.substr(0, s2), index = s2 == plat::String::npos ? plat::String() : rest.substr(s2 + 1);
    TQzBytes data;
    if (!lookup(component, index, data))
        return false;
    ImageData = std::move(data);
    return true;
}

uint32_t QzThemeColor(int Index)
{
    const uint32_t bgr = plat::GetSysColor(Index);
    // The system colour has red in its low byte, so red and blue change places: 0x00332211 becomes
    // 0xFF112233.
    return 0xFF000000 | (bgr & 0xFF) << 16 | (bgr & 0xFF00) | (bgr >> 16 & 0xFF);
}

void QzControlsEnsureStarted()
{
    QzHtmlPanelEnsureStarted();
    QzImageSourcesEnsureRegistered();
}

void QzImageSourcesEnsureRegistered()
{
    // The static's initialiser runs once, even when several threads arrive together.
    static const bool started = [] {
        TQzGlobal& g = QzGlobal();
        g.RegisterVirtualImageSource(u"_shellsmallicons", std::make_unique<TQzShellIcons>());
        g.RegisterVirtualImageSource(u"_shelllargeicons", std::make_unique<TQzShellLargeIcons>());
        g.RegisterVirtualImageSource(u"_dialogicons", std::make_unique<TQzDialogIcons>());
        g.RegisterVirtualImageSource(u"_forms", std::make_unique<TQzImageListSource>());
        THtmlNode::SetThemeColorPrc(QzThemeColor);
        return true;
    }();
    (void)started;
}

} // namespace qz
