#include "platform/profile/profile_document.h"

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

ProfileDocument::ProfileDocument(std::string text) : text_(std::move(text)) {
  if (text_.compare(0, 3, "\xEF\xBB\xBF") == 0) body_ = 3;
  Parse();
}

void ProfileDocument::Parse() {
  lines_.clear();
  std::string_view all(text_);
  size_t at = body_;
  while (at < all.size()) {
    size_t newline = all.find('\n', at);
    size_t next = newline == all.npos ? all.size() : newline + 1;
    size_t end = newline == all.npos ? all.size() : newline;
    Line line{at, end, next, Kind::kBlank, {}, {}};
    std::string_view content = Trim(all.substr(at, end - at));
    if (content.empty()) {
      line.kind = Kind::kBlank;
    } else if (content.front() == ';') {
      line.kind = Kind::kComment;
    } else if (content.front() == '[') {
      line.kind = Kind::kSection;
      size_t close = content.find(']');
      line.name = SpanOf(Trim(content.substr(1, close == content.npos ? content.npos : close - 1)));
    } else {
      line.kind = Kind::kKey;
      size_t equals = content.find('=');
      if (equals == content.npos) {
        line.name = SpanOf(content);
      } else {
        line.name = SpanOf(Trim(content.substr(0, equals)));
        line.value = SpanOf(Unquote(Trim(content.substr(equals + 1))));
      }
    }
    lines_.push_back(line);
    at = next;
  }
}

std::optional<ProfileDocument::SectionRange> ProfileDocument::FindSection(
    std::string_view section) const {
  section = Trim(section);
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].kind != Kind::kSection || !EqualsNoCase(View(lines_[i].name), section)) continue;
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
  std::optional<SectionRange> range = FindSection(section);
  if (!range) return std::nullopt;
  std::optional<size_t> line = FindKey(*range, key);
  if (!line) return std::nullopt;
  return View(lines_[*line].value);
}

std::vector<std::string_view> ProfileDocument::SectionNames() const {
  std::vector<std::string_view> names;
  for (const Line& line : lines_) {
    if (line.kind == Kind::kSection) names.push_back(View(line.name));
  }
  return names;
}

std::optional<std::vector<std::string_view>> ProfileDocument::KeyNames(
    std::string_view section) const {
  std::optional<SectionRange> range = FindSection(section);
  if (!range) return std::nullopt;
  std::vector<std::string_view> names;
  for (size_t i = range->header + 1; i < range->stop; ++i) {
    if (lines_[i].kind == Kind::kKey) names.push_back(View(lines_[i].name));
  }
  return names;
}

std::string_view ProfileDocument::LineEnd() const {
  size_t newline = text_.find('\n', body_);
  if (newline != text_.npos && newline > body_ && text_[newline - 1] == '\r') return "\r\n";
  return "\n";
}

void ProfileDocument::Splice(size_t begin, size_t end, std::string_view replacement) {
  text_.replace(begin, end - begin, replacement);
  Parse();
}

bool ProfileDocument::SetValue(std::string_view section, std::string_view key,
                               std::string_view value) {
  const std::string eol(LineEnd());
  std::optional<SectionRange> range = FindSection(section);
  if (!range) {
    std::string added;
    if (text_.size() > body_ && text_.back() != '\n') added += eol;
    added.append("[").append(Trim(section)).append("]").append(eol);
    added.append(Trim(key)).append("=").append(value).append(eol);
    Splice(text_.size(), text_.size(), added);
    return true;
  }
  if (std::optional<size_t> at = FindKey(*range, key)) {
    const Line& line = lines_[*at];
    std::string replaced = std::string(View(line.name)) + "=" + std::string(value);
    // Keep a CR that ended the content of a CR LF line.
    size_t end = line.end;
    if (end > line.begin && text_[end - 1] == '\r') --end;
    if (text_.compare(line.begin, end - line.begin, replaced) == 0) return false;
    Splice(line.begin, end, replaced);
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
  std::optional<SectionRange> range = FindSection(section);
  if (!range) return false;
  std::optional<size_t> at = FindKey(*range, key);
  if (!at) return false;
  Splice(lines_[*at].begin, lines_[*at].next, {});
  return true;
}

bool ProfileDocument::DeleteSection(std::string_view section) {
  std::optional<SectionRange> range = FindSection(section);
  if (!range) return false;
  size_t end = range->stop < lines_.size() ? lines_[range->stop].begin : text_.size();
  Splice(lines_[range->header].begin, end, {});
  return true;
}

bool ProfileDocument::IsStorableSection(std::string_view section) {
  return !HasLineBreak(section) && section.find(']') == section.npos;
}

bool ProfileDocument::IsStorableKey(std::string_view key) {
  if (HasLineBreak(key) || key.find('=') != key.npos) return false;
  std::string_view trimmed = Trim(key);
  return trimmed.empty() || (trimmed.front() != '[' && trimmed.front() != ';');
}

bool ProfileDocument::IsStorableValue(std::string_view value) {
  return !HasLineBreak(value);
}

}  // namespace orv::platform
