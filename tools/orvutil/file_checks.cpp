#include "tools/orvutil/file_checks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <exception>

#include "tools/orvutil/cli_support.h"
#include "tools/orvutil/file_inputs.h"

namespace orvutil {
namespace {

// A sealed file ends in a 32-bit little-endian count of 33, 32 digest
// characters and a zero byte.
constexpr long long kTrailerSize = 37;

Outcome Error(const std::string& reason) { return {"ERROR", reason, {}}; }

// An open descriptor for reading a regular file, closed on destruction.
class OpenFile {
 public:
  explicit OpenFile(const std::string& path, int flags = O_RDONLY) {
    if (std::string problem = BackslashProblem(path); !problem.empty()) {
      error_ = "contains a backslash";
      return;
    }
    fd_ = open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) {
      error_ = ErrnoText(errno);
      return;
    }
    if (fstat(fd_, &st_) != 0) {
      error_ = ErrnoText(errno);
    } else if (S_ISDIR(st_.st_mode)) {
      error_ = ErrnoText(EISDIR);
    } else if (!S_ISREG(st_.st_mode)) {
      error_ = "Not a regular file";
    }
  }
  ~OpenFile() {
    if (fd_ >= 0) close(fd_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  const std::string& error() const { return error_; }
  int fd() const { return fd_; }
  long long size() const { return static_cast<long long>(st_.st_size); }

  // Whether the file ends in a well-formed trailer after some data.
  bool HasTrailer() const {
    if (size() <= kTrailerSize) return false;
    unsigned char tail[kTrailerSize];
    if (pread(fd_, tail, sizeof tail, size() - kTrailerSize) != kTrailerSize) return false;
    uint32_t count = tail[0] | tail[1] << 8 | tail[2] << 16 | static_cast<uint32_t>(tail[3]) << 24;
    if (count != 33 || tail[kTrailerSize - 1] != 0) return false;
    for (int i = 4; i < 36; ++i) {
      if (!std::isxdigit(tail[i])) return false;
    }
    return true;
  }

 private:
  int fd_ = -1;
  struct stat st_{};
  std::string error_;
};

// The reason for a library failure, from the thread's last platform error.
std::string LastReason(const std::string& otherwise) {
  DWORD error = GetLastError();
  return error != 0 ? ReasonText(static_cast<long>(error)) : otherwise;
}

// Runs a library call that may raise a file exception.
template <typename Call>
bool Guarded(Call call, std::string* reason) {
  try {
    call();
    return true;
  } catch (const CFileException& error) {
    *reason = ReasonText(error.m_lOsError);
  } catch (const CException& error) {
    *reason = ToUtf8(error.GetErrorMessage());
  } catch (const std::exception& error) {  // on a worker thread: never let it escape
    *reason = error.what();
  }
  return false;
}

}  // namespace

long long SizeOf(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? static_cast<long long>(st.st_size)
                                                              : 0;
}

Outcome Md5OfFile(const std::string& path) {
  if (path == "-") {
    std::string bytes, problem;
    if (!ReadWholeFile("-", &bytes, &problem)) return Error(problem);
    if (bytes.size() > 0xFFFFFFFFu) return Error(ErrnoText(EFBIG));
    return {"OK", {}, ToUtf8(COrvUtility::GetMD5(reinterpret_cast<unsigned char*>(bytes.data()),
                                                 static_cast<unsigned int>(bytes.size())))};
  }
  OpenFile file(path);
  if (!file.error().empty()) return Error(file.error());
  Outcome outcome{"OK", {}, {}};
  std::string reason;
  if (!Guarded([&] { outcome.digest = ToUtf8(COrvUtility::GetMD5(LibraryPath(path))); },
               &reason)) {
    return Error(reason);
  }
  return outcome;
}

Outcome VerifyFile(const std::string& path) {
  OpenFile file(path);
  if (!file.error().empty()) return Error(file.error());
  if (!file.HasTrailer()) return {"NOT SEALED", "no well-formed checksum trailer", {}};
  int valid = 0;
  std::string reason;
  SetLastError(0);
  if (!Guarded([&] { valid = COrvUtility::CheckBinaryDataIsValid(LibraryPath(path)); },
               &reason)) {
    return Error(reason);
  }
  if (valid) return {"OK", {}, {}};
  // Gone or unreadable since it was opened here, or a digest that differs.
  OpenFile again(path);
  if (!again.error().empty()) return Error(again.error());
  return {"FAILED", "checksum does not match", {}};
}

Outcome SealFile(const std::string& path, bool force) {
  OpenFile file(path);
  if (!file.error().empty()) return Error(file.error());
  if (!force && file.HasTrailer()) {
    Outcome check = VerifyFile(path);
    if (check.status == "OK") return Error("already sealed");
    if (check.status == "ERROR") return check;
  }
  long long before = file.size();
  int sealed = 0;
  std::string reason;
  SetLastError(0);
  if (!Guarded([&] { sealed = COrvUtility::SaveMD5(LibraryPath(path)); }, &reason)) {
    return Error(reason);
  }
  if (!sealed) return Error(LastReason("trailer not written"));
  if (SizeOf(path) != before + kTrailerSize) return Error("trailer not written");
  return {"SEALED", {}, {}};
}

Outcome UnsealFile(const std::string& path) {
  OpenFile file(path, O_RDWR);
  if (!file.error().empty()) return Error(file.error());
  if (!file.HasTrailer()) return Error("not sealed");
  Outcome check = VerifyFile(path);
  if (check.status != "OK") return Error(check.status == "ERROR" ? check.error
                                                                 : "checksum does not match");
  // The descriptor checked above is the one cut back, so a file put in the
  // path's place meanwhile is left alone when its size differs.
  struct stat st{};
  if (fstat(file.fd(), &st) != 0 || st.st_size != file.size()) {
    return Error("file changed while it was checked");
  }
  if (ftruncate(file.fd(), file.size() - kTrailerSize) != 0) return Error(ErrnoText(errno));
  return {"UNSEALED", {}, {}};
}

}  // namespace orvutil
