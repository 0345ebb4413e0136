/*
 * Builds the platform's adapter records on Linux. CollectAdapterFacts lists /sys/class/net, drops
 * loopback and entries whose index or type cannot be read, and adds per interface the driver name,
 * the hardware address, the first IPv4 address and mask from getifaddrs, the default gateway from
 * /proc/net/route, and a systemd-networkd lease. FillAdapterRecords lays these facts into the
 * caller's buffer as a contiguous array chained through Next. GetAdaptersInfo collects afresh on
 * each call unless SetAdapterFactsForTesting has installed a vector; that atomic pointer is the
 * only state shared between calls.
 */
#include "platform/system/adapters.h"
#include "platform/system/adapters_internal.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace orv::platform {
namespace {

constexpr char kNetClass[] = "/sys/class/net/";
constexpr char kRouteTable[] = "/proc/net/route";
constexpr char kNetworkdLeases[] = "/run/systemd/netif/leases/";
constexpr char kNoAddress[] = "0.0.0.0";
// Device types as /sys/class/net/<name>/type reports them, the kernel's ARPHRD numbers.
constexpr unsigned kArphrdEther = 1;
constexpr unsigned kArphrdPpp = 512;
constexpr unsigned kArphrdLoopback = 772;
constexpr unsigned kArphrdNone = 65534;
// Bits of the Flags column of /proc/net/route, the kernel's RTF_UP and RTF_GATEWAY.
constexpr unsigned kRtfUp = 0x1;
constexpr unsigned kRtfGateway = 0x2;

std::atomic<const std::vector<AdapterFacts>*> g_facts_for_testing{nullptr};

// The whole of a small system file, or false when it cannot be read.
bool ReadFile(const std::string& path, std::string& text) {
  std::ifstream in(path);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  text = all.str();
  return true;
}

// Base 0 accepts both the decimal files such as ifindex and the hex flags file, for example
// "0x1003\n" giving 4099; empty text or an out-of-range number gives false.
bool ReadNumber(const std::string& path, unsigned long& value) {
  std::string text;
  if (!ReadFile(path, text)) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtoul(text.c_str(), &end, 0);
  return end != text.c_str() && errno == 0;
}

// Empty when the address cannot be formatted.
std::string Dotted(const in_addr& address) {
  char text[INET_ADDRSTRLEN] = {};
  if (inet_ntop(AF_INET, &address, text, sizeof text) == nullptr) return std::string();
  return text;
}

// "aa:bb:cc:dd:ee:ff" as bytes, at most MAX_ADAPTER_ADDRESS_LENGTH of them.
std::vector<BYTE> ParseHardwareAddress(const std::string& text, unsigned long length) {
  // Reads groups of at most two hex digits separated by colons, stopping after `length` bytes
  // (addr_len), at the first group that does not parse, or where no colon follows.
  // "aa:bb:cc:dd:ee:ff\n" with length 6 gives six bytes; length 0 gives none.
  std::vector<BYTE> bytes;
  size_t at = 0;
  while (bytes.size() < length && bytes.size() < MAX_ADAPTER_ADDRESS_LENGTH) {
    unsigned value = 0;
    int used = 0;
    // %n gives the characters consumed, so `at` moves past this group.
    if (std::sscanf(text.c_str() + at, "%2x%n", &value, &used) != 1) break;
    bytes.push_back(static_cast<BYTE>(value));
    at += static_cast<size_t>(used);
    if (at >= text.size() || text[at] != ':') break;
    ++at;
  }
  return bytes;
}

// Ethernet-framed devices count as wireless when sysfs shows a wireless or phy80211 entry for
// them.
UINT TypeOf(const std::string& name, unsigned long arphrd) {
  struct stat st;
  switch (arphrd) {
    case kArphrdEther:
      if (stat((kNetClass + name + "/wireless").c_str(), &st) == 0 ||
          stat((kNetClass + name + "/phy80211").c_str(), &st) == 0) {
        return IF_TYPE_IEEE80211;
      }
      return MIB_IF_TYPE_ETHERNET;
    case kArphrdPpp:
      return MIB_IF_TYPE_PPP;
    case kArphrdLoopback:
      return MIB_IF_TYPE_LOOPBACK;
    case 768:  // IP in IP
    case 776:  // IPv6 in IPv4
    case 778:  // GRE
    case kArphrdNone:  // tun devices
      return IF_TYPE_TUNNEL;
    default:
      return MIB_IF_TYPE_OTHER;
  }
}

// device/driver links to the driver's directory, whose last component is the driver's name. An
// interface without a device link gets an empty name, and its caller then uses the interface name.
std::string DriverOf(const std::string& name) {
  char target[512] = {};
  ssize_t n = readlink((kNetClass + name + "/device/driver").c_str(), target, sizeof target - 1);
  if (n <= 0) return std::string();
  std::string link(target, static_cast<size_t>(n));
  size_t slash = link.rfind('/');
  return slash == std::string::npos ? link : link.substr(slash + 1);
}

// First IPv4 address and mask of every interface, by interface name.
std::map<std::string, std::pair<std::string, std::string>> Ipv4ByInterface() {
  std::map<std::string, std::pair<std::string, std::string>> found;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return found;
  for (const ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
    if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET || a->ifa_name == nullptr) {
      continue;
    }
    std::string name = a->ifa_name;
    name = name.substr(0, name.find(':'));  // an alias label "eth0:1" belongs to eth0
    if (found.count(name) != 0) continue;
    sockaddr_in address;
    // Copied into a sockaddr_in instead of reading through a cast pointer.
    std::memcpy(&address, a->ifa_addr, sizeof address);
    std::string mask = kNoAddress;
    if (a->ifa_netmask != nullptr) {
      sockaddr_in m;
      std::memcpy(&m, a->ifa_netmask, sizeof m);
      mask = Dotted(m.sin_addr);
    }
    found[name] = {Dotted(address.sin_addr), mask};
  }
  freeifaddrs(list);
  return found;
}

