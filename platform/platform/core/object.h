#pragma once
// Root of every class the library owns through base pointers (owning lists,
// dictionaries, string-list objects), and the reference-counted interface base.

#include <atomic>
#include <cstdint>
#include <utility>

#include "platform/text/ustring.h"

namespace plat {

class TObject {
public:
    TObject() = default;
    // A copy is another object: it has no handle of its own yet.
    TObject(const TObject&) noexcept { }
    TObject& operator=(const TObject&) noexcept { return *this; }
    virtual ~TObject();

    // The name of the object's dynamic class without its namespaces
    // ("TQzPage" for a qz::TQzPage), as messages quote it.
    String ClassName() const;

private:
    friend class TObjectHandles;
    // Slot of the object in the handle table (platform/core/objhandle.h), 0 while
    // it has none; the destructor withdraws the handle.
    uint32_t FHandleSlot = 0;
};

// Interfaces derive virtually from IInterface so that one count serves every
// interface an object implements.
class IInterface {
public:
    virtual int _AddRef() noexcept = 0;
    virtual int _Release() noexcept = 0;

protected:
    ~IInterface() = default;
};

// A count that starts at 0: the object lives until the last interface
// reference to it goes away (or for ever, if no reference is ever taken).
class TInterfacedObject : public TObject, public virtual IInterface {
public:
    int _AddRef() noexcept override { return ++FRefCount; }
    int _Release() noexcept override
    {
        int n = --FRefCount;
        if (n == 0)
            delete this;
        return n;
    }
    int RefCount() const noexcept { return FRefCount.load(); }

private:
    std::atomic<int> FRefCount { 0 };
};

// Smart pointer over an interface reference count.
template <class T> class IPtr {
public:
    IPtr() noexcept = default;
    IPtr(std::nullptr_t) noexcept { }
    IPtr(T* p) noexcept
        : FP(p)
    {
        if (FP)
            FP->_AddRef();
    }
    IPtr(const IPtr& o) noexcept
        : IPtr(o.FP)
    {
    }
    IPtr(IPtr&& o) noexcept
        : FP(std::exchange(o.FP, nullptr))
    {
    }
    template <class U>
    IPtr(const IPtr<U>& o) noexcept
        : IPtr(static_cast<T*>(o.get()))
    {
    }
    ~IPtr() { reset(); }
    IPtr& operator=(IPtr o) noexcept
    {
        std::swap(FP, o.FP);
        return *this;
    }
    void reset() noexcept
    {
        if (T* p = std::exchange(FP, nullptr))
            p->_Release();
    }
    T* get() const noexcept { return FP; }
    T* operator->() const noexcept { return FP; }
    T& operator*() const noexcept { return *FP; }
    explicit operator bool() const noexcept { return FP != nullptr; }
    friend bool operator==(const IPtr& a, const IPtr& b) noexcept { return a.FP == b.FP; }

private:
    T* FP = nullptr;
};

template <class T, class... A> IPtr<T> MakeIPtr(A&&... args)
{
    return IPtr<T>(new T(std::forward<A>(args)...));
}

} // namespace plat
