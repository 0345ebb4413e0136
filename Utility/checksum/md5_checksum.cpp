// The MD5 engine (RFC 1321) and the digest of a file read in chunks.
#include "Utility/checksum/md5_checksum.h"

#include <bit>
#include <cstring>
#include <memory>

namespace {

// Final writes each digest byte high nibble first with these characters, so the text is always 32
// lowercase hex digits.
constexpr char kHex[] = "0123456789abcdef";

// Reads the first byte as the least significant, whatever the host byte order, as MD5 requires.
// Bytes 01 02 03 04 give 0x04030201.
inline uint32_t LoadLittle(const unsigned char* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

inline void StoreLittle(uint32_t value, unsigned char* p) {
  p[0] = static_cast<unsigned char>(value);
  p[1] = static_cast<unsigned char>(value >> 8);
  p[2] = static_cast<unsigned char>(value >> 16);
  p[3] = static_cast<unsigned char>(value >> 24);
}

// The four round functions, in forms that keep the newest word (x) late in the
// chain; the two halves of G never share a bit, so + serves for |.
inline uint32_t F(uint32_t x, uint32_t y, uint32_t z) {
  // Takes each bit from y where x has a 1 and from z where x has a 0.
  return z ^ (x & (y ^ z));
}
inline uint32_t G(uint32_t x, uint32_t y, uint32_t z) {
  return (x & z) + (y & ~z);
}
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z) {
  return x ^ y ^ z;
}
inline uint32_t I(uint32_t x, uint32_t y, uint32_t z) {
  return y ^ (x | ~z);
}

// The three statements are not wrapped in a block, so the macro must stand as a whole statement,
// never as the body of an unbraced if or loop. Each call rotates the roles of a, b, c and d by
// passing them in a new order.
#define MD5_STEP(f, a, b, c, d, x, t, s) \
  a += (x) + (t);                        \
  a += f(b, c, d);                       \
  a = std::rotl(a, s) + b

}  // namespace

// The four chaining words start at the MD5 initial values. The bit count and the partial-block
// buffer start empty.
CMD5Checksum::CMD5Checksum()
    : m_lpszBuffer{}, m_nCount{0, 0}, m_lMD5{0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476} {}

