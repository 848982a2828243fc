/*
 * Holds the current system colours in one static table of atomics, so single entries can be read
 * and written from different threads without a lock. Table fills itself with the defaults on first
 * use. ResetSysColors stores entry by entry, so a reader beside it may see old and new colours
 * mixed.
 */
#include "platform/graphics/syscolors.h"

#include <array>
#include <atomic>

namespace plat {

namespace {

// Swaps the red and blue bytes and keeps green: 0x99B4D1 becomes 0xD1B499.
constexpr uint32_t BGR(uint32_t rgb)
{
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

// A light desktop theme, given as 0xRRGGBB for readability.
constexpr std::array<uint32_t, COLOR_ENDCOLORS + 1> kDefaults = {
    BGR(0xC8C8C8),
    BGR(0x000000),
    BGR(0x99B4D1),
    BGR(0xBFCDDB),
    BGR(0xF0F0F0),
    BGR(0xFFFFFF),
    BGR(0x646464),
    BGR(0x000000),
    BGR(0x000000),
    BGR(0x000000),
    BGR(0xB4B4B4),
    BGR(0xF4F7FC),
    BGR(0xABABAB),
    BGR(0x0078D7),
    BGR(0xFFFFFF),
    BGR(0xF0F0F0),
    BGR(0xA0A0A0),
    BGR(0x6D6D6D),
    BGR(0x000000),
    BGR(0x000000),
    BGR(0xFFFFFF),
    BGR(0x696969),
    BGR(0xE3E3E3),
    BGR(0x000000),
    BGR(0xFFFFE1),
    BGR(0x000000),
    BGR(0x0066CC),
    BGR(0xB9D1EA),
    BGR(0xD7E4F2),
    BGR(0x0078D7),
    BGR(0xF0F0F0),
};

std::array<std::atomic<uint32_t>, COLOR_ENDCOLORS + 1>& Table()
{
    static std::array<std::atomic<uint32_t>, COLOR_ENDCOLORS + 1> t;
    // A static's initialiser runs once, even when several threads call first, so later changes are
    // not overwritten.
    static const bool filled = [] {
        for (size_t i = 0; i < t.size(); ++i)
            t[i].store(kDefaults[i]);
        return true;
    }();
    (void)filled;
    return t;
}

} // namespace

uint32_t GetSysColor(int index)
{
    if (index < 0 || index > COLOR_ENDCOLORS)
        return 0;
    return Table()[size_t(index)].load();
}

void SetSysColor(int index, uint32_t bgr)
{
    if (index >= 0 && index <= COLOR_ENDCOLORS)
        Table()[size_t(index)].store(bgr & 0xFFFFFF);
}

void ResetSysColors()
{
    for (size_t i = 0; i < kDefaults.size(); ++i)
        Table()[i].store(kDefaults[i]);
}

uint32_t ColorToRGB(TColor c)
{
    // The sign bit marks a system colour: 0xFF000005 looks up index 5.
    if (c < 0)
        return GetSysColor(int(uint32_t(c) & 0xFF));
    return uint32_t(c);
}

} // namespace plat
