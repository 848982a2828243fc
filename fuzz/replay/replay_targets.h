#pragma once
#include <cstddef>
#include <cstdint>

struct QzFuzzReplayTarget {
    const char* Name;
    int (*Run)(const uint8_t* Data, size_t Size);
};

// Ends with an entry whose name is null.
extern const QzFuzzReplayTarget QzFuzzReplayTargets[];
