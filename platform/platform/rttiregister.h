#pragma once
// Typed registration of classes and records in the run-time type registry
// (platform/typeinfo.h). Every member is named by an explicit call, in
// declaration order; accessors are member pointers or callables:
//
//     plat::RegisterClass<TShape>(u"TShape")
//         .Property(u"Width", &TShape::Width, &TShape::SetWidth)
//         .Property(u"Created", &TShape::Created, &TShape::SetCreated, &plat::DateTimeTypeInfo())
//         .Field(u"Tag", &TShape::Tag);
//     plat::RegisterClass<TCircle, TShape>(u"TCircle")
//         .Property(u"Radius", [](const TCircle& c) { return c.Radius(); }, nullptr);
//
// The C++ types that members may have: integers, char16_t, bool, float,
// double, String, registered enumerations, pointers to registered classes,
// IPtr to registered interfaces (RegisterType with a TClassInfo of kind
// tkInterface), registered records, and std::vector (a
// dynamic array) or std::array (a static array) of those. Other kinds (sets,
// variants ...) are added through TClassInfo::AddMember with accessors that
// build the TValue themselves.

#include <array>
#include <functional>
#include <memory>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/exceptions.h"
#include "platform/rttivalue.h"
#include "platform/typeinfo.h"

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

// Records: other class types, registered with RegisterRecord; values hold a copy.
template <class T>
struct TTypeTraits<T,
    std::enable_if_t<std::is_class_v<T> && !std::is_same_v<T, String> && !rtti_detail::TIsVector<T>::value
        && !rtti_detail::TIsStdArray<T>::value && !rtti_detail::TIsIPtr<T>::value>> {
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
    template <class V>
    TClassRegistration& Field(String Name, V C::*Member, const TTypeInfo* Type = nullptr,
        TMemberVisibility Visibility = TMemberVisibility::mvPublic)
    {
        FInfo.AddMember(
            TMemberKind::mkField, std::move(Name), Type, Type ? nullptr : &TTypeTraits<V>::Info,
            [Member, Type](const void* instance) { return TTypeTraits<V>::ToValue(Object(instance).*Member, Type); },
            [Member](void* instance, const TValue& v) { Object(instance).*Member = TTypeTraits<V>::FromValue(v); },
            Visibility);
        return *this;
    }

private:
    // Class accessors receive a TObject pointer; the object must be a C.
    static const C& Object(const void* instance)
    {
        if constexpr (std::is_base_of_v<TObject, C>) {
            const C* c = dynamic_cast<const C*>(static_cast<const TObject*>(instance));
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
