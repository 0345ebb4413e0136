// Glue between the shell and the library: UTF-8 arguments to library text,
// POSIX paths to the library's backslash paths and back, and the records a
// subcommand prints as plain text or JSON.
#ifndef ORV_TOOLS_ORVUTIL_CLI_SUPPORT_H_
#define ORV_TOOLS_ORVUTIL_CLI_SUPPORT_H_

#include <string>
#include <utility>
#include <vector>

#include "Utility/OrvUtility.h"
#include "platform/core/last_error.h"

namespace orvutil {

// Exit statuses: success, a negative answer, a usage error.
constexpr int kExitOk = 0;
constexpr int kExitNo = 1;
constexpr int kExitUsage = 2;

// Settings shared by every subcommand.
struct Context {
  bool json = false;
  int status = kExitOk;  // what the chosen subcommand decided
};

// Arguments and output are UTF-8, converted by the library's own code-page calls.
CString FromUtf8(const std::string& text);
std::string ToUtf8(const CString& text);
// A path typed on the shell ('/' separated) as the library takes it ('\').
CString LibraryPath(const std::string& path);
// A library path shown on the shell.
std::string ShellPath(const CString& path);

// The system's message for an error number, without its line end.
std::string ErrorText(long error);

// One printed record: ordered fields. Plain output prints the values joined by
// two blanks (or "name: value" lines with `labelled`); JSON prints one object.
class Record {
 public:
  Record& Add(const std::string& name, const std::string& value);
  Record& Add(const std::string& name, long long value);
  Record& Add(const std::string& name, bool value);
  // The values as plain text, in the order they were added.
  const std::vector<std::string>& values() const { return plain_; }
  std::string ToJson() const;

 private:
  std::vector<std::pair<std::string, std::string>> fields_;  // name, JSON value
  std::vector<std::string> plain_;                           // plain values
  friend void Print(const Context&, const std::vector<Record>&, bool);
};

// Prints records: one JSON array (or object when `single`) with --json, else
// one line per record.
void Print(const Context& context, const std::vector<Record>& records, bool single = false);

// JSON string literal of UTF-8 text.
std::string JsonString(const std::string& text);

}  // namespace orvutil

#endif  // ORV_TOOLS_ORVUTIL_CLI_SUPPORT_H_
