/*
 * Parses and edits INI text held in text_, which codec_ decodes from the file's bytes. ReadLine
 * classifies the line starting at an offset as blank, comment, section header or key, and records
 * spans for its name and value. Read queries walk the text with ReadLine directly. Each edit
 * instead first fills lines_ through Parse, finds the section and key by index, splices text_ and
 * clears lines_, so every edit parses afresh. Names match ignoring ASCII case and surrounding
 * blanks, and key lookups use only the first section with a matching name.
 */
#include "platform/profile/profile_document.h"

#include <algorithm>
#include <utility>

namespace orv::platform {
namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

char AsciiLower(char c) {
  // ASCII only: UTF-8 bytes of other letters compare exactly, so their case matters.
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

std::string_view Unquote(std::string_view value) {
  // Quotes are removed only when both ends carry the same quote character. For example, '8' gives
  // 8, while "a' and a lone " stay as they are.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return value;
}

bool HasLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != text.npos;
}

}  // namespace

ProfileDocument::ProfileDocument(std::string bytes) : codec_(std::move(bytes), text_) {}

// A line ends at the first \r or \n. A \r\n pair counts as one line end, and a lone \r or \n also
// counts as one. Example: for "a=1\r\nb" at 0, end is 3 and next is 5. next equals end only when
// the line runs to the end of the text.
ProfileDocument::Line ProfileDocument::ReadLine(size_t at) const {
  std::string_view all(text_);
  size_t end = std::min(all.find_first_of("\r\n", at), all.size());
  size_t next = end;
  if (next < all.size()) next += all.compare(next, 2, "\r\n") == 0 ? 2 : 1;
  Line line{at, end, next, Kind::kBlank, {}, {}};
  std::string_view content = Trim(all.substr(at, end - at));
  if (content.empty()) return line;
  if (content.front() == ';') {
    line.kind = Kind::kComment;
  } else if (content.front() == '[') {
    line.kind = Kind::kSection;
    size_t close = content.find(']');
    // A header without ']' takes the rest of the line as its name, so "[Main" is Main. Text after
    // ']' is ignored.
    line.name = SpanOf(Trim(content.substr(1, close == content.npos ? content.npos : close - 1)));
  } else {
    line.kind = Kind::kKey;
    size_t equals = content.find('=');
    if (equals == content.npos) {
      line.name = SpanOf(content);
    } else {
      line.name = SpanOf(Trim(content.substr(0, equals)));
      // Blanks are trimmed before quotes are removed, so blanks inside the quotes stay.
      line.value = SpanOf(Unquote(Trim(content.substr(equals + 1))));
    }
  }
  return line;
}

void ProfileDocument::Parse() {
  lines_.clear();
  // Lines are contiguous: each line's next is the following line's begin. next is always past at,
  // so the loop ends.
  for (size_t at = 0; at < text_.size();) {
    lines_.push_back(ReadLine(at));
    at = lines_.back().next;
  }
}

template <typename Visit>
void ProfileDocument::ForEachKeyOf(std::string_view section, Visit&& visit) const {
  section = Trim(section);
  bool inside = false;
  for (size_t at = 0; at < text_.size();) {
    Line line = ReadLine(at);
    at = line.next;
    if (line.kind == Kind::kSection) {
      if (inside) return;  // only the first matching section counts
      inside = EqualsNoCase(View(line.name), section);
      if (inside && !visit(nullptr)) return;
    } else if (inside && line.kind == Kind::kKey && !visit(&line)) {
      return;
    }
  }
}

std::optional<ProfileDocument::SectionRange> ProfileDocument::FindSection(
    std::string_view section) const {
  section = Trim(section);
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].kind != Kind::kSection || !EqualsNoCase(View(lines_[i].name), section)) continue;
    // stop is the index of the next header, or lines_.size() when the section is last.
    size_t stop = i + 1;
    while (stop < lines_.size() && lines_[stop].kind != Kind::kSection) ++stop;
    return SectionRange{i, stop};
  }
  return std::nullopt;
}

std::optional<size_t> ProfileDocument::FindKey(const SectionRange& range,
                                               std::string_view key) const {
  key = Trim(key);
  for (size_t i = range.header + 1; i < range.stop; ++i) {
    if (lines_[i].kind == Kind::kKey && EqualsNoCase(View(lines_[i].name), key)) return i;
  }
  return std::nullopt;
}

std::optional<std::string_view> ProfileDocument::FindValue(std::string_view section,
                                                           std::string_view key) const {
  key = Trim(key);
  std::optional<std::string_view> value;
  ForEachKeyOf(section, [&](const Line* line) {
    if (line != nullptr && EqualsNoCase(View(line->name), key)) {
      value = View(line->value);
      return false;
    }
    return true;
  });
  return value;
}

