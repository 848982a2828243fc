#pragma once
// Typed registration of classes and records in the run-time type registry
// (platform/typeinfo/typeinfo.h). Every member is named by an explicit call, in
// declaration order; accessors are member pointers or callables:
//
//     plat::RegisterClass<TShape>(u"TShape")
//         .Property(u"Width", &TShape::Width, &TShape::SetWidth)
//         .Property(u"Created", &TShape::Created, &TShape::SetCreated, &plat::DateTimeTypeInfo())
//         .Field(u"Tag", &TShape::Tag);
//     plat::RegisterClass<TCircle, TShape>(u"TCircle")
//         .Property(u"Radius", [](const TCircle& c) { return c.Radius(); }, nullptr);
//
// Methods are named the same way, with the names of their parameters:
//
//     plat::RegisterClass<TShape>(u"TShape")
//         .Constructor(u"Create", [](int32_t w) { return new TShape(w); }, { u"AWidth" })
//         .Method(u"Grow", &TShape::Grow, { u"By" })           // var parameters are T&
//         .ClassMethod(u"Count", &TShape::Count)
//         .IndexedProperty(u"Items", &TShape::Item, &TShape::SetItem, true)
//         .Destructor(u"Free");
//
// The C++ types that members and parameters may have: integers, char16_t,
// bool, float, double, String, Variant, registered enumerations, sets
// (TEnumSet of a registered enumeration, registered with RegisterSetType),
// event types (std::function types registered with RegisterEventType; the
// platform's own are built in), pointers to registered classes, IPtr to
// registered interfaces (RegisterType with a TClassInfo of kind
// tkInterface), registered records, and std::vector (a dynamic array; as a
// parameter passed by value or const reference, an open array) or
// std::array (a static array) of those. A parameter taken by non-const
// reference is a var parameter: the invoker writes its final value back.

#include <array>
#include <functional>
#include <memory>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/core/enumset.h"
#include "platform/core/exceptions.h"
#include "platform/typeinfo/rttivalue.h"
#include "platform/typeinfo/typeinfo.h"
#include "platform/core/variant.h"

namespace plat {

namespace rtti_detail {

template <class T> struct TIsVector : std::false_type {
};
template <class E, class A> struct TIsVector<std::vector<E, A>> : std::true_type {
};
template <class T> struct TIsStdArray : std::false_type {
};
template <class E, size_t N> struct TIsStdArray<std::array<E, N>> : std::true_type {
};
template <class T> struct TIsIPtr : std::false_type {
};
template <class I> struct TIsIPtr<IPtr<I>> : std::true_type {
};
template <class T> struct TIsFunction : std::false_type {
};
template <class S> struct TIsFunction<std::function<S>> : std::true_type {
};
template <class T> struct TIsEnumSet : std::false_type {
};
template <class E, class B> struct TIsEnumSet<TEnumSet<E, B>> : std::true_type {
};

// The registered description of T, looked up once it exists; registrations
// are never withdrawn, so a found one stays valid.
template <class T> const TTypeInfo* RegisteredType()
{
    static std::atomic<const TTypeInfo*> cached { nullptr };
    const TTypeInfo* t = cached.load(std::memory_order_acquire);
    if (!t) {
        t = FindType(std::type_index(typeid(T)));
        if (t)
            cached.store(t, std::memory_order_release);
    }
    return t;
}

// The description of an array type of the element type `element`, made
// and registered on first use under the C++ type `type`.
const TTypeInfo* ArrayType(std::type_index type, TTypeKind kind, const TTypeInfo* element, int length);

[[noreturn]] inline void InvalidCast()
{
    throw EInvalidCast(String(u"Invalid class typecast"));
}

} // namespace rtti_detail

// How values of the C++ type T become TValue and back. Type, when given,
// is the description the value carries instead of T's own (TDateTime over
// double).
template <class T, class Enable = void> struct TTypeTraits {
    static_assert(sizeof(T) == 0, "no run-time type description for this C++ type");
};

template <class T> struct TTypeTraits<T, std::enable_if_t<std::is_integral_v<T> || std::is_enum_v<T>>> {
    static const TTypeInfo* Info() { return rtti_detail::RegisteredType<T>(); }
    static TValue ToValue(const T& v, const TTypeInfo* Type = nullptr)
    {
        return TValue::FromOrdinal(Type ? Type : Info(), int64_t(v));
    }
    static T FromValue(const TValue& v)
    {
        if constexpr (std::is_same_v<T, bool>) {
            return v.AsBoolean();
        } else {
            const int64_t x = v.AsOrdinal();
            if constexpr (std::is_integral_v<T> && sizeof(T) < sizeof(int64_t))
                if (int64_t(T(x)) != x)
                    rtti_detail::InvalidCast();
            return T(x);
        }
    }
};

template <class T> struct TTypeTraits<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static const TTypeInfo* Info() { return rtti_detail::RegisteredType<T>(); }
    static TValue ToValue(const T& v, const TTypeInfo* Type = nullptr)
    {
        return TValue::FromFloat(Type ? Type : Info(), double(v));
    }
    static T FromValue(const TValue& v) { return T(v.AsFloat()); }
};

