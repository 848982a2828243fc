#pragma once
// The program's resources: blocks of bytes filed under a name and a type,
// as a program module carries them. Here the host (or a test) registers
// them at start-up; readers may run on any thread.
//
// A name or type is a number or a text. The text "#N" (decimal digits) is
// the number N; other texts are compared without regard to case.

#include <compare>
#include <cstdint>
#include <vector>

#include "platform/text/ustring.h"

namespace plat {

// Resource types by number.
inline constexpr int RT_BITMAP = 2;
inline constexpr int RT_RCDATA = 10;

class TResourceId {
public:
    TResourceId(int number)
        : FIsNumber(true)
        , FNumber(number)
    {
    }
    TResourceId(StringView name);
    TResourceId(const char16_t* name)
        : TResourceId(StringView(name))
    {
    }

    bool IsNumber() const { return FIsNumber; }
    int Number() const { return FNumber; }
    // Upper-cased.
    const String& Name() const { return FName; }
    friend auto operator<=>(const TResourceId&, const TResourceId&) = default;

private:
    bool FIsNumber = false;
    int FNumber = 0;
    String FName;
};

// Files the bytes under (name, type), in place of what was there.
void RegisterResource(const TResourceId& name, const TResourceId& type, std::vector<uint8_t> bytes);
// Gives back whether there was such a resource.
bool UnregisterResource(const TResourceId& name, const TResourceId& type);
// The bytes of resource (name, type); false, leaving `bytes` alone, when
// there is none.
bool LoadResource(const TResourceId& name, const TResourceId& type, std::vector<uint8_t>& bytes);

} // namespace plat
