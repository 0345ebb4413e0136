// Fast conversion for code pages whose characters take one or two bytes: the
// bytes of every UTF-16 code unit of the Basic Multilingual Plane, and the
// unit of every byte and byte pair, looked up in tables that are filled from
// the code page's converter in blocks of 256 entries on first use. The
// code-page layer uses them for every conversion; callers that work unit by
// unit get a code page's table through UnitTableForCodePage (code_page.h).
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

  // Decoding. The unit of byte `lead` alone: kLead when it starts a pair (or
  // is invalid alone), kUnmapped when the converter does not map it to one unit.
  static constexpr uint16_t kLead = 0xFFFE;
  uint16_t Single(unsigned char lead) {
    const uint16_t* block = singles_.load(std::memory_order_acquire);
    if (block == nullptr) block = BuildSingles();
    return block[lead];
  }
  // The unit of the pair `lead` `trail`, or kUnmapped when the pair is not one
  // character of one unit (invalid, unassigned, or beyond the BMP).
  uint16_t Pair(unsigned char lead, unsigned char trail) {
    const uint16_t* block = pairs_[lead].load(std::memory_order_acquire);
    if (block == nullptr) block = BuildPairs(lead);
    return block[trail];
  }

  // The table for an ICU converter whose characters take at most two bytes,
  // or null for other converters. Tables live as long as the process.
  static UnitTable* For(const char* converter_name);

 private:
  const uint16_t* Build(unsigned block_index);
  const uint16_t* BuildSingles();
  const uint16_t* BuildPairs(unsigned char lead);
  // Publishes `entries` in `slot` unless another thread was first; returns
  // the published block.
  static const uint16_t* Publish(std::atomic<const uint16_t*>& slot, uint16_t* entries);

  std::string converter_name_;
  std::atomic<const uint16_t*> blocks_[256];  // encoding, by high byte of the unit
  std::atomic<const uint16_t*> singles_;      // decoding of single bytes
  std::atomic<const uint16_t*> pairs_[256];   // decoding of pairs, by lead byte
};

}  // namespace orv::platform

#endif  // ORV_PLATFORM_CORE_UNIT_TABLE_H_
