#pragma once
// Start-up and shutdown of the style engine. Its shared objects come up
// together, on the first use of any of them (or at StartStyleEngine), in this
// order:
//   1. the markup unit, whose colour names the value readers use;
//   2. the property registry, which every compiled declaration is bound to;
//   3. the global default media set, which every rule outside "@media"
//      refers to;
//   4. the quirks-mode sheet.
// The default sheet follows on its first use and the list of CSS extensions
// on the first registration. When the process ends they are freed in the
// reverse order: the extensions, the default sheet and the quirks-mode sheet
// before the media set and the registry their rules refer to.

#include <memory>
#include <mutex>
#include <vector>

namespace qz {

class TCSSExtension;

// Brings the engine up now rather than on first use (a host that wants the
// cost at a known moment).
void StartStyleEngine();

namespace detail {

// The registered extensions, in registration order.
std::vector<std::unique_ptr<TCSSExtension>>& CSSExtensions();
// Held while the extensions are added to or read: extensions register at
// start-up, documents on any thread read them.
std::recursive_mutex& CSSExtensionsLock();

} // namespace detail

} // namespace qz
