// Rules for text that users type as names: object names (CheckNameValidiy),
// file and folder names (IsPathNameValid) and plain decimal numbers
// (IsNumeric). Pure functions of their arguments, apart from the keyword
// file that CheckNameValidiy consults.
#include "Utility/OrvUtility.h"

namespace {

// Result codes of CheckNameValidiy.
constexpr int kNameAcceptable = 0;
constexpr int kNameEmpty = 1;
constexpr int kNameHasSpace = 2;
constexpr int kNameBadCharacter = 3;
constexpr int kNameIsKeyword = 4;

// Punctuation that no object name may hold, in every mode.
constexpr char16_t kForbiddenInNames[] = u"~`!@#$%^&*()[]{}\"';:?><,-+=|\\/";

// Substrings that no file or folder name may hold, in the order tested.
constexpr const char16_t* kForbiddenInPathNames[] = {u"\\", u"//", u":", u"?", u"*",
                                                     u"<",  u">",  u"|", u"&", u" "};

bool IsAsciiUpper(unsigned short unit) {
  return unit >= 'A' && unit <= 'Z';
}
bool IsAsciiDigit(unsigned short unit) {
  return unit >= '0' && unit <= '9';
}
bool IsIdentifierUnit(unsigned short unit) {
  return IsAsciiUpper(unit) || IsAsciiDigit(unit) || unit == '_';
}

}  // namespace

int COrvUtility::CheckNameValidiy(CString name, int bSkipIdentifierRule, int bAllowSpace) {
  name.Trim();
  name.MakeUpper();
  if (name.IsEmpty()) return kNameEmpty;
  if (!bAllowSpace && name.Find(static_cast<unsigned short>(' ')) >= 0) return kNameHasSpace;
  for (const char16_t* p = kForbiddenInNames; *p != 0; ++p) {
    if (name.Find(static_cast<unsigned short>(*p)) >= 0) return kNameBadCharacter;
  }
  if (!bSkipIdentifierRule) {
    if (!IsAsciiUpper(name[0])) return kNameBadCharacter;
    for (int i = 0; i < name.GetLength(); ++i) {
      if (!IsIdentifierUnit(name[i])) return kNameBadCharacter;
    }
  }
  return IsKeyWords(name) ? kNameIsKeyword : kNameAcceptable;
}

int COrvUtility::IsPathNameValid(CString pathName) {
  for (const char16_t* forbidden : kForbiddenInPathNames) {
    if (pathName.Find(forbidden) >= 0) return 0;
  }
  return 1;
}

int COrvUtility::IsNumeric(CString text, int bAllowDecimalPoint) {
  text.Trim();
  int minus_signs = 0;
  int points = 0;
  for (int i = 0; i < text.GetLength(); ++i) {
    unsigned short unit = text[i];
    if (unit == '-') {
      ++minus_signs;
    } else if (unit == '.') {
      if (!bAllowDecimalPoint || ++points >= 2) return 0;
    } else if (!IsAsciiDigit(unit)) {
      return 0;
    }
  }
  return minus_signs >= 2 ? 0 : 1;
}
