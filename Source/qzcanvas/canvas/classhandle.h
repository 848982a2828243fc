#pragma once
// Class handles: values that name a class and construct instances of it, so
// that callers make paint objects and paths of a back end without naming it
// (the canvas class answers the handles of its back end's classes).
//
// A handle type H derives from TQzClassHandle<H, Base>, declares the
// factories of Base as pure virtual operations and a nested template
// H::TFor<T> that implements them with T's constructors; a base with a
// single constructor takes TQzSimpleClassType. H::Of<T>() is the
// one handle of class T; every object made through a handle remembers it
// (ClassType), so that copies come out of the same class, unless its base
// keeps no FClassType (text runs, too many to spend the room on).

#include <memory>
#include <type_traits>

namespace qz {

template <class Handle, class Base> class TQzClassHandle {
public:
    template <class T> static const Handle* Of()
    {
        static_assert(std::is_base_of_v<Base, T>, "the class must derive from the handle's base class");
        static const typename Handle::template TFor<T> handle {};
        return &handle;
    }

protected:
    ~TQzClassHandle() = default;
    // Hands out a new object, marked as made through this handle.
    template <class T> std::unique_ptr<Base> Stamp(std::unique_ptr<T> obj) const
    {
        if constexpr (requires { static_cast<Base&>(*obj).FClassType; })
            static_cast<Base&>(*obj).FClassType = static_cast<const Handle*>(this);
        return obj;
    }
};

// The handle type of a base class with one constructor: Create(Args...)
// takes that constructor's arguments.
template <class Base, class... Args>
class TQzSimpleClassType : public TQzClassHandle<TQzSimpleClassType<Base, Args...>, Base> {
public:
    virtual std::unique_ptr<Base> Create(Args... args) const = 0;

    template <class T> class TFor;

protected:
    ~TQzSimpleClassType() = default;
};

template <class Base, class... Args>
template <class T>
class TQzSimpleClassType<Base, Args...>::TFor final : public TQzSimpleClassType<Base, Args...> {
public:
    std::unique_ptr<Base> Create(Args... args) const override { return this->Stamp(std::make_unique<T>(args...)); }
};

} // namespace qz
