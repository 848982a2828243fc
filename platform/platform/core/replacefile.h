#pragma once
// ReplaceFileBytes (platform/core/streams.h) for files that must never be
// readable by others: the new file is created with exactly `mode` as its
// permission bits, before any byte is written, instead of taking those of
// the file it replaces.

#include <string_view>

#include "platform/text/ustring.h"

namespace plat {

void ReplaceFileBytes(const String& fileName, std::string_view bytes, int mode);

} // namespace plat