// Mixes one 64-byte block into m_lMD5. The caller must supply 64 readable bytes.
void CMD5Checksum::Transform(const unsigned char* block) {
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) x[i] = LoadLittle(block + 4 * i);
  uint32_t a = m_lMD5[0], b = m_lMD5[1], c = m_lMD5[2], d = m_lMD5[3];

  MD5_STEP(F, a, b, c, d, x[0], 0xd76aa478, 7);
  MD5_STEP(F, d, a, b, c, x[1], 0xe8c7b756, 12);
  MD5_STEP(F, c, d, a, b, x[2], 0x242070db, 17);
  MD5_STEP(F, b, c, d, a, x[3], 0xc1bdceee, 22);
  MD5_STEP(F, a, b, c, d, x[4], 0xf57c0faf, 7);
  MD5_STEP(F, d, a, b, c, x[5], 0x4787c62a, 12);
  MD5_STEP(F, c, d, a, b, x[6], 0xa8304613, 17);
  MD5_STEP(F, b, c, d, a, x[7], 0xfd469501, 22);
  MD5_STEP(F, a, b, c, d, x[8], 0x698098d8, 7);
  MD5_STEP(F, d, a, b, c, x[9], 0x8b44f7af, 12);
  MD5_STEP(F, c, d, a, b, x[10], 0xffff5bb1, 17);
  MD5_STEP(F, b, c, d, a, x[11], 0x895cd7be, 22);
  MD5_STEP(F, a, b, c, d, x[12], 0x6b901122, 7);
  MD5_STEP(F, d, a, b, c, x[13], 0xfd987193, 12);
  MD5_STEP(F, c, d, a, b, x[14], 0xa679438e, 17);
  MD5_STEP(F, b, c, d, a, x[15], 0x49b40821, 22);

  // Round 2 takes message words at (1 + 5i) mod 16, round 3 at (5 + 3i) mod 16, and round 4 at 7i
  // mod 16.
  MD5_STEP(G, a, b, c, d, x[1], 0xf61e2562, 5);
  MD5_STEP(G, d, a, b, c, x[6], 0xc040b340, 9);
  MD5_STEP(G, c, d, a, b, x[11], 0x265e5a51, 14);
  MD5_STEP(G, b, c, d, a, x[0], 0xe9b6c7aa, 20);
  MD5_STEP(G, a, b, c, d, x[5], 0xd62f105d, 5);
  MD5_STEP(G, d, a, b, c, x[10], 0x02441453, 9);
  MD5_STEP(G, c, d, a, b, x[15], 0xd8a1e681, 14);
  MD5_STEP(G, b, c, d, a, x[4], 0xe7d3fbc8, 20);
  MD5_STEP(G, a, b, c, d, x[9], 0x21e1cde6, 5);
  MD5_STEP(G, d, a, b, c, x[14], 0xc33707d6, 9);
  MD5_STEP(G, c, d, a, b, x[3], 0xf4d50d87, 14);
  MD5_STEP(G, b, c, d, a, x[8], 0x455a14ed, 20);
  MD5_STEP(G, a, b, c, d, x[13], 0xa9e3e905, 5);
  MD5_STEP(G, d, a, b, c, x[2], 0xfcefa3f8, 9);
  MD5_STEP(G, c, d, a, b, x[7], 0x676f02d9, 14);
  MD5_STEP(G, b, c, d, a, x[12], 0x8d2a4c8a, 20);

  MD5_STEP(H, a, b, c, d, x[5], 0xfffa3942, 4);
  MD5_STEP(H, d, a, b, c, x[8], 0x8771f681, 11);
  MD5_STEP(H, c, d, a, b, x[11], 0x6d9d6122, 16);
  MD5_STEP(H, b, c, d, a, x[14], 0xfde5380c, 23);
  MD5_STEP(H, a, b, c, d, x[1], 0xa4beea44, 4);
  MD5_STEP(H, d, a, b, c, x[4], 0x4bdecfa9, 11);
  MD5_STEP(H, c, d, a, b, x[7], 0xf6bb4b60, 16);
  MD5_STEP(H, b, c, d, a, x[10], 0xbebfbc70, 23);
  MD5_STEP(H, a, b, c, d, x[13], 0x289b7ec6, 4);
  MD5_STEP(H, d, a, b, c, x[0], 0xeaa127fa, 11);
  MD5_STEP(H, c, d, a, b, x[3], 0xd4ef3085, 16);
  MD5_STEP(H, b, c, d, a, x[6], 0x04881d05, 23);
  MD5_STEP(H, a, b, c, d, x[9], 0xd9d4d039, 4);
  MD5_STEP(H, d, a, b, c, x[12], 0xe6db99e5, 11);
  MD5_STEP(H, c, d, a, b, x[15], 0x1fa27cf8, 16);
  MD5_STEP(H, b, c, d, a, x[2], 0xc4ac5665, 23);

  MD5_STEP(I, a, b, c, d, x[0], 0xf4292244, 6);
  MD5_STEP(I, d, a, b, c, x[7], 0x432aff97, 10);
  MD5_STEP(I, c, d, a, b, x[14], 0xab9423a7, 15);
  MD5_STEP(I, b, c, d, a, x[5], 0xfc93a039, 21);
  MD5_STEP(I, a, b, c, d, x[12], 0x655b59c3, 6);
  MD5_STEP(I, d, a, b, c, x[3], 0x8f0ccc92, 10);
  MD5_STEP(I, c, d, a, b, x[10], 0xffeff47d, 15);
  MD5_STEP(I, b, c, d, a, x[1], 0x85845dd1, 21);
  MD5_STEP(I, a, b, c, d, x[8], 0x6fa87e4f, 6);
  MD5_STEP(I, d, a, b, c, x[15], 0xfe2ce6e0, 10);
  MD5_STEP(I, c, d, a, b, x[6], 0xa3014314, 15);
  MD5_STEP(I, b, c, d, a, x[13], 0x4e0811a1, 21);
  MD5_STEP(I, a, b, c, d, x[4], 0xf7537e82, 6);
  MD5_STEP(I, d, a, b, c, x[11], 0xbd3af235, 10);
  MD5_STEP(I, c, d, a, b, x[2], 0x2ad7d2bb, 15);
  MD5_STEP(I, b, c, d, a, x[9], 0xeb86d391, 21);

  // Adding the block's result to the previous chaining values, rather than replacing them, chains
  // each block to all earlier ones.
  m_lMD5[0] += a;
  m_lMD5[1] += b;
  m_lMD5[2] += c;
  m_lMD5[3] += d;
}