// Every header is listed, repeats and empty names included.
std::vector<std::string_view> ProfileDocument::SectionNames() const {
  std::vector<std::string_view> names;
  for (size_t at = 0; at < text_.size();) {
    Line line = ReadLine(at);
    at = line.next;
    if (line.kind == Kind::kSection) names.push_back(View(line.name));
  }
  return names;
}

std::optional<std::vector<std::string_view>> ProfileDocument::KeyNames(
    std::string_view section) const {
  std::optional<std::vector<std::string_view>> names;
  ForEachKeyOf(section, [&](const Line* line) {
    if (line == nullptr) {
      // names is engaged at the header. An empty section then gives an empty list, while a missing
      // section gives none.
      names.emplace();
    } else {
      names->push_back(View(line->name));
    }
    return true;
  });
  return names;
}

// The first line end in the text sets the style for added lines. Text without any line end uses
// the codec's default.
std::string_view ProfileDocument::LineEnd() const {
  size_t end = text_.find_first_of("\r\n");
  if (end == text_.npos) return codec_.DefaultLineEnd();
  if (text_.compare(end, 2, "\r\n") == 0) return "\r\n";
  return text_[end] == '\r' ? "\r" : "\n";
}

void ProfileDocument::Splice(size_t begin, size_t end, std::string_view replacement) {
  text_.replace(begin, end - begin, replacement);
  // Indices in lines_ no longer match text_ after this, so callers use no Line after splicing.
  lines_.clear();  // stale; the next edit parses again
}

bool ProfileDocument::SetValue(std::string_view section, std::string_view key,
                               std::string_view value) {
  // The previous edit cleared lines_, so it is parsed again here.
  Parse();
  const std::string eol(LineEnd());
  std::optional<SectionRange> range = FindSection(section);
  if (!range) {
    std::string added;
    // A missing section goes at the end of the file, after a line end when the last line lacks
    // one. Example: "[A]\nk=1" with B, x, 2 becomes "[A]\nk=1\n[B]\nx=2\n".
    if (!text_.empty() && text_.back() != '\n' && text_.back() != '\r') added += eol;
    added.append("[").append(Trim(section)).append("]").append(eol);
    added.append(Trim(key)).append("=").append(value).append(eol);
    Splice(text_.size(), text_.size(), added);
    return true;
  }
  if (std::optional<size_t> at = FindKey(*range, key)) {
    const Line& line = lines_[*at];
    // The line is rebuilt from the stored name spelling. When that equals the current line byte
    // for byte, nothing changes and false is returned. A line such as " k = v " is rewritten as
    // "k=v".
    std::string replaced = std::string(View(line.name)) + "=" + std::string(value);
    if (text_.compare(line.begin, line.end - line.begin, replaced) == 0) return false;
    Splice(line.begin, line.end, replaced);
    return true;
  }
  // After the last line of the section that is not blank.
  size_t last = range->header;
  for (size_t i = range->header + 1; i < range->stop; ++i) {
    if (lines_[i].kind != Kind::kBlank) last = i;
  }
  const Line& after = lines_[last];
  std::string added;
  if (after.next == after.end) added += eol;  // the last line of the file has no line end
  added.append(Trim(key)).append("=").append(value).append(eol);
  Splice(after.next, after.next, added);
  return true;
}

bool ProfileDocument::DeleteKey(std::string_view section, std::string_view key) {
  Parse();
  std::optional<SectionRange> range = FindSection(section);
  if (!range) return false;
  std::optional<size_t> at = FindKey(*range, key);
  if (!at) return false;
  // The line is removed together with its line end.
  Splice(lines_[*at].begin, lines_[*at].next, {});
  return true;
}

bool ProfileDocument::DeleteSection(std::string_view section) {
  Parse();
  std::optional<SectionRange> range = FindSection(section);
  if (!range) return false;
  // The section runs from its header up to the next header, including its comments and blank
  // lines.
  size_t end = range->stop < lines_.size() ? lines_[range->stop].begin : text_.size();
  Splice(lines_[range->header].begin, end, {});
  return true;
}

bool ProfileDocument::IsStorableSection(std::string_view section) {
  // A ']' would end the header early when the file is read back.
  return !HasLineBreak(section) && section.find(']') == section.npos;
}

bool ProfileDocument::IsStorableKey(std::string_view key) {
  // An '=' would split the key when read back. A leading '[' or ';' would read as a section or a
  // comment. An empty key is allowed.
  if (HasLineBreak(key) || key.find('=') != key.npos) return false;
  std::string_view trimmed = Trim(key);
  return trimmed.empty() || (trimmed.front() != '[' && trimmed.front() != ';');
}

bool ProfileDocument::IsStorableValue(std::string_view value) {
  return !HasLineBreak(value);
}

}  // namespace orv::platform
