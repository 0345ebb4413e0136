/*
 * Lists the process's loaded modules from the dynamic loader and answers handle, address and
 * file-name questions from that list. A module's handle is the page-aligned start of its lowest
 * loaded segment. dlopen handles are tied to modules by load bias and name, so they resolve to the
 * same entry. The list is rebuilt on every query, except for the executable's handle, which is
 * cached once. The executable's path comes from a mutex-guarded test override or else
 * /proc/self/exe, so the override also steers name lookups of the executable.
 */
#include "platform/files/module.h"

#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/core/last_error.h"
#include "platform/core/path.h"
#include "platform/files/module_internal.h"

namespace {

// These three are read and written only under g_seam_mutex. g_seam_set tells "no override" apart
// from an override of any value.
std::mutex g_seam_mutex;
bool g_seam_set = false;
std::string g_seam_path;

// One loaded module as the dynamic loader lists it.
struct LoadedModule {
  uintptr_t base = 0;       // start of the first loaded segment: the handle
  uintptr_t end = 0;        // end of the last loaded segment
  uintptr_t load_bias = 0;  // dlpi_addr / l_addr
  std::string path;         // empty for the executable
  bool is_executable = false;
  std::vector<const void*> maps;  // dlopen handles (link_map records) of this module
};

struct Collected {
  std::vector<LoadedModule> modules;
  std::vector<const link_map*> maps;
};

int CollectModule(dl_phdr_info* info, size_t, void* data) {
  auto* out = static_cast<Collected*>(data);
  // Only on the first callback, so the link maps are copied once per enumeration.
  if (out->modules.empty()) {
    // The loader holds its list lock while this callback runs, so its list of
    // link maps (the handles dlopen hands out) can be read safely here.
    for (const link_map* map = _r_debug.r_map; map != nullptr; map = map->l_next) {
      out->maps.push_back(map);
    }
  }
  uintptr_t low = UINTPTR_MAX;
  uintptr_t high = 0;
  long page = sysconf(_SC_PAGESIZE);
  // Clears the low bits of an address: with 4096-byte pages, 0x55551040 rounds to 0x55551000. A
  // failing sysconf falls back to 4096.
  uintptr_t page_mask = ~static_cast<uintptr_t>(page > 0 ? page - 1 : 4095);
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& phdr = info->dlpi_phdr[i];
    if (phdr.p_type != PT_LOAD) continue;
    low = std::min<uintptr_t>(low, (info->dlpi_addr + phdr.p_vaddr) & page_mask);
    // `high` is the unrounded end of the memory image, so [base, end) may start below the first
    // segment but ends at its last byte.
    high = std::max<uintptr_t>(high, info->dlpi_addr + phdr.p_vaddr + phdr.p_memsz);
  }
  // A module with no loadable segment is skipped. Returning 0 keeps the iteration going.
  if (low == UINTPTR_MAX) return 0;
  LoadedModule module;
  module.base = low;
  module.end = high;
  module.load_bias = info->dlpi_addr;
  // The first module reported is taken as the executable, and its loader name is not stored.
  module.is_executable = out->modules.empty();
  if (!module.is_executable && info->dlpi_name != nullptr) module.path = info->dlpi_name;
  out->modules.push_back(std::move(module));
  return 0;
}

std::vector<LoadedModule> LoadedModules() {
  Collected collected;
  dl_iterate_phdr(&CollectModule, &collected);
  for (const link_map* map : collected.maps) {
    std::string name = map->l_name != nullptr ? map->l_name : "";
    for (LoadedModule& module : collected.modules) {
      // A map joins the module with the same load bias and name, where the executable's map has an
      // empty name. The break ties each map to at most one module.
      if (module.load_bias != map->l_addr) continue;
      if (module.is_executable ? name.empty() : name == module.path) {
        module.maps.push_back(map);
        break;
      }
    }
  }
  return std::move(collected.modules);
}

// The loaded module a handle names: its base, a dlopen handle, or (as a
// courtesy) any address inside its mapping. Null when none matches.
const LoadedModule* FindModule(const std::vector<LoadedModule>& modules, HMODULE handle) {
  auto value = reinterpret_cast<uintptr_t>(handle);
  for (const LoadedModule& module : modules) {
    // Exact forms (base or dlopen handle) are checked across every module before any range test,
    // so another module's range never shadows an exact match.
    if (module.base == value) return &module;
    for (const void* map : module.maps) {
      if (map == static_cast<const void*>(handle)) return &module;
    }
  }
  for (const LoadedModule& module : modules) {
    if (value >= module.base && value < module.end) return &module;
  }
  return nullptr;
}

