#include "tools/orvutil/cli_support.h"

#include <cstdio>
#include <iostream>

namespace orvutil {

namespace {
constexpr unsigned int kUtf8 = 65001;
}  // namespace

CString FromUtf8(const std::string& text) {
  std::string copy = text;
  return COrvUtility::ConvertANSICharToString(kUtf8, copy.data());
}

std::string ToUtf8(const CString& text) {
  int length = 0;
  char* bytes = COrvUtility::ConvertStringToANSIChar(kUtf8, text, length);
  if (bytes == nullptr) return std::string();
  std::string out(bytes, length > 0 ? static_cast<size_t>(length - 1) : 0);
  delete[] bytes;
  return out;
}

CString LibraryPath(const std::string& path) {
  CString text = FromUtf8(path);
  text.Replace('/', '\\');
  return text;
}

std::string ShellPath(const CString& path) {
  CString text(path);
  text.Replace('\\', '/');
  return ToUtf8(text);
}

std::string ErrorText(long error) {
  CString text = COrvUtility::GetLastErrorText(static_cast<int>(error));
  text.TrimRight();
  if (text.IsEmpty()) return "error " + std::to_string(error);
  return ToUtf8(text);
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          out += escaped;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

Record& Record::Add(const std::string& name, const std::string& value) {
  fields_.emplace_back(name, JsonString(value));
  plain_.push_back(value);
  return *this;
}

Record& Record::Add(const std::string& name, long long value) {
  fields_.emplace_back(name, std::to_string(value));
  plain_.push_back(std::to_string(value));
  return *this;
}

Record& Record::Add(const std::string& name, bool value) {
  fields_.emplace_back(name, value ? "true" : "false");
  plain_.push_back(value ? "true" : "false");
  return *this;
}

std::string Record::ToJson() const {
  std::string out = "{";
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (i > 0) out += ", ";
    out += JsonString(fields_[i].first) + ": " + fields_[i].second;
  }
  return out + "}";
}

void Print(const Context& context, const std::vector<Record>& records, bool single) {
  if (context.json) {
    if (single && records.size() == 1) {
      std::cout << records[0].ToJson() << "\n";
      return;
    }
    std::cout << "[";
    for (size_t i = 0; i < records.size(); ++i) {
      std::cout << (i > 0 ? ",\n " : "") << records[i].ToJson();
    }
    std::cout << "]\n";
    return;
  }
  for (const Record& record : records) {
    for (size_t i = 0; i < record.plain_.size(); ++i) {
      std::cout << (i > 0 ? "  " : "") << record.plain_[i];
    }
    std::cout << "\n";
  }
}

}  // namespace orvutil
