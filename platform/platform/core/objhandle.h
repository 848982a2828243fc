#pragma once
// Handles of live objects. A value that refers to an object (a script
// Variant of the object type) carries a handle, never an address: the handle
// names a slot and a generation, and an object withdraws its handle when it
// is destroyed, so a stale handle is recognised instead of being followed.
// Thread-safe.

#include <cstdint>

#include "platform/core/object.h"

namespace plat {

class TObjectHandles {
public:
    // The object's handle, made on first use; 0 for nullptr.
    static uint64_t HandleOf(TObject* Obj);
    // The live object of a handle; nullptr for 0 and for a handle whose
    // object has been destroyed (Alive then tells the two apart).
    static TObject* Resolve(uint64_t Handle, bool* Alive = nullptr);
    // Called by ~TObject.
    static void Withdraw(TObject& Obj) noexcept;
};

} // namespace plat