#undef MD5_STEP

// m_nCount holds the total length in bits as a 64-bit value split low/high, and wraps modulo 2^64.
// Example: after 100 bytes the index is 36. A 30-byte update fills the 28 free bytes, transforms
// the buffer, then keeps the last 2 bytes at index 0.
void CMD5Checksum::Update(const unsigned char* input, unsigned int length) {
  if (length == 0) return;
  // The index is read before the count grows, so it reflects only the bytes already buffered.
  unsigned int index = (m_nCount[0] >> 3) & 0x3F;
  uint64_t bits = (uint64_t{m_nCount[1]} << 32 | m_nCount[0]) + uint64_t{length} * 8;
  m_nCount[0] = static_cast<uint32_t>(bits);
  m_nCount[1] = static_cast<uint32_t>(bits >> 32);

  unsigned int done = 0;
  unsigned int room = 64 - index;
  if (length >= room) {
    std::memcpy(m_lpszBuffer + index, input, room);
    Transform(m_lpszBuffer);
    // Whole blocks are transformed straight from the input without copying.
    for (done = room; length - done >= 64; done += 64) Transform(input + done);
    index = 0;
  }
  if (length > done) std::memcpy(m_lpszBuffer + index, input + done, length - done);
}

CString CMD5Checksum::Final() {
  // The length is captured before padding, because the padding goes through Update and changes the
  // count.
  unsigned char count[8];
  StoreLittle(m_nCount[0], count);
  StoreLittle(m_nCount[1], count + 4);
  static constexpr unsigned char kPadding[64] = {0x80};
  unsigned int index = (m_nCount[0] >> 3) & 0x3F;
  // Pads with 0x80 and zeros up to 56 mod 64, leaving room for the 8-byte length. For "abc", index
  // 3 takes 53 bytes, and 3 + 53 + 8 makes one block. Index 60 takes 60 bytes, reaching 120, which
  // is 56 + 64.
  Update(kPadding, index < 56 ? 56 - index : 120 - index);
  Update(count, 8);

  unsigned char digest[16];
  for (int i = 0; i < 4; ++i) StoreLittle(m_lMD5[i], digest + 4 * i);
  CString text;
  unsigned short* out = text.GetBufferSetLength(32);
  for (int i = 0; i < 16; ++i) {
    out[2 * i] = static_cast<unsigned short>(kHex[digest[i] >> 4]);
    out[2 * i + 1] = static_cast<unsigned short>(kHex[digest[i] & 0x0F]);
  }
  text.ReleaseBuffer(32);
  return text;
}

// Reads from the file's current position in chunks until limit bytes are digested or a read
// returns nothing. The return value is the count actually digested, which falls short of limit at
// end of file. Exceptions from Read pass to the caller.
ULONGLONG CMD5Checksum::UpdateFromFile(CFile& file, ULONGLONG limit) {
  std::unique_ptr<unsigned char[]> buffer(AfxNewArray<unsigned char>(kFileChunk));
  ULONGLONG total = 0;
  while (total < limit) {
    ULONGLONG want = limit - total < kFileChunk ? limit - total : kFileChunk;
    UINT got = file.Read(buffer.get(), static_cast<UINT>(want));
    if (got == 0) break;
    Update(buffer.get(), got);
    total += got;
  }
  return total;
}

CString CMD5Checksum::GetMD5(CFile& file) {
  CMD5Checksum md5;
  // An all-ones limit means the whole rest of the file is digested.
  md5.UpdateFromFile(file, ~ULONGLONG{0});
  return md5.Final();
}