// The default gateway of every interface that has one, from the routing table.
std::map<std::string, std::string> GatewayByInterface() {
  // A missing route file yields an empty map, since the first getline already fails. Only default
  // routes count, with destination 0 and both the up and gateway flags set, and emplace keeps each
  // interface's first one.
  std::map<std::string, std::string> found;
  std::ifstream in(kRouteTable);
  std::string line;
  std::getline(in, line);  // column titles
  while (std::getline(in, line)) {
    char name[IF_NAMESIZE + 1] = {};
    unsigned destination = 0, gateway = 0, flags = 0;
    // %16s stops at IF_NAMESIZE characters, leaving room for the terminator.
    if (std::sscanf(line.c_str(), "%16s %x %x %x", name, &destination, &gateway, &flags) != 4) {
      continue;
    }
    if (destination != 0 || (flags & (kRtfUp | kRtfGateway)) != (kRtfUp | kRtfGateway)) continue;
    in_addr address;
    address.s_addr = gateway;  // the table prints the address in memory order
    found.emplace(name, Dotted(address));
  }
  return found;
}

// The lease file is named by interface index, and its modification time stands for when the lease
// was obtained; without a readable file the facts stay as they are.
void ReadLease(AdapterFacts& facts) {
  std::string path = kNetworkdLeases + std::to_string(facts.index);
  std::string text;
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !ReadFile(path, text)) return;
  ReadNetworkdLease(text, st.st_mtime, facts);
}

// Copies `text` into a fixed field, cut to fit with its terminator.
template <size_t N>
void CopyText(char (&field)[N], const std::string& text) {
  // Keeps N-1 characters so the terminator fits; with N of 4, "abcdef" becomes "abc".
  size_t n = std::min(text.size(), N - 1);
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

void SetAddress(IP_ADDR_STRING& entry, const std::string& address, const std::string& mask) {
  entry.Next = nullptr;
  CopyText(entry.IpAddress.String, address.empty() ? kNoAddress : address);
  CopyText(entry.IpMask.String, mask.empty() ? kNoAddress : mask);
  entry.Context = 0;
}

}  // namespace

// A later line repeating a key overrides the earlier one; lines without '=' are skipped before
// line[0] is read, so empty lines never reach the '#' test. The check on ADDRESS comes before any
// change to `facts`.
bool ReadNetworkdLease(const std::string& text, time_t written, AdapterFacts& facts) {
  std::map<std::string, std::string> values;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    size_t equals = line.find('=');
    if (equals == std::string::npos || line[0] == '#') continue;
    values[line.substr(0, equals)] = line.substr(equals + 1);
  }
  if (values["ADDRESS"].empty()) return false;
  facts.dhcp_enabled = true;
  facts.dhcp_server = values["SERVER_ADDRESS"];
  facts.lease_obtained = written;
  facts.lease_expires = 0;
  const std::string& lifetime = values["LIFETIME"];
  // All digits and at most nine of them, so std::stol cannot fail or overflow; "3600" written at
  // 1000 expires at 4600, and anything else leaves lease_expires at 0.
  if (!lifetime.empty() && lifetime.find_first_not_of("0123456789") == std::string::npos &&
      lifetime.size() < 10) {
    facts.lease_expires = written + static_cast<time_t>(std::stol(lifetime));
  }
  return true;
}

