// DiskID.dll for Linux: the machine identification library the suite's
// programs load from their executable's folder. Its four exports are looked
// up by name; see README.md for what the numbers derive from.
#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "framework/cstring.h"
#include "tools/diskid/identity_sources.h"
#include "Utility/machine/guid_text.h"

#if defined(__clang__)
#pragma clang diagnostic ignored "-Wreturn-type-c-linkage"
#endif

#define DISKID_EXPORT extern "C" __attribute__((visibility("default")))

// The machine number: a stable 32-bit value, 0 when the machine has no
// identity text to derive it from.
DISKID_EXPORT int32_t GetHardDriveComputerID() { return orv::diskid::MachineNumber(); }

// The processor's vendor, family, model and stepping, as a string by value
// (the caller shares the framework's allocator).
DISKID_EXPORT CString GetCPUID() {
  std::string text = orv::diskid::ProcessorText("");
  return CString(std::u16string(text.begin(), text.end()));
}

// Copies the hardware address of the first network interface (by name, not
// loopback) into `address` (room for `size` bytes); returns the bytes written,
// 0 when there is none or no room.
DISKID_EXPORT int GetMACaddress(unsigned char* address, int size) {
  if (address == nullptr || size <= 0) return 0;
  DIR* folder = opendir("/sys/class/net");
  if (folder == nullptr) return 0;
  std::vector<std::string> names;
  while (const dirent* entry = readdir(folder)) {
    if (entry->d_name[0] != '.' && std::strcmp(entry->d_name, "lo") != 0) {
      names.emplace_back(entry->d_name);
    }
  }
  closedir(folder);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    std::ifstream in("/sys/class/net/" + name + "/address");
    std::string text;
    if (!std::getline(in, text)) continue;
    int count = 0;
    for (size_t at = 0; at + 1 < text.size() && count < size; at += 3) {
      std::string pair = text.substr(at, 2);
      char* end = nullptr;
      unsigned long value = std::strtoul(pair.c_str(), &end, 16);
      if (end != pair.c_str() + 2) break;
      address[count++] = static_cast<unsigned char>(value);
    }
    bool all_zero = std::all_of(address, address + count, [](unsigned char b) { return b == 0; });
    if (count > 0 && !all_zero) return count;
  }
  return 0;
}

// The GUID-shaped text of `id`, the same as the Utility library derives, in a
// per-thread buffer valid until the thread's next call.
DISKID_EXPORT const char* CreateGuidByID(unsigned long id) {
  thread_local char text[orv::utility::kGuidTextSize];
  orv::utility::FormatGuidFromId(static_cast<uint32_t>(id), text);
  return text;
}
