// The network adapters of the machine: GetAdaptersInfo, filling the platform's
// IP_ADAPTER_INFO records from getifaddrs, /sys/class/net, the routing table
// and the DHCP client's lease files.
//
// Gathering (CollectAdapterFacts) and laying out records (FillAdapterRecords)
// are separate, so that the layout can be checked on made-up adapters and a
// test can put made-up adapters in place of the machine's.
#ifndef ORV_PLATFORM_SYSTEM_ADAPTERS_H_
#define ORV_PLATFORM_SYSTEM_ADAPTERS_H_

#include <ctime>
#include <string>
#include <vector>

#include "platform/core/error_codes.h"
#include "platform/core/ip_types.h"
#include "platform/core/win_types.h"

typedef ULONG* PULONG;

// Fills `buffer` (`*length` bytes) with one record per adapter, loopback left
// out, in the order of their interface indexes, linked through Next; the
// address lists hold one entry each (Next null): the first IPv4 address and
// its mask, the default gateway, the DHCP server, no WINS servers. Absent
// addresses read "0.0.0.0". Returns NO_ERROR; ERROR_INVALID_PARAMETER for a
// null `length`; ERROR_BUFFER_OVERFLOW with `*length` set to the size needed
// when `buffer` is null or too small (nothing written); ERROR_NO_DATA when the
// machine has no adapter but loopback. Reads system files; thread-safe.
ORV_PLATFORM_API DWORD GetAdaptersInfo(PIP_ADAPTER_INFO buffer, PULONG length);

#endif  // ORV_PLATFORM_SYSTEM_ADAPTERS_H_
