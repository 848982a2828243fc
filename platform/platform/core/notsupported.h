#pragma once
// The run-time library's "not supported" error: an operation the platform
// under the program cannot do.

#include "platform/core/exceptions.h"

namespace plat {

PLAT_DECLARE_EXCEPTION(ENotSupportedException, Exception)

} // namespace plat
