// CMD5Checksum: the MD5 message digest of RFC 1321, fed in pieces, and the
// digest text every checksum of the library uses (32 lowercase hexadecimal
// digits in the RFC's output order).
//
// An engine is used by one thread at a time; engines share nothing.
#ifndef ORV_UTILITY_CHECKSUM_MD5_CHECKSUM_H_
#define ORV_UTILITY_CHECKSUM_MD5_CHECKSUM_H_

#include <cstdint>

#include "framework/afx.h"

class CMD5Checksum {
 public:
  // Files are read through one buffer of this many bytes.
  static constexpr UINT kFileChunk = 64 * 1024;

  // The RFC 1321 initial state, an empty block and a zero bit count.
  CMD5Checksum();
  virtual ~CMD5Checksum() = default;

  // Adds `length` bytes at `input` (not read when `length` is 0). Whole
  // 64-byte blocks are compressed straight from `input`; the rest is kept.
  void Update(const unsigned char* input, unsigned int length);

  // Pads, appends the bit count and returns the digest text. The engine is
  // not reset: call Final once per message.
  CString Final();

  // Digests the bytes of `file` from its current position to its end, read
  // through one buffer of kFileChunk bytes; the position is then at the end.
  // A read error raises CFileException; the file stays open.
  static CString GetMD5(CFile& file);

  // Adds at most `limit` bytes of `file` from its current position, stopping
  // early when a read returns no byte. Returns the number of bytes added.
  // Raises CFileException on a read error and CMemoryException when the
  // buffer cannot be allocated.
  ULONGLONG UpdateFromFile(CFile& file, ULONGLONG limit);

 protected:
  // Compresses one 64-byte block into the state.
  void Transform(const unsigned char* block);

 private:
  unsigned char m_lpszBuffer[64];  // the current, incomplete block
  uint32_t m_nCount[2];            // bits so far, modulo 2^64, low word first
  uint32_t m_lMD5[4];              // the state A, B, C, D
};

#endif  // ORV_UTILITY_CHECKSUM_MD5_CHECKSUM_H_
