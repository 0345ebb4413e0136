// Builds, for one ICU converter name, lookup tables that map each Basic Multilingual Plane code
// unit to its one or two bytes, and each byte and byte pair back to a unit. Each of the three
// lookups (encoding blocks by high byte, single bytes, pairs by lead byte) starts null. A Build
// function fills a block on first use by asking a strict converter entry by entry, and Publish
// installs it with a compare-exchange so that racing threads settle on one block. For hands out
// one table per name from a map that lives as long as the process. UCHAR_TYPE is defined before
// the ICU headers so that ICU's UChar is uint16_t.
#define UCHAR_TYPE uint16_t

#include "platform/core/unit_table.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <map>
#include <memory>
#include <mutex>

namespace orv::platform {

UnitTable::UnitTable(std::string converter_name) : converter_name_(std::move(converter_name)) {
  // Every slot starts null, so the inline Get, Single and Pair build a block on first use; relaxed
  // stores are enough because no other thread can see the object yet.
  for (auto& block : blocks_) block.store(nullptr, std::memory_order_relaxed);
  for (auto& block : pairs_) block.store(nullptr, std::memory_order_relaxed);
  singles_.store(nullptr, std::memory_order_relaxed);
}

UnitTable::~UnitTable() {
  // Slots never built are still null, and delete[] of null does nothing.
  for (auto& block : blocks_) delete[] block.load(std::memory_order_relaxed);
  for (auto& block : pairs_) delete[] block.load(std::memory_order_relaxed);
  delete[] singles_.load(std::memory_order_relaxed);
}

const uint16_t* UnitTable::Publish(std::atomic<const uint16_t*>& slot, uint16_t* entries) {
  const uint16_t* expected = nullptr;
  // Succeeds only while the slot is still null; acq_rel makes the filled entries visible to any
  // reader whose acquire load sees the pointer.
  if (!slot.compare_exchange_strong(expected, entries, std::memory_order_acq_rel)) {
    delete[] entries;  // another thread published the same block first
    // The winner's block is returned, so every caller reads the same entries and a slot never
    // changes once set.
    return expected;
  }
  return entries;
}

namespace {

// A converter that stops at what it cannot convert instead of substituting,
// so that such input is seen as such; null when it cannot be opened.
UConverter* OpenStrict(const std::string& name) {
  UErrorCode error = U_ZERO_ERROR;
  UConverter* converter = ucnv_open(name.c_str(), &error);
  if (converter == nullptr) return nullptr;
  ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
  ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
  return converter;
}

// The one unit `bytes` decode to, or `otherwise`.
uint16_t DecodeOne(UConverter* converter, const char* bytes, int32_t length, uint16_t otherwise) {
  if (converter == nullptr) return otherwise;
  UChar units[4];
  UErrorCode error = U_ZERO_ERROR;
  // Room for four units lets a sequence that decodes to a surrogate pair report n == 2 instead of
  // failing for lack of space.
  int32_t n = ucnv_toUChars(converter, units, 4, bytes, length, &error);
  if (U_FAILURE(error) || n != 1) return otherwise;
  if (units[0] >= 0xD800 && units[0] <= 0xDFFF) return otherwise;
  // A decoded U+FFFF or U+FFFE could not be told apart from the markers, so it counts as not
  // decodable.
  if (units[0] == UnitTable::kUnmapped || units[0] == UnitTable::kLead) return otherwise;
  return units[0];
}

}  // namespace

const uint16_t* UnitTable::BuildSingles() {
  auto* entries = new uint16_t[256];
  UConverter* converter = OpenStrict(converter_name_);
  for (unsigned i = 0; i < 256; ++i) {
    char byte = static_cast<char>(i);
    // Any byte that does not decode alone to exactly one non-surrogate unit gets kLead, including
    // bytes that are invalid alone; with no converter every entry is kLead.
    entries[i] = DecodeOne(converter, &byte, 1, kLead);
  }
  if (converter != nullptr) ucnv_close(converter);
  return Publish(singles_, entries);
}

const uint16_t* UnitTable::BuildPairs(unsigned char lead) {
  auto* entries = new uint16_t[256];
  // Builds the single-byte block first if needed. A lead byte that decodes alone opens no
  // converter, so all 256 of its pair entries are kUnmapped.
  UConverter* converter = Single(lead) == kLead ? OpenStrict(converter_name_) : nullptr;
  for (unsigned i = 0; i < 256; ++i) {
    char bytes[2] = {static_cast<char>(lead), static_cast<char>(i)};
    entries[i] = DecodeOne(converter, bytes, 2, kUnmapped);
  }
  if (converter != nullptr) ucnv_close(converter);
  return Publish(pairs_[lead], entries);
}

const uint16_t* UnitTable::Build(unsigned block_index) {
  auto* entries = new uint16_t[256];
  UErrorCode error = U_ZERO_ERROR;
  UConverter* converter = OpenStrict(converter_name_);
  for (unsigned i = 0; i < 256; ++i) {
    // For example, block 0x4E and i 0x2D give unit U+4E2D.
    uint16_t unit = static_cast<uint16_t>(block_index << 8 | i);
    entries[i] = kUnmapped;
    if (converter == nullptr || (unit >= 0xD800 && unit <= 0xDFFF)) continue;
    char bytes[4];
    error = U_ZERO_ERROR;
    // Passing &unit as the source works because UChar is uint16_t here.
    int32_t n = ucnv_fromUChars(converter, bytes, sizeof bytes, &unit, 1, &error);
    if (U_FAILURE(error) && error != U_STRING_NOT_TERMINATED_WARNING) continue;
    if (n == 1) {
      entries[i] = static_cast<unsigned char>(bytes[0]);
    } else if (n == 2 && static_cast<unsigned char>(bytes[0]) != 0) {
      entries[i] = static_cast<uint16_t>(static_cast<unsigned char>(bytes[0]) << 8 |
                                         static_cast<unsigned char>(bytes[1]));
    }
  }
  if (converter != nullptr) ucnv_close(converter);
  return Publish(blocks_[block_index], entries);
}

UnitTable* UnitTable::For(const char* converter_name) {
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<UnitTable>>* tables =
      new std::map<std::string, std::unique_ptr<UnitTable>>();  // lives as long as the process
  std::lock_guard<std::mutex> lock(mutex);
  auto found = tables->find(converter_name);
  if (found != tables->end()) return found->second.get();
  UErrorCode error = U_ZERO_ERROR;
  UConverter* converter = ucnv_open(converter_name, &error);
  // Only converters that open, take at most two bytes per character and are single-, double- or
  // multi-byte table converters get a table.
  bool eligible = converter != nullptr && ucnv_getMaxCharSize(converter) <= 2 &&
                  (ucnv_getType(converter) == UCNV_SBCS || ucnv_getType(converter) == UCNV_DBCS ||
                   ucnv_getType(converter) == UCNV_MBCS);
  if (converter != nullptr) ucnv_close(converter);
  // The name is inserted even when it is not eligible and keeps a null entry, so later calls for
  // that name return null without opening ICU again.
  std::unique_ptr<UnitTable>& slot = (*tables)[converter_name];
  if (eligible) slot = std::make_unique<UnitTable>(converter_name);
  return slot.get();
}

}  // namespace orv::platform
