/*
 * Works out a profile file's encoding from its first bytes and turns non-UTF-8 files into UTF-8
 * text one line at a time, recording where each line starts in both the text and the bytes. It
 * also encodes edited text back. A UTF-8 file's text is its bytes minus the mark, and nothing else
 * is kept. For the other forms, Encode compares the edited text with the saved decoded copy. It
 * re-encodes only the whole lines that span the difference and copies every other byte from the
 * saved original, so it relies on the bytes_, decoded_ and lines_ that the constructor filled.
 */
#include "platform/profile/profile_document_codec.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "platform/core/code_page.h"

namespace orv::platform {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

// Whether `bytes` is well-formed UTF-8: shortest forms only, no surrogates,
// nothing above U+10FFFF.
bool IsValidUtf8(std::string_view bytes) {
  size_t i = 0;
  const size_t n = bytes.size();
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    // The second byte's bounds shut out the overlong and out-of-range forms. After E0 it must be
    // A0 or above, after ED at most 9F (no surrogates), after F0 at least 90, and after F4 at most
    // 8F (nothing past U+10FFFF). C0, C1 and F5 and up are never lead bytes.
    size_t length;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;  // bounds of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    // A sequence cut short by the end of the input is invalid, so "k=\xE7\x94" reads as legacy.
    if (n - i < length) return false;
    const unsigned char second = static_cast<unsigned char>(bytes[i + 1]);
    if (second < low || second > high) return false;
    // Bytes past the second need only the 10xxxxxx continuation pattern, because the lead byte and
    // the second byte already settled the range.
    for (size_t k = 2; k < length; ++k) {
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

bool IsUtf16(ProfileForm form) {
  return form == ProfileForm::kUtf16Le || form == ProfileForm::kUtf16Be;
}

}  // namespace

UINT ProfileCodec::LegacyCodePage() {
  const UINT system = GetACP();
  // A system code page of UTF-8 cannot describe bytes that failed UTF-8 validation, so 936 is used
  // instead.
  return system == CP_UTF8 ? 936 : system;
}

ProfileCodec::ProfileCodec(std::string bytes, std::string& text, UINT legacy_code_page) {
  std::string_view all(bytes);
  // The UTF-16 marks are checked first, and a UTF-8 mark settles the form without validation, so a
  // marked file with bad bytes still counts as UTF-8. form_ starts as kUtf8, so only unmarked,
  // invalid bytes become kLegacy.
  if (all.substr(0, 2) == kUtf16LeMark) {
    form_ = ProfileForm::kUtf16Le;
    mark_ = kUtf16LeMark;
  } else if (all.substr(0, 2) == kUtf16BeMark) {
    form_ = ProfileForm::kUtf16Be;
    mark_ = kUtf16BeMark;
  } else if (all.substr(0, 3) == kUtf8Mark) {
    mark_ = kUtf8Mark;
  } else if (!IsValidUtf8(all)) {
    form_ = ProfileForm::kLegacy;
  }
  code_page_ = form_ == ProfileForm::kLegacy ? legacy_code_page : CP_UTF8;
  if (form_ == ProfileForm::kUtf8) {
    // Edited as it stands: no conversion, so nothing to remember.
    text = std::move(bytes);
    // The text is the file minus its mark, and Encode puts the mark back in front.
    text.erase(0, mark_.size());
    return;
  }
  bytes_ = std::move(bytes);
  // The original bytes and the decoded text are kept so that Encode can find the changed lines and
  // copy the rest unchanged.
  DecodeLines(std::string_view(bytes_).substr(mark_.size()), text);
  decoded_ = text;
}

void ProfileCodec::DecodeLines(std::string_view body, std::string& text) {
  const size_t unit = IsUtf16(form_) ? 2 : 1;
  const size_t units = body.size() / unit;
  // Reads code unit i: two bytes combined in the file's byte order for UTF-16, one byte otherwise.
  auto at = [&](size_t i) -> unsigned {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(body.data()) + i * unit;
    if (form_ == ProfileForm::kUtf16Le) return p[0] | (p[1] << 8);
    if (form_ == ProfileForm::kUtf16Be) return (p[0] << 8) | p[1];
    return p[0];
  };
  std::vector<unsigned short> wide;
  std::string piece;
  // Each line's content is converted on its own, so a stray byte cannot swallow a line end or
  // spill into the next line.
  auto decode = [&](size_t begin, size_t end) {
    if (begin == end) return;
    if (IsUtf16(form_)) {
      wide.resize(end - begin);
      for (size_t i = begin; i < end; ++i) wide[i - begin] = static_cast<unsigned short>(at(i));
    } else {
      MultiByteToWide(code_page_, body.data() + begin, end - begin, wide);
    }
    WideToMultiByte(CP_UTF8, wide.data(), wide.size(), piece);
    text += piece;
  };

  text.clear();
  lines_.clear();
  // The first line starts at text offset 0 and right after the mark in the bytes. Encode's search
  // depends on this entry being present.
  lines_.push_back({0, mark_.size()});
  size_t begin = 0;
  for (size_t i = 0; i < units; ++i) {
    const unsigned c = at(i);
    if (c != '\r' && c != '\n') continue;
    decode(begin, i);
    text += static_cast<char>(c);
    // CR followed by LF is one line end, copied into the text as both characters. A lone CR or a
    // lone LF also ends a line.
    if (c == '\r' && i + 1 < units && at(i + 1) == '\n') {
      text += '\n';
      ++i;
    }
    begin = i + 1;
    // For example, a legacy "a\r\nb" records {0, 0} and then {3, 3}. A UTF-16 file with its 2-byte
    // mark would record the second start at byte 2 + 3 * 2 = 8.
    lines_.push_back({text.size(), mark_.size() + begin * unit});
  }
  // The last line, and an odd byte of a UTF-16 file, which decodes to U+FFFD.
  decode(begin, units);
  // units was rounded down, so a trailing odd byte was never decoded. It is shown as U+FFFD.
  if (body.size() % unit != 0) text += "\xEF\xBF\xBD";
}

std::string_view ProfileCodec::DefaultLineEnd() const {
  return form_ == ProfileForm::kUtf8 ? "\n" : "\r\n";
}

bool ProfileCodec::EncodePiece(std::string_view text, std::string& out) const {
  // An empty piece appends nothing and always succeeds.
  if (text.empty()) return true;
  std::vector<unsigned short> wide;
  MultiByteToWide(CP_UTF8, text.data(), text.size(), wide);
  if (IsUtf16(form_)) {
    // Each UTF-16 unit is split into its two bytes in the file's order. Every character fits, so
    // this path never fails.
    const bool little = form_ == ProfileForm::kUtf16Le;
    for (unsigned short u : wide) {
      const char low = static_cast<char>(u & 0xFF);
      const char high = static_cast<char>(u >> 8);
      out += little ? low : high;
      out += little ? high : low;
    }
    return true;
  }
  // Lengths whose count would not fit the int that WideCharToMultiByte takes, with room to spare,
  // are refused.
  if (wide.size() > INT_MAX / 4) return false;
  const int count = static_cast<int>(wide.size());
  const auto* units = reinterpret_cast<LPCWSTR>(wide.data());
  BOOL used_default = FALSE;
  // The first call only measures the output and reports whether any character had to be replaced
  // by the default character. Either failure refuses the piece before out grows.
  const int needed =
      WideCharToMultiByte(code_page_, 0, units, count, nullptr, 0, nullptr, &used_default);
  if (needed <= 0 || used_default) return false;
  const size_t start = out.size();
  out.resize(start + static_cast<size_t>(needed));
  const int written = WideCharToMultiByte(code_page_, 0, units, count, out.data() + start, needed,
                                          nullptr, &used_default);
  // A character the code page holds only as a look-alike would read back as
  // another one: refused like one it cannot hold at all.
  std::vector<unsigned short> back;
  if (written == needed && !used_default) {
    MultiByteToWide(code_page_, out.data() + start, static_cast<size_t>(written), back);
  }
  // back stays empty if the write fell short, so that case is refused too.
  if (back != wide) {
    // The output is cut back to its old length, so a refused piece leaves out as it was.
    out.resize(start);
    return false;
  }
  return true;
}

bool ProfileCodec::Encode(std::string_view text, std::string& bytes) const {
  if (form_ == ProfileForm::kUtf8) {
    bytes.assign(mark_).append(text);
    return true;
  }
  const std::string_view old(decoded_);
  // Unedited text gives back the exact bytes read, including any that did not decode.
  if (text == old) {
    bytes = bytes_;
    return true;
  }
  // The changed range, widened to whole lines of the text read: lines before
  // it and after it keep the bytes they were read from.
  size_t prefix = static_cast<size_t>(
      std::mismatch(old.begin(), old.end(), text.begin(), text.end()).first - old.begin());
  const size_t most = std::min(old.size(), text.size()) - prefix;
  size_t suffix = 0;
  while (suffix < most && old[old.size() - 1 - suffix] == text[text.size() - 1 - suffix]) {
    ++suffix;
  }
  // lines_[0] starts at text 0, so the upper_bound below always lands past the first entry, and
  // stepping back one stays in range.
  auto by_text = [](const LineStart& line, size_t offset) { return line.text < offset; };
  // The last line start at or before the prefix's end.
  auto first = std::upper_bound(lines_.begin(), lines_.end(), prefix,
                                [](size_t offset, const LineStart& line) {
                                  return offset < line.text;
                                }) - 1;
  // The first line start at or after the suffix's start.
  auto last = std::lower_bound(lines_.begin(), lines_.end(), old.size() - suffix, by_text);
  // For example, with old "[A]\nk=1\n" and new "[A]\nk=22\n", prefix is 6 and suffix is 1, and the
  // line starts are 0, 4 and 8. first is the start at 4 and last is the start at 8. new_stop is 9
  // - 0 = 9, so only "k=22\n" is encoded.
  const size_t old_stop = last == lines_.end() ? old.size() : last->text;
  const size_t byte_stop = last == lines_.end() ? bytes_.size() : last->byte;
  const size_t new_stop = text.size() - (old.size() - old_stop);

  // out is local, so a failed EncodePiece returns before bytes is touched.
  std::string out(bytes_, 0, first->byte);
  if (!EncodePiece(text.substr(first->text, new_stop - first->text), out)) return false;
  out.append(bytes_, byte_stop, std::string::npos);
  bytes = std::move(out);
  return true;
}

}  // namespace orv::platform