template <> struct TTypeTraits<String> {
    static const TTypeInfo* Info() { return rtti_detail::RegisteredType<String>(); }
    static TValue ToValue(const String& v, const TTypeInfo* Type = nullptr)
    {
        return TValue::FromString(Type ? Type : Info(), v);
    }
    static String FromValue(const TValue& v) { return v.AsString(); }
};

// Pointers to objects: the class of the pointer's type.
template <class T> struct TTypeTraits<T*, std::enable_if_t<std::is_base_of_v<TObject, T>>> {
    static const TTypeInfo* Info() { return rtti_detail::RegisteredType<std::remove_cv_t<T>>(); }
    static TValue ToValue(T* v, const TTypeInfo* Type = nullptr)
    {
        return TValue::FromObject(Type ? Type : Info(), const_cast<std::remove_cv_t<T>*>(v));
    }
    static T* FromValue(const TValue& v)
    {
        TObject* o = v.AsObject();
        T* t = dynamic_cast<T*>(o);
        if (o && !t)
            rtti_detail::InvalidCast();
        return t;
    }
};

template <class I> struct TTypeTraits<IPtr<I>> {
    static const TTypeInfo* Info() { return rtti_detail::RegisteredType<I>(); }
    static TValue ToValue(const IPtr<I>& v, const TTypeInfo* Type = nullptr)
    {
        return TValue::FromInterface(Type ? Type : Info(), IPtr<IInterface>(v.get()));
    }
    static IPtr<I> FromValue(const TValue& v)
    {
        IPtr<IInterface> i = v.AsInterface();
        I* t = dynamic_cast<I*>(i.get());
        if (i && !t)
            rtti_detail::InvalidCast();
        return IPtr<I>(t);
    }
};

template <class T> struct TTypeTraits<T, std::enable_if_t<rtti_detail::TIsVector<T>::value>> {
    using E = typename T::value_type;
    static const TTypeInfo* Info()
    {
        return rtti_detail::ArrayType(typeid(T), TTypeKind::tkDynArray, TTypeTraits<E>::Info(), 0);
    }
    static TValue ToValue(const T& v, const TTypeInfo* Type = nullptr)
    {
        std::vector<TValue> elements;
        elements.reserve(v.size());
        for (const E& e : v)
            elements.push_back(TTypeTraits<E>::ToValue(e));
        return TValue::FromArray(Type ? Type : Info(), std::move(elements));
    }
    static T FromValue(const TValue& v)
    {
        T out;
        const int n = v.GetArrayLength();
        out.reserve(size_t(n));
        for (int i = 0; i < n; ++i)
            out.push_back(TTypeTraits<E>::FromValue(v.GetArrayElement(i)));
        return out;
    }
};

template <class T> struct TTypeTraits<T, std::enable_if_t<rtti_detail::TIsStdArray<T>::value>> {
    using E = typename T::value_type;
    static const TTypeInfo* Info()
    {
        return rtti_detail::ArrayType(typeid(T), TTypeKind::tkArray, TTypeTraits<E>::Info(), int(std::tuple_size_v<T>));
    }
    static TValue ToValue(const T& v, const TTypeInfo* Type = nullptr)
    {
        std::vector<TValue> elements;
        for (const E& e : v)
            elements.push_back(TTypeTraits<E>::ToValue(e));
        return TValue::FromArray(Type ? Type : Info(), std::move(elements));
    }
    static T FromValue(const TValue& v)
    {
        T out {};
        if (v.GetArrayLength() != int(out.size()))
            throw EArgumentException(String(u"Argument out of range"));
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = TTypeTraits<E>::FromValue(v.GetArrayElement(int(i)));
        return out;
    }
};

