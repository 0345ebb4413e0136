// The machine's host name and the IPv4 addresses it resolves to: the
// platform's gethostname and gethostbyname, built on gethostname(2) and
// getaddrinfo. No socket start-up is needed on this system.
#ifndef ORV_PLATFORM_SYSTEM_HOST_LOOKUP_H_
#define ORV_PLATFORM_SYSTEM_HOST_LOOKUP_H_

#include <array>
#include <vector>

#include "platform/core/win_types.h"

namespace orv::platform {

// One IPv4 address, network byte order: the first byte is the first part of
// its dotted text.
using Ipv4Address = std::array<BYTE, 4>;

// Writes the host name, zero-terminated, into `buffer` of `size` bytes.
// Returns 0 on success; -1 (SOCKET_ERROR) for a null buffer, a size below 1 or
// a name that does not fit (the buffer then holds no partial name). Thread-safe.
ORV_PLATFORM_API int GetHostName(char* buffer, int size);

// Appends to `addresses` the IPv4 addresses that `name` resolves to through
// the system's resolver (hosts file, DNS ...), in the order the resolver
// gives them, one per address record: an address listed twice is appended
// twice. Returns false, appending nothing, for a null name or a failed lookup.
// Thread-safe; may block on the resolver.
ORV_PLATFORM_API bool LookupHostIpv4(const char* name, std::vector<Ipv4Address>& addresses);

}  // namespace orv::platform

#endif  // ORV_PLATFORM_SYSTEM_HOST_LOOKUP_H_
