/*
 * Writes collect in buffer_ and reach the file through Flush when the buffer fills. Reads refill
 * buffer_ from the file and hand bytes out from it. pos_ and end_ track the buffer position for
 * both directions. Every << and >> operator goes through WriteLittle or ReadLittle into Write or
 * Read. Flush errors surface only through Close, since the destructor swallows them.
 */
#include "framework/archive.h"

#include <algorithm>
#include <bit>
#include <cstring>

CArchive::CArchive(CFile* file, UINT mode, int buffer_size, void*)
    : file_(file), mode_(mode), buffer_(static_cast<size_t>(std::max(buffer_size, 128))) {}

CArchive::~CArchive() {
  if (closed_ || file_ == nullptr) return;
  if (IsStoring() && (mode_ & bNoFlushOnDelete) == 0) {
    try {
      // A destructor must not throw, so a failed flush here is lost.
      Flush();
    } catch (...) {
    }
  }
}

UINT CArchive::Read(void* buffer, UINT count) {
  if (!IsLoading()) AfxThrowArchiveException(CArchiveException::writeOnly, file_->GetFilePath());
  auto* out = static_cast<unsigned char*>(buffer);
  UINT done = 0;
  while (done < count) {
    if (pos_ == end_) {
      // When the buffer is empty and at least a buffer's worth remains, the read goes straight
      // into the caller's memory. For example, with a 4096-byte buffer, Read(10000) skips the
      // buffer entirely.
      if (count - done >= buffer_.size()) {
        // Large reads bypass the buffer.
        UINT n = file_->Read(out + done, count - done);
        done += n;
        // A zero-byte read means end of file, and the caller gets the short count.
        if (n == 0) break;
        continue;
      }
      end_ = file_->Read(buffer_.data(), static_cast<UINT>(buffer_.size()));
      pos_ = 0;
      if (end_ == 0) break;
    }
    size_t n = std::min<size_t>(count - done, end_ - pos_);
    std::memcpy(out + done, buffer_.data() + pos_, n);
    pos_ += n;
    done += static_cast<UINT>(n);
  }
  return done;
}

void CArchive::Write(const void* buffer, UINT count) {
  if (!IsStoring()) AfxThrowArchiveException(CArchiveException::readOnly, file_->GetFilePath());
  const auto* in = static_cast<const unsigned char*>(buffer);
  // If the bytes don't fit, the buffer is flushed first. For example, with 4096 bytes, pos_ 4000
  // and count 200, the 4000 bytes are written and the 200 are copied to offset 0. A count of 4096
  // or more is written directly.
  if (pos_ + count > buffer_.size()) {
    Flush();
    if (count >= buffer_.size()) {
      file_->Write(in, count);
      return;
    }
  }
  std::memcpy(buffer_.data() + pos_, in, count);
  pos_ += count;
}

void CArchive::Flush() {
  if (IsStoring()) {
    if (pos_ > 0) {
      size_t n = pos_;
      // pos_ is reset before the file write, so a throwing Write leaves the buffer empty.
      pos_ = 0;
      file_->Write(buffer_.data(), static_cast<UINT>(n));
    }
  } else if (pos_ < end_) {
    // Moves the file back by the unread bytes so its position matches what the caller consumed.
    // For example, with end_ 4096 and pos_ 100, it seeks back 3996.
    file_->Seek(-static_cast<LONGLONG>(end_ - pos_), CFile::current);
    pos_ = end_ = 0;
  }
}

void CArchive::Close() {
  if (closed_) return;
  if (IsStoring()) Flush();
  // Once closed_ is set, the destructor does not flush again.
  closed_ = true;
}

// Buffered bytes of a storing archive are dropped.
void CArchive::Abort() { closed_ = true; }

void CArchive::WriteLittle(const void* value, size_t size) {
  // Bytes are copied as they lie in memory, so the little-endian order holds only because
  // big-endian hosts fail to compile.
  static_assert(std::endian::native == std::endian::little, "little-endian hosts only");
  Write(value, static_cast<UINT>(size));
}

void CArchive::ReadLittle(void* value, size_t size) {
  // A short read here raises endOfFile instead of leaving the value partly filled.
  if (Read(value, static_cast<UINT>(size)) != size) {
    AfxThrowArchiveException(CArchiveException::endOfFile, file_->GetFilePath());
  }
}

// Each value is converted to a fixed-width type before it is written. long and unsigned long take
// 32 bits, so where long is 64 bits the high half is cut off. Loading casts the stored value back.
#define ORV_ARCHIVE_STORE(Type, Stored)                   \
  CArchive& CArchive::operator<<(Type value) {            \
    Stored stored = static_cast<Stored>(value);           \
    WriteLittle(&stored, sizeof stored);                  \
    return *this;                                         \
  }                                                       \
  CArchive& CArchive::operator>>(Type& value) {           \
    Stored stored;                                        \
    ReadLittle(&stored, sizeof stored);                   \
    value = static_cast<Type>(stored);                    \
    return *this;                                         \
  }

ORV_ARCHIVE_STORE(BYTE, uint8_t)
ORV_ARCHIVE_STORE(char, uint8_t)
ORV_ARCHIVE_STORE(signed char, int8_t)
ORV_ARCHIVE_STORE(WORD, uint16_t)
ORV_ARCHIVE_STORE(short, int16_t)
ORV_ARCHIVE_STORE(int, int32_t)
ORV_ARCHIVE_STORE(unsigned int, uint32_t)
ORV_ARCHIVE_STORE(long, int32_t)
ORV_ARCHIVE_STORE(unsigned long, uint32_t)
ORV_ARCHIVE_STORE(long long, int64_t)
ORV_ARCHIVE_STORE(unsigned long long, uint64_t)
ORV_ARCHIVE_STORE(bool, uint8_t)

#undef ORV_ARCHIVE_STORE

CArchive& CArchive::operator<<(float value) {
  // float and double are written as their raw bytes, with no conversion.
  WriteLittle(&value, sizeof value);
  return *this;
}
CArchive& CArchive::operator>>(float& value) {
  ReadLittle(&value, sizeof value);
  return *this;
}
CArchive& CArchive::operator<<(double value) {
  WriteLittle(&value, sizeof value);
  return *this;
}
CArchive& CArchive::operator>>(double& value) {
  ReadLittle(&value, sizeof value);
  return *this;
}
