/*
 * Loads shared libraries and calls their routines with signatures known only at run time. A caller
 * takes an address from TDynLibrary::Symbol, wraps the arguments in TForeignValue and passes both
 * to CallForeign, which copies each argument into storage of its own width, describes the call to
 * libffi and converts the raw result back. The library object has to outlive the use of its
 * addresses, since its destructor closes the handle.
 */
#include "platform/core/foreign.h"

#include <dlfcn.h>
#include <ffi.h>

#include "platform/core/exceptions.h"

namespace plat {

std::unique_ptr<TDynLibrary> TDynLibrary::Load(const String& FileName)
{
    // RTLD_NOW resolves the library's undefined symbols here, so an unresolvable one makes the
    // load fail instead of a later call; RTLD_LOCAL keeps its symbols out of the look-ups of
    // libraries loaded afterwards.
    void* h = dlopen(StringToUTF8(FileName).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h)
        return nullptr;
    return std::unique_ptr<TDynLibrary>(new TDynLibrary(FileName, h));
}

TDynLibrary::TDynLibrary(String AFileName, void* AHandle)
    : FFileName(std::move(AFileName))
    , FHandle(AHandle)
{
}

TDynLibrary::~TDynLibrary()
{
    dlclose(FHandle);
}

void* TDynLibrary::Symbol(const String& Name) const
{
    return dlsym(FHandle, StringToUTF8(Name).c_str());
}

TForeignValue TForeignValue::Int(TForeignKind K, int64_t V)
{
    TForeignValue r;
    r.Kind = K;
    r.I = V;
    return r;
}

TForeignValue TForeignValue::Real(TForeignKind K, double V)
{
    TForeignValue r;
    r.Kind = K;
    r.D = V;
    return r;
}

TForeignValue TForeignValue::Pointer(const void* V)
{
    TForeignValue r;
    r.Kind = TForeignKind::fkPointer;
    r.P = V;
    return r;
}

namespace {

ffi_type* FfiType(TForeignKind K)
{
    switch (K) {
    case TForeignKind::fkVoid: return &ffi_type_void;
    case TForeignKind::fkInt8: return &ffi_type_sint8;
    case TForeignKind::fkUInt8: return &ffi_type_uint8;
    case TForeignKind::fkInt16: return &ffi_type_sint16;
    case TForeignKind::fkInt32: return &ffi_type_sint32;
    case TForeignKind::fkInt64: return &ffi_type_sint64;
    case TForeignKind::fkFloat: return &ffi_type_float;
    case TForeignKind::fkDouble: return &ffi_type_double;
    case TForeignKind::fkPointer: return &ffi_type_pointer;
    }
    return &ffi_type_void;
}

// The storage libffi reads an argument from, of the argument's own width.
union TSlot {
    int8_t I8;
    uint8_t U8;
    int16_t I16;
    int32_t I32;
    int64_t I64;
    float F;
    double D;
    const void* P;
};

TSlot SlotOf(const TForeignValue& V)
{
    TSlot s {};
    switch (V.Kind) {
    case TForeignKind::fkInt8: s.I8 = int8_t(V.I); break;
    case TForeignKind::fkUInt8: s.U8 = uint8_t(V.I); break;
    case TForeignKind::fkInt16: s.I16 = int16_t(V.I); break;
    case TForeignKind::fkInt32: s.I32 = int32_t(V.I); break;
    case TForeignKind::fkInt64: s.I64 = V.I; break;
    case TForeignKind::fkFloat: s.F = float(V.D); break;
    case TForeignKind::fkDouble: s.D = V.D; break;
    case TForeignKind::fkPointer: s.P = V.P; break;
    case TForeignKind::fkVoid: throw EArgumentException(u"A foreign argument needs a type");
    }
    return s;
}

} // namespace

TForeignValue CallForeign(void* Fn, const std::vector<TForeignValue>& Args, TForeignKind Result)
{
    std::vector<ffi_type*> types;
    std::vector<TSlot> slots;
    std::vector<void*> values;
    types.reserve(Args.size());
    slots.reserve(Args.size());
    for (const TForeignValue& a : Args) {
        slots.push_back(SlotOf(a));
        types.push_back(FfiType(a.Kind));
    }
    // Addresses are taken only once slots is full, because a vector that reallocates while growing
    // would leave the earlier ones dangling.
    for (TSlot& s : slots)
        values.push_back(&s);
    ffi_cif cif;
    // cif keeps the pointer to the array in types, which must therefore live until ffi_call
    // returns.
    if (ffi_prep_cif(&cif, FFI_DEFAULT_ABI, unsigned(Args.size()), FfiType(Result), types.data()) != FFI_OK)
        throw EInvalidOperation(u"The foreign call cannot be prepared");
    // Integer results come back widened to a whole register.
    union {
        ffi_arg Int;
        float F;
        double D;
        void* P;
        int64_t I64;
    } ret {};
    ffi_call(&cif, FFI_FN(Fn), &ret, values.data());
    TForeignValue r;
    r.Kind = Result;
    switch (Result) {
    case TForeignKind::fkVoid: break;
    // Cutting the register to the declared width drops whatever lies above it and restores the
    // sign: a low byte of 0xFF is -1 as fkInt8 and 255 as fkUInt8.
    case TForeignKind::fkInt8: r.I = int8_t(ret.Int); break;
    case TForeignKind::fkUInt8: r.I = uint8_t(ret.Int); break;
    case TForeignKind::fkInt16: r.I = int16_t(ret.Int); break;
    case TForeignKind::fkInt32: r.I = int32_t(ret.Int); break;
    case TForeignKind::fkInt64: r.I = ret.I64; break;
    case TForeignKind::fkFloat: r.D = ret.F; break;
    case TForeignKind::fkDouble: r.D = ret.D; break;
    case TForeignKind::fkPointer: r.P = ret.P; break;
    }
    return r;
}

} // namespace plat
