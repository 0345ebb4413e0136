/*
 * Finds the text a machine number is hashed from, and a processor description, from cpuid or from
 * files under a caller-given root. MachineIdentityText tries the two machine-id files, then falls
 * back to FirstDiskSerial. That function lists root/sys/block, drops names with virtual-device
 * prefixes, sorts the rest and reads serial files of the first. Every file read goes through
 * FileText, which trims, so a blank file counts the same as a missing one. MachineNumber hashes
 * the identity with Fnv1a32. ProcessorText uses cpuid on x86 and otherwise parses
 * root/proc/cpuinfo. Nothing is cached: each call rereads the files.
 */
#include "tools/diskid/identity_sources.h"

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace orv::diskid {
namespace {

// An all-blank or empty input returns early, before find_last_not_of would also give npos.
// Example: " WD-1234 \n" gives "WD-1234".
std::string Trimmed(const std::string& text) {
  const char* blanks = " \t\r\n\v\f";
  size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return std::string();
  size_t last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

// A missing or unreadable file gives the same empty result as an empty one, so callers cannot tell
// these apart.
std::string FileText(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::string();
  std::ostringstream all;
  all << in.rdbuf();
  return Trimmed(all.str());
}

bool IsVirtualDisk(const std::string& name) {
  static const char* const kPrefixes[] = {"loop", "ram", "zram", "dm-", "md", "sr",
                                          "fd",   "nbd", "zd"};
  for (const char* prefix : kPrefixes) {
    // rfind with position 0 is a prefix test, so "sr0" and "loop0" match but "sda" does not.
    if (name.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

std::string FirstDiskSerial(const std::string& root) {
  std::string block = root + "/sys/block";
  DIR* folder = opendir(block.c_str());
  if (folder == nullptr) return std::string();
  std::vector<std::string> disks;
  while (const dirent* entry = readdir(folder)) {
    std::string name = entry->d_name;
    // Skips "." and ".." along with any hidden entry; d_name is never empty, so name[0] is always
    // valid.
    if (name[0] != '.' && !IsVirtualDisk(name)) disks.push_back(name);
  }
  closedir(folder);
  if (disks.empty()) return std::string();
  // Sorting makes the choice independent of readdir order. Only the first name is tried: if it has
  // no serial file, the result is empty even when a later disk has one.
  std::sort(disks.begin(), disks.end());
  for (const char* file : {"/device/serial", "/serial", "/device/wwid"}) {
    std::string serial = FileText(block + "/" + disks.front() + file);
    if (!serial.empty()) return serial;
  }
  return std::string();
}

}  // namespace

// FNV-1a: each byte is XORed in before the multiply by the 32-bit FNV prime, and unsigned overflow
// wraps modulo 2^32.
uint32_t Fnv1a32(const std::string& text) {
  uint32_t hash = 2166136261u;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 16777619u;
  }
  return hash;
}

std::string MachineIdentityText(const std::string& root) {
  for (const char* file : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    std::string id = FileText(root + file);
    if (!id.empty()) return id;
  }
  return FirstDiskSerial(root);
}

int32_t MachineNumber() {
  std::string identity = MachineIdentityText("");
  return identity.empty() ? 0 : static_cast<int32_t>(Fnv1a32(identity));
}

std::string CpuTextFromCpuid(const std::string& vendor, uint32_t eax) {
  // Traced for 0x000906EA: stepping 0xA (10), model 0xE (14), family 6. Family 6 then adds
  // extended model 9 shifted left by 4, so the model is 14 + 144 = 158.
  uint32_t stepping = eax & 0xF;
  uint32_t model = (eax >> 4) & 0xF;
  uint32_t family = (eax >> 8) & 0xF;
  if (family == 6 || family == 15) model += ((eax >> 16) & 0xF) << 4;
  if (family == 15) family += (eax >> 20) & 0xFF;
  return vendor + " Family " + std::to_string(family) + " Model " + std::to_string(model) +
         " Stepping " + std::to_string(stepping);
}

std::string CpuTextFromCpuinfo(const std::string& cpuinfo) {
  std::map<std::string, std::string> fields;
  std::istringstream lines(cpuinfo);
  std::string line;
  while (std::getline(lines, line)) {
    // Blank lines before any field are skipped. The first blank line after fields have been
    // collected ends the first processor's block.
    if (Trimmed(line).empty() && !fields.empty()) break;  // end of the first processor
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string key = Trimmed(line.substr(0, colon));
    // Only the first occurrence of a key is kept.
    if (fields.count(key) == 0) fields[key] = Trimmed(line.substr(colon + 1));
  }
  if (fields.count("vendor_id") != 0) {
    // The x86 form wins when both forms are present. operator[] inserts an empty value for any
    // absent key, so a partial block yields empty gaps rather than failing.
    return fields["vendor_id"] + " Family " + fields["cpu family"] + " Model " +
           fields["model"] + " Stepping " + fields["stepping"];
  }
  if (fields.count("CPU implementer") != 0) {
    return fields["CPU implementer"] + " Architecture " + fields["CPU architecture"] +
           " Variant " + fields["CPU variant"] + " Part " + fields["CPU part"] + " Revision " +
           fields["CPU revision"];
  }
  return std::string();
}

std::string ProcessorText(const std::string& root) {
#if defined(__x86_64__) || defined(__i386__)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  // A zero return means the leaf is unavailable. Leaf 0's eax is the highest supported leaf, and
  // it must be at least 1 before leaf 1 can be read.
  if (__get_cpuid(0, &eax, &ebx, &ecx, &edx) != 0 && eax >= 1) {
    // Thirteen bytes leave room for the terminating zero. The vendor's bytes come low byte first
    // from ebx, then edx, then ecx.
    char vendor[13] = {};
    for (int i = 0; i < 4; ++i) {
      vendor[i] = static_cast<char>(ebx >> (8 * i));
      vendor[4 + i] = static_cast<char>(edx >> (8 * i));
      vendor[8 + i] = static_cast<char>(ecx >> (8 * i));
    }
    unsigned signature = 0;
    // ebx, ecx and edx are overwritten here, but the vendor has already been copied out of them.
    if (__get_cpuid(1, &signature, &ebx, &ecx, &edx) != 0) {
      return CpuTextFromCpuid(vendor, signature);
    }
  }
#endif
  // When the file cannot be opened, nothing is inserted, the text stays empty and so does the
  // result.
  std::ifstream in(root + "/proc/cpuinfo");
  std::ostringstream all;
  all << in.rdbuf();
  return CpuTextFromCpuinfo(all.str());
}

}  // namespace orv::diskid
