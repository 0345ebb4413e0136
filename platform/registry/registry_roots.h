// The stores behind the predefined roots, for whole-store work done beside the
// Reg* calls (imports, exports, subtree deletions). Internal to the registry
// component; defined in registry.cpp, where the roots and handles live.
#ifndef ORV_PLATFORM_REGISTRY_REGISTRY_ROOTS_H_
#define ORV_PLATFORM_REGISTRY_REGISTRY_ROOTS_H_

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/registry/registry.h"
#include "platform/registry/registry_store.h"

namespace orv::platform::registry {

// Opens the stores of the predefined roots `roots` (each one at most once) and
// runs `body` with them, in the same order, held open for its length. Returns
// what `body` returns, or without calling it: 6 for a handle that is not a
// predefined root, 5 when `for_write` and a store cannot be written, 2 when a
// store cannot be read.
LONG WithRootStores(const std::vector<HKEY>& roots, bool for_write,
                    const std::function<LONG(const std::vector<Store*>&)>& body);

// Every open handle of this process on one of the keys `ids` of `store`
// answers ERROR_KEY_DELETED from now on (closing it still works).
void MarkKeysDeleted(const Store* store, const std::vector<int64_t>& ids);

}  // namespace orv::platform::registry

#endif  // ORV_PLATFORM_REGISTRY_REGISTRY_ROOTS_H_
