// Test support for the checksum tests: a temporary folder, whole-file reads
// and writes, and an independent digest through the md5sum program.
#ifndef ORV_TESTING_CHECKSUM_FILES_H_
#define ORV_TESTING_CHECKSUM_FILES_H_

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/afx.h"
#include "testing/temp_folder.h"

namespace orv::test_support {

using Bytes = std::vector<unsigned char>;

// A temporary folder for one test; ok() is false when it could not be made.
class ChecksumFolder : public TempFolder {
 public:
  ChecksumFolder() : TempFolder("orv_checksum") {}
  bool ok() const { return !path().empty(); }
};

inline CString PathText(const std::string& path) {
  return CString(path.c_str());
}

inline void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

inline Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline Bytes RandomBytes(size_t count, unsigned seed) {
  std::mt19937 engine(seed);
  Bytes bytes(count);
  for (auto& b : bytes) b = static_cast<unsigned char>(engine());
  return bytes;
}

inline Bytes AsBytes(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

// The digest text md5sum prints for the file, or "" when it cannot run.
inline std::string Md5sum(const std::string& path) {
  std::string command = "md5sum '" + path + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "";
  char line[64] = {};
  size_t got = fread(line, 1, 32, pipe);
  pclose(pipe);
  return got == 32 ? std::string(line, 32) : "";
}

}  // namespace orv::test_support

#endif  // ORV_TESTING_CHECKSUM_FILES_H_
