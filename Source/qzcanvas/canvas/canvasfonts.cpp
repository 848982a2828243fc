// The installed-font test, generic family names and the font service hook.

#include <mutex>

#include "qzcanvas/canvas/canvas.h"
#include "qzcanvas/canvasunit.h"
#include "qzutils/strutils.h"

namespace qz {

namespace {

IQzFontServicePtr& RegisteredFontService()
{
    static IQzFontServicePtr service;
    return service;
}

} // namespace

bool TQzCanvas::HasFont(TQzCanvasClass Self, plat::StringView FontName)
{
    QzCanvasEnsureStarted();
    std::lock_guard<std::recursive_mutex> guard(detail::CanvasLock());
    TQzStringList& installed = Self->InstalledFonts();
    if (installed.Count() == 0) {
        plat::TStringList names;
        Self->GetFonts(names);
        for (const plat::TStringList::TStringItem& name : names.Items())
            installed.AddObject(plat::LowerCase(name.FString), nullptr);
    }
    plat::String name = plat::LowerCase(FontName);
    if (installed.Contains(name))
        return true;
    // Style words that name a face of the family rather than a family.
    for (plat::StringView ending :
        { u" narrow", u" black", u" bold", u" extrabold", u" medium", u" light", u" extralight", u" regular" })
        if (StrEndsWith(name, ending))
            name.resize(name.size() - ending.size());
    return installed.Contains(name);
}

void TQzCanvas::DecodeFontFamily(TQzCanvasClass, plat::String& Family)
{
    static constexpr struct {
        plat::StringView Generic;
        plat::StringView Font;
    } kGenerics[] = {
        { u"monospace", u"Courier New" },
        { u"serif", u"Times New Roman" },
        { u"times", u"Times New Roman" },
        { u"sans-serif", u"Arial" },
        { u"system-ui", u"Segoe UI" },
        { u"cursive", u"Lucida Calligraphy" },
        { u"fantasy", u"Harrington" },
    };
    for (const auto& g : kGenerics)
        if (plat::SameTextASCII(Family, g.Generic)) {
            Family = plat::String(g.Font);
            return;
        }
}

void TQzCanvas::RegisterFontService(IQzFontServicePtr AFontService)
{
    RegisteredFontService() = std::move(AFontService);
}

IQzFontServicePtr TQzCanvas::FontService()
{
    return RegisteredFontService();
}

} // namespace qz