template <> struct TTypeTraits<Variant> {
    static const TTypeInfo* Info() { return rtti_detail::RegisteredType<Variant>(); }
    static TValue ToValue(const Variant& v, const TTypeInfo* Type = nullptr)
    {
        return TValue::FromVariant(Type ? Type : Info(), v);
    }
    static Variant FromValue(const TValue& v) { return v.AsVariant(); }
};

// Events: the std::function is shared by the values that hold it.
template <class T> struct TTypeTraits<T, std::enable_if_t<rtti_detail::TIsFunction<T>::value>> {
    static const TTypeInfo* Info() { return rtti_detail::RegisteredType<T>(); }
    static TValue ToValue(const T& v, const TTypeInfo* Type = nullptr)
    {
        return TValue::FromMethod(Type ? Type : Info(), v ? std::make_shared<const T>(v) : nullptr);
    }
    static T FromValue(const TValue& v)
    {
        const void* d = v.MethodData();
        if (!d)
            return T();
        if (v.TypeInfo() != Info())
            rtti_detail::InvalidCast();
        return *static_cast<const T*>(d);
    }
};

// Sets: the bits as an ordinal.
template <class T> struct TTypeTraits<T, std::enable_if_t<rtti_detail::TIsEnumSet<T>::value>> {
    static const TTypeInfo* Info() { return rtti_detail::RegisteredType<T>(); }
    static TValue ToValue(const T& v, const TTypeInfo* Type = nullptr)
    {
        return TValue::FromOrdinal(Type ? Type : Info(), int64_t(v.Bits()));
    }
    static T FromValue(const TValue& v) { return T::FromBits(decltype(T().Bits())(v.AsOrdinal())); }
};

// Records: other class types, registered with RegisterRecord; values hold a copy.
template <class T>
struct TTypeTraits<T,
    std::enable_if_t<
        std::is_class_v<
            T> && !std::is_same_v<T, String> && !std::is_same_v<T, Variant> && !rtti_detail::TIsVector<T>::value
        && !rtti_detail::TIsStdArray<T>::value && !rtti_detail::TIsIPtr<T>::value && !rtti_detail::TIsFunction<T>::value
        && !rtti_detail::TIsEnumSet<T>::value>> {
    static_assert(!std::is_base_of_v<TObject, T>, "objects are reached through pointers");
    static const TTypeInfo* Info() { return rtti_detail::RegisteredType<T>(); }
    static TValue ToValue(const T& v, const TTypeInfo* Type = nullptr)
    {
        return TValue::FromRecord(Type ? Type : Info(), std::make_shared<const T>(v));
    }
    static T FromValue(const TValue& v)
    {
        if (!v.TypeInfo() || v.TypeInfo() != Info())
            rtti_detail::InvalidCast();
        return *static_cast<const T*>(v.RecordData());
    }
};

template <class T> TValue MakeValue(const T& v)
{
    return TTypeTraits<T>::ToValue(v);
}

template <class T> T ValueAs(const TValue& v)
{
    return TTypeTraits<T>::FromValue(v);
}