// Names are gathered and the folder closed before any entry is read. An entry whose ifindex or
// type cannot be read is skipped, and loopback is dropped by its IFF_LOOPBACK flag or its type.
std::vector<AdapterFacts> CollectAdapterFacts() {
  std::vector<AdapterFacts> adapters;
  DIR* folder = opendir(kNetClass);
  if (folder == nullptr) return adapters;
  std::vector<std::string> names;
  while (const dirent* entry = readdir(folder)) {
    if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
  }
  closedir(folder);

  auto ipv4 = Ipv4ByInterface();
  auto gateways = GatewayByInterface();
  for (const std::string& name : names) {
    std::string base = kNetClass + name + "/";
    unsigned long index = 0, arphrd = 0, flags = 0, address_length = 0;
    if (!ReadNumber(base + "ifindex", index) || !ReadNumber(base + "type", arphrd)) continue;
    if (ReadNumber(base + "flags", flags) && (flags & IFF_LOOPBACK) != 0) continue;
    if (arphrd == kArphrdLoopback) continue;
    AdapterFacts facts;
    facts.name = name;
    facts.index = static_cast<DWORD>(index);
    facts.type = TypeOf(name, arphrd);
    std::string driver = DriverOf(name);
    facts.description = driver.empty() ? name : driver;
    std::string hardware;
    // The hardware address is kept only when both addr_len and address can be read.
    if (ReadNumber(base + "addr_len", address_length) && ReadFile(base + "address", hardware)) {
      facts.hardware = ParseHardwareAddress(hardware, address_length);
    }
    auto address = ipv4.find(name);
    if (address != ipv4.end()) {
      facts.address = address->second.first;
      facts.mask = address->second.second;
    }
    auto gateway = gateways.find(name);
    if (gateway != gateways.end()) facts.gateway = gateway->second;
    ReadLease(facts);
    adapters.push_back(std::move(facts));
  }
  std::sort(adapters.begin(), adapters.end(),
            [](const AdapterFacts& a, const AdapterFacts& b) { return a.index < b.index; });
  return adapters;
}

// Needs one IP_ADAPTER_INFO per adapter. For example, three adapters with *length of two records'
// size set *length to three records' size and return ERROR_BUFFER_OVERFLOW, writing nothing. With
// no adapters the result is ERROR_NO_DATA even when a buffer is given, and a size beyond what
// ULONG holds is refused.
DWORD FillAdapterRecords(const std::vector<AdapterFacts>& facts, PIP_ADAPTER_INFO buffer,
                         PULONG length) {
  if (length == nullptr) return ERROR_INVALID_PARAMETER;
  if (facts.empty()) return ERROR_NO_DATA;
  size_t needed = facts.size() * sizeof(IP_ADAPTER_INFO);
  if (needed > 0xFFFFFFFFu) return ERROR_NOT_ENOUGH_MEMORY;
  if (buffer == nullptr || *length < needed) {
    *length = static_cast<ULONG>(needed);
    return ERROR_BUFFER_OVERFLOW;
  }
  for (size_t i = 0; i < facts.size(); ++i) {
    const AdapterFacts& f = facts[i];
    IP_ADAPTER_INFO& record = buffer[i];
    // Zeroing first leaves every field not set below at zero.
    std::memset(&record, 0, sizeof record);
    // Next points into the caller's buffer, so the chain holds only as long as that buffer does.
    record.Next = i + 1 < facts.size() ? &buffer[i + 1] : nullptr;
    record.ComboIndex = f.index;
    CopyText(record.AdapterName, f.name);
    CopyText(record.Description, f.description);
    size_t hardware = std::min<size_t>(f.hardware.size(), MAX_ADAPTER_ADDRESS_LENGTH);
    record.AddressLength = static_cast<UINT>(hardware);
    std::copy_n(f.hardware.begin(), hardware, record.Address);
    record.Index = f.index;
    record.Type = f.type;
    record.DhcpEnabled = f.dhcp_enabled ? 1 : 0;
    record.CurrentIpAddress = nullptr;
    SetAddress(record.IpAddressList, f.address, f.mask);
    SetAddress(record.GatewayList, f.gateway, f.gateway.empty() ? "" : "255.255.255.255");
    SetAddress(record.DhcpServer, f.dhcp_server, f.dhcp_server.empty() ? "" : "255.255.255.255");
    record.HaveWins = FALSE;
    SetAddress(record.PrimaryWinsServer, "", "");
    SetAddress(record.SecondaryWinsServer, "", "");
    record.LeaseObtained = f.lease_obtained;
    record.LeaseExpires = f.lease_expires;
  }
  return NO_ERROR;
}

void SetAdapterFactsForTesting(const std::vector<AdapterFacts>* facts) {
  g_facts_for_testing.store(facts);
}

}  // namespace orv::platform

DWORD GetAdaptersInfo(PIP_ADAPTER_INFO buffer, PULONG length) {
  using orv::platform::AdapterFacts;
  // Checked here as well, so a null `length` is refused before the system is scanned.
  if (length == nullptr) return ERROR_INVALID_PARAMETER;
  // Loaded once, so a single vector serves the whole fill even if the seam changes meanwhile.
  const std::vector<AdapterFacts>* testing = orv::platform::g_facts_for_testing.load();
  if (testing != nullptr) return orv::platform::FillAdapterRecords(*testing, buffer, length);
  return orv::platform::FillAdapterRecords(orv::platform::CollectAdapterFacts(), buffer, length);
}
