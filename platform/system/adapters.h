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

namespace orv::platform {

// What the system tells about one adapter.
struct AdapterFacts {
  std::string name;             // interface name, such as "eth0"
  std::string description;      // the driver's name, else the interface name
  std::vector<BYTE> hardware;   // hardware address (at most 8 bytes kept)
  DWORD index = 0;              // interface index
  UINT type = MIB_IF_TYPE_OTHER;
  std::string address;          // first IPv4 address, dotted; empty when none
  std::string mask;             // its mask, dotted
  std::string gateway;          // default gateway through this adapter, or empty
  bool dhcp_enabled = false;
  std::string dhcp_server;      // empty when unknown
  time_t lease_obtained = 0;
  time_t lease_expires = 0;
};

// The machine's adapters, loopback left out, ordered by index. An adapter whose
// sysfs entries vanish while it is read is left out. Thread-safe.
ORV_PLATFORM_API std::vector<AdapterFacts> CollectAdapterFacts();

// Lays `facts` out in `buffer` as GetAdaptersInfo does, with its results.
ORV_PLATFORM_API DWORD FillAdapterRecords(const std::vector<AdapterFacts>& facts,
                                          PIP_ADAPTER_INFO buffer, PULONG length);

// Reads a DHCP lease of systemd-networkd (KEY=VALUE lines: ADDRESS,
// SERVER_ADDRESS, LIFETIME in seconds) written at `written` into `facts`:
// DHCP enabled, the server, the lease's start and end. False, changing
// nothing, when the text names no address.
ORV_PLATFORM_API bool ReadNetworkdLease(const std::string& text, time_t written,
                                        AdapterFacts& facts);

// Test seam: while `facts` is not null, GetAdaptersInfo reports these adapters
// instead of the machine's. Process-wide; tests set it back to null. The
// vector must outlive its use.
ORV_PLATFORM_API void SetAdapterFactsForTesting(const std::vector<AdapterFacts>* facts);

}  // namespace orv::platform

#endif  // ORV_PLATFORM_SYSTEM_ADAPTERS_H_
