// ReplaceEx: replaces whole tokens of a text, cut at a set of delimiter
// characters, and tidies the white space around each token.
//
// A segment (the text between delimiters) is trimmed to its core; a core equal
// to the old name becomes the new name. A segment followed by a delimiter comes
// out as pad, core or replacement, pad, where a pad is one space standing for
// any white space at that end; a white-space-only segment vanishes. The last
// segment keeps its own white space unless it is replaced. White space is the
// platform's one classification, the same that CString::Trim uses.
#include <algorithm>
#include <bitset>
#include <memory>
#include <span>

#include "Utility/OrvUtility.h"
#include "platform/core/char_class.h"

namespace {

using Units = std::span<const unsigned short>;

bool Equal(Units a, Units b) {
  return std::ranges::equal(a, b);
}

// Membership of the delimiter characters: a bit per code unit.
class DelimiterSet {
 public:
  explicit DelimiterSet(const CString& delimiters) {
    for (int i = 0; i < delimiters.GetLength(); ++i) bits_->set(delimiters[i]);
  }
  bool Contains(unsigned short unit) const { return bits_->test(unit); }

 private:
  std::unique_ptr<std::bitset<65536>> bits_ = std::make_unique<std::bitset<65536>>();
};

struct Segment {
  Units core;
  bool left_pad;
  bool right_pad;
};

Segment Split(Units segment) {
  size_t first = 0;
  size_t last = segment.size();
  while (first < last && orv::platform::IsWhiteSpaceUnit(segment[first])) ++first;
  while (last > first && orv::platform::IsWhiteSpaceUnit(segment[last - 1])) --last;
  return {segment.subspan(first, last - first), first > 0, last < segment.size()};
}

void Append(CString& out, Units text) {
  if (!text.empty()) out.Append(text.data(), static_cast<int>(text.size()));
}

// Appends pad, `middle`, pad for a segment whose core is not empty.
void AppendPadded(CString& out, const Segment& s, Units middle) {
  if (s.left_pad) out.AppendChar(' ');
  Append(out, middle);
  if (s.right_pad) out.AppendChar(' ');
}

}  // namespace

void COrvUtility::ReplaceEx(CString& strText, const CString& strDelimiters, const CString& strOld,
                            const CString& strNew) {
  const CString source = strText;
  const Units text(source.GetString(), static_cast<size_t>(source.GetLength()));
  const Units old_name(strOld.GetString(), static_cast<size_t>(strOld.GetLength()));
  const Units new_name(strNew.GetString(), static_cast<size_t>(strNew.GetLength()));
  const DelimiterSet delimiters(strDelimiters);

  CString result;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!delimiters.Contains(text[i])) continue;
    Segment s = Split(text.subspan(start, i - start));
    if (!s.core.empty()) AppendPadded(result, s, Equal(s.core, old_name) ? new_name : s.core);
    result.AppendChar(text[i]);
    start = i + 1;
  }
  Units last = text.subspan(start);
  Segment s = Split(last);
  if (!s.core.empty()) {
    if (Equal(s.core, old_name)) {
      AppendPadded(result, s, new_name);
    } else {
      Append(result, last);
    }
  }
  strText = std::move(result);
}
