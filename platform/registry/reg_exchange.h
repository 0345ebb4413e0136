// Registry keys to and from `.reg` documents (reg_file.h): the export of a key
// with its whole subtree, and the import of a document into the stores.
#ifndef ORV_PLATFORM_REGISTRY_REG_EXCHANGE_H_
#define ORV_PLATFORM_REGISTRY_REG_EXCHANGE_H_

#include <string_view>

#include "platform/core/win_types.h"
#include "platform/registry/reg_file.h"

namespace orv::platform::registry {

// Reads the key `path` (a root's long or short name, then its levels, e.g.
// "HKCU\Software\Orv"; the root alone is the whole store) with every sub-key,
// depth first, sub-keys in the order of their upper-cased names and values in
// the store's order, into *document, whose format is set to `format`. Keys are
// written with the root's long name and the stored spelling. Returns 0; 87 for a
// path that names no root or has an empty level; 2 when the key is missing; a
// store error. Reads one consistent state of the store. Without `sub_keys`
// only the key itself is read.
ORV_PLATFORM_API LONG ExportRegistryKey(std::u16string_view path, RegFileFormat format,
                                        RegFileDocument* document, bool sub_keys = true);

// Applies `document` in its order: creates keys (with missing levels) and sets
// their values, removes values and keys with their subtrees (a missing one is
// no fault). All or nothing per root: each root's changes are one transaction.
// Every root's store is opened and checked for writing before any is changed,
// so a refusal (5 for a store that cannot be written, 87 for a key path that
// names no root or has an empty level, or a name too long) changes nothing.
// Open handles of this process on removed keys answer ERROR_KEY_DELETED.
ORV_PLATFORM_API LONG ImportRegistryDocument(const RegFileDocument& document);

}  // namespace orv::platform::registry

#endif  // ORV_PLATFORM_REGISTRY_REG_EXCHANGE_H_
