/*
 * Writes and reads the lines of md5sum lists. Md5sumLine escapes a name holding a backslash, line
 * feed or carriage return and marks that line with a leading backslash; ParseMd5sumLine undoes
 * this marking. CheckedName escapes for check output, where a backslash alone does not trigger
 * escaping but, once escaping, is doubled too.
 */
#include "tools/orvutil/md5sum_lines.h"

#include <cctype>

namespace orvutil {
namespace {

bool NeedsEscape(const std::string& name, bool backslash_counts) {
  for (char c : name) {
    if (c == '\n' || c == '\r' || (backslash_counts && c == '\\')) return true;
  }
  return false;
}

std::string EscapeName(const std::string& name) {
  std::string out;
  for (char c : name) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string Md5sumLine(const std::string& digest, const std::string& name) {
  // E.g. the name a\b gives a backslash, the digest, two spaces and a\\b. A plain name is written
  // as it is.
  if (!NeedsEscape(name, true)) return digest + "  " + name;
  return "\\" + digest + "  " + EscapeName(name);
}

std::string CheckedName(const std::string& name) {
  return NeedsEscape(name, false) ? "\\" + EscapeName(name) : name;
}

bool ParseMd5sumLine(const std::string& line, std::string* digest, std::string* name) {
  size_t at = 0;
  bool escaped = !line.empty() && line[0] == '\\';
  if (escaped) at = 1;
  // The shortest line is the optional backslash, 32 hex digits, two separator characters and one
  // name character: 35 characters, or 36 when escaped. An empty name is refused.
  if (line.size() < at + 32 + 2 + 1) return false;
  digest->clear();
  for (size_t i = 0; i < 32; ++i) {
    unsigned char c = static_cast<unsigned char>(line[at + i]);
    if (!std::isxdigit(c)) return false;
    digest->push_back(static_cast<char>(std::tolower(c)));
  }
  at += 32;
  // The second separator is a space for text mode or '*' for binary mode; both are accepted and
  // neither is reported.
  if (line[at] != ' ' || (line[at + 1] != ' ' && line[at + 1] != '*')) return false;
  at += 2;
  name->clear();
  if (!escaped) {
    name->assign(line, at, std::string::npos);
    return true;
  }
  for (; at < line.size(); ++at) {
    if (line[at] != '\\') {
      name->push_back(line[at]);
      continue;
    }
    // A backslash at the end, or before any character other than \, n or r, makes the whole line
    // malformed.
    if (++at >= line.size()) return false;
    switch (line[at]) {
      case '\\': name->push_back('\\'); break;
      case 'n': name->push_back('\n'); break;
      case 'r': name->push_back('\r'); break;
      default: return false;
    }
  }
  return true;
}

}  // namespace orvutil
