// The installed-font test, generic family names and the font service hook.

#include <algorithm>
#include <iterator>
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
    // Layout asks this for every family of every run of text: a short
    // ASCII name is lowered on the stack rather than in a new string.
    char16_t buffer[64];
    plat::String lowered;
    plat::StringView name;
    if (FontName.size() <= std::size(buffer)
        && std::all_of(FontName.begin(), FontName.end(), [](char16_t c) { return c < 0x80; })) {
        for (size_t i = 0; i < FontName.size(); ++i)
            buffer[i] = plat::LowerCharASCII(FontName[i]);
        name = plat::StringView(buffer, FontName.size());
    } else {
        lowered = plat::LowerCase(FontName);
        name = lowered;
    }
    if (installed.Contains(name))
        return true;
    // Style words that name a face of the family rather than a family.
    for (plat::StringView ending :
        { u" narrow", u" black", u" bold", u" extrabold", u" medium", u" light", u" extralight", u" regular" })
        if (StrEndsWith(name, ending))
            name.remove_suffix(ending.size());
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
