#pragma once
// Room on the stack for calls that nest as deep as a document. Layout lays a
// box out inside its container's line breaking, so its stack grows with the
// depth of the tree; rather than turn that into a loop, such a call asks
// whether the stack has room for another level and, near its end, goes on
// on a fresh stack of this thread (freed when the call returns).

#include <cstddef>
#include <functional>

namespace qz {

// True while more than Bytes are left below the caller on this thread's
// stack (or on the fresh stack it runs on); True where the stack's bounds
// cannot be known.
bool StackRoomLeft(size_t Bytes);

// Runs Fn on a fresh stack of StackBytes (a guard page below it) on this
// thread and returns when Fn does; what Fn throws comes out here.
void CallOnFreshStack(size_t StackBytes, const std::function<void()>& Fn);

} // namespace qz
