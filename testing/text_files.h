// Test helper for the library's file tests: the shared temporary folder and
// whole-file bytes, and path text as the library takes it.
// Header only; included by tests of several subsystems.
#ifndef ORV_TESTING_TEXT_FILES_H_
#define ORV_TESTING_TEXT_FILES_H_

#include <string>

#include "framework/cstring.h"
#include "testing/temp_folder.h"

namespace orv::test_support {


// The library's path text for an ASCII POSIX path: '/' becomes '\'.
inline CString LibPath(const std::string& posix) {
  std::u16string text;
  for (char c : posix) text.push_back(c == '/' ? u'\\' : static_cast<char16_t>(c));
  return CString(text);
}

inline std::u16string U16(const CString& text) {
  return std::u16string(text.GetString(), text.GetString() + text.GetLength());
}

}  // namespace orv::test_support

#endif  // ORV_TESTING_TEXT_FILES_H_
