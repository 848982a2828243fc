#pragma once
// The heap of a program that does one large job and ends, such as drawing
// one page to a file.

#include <cstddef>

namespace plat {

// From now on the heap grows Step bytes at a time and gives nothing back
// while the program runs, and its grown part asks for transparent huge
// pages: a large document is then faulted in 2 MiB at a time rather than
// 4 KiB at a time, and the end of the process has that many fewer pages to
// take down. The price is at most a huge page of memory at the heap's end
// that the job does not fill. Call it before any thread starts. Does nothing
// where the allocator or the system has no such controls (and under the
// sanitizers, whose allocators keep no heap of this kind).
void GrowHeapInHugePages(size_t Step = size_t(64) << 20);

} // namespace plat
