#pragma once
// Routines of shared libraries: a library loaded by its file name and the
// call of one of its exported routines with the C calling convention of
// the platform (libffi builds the call from the kinds of its arguments).
// Nothing here decides which libraries or routines may be called: that is
// the caller's policy.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/text/ustring.h"

namespace plat {

class TDynLibrary {
public:
    // nullptr when the library cannot be loaded (its file name as given is
    // passed to the system loader).
    static std::unique_ptr<TDynLibrary> Load(const String& FileName);
    ~TDynLibrary();
    TDynLibrary(const TDynLibrary&) = delete;
    TDynLibrary& operator=(const TDynLibrary&) = delete;

    const String& FileName() const { return FFileName; }
    // The address of an exported routine; nullptr when there is none.
    void* Symbol(const String& Name) const;

private:
    TDynLibrary(String AFileName, void* AHandle);
    String FFileName;
    void* FHandle;
};

enum class TForeignKind : uint8_t { fkVoid, fkInt8, fkUInt8, fkInt16, fkInt32, fkInt64, fkFloat, fkDouble, fkPointer };

// One argument or result of a foreign call.
struct TForeignValue {
    TForeignKind Kind = TForeignKind::fkVoid;
    int64_t I = 0; // the integer kinds (sign-extended)
    double D = 0; // fkFloat and fkDouble
    const void* P = nullptr; // fkPointer

    static TForeignValue Int(TForeignKind K, int64_t V);
    static TForeignValue Real(TForeignKind K, double V);
    static TForeignValue Pointer(const void* V);
};

// Calls Fn(Args...) returning a value of kind Result. EArgumentException
// for an argument of kind fkVoid; EInvalidOperation when the call cannot
// be prepared.
TForeignValue CallForeign(void* Fn, const std::vector<TForeignValue>& Args, TForeignKind Result);

} // namespace plat
