// One file's checksum work as the tool reports it: its MD5 digest, the state
// of its checksum trailer, sealing and unsealing, each with the reason for a
// failure in POSIX wording. Each call touches only the file it is given and
// may run on any thread.
#ifndef ORV_TOOLS_ORVUTIL_FILE_CHECKS_H_
#define ORV_TOOLS_ORVUTIL_FILE_CHECKS_H_

#include <string>

namespace orvutil {

// What happened to one file. `error` is empty on success; otherwise it says
// why ("No such file or directory", "already sealed", ...).
struct Outcome {
  std::string status;  // OK, FAILED, NOT SEALED, SEALED, UNSEALED or ERROR
  std::string error;
  std::string digest;  // the MD5 digest, for Md5OfFile
};

// The MD5 digest of the whole file; "-" digests standard input (read whole,
// at most 4 GiB).
Outcome Md5OfFile(const std::string& path);
// OK, FAILED (digest differs), NOT SEALED (no well-formed trailer) or ERROR.
Outcome VerifyFile(const std::string& path);
// Appends the trailer. Refuses a file that carries a valid trailer unless
// `force` ("already sealed").
Outcome SealFile(const std::string& path, bool force);
// Cuts a valid trailer off; refuses a file without one.
Outcome UnsealFile(const std::string& path);

// The size of the file in bytes, or 0 when it cannot be read.
long long SizeOf(const std::string& path);

}  // namespace orvutil

#endif  // ORV_TOOLS_ORVUTIL_FILE_CHECKS_H_
