#include "htmldraw/element/elementregistry.h"

#include <memory>
#include <mutex>
#include <shared_mutex>

#include "htmldraw/element/element.h"
#include "htmldraw/element/pagebreakelement.h"
#include "htmldraw/element/textelement.h"
#include "htmldraw/hosted/controlelement.h"
#include "htmldraw/hosted/detailselement.h"
#include "htmldraw/replaced/imageelement.h"
#include "htmlpars/tree/elementclasses.h"

namespace qz {

namespace {

struct TRegistry {
    std::shared_mutex Lock;
    std::unique_ptr<TElementClasses> Classes;
};

TRegistry& Registry()
{
    static TRegistry registry;
    return registry;
}

// Under the registry's exclusive lock.
void MakeDefaults(TRegistry& R)
{
    R.Classes = std::make_unique<TElementClasses>();
    R.Classes->BaseClass = ElementClassOf<TElement>();
    R.Classes->RegisterElementClass(u"", ElementClassOf<TTextElement>());
    R.Classes->RegisterElementClass(u"br", ElementClassOf<TTextElement>());
    R.Classes->RegisterElementClass(u"*", ElementClassOf<TElement>());
    R.Classes->RegisterElementClass(u"img", ElementClassOf<TImageElement>());
    R.Classes->RegisterElementClass(u"iframe", ElementClassOf<TIFrameElement>());
    R.Classes->RegisterElementClass(u"doc-section", ElementClassOf<TPageBreakElement>());
    R.Classes->RegisterElementClass(u"control", ElementClassOf<TControlElement>());
    R.Classes->RegisterElementClass(u"details", ElementClassOf<TDetailsElement>());
}

} // namespace

void RegisterDefaultElementClasses()
{
    TRegistry& r = Registry();
    std::unique_lock lock(r.Lock);
    if (!r.Classes)
        MakeDefaults(r);
}

void RegisterElementClass(plat::StringView Tag, TQzNodeClass ElementClass)
{
    TRegistry& r = Registry();
    std::unique_lock lock(r.Lock);
    if (!r.Classes)
        MakeDefaults(r);
    r.Classes->RegisterElementClass(Tag, ElementClass);
}

void UnregisterElementClass(plat::StringView Tag)
{
    TRegistry& r = Registry();
    std::unique_lock lock(r.Lock);
    if (r.Classes && !Tag.empty() && Tag != u"*")
        r.Classes->Delete(plat::LowerCaseASCII(Tag));
}

TQzNodeClass GetElementClass(plat::StringView Tag)
{
    TRegistry& r = Registry();
    {
        std::shared_lock lock(r.Lock);
        if (r.Classes)
            return r.Classes->GetElementClass(Tag);
    }
    RegisterDefaultElementClasses();
    std::shared_lock lock(r.Lock);
    return r.Classes->GetElementClass(Tag);
}

void FreeElementClasses()
{
    TRegistry& r = Registry();
    std::unique_lock lock(r.Lock);
    r.Classes.reset();
}

} // namespace qz
