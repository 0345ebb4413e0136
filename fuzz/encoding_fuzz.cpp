// Feeds arbitrary bytes to the GBK byte-array conversions. Properties: no
// crash or sanitizer report on any input, and every text whose characters all
// have a GBK form comes back unchanged through the byte-array round trip.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Utility/OrvUtility.h"
#include "platform/core/code_page.h"

namespace {

bool GbkRepresents(const CString& text) {
  std::string bytes;
  orv::platform::WideToMultiByte(936, text.GetString(), static_cast<size_t>(text.GetLength()),
                                 bytes);
  std::vector<unsigned short> back;
  orv::platform::MultiByteToWide(936, bytes.data(), bytes.size(), back);
  return back.size() == static_cast<size_t>(text.GetLength()) &&
         std::equal(back.begin(), back.end(), text.GetString());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<unsigned char> bytes(data, data + size);
  CString text = COrvUtility::ConvertGbkByteArrayToCString(bytes.data(), static_cast<int>(size));

  int length = 0;
  unsigned char* array = COrvUtility::ConvertStringToGbkByteArray(&length, text);
  if (length != 2 * text.GetLength() + 2) std::abort();
  CString back = COrvUtility::ConvertGbkByteArrayToCString(array, length);
  delete[] array;
  if (GbkRepresents(text) && back != text) std::abort();

  // The same bytes read as 16-bit text, converted through the narrow forms.
  std::vector<unsigned short> units(size / 2 + 1, 0);
  for (size_t i = 0; i + 1 < size; i += 2) {
    units[i / 2] = static_cast<unsigned short>(data[i] | (data[i + 1] << 8));
  }
  CString wide(units.data(), static_cast<int>(size / 2));
  delete[] COrvUtility::ConvertStringToChar(wide);
  delete[] COrvUtility::UnicodeToANSI(wide);
  int n = 0;
  delete[] COrvUtility::ConvertStringToANSIChar(936, wide, n);
  return 0;
}
