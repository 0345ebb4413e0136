// reg export, reg import and reg query: registry keys to and from `.reg` files,
// and a key's values shown by kind.
#include <unistd.h>

#include <iostream>
#include <iterator>
#include <memory>
#include <string>

#include "framework/exceptions.h"
#include "framework/file.h"
#include "platform/registry/reg_exchange.h"
#include "platform/registry/reg_file.h"
#include "platform/registry/registry.h"
#include "tools/orvutil/commands.h"

namespace orvutil {

void AddRegExchange(CLI::App& reg, Context& context);

namespace {

namespace regfile = orv::platform::registry;

// Runs the argument through LibraryPath and copies its UTF-16 units out of the CString, using
// GetLength for the count rather than looking for a terminator.
std::u16string KeyText(const std::string& shell) {
  CString path = LibraryPath(shell);
  const unsigned short* units = path.GetString();
  return std::u16string(units, units + path.GetLength());
}

// Copies the char16_t units into unsigned short storage so that a CString can be built from them
// with an explicit unit count, then converts that CString with ToUtf8.
std::string Utf8(std::u16string_view text) {
  std::vector<unsigned short> units(text.begin(), text.end());
  return ToUtf8(CString(units.data(), static_cast<int>(units.size())));
}

// CLI11 treats an empty returned string as acceptance and any other string as the error text.
// RegFileRoot returns a negative value when the converted key starts with no known root, so
// "HKCU\Software" passes and "Software" gets the message.
CLI::Validator RootKey() {
  return CLI::Validator(
      [](std::string& text) {
        std::u16string_view rest;
        std::u16string key = KeyText(text);
        return regfile::RegFileRoot(key, &rest) >= 0
                   ? std::string()
                   : "KEY must start with HKCU, HKLM, HKCR or HKU: " + text;
      },
      "ROOT\\KEY");
}

// Reports on standard error, marks the context as failed and returns false, so callers can write
// either `return Fail(...)` or `ok || Fail(...)`.
bool Fail(Context& context, const std::string& what) {
  std::cerr << "orvutil: " << what << "\n";
  context.Fail();
  return false;
}

// The whole file `name` ("-": standard input) into *bytes.
bool ReadAll(Context& context, const std::string& name, std::string* bytes) {
  // Reading "-" consumes standard input to its end. Only bad() counts as failure, because hitting
  // the end of the stream normally sets the eof and fail bits.
  if (name == "-") {
    bytes->assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    return !std::cin.bad() || Fail(context, "standard input: cannot be read");
  }
  try {
    CFile file;
    CFileException error;
    // Passing an exception object makes Open report failure through its return value. The catch
    // block below covers Read or GetLength throwing instead.
    if (!file.Open(LibraryPath(name).GetString(), CFile::modeRead, &error)) {
      return Fail(context, name + ": " + ReasonText(error.m_lOsError));
    }
    // The buffer is sized to the file's length up front, and the loop keeps reading because Read
    // may return fewer bytes than asked. A zero return stops the loop early and resize(done) trims
    // the buffer: with a length of 10 and reads of 6 then 0, the buffer keeps 6 bytes.
    bytes->resize(static_cast<size_t>(file.GetLength()));
    size_t done = 0;
    while (done < bytes->size()) {
      UINT got = file.Read(bytes->data() + done, static_cast<UINT>(bytes->size() - done));
      if (got == 0) break;
      done += got;
    }
    bytes->resize(done);
    return true;
  } catch (const CFileException& error) {
    return Fail(context, name + ": " + ReasonText(error.m_lOsError));
  }
}

bool WriteAll(Context& context, const std::string& name, const std::string& bytes) {
  // The output is flushed before the check so that a write error shows up in good().
  if (name == "-") {
    std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    std::cout.flush();
    return std::cout.good() || Fail(context, "standard output: cannot be written");
  }
  try {
    CFile file;
    CFileException error;
    // modeCreate without modeNoTruncate empties an existing file before writing. A failing Write
    // throws and lands in the catch block.
    if (!file.Open(LibraryPath(name).GetString(), CFile::modeCreate | CFile::modeWrite, &error)) {
      return Fail(context, name + ": " + ReasonText(error.m_lOsError));
    }
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.Close();
    return true;
  } catch (const CFileException& error) {
    return Fail(context, name + ": " + ReasonText(error.m_lOsError));
  }
}

// Returns nullptr for an unlisted type, and Query then prints it as "REG_" followed by the number.
const char* KindName(DWORD type) {
  switch (type) {
    case REG_NONE:
      return "REG_NONE";
    case REG_SZ:
      return "REG_SZ";
    case REG_EXPAND_SZ:
      return "REG_EXPAND_SZ";
    case REG_BINARY:
      return "REG_BINARY";
    case REG_DWORD:
      return "REG_DWORD";
    case REG_DWORD_BIG_ENDIAN:
      return "REG_DWORD_BIG_ENDIAN";
    case REG_LINK:
      return "REG_LINK";
    case REG_MULTI_SZ:
      return "REG_MULTI_SZ";
    case REG_QWORD:
      return "REG_QWORD";
    default:
      return nullptr;
  }
}

// Writes two lowercase digits per byte, high nibble first, so the byte 0x3A becomes "3a". Empty
// data gives an empty string.
std::string Hex(const std::string& data) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (unsigned char byte : data) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

// Text data without the terminating zero (and anything after it).
std::u16string TextOf(const std::string& data) {
  std::u16string text;
  for (size_t i = 0; i + 1 < data.size(); i += 2) {
    char16_t unit = static_cast<char16_t>(static_cast<unsigned char>(data[i]) |
                                          static_cast<unsigned char>(data[i + 1]) << 8);
    text.push_back(unit);
  }
  return text;
}

// A value's data decoded by kind: *json as a JSON value, *plain for a terminal.
void Decode(const regfile::RegFileValue& value, std::string* json, std::string* plain) {
  const std::string& data = value.data;
  unsigned long long number = 0;
  bool is_number = false;
  // A number is decoded only when the data has exactly the kind's size; any other size falls
  // through to hex. For REG_DWORD the index 3 - i reads the most significant byte first: bytes 01
  // 02 00 00 give 513. REG_DWORD_BIG_ENDIAN reads in stored order, so 00 00 02 01 also gives 513.
  if ((value.type == REG_DWORD || value.type == REG_DWORD_BIG_ENDIAN) && data.size() == 4) {
    for (int i = 0; i < 4; ++i) {
      int at = value.type == REG_DWORD ? 3 - i : i;
      number = number << 8 | static_cast<unsigned char>(data[at]);
    }
    is_number = true;
  } else if (value.type == REG_QWORD && data.size() == 8) {
    // QWORD data is little-endian, so it is read from byte 7 down to byte 0.
    for (int i = 7; i >= 0; --i) number = number << 8 | static_cast<unsigned char>(data[i]);
    is_number = true;
  }
  if (is_number) {
    *json = *plain = std::to_string(number);
    return;
  }
  bool text = value.type == REG_SZ || value.type == REG_EXPAND_SZ || value.type == REG_LINK;
  // Text of odd byte length is not decoded and is shown as hex instead.
  if ((text || value.type == REG_MULTI_SZ) && data.size() % 2 == 0) {
    std::u16string units = TextOf(data);
    if (text) {
      // With no zero unit present, find returns npos and substr keeps the whole string.
      units = units.substr(0, units.find(u'\0'));
      *plain = Utf8(units);
      *json = JsonString(*plain);
      return;
    }
    // Strings separated by zeros; the list ends at an empty string.
    *json = "[";
    plain->clear();
    // Trace for units "a\0b\0\0": the JSON becomes ["a","b"] and the plain text becomes a\0b. A
    // list with no strings gives "[]" and empty plain text, and a final string with no zero after
    // it ends at the data's end.
    for (size_t start = 0; start < units.size();) {
      size_t end = units.find(u'\0', start);
      if (end == std::u16string::npos) end = units.size();
      if (end == start) break;
      std::string item = Utf8(std::u16string_view(units).substr(start, end - start));
      *json += (json->size() > 1 ? "," : "") + JsonString(item);
      *plain += (start > 0 ? "\\0" : "") + item;
      start = end + 1;
    }
    *json += "]";
    return;
  }
  *plain = Hex(data);
  *json = JsonString(*plain);
}

void Query(Context& context, const std::string& key, bool sub_keys) {
  regfile::RegFileDocument document;
  // Exports into an in-memory document in version-5 form, with sub_keys passed through, and then
  // prints that document. No registry file is written.
  LONG error = regfile::ExportRegistryKey(KeyText(key), regfile::RegFileFormat::kVersion5,
                                          &document, sub_keys);
  if (error != ERROR_SUCCESS) {
    Fail(context, key + ": " + ErrorText(error));
    return;
  }
  for (const regfile::RegFileKey& entry : document.keys) {
    std::string path = Utf8(entry.path);
    // Plain output prints the key path, then its values indented, then a blank line. JSON output
    // prints one object per value, so a key with no values produces no JSON lines.
    if (!context.json) std::cout << path << "\n";
    for (const regfile::RegFileValue& value : entry.values) {
      std::string name = Utf8(value.name);
      const char* kind = KindName(value.type);
      std::string kind_text = kind != nullptr ? kind : "REG_" + std::to_string(value.type);
      std::string json, plain;
      Decode(value, &json, &plain);
      if (context.json) {
        std::cout << "{\"key\":" << JsonString(path) << ",\"name\":" << JsonString(name)
                  << ",\"type\":" << JsonString(kind_text) << ",\"value\":" << json << "}\n";
      } else {
        std::cout << "    " << (value.name.empty() ? "(Default)" : name) << "    " << kind_text
                  << "    " << plain << "\n";
      }
    }
    if (!context.json) std::cout << "\n";
  }
}

}  // namespace

// All three subcommands share one Options object. Each callback captures it through a shared_ptr,
// so it outlives this function. context is captured by reference and must outlive the CLI app.
void AddRegExchange(CLI::App& reg, Context& context) {
  struct Options {
    std::string key, file;
    bool regedit4 = false, sub_keys = false;
  };
  auto options = std::make_shared<Options>();

  CLI::App* command =
      reg.add_subcommand("export", "write KEY with its whole subtree to FILE as a .reg file");
  command->add_option("KEY", options->key, "ROOT\\KEY (ROOT alone: the whole store)")
      ->required()
      ->check(RootKey());
  command->add_option("FILE", options->file, "the .reg file; - for standard output")->required();
  command->add_flag("--regedit4", options->regedit4,
                    "the older REGEDIT4 format, in the legacy code page");
  // Reads the key into a document, serialises it with WriteRegFile (which can refuse with a
  // reason), and only then writes the bytes.
  command->callback([options, &context] {
    regfile::RegFileDocument document;
    LONG error = regfile::ExportRegistryKey(
        KeyText(options->key),
        options->regedit4 ? regfile::RegFileFormat::kRegedit4 : regfile::RegFileFormat::kVersion5,
        &document);
    if (error != ERROR_SUCCESS) {
      Fail(context, options->key + ": " + ErrorText(error));
      return;
    }
    std::string bytes;
    regfile::RegFileError refused;
    if (!regfile::WriteRegFile(document, &bytes, &refused)) {
      Fail(context, options->key + ": " + refused.reason);
      return;
    }
    // The record is emitted only for a real file, so it never mixes with .reg bytes sent to
    // standard output.
    if (WriteAll(context, options->file, bytes) && options->file != "-") {
      EmitJsonOnly(context, Record()
                                .Add("key", options->key)
                                .Add("path", options->file)
                                .Add("status", "EXPORTED"));
    }
  });

  command = reg.add_subcommand(
      "import", "apply a .reg file to the store: all of it, or nothing when it is refused");
  command->add_option("FILE", options->file, "the .reg file; - for standard input")->required();
  // The whole file is parsed before ImportRegistryDocument runs. A parse failure is reported as,
  // for example, "in.reg:12: reason (nothing imported)".
  command->callback([options, &context] {
    std::string bytes;
    if (!ReadAll(context, options->file, &bytes)) return;
    regfile::RegFileDocument document;
    regfile::RegFileError refused;
    if (!regfile::ParseRegFile(bytes, &document, &refused)) {
      Fail(context, options->file + ":" + std::to_string(refused.line) + ": " + refused.reason +
                        " (nothing imported)");
      return;
    }
    LONG error = regfile::ImportRegistryDocument(document);
    if (error != ERROR_SUCCESS) {
      Fail(context, options->file + ": " + ErrorText(error) + " (nothing imported)");
      return;
    }
    EmitJsonOnly(context, Record()
                              .Add("path", options->file)
                              .Add("keys", static_cast<long long>(document.keys.size()))
                              .Add("status", "IMPORTED"));
  });

  command = reg.add_subcommand("query", "every value of KEY with its kind and data");
  command->add_option("KEY", options->key, "ROOT\\KEY")->required()->check(RootKey());
  command->add_flag("-s", options->sub_keys, "the sub-keys too, depth first");
  // The query flag chooses whether Query asks the export to include sub-keys.
  command->callback([options, &context] { Query(context, options->key, options->sub_keys); });
}

}  // namespace orvutil
