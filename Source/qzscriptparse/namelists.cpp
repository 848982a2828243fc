/*
 * Keeps a parser's functions, classes and constants under lower-cased names, so that lookups
 * ignore case. Functions are held in buckets of overloads, with a separate list that remembers the
 * order in which names first came. Classes are owned by name and also reachable by their native
 * class through plain pointers, and a method search can climb from a class to its parents. Removed
 * classes move to a retired list and stay alive, while removed functions are destroyed with their
 * bucket.
 */
#include "qzscriptparse/namelists.h"

#include <algorithm>
#include <iterator>

namespace qz {

void TQzProcList::Add(std::unique_ptr<TScriptFunc> Func)
{
    const String key = LowerName(Func->Name());
    auto& bucket = FBuckets[key];
    // The name may still be in the order list although its bucket is empty; it then keeps its old
    // place.
    if (bucket.empty() && std::find(FOrder.begin(), FOrder.end(), key) == FOrder.end())
        FOrder.push_back(key);
    // A function that is already filed has an owner in the bucket, so the second owner lets go of
    // it. Otherwise it would be freed twice.
    for (auto& f : bucket)
        if (f.get() == Func.get()) {
            (void)Func.release();
            return;
        }
    bucket.push_back(std::move(Func));
}

const std::vector<std::unique_ptr<TScriptFunc>>* TQzProcList::Bucket(StringView Name) const
{
    auto it = FBuckets.find(LowerName(Name));
    return it == FBuckets.end() || it->second.empty() ? nullptr : &it->second;
}

TScriptFunc* TQzProcList::Find(StringView Name, bool ClassOnly) const
{
    const auto* b = Bucket(Name);
    if (!b)
        return nullptr;
    // With ClassOnly, an instance method is passed over unless it is a constructor or has a
    // ClassPtr.
    for (const auto& f : *b)
        if (!ClassOnly || f->IsConstructor || f->ClassPtr || !f->IsMethod)
            return f.get();
    return nullptr;
}

bool TQzProcList::Contains(const TScriptFunc* Func) const
{
    const auto* b = Bucket(Func->Name());
    return b && std::any_of(b->begin(), b->end(), [&](const auto& f) { return f.get() == Func; });
}

bool TQzProcList::Remove(StringView Name)
{
    const String key = LowerName(Name);
    auto it = FBuckets.find(key);
    if (it == FBuckets.end())
        return false;
    FBuckets.erase(it);
    FOrder.erase(std::remove(FOrder.begin(), FOrder.end(), key), FOrder.end());
    return true;
}

std::vector<TScriptFunc*> TQzProcList::GetAll() const
{
    std::vector<TScriptFunc*> r;
    for (const String& k : FOrder) {
        auto it = FBuckets.find(k);
        if (it != FBuckets.end())
            for (const auto& f : it->second)
                r.push_back(f.get());
    }
    return r;
}

TScriptClass::TScriptClass(StringView AName, TQzScriptParser* AParser)
    : Name(LowerName(AName))
    , Declaration(AName)
    , fParser(AParser)
{
}

// The nearest class with a match wins, so a method hides its parents' methods of the same name.
TScriptFunc* TScriptClass::FindMethod(StringView AName, bool ClassOnly, bool AllowInherited) const
{
    for (const TScriptClass* c = this; c; c = AllowInherited ? c->Parent : nullptr)
        if (TScriptFunc* f = c->Methods.Find(AName, ClassOnly))
            return f;
    return nullptr;
}

bool TScriptClass::InheritsFrom(const TScriptClass* Ancestor) const
{
    for (const TScriptClass* c = this; c; c = c->Parent)
        if (c == Ancestor)
            return true;
    return false;
}

TScriptClass* TQzClassList::Add(std::unique_ptr<TScriptClass> Item)
{
    TScriptClass* c = Item.get();
    if (c->ClassPtr)
        FByClass[c->ClassPtr] = c;
    FByName[c->Name] = std::move(Item);
    return c;
}

TScriptClass* TQzClassList::Find(StringView Name) const
{
    auto it = FByName.find(LowerName(Name));
    return it == FByName.end() ? nullptr : it->second.get();
}

TScriptClass* TQzClassList::FindByClass(const void* ClassPtr) const
{
    auto it = FByClass.find(ClassPtr);
    return it == FByClass.end() ? nullptr : it->second;
}

std::vector<TScriptClass*> TQzClassList::GetAll() const
{
    std::vector<TScriptClass*> r;
    for (const auto& [k, c] : FByName)
        r.push_back(c.get());
    return r;
}

bool TQzClassList::Remove(StringView Name)
{
    auto it = FByName.find(LowerName(Name));
    if (it == FByName.end())
        return false;
    TScriptClass* c = it->second.get();
    // The entries are matched by the class they point to, so the class disappears under each
    // native key it was filed with.
    for (auto b = FByClass.begin(); b != FByClass.end();)
        b = b->second == c ? FByClass.erase(b) : std::next(b);
    // Ownership moves out before the entry is erased, which keeps pointers to the class valid.
    FRetired.push_back(std::move(it->second));
    FByName.erase(it);
    return true;
}

void TQzConstList::AddConst(StringView Name, const Variant& Value)
{
    const String key = LowerName(Name);
    auto it = FValues.find(key);
    if (it != FValues.end()) {
        bool same = false;
        try {
            // The types must match as well as the values, so an Integer 1 and a Double 1 conflict.
            // Values that cannot be compared count as different.
            same = it->second.VType() == Value.VType() && plat::VarEquals(it->second, Value);
        } catch (const plat::Exception&) {
        }
        if (!same)
            throw EQzScriptException(plat::Format(u"Constant %s already registered", { String(Name) }));
        return;
    }
    FValues.emplace(key, Value);
}

bool TQzConstList::FindConst(StringView Name, Variant& Value) const
{
    auto it = FValues.find(LowerName(Name));
    if (it == FValues.end())
        return false;
    Value = it->second;
    return true;
}

} // namespace qz