namespace rtti_detail {

template <class R, class... A> struct TSig {
};

// The signature of a callable that is not a member pointer: a function
// pointer, or an object with one operator() (a lambda).
template <class F> struct TCallableSig : TCallableSig<decltype(&F::operator())> {
};
template <class R, class... A> struct TCallableSig<R (*)(A...)> {
    using Type = TSig<R, A...>;
};
template <class R, class... A> struct TCallableSig<R(A...)> {
    using Type = TSig<R, A...>;
};
template <class L, class R, class... A> struct TCallableSig<R (L::*)(A...) const> {
    using Type = TSig<R, A...>;
};
template <class L, class R, class... A> struct TCallableSig<R (L::*)(A...)> {
    using Type = TSig<R, A...>;
};

template <class A> using TBare = std::remove_cv_t<std::remove_reference_t<A>>;

template <class A> constexpr uint8_t ParamFlags()
{
    constexpr bool ref = std::is_lvalue_reference_v<A>;
    constexpr bool constRef = ref && std::is_const_v<std::remove_reference_t<A>>;
    uint8_t f = 0;
    if (ref && !constRef)
        f |= pfVar;
    if (constRef)
        f |= pfConst;
    if (TIsVector<TBare<A>>::value && !(ref && !constRef))
        f |= pfArray;
    return f;
}

inline String ParamName(std::initializer_list<const char16_t*> Names, size_t I)
{
    if (I < Names.size())
        return Names.begin()[I];
    String name = u"A";
    name += IntToStr(int64_t(I + 1));
    return name;
}

template <class... A, size_t... I>
std::vector<TParamInfo> MakeParams(
    [[maybe_unused]] std::initializer_list<const char16_t*> Names, std::index_sequence<I...>)
{
    return { TParamInfo(ParamName(Names, I), nullptr, &TTypeTraits<TBare<A>>::Info, ParamFlags<A>())... };
}

template <class A> void WriteBack(TValue& Slot, const TBare<A>& V)
{
    if constexpr (ParamFlags<A>() & pfVar)
        Slot = TTypeTraits<TBare<A>>::ToValue(V);
    else
        (void)Slot, (void)V;
}

// Calls Call(args...) with the values converted to the parameter types,
// writes var parameters back and converts the result.
template <class R, class... A, class F, size_t... I>
TValue InvokeWith(F& Call, std::vector<TValue>& Args, std::index_sequence<I...>)
{
    std::tuple<TBare<A>...> vals { TTypeTraits<TBare<A>>::FromValue(Args[I])... };
    if constexpr (std::is_void_v<R>) {
        Call(std::get<I>(vals)...);
        (WriteBack<A>(Args[I], std::get<I>(vals)), ...);
        return TValue();
    } else {
        TBare<R> r = Call(std::get<I>(vals)...);
        (WriteBack<A>(Args[I], std::get<I>(vals)), ...);
        return TTypeTraits<TBare<R>>::ToValue(r);
    }
}

// The Integer signatures that get a direct invoker (TMethodInfo::IntegerInvoker).
template <class A> constexpr bool IsIntegerParam
    = std::is_same_v<A, int32_t> || std::is_same_v<A, const int32_t&> || std::is_same_v<A, const int32_t>;
template <class R, class... A> constexpr bool IsIntegerSignature
    = (std::is_void_v<R> || std::is_same_v<R, int32_t>) && sizeof...(A) <= 4 && (IsIntegerParam<A> && ...);

template <class R, class... A, class F, size_t... I>
int32_t CallWithIntegers(F& Call, void* Self, const int32_t* Args, std::index_sequence<I...>)
{
    int32_t a[sizeof...(A) + 1] = { Args[I]... };
    (void)Args;
    if constexpr (std::is_void_v<R>) {
        Call(Self, a[I]...);
        return 0;
    } else {
        return Call(Self, a[I]...);
    }
}

template <class R, class... A> constexpr bool Returns(TSig<R, A...>)
{
    return !std::is_void_v<R>;
}

template <class R> const TTypeInfo* ReturnInfo()
{
    if constexpr (std::is_void_v<R>)
        return nullptr;
    else
        return TTypeTraits<TBare<R>>::Info();
}

template <class R> constexpr TMemberInfo::TTypeResolver ReturnResolver()
{
    if constexpr (std::is_void_v<R>)
        return nullptr;
    else
        return &TTypeTraits<TBare<R>>::Info;
}

// A method info for a call shape: Call(Instance, args...) gives R.
template <class R, class... A, class F>
std::unique_ptr<TMethodInfo> MakeMethodInfo(const TClassInfo* Owner, String Name, TMethodKind Kind,
    std::initializer_list<const char16_t*> Names, F Call, TMemberVisibility Visibility)
{
    auto invoker = [Call](void* Self, std::vector<TValue>& Args) mutable -> TValue {
        auto bound = [&](TBare<A>&... a) -> R { return Call(Self, a...); };
        return InvokeWith<R, A...>(bound, Args, std::index_sequence_for<A...> {});
    };
    auto info = std::make_unique<TMethodInfo>(Owner, std::move(Name), Kind,
        MakeParams<A...>(Names, std::index_sequence_for<A...> {}), nullptr, ReturnResolver<R>(), std::move(invoker),
        Visibility);
    if constexpr (IsIntegerSignature<R, A...>)
        info->IntegerInvoker = [Call](void* Self, const int32_t* Args) mutable -> int32_t {
            return CallWithIntegers<R, A...>(Call, Self, Args, std::index_sequence_for<A...> {});
        };
    return info;
}

template <class R, class... A, class F>
std::unique_ptr<TMethodInfo> MakeStaticInfo(const TClassInfo* Owner, String Name, TMethodKind Kind,
    std::initializer_list<const char16_t*> Names, F Fn, TMemberVisibility Visibility, TSig<R, A...>)
{
    return MakeMethodInfo<R, A...>(
        Owner, std::move(Name), Kind, Names, [Fn](void*, TBare<A>&... a) -> R { return Fn(a...); }, Visibility);
}

} // namespace rtti_detail

