#pragma once
// The name lists every parser keeps (functions, classes, constants) and the
// least of a registered script class that the core needs. Names match
// without regard to case.

#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/typeinfo/typeinfo.h"
#include "qzscriptparse/scriptfunc.h"

namespace qz {

class TQzScriptEnumerator;
class TScriptExpression;
struct TExItem;
struct TQzTypeStackItem;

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
    // The first overload whose parameters admit these argument types (0:
    // any) and their number.
    TScriptFunc* FindOverload(StringView Name, const std::vector<int>& ParamTypes, bool ClassOnly) const;
    const std::vector<std::unique_ptr<TScriptFunc>>* Bucket(StringView Name) const;
    bool Contains(const TScriptFunc* Func) const;
    bool Remove(StringView Name);
    // Frees the function and takes it out of its bucket.
    bool Remove(const TScriptFunc* Func);
    std::vector<TScriptFunc*> GetAll() const;

private:
    std::unordered_map<String, std::vector<std::unique_ptr<TScriptFunc>>> FBuckets;
    std::vector<String> FOrder;
};

// A property or field of a script class: its accessors are methods of the
// class (Name and Name__set) or the registry's member that reads it.
class TQzClassProperty {
public:
    String LName;
    String Name;
    String Declaration;
    std::vector<uint16_t> IndexTypes;
    int ResultType = 0;
    TScriptClass* ResultClass = nullptr;
    TScriptFunc* Getter = nullptr;
    TScriptFunc* Setter = nullptr;
    // The registry's property or field behind it (nullptr for one
    // registered with accessor functions).
    const plat::TMemberInfo* Member = nullptr;
    bool IsDefault = false;
    bool IsField = false;

    bool Indexed() const { return !IndexTypes.empty(); }
};

class TQzClassPropertyList {
public:
    TQzClassProperty* Add(std::unique_ptr<TQzClassProperty> Item);
    TQzClassProperty* Find(StringView Name) const;
    std::vector<TQzClassProperty*> GetAll() const;

private:
    std::vector<std::unique_ptr<TQzClassProperty>> FItems;
    std::unordered_map<String, std::vector<TQzClassProperty*>> FByName;
};

// The compile-time helper of an object variable's class: checks a method
// call and lists the members for completion. The base accepts every call
// and lists nothing.
class TScriptMetaClass : public plat::TInterfacedObject, public IScriptMetaClass {
public:
    virtual bool CheckMethod(TScriptExpression& Sender, TScriptFunc* AMethod,
        const std::vector<TQzTypeStackItem>& AParams, int Line, TExItem* Item, TQzTypeStackItem& ResType);
    bool GetCompletionList(TQzScriptParser* Sender, std::vector<String>& L, StringView Filter) override;
};
using CScriptMetaClass = std::function<plat::IPtr<TScriptMetaClass>()>;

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
    TQzClassPropertyList Properties;
    CScriptMetaClass FMetaClass;

    // The description of the native class (or of a helper type).
    const plat::TClassInfo* ClassInfo() const { return static_cast<const plat::TClassInfo*>(ClassPtr); }

    TScriptFunc* FindMethod(StringView AName, bool ClassOnly, bool AllowInherited) const;
    // The overload fitting the argument types; the parent's only when this
    // class has no method of that name.
    TScriptFunc* FindMethod(StringView AName, const std::vector<int>& AParamTypes, bool ClassOnly) const;
    TQzClassProperty* FindProperty(StringView AName) const;
    // The default indexed property whose index type accepts DataType.
    TQzClassProperty* FindDefaultProperty(int DataType) const;
    bool HasMethod(StringView AName) const;
    // True for this class and every class registered below it.
    bool InheritsFrom(const TScriptClass* Ancestor) const;

    // A native routine of the class from its heading (without the word
    // function); its Declaration gets "function " or "procedure ".
    TScriptFunc* RegisterMethod(StringView Declaration, TCallPascalFunc Addr, bool AutoFreeResult = false);
    TScriptFunc* RegisterMethod(StringView Declaration, const plat::TMethodInfo* Code, bool AutoFreeResult = false);
    // Name: PropType, read by the method Name and written by Name__set;
    // with IndexType an indexed property (Name(index: T): PropType).
    TQzClassProperty* RegisterProperty(StringView Name, StringView PropType, TCallPascalFunc Getter,
        TCallPascalFunc Setter, StringView IndexType = u"", bool IsDefault = false);
    // A field read and written through the registry's member.
    TQzClassProperty* RegisterField(StringView Name, StringView FieldType, const plat::TMemberInfo* Member);
    void SetGenericHandler(TQzGenericMethodHandler H);
    // The methods, properties and fields of the registry's description
    // (run once at registration).
    void GetClassMethods();
    TScriptFunc* AddRTTIMethod(const plat::TMethodInfo& M);
    void LoadRTTIMembers();
    // Declarations for completion: with ClassMethods what can be called on
    // the class; otherwise the members of instances, the parents' too.
    void GetDeclarations(std::vector<String>& L, bool ClassMethods, StringView Filter) const;
    CScriptMetaClass MetaClass() const { return FMetaClass || !Parent ? FMetaClass : Parent->FMetaClass; }

private:
    TScriptClass* ClassOfType(const plat::TTypeInfo* T);
};

class TQzClassList {
public:
    TScriptClass* Add(std::unique_ptr<TScriptClass> Item);
    // Files a class already in the list under its native class too.
    void Add(std::nullptr_t, TScriptClass* Known) { FByClass[Known->ClassPtr] = Known; }
    TScriptClass* Find(StringView Name) const;
    TScriptClass* FindByClass(const void* ClassPtr) const;
    std::vector<TScriptClass*> GetAll() const;
    // Takes the class of that name out of the lookups. The class itself is
    // kept until the list goes: compiled scripts may still point at it.
    bool Remove(StringView Name);
    const std::vector<std::unique_ptr<TScriptClass>>& Retired() const { return FRetired; }

private:
    std::map<String, std::unique_ptr<TScriptClass>> FByName;
    std::unordered_map<const void*, TScriptClass*> FByClass;
    std::vector<std::unique_ptr<TScriptClass>> FRetired;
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
