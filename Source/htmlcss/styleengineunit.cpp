#include "htmlcss/styleengineunit.h"

#include <mutex>

#include "htmlcss/sheet/cssdefaultsheet.h"
#include "htmlcss/sheet/cssmedia.h"
#include "htmlcss/property/cssregistry.h"
#include "htmlcss/sheet/cssstyleset.h"
#include "htmlpars/markupunit.h"

namespace qz {

namespace {

std::unique_ptr<TCSSStyleSheet> BuiltInSheet(const plat::String& Text, int32_t Counter)
{
    auto sheet = std::make_unique<TCSSStyleSheet>();
    sheet->SelectorCounter = Counter;
    sheet->Parse(Text, 0, false);
    return sheet;
}

// The unit's own objects. The markup unit, the registry and the media set
// live in their own function statics, finished before this object is, so
// they outlive every rule made here; members go in the reverse of their
// declaration order.
struct TStyleEngineUnit {
    // The texts too: a sheet made later must not outlive its text.
    bool BaseStarted
        = (StartMarkupUnit(), CSSPropRegistry(), DefaultMediaSet(), DefaultStyleSheetText(), QuirksStyleSheetText(), true);
    std::unique_ptr<TCSSStyleSheet> Quirks = BuiltInSheet(QuirksStyleSheetText(), 100);
    std::once_flag DefaultMade;
    std::unique_ptr<TCSSStyleSheet> Default;
    std::recursive_mutex ExtensionsLock;
    std::vector<std::unique_ptr<TCSSExtension>> Extensions;
};

TStyleEngineUnit& StyleEngine()
{
    static TStyleEngineUnit unit;
    return unit;
}

} // namespace

void StartStyleEngine()
{
    StyleEngine();
}

TCSSStyleSheet& DefaultStyleSheet()
{
    TStyleEngineUnit& unit = StyleEngine();
    std::call_once(unit.DefaultMade, [&] { unit.Default = BuiltInSheet(DefaultStyleSheetText(), 0); });
    return *unit.Default;
}

TCSSStyleSheet& QuirksStyleSheet()
{
    return *StyleEngine().Quirks;
}

std::vector<std::unique_ptr<TCSSExtension>>& detail::CSSExtensions()
{
    return StyleEngine().Extensions;
}

std::recursive_mutex& detail::CSSExtensionsLock()
{
    return StyleEngine().ExtensionsLock;
}

} // namespace qz
