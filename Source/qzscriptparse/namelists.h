#pragma once
// The name lists every parser keeps (functions, classes, constants) and the
// least of a registered script class that the core needs. Names match
// without regard to case.

#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "qzscriptparse/scriptfunc.h"

namespace qz {

class TQzScriptEnumerator;

// A member the class does not register, answered at run time.
using TQzGenericMethodHandler = std::function<bool(TQzScriptParser& Sender, plat::TObject* Instance,
    const String& MethodName, TScriptStack& Params, int StackTop, int AParamCount, bool IsSetter, Variant& Res)>;
// Makes the enumerator of an object for for-in loops and "in".
using CQzScriptEnumerator = std::function<std::unique_ptr<TQzScriptEnumerator>(plat::TObject* Instance)>;

// The enumerator protocol for native objects.
class TQzScriptEnumerator {
public:
    virtual ~TQzScriptEnumerator() = default;
    virtual bool Next() = 0;
    virtual void GetCurrent(Variant& Value) = 0;
};

class TQzProcList {
public:
    // Files the function under its lower-cased name (owning); not twice.
    void Add(std::unique_ptr<TScriptFunc> Func);
    void Add(TScriptFunc* Func) { Add(std::unique_ptr<TScriptFunc>(Func)); }
    // First overload, or with ClassOnly the first callable on the class.
    TScriptFunc* Find(StringView Name, bool ClassOnly = false) const;
    const std::vector<std::unique_ptr<TScriptFunc>>* Bucket(StringView Name) const;
    bool Contains(const TScriptFunc* Func) const;
    bool Remove(StringView Name);
    std::vector<TScriptFunc*> GetAll() const;

private:
    std::unordered_map<String, std::vector<std::unique_ptr<TScriptFunc>>> FBuckets;
    std::vector<String> FOrder;
};

class TScriptClass : public plat::TObject {
public:
    TScriptClass(StringView AName, TQzScriptParser* AParser);

    String Name; // lower case
    String Declaration; // as given
    // The native class: its description in the class registry.
    const void* ClassPtr = nullptr;
    TQzProcList Methods;
    TQzScriptParser* fParser;
    CQzScriptEnumerator EnumeratorClass;
    TQzGenericMethodHandler GenericHandler;
    // Used when the class has no handler of its own: the nearest registered
    // ancestor's, copied at registration.
    TQzGenericMethodHandler InheritedGenericHandler;
    TScriptClass* Parent = nullptr;
    bool IsOrdinalHelper = false;

    TScriptFunc* FindMethod(StringView AName, bool ClassOnly, bool AllowInherited) const;
    // True for this class and every class registered below it.
    bool InheritsFrom(const TScriptClass* Ancestor) const;
};

class TQzClassList {
public:
    TScriptClass* Add(std::unique_ptr<TScriptClass> Item);
    // Files a class already in the list under its native class too.
    void Add(std::nullptr_t, TScriptClass* Known) { FByClass[Known->ClassPtr] = Known; }
    TScriptClass* Find(StringView Name) const;
    TScriptClass* FindByClass(const void* ClassPtr) const;
    std::vector<TScriptClass*> GetAll() const;

private:
    std::map<String, std::unique_ptr<TScriptClass>> FByName;
    std::unordered_map<const void*, TScriptClass*> FByClass;
};

class TQzConstList {
public:
    // "Constant %s already registered" for another value under the name.
    void AddConst(StringView Name, const Variant& Value);
    bool FindConst(StringView Name, Variant& Value) const;

private:
    std::unordered_map<String, Variant> FValues;
};

} // namespace qz
