// `.reg` files: any bytes parse or are refused without a crash, and what is
// accepted writes back to bytes that parse again to the same document.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/registry/reg_file.h"

using orv::platform::registry::ParseRegFile;
using orv::platform::registry::RegFileDocument;
using orv::platform::registry::RegFileError;
using orv::platform::registry::WriteRegFile;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  RegFileDocument document;
  RegFileError error;
  if (!ParseRegFile(bytes, &document, &error)) {
    if (error.reason.empty()) abort();  // a refusal always says why
    return 0;
  }
  std::string written;
  // A REGEDIT4 text that the legacy code page reads but cannot write back
  // exactly is the only refusal allowed; Version 5 documents always write.
  if (!WriteRegFile(document, &written, &error)) {
    if (document.format == orv::platform::registry::RegFileFormat::kVersion5) abort();
    return 0;
  }
  RegFileDocument again;
  if (!ParseRegFile(written, &again, &error) || !(again == document)) abort();
  std::string rewritten;
  if (!WriteRegFile(again, &rewritten, &error) || rewritten != written) abort();
  return 0;
}
