#include "platform/core/module.h"

namespace plat {

bool IsLibrary = false;

} // namespace plat
