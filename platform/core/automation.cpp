/*
 * Implements the counted-string and VARIANT calls on the C heap. Each BSTR comes from one malloc
 * block that AllocateBytes builds: a 32-bit byte length, the units, then zero bytes. BlockOf steps
 * back from the returned pointer to that block, for reading the length and for freeing. The
 * VARIANT calls own a value's memory only when it is a BSTR: VariantClear frees it and VariantCopy
 * duplicates it.
 */
#include "platform/core/automation.h"

#include "platform/core/unit_length.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Layout of a block: [uint32 byte length][code units][two zero bytes].
constexpr size_t kPrefix = sizeof(uint32_t);

BSTR AllocateBytes(const void* data, size_t bytes) {
  // The bound keeps the byte count within the 32-bit length prefix, so the length never wraps.
  if (bytes > std::numeric_limits<uint32_t>::max() - 8) return nullptr;
  // Three zero bytes follow the data, so even an odd byte count ends in a whole zero unit: 3 bytes
  // fill offsets 0-2, and offsets 3-5 are zero.
  auto* block = static_cast<unsigned char*>(std::malloc(kPrefix + bytes + sizeof(OLECHAR) + 1));
  if (block == nullptr) return nullptr;
  uint32_t length = static_cast<uint32_t>(bytes);
  std::memcpy(block, &length, kPrefix);
  if (data != nullptr) {
    std::memcpy(block + kPrefix, data, bytes);
  } else {
    // A null source gives zero-filled units of the asked length.
    std::memset(block + kPrefix, 0, bytes);
  }
  std::memset(block + kPrefix + bytes, 0, sizeof(OLECHAR) + 1);
  return reinterpret_cast<BSTR>(block + kPrefix);
}

// Valid only for pointers returned by AllocateBytes; any other pointer gives a wrong block start.
unsigned char* BlockOf(BSTR text) { return reinterpret_cast<unsigned char*>(text) - kPrefix; }

}  // namespace

BSTR SysAllocString(const OLECHAR* text) {
  if (text == nullptr) return nullptr;
  return AllocateBytes(text, orv::platform::UnitLength(text) * sizeof(OLECHAR));
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  return AllocateBytes(text, static_cast<size_t>(length) * sizeof(OLECHAR));
}

BSTR SysAllocStringByteLen(const char* bytes, UINT length) { return AllocateBytes(bytes, length); }

void SysFreeString(BSTR text) {
  if (text != nullptr) std::free(BlockOf(text));
}

UINT SysStringByteLen(BSTR text) {
  if (text == nullptr) return 0;
  uint32_t length;
  std::memcpy(&length, BlockOf(text), kPrefix);
  return length;
}

// An odd byte length rounds down, so 3 bytes give 1 unit.
UINT SysStringLen(BSTR text) { return SysStringByteLen(text) / sizeof(OLECHAR); }

void VariantInit(VARIANTARG* var) {
  var->vt = VT_EMPTY;
  var->wReserved1 = var->wReserved2 = var->wReserved3 = 0;
  var->llVal = 0;
}

HRESULT VariantClear(VARIANTARG* var) {
  if (var == nullptr) return E_INVALIDARG;
  // Only a BSTR is released; pointer members of other types are dropped without any call on them.
  if (var->vt == VT_BSTR) SysFreeString(var->bstrVal);
  VariantInit(var);
  return S_OK;
}

HRESULT VariantCopy(VARIANTARG* dest, const VARIANTARG* src) {
  if (dest == nullptr || src == nullptr) return E_INVALIDARG;
  // Without this check, clearing dest would free the source's string before it is copied.
  if (dest == src) return S_OK;
  VariantClear(dest);
  if (src->vt == VT_BSTR && src->bstrVal != nullptr) {
    // The copy is taken by bytes, so odd lengths and embedded zero units survive.
    BSTR copy = SysAllocStringByteLen(reinterpret_cast<const char*>(src->bstrVal),
                                      SysStringByteLen(src->bstrVal));
    if (copy == nullptr) return E_OUTOFMEMORY;
    *dest = *src;
    dest->bstrVal = copy;
    return S_OK;
  }
  *dest = *src;
  return S_OK;
}
