// IsKeyWords: whether a text is listed in the reserved keyword file, either
// the one beside the host executable or one the caller names.
#include "Utility/OrvUtility.h"
#include "Utility/names/keyword_file.h"

int COrvUtility::IsKeyWords(const CString& name) {
  CString path;
  path.Format(u"%s\\%s", GetModulePath().GetString(), u"KeyWords.ini");
  return IsKeyWords(path, name);
}

int COrvUtility::IsKeyWords(const CString& strFilePath, const CString& name) {
  CString upper = name;
  upper.MakeUpper();
  return orv::utility::KeywordFileLists(strFilePath, upper) ? 1 : 0;
}
