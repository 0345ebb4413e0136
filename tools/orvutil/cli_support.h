// Glue between the shell and the library: UTF-8 arguments to library text,
// POSIX paths to the library's backslash paths and back, the reasons printed
// for failures, and the records a subcommand prints as plain text or as JSON
// Lines (one object per record).
#ifndef ORV_TOOLS_ORVUTIL_CLI_SUPPORT_H_
#define ORV_TOOLS_ORVUTIL_CLI_SUPPORT_H_

#include <CLI/CLI.hpp>

#include <string>
#include <utility>
#include <vector>

#include "Utility/OrvUtility.h"
#include "platform/core/last_error.h"

namespace orvutil {

// Exit statuses: success, a negative answer or a failed operation, a usage error.
constexpr int kExitOk = 0;
constexpr int kExitNo = 1;
constexpr int kExitUsage = 2;

// Settings shared by every subcommand.
struct Context {
  bool json = false;
  int status = kExitOk;  // what the chosen subcommand decided
  // Marks a failure (exit status 1) unless a usage error was already decided.
  void Fail() {
    if (status == kExitOk) status = kExitNo;
  }
};

// Arguments and output are UTF-8, converted by the library's own code-page calls.
CString FromUtf8(const std::string& text);
std::string ToUtf8(const CString& text);
// A path typed on the shell ('/' separated) as the library takes it ('\').
// Callers refuse paths holding a backslash first (see PosixPath).
CString LibraryPath(const std::string& path);
// A library path shown on the shell.
std::string ShellPath(const CString& path);
// Appends ShellPath(path) to `out` without a temporary: '\' becomes '/', an
// unpaired surrogate becomes U+FFFD. For output of many paths.
void AppendShellPath(std::string& out, const CString& path);

// A validator for path arguments: refuses a path holding a backslash, which
// the library would read as a separator and so name another file.
CLI::Validator PosixPath();
// The message PosixPath gives for `path`; empty when the path is acceptable.
std::string BackslashProblem(const std::string& path);

// Text for the terminal: control characters, DEL and bytes that are not valid
// UTF-8 are shown as \n, \t, \xNN ...; everything else is kept.
std::string Escaped(const std::string& text);

// The POSIX wording of an errno value ("No such file or directory").
std::string ErrnoText(int error);
// The POSIX wording for a platform error number, where one matches; else the
// platform's own message.
std::string ReasonText(long platform_error);
// The system's message for a platform error number, without its line end.
std::string ErrorText(long error);

// Prints "orvutil: WHAT: REASON" on standard error, WHAT escaped.
void Complain(const std::string& what, const std::string& reason);

// One printed record: ordered fields. Plain output prints the values joined by
// two blanks; JSON prints one object on one line. Use the same key for the
// same thing everywhere: "path" for a file, "error" for why an item failed.
class Record {
 public:
  Record& Add(const std::string& name, const std::string& value);
  Record& Add(const std::string& name, const char* value) {
    return Add(name, std::string(value));
  }
  Record& Add(const std::string& name, long long value);
  Record& Add(const std::string& name, unsigned long long value);
  Record& Add(const std::string& name, int value) {
    return Add(name, static_cast<long long>(value));
  }
  Record& Add(const std::string& name, double value);
  Record& Add(const std::string& name, bool value);
  // Bytes as lowercase hexadecimal digits without spaces.
  Record& AddHex(const std::string& name, const void* bytes, size_t length);
  // A field only JSON shows (plain output leaves it out).
  Record& AddJsonOnly(const std::string& name, const std::string& value);
  // The values as plain text, in the order they were added.
  const std::vector<std::string>& values() const { return plain_; }
  // One JSON object on one line, without the line end.
  std::string ToJson() const;

 private:
  std::vector<std::pair<std::string, std::string>> fields_;  // name, JSON value
  std::vector<std::string> plain_;                           // plain values
};

// Prints one record at once: a JSON line with --json, else the plain values.
void Emit(const Context& context, const Record& record);
// Prints a JSON line only with --json (the record of a write command, which
// is silent in plain output).
void EmitJsonOnly(const Context& context, const Record& record);
// Prints each record as Emit does. `single` is kept for callers' sake: every
// record is one line either way.
void Print(const Context& context, const std::vector<Record>& records, bool single = false);

// JSON string literal of UTF-8 text; bytes that are not UTF-8 become U+FFFD.
std::string JsonString(const std::string& text);
// The shortest text that reads back as `value` ("12", "2.5", "1e+300").
std::string NumberText(double value);

}  // namespace orvutil

#endif  // ORV_TOOLS_ORVUTIL_CLI_SUPPORT_H_
