#pragma once
// Processor features, read once at start-up. They choose vectorised variants
// of hot loops; every variant gives the same results as the plain one.

namespace plat {

struct TCPUFeatures {
    bool SSE2 = false;
    bool SSE42 = false;
    bool AVX2 = false;
};

const TCPUFeatures& CPUFeatures();

} // namespace plat
