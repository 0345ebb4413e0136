// Fast encoding for code pages whose characters take one or two bytes: the
// bytes of every UTF-16 code unit of the Basic Multilingual Plane, looked up in
// a table that is filled from the code page's converter in blocks of 256 units
// on first use. The code-page layer uses it for its whole-buffer conversions;
// callers that work unit by unit get a code page's table through
// UnitTableForCodePage (code_page.h).
#ifndef ORV_PLATFORM_CORE_UNIT_TABLE_H_
#define ORV_PLATFORM_CORE_UNIT_TABLE_H_

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/core/orv_export.h"

namespace orv::platform {

class ORV_PLATFORM_API UnitTable {
 public:
  // An entry: kUnmapped, a byte (below 0x100) or two bytes (lead << 8 | trail).
  static constexpr uint16_t kUnmapped = 0xFFFF;

  explicit UnitTable(std::string converter_name);
  ~UnitTable();
  UnitTable(const UnitTable&) = delete;
  UnitTable& operator=(const UnitTable&) = delete;

  // The entry of `unit`; surrogates are kUnmapped. Thread-safe: blocks are
  // built once and published atomically.
  uint16_t Get(unsigned short unit) {
    const uint16_t* block = blocks_[unit >> 8].load(std::memory_order_acquire);
    if (block == nullptr) block = Build(unit >> 8);
    return block[unit & 0xFF];
  }

  // The table for an ICU converter whose characters take at most two bytes,
  // or null for other converters. Tables live as long as the process.
  static UnitTable* For(const char* converter_name);

 private:
  const uint16_t* Build(unsigned block_index);

  std::string converter_name_;
  std::atomic<const uint16_t*> blocks_[256];
};

}  // namespace orv::platform

#endif  // ORV_PLATFORM_CORE_UNIT_TABLE_H_
