#pragma once
// The registry of CSS properties: one record per supported property name
// with its id, the kind of its value, whether it is inherited, what a
// percentage refers to, whether a change needs a new layout, a shorthand's
// longhands and the enumeration of its keywords. Built once, at the first
// use of the style engine; the SVG content adds its records through Add.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "htmlcss/property/cssproperty.h"
#include "platform/core/object.h"
#include "platform/typeinfo/typeinfo.h"
#include "platform/text/ustring.h"
#include "qzdictionary/typeddictionary.h"

namespace qz {

class TCSSPropRegistry;

class TCSSPropRec : public plat::TObject {
public:
    TCSSPropRec(plat::String name, TCSSProperty id, TCSSPropertyType propType, TCSSPercentRef percentRef,
        bool inherited, bool affectsLayout, float defaultValue = 0);

    // Lower case; the registry key.
    plat::String Name;
    TCSSProperty ID;
    TCSSPropertyType PropType;
    TCSSPercentRef PercentRef;
    bool Inherited;
    // The value of a numeric property that is not set (transitions start or
    // end at it).
    float DefaultValue;
    // A change needs a new layout; otherwise a repaint is enough.
    bool AffectsLayout;
    // A shorthand's longhands in the order added; records of the registry,
    // not owned.
    std::vector<TCSSPropRec*> SubProperties;
    // The enumeration whose value names (each starting with EnumPrefix) are
    // the property's keywords; nil when the keywords are read as text.
    const plat::TEnumTypeInfo* EnumType = nullptr;
    plat::String EnumPrefix;
    // What the property's declarations are applied with, and whether their
    // decoration keywords compile into text style bits (text-decoration and
    // text-decoration-line): facts of the name and id, decided here once so
    // that no declaration compares names for them.
    TCSSApplier Applier;
    bool DecorationBits;
    // The name starts with "-", as a declaration of it notes (DashName).
    bool DashName;

    TCSSPropRec& SetEnumType(plat::String prefix, const plat::TEnumTypeInfo& enumType);
    // Appends the record of `name` from the registry holding this record;
    // a name not registered (yet) changes nothing.
    TCSSPropRec& AddSubProperty(plat::StringView name);

private:
    friend class TCSSPropRegistry;
    TCSSPropRegistry* FRegistry = nullptr;
};

class TCSSPropRegistry : public plat::TObject {
public:
    using TDictionary = TQzTypedObjectDictionary<TCSSPropRec, &TCSSPropRec::Name>;

    // Empty; RegisterCSSProperties fills it.
    TCSSPropRegistry();

    int Count() const { return FByName.Count(); }
    // The owning name table, for enumeration (GetNext).
    const TDictionary& Dictionary() const { return FByName; }

    // Stores `rec` under its name and returns it. A record already stored
    // under that name is replaced and freed; the shorthands that listed it
    // list the new record instead.
    TCSSPropRec& Add(std::unique_ptr<TCSSPropRec> rec);
    TCSSPropRec& Add(plat::String name, TCSSProperty id, TCSSPropertyType propType, TCSSPercentRef percentRef,
        bool inherited, bool affectsLayout, float defaultValue = 0)
    {
        return Add(std::make_unique<TCSSPropRec>(
            std::move(name), id, propType, percentRef, inherited, affectsLayout, defaultValue));
    }

    // Exact, case-sensitive match; nil when the name is not registered.
    TCSSPropRec* Find(plat::StringView name) const;
    // The record last added with this id; nil for an id without one.
    TCSSPropRec* FindID(int id) const { return unsigned(id) < 256 ? FByID[id] : nullptr; }
    // Counts the records added: what was found by name before stays valid
    // while it is unchanged.
    uint32_t Generation() const { return FGeneration; }

private:
    // Every style declaration looks its name up here, so the names are also
    // kept in an open-addressing table keyed by a hash of the length and a
    // few of the characters: a lookup reads about as many characters as a
    // single comparison, where the dictionary hashes every character and
    // walks a bucket chain.
    struct TSlot {
        TCSSPropRec* Rec = nullptr;
        uint32_t Hash = 0;
    };
    void IndexName(TCSSPropRec* rec);

    TDictionary FByName;
    TCSSPropRec* FByID[256] = {};
    std::vector<TSlot> FSlots;
    size_t FSlotMask = 0;
    uint32_t FGeneration = 0;
};

// Adds the style engine's 149 records (ids 0-123, 133 and 141-164) to
// `registry`, longhands before their shorthands.
void RegisterCSSProperties(TCSSPropRegistry& registry);

// The process-wide registry, built with RegisterCSSProperties on first use
// and freed at process end. Inline, since every declaration reaches it: once
// built, it is one load.
TCSSPropRegistry& BuildCSSPropRegistry();
extern std::atomic<TCSSPropRegistry*> GCSSPropRegistry;
inline TCSSPropRegistry& CSSPropRegistry()
{
    if (TCSSPropRegistry* r = GCSSPropRegistry.load(std::memory_order_acquire)) [[likely]]
        return *r;
    return BuildCSSPropRegistry();
}

// Lookups in the process-wide registry. Names match exactly: callers
// lower-case them first.
inline TCSSPropRec* FindCSSProp(plat::StringView name)
{
    return CSSPropRegistry().Find(name);
}
inline TCSSPropRec* FindCSSPropByID(int id)
{
    return CSSPropRegistry().FindID(id);
}

} // namespace qz