// A routine of its own (a free function or a callable), with an invoker;
// a plain function pointer is kept too (RawCode and RawSignature).
template <class F>
std::unique_ptr<TMethodInfo> MakeRoutine(String Name, F Fn, std::initializer_list<const char16_t*> Names = {})
{
    using S = typename rtti_detail::TCallableSig<F>::Type;
    auto info = rtti_detail::MakeStaticInfo(nullptr, std::move(Name),
        rtti_detail::Returns(S {}) ? TMethodKind::mkFunction : TMethodKind::mkProcedure, Names, Fn,
        TMemberVisibility::mvPublic, S {});
    if constexpr (std::is_pointer_v<F> && std::is_function_v<std::remove_pointer_t<F>>) {
        info->RawCode = reinterpret_cast<void (*)()>(Fn);
        info->RawSignature = &typeid(F);
    }
    return info;
}

// Adds the members of the class or record C to its description.
template <class C> class TClassRegistration {
public:
    explicit TClassRegistration(TClassInfo& Info)
        : FInfo(Info)
    {
    }
    TClassInfo& Info() const { return FInfo; }

    // A property read by Getter (a const member function or a callable
    // taking const C&) and written by Setter (a member function or a callable
    // taking C& and the value; nullptr for a read-only property). V, the
    // property's C++ type, is the getter's result unless given.
    template <class V = void, class G, class S>
    TClassRegistration& Property(String Name, G Getter, S Setter, const TTypeInfo* Type = nullptr,
        TMemberVisibility Visibility = TMemberVisibility::mvPublished)
    {
        using T = std::conditional_t<std::is_void_v<V>, std::decay_t<std::invoke_result_t<G, const C&>>, V>;
        TMemberInfo::TSetter setter;
        if constexpr (!std::is_null_pointer_v<S>)
            setter = [Setter](void* instance, const TValue& v) {
                std::invoke(Setter, Object(instance), TTypeTraits<T>::FromValue(v));
            };
        FInfo.AddMember(
            TMemberKind::mkProperty, std::move(Name), Type, Type ? nullptr : &TTypeTraits<T>::Info,
            [Getter, Type](const void* instance) {
                return TTypeTraits<T>::ToValue(T(std::invoke(Getter, Object(instance))), Type);
            },
            std::move(setter), Visibility);
        return *this;
    }

    // A data member, read and written directly.
    template <class V, class K>
    TClassRegistration& Field(String Name, V K::*Member, const TTypeInfo* Type = nullptr,
        TMemberVisibility Visibility = TMemberVisibility::mvPublic)
    {
        FInfo.AddMember(
            TMemberKind::mkField, std::move(Name), Type, Type ? nullptr : &TTypeTraits<V>::Info,
            [Member, Type](const void* instance) { return TTypeTraits<V>::ToValue(Object(instance).*Member, Type); },
            [Member](void* instance, const TValue& v) { Object(instance).*Member = TTypeTraits<V>::FromValue(v); },
            Visibility);
        return *this;
    }

    // An instance method: a member function pointer of C (or of a base of
    // C), or a callable whose first parameter is C& or const C&.
    template <class M>
    TClassRegistration& Method(String Name, M Member, std::initializer_list<const char16_t*> Names = {},
        TMemberVisibility Visibility = TMemberVisibility::mvPublic)
    {
        AddInstanceMethod(std::move(Name), Member, Names, Visibility);
        return *this;
    }

    // A class method: a function pointer or a callable without instance.
    template <class F>
    TClassRegistration& ClassMethod(String Name, F Fn, std::initializer_list<const char16_t*> Names = {},
        TMemberVisibility Visibility = TMemberVisibility::mvPublic)
    {
        using S = typename rtti_detail::TCallableSig<F>::Type;
        const TMethodKind kind
            = rtti_detail::Returns(S {}) ? TMethodKind::mkClassFunction : TMethodKind::mkClassProcedure;
        FInfo.AddMethod(rtti_detail::MakeStaticInfo(&FInfo, std::move(Name), kind, Names, Fn, Visibility, S {}));
        return *this;
    }

    // A constructor: a callable that makes the object (a C* or a pointer to
    // a class derived from it); the caller owns the object.
    template <class F>
    TClassRegistration& Constructor(String Name, F Fn, std::initializer_list<const char16_t*> Names = {})
    {
        using S = typename rtti_detail::TCallableSig<F>::Type;
        FInfo.AddMethod(rtti_detail::MakeStaticInfo(
            &FInfo, std::move(Name), TMethodKind::mkConstructor, Names, Fn, TMemberVisibility::mvPublic, S {}));
        return *this;
    }

    // A destructor: frees the instance.
    TClassRegistration& Destructor(String Name)
    {
        FInfo.AddMethod(std::make_unique<TMethodInfo>(
            &FInfo, std::move(Name), TMethodKind::mkDestructor, std::vector<TParamInfo> {}, nullptr, nullptr,
            [](void* Self, std::vector<TValue>&) {
                delete static_cast<TObject*>(Self);
                return TValue();
            },
            TMemberVisibility::mvPublic));
        return *this;
    }

    // A property with one index, read by Getter (V (C::*)(I) const or a
    // callable (const C&, I)) and written by Setter ((C&, I, V) or a member
    // function; nullptr for a read-only one); their methods are registered
    // as private methods "Get" + Name and "Set" + Name.
    template <class G, class S>
    TClassRegistration& IndexedProperty(String Name, G Getter, S Setter, bool IsDefault = false,
        TMemberVisibility Visibility = TMemberVisibility::mvPublic)
    {
        const TMethodInfo* read = &AddInstanceMethod(u"Get" + Name, Getter, { u"Index" }, TMemberVisibility::mvPrivate);
        const TMethodInfo* write = nullptr;
        if constexpr (!std::is_null_pointer_v<S>)
            write = &AddInstanceMethod(u"Set" + Name, Setter, { u"Index", u"Value" }, TMemberVisibility::mvPrivate);
        FInfo.AddIndexedProperty(
            std::make_unique<TIndexedPropertyInfo>(FInfo, std::move(Name), read, write, IsDefault, Visibility));
        return *this;
    }

private:
    template <class R, class... A, class F>
    TMethodInfo& AddSelfMethod(String Name, F Call, std::initializer_list<const char16_t*> Names,
        TMemberVisibility Visibility, rtti_detail::TSig<R, A...>)
    {
        const TMethodKind kind = std::is_void_v<R> ? TMethodKind::mkProcedure : TMethodKind::mkFunction;
        return FInfo.AddMethod(rtti_detail::MakeMethodInfo<R, A...>(
            &FInfo, std::move(Name), kind, Names,
            [Call](void* Self, rtti_detail::TBare<A>&... a) -> R { return Call(Object(Self), a...); }, Visibility));
    }

    template <class K, class R, class... A>
    TMethodInfo& AddInstanceMethod(
        String Name, R (K::*M)(A...), std::initializer_list<const char16_t*> Names, TMemberVisibility V)
    {
        return AddSelfMethod(
            std::move(Name), [M](C& c, rtti_detail::TBare<A>&... a) -> R { return (c.*M)(a...); }, Names, V,
            rtti_detail::TSig<R, A...> {});
    }
    template <class K, class R, class... A>
    TMethodInfo& AddInstanceMethod(
        String Name, R (K::*M)(A...) const, std::initializer_list<const char16_t*> Names, TMemberVisibility V)
    {
        return AddSelfMethod(
            std::move(Name), [M](const C& c, rtti_detail::TBare<A>&... a) -> R { return (c.*M)(a...); }, Names, V,
            rtti_detail::TSig<R, A...> {});
    }
    template <class F>
    TMethodInfo& AddInstanceMethod(String Name, F Fn, std::initializer_list<const char16_t*> Names, TMemberVisibility V)
    {
        return AddCallableMethod(std::move(Name), Fn, Names, V, typename rtti_detail::TCallableSig<F>::Type {});
    }
    template <class F, class R, class Self, class... A>
    TMethodInfo& AddCallableMethod(String Name, F Fn, std::initializer_list<const char16_t*> Names, TMemberVisibility V,
        rtti_detail::TSig<R, Self, A...>)
    {
        static_assert(std::is_same_v<rtti_detail::TBare<Self>, C>, "the first parameter is the instance");
        return AddSelfMethod(
            std::move(Name), [Fn](Self c, rtti_detail::TBare<A>&... a) -> R { return Fn(c, a...); }, Names, V,
            rtti_detail::TSig<R, A...> {});
    }

    // Class accessors receive a TObject pointer; the object must be a C.
    static const C& Object(const void* instance)
    {
        if constexpr (std::is_base_of_v<TObject, C>) {
            const TObject* o = static_cast<const TObject*>(instance);
            // An object of the registered class itself, the common case,
            // needs no walk of the class tree.
            if (o && typeid(*o) == typeid(C))
                return *static_cast<const C*>(o);
            const C* c = dynamic_cast<const C*>(o);
            if (!c)
                rtti_detail::InvalidCast();
            return *c;
        } else {
            return *static_cast<const C*>(instance);
        }
    }
    static C& Object(void* instance) { return const_cast<C&>(Object(static_cast<const void*>(instance))); }

    TClassInfo& FInfo;
};

