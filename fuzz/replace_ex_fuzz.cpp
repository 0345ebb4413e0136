// Fuzz target for COrvUtility::ReplaceEx.
//
// The input makes four texts: delimiters, old name, new name and the text.
// Bytes below 0x80 are ASCII units; the others pick from a few units that
// matter here (white space of several kinds, a non-ASCII letter, a surrogate).
// Checked on every input:
//  * with an old name that cannot occur, a second pass changes nothing;
//  * the delimiters of the text come out in the same order and number (the
//    new name is cleared of delimiters, and a space delimiter is left out of
//    the comparison, since pads are spaces).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Utility/OrvUtility.h"

namespace {

constexpr unsigned short kSpecial[16] = {0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x0020,
                                         0x0085, 0x00A0, 0x1680, 0x2003, 0x2028, 0x3000,
                                         0x540D, 0xD800, 0xFFFF, 0x0000};

unsigned short Unit(uint8_t byte) {
  return byte < 0x80 ? byte : kSpecial[byte & 15];
}

CString Take(const uint8_t*& data, size_t& size, size_t count) {
  if (count > size) count = size;
  std::vector<unsigned short> units;
  for (size_t i = 0; i < count; ++i) units.push_back(Unit(data[i]));
  data += count;
  size -= count;
  return CString(units.data(), static_cast<int>(units.size()));
}

bool IsIn(const CString& set, unsigned short unit) {
  for (int i = 0; i < set.GetLength(); ++i) {
    if (set[i] == unit) return true;
  }
  return false;
}

// The delimiter units of `text`, in order, the space left out.
std::vector<unsigned short> DelimitersOf(const CString& text, const CString& delimiters) {
  std::vector<unsigned short> found;
  for (int i = 0; i < text.GetLength(); ++i) {
    if (text[i] != ' ' && IsIn(delimiters, text[i])) found.push_back(text[i]);
  }
  return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  size_t delimiter_count = data[0] & 7;
  size_t old_count = data[1] & 7;
  size_t new_count = data[2] & 7;
  data += 3;
  size -= 3;
  CString delimiters = Take(data, size, delimiter_count);
  CString old_name = Take(data, size, old_count);
  CString new_name = Take(data, size, new_count);
  CString text = Take(data, size, size);

  // New names without delimiters, so the delimiter sequence is the text's own.
  CString clean_new;
  for (int i = 0; i < new_name.GetLength(); ++i) {
    if (!IsIn(delimiters, new_name[i])) clean_new.AppendChar(new_name[i]);
  }

  CString replaced = text;
  COrvUtility::ReplaceEx(replaced, delimiters, old_name, clean_new);
  if (DelimitersOf(replaced, delimiters) != DelimitersOf(text, delimiters)) abort();

  // An old name longer than the text never occurs in it.
  CString absent = text + CString(u"#");
  CString once = text;
  COrvUtility::ReplaceEx(once, delimiters, absent, new_name);
  CString twice = once;
  COrvUtility::ReplaceEx(twice, delimiters, absent, new_name);
  if (twice != once) abort();
  if (DelimitersOf(once, delimiters) != DelimitersOf(text, delimiters)) abort();

  // The given old name too, when it does not occur.
  if (text.Find(old_name) < 0 && !old_name.IsEmpty()) {
    CString again = replaced;
    COrvUtility::ReplaceEx(again, delimiters, old_name, clean_new);
    if (again != replaced) abort();
  }
  return 0;
}
