// The last component of backslash-separated path text.
#include "Utility/OrvUtility.h"

CString COrvUtility::FileNameOnly(CString path) {
  int slash = path.ReverseFind('\\');
  return slash < 0 ? path : path.Mid(slash + 1);
}
