#pragma once
// Whether the library runs inside a library module loaded by a host
// program rather than as part of a program: start-up code that would change
// process-wide defaults leaves them to the host then. Set by such a host
// before the units start; false otherwise.

namespace plat {

extern bool IsLibrary;

} // namespace plat
