// Adapter internals: the facts gathered per adapter, their layout into records, and the test seam.
// Not installed and not exported: the platform library's own code and the
// tests reach these through the static component libraries.
#ifndef ORV_PLATFORM_SYSTEM_ADAPTERS_INTERNAL_H_
#define ORV_PLATFORM_SYSTEM_ADAPTERS_INTERNAL_H_

#include <ctime>
#include <string>
#include <vector>

#include "platform/system/adapters.h"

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
std::vector<AdapterFacts> CollectAdapterFacts();

// Lays `facts` out in `buffer` as GetAdaptersInfo does, with its results.
DWORD FillAdapterRecords(const std::vector<AdapterFacts>& facts,
                                          PIP_ADAPTER_INFO buffer, PULONG length);

// Reads a DHCP lease of systemd-networkd (KEY=VALUE lines: ADDRESS,
// SERVER_ADDRESS, LIFETIME in seconds) written at `written` into `facts`:
// DHCP enabled, the server, the lease's start and end. False, changing
// nothing, when the text names no address.
bool ReadNetworkdLease(const std::string& text, time_t written,
                                        AdapterFacts& facts);

// Test seam: while `facts` is not null, GetAdaptersInfo reports these adapters
// instead of the machine's. Process-wide; tests set it back to null. The
// vector must outlive its use.
void SetAdapterFactsForTesting(const std::vector<AdapterFacts>* facts);

}  // namespace orv::platform

#endif  // ORV_PLATFORM_SYSTEM_ADAPTERS_INTERNAL_H_
