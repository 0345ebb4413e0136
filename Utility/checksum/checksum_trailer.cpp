// The checksum trailer that seals data files: SaveMD5 appends it,
// CheckBinaryDataIsValid verifies it, SerializeASCIIString writes and reads
// its string.
//
// A sealed file is its data followed by 37 bytes: a little-endian 32-bit count
// (33), the 32 digest characters of the data in US-ASCII and a zero byte.
// Lengths are 64-bit, so files above 4 GiB seal and verify as well.
#include <cstring>
#include <memory>
#include <vector>

#include "Utility/OrvUtility.h"
#include "Utility/checksum/md5_checksum.h"
#include "platform/core/code_page.h"

namespace {

constexpr UINT kUsAscii = 20127;
constexpr ULONGLONG kTrailerSize = 4 + 32 + 1;
constexpr int kArchiveBuffer = 4096;

}  // namespace

int COrvUtility::SerializeASCIIString(CArchive& archive, CString& text) {
  if (archive.IsStoring()) {
    int count =
        WideCharToMultiByte(kUsAscii, 0, text.GetString(), -1, nullptr, 0, nullptr, nullptr);
    if (count < 1) return 0;
    std::unique_ptr<char[]> bytes(AfxNewArray<char>(static_cast<size_t>(count)));
    WideCharToMultiByte(kUsAscii, 0, text.GetString(), -1, bytes.get(), count, nullptr, nullptr);
    archive << count;
    archive.Write(bytes.get(), static_cast<UINT>(count));
    return 1;
  }

  int count = 0;
  archive >> count;  // CArchiveException(endOfFile) when the count is cut short
  if (count < 0) AfxThrowMemoryException();  // no block of that size exists
  // Bytes past the end of the file read as zero, so only those still in the
  // file need room: the count alone never decides the allocation.
  archive.Flush();  // the file now stands where the archive's next byte is
  CFile* file = archive.GetFile();
  ULONGLONG length = file->GetLength();
  ULONGLONG position = file->GetPosition();
  ULONGLONG left = length > position ? length - position : 0;
  auto wanted = static_cast<UINT>(left < static_cast<ULONGLONG>(count) ? left : count);
  std::unique_ptr<char[]> bytes(AfxNewArray<char>(wanted + size_t{1}));
  UINT got = archive.Read(bytes.get(), wanted);
  size_t used = strnlen(bytes.get(), got);  // up to the first zero byte
  std::vector<unsigned short> units;
  if (used > 0) orv::platform::MultiByteToWide(kUsAscii, bytes.get(), used, units);
  text = CString(units.data(), static_cast<int>(units.size()));
  return 1;
}

int COrvUtility::SaveMD5(const CString& path) {
  CString digest;
  {
    CFile file;
    if (!file.Open(path.GetString(), CFile::modeRead)) return 0;
    digest = CMD5Checksum::GetMD5(file);  // a read error passes to the caller
    file.Close();
  }

  CFile file;
  if (!file.Open(path.GetString(), CFile::modeWrite)) return 0;
  ULONGLONG data_length = 0;
  CArchive archive(&file, CArchive::store, kArchiveBuffer);
  try {
    data_length = file.SeekToEnd();
    int result = SerializeASCIIString(archive, digest);
    archive.Close();
    file.Close();
    return result;
  } catch (const CException&) {
    archive.Abort();
    // A trailer cut short would become part of the data: take it off again.
    try {
      if (file.IsOpen() && file.GetLength() > data_length) file.SetLength(data_length);
    } catch (const CException&) {
    }
    file.Abort();
    return 0;
  }
}

int COrvUtility::CheckBinaryDataIsValid(const CString& path) {
  CFile file;
  if (!file.Open(path.GetString(), CFile::modeRead)) return 0;
  ULONGLONG length = file.GetLength();
  if (length <= kTrailerSize) return 0;
  ULONGLONG data_length = length - kTrailerSize;

  CString stored;
  {
    CArchive archive(&file, CArchive::load, kArchiveBuffer);
    try {
      file.Seek(static_cast<LONGLONG>(data_length), CFile::begin);
      SerializeASCIIString(archive, stored);
      archive.Close();
    } catch (const CException&) {
      archive.Abort();
      file.Abort();
      return 0;
    }
  }

  // The data is digested as a stream; a read error passes to the caller.
  file.SeekToBegin();
  CMD5Checksum md5;
  if (md5.UpdateFromFile(file, data_length) == 0) return 0;
  CString digest = md5.Final();
  file.Close();
  return digest == stored ? 1 : 0;
}
