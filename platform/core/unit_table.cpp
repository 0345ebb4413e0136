#define UCHAR_TYPE uint16_t

#include "platform/core/unit_table.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <map>
#include <memory>
#include <mutex>

namespace orv::platform {

UnitTable::UnitTable(std::string converter_name) : converter_name_(std::move(converter_name)) {
  for (auto& block : blocks_) block.store(nullptr, std::memory_order_relaxed);
}

UnitTable::~UnitTable() {
  for (auto& block : blocks_) delete[] block.load(std::memory_order_relaxed);
}

const uint16_t* UnitTable::Build(unsigned block_index) {
  auto* entries = new uint16_t[256];
  UErrorCode error = U_ZERO_ERROR;
  UConverter* converter = ucnv_open(converter_name_.c_str(), &error);
  if (converter != nullptr) {
    // Stop instead of substituting, so that an unmapped unit is seen as such.
    ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                          &error);
  }
  for (unsigned i = 0; i < 256; ++i) {
    uint16_t unit = static_cast<uint16_t>(block_index << 8 | i);
    entries[i] = kUnmapped;
    if (converter == nullptr || (unit >= 0xD800 && unit <= 0xDFFF)) continue;
    char bytes[4];
    error = U_ZERO_ERROR;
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
  const uint16_t* expected = nullptr;
  if (!blocks_[block_index].compare_exchange_strong(expected, entries, std::memory_order_acq_rel)) {
    delete[] entries;  // another thread published the same block first
    return expected;
  }
  return entries;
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
  bool eligible = converter != nullptr && ucnv_getMaxCharSize(converter) <= 2 &&
                  (ucnv_getType(converter) == UCNV_SBCS || ucnv_getType(converter) == UCNV_DBCS ||
                   ucnv_getType(converter) == UCNV_MBCS);
  if (converter != nullptr) ucnv_close(converter);
  std::unique_ptr<UnitTable>& slot = (*tables)[converter_name];
  if (eligible) slot = std::make_unique<UnitTable>(converter_name);
  return slot.get();
}

}  // namespace orv::platform
