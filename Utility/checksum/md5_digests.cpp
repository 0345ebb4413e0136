// GetMD5: the digest text of a buffer, of an open file from its position, and
// of a file named by its path.
#include "Utility/OrvUtility.h"
#include "Utility/checksum/md5_checksum.h"

CString COrvUtility::GetMD5(unsigned char* data, unsigned int length) {
  CMD5Checksum md5;
  md5.Update(data, length);
  return md5.Final();
}

CString COrvUtility::GetMD5(CFile& file) {
  return CMD5Checksum::GetMD5(file);
}

CString COrvUtility::GetMD5(const CString& path) {
  CFile file(path.GetString(), CFile::modeRead | CFile::shareDenyNone);
  CString digest = CMD5Checksum::GetMD5(file);
  file.Close();
  return digest;
}
