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
#include "platform/files/file_lock.h"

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

// The digest and the append share one descriptor and one exclusive lock
// (bounded wait), so another sealer never slips in between. A writer that
// takes no lock may still append meanwhile: the length is checked before the
// trailer goes out, and the trailer is appended (O_APPEND) with one write, so
// such a writer's bytes are never overwritten. Should that writer append in
// the moment between the check and the write (two system calls apart), the
// trailer lands after its bytes and SaveMD5 returns 0; the trailer then seals
// nothing, and CheckBinaryDataIsValid rejects the file.
int COrvUtility::SaveMD5(const CString& path) {
  CFile file;
  if (!file.Open(path.GetString(), CFile::modeReadWrite)) return 0;
  if (!orv::platform::LockOpenFile(file.m_hFile, true)) return 0;

  CMD5Checksum md5;
  ULONGLONG data_length = md5.UpdateFromFile(file, ~ULONGLONG{0});  // a read error passes to the caller
  CString digest = md5.Final();
  if (!orv::platform::SetAppendOnly(file.m_hFile)) return 0;

  CArchive archive(&file, CArchive::store, kArchiveBuffer);
  try {
    // The trailer waits in the archive's buffer until Close writes it whole.
    int result = SerializeASCIIString(archive, digest);
    if (result == 0 || file.GetLength() != data_length) {  // changed since it was digested
      archive.Abort();
      return 0;
    }
    archive.Close();
    if (file.GetPosition() != data_length + kTrailerSize) return 0;  // it landed elsewhere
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
