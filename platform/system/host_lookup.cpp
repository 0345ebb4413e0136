#include "platform/system/host_lookup.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <climits>
#include <cstring>

namespace orv::platform {

int GetHostName(char* buffer, int size) {
  if (buffer == nullptr || size < 1) return -1;
  // gethostname may truncate silently: read into room for the longest name the
  // kernel keeps, then copy only a name that fits whole.
  char name[HOST_NAME_MAX + 2] = {};
  if (gethostname(name, sizeof name - 1) != 0) return -1;
  size_t length = std::strlen(name);
  if (length + 1 > static_cast<size_t>(size)) return -1;
  std::memcpy(buffer, name, length + 1);
  return 0;
}

bool LookupHostIpv4(const char* name, std::vector<Ipv4Address>& addresses) {
  if (name == nullptr) return false;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;  // one record per address, not one per socket type
  addrinfo* found = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &found) != 0) return false;
  std::vector<Ipv4Address> result;
  for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
    if (a->ai_family != AF_INET || a->ai_addr == nullptr ||
        a->ai_addrlen < sizeof(sockaddr_in)) {
      continue;
    }
    sockaddr_in in;
    std::memcpy(&in, a->ai_addr, sizeof in);
    Ipv4Address bytes;
    std::memcpy(bytes.data(), &in.sin_addr.s_addr, 4);
    result.push_back(bytes);
  }
  freeaddrinfo(found);
  addresses.insert(addresses.end(), result.begin(), result.end());
  return true;
}

}  // namespace orv::platform