// The executable's handle; it never changes while the process runs, so it is
// looked up once.
HMODULE ExecutableHandle() {
  // The static is initialised once, even with concurrent callers. A failed enumeration leaves it
  // null for the rest of the run.
  static const HMODULE handle = [] {
    std::vector<LoadedModule> modules = LoadedModules();
    return modules.empty() ? nullptr : reinterpret_cast<HMODULE>(modules.front().base);
  }();
  return handle;
}

std::string ReadProcSelfExe() {
  std::string path(256, '\0');
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
    if (n < 0) return std::string();
    // readlink neither terminates nor reports truncation, so a result that fills the whole buffer
    // may be cut. The buffer then doubles (256, 512, ...) and the read repeats, giving up once the
    // size reaches 1 MiB.
    if (static_cast<size_t>(n) < path.size()) {
      path.resize(static_cast<size_t>(n));
      return path;
    }
    if (path.size() >= (1u << 20)) return std::string();
    path.resize(path.size() * 2);
  }
}

bool AsciiEqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    // Only A to Z fold, so bytes outside ASCII must match exactly.
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

namespace orv::platform {

std::string ExecutablePath() {
  {
    std::lock_guard<std::mutex> lock(g_seam_mutex);
    // The lock is dropped before /proc is read, so the readlink runs outside it.
    if (g_seam_set) return g_seam_path;
  }
  return ReadProcSelfExe();
}

void SetExecutablePathForTesting(const char* posix_path) {
  std::lock_guard<std::mutex> lock(g_seam_mutex);
  // Null clears both the flag and the stored path.
  g_seam_set = posix_path != nullptr;
  g_seam_path = posix_path != nullptr ? posix_path : "";
}

HMODULE ModuleBaseOf(HMODULE handle) {
  if (handle == nullptr) return nullptr;
  std::vector<LoadedModule> modules = LoadedModules();
  // Accepts any handle form FindModule knows and normalises it to the base.
  const LoadedModule* found = FindModule(modules, handle);
  return found == nullptr ? nullptr : reinterpret_cast<HMODULE>(found->base);
}

HMODULE ModuleHandleFromAddress(const void* address) {
  if (address == nullptr) return nullptr;
  auto value = reinterpret_cast<uintptr_t>(address);
  for (const LoadedModule& module : LoadedModules()) {
    // Ranges are half-open: the byte at `end` belongs to no module.
    if (value >= module.base && value < module.end) {
      return reinterpret_cast<HMODULE>(module.base);
    }
  }
  return nullptr;
}

}  // namespace orv::platform

HMODULE GetModuleHandleW(LPCWSTR name) {
  if (name == nullptr) {
    HMODULE executable = ExecutableHandle();
    if (executable == nullptr) SetLastError(ERROR_MOD_NOT_FOUND);
    return executable;
  }
  std::vector<LoadedModule> modules = LoadedModules();
  // After conversion a separator shows as '/', so any '/' means the whole path must match;
  // otherwise only the file name must.
  std::string wanted = orv::platform::ToPosixPath(name);
  bool whole_path = wanted.find('/') != std::string::npos;
  for (const LoadedModule& module : modules) {
    // The executable's stored path is empty, so its name comes from ExecutablePath. That is how an
    // installed test path makes "TOOL" match. Modules are tried in loader order, and the first
    // match wins.
    std::string path = module.is_executable ? orv::platform::ExecutablePath() : module.path;
    if (path.empty()) continue;
    if (AsciiEqualNoCase(whole_path ? path : BaseName(path), wanted)) {
      return reinterpret_cast<HMODULE>(module.base);
    }
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size) {
  std::string path;
  // The null and executable cases skip the enumeration and honour the test override.
  if (module == nullptr || module == ExecutableHandle()) {
    path = orv::platform::ExecutablePath();
  } else {
    std::vector<LoadedModule> modules = LoadedModules();
    const LoadedModule* found = FindModule(modules, module);
    if (found == nullptr) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return 0;
    }
    path = found->is_executable ? orv::platform::ExecutablePath() : found->path;
  }
  // The module is resolved before the buffer is checked, so an unknown handle with size 0 reports
  // ERROR_MOD_NOT_FOUND.
  if (path.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  if (buffer == nullptr || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::vector<unsigned short> wide = orv::platform::FromPosixPath(path);
  // A path of exactly `size` units does not fit either, since the terminator needs a unit. For
  // example, "\abcdef" (7 units) with size 4 copies "\ab", writes the zero at index 3 and returns
  // 4.
  if (wide.size() >= size) {
    std::copy(wide.begin(), wide.begin() + (size - 1), buffer);
    buffer[size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::copy(wide.begin(), wide.end(), buffer);
  buffer[wide.size()] = 0;
  // Success clears the last error explicitly.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(wide.size());
}