// Registers the class C, derived from Parent (which must be registered
// already; TObject when not given).
template <class C, class Parent = TObject> TClassRegistration<C> RegisterClass(String Name)
{
    static_assert(std::is_base_of_v<TObject, C>, "registered classes derive from TObject");
    static_assert(std::is_base_of_v<Parent, C> && !std::is_same_v<Parent, C>, "Parent must be a base class of C");
    const TTypeInfo* parent = FindType(std::type_index(typeid(Parent)));
    return TClassRegistration<C>(
        RegisterClassType(std::type_index(typeid(C)), std::move(Name), parent ? parent->AsClass() : nullptr));
}

// The description of an event type (a std::function type) under its name.
template <class F> const TTypeInfo& RegisterEventType(String Name)
{
    static_assert(rtti_detail::TIsFunction<F>::value, "event types are std::function types");
    return RegisterType(std::type_index(typeid(F)), std::make_unique<TTypeInfo>(TTypeKind::tkMethod, std::move(Name)));
}

// The description of a set of a registered enumeration.
template <class S> const TTypeInfo& RegisterSetType(String Name, const TTypeInfo& ElementType)
{
    static_assert(rtti_detail::TIsEnumSet<S>::value, "sets are TEnumSet types");
    return RegisterType(std::type_index(typeid(S)),
        std::make_unique<TTypeInfo>(TTypeKind::tkSet, std::move(Name), &ElementType, int(sizeof(S))));
}

template <class R> TClassRegistration<R> RegisterRecord(String Name)
{
    static_assert(std::is_class_v<R> && !std::is_base_of_v<TObject, R>, "records are plain structures");
    return TClassRegistration<R>(RegisterRecordType(std::type_index(typeid(R)), std::move(Name)));
}

// The description of C (of the static type, not of an object's own class).
template <class C> const TClassInfo* ClassInfo()
{
    const TTypeInfo* t = rtti_detail::RegisteredType<C>();
    return t ? t->AsClass() : nullptr;
}

} // namespace plat
