// Fuzz target for the checksum trailer.
//
// The input becomes a file; CheckBinaryDataIsValid runs on it as it stands
// (any answer, but no crash and no sanitizer report), then the file is sealed
// with SaveMD5 and must verify, unless it was empty (a sealed empty file has
// no data before its trailer).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Utility/OrvUtility.h"

namespace {

// The run's own folder, removed when the fuzzer exits (each input's file is
// removed after its run, so the folder is empty by then).
class RunFolder {
 public:
  RunFolder() : path_("/tmp/orv_checksum_fuzz_XXXXXX") {
    if (mkdtemp(path_.data()) == nullptr) abort();
  }
  ~RunFolder() { rmdir(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

const std::string& Folder() {
  static const RunFolder folder;
  return folder.path();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = Folder() + "/input.bin";
  FILE* file = fopen(path.c_str(), "wb");
  if (file == nullptr) abort();
  if (size > 0 && fwrite(data, 1, size, file) != size) abort();
  fclose(file);

  CString wide(path.c_str());
  int valid = COrvUtility::CheckBinaryDataIsValid(wide);
  if (valid != 0 && valid != 1) abort();
  if (size <= 37 && valid != 0) abort();  // no room for data and a trailer

  if (COrvUtility::SaveMD5(wide) != 1) abort();
  if (COrvUtility::CheckBinaryDataIsValid(wide) != (size > 0 ? 1 : 0)) abort();
  unlink(path.c_str());
  return 0;
}
